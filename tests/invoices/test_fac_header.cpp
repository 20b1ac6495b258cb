// The header's saves and deletion on the virtual console: an edit over
// another station's save writes nothing, and a document that others rely on
// cannot be deleted.
#include "fac_fixture.h"
#include <sstream>


namespace invoicestest {

class Header : public Fac {
 protected:
  void SetUp() override {
    Fac::SetUp();
    // Invoices show their due date.
    ev("Z_USEALIAS('tdoc', NIL, 'E'), __DBZAP(), DBCLOSEAREA()");
    outputType("MVF", "FAC", "Ts");
    outputType("MVR", "RET", "T");
    outputType("MVI", "BC", "");
  }
  void on(const std::string& number) {
    xdb::workAreas(rt).closeAll();
    at("fac", "FAC  " + number);
  }
};

// A validated invoice is edited from its header: its due date stays editable.
TEST_F(Header, AnEditOverAnotherStationsSaveWritesNothing) {
  struct Case {
    const char* number;
    bool other;
  } cases[] = {{"000100", false}, {"000101", true}};
  for (const Case& c : cases) document({{"NRFAC", c.number}, {"STARE", "V  "}, {"DSCAD", "20260220"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    const uint32_t recno = c.other ? 2 : 1;
    onF11 = [this, recno] {
      otherProcess("FAC.DBF", recno, [](dbf::Table& t) {
        t.putNumber(size_t(t.fieldIndex("VALPLA")), 30);
        t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
      });
    };
    on(c.number);
    // The due date typed, the model accepted: the last field ends the form.
    run("FAC_EDIT()", std::string(c.other ? "{F11}" : "") + "28022026{Enter}{Enter}{Wait 1}");
    EXPECT_EQ(errors, c.other ? std::vector<std::string>{frame::kEditAbandoned} : std::vector<std::string>{});
  }
  EXPECT_EQ(stored({"NRFAC", "DSCAD", "VALPLA", "NB_UPD"}),
            (std::vector<std::string>{"000100|20260228|0|1", "000101|20260220|30|1"}));
}

// The refusals come in their order, each before the question; the last of
// its series without lines goes.
TEST_F(Header, DeletionIsRefusedWhileTheDocumentIsReliedOn) {
  document({{"NRFAC", "000100"}, {"NRRS", "AB 0001"}, {"STARE", "V  "}});
  document({{"NRFAC", "000101"}, {"NRRS", "AB 0002"}});
  document({{"NRFAC", "000102"}, {"NRRS", "AB 0003"}});
  document({{"NRFAC", "000103"}});
  document({{"NRFAC", "000104"}});
  document({{"NRFAC", "000105"}});
  addRows("c5", {{{"SC5B0", "FAC  000104"}}});
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "000103"}, {"CODMAT", "A1"}}});
  addRows("inc", {{{"NRFAC", "000105"}, {"TIPFACT", " "}}});
  struct Case {
    const char *number, *refusal;
    bool asked = false;
  } cases[] = {
      {"000100", "Factura/doc.iesire validat ! Stergere interzisa"},
      {"000101", "Numai ultimul document \"regim special\" poate fi sters !"},
      {"000103", "Factura/doc.iesire are rinduri. STERGERE ABANDONATA !"},
      {"000104", "Documentul are document de transport atasat! Stergere interzisa"},
      // The receipts are looked at once the deletion is confirmed.
      {"000105", "Factura existenta in Incasari. STERGERE ABANDONATA !", true},
      {"000102", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    on(c.number);
    run("FAC_DELETE()", c.asked ? "D{Enter}{Wait 1}" : "{Wait 1}");
    EXPECT_EQ(errors, *c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{});
  }
  EXPECT_EQ(stored({"NRFAC"}), (std::vector<std::string>{"000100", "000101", "000103", "000104", "000105"}));
}

}  // namespace invoicestest

#include "frame/entity.h"
#include "invoices/fac/facrec.h"

