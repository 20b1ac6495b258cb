// The output documents' listings: the sales journal's VAT classes, the
// invoices to collect and overdue as at a past date with receipts after
// it, the journal and the lists as printed, and a list reached from the
// invoices window.
#include "../output/text_fixture.h"
#include "../receipts/list_lines.h"
#include "fac_fixture.h"
#include "invoices/fac/faclst.h"
#include "output/viewer.h"
#include "services/common.h"
#include "support/print_setup.h"

namespace invoicestest {

namespace {

using invoices::SaleDoc;
using invoices::SaleLine;
using invoices::SaleSplit;

// Table-driven: each case builds one document, runs it through classifySale and compares the whole
// split and the messages. A case lists just the figures it expects to be non-zero, so an amount
// landing in a wrong class fails as well as one missing from the right class.
TEST(SalesClasses, EachLineGoesToItsClassByTypeAndLetters) {
  struct Case {
    const char* what;
    SaleDoc doc;
    // Pointers to members let a case name its figures in any order; a figure left out is expected
    // to be 0.
    std::vector<std::pair<double SaleSplit::*, double>> want;  // the figures not 0
    std::vector<std::string> errors;
  };
  // The type is padded to five characters as in a fixed-width field, while the expected messages
  // show it trimmed, as "FAC260010". In the codes the digit is followed by the letters (a, b, s)
  // that change the class.
  auto doc = [](const std::string& codes, double total, double vat, std::vector<SaleLine> lines,
                const std::string& currency = "") {
    SaleDoc d;
    d.type = "FAC  ";
    d.number = "260010";
    d.listCodes = codes;
    d.currency = currency;
    d.total = total;
    d.vat = vat;
    d.lines = lines;
    return d;
  };
  // The type is padded to three characters and the lot is fixed at "A1", which the messages quote.
  // An exempt line must pass rate 0 itself, because the default is 19.
  auto line = [](const std::string& type, double base, double vat, double rate = 19) {
    return SaleLine{type, "A1", base, vat, rate};
  };
  using S = SaleSplit;
  // What the classes leave of the total goes to exempt1: total 150 against 100 + 19 gives 31, and
  // 150 against 50 + 150 gives -50. A VAT difference of 0.5 raises no message of its own, one of
  // 21 does, yet a total off by 0.5 is still reported. Without lines the class comes from the
  // header: 218 with VAT 18 leaves base 200, which is 9%, so reduced; 200 with VAT 100 fits
  // neither rate, so it goes to standard with a message.
  Case cases[] = {
      {"AS", doc("F1", 119, 19, {line("AS ", 100, 19)}), {{&S::stdBase, 100}, {&S::stdVat, 19}}, {}},
      {"AS with b", doc("F1b", 119, 19, {line("AS ", 100, 19)}),
       {{&S::stdBase, 100}, {&S::stdVat, 19}, {&S::bVat, 19}}, {}},
      {"AR", doc("F1", 109, 9, {line("AR ", 100, 9, 9)}), {{&S::redBase, 100}, {&S::redVat, 9}}, {}},
      {"AS and AR with a", doc("F1a", 228, 28, {line("AS ", 100, 19), line("AR ", 100, 9, 9)}),
       {{&S::aBase, 200}, {&S::aVat, 28}}, {}},
      {"C2 on a document with s", doc("F1s", 100, 0, {line("C2 ", 100, 0, 0)}), {{&S::exempt2, 100}}, {}},
      {"C3 and C1", doc("F1", 150, 0, {line("C3 ", 100, 0, 0), line("C1 ", 50, 0, 0)}),
       {{&S::exempt3, 100}, {&S::exempt1, 50}}, {}},
      {"B without s", doc("F1", 100, 0, {line("B  ", 100, 0, 0)}), {{&S::exempt2, 100}}, {}},
      {"B3 and B2 with s", doc("F1s", 150, 0, {line("B3 ", 100, 0, 0), line("B2 ", 50, 0, 0)}),
       {{&S::special3, 100}, {&S::special2, 50}}, {}},
      {"B with s: an error, the document's total in special base 2", doc("F1s", 100, 0, {line("B  ", 100, 0, 0)}),
       {{&S::special2, 100}}, {"FAC260010 lotul:A1 pozitia TVA B eronata"}},
      {"unknown type with s beside a known one: the whole total, and the check shows it",
       doc("F1s", 150, 0, {line("B3 ", 50, 0, 0), line("X  ", 100, 0, 0)}),
       {{&S::special3, 50}, {&S::special2, 150}, {&S::exempt1, -50}},
       {"FAC260010 lotul:A1 pozitia TVA X eronata", "FAC260010 total doc: 150.00 # baze+TVA: 200.00"}},
      {"unknown type at rate 0 in currency", doc("F1", 100, 0, {line("X  ", 100, 0, 0)}, "EUR"),
       {{&S::exempt2, 100}}, {"FAC260010 lotul:A1 pozitia TVA X eronata"}},
      {"unknown type at rate 0", doc("F1", 100, 0, {line("X  ", 100, 0, 0)}), {{&S::exempt3, 100}},
       {"FAC260010 lotul:A1 pozitia TVA X eronata"}},
      {"unknown type at the reduced rate", doc("F1", 109, 9, {line("X  ", 100, 9, 9)}),
       {{&S::redBase, 100}, {&S::redVat, 9}}, {"FAC260010 lotul:A1 pozitia TVA X eronata"}},
      {"unknown type with a", doc("F1a", 119, 19, {line("X  ", 100, 19)}), {{&S::aBase, 100}, {&S::aVat, 19}},
       {"FAC260010 lotul:A1 pozitia TVA X eronata"}},
      {"header VAT and total off the lines", doc("F1", 150, 40, {line("AS ", 100, 19)}),
       {{&S::stdBase, 100}, {&S::stdVat, 19}, {&S::exempt1, 31}},
       {"FAC260010 TVA/doc: 40.00 # suma TVA/rinduri: 19.00", "FAC260010 total doc: 150.00 # baze+TVA: 119.00"}},
      {"VAT within the tolerance", doc("F1", 119.5, 19.5, {line("AS ", 100, 19)}),
       {{&S::stdBase, 100}, {&S::stdVat, 19}, {&S::exempt1, 0.5}}, {"FAC260010 total doc: 119.50 # baze+TVA: 119.00"}},
      {"no lines, s", doc("F1s", 119, 19, {}), {{&S::special2, 119}}, {}},
      {"no lines, no VAT, currency", doc("F1", 100, 0, {}, "EUR"), {{&S::exempt2, 100}}, {}},
      {"no lines, no VAT", doc("F1", 100, 0, {}), {{&S::exempt3, 100}}, {}},
      {"no lines, a", doc("F1a", 119, 19, {}), {{&S::aBase, 100}, {&S::aVat, 19}}, {}},
      {"no lines, standard", doc("F1", 119, 19, {}), {{&S::stdBase, 100}, {&S::stdVat, 19}}, {}},
      {"no lines, reduced", doc("F1", 218, 18, {}), {{&S::redBase, 200}, {&S::redVat, 18}}, {}},
      {"no lines, neither", doc("F1", 200, 100, {}), {{&S::stdBase, 100}, {&S::stdVat, 100}},
       {"FAC260010 fara rinduri: diferenta semnificativa baza/val.TVA"}},
  };
  // Every figure the cases can name, apart from the total, which has its own check. A new member
  // of SaleSplit has to be added here, or amounts wrongly put into it would go unnoticed.
  const std::vector<double S::*> all = {&S::exempt1, &S::exempt2, &S::exempt3, &S::special2, &S::special3,
                                        &S::stdBase, &S::stdVat,  &S::redBase, &S::redVat,   &S::aBase,
                                        &S::aVat,    &S::bVat};
  for (const Case& c : cases) {
    // Fresh for each case, so that messages of one document don't count against the next.
    std::vector<std::string> errors;
    const SaleSplit s = invoices::classifySale(c.doc, 19, 9, 1, errors);
    EXPECT_DOUBLE_EQ(s.total, c.doc.total) << c.what;
    for (size_t i = 0; i < all.size(); ++i) {
      // Stays 0 unless the case names this figure; the index in the failure text is the position
      // in the list above.
      double want = 0;
      for (auto& [m, v] : c.want)
        if (m == all[i]) want = v;
      EXPECT_NEAR(s.*all[i], want, 0.001) << c.what << " figure " << i;
    }
    // Compares the whole vector, so the number, wording and order of the messages all matter: the
    // line's message comes before those on the totals.
    EXPECT_EQ(errors, c.errors) << c.what;
  }
}

// Fixture for the printed lists. It adds the receipts table, a client and the VAT rates to the
// invoices fixture, and catches each list as it goes to the viewer, so that a test can type the
// answers, run the program's own function and read the printed lines.
class FacLists : public Fac {
 protected:
  // Text of the last list sent to the viewer. A second list in the same call replaces the first,
  // and the errors test relies on that.
  std::string viewed;
  // The base tables are declared first and the receipts added to them; the lists open 'inc' beside
  // 'fac', so it must exist even in tests without receipts.
  void declare(frame::Schema& s) override {
    Fac::declare(s);
    using namespace dbf;
    // The receipts as far as the lists read them.
    s.declare({"inc",
               "INC",
               "",
               "Incasari si plati",
               "",
               {charField("NRJUR", 5), charField("NRFILA", 6), dateField("DATA"), charField("TIPIP", 1),
                charField("NRFAC", 6), charField("TIPFACT", 1), numField("SUMAVAL", 12, 2), numField("SUMAREV", 12, 2),
                numField("SUMAFAC", 12, 2), charField("STARE", 3), numField("TVAIP", 12, 2), numField("NB_UPD", 3)},
               {{"INC1", "NRJUR+NRFILA"}, {"INC2", "NRFILA"}, {"INC3", "NRFAC+TIPFACT"}}});
  }
  void SetUp() override {
    // The base set-up has to come first: the lines below use the runtime and the tables it
    // prepares.
    Fac::SetUp();
    ev(testsupport::printerAndPaper("LAT", 250));
    // Takes the place of the viewer and reads the file at once, keeping its text rather than its
    // name, so a file erased after viewing can still be checked.
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    // The lists print this client as name and town, "Client Trei SRL-Arad"; the sales journal
    // prints the name and the tax code RO333.
    addRows("firm", {{{"COD", "0000003"}, {"DENUM", "Client Trei SRL"}, {"INITIALE", "Client Trei SRL"},
                      {"LOCALITATE", "Arad"}, {"COD1", "RO333"}}});
    // Both rates start in 2017, before the date of any invoice in these tests.
    addRows("icm", {{{"ICMPOZ", "AS"}, {"DATA", "20170101"}, {"ICM", "19"}},
                    {{"ICMPOZ", "AR"}, {"DATA", "20170101"}, {"ICM", "9"}}});
  }
  // Writes a validated invoice of kind F1 to client 0000003, due on its own date and with its own
  // number in NRSEC.
  void invoice(const std::string& number, const std::string& date, const Row& extra) {
    Row r = {{"NRFAC", number}, {"NRSEC", number}, {"DATAFAC", date}, {"DSCAD", date}, {"CODBENEF", "0000003"},
             {"STARE", "V  "}, {"CODL", "F1"}};
    // Appended, not merged: a field given in both places stands twice in the row, and the tests
    // count on the later value being kept, as with a different DSCAD or CODL.
    r.insert(r.end(), extra.begin(), extra.end());
    document(r);
  }
  // Writes a receipt settling the given invoice. It leaves the invoice's stored VALPLA alone, so a
  // test must set that itself if the two are to agree.
  void receipt(const std::string& number, const std::string& date, const std::string& amount,
               const std::string& state = "V") {
    addRows("inc", {{{"DATA", date}, {"TIPIP", "I"}, {"NRFAC", number}, {"SUMAFAC", amount}, {"STARE", state}}});
  }
  // Runs a listing call with its keys and returns the printed lines. The dialog argument answers
  // the questions asked before the print dialog; the keys for the print dialog are added here.
  std::vector<std::string> listed(const std::string& call, const std::string& dialog) {
    // Without this, a call that printed nothing would be judged by the previous list.
    viewed.clear();
    ev("Z_USEALIAS({'fac', 'facr', 'inc', 'nomm'}), DBSELECTAREA(FIL_FAC)");
    // The keys are queued before the call, since the call itself reads them and doesn't return
    // until its dialogs are done.
    vt->type(dialog + "{End}{Down}{Down}{Enter}{Ctrl-W}");
    try {
      ev(call);
    } catch (std::exception& e) {
      // Recorded as a failure with the screen at that moment, instead of letting the exception end
      // the test without showing where the dialogs stopped.
      ADD_FAILURE() << call << ": " << e.what() << "\n" << glass();
    }
    // Keys left over mean that an expected question did not come up, even if the list looks right.
    EXPECT_EQ(vt->pending(), 0u) << call << "\n" << glass();
    return listtest::printedLines(viewed);
  }
  // Compares whole lines after reducing each run of blanks to one, so column widths don't matter
  // but every word does. The words passed in must be single-spaced with none at the ends, or
  // nothing can match.
  static bool has(const std::vector<std::string>& lines, const std::string& words) {
    for (const std::string& l : lines) {
      std::istringstream ws(l);
      std::string w, joined;
      while (ws >> w) joined += (joined.empty() ? "" : " ") + w;
      if (joined == words) return true;
    }
    return false;
  }
};

}  // namespace

// Collected 500 before the 15th and 690 after it: at the date 690 is
// unpaid, the later receipt shows apart and nothing is left after it. An
// invoice whose stored collected amount its receipts do not make up is
// marked; an invoice dated after the 15th is left out.
TEST_F(FacLists, UnpaidAsAtAPastDateCountsOnlyTheEarlierReceipts) {
  // Stored as collected in full, 1190 = 500 + 690, though 690 of it came only after the 15th.
  invoice("260010", "20260203", {{"VALINC", "1190"}, {"VALICM", "190"}, {"VALPLA", "1190"}});
  // Due on the 20th, so at the 15th it is unpaid but not overdue. The stored 300 is deliberately
  // more than its validated receipts.
  invoice("260011", "20260205", {{"VALINC", "500"}, {"VALPLA", "300"}, {"DSCAD", "20260220"}});
  invoice("260012", "20260216", {{"VALINC", "700"}});
  // A return of 100 settled on its invoice, before the date, and one after it.
  invoice("260013", "20260204", {{"VALINC", "500"}, {"VALPLA", "400"}});
  // NRSEC ties the return to invoice 260013 while NRFAC is its own number; its amounts are
  // negative.
  document({{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "260020"}, {"NRSEC", "260013"}, {"DATAFAC", "20260208"},
            {"STARE", "V  "}, {"CODL", "F"}, {"VALINC", "-100"}, {"VALPLA", "-100"}});
  document({{"NRJUR", "MVR"}, {"TIP", "RET"}, {"NRFAC", "260021"}, {"NRSEC", "260013"}, {"DATAFAC", "20260218"},
            {"STARE", "V  "}, {"CODL", "F"}, {"VALINC", "-50"}, {"VALPLA", "-50"}});
  receipt("260013", "20260209", "300");
  receipt("260010", "20260210", "500");
  receipt("260010", "20260220", "690");
  // The blank state keeps this 50 out of the sum; only the validated 100 below counts.
  receipt("260011", "20260206", "50", " ");
  receipt("260011", "20260206", "100");
  // Ctrl-Y clears the proposed date, then the day, month and year are typed without separators.
  std::vector<std::string> lines = listed("FAC_PRNEINC(.T.)", "{Ctrl-Y}15022026{Enter}");
  EXPECT_TRUE(has(lines, "Facturi emise in lei si neincasate pina la 15/02/2026")) << testing::PrintToString(lines);
  // 1190 - 500 = 690 unpaid at the date, 690 received later, 0 left; the whole 690 is 12 days
  // late, from the 3rd to the 15th.
  EXPECT_TRUE(has(lines, "260010 03/02/2026 Client Trei SRL-Arad 1190.00 690.00 690.00 0.00 690.00 12"))
      << testing::PrintToString(lines);
  // 500 - 100 = 400 unpaid. The "!" is there because 300 is stored against receipts of 100; the
  // overdue amount is 0 and no days are printed.
  EXPECT_TRUE(has(lines, "260011 05/02/2026 Client Trei SRL-Arad 500.00 400.00 ! 0.00 400.00 0.00"))
      << testing::PrintToString(lines);
  // 500 - 300 received - 100 returned = 100, 11 days late. The return of the 18th isn't taken off,
  // and the stored 400 agrees with 300 + 100, so there is no mark.
  EXPECT_TRUE(has(lines, "260013 04/02/2026 Client Trei SRL-Arad 500.00 100.00 0.00 100.00 100.00 11"))
      << testing::PrintToString(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.find("260012"), std::string::npos) << l;

  // Overdue at the 15th from documents and receipts: only the first was due.
  lines = listed("FAC_PRSCAD(.T.)", "{Ctrl-Y}15022026{Enter}{Ctrl-Y}1{Enter}");
  EXPECT_TRUE(has(lines, "Facturi emise in lei si neincasate la scadenta pina la 15/02/2026"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "260010 03/02/2026 03/02/2026 Client Trei SRL-Arad 1190.00 690.00"))
      << testing::PrintToString(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.find("260011"), std::string::npos) << l;
  // The message is evaluated only when the check fails, so front() isn't reached on an empty
  // vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(FacLists, TheSalesJournalAndTheListsAsPrinted) {
  parameters("\r\n[JURNAL_VINZARI]\r\nLATIME_A4 := 'DA'\r\n");
  // Has no lines in facr, so the journal must class it from its header: 119 with VAT 19.
  invoice("260010", "20260203", {{"VALINC", "119"}, {"VALICM", "19"}, {"VALPLA", "19"}});
  invoice("260011", "20260205", {{"VALINC", "228"}, {"VALICM", "28"}});
  invoice("260012", "20260206", {{"VALINC", "100"}, {"MONEDA", "EUR"}, {"DOLINC", "20"}, {"CODL", "F1s"}});
  invoice("260013", "20260207", {{"VALINC", "50"}, {"CODL", "F2"}});
  invoice("260014", "20260302", {{"VALINC", "50"}});
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260228"}, {"CURS", "5.1"}, {"CURSREV", "5.2"}}});
  // The two lines of 260011 add up to its header: 100 + 19 + 100 + 9 = 228, with VAT 28.
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "260011"}, {"CODMAT", "A1"}, {"TVAPOZ", "AS"}, {"VBAZA", "100"},
                    {"VTVA", "19"}, {"ICM", "19"}},
                   {{"TIP", "FAC"}, {"NRFAC", "260011"}, {"CODMAT", "A2"}, {"TVAPOZ", "AR"}, {"VBAZA", "100"},
                    {"VTVA", "9"}, {"ICM", "9"}},
                   {{"TIP", "FAC"}, {"NRFAC", "260012"}, {"CODMAT", "A1"}, {"TVAPOZ", "C2"}, {"VBAZA", "100"}}});
  // All four lists run in turn over the same data. The first unpaid list accepts the proposed date
  // with Enter, the second types 28 February.
  struct Case {
    const char *call, *dialog, *golden;
  } cases[] = {{"FAC_PRJUR('1')", "", "jrnvinz1.txt"},
               {"FAC_PRINT()", "", "faclist.txt"},
               {"FAC_PRNEINC(.T.)", "{Enter}", "facneinc.txt"},
               {"FAC_PRNEINC(.F.)", "{Ctrl-Y}28022026{Enter}", "facneincv.txt"}};
  for (const Case& c : cases) {
    // Names the call in a failure, since the golden comparison is shared by the four cases.
    SCOPED_TRACE(c.call);
    listtest::expectGolden(std::string(INVOICES_GOLDEN) + "/" + c.golden, listed(c.call, c.dialog));
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace invoicestest

namespace invoicestest {

// The wide journal numbers a document with its special-regime series and
// number, never with the invoice a return refers to.
TEST_F(FacLists, TheWideSalesJournalShowsTheSpecialRegimeSeriesAndNumber) {
  // The first three characters are the series and the other twelve the number; the journal puts a
  // dash between them.
  invoice("260010", "20260203", {{"VALINC", "119"}, {"VALICM", "19"}, {"NRRS", "ABC000000000123"}});
  invoice("260011", "20260204", {{"VALINC", "119"}, {"VALICM", "19"}});
  const std::vector<std::string> lines = listed("FAC_PRJUR('1')", "");
  // The date is printed month first, so 02.03 is 3 February. With no lines entered, base 100 and
  // VAT 19 come from the header.
  EXPECT_TRUE(has(lines, "1 02.03 260010/ABC-000000000123 Client Trei SRL RO333 119.00 0.00 0.00 100.00 19.00 0.00 0.00"))
      << testing::PrintToString(lines);
  // Without a series and number only the dash remains after the slash.
  EXPECT_TRUE(has(lines, "2 02.04 260011/- Client Trei SRL RO333 119.00 0.00 0.00 100.00 19.00 0.00 0.00"))
      << testing::PrintToString(lines);
}

}  // namespace invoicestest

namespace invoicestest {

// The list of documents from the window's "Listare": the rows the window
// shows, its filter put into the list's title.
TEST_F(FacLists, TheDocumentListIsPrintedFromTheWindowsListingMenu) {
  // Must be set before the keys run, so that F12 in the script stores the screen.
  snapOnF12();
  invoice("260010", "20260203", {{"VALINC", "119"}, {"VALICM", "19"}});
  invoice("260011", "20260205", {{"VALINC", "228"}, {"VALICM", "28"}});
  // The keys walk the window's menu to the listing entry, take the snapshot with the submenu open,
  // then pass the print dialog and leave the window with Esc.
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Right}{Right}{Enter}{End}{Up}{Up}{F12}{Enter}"
                  "{End}{Down}{Down}{Enter}{Ctrl-W}{Wait 2}{Esc}{Esc}");
  // An assertion that stops the test, because snap(0) below needs the snapshot to exist.
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("Lista facturilor"), std::string::npos) << snap(0);
  const std::vector<std::string> lines = listtest::printedLines(viewed);
  EXPECT_TRUE(has(lines, "Lista facturilor")) << testing::PrintToString(lines);
  // \xb3 is the vertical rule between columns in the DOS code page; the blank after it also ends
  // the hex escape.
  EXPECT_TRUE(has(lines, "MVF FAC 260010 03/02/2026 Client Trei SRL-Arad \xb3 119.00 119.00 19.00 0.00 V"))
      << testing::PrintToString(lines);
  // Sums over both invoices: 119 + 228 = 347 and VAT 19 + 28 = 47.
  EXPECT_TRUE(has(lines, "TOTAL: 347.00 347.00 47.00 0.00")) << testing::PrintToString(lines);
}

}  // namespace invoicestest