namespace invoicestest {

// A new document is written only while its numbers are free: they are
// checked again under the table's lock, after another station may have
// taken them since the form offered them.
TEST_F(Header, AnAddWhoseNumbersWereTakenMeanwhileIsAbandoned) {
  range("20260101", "FA", "BF", "", "000500");
  document({{"NRFAC", "000100"}, {"NRRS", "AB 0001"}});
  document({{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "000101"}});
  document({{"NRFAC", "000500"}, {"NRRS", "BF"}});
  struct Case {
    const char *what, *journal, *type, *number, *series, *special;
    bool saved;
  } cases[] = {
      {"type and number taken", "MVF  ", "FAC", "000100", "", "", false},
      {"journal and number taken by a return", "MVR  ", "RET2", "000101", "", "", false},
      {"the special number taken", "MVF  ", "FAC", "000200", "AB", "0001", false},
      {"a blank special number of a range without them", "MVF  ", "FAC", "000501", "BF", "", true},
      {"numbers free", "MVF  ", "FAC", "000102", "AB", "0002", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS({'fac', 'tdoc', 'x2', 'inc'})");
    const frame::Entity& e = invoices::facEntity(rt);
    frame::entityTable(rt, e);
    {
      frame::EntityBuffer buffer(rt, e, 'A');
      frame::entityInit(rt, e, false);
      frame::Buffer(rt, e).put("NRJUR", Value::string(c.journal));
      frame::Buffer(rt, e).put("TIP", Value::string(c.type));
      frame::Buffer(rt, e).put("NRFAC", Value::string(c.number));
      frame::Buffer(rt, e).put("DATAFAC", Value::date(xb::dateFromDtos("20260210")));
      rt.setVar("FAC_INTRS", Value::string(c.series));
      rt.setVar("FAC_NRRS", Value::string(c.special));
      // The range's kind as the numbering found it.
      rt.setVar("FAC_X2KIND", Value::string(std::string(c.series) == "BF" ? "FA" : "F"));
      rt.setVar("FAC_X2RS", Value::logical(std::string(c.series) != "BF"));
      char op = 'A';
      EXPECT_EQ(invoices::facRecop(rt, op), c.saved);
      EXPECT_EQ(op, c.saved ? 'E' : 'A');
    }
    EXPECT_EQ(errors, c.saved ? std::vector<std::string>{} : std::vector<std::string>{frame::kAddAbandoned});
  }
  EXPECT_EQ(stored({"NRJUR", "NRFAC", "NRRS"}),
            (std::vector<std::string>{"MVF|000100|AB 0001", "MVR|000101|", "MVF|000500|BF", "MVF|000501|BF",
                                      "MVF|000102|AB 0002"}));
}

}  // namespace invoicestest

namespace invoicestest {

// A return names the invoice it returns: only a final invoice, not
// revalued and without VAT on collection; it takes its partner and currency.
TEST_F(Header, AReturnTakesOnlyAFinalInvoiceAndItsPartnerAndCurrency) {
  range("20260101", "F ", "AB", "0001", "000200");
  document({{"NRFAC", "000100"}});
  document({{"NRFAC", "000101"}, {"STARE", "V  "}, {"VALREV", "10"}});
  document({{"NRFAC", "000102"}, {"STARE", "V  "}, {"OPTVA", "Iz"}});
  document({{"NRFAC", "000103"}, {"STARE", "V  "}, {"CODBENEF", "0000002"}, {"MONEDA", "EUR"}, {"CURS", "4.97"}});
  const char* refusal = "Fact.referita nu este finala/nu exista/este cu TVA la inc./este reevaluata ...";
  struct Case {
    const char* number;
    bool accepted;
  } cases[] = {{"000100", false}, {"000101", false}, {"000102", false}, {"000099", false}, {"000103", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    xdb::workAreas(rt).closeAll();
    // The invoice named; accepted, the series, number, date and model follow.
    const std::string rest = c.accepted ? "AB{Enter}{Enter}{Enter}{Enter}{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}{Esc}" : "{Wait 1}{Esc}{Esc}";
    run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}RET{Enter}" + std::string(c.number) + "{Enter}" + rest);
    EXPECT_EQ(errors, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{refusal});
  }
  const std::vector<std::string> all = stored({"NRJUR", "NRFAC", "NRSEC", "CODBENEF", "MONEDA"});
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all.back(), "MVR|000200|000103|0000002|EUR");
}

// After a save the validation menu offers what the document's journal and state allow.
TEST_F(Header, TheValidationMenuOffersWhatTheJournalAllows) {
  snapOnF12();
  range("20260101", "F ", "AB", "0001", "000200");
  // The series, number, date, due date and model, the partner.
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FAC{Enter}AB{Enter}{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{F12}{Esc}{Esc}");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}BC{Enter}I00001{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string invoice = snap(0), internal = snap(1);
  for (const char* choice : {"VALIDARE / ANULARE", "Validare finala  ", "Validare proforma", "Calcul           "})
    EXPECT_NE(invoice.find(choice), std::string::npos) << choice << "\n" << invoice;
  EXPECT_NE(internal.find("Calcul           "), std::string::npos) << internal;
  EXPECT_EQ(internal.find("Validare proforma"), std::string::npos) << internal;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// An unvalidated invoice is edited from its lines, which write as they go:
// leaving them offers the validation that brings the header's totals up to
// date, as a receipt's lines do.
TEST_F(Header, LeavingTheLinesOfAnEditOffersTheValidation) {
  snapOnF12();
  document({{"NRFAC", "000100"}, {"NB_UPD", "0"}});
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Enter}{Wait 1}{Esc}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  for (const char* choice : {"VALIDARE / ANULARE", "Validare finala  ", "Validare proforma", "Calcul           "})
    EXPECT_NE(snap(0).find(choice), std::string::npos) << choice << "\n" << snap(0);
}

// A final validation of an invoice without lines is asked about first;
// "N" leaves it unvalidated.
TEST_F(Header, AFinalValidationWithoutLinesIsAskedAbout) {
  snapOnF12();
  range("20260101", "F ", "AB", "0001", "000200");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FAC{Enter}AB{Enter}{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Enter}{Wait 1}{F12}N{Wait 1}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("Document fara rinduri ! Validati ? [D/N] :"), std::string::npos) << snap(0);
  EXPECT_EQ(stored({"STARE"}), (std::vector<std::string>{""}));
}

}  // namespace invoicestest

namespace invoicestest {

// A new date must keep every catalogued line's VAT type and rate: a rate
// that changes between the dates refuses it.
TEST_F(Header, ANewDateWhoseVatRatesDifferForTheLinesIsRefused) {
  addRows("icm", {{{"ICMPOZ", "19"}, {"DATA", "20250101"}, {"ICM", "19"}},
                  {{"ICMPOZ", "19"}, {"DATA", "20260215"}, {"ICM", "21"}, {"POZPRC", "19"}}});
  addRows("nomm", {{{"COD", "B1"}, {"DENUM", "Gips"}, {"UM", "KG"}, {"TVAPOZ", "19"}, {"TVA", "19"}}});
  document({{"NRFAC", "000100"}});
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "000100"}, {"CODMAT", "B1"}, {"TVAPOZ", "19"}, {"TVAN", "19"}}});
  struct Case {
    const char* date;
    bool refused;
  } cases[] = {{"12022026", false}, {"20022026", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    errors.clear();
    on("000100");
    const frame::Entity& e = invoices::facEntity(rt);
    frame::EntityBuffer buffer(rt, e, 'E');
    frame::entityRead(rt, e);
    ev("FAC_READ()");
    // The date is the first field an unvalidated invoice's edit enters.
    run("FAC_GETS()", std::string(c.date) + "{Enter}{Wait 1}{Esc}");
    EXPECT_EQ(errors, c.refused ? std::vector<std::string>{"Modificare data factura implica cote TVA diferite !"}
                                : std::vector<std::string>{});
  }
}

// A rate typed over the table's stays while the cursor passes over the
// unchanged date and currency; a new date takes the table's rate again.
TEST_F(Header, ARateTypedOverTheTablesStaysUntilTheDateOrCurrencyChanges) {
  outputType("MVF", "FCE", "TE");
  addRows("dict", {{{"RUB", "Moneda      "}, {"TERM", "EUR"}, {"LUNG", "3"}}});
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260201"}, {"CURS", "4.95"}}});
  document({{"TIP", "FCE"}, {"NRFAC", "000100"}, {"MONEDA", "EUR"}, {"CURS", "4.97"}});
  struct Case {
    const char *what, *date;
    double rate;
  } cases[] = {{"the date and currency passed", "", 4.97}, {"a new date", "12022026", 4.95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errors.clear();
    xdb::workAreas(rt).closeAll();
    at("fac", "FCE  000100");
    const frame::Entity& e = invoices::facEntity(rt);
    frame::EntityBuffer buffer(rt, e, 'E');
    frame::entityRead(rt, e);
    ev("FAC_READ()");
    // The date, the model, the partner and the currency; the form ended on the rate.
    run("FAC_GETS()", std::string(c.date) + "{Enter}{Enter}{Enter}{Enter}{Ctrl-W}{Wait 1}");
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    EXPECT_DOUBLE_EQ(ev("FAC_CURS").asNumber(), c.rate);
  }
}

}  // namespace invoicestest