namespace invoicestest {

// The journal's errors: shown one by one, or gathered in the station's
// error file, counted, listed when asked, and the file erased.
TEST_F(FacLists, TheSalesJournalsErrorsAreShownOrListedFromTheirFile) {
  invoice("260010", "20260203", {{"VALINC", "119"}, {"VALICM", "19"}});
  // The unknown type X is the only thing wrong: 100 + 19 matches the header, so no message on the
  // totals joins this one.
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "260010"}, {"CODMAT", "A1"}, {"TVAPOZ", "X"}, {"VBAZA", "100"},
                    {"VTVA", "19"}, {"ICM", "19"}}});
  const std::string line = "FAC260010 lotul:A1 pozitia TVA X eronata";
  listed("FAC_PRJUR('1')", "");
  EXPECT_EQ(errors, std::vector<std::string>{line});
  // Emptied so that the second run can prove that nothing is shown when the errors go to the file.
  errors.clear();

  parameters("\r\n[JURNAL_VINZARI]\r\nLISTA_ERR := 'DA'\r\n");
  // The journal, then the question answered and the errors' list.
  snapOnF12();
  // Two lists in one call: these keys pass the journal's print dialog, answer the question with D
  // and snap the next dialog, which the keys added by listed() then pass. The lines returned are
  // therefore those of the errors' list.
  std::vector<std::string> lines = listed("FAC_PRJUR('1')", "{End}{Down}{Down}{Enter}{Ctrl-W}{Wait 2}D{Enter}{F12}");
  EXPECT_TRUE(errors.empty()) << errors.front();
  // The errors' list reaches its dialog as wide as its lines.
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Format pagina:     0 x    50"), std::string::npos) << snap(0);
  EXPECT_TRUE(has(lines, "ERORI")) << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, line)) << testing::PrintToString(lines);
  const std::string file = services::joinPath(services::tempDir(rt), "ERRJV" + services::stationId(rt) + ".txt");
  // access() returns 0 for a file that exists, so any other result means it has been erased.
  EXPECT_NE(access(file.c_str(), F_OK), 0) << file;
}

}  // namespace invoicestest