namespace invoicestest {

// With a template that asks for it, the free text follows the header and is
// saved with it, under the header's version.
TEST_F(Header, TheFreeTextIsSavedWithTheHeader) {
  outputType("MVF", "FACX", "Tx");
  range("20260101", "F ", "AB", "0001", "000200");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FACX{Enter}AB{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}Marfa livrata{Ctrl-W}{Wait 1}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "FAC.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(std::string(xb::rtrim(t.getMemo(size_t(t.fieldIndex("TXTLIB"))))), "Marfa livrata");
  // Appended, then saved again with its text.
  EXPECT_EQ(int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))), 1);
}

}  // namespace invoicestest

namespace invoicestest {

// A document added in the browse is shown there once its windows are left,
// and nothing of its lines window stays on the browse.
TEST_F(Header, TheBrowseShowsTheDocumentJustAdded) {
  snapOnF12();
  range("20260101", "F ", "AB", "0001", "000200");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FAC{Enter}AB{Enter}{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{Esc}{Wait 1}{F12}{Esc}{Wait 1}{Esc}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  EXPECT_NE(snap(0).find("Nr.regim sp.:"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("FACTURA/DOC.IESIRE"), std::string::npos) << snap(0);
  const std::string browse = snap(1);
  EXPECT_NE(browse.find("000200"), std::string::npos) << browse;
  EXPECT_EQ(browse.find("Cod articol"), std::string::npos) << browse;
  // The empty rows under the document are the browse's, not the lines window's.
  std::vector<std::string> rows;
  for (size_t at = 0, nl; (nl = browse.find('\n', at)) != std::string::npos; at = nl + 1)
    rows.push_back(browse.substr(at, nl - at));
  ASSERT_GT(rows.size(), 20u);
  for (size_t r = 11; r < 20; ++r) EXPECT_EQ(rows[r], rows[10]) << r << "\n" << browse;
}

}  // namespace invoicestest

namespace invoicestest {

// F2 on the partner field chooses a partner first, then shows its unpaid
// documents; the document is saved with the partner chosen.
TEST_F(Header, F2OnThePartnerFieldChoosesAPartnerAndShowsItsUnpaidDocuments) {
  snapOnF12();
  range("20260101", "F ", "AB", "0001", "000200");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FAC{Enter}AB{Enter}{Enter}{Enter}{Enter}{Enter}"
                  "{F2}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Esc}"
                  "{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  EXPECT_NE(snap(0).find("Firme"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Fact. neincasate"), std::string::npos) << snap(0);
  const size_t title = snap(1).find("Fact. neincasate: F-000000");
  ASSERT_NE(title, std::string::npos) << snap(1);
  const std::string chosen = snap(1).substr(title + 20, 7);
  xdb::workAreas(rt).closeAll();
  at("fac", "FAC  000200");
  EXPECT_EQ(ev("fac->CODBENEF").asString(), chosen);
}

}  // namespace invoicestest

namespace invoicestest {

// Tab in the free text being added leaves it for the lines, the text kept
// without blanks added, and the text stays in sight while the lines run.
TEST_F(Header, TabInTheFreeTextGoesToTheLines) {
  outputType("MVF", "FACX", "Tx");
  range("20260101", "F ", "AB", "0001", "000200");
  std::string seen;
  onF11 = [&] { seen = glass(); };
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FACX{Enter}AB{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}Marfa{Tab}{Wait 1}{F11}{Esc}{Wait 1}{Esc}{Esc}");
  // In the lines, the text stands below the header as typed.
  EXPECT_NE(seen.find("  Cod articol  "), std::string::npos) << seen;
  EXPECT_NE(seen.find("Marfa"), std::string::npos) << seen;
  xdb::workAreas(rt).closeAll();
  dbf::Table t(dir + "FAC.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  ASSERT_FALSE(t.eof());
  EXPECT_EQ(t.getMemo(size_t(t.fieldIndex("TXTLIB"))), "Marfa");
}

}  // namespace invoicestest

namespace invoicestest {

// F10 in the free text: for a firm the pull-down "Viz. client", whose
// " Persoane    " opens the window of the firm's persons.
TEST_F(Header, F10InTheFreeTextViewsTheFirmOrItsPersons) {
  outputType("MVF", "FACX", "Tx");
  range("20260101", "F ", "AB", "0001", "000200");
  addRows("per", {{{"MARCA", "00001"}, {"NUME", "Ion Popescu"}, {"CODFIRMA", "0000001"}},
                  {{"MARCA", "00002"}, {"NUME", "Ana Ionescu"}, {"CODFIRMA", "0000002"}}});
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FACX{Enter}AB{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{F10}{Wait 1}{F11}{Down}{Enter}{Wait 1}{F11}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}");
  ASSERT_EQ(seen.size(), 2u);
  for (const char* item : {"Viz. client", " Firma       ", " Persoane    "})
    EXPECT_NE(seen[0].find(item), std::string::npos) << item << "\n" << seen[0];
  EXPECT_NE(seen[1].find("Ion Popescu"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[1].find("Ana Ionescu"), std::string::npos) << seen[1];
}

// On a screen wider than the windows the header stands over its text and
// its lines: the three from the same column. The view starts in the lines,
// and Tab goes to the text and back (it once found no header to go to).
TEST_F(Header, OnAWideScreenTheHeaderStandsOverItsTextAndLines) {
  auto wide = std::make_unique<con::VirtualTerminal>(25, 120);
  vt = wide.get();
  vt->set_mouse(false);
  vt->set_idle_limit(3600);
  frame::installConsole(rt, std::move(wide));
  outputType("MVF", "FACX", "Tx");
  document({{"TIP", "FACX"}, {"NRFAC", "000100"}, {"TXTLIB", "Marfa conform comenzii"}});
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  xdb::workAreas(rt).closeAll();
  run("OP_FAC()", "{Wait 1}{Right}{Enter}{Wait 1}{F11}{Tab}{Wait 1}{F11}{Tab}{Wait 1}{F11}{Esc}{Wait 1}{Esc}");
  ASSERT_EQ(seen.size(), 3u);
  for (const std::string& glass : seen) {
    std::vector<int> at;
    for (const char* start : {"\xb3 Nr.regim sp.:", "\xb3Marfa conform comenzii", "\xb3  Cod articol"}) {
      std::istringstream lines(glass);
      for (std::string line; std::getline(lines, line);)
        if (const size_t c = line.find(start); c != std::string::npos) at.push_back(int(c));
    }
    EXPECT_EQ(at, (std::vector<int>{20, 20, 20})) << glass;
  }
}

}  // namespace invoicestest

namespace invoicestest {

// The warnings after an accepted header are read with the header in sight.
TEST_F(Header, TheHeaderStaysInSightDuringItsWarnings) {
  outputType("MVF", "FACX", "Tx");
  range("20260101", "F ", "AB", "0001", "000200");
  addRows("firm", {{{"COD", "0000009"}, {"DENUM", "Fara Loc SRL"}, {"INITIALE", "Fara Loc SRL"}, {"COD1", "123"}}});
  std::string during, warning;
  frame::state(rt).messageStandIn = [&](int level, const std::string& text) {
    if (level == frame::kWarning && text.rfind("Localitate", 0) == 0) {
      warning = text;
      during = glass();
    }
    return true;
  };
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FACX{Enter}AB{Enter}{Enter}{Enter}{Enter}0000009{Enter}"
                  "{Wait 1}{Esc}{Wait 1}{Esc}");
  EXPECT_EQ(warning, "Localitate necompletata in firma 0000009");
  EXPECT_NE(during.find("Client: F-0000009"), std::string::npos) << during;
}

}  // namespace invoicestest