namespace invoicestest {

// Overdue at the 15th by client, quick from the stored amounts: the
// arrears in the buckets of their days late.
TEST_F(FacLists, OverdueByClientQuickFromStoredAmounts) {
  // The step function that sets the buckets: 0 to 30 days late gives 1, 31 days and more gives 2.
  addRows("cf", {{{"COD", "INT-NEINC"}, {"TIP", "F"}}});
  addRows("funi", {{{"COD", "INT-NEINC"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "1"}},
                   {{"COD", "INT-NEINC"}, {"ARGI", "31"}, {"ARGS", "99999"}, {"CFIX", "2"}}});
  addRows("firm", {{{"COD", "0000004"}, {"INITIALE", "Client Patru"}, {"LOCALITATE", "Deva"}}});
  // Due on 3 January, so 43 days late at 15 February and in the second bucket.
  invoice("260010", "20260103", {{"VALINC", "1000"}});
  // 100 is stored as paid with no receipt behind it, so the arrears are 400 only if the stored
  // amount is used. At 10 days late it belongs in the first bucket.
  invoice("260011", "20260205", {{"VALINC", "500"}, {"VALPLA", "100"}});
  invoice("260012", "20260201", {{"VALINC", "200"}, {"CODBENEF", "0000004"}});
  // Dated before the 15th but due after it, so it isn't overdue.
  invoice("260013", "20260214", {{"VALINC", "300"}, {"DSCAD", "20260220"}});
  // Paid in full: nothing overdue.
  invoice("260014", "20260102", {{"VALINC", "300"}, {"VALPLA", "300"}});
  // Done here rather than through listed(), because this list is started with the invoices in
  // index order 3.
  ev("Z_USEALIAS({'fac', 'facr', 'inc', 'nomm'}), DBSELECTAREA(FIL_FAC), DBSETORDER(3)");
  viewed.clear();
  // The second answer picks the quick way from stored amounts; the earlier test answers 1 to count
  // documents and receipts.
  vt->type("{Ctrl-Y}15022026{Enter}{Ctrl-Y}2{Enter}{End}{Down}{Down}{Enter}{Ctrl-W}");
  ev("FAC_PRSCAD(.T.)");
  listtest::expectGolden(std::string(INVOICES_GOLDEN) + "/fac_scad.txt", listtest::printedLines(viewed));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace invoicestest

namespace invoicestest {

// The quarter of February is January to March. The statement of kind 2
// lists each document with the first line of its text and its bases by
// rate; the special operations of kind 4 put the special bases in the
// exempt columns. Documents of other kinds or outside the quarter stay out.
TEST_F(FacLists, TheQuartersStatementAndSpecialOperations) {
  parameters("\r\n[JURNAL_VINZARI]\r\nPERIOADA := 'T'\r\n");
  // The text has two lines and the statement must show just "Servicii ianuarie".
  invoice("260030", "20260115", {{"VALINC", "119"}, {"VALICM", "19"}, {"CODL", "F2"},
                                 {"TXTLIB", "Servicii ianuarie\r\nrandul doi"}});
  // The last day of the quarter, still inside; the next two invoices fall one day after its end
  // and one and a half weeks of other dates aside, on the day before its start.
  invoice("260031", "20260331", {{"VALINC", "109"}, {"VALICM", "9"}, {"CODL", "F2"}, {"TXTLIB", "Transport martie"}});
  invoice("260032", "20260401", {{"VALINC", "119"}, {"VALICM", "19"}, {"CODL", "F2"}});
  invoice("260033", "20251231", {{"VALINC", "119"}, {"VALICM", "19"}, {"CODL", "F2"}});
  invoice("260034", "20260210", {{"VALINC", "119"}, {"VALICM", "19"}, {"CODL", "F1"}});
  // Kind 4 with the letter s: its B2 and B3 lines, 200 and 100, make up the 300 and carry no VAT.
  invoice("260035", "20260212", {{"VALINC", "300"}, {"CODL", "F4s"}});
  addRows("facr", {{{"TIP", "FAC"}, {"NRFAC", "260030"}, {"CODMAT", "A1"}, {"TVAPOZ", "AS"}, {"VBAZA", "100"},
                    {"VTVA", "19"}, {"ICM", "19"}},
                   {{"TIP", "FAC"}, {"NRFAC", "260031"}, {"CODMAT", "A2"}, {"TVAPOZ", "AR"}, {"VBAZA", "100"},
                    {"VTVA", "9"}, {"ICM", "9"}},
                   {{"TIP", "FAC"}, {"NRFAC", "260035"}, {"CODMAT", "A1"}, {"TVAPOZ", "B2"}, {"VBAZA", "200"}},
                   {{"TIP", "FAC"}, {"NRFAC", "260035"}, {"CODMAT", "A2"}, {"TVAPOZ", "B3"}, {"VBAZA", "100"}}});
  std::vector<std::string> lines = listed("FAC_PRJUR('2')", "");
  const std::string all = testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "Borderou cuprinzind livrari si/sau prestatii pentru care nu se emite factura fiscala")) << all;
  EXPECT_TRUE(has(lines, "trimestrul: ianuarie-martie 2026")) << all;
  EXPECT_TRUE(has(lines, "1 FAC 260030 15/01/26 Servicii ianuarie 100.00 19.00 0.00 0.00")) << all;
  EXPECT_TRUE(has(lines, "2 FAC 260031 31/03/26 Transport martie 0.00 0.00 100.00 9.00")) << all;
  // Standard base and VAT come from the January invoice, the reduced ones from March.
  EXPECT_TRUE(has(lines, "TOTAL: 100.00 19.00 100.00 9.00")) << all;
  for (const char* out : {"260032", "260033", "260034", "260035"})
    for (const std::string& l : lines) EXPECT_EQ(l.find(out), std::string::npos) << l;

  lines = listed("FAC_PRJUR('4')", "");
  const std::string special = testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "JURNAL PENTRU VINZARI - OPERATII SPECIALE")) << special;
  // Total 300, then the special bases 200 and 100 in the exempt columns; the taxed columns stay 0.
  EXPECT_TRUE(has(lines, "1 02.12 260035/- Client Trei SRL RO333 300.00 200.00 100.00 0.00 0.00 0.00 0.00")) << special;
  EXPECT_TRUE(has(lines, "TOTAL: 300.00 200.00 100.00 0.00 0.00 0.00 0.00")) << special;
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace invoicestest
