// Output-document validation: the state table with the lots' outputs, the
// formulas' line and header values, the negative-stock rule, returns and
// the refusals that leave everything as it was.
#include "test_facvalid.h"

#include <algorithm>
#include <fstream>

#include "frame/journal.h"
#include "frame/screen_glue.h"
#include "frame/window.h"

namespace invoicestest {

namespace {

double amount(const std::string& s) { return s.empty() ? 0 : std::stod(s); }

// Each stored state and request: the outputs of a lot with a stock of 10
// after a line of 3, and the state stored.
TEST_F(Validation, StateTableMovesTheLotsOnlyForFinalValidations) {
  documentType("MVF", "T", kSumming);
  struct Case {
    const char *stored, *request;
    double outputsBefore, outputsAfter;
    const char* state;
    bool stamped;
  } cases[] = {
      {"   ", "V  ", 0, 3, "V", true},  {"   ", "P  ", 0, 0, "P", true}, {"   ", "C  ", 0, 0, "", false},
      {"P  ", "V  ", 0, 3, "V", true},  {"P  ", "   ", 0, 0, "", true},  {"V  ", "   ", 7, 4, "", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("'") + c.stored + "' -> '" + c.request + "'");
    const std::string receipt = "26010" + std::to_string(n), number = "00000" + std::to_string(++n);
    lots(receipt, {{"A1", 10, c.outputsBefore, 4.5}});
    document("MVF", number, {{receipt, "A1", 3, 10}}, {{"STARE", c.stored}, {"UPD_ID", "none"}});
    errors.clear();
    ASSERT_TRUE(validate(number, c.request)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(amount(lotField(receipt + "/A1", "IESIRI")), c.outputsAfter);
    EXPECT_EQ(lotField(receipt + "/A1", "NB_UPD"), c.outputsBefore == c.outputsAfter ? "0" : "1");
    // the cost moves with the quantity: 3 x 4.50
    EXPECT_EQ(amount(lotField(receipt + "/A1", "CIST")), c.outputsAfter == c.outputsBefore ? 0 : c.outputsAfter > c.outputsBefore ? 13.5 : -13.5);
    EXPECT_EQ(facField(number, "STARE"), c.state);
    EXPECT_EQ(facField(number, "UPD_ID").rfind("V     -2", 0) == 0, c.stamped) << facField(number, "UPD_ID");
    EXPECT_EQ(facField(number, "NB_UPD"), "1");
    // lines and totals recomputed whatever the request: 3 x 10 at 19 %
    EXPECT_EQ(lineFields(number, {"PUCONT", "VBAZA", "VTVA", "ICM", "NB_UPD"}),
              (std::vector<std::string>{"4.50|30.00|5.70|19|1"}));
    EXPECT_EQ(facField(number, "VALLIV"), "30.00");
    EXPECT_EQ(facField(number, "VALINC"), "35.70");
    EXPECT_EQ(facField(number, "VALINR"), "13.50");
    EXPECT_FALSE(frame::inTransaction(rt));
  }
}

// The standard invoice type: the lot's realised gain is what the line sold
// it for less its accounting cost, 2 x 2500.00 - 2 x 2000.00.
TEST_F(Validation, TheStandardInvoiceTypeMovesTheGainIntoTheLot) {
  std::ifstream in(DOLMA_STANDARD "/tdoc/fac.validare", std::ios::binary);
  std::vector<std::string> formulas;
  for (std::string line; std::getline(in, line);) formulas.push_back(line);
  ASSERT_FALSE(formulas.empty());
  documentType("MVF", "T", formulas);
  lots("260100", {{"A1", 10, 0, 2000}});
  document("MVF", "000001", {{"260100", "A1", 2, 2500}});
  ASSERT_TRUE(validate("000001", "V  ")) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(amount(lotField("260100/A1", "CIST")), 1000);
  EXPECT_EQ(facField("000001", "VALINR"), "4000.00");
  // Cancelling takes the gain back out.
  ASSERT_TRUE(validate("000001", "   "));
  EXPECT_EQ(amount(lotField("260100/A1", "CIST")), 0);
}

// Formulas that sum nothing leave the total at 0 while the lines have
// quantities and prices: "Calcul" and validation warn; summing ones do not.
TEST_F(Validation, ATotalLeftAtZeroByTheFormulasIsWarnedOf) {
  documentType("MVF", "T", {"#RIND", "    # XF_PUCONT := XF_PUCONTL"});
  documentType("MVF", "T", kSumming, "FCS");
  lots("260101", {{"A1", 10, 0, 4.5}});
  document("MVF", "000001", {{"260101", "A1", 3, 10}});
  document("MVF", "000002", {{"260101", "A1", 3, 10}}, {{"TIP", "FCS"}});
  const std::string total = "Atentie: total document 0 ! Formulele tipului: Tipuri/Documente";
  for (const char* action : {kCompute, kFinal}) {
    SCOPED_TRACE(action);
    warnings.clear();
    ASSERT_TRUE(validate("000001", action)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), total), 1) << testing::PrintToString(warnings);
  }
  warnings.clear();
  ASSERT_TRUE(validate("000002", kFinal, Value(), "FCS")) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), total), 0) << testing::PrintToString(warnings);
}

// A final validation that leaves a stock of nothing, give or take the
// noise of the sums, passes whatever the choice; to -0.002 it passes,
// refuses or asks by the choice; a lot received with no stock never asks.
// Quantities carry three decimals: -0.0005 is stored as -0.001, which asks.
TEST_F(Validation, NegativeStockByChoice) {
  documentType("MVF", "T", kSumming);
  struct Case {
    double stock, before, quantity;
    Value choice;
    int key;  // the answer to the question; 0 when none may be asked
    bool written;
  } cases[] = {
      // 0.1 + 0.2 sold out of 0.3: a stock after of -0.00000000000000006
      {0.3, 0.1, 0.2, Value(), 0, true},
      {0.3, 0.1, 0.2, Value::logical(false), 0, true},
      {10, 0, 10, Value::logical(false), 0, true},
      {10, 0, 10.0005, Value(), 'D', true},
      {10, 0, 10.002, Value::logical(true), 0, true},
      {10, 0, 10.002, Value::logical(false), 0, false},
      {10, 0, 10.002, Value(), 'D', true},
      {10, 0, 10.002, Value(), 'N', false},
      {10, 0, 10.002, Value(), con::key::Esc, false},
      {0, 0, 5, Value::logical(false), 0, true},
      {0, 0, 5, Value(), 0, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    const std::string receipt = "2602" + std::string(n < 10 ? "0" : "") + std::to_string(n),
                      number = "0001" + std::string(n < 10 ? "0" : "") + std::to_string(n);
    SCOPED_TRACE(number);
    lots(receipt, {{"A1", c.stock, c.before, 1}, {"A2", 10, 0, 1}});
    document("MVF", number, {{receipt, "A2", 1, 1}, {receipt, "A1", c.quantity, 1}});
    errors.clear();
    // A question asked with no answer waiting ends the test: the console has no more keys.
    if (c.key) frame::console(rt).push_key(c.key);
    if (c.key && c.key != con::key::Esc) frame::console(rt).push_key(con::key::Enter);
    EXPECT_EQ(validate(number, kFinal, c.choice), c.written) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(facField(number, "STARE"), c.written ? "V" : "");
    // both lots move, or neither
    EXPECT_EQ(lotField(receipt + "/A2", "IESIRI"), c.written ? "1.000" : "0.000");
    if (c.choice.isLogical() && !c.choice.asBool() && !c.written) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back(), "Marfa:A1 stoc negativ:      -0.002 ABANDON !");
    }
  }
}

// A return of -100.00 lei settles itself and raises the invoice's collected
// amount; its cancellation takes both back.
TEST_F(Validation, AReturnRaisesTheInvoicesCollectedAmount) {
  documentType("MVR", "", {"#RIND", "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV", "    # XF_TOTLIV := XF_TOTLIV + XF_VLIV"},
               "RET");
  lots("260301", {{"A1", 10, 4, 1}});
  document("MVF", "000200", {{"260301", "A1", 4, 25}}, {{"STARE", "V"}, {"VALINC", "119"}, {"VALPLA", "20"}});
  document("MVR", "000201", {{"260301", "A1", -4, 25}}, {{"TIP", "RET"}, {"NRSEC", "000200"}, {"FACTVA", "F"}});
  ASSERT_TRUE(validate("000201", kFinal, Value(), "RET")) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(facField("000201", "VALINC"), "-100.00");
  EXPECT_EQ(facField("000201", "VALPLA"), "-100.00");
  EXPECT_EQ(facField("000200", "VALPLA"), "120.00");
  EXPECT_EQ(facField("000200", "NRSEC"), "000200");
  // the returned quantity goes back into the lot
  EXPECT_EQ(lotField("260301/A1", "IESIRI"), "0.000");
  ASSERT_TRUE(validate("000201", kCancel, Value(), "RET")) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(facField("000201", "VALPLA"), "0.00");
  EXPECT_EQ(facField("000200", "VALPLA"), "20.00");
  EXPECT_EQ(lotField("260301/A1", "IESIRI"), "4.000");
}

// Each refusal says why and writes nothing: lines, lots and header as before.
TEST_F(Validation, RefusalsAndVetoesWriteNothing) {
  struct Case {
    const char* name;
    std::vector<std::string> formulas;
    std::function<void(const std::string& number, const std::string& receipt)> prepare;
    const char* message;
  } cases[] = {
      {"another month", kSumming,
       [this](const std::string& number, const std::string&) {
         ev("Z_USEALIAS('fac', NIL, 'E'), DBSELECTAREA(FIL_FAC), DBGOBOTTOM(), "
            "FIELDPUT(FIELDPOS('DATAFAC'), STOD('20260105')), DBCOMMIT()");
         (void)number;
       },
       "Data nu este in Luna Curenta, F6 - modificare luna curenta"},
      {"missing lot", kSumming,
       [this](const std::string& number, const std::string&) {
         testsupport::addRows(rt, "facr", {{{"TIP", "FCT"}, {"NRFAC", number}, {"CODMAT", "ZZ"}, {"GEST", "G1"},
                                            {"NRTRAN", "999999"}, {"CANT", "1"}, {"NB_UPD", "0"}}});
       },
       "Lotul de stoc 999999 - ZZ - G1   nu exista !"},
      {"formulas blank the state", {"#SFIRSIT", "    # XF_STAREFAC := '   '"}, nullptr, nullptr},
      {"formula abandons", {"#RIND", "    # XF_PUCONT := 1", "    #ABANDON"}, nullptr, nullptr},
      {"receipt without the cash journals",
       {"#INCEPUT", "    # XF_INCASARE('MIC', 1, DATE(), 'CH', '1', DATE(), 100)"},
       nullptr,
       "Incasare: operatia INC_ADDEXT nu este disponibila ! Validare nereusita"},
      {"buffer of another version", kSumming,
       [this](const std::string&, const std::string&) { rt.declarePublic("FAC_NB_UPD", Value::integer(7)); },
       "Modificari de alt utilizator ! VALIDARE/ANULARE ABANDONATA"},
      {"VAT on collection, not to be collected", kSumming,
       [this](const std::string&, const std::string&) {
         ev("Z_USEALIAS('fac', NIL, 'E'), DBSELECTAREA(FIL_FAC), DBGOBOTTOM(), FIELDPUT(FIELDPOS('OPTVA'), 'Iz'), "
            "FIELDPUT(FIELDPOS('CODL'), 'X'), DBCOMMIT()");
       },
       "Operatia TVA la incasare, documentul trebuie sa fie incasabil !"},
      {"attached return", kSumming,
       [this](const std::string& number, const std::string&) {
         testsupport::addRows(rt, "fac", {{{"NRJUR", "MVR"}, {"TIP", "FCT"}, {"NRFAC", "R" + number.substr(1)},
                                           {"NRSEC", number}, {"STARE", "V"}}});
       },
       "Factura de retur atasata. Validare/anulare interzisa"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string receipt = "26040" + std::to_string(n), number = "00040" + std::to_string(++n);
    documentType("MVF", "T", c.formulas);
    lots(receipt, {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
    document("MVF", number, {{receipt, "A1", 2, 10}, {receipt, "A2", 3, 10}});
    if (c.prepare) c.prepare(number, receipt);
    xdb::workAreas(rt).closeAll();
    errors.clear();
    EXPECT_FALSE(validate(number, kFinal));
    if (c.message) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.back(), c.message);
    }
    EXPECT_EQ(lotField(receipt + "/A1", "IESIRI"), "0.000");
    EXPECT_EQ(lotField(receipt + "/A2", "NB_UPD"), "0");
    EXPECT_EQ(lineFields(number, {"NB_UPD"})[0], "0");
    EXPECT_EQ(facField(number, "STARE"), "");
    EXPECT_EQ(facField(number, "NB_UPD"), "0");
    if (rt.isVariable("FAC_NB_UPD")) rt.releaseVar("FAC_NB_UPD");
    ev("Z_USEALIAS('tdoc', NIL, 'E'), DBSELECTAREA(FIL_TDOC), __DBZAP()");
    xdb::workAreas(rt).closeAll();
    EXPECT_FALSE(frame::inTransaction(rt));
  }
}

// An invoice in a currency with a validated receipt stays as it is; in lei it only warns.
TEST_F(Validation, ValidatedReceiptsForbidCurrencyInvoices) {
  documentType("MVF", "T", kSumming);
  lots("260500", {{"A1", 10, 0, 1}});
  document("MVF", "000500", {{"260500", "A1", 1, 10}}, {{"MONEDA", "EUR"}, {"CURS", "5"}});
  document("MVF", "000501", {{"260500", "A1", 1, 10}});
  testsupport::addRows(rt, "inc", {{{"NRFAC", "000500"}, {"TIPFACT", " "}, {"STARE", "V"}},
                                   {{"NRFAC", "000501"}, {"TIPFACT", " "}, {"STARE", "V"}}});
  xdb::workAreas(rt).closeAll();
  EXPECT_FALSE(validate("000500", kFinal));
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Exista incasari. Validare/anulare interzisa");
  warnings.clear();
  EXPECT_TRUE(validate("000501", kFinal)) << (errors.empty() ? "" : errors.back());
  EXPECT_NE(std::find(warnings.begin(), warnings.end(), "Exista incasari validate"), warnings.end());
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

namespace {

// The totals form after the lines: a sale total typed in is stored; Esc, or
// a save refused, leaves the document and its lots as they were.
TEST_F(Validation, TotalsFormConfirmsTheDocument) {
  documentType("MVF", "T", kSumming);
  rt.setVar("ApelBat", Value::logical(false));
  snapOnF12();
  struct Case {
    const char *number, *keys;
    const char *state, *sale, *outputs;
    Row header;
  } cases[] = {
      // delivery, excise and VAT as summed; the sale total typed over; the accounting value kept
      {"000801", "{Enter}{Enter}{Enter}{F12}150{Enter}{Enter}D{Enter}", "V", "150.00", "3.000", {}},
      {"000802", "{Esc}", "", "0.00", "0.000", {}},
      {"000803", "{Enter}{Enter}{Enter}{Enter}{Enter}N{Enter}", "", "0.00", "0.000", {}},
      // Ctrl-W ends the form on the totals as summed, as it ends every form
      {"000804", "{Ctrl-W}D{Enter}", "V", "30.00", "3.000", {}},
      // in a currency document ("E") the totals in lei are shown only: Enter over the two editable fields ends it
      {"000805", "{Enter}{Enter}D{Enter}", "V", "0.00", "3.000", {{"TIP", "FCE"}, {"MONEDA", "EUR"}, {"CURS", "5"}}},
      {"000806", "{Ctrl-W}D{Enter}", "V", "0.00", "3.000", {{"TIP", "FCE"}, {"MONEDA", "EUR"}, {"CURS", "5"}}},
      // a currency typed on a type without "E" keeps the lei layout
      {"000807", "{Enter}{Enter}{Enter}150{Enter}{Enter}D{Enter}", "V", "150.00", "3.000",
       {{"MONEDA", "EUR"}, {"CURS", "5"}}},
  };
  documentType("MVF", "TE", kSumming, "FCE");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const std::string receipt = "26080" + std::to_string(++n);
    lots(receipt, {{"A1", 10, 0, 1}});
    document("MVF", c.number, {{receipt, "A1", 3, 10}}, c.header);
    std::string type = "FCT";
    for (auto& [k, v] : c.header)
      if (k == "TIP") type = v;
    openDocument(c.number, type);
    run("FAC_VALID('V  ', .T.)", c.keys);
    xdb::workAreas(rt).closeAll();
    EXPECT_EQ(facField(c.number, "STARE"), c.state);
    EXPECT_EQ(facField(c.number, "VALVIN"), c.sale);
    EXPECT_EQ(lotField(receipt + "/A1", "IESIRI"), c.outputs);
  }
  ASSERT_EQ(snaps.size(), 1u);
  const std::string form = snap(0);
  for (const char* label : {"Total livrare:", "Total accize:", "Total TVA:", "Total vinzare:", "Total valoare contabila:"})
    EXPECT_NE(form.find(label), std::string::npos) << label << "\n" << form;
  EXPECT_NE(form.find("30.00"), std::string::npos) << form;
  // Without a terminal (a script or a general command run so) nobody can confirm: the totals
  // stand as summed.
  frame::closeConsole(rt);
  lots("260899", {{"A1", 10, 0, 1}});
  document("MVF", "000899", {{"260899", "A1", 3, 10}});
  EXPECT_TRUE(validate("000899", "V  ")) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(facField("000899", "STARE"), "V");
  EXPECT_EQ(facField("000899", "VALVIN"), "30.00");
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

namespace {

// The progress lines of a run give the bottom row back as it was, whether the
// document was written or refused.
TEST_F(Validation, TheBottomRowComesBackAfterTheRun) {
  documentType("MVF", "T", kSumming);
  lots("260901", {{"A1", 10, 0, 1}});
  document("MVF", "000901", {{"260901", "A1", 3, 10}});
  document("MVF", "000902", {{"260909", "A1", 3, 10}});  // its lot does not exist
  struct Case {
    const char* number;
    bool written;
  } cases[] = {{"000901", true}, {"000902", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    frame::bottomLine(rt, "Linia de jos", frame::paletteItem::Help);
    errors.clear();
    EXPECT_EQ(validate(c.number, kFinal), c.written) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(std::string(xb::alltrim(row(24))), "Linia de jos");
  }
}

// A return refused on its invoice: missing, revalued, or with VAT on collection.
TEST_F(Validation, ReturnsRefusedOnTheirInvoice) {
  documentType("MVR", "", kSumming, "RET");
  struct Case {
    const char* invoice;  // the returned invoice's number, or none
    Row fields;
    const char* message;
  } cases[] = {
      {nullptr, {}, "Factura de referinta absenta. Validare/anulare interzisa"},
      {"000951", {{"VALREV", "10"}}, "Factura de referinta reevaluata. Validare/anulare interzisa"},
      {"000952", {{"OPTVA", "Iz"}}, "Factura cu TVA la incasare nu admite retur !"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string receipt = "26095" + std::to_string(n), number = "00096" + std::to_string(n++);
    lots(receipt, {{"A1", 10, 5, 1}});
    if (c.invoice) {
      Row h = c.fields;
      h.push_back({"STARE", "V"});
      document("MVF", c.invoice, {{receipt, "A1", 5, 10}}, h);
    }
    document("MVR", number, {{receipt, "A1", -1, 10}},
             {{"TIP", "RET"}, {"NRSEC", c.invoice ? c.invoice : "000999"}, {"FACTVA", "F"}});
    errors.clear();
    EXPECT_FALSE(validate(number, kFinal, Value(), "RET"));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), c.message);
    EXPECT_EQ(lotField(receipt + "/A1", "IESIRI"), "5.000");
  }
}

// Inside a transaction of the caller (a package script) the run neither
// ends it nor rolls it back: a success leaves it open, a failure abandons
// the caller's script, which rolls its own transaction back.
TEST_F(Validation, InsideTheCallersTransaction) {
  documentType("MVF", "T", kSumming);
  lots("260970", {{"A1", 10, 0, 1}});
  document("MVF", "000970", {{"260970", "A1", 2, 10}});
  document("MVF", "000971", {{"260970", "A1", 20, 10}});
  // The caller holds the tables locked whole, as a package import does.
  ev("Z_USEALIAS({'fac', 'facr', 'lotm', 'nomm', 'tdoc', 'tjur'})");
  for (const char* a : {"FAC", "FACR", "LOTM"}) ASSERT_TRUE(ev(std::string("DBSELECTAREA(FIL_") + a + "), FLOCK()").asBool());
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  auto run = [&](const std::string& number) {
    ev("DBSELECTAREA(FIL_FAC), DBSETORDER(1), DBSEEK('FCT  " + number + "')");
    bool ok = false;
    invoices::facValidate(rt, kFinal, Value::logical(false), &ok);
    return ok;
  };
  EXPECT_TRUE(run("000970")) << (errors.empty() ? "" : errors.back());
  EXPECT_TRUE(frame::inTransaction(rt));
  bool abandoned = false;
  try {
    run("000971");
  } catch (xb::BreakException&) {
    abandoned = true;
  }
  EXPECT_TRUE(abandoned);
  ASSERT_TRUE(frame::inTransaction(rt));
  // the caller's rollback takes back both documents
  ASSERT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(lotField("260970/A1", "IESIRI"), "0.000");
  EXPECT_EQ(errors.back(), "Marfa:A1 stoc negativ:     -12.000 ABANDON !");
  // shown once, though both the run and the caller's abandon end on it
  EXPECT_EQ(std::count(errors.begin(), errors.end(), errors.back()), 1) << testing::PrintToString(errors);
  EXPECT_EQ(facField("000970", "STARE"), "");
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

namespace {

// The installation's electronic checks run after the closing formulas, the
// e-invoice section then the e-transport one; a section that abandons takes
// the whole validation back.
TEST_F(Validation, ElectronicChecksCanStopTheValidation) {
  documentType("MVF", "T", kSumming);
  rt.declarePublic("R", Value::string(""));
  struct Case {
    const char* transport;  // the statements of the e-transport section
    bool written;
  } cases[] = {{"R := R + 'T'", true}, {"R := R + 'T'\r\nABANDON()", false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.transport);
    const std::string receipt = "26098" + std::to_string(n), number = "00098" + std::to_string(n++);
    testsupport::addRows(rt, "gcmd", {{{"COD", "FAC_ES"}, {"NUME", "Verificari e-Factura"}, {"DESCH", "T"},
                                       {"CMD", std::string("#SECTIUNE_EF_VALID\r\nR := R + 'F'\r\n#SFIRSIT_EF\r\n"
                                                           "#SECTIUNE_ET_VALID\r\n") +
                                                   c.transport + "\r\n#SFIRSIT_ET\r\n"}}});
    lots(receipt, {{"A1", 10, 0, 1}});
    document("MVF", number, {{receipt, "A1", 2, 10}});
    rt.setVar("R", Value::string(""));
    EXPECT_EQ(validate(number, kFinal), c.written) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(ev("R").asString(), "FT");
    EXPECT_EQ(facField(number, "STARE"), c.written ? "V" : "");
    EXPECT_EQ(lotField(receipt + "/A1", "IESIRI"), c.written ? "2.000" : "0.000");
    ev("Z_USEALIAS('gcmd', NIL, 'E'), DBSELECTAREA(FIL_GCMD), __DBZAP()");
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

namespace {

// Before the line formulas: an exempt operation takes the VAT off, a line
// whose rate changed takes the article's; the lines with a sale price of
// their own (VAT variant "v") follow with the price.
TEST_F(Validation, LineRatesAndSalePricesBeforeTheFormulas) {
  struct Case {
    const char *flags, *operation;
    double rate, stored;  // the article's rate on the line, the rate stored
    const char* line;     // ICM|PUVIN|VBAZA|VTVA
  } cases[] = {
      {"vT", "", 19, 9, "19|119.00|100.00|19.00"},
      {"vT", "Eb", 19, 19, "0|100.00|100.00|0.00"},
      {"T", "", 19, 9, "19|100.00|100.00|19.00"},
      {"T", "", 9, 9, "9|100.00|100.00|9.00"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.flags) + "/" + c.operation + "/" + std::to_string(c.stored));
    const std::string receipt = "26099" + std::to_string(n), number = "00099" + std::to_string(n++);
    documentType("MVF", c.flags, kSumming);
    lots(receipt, {{"A1", 10, 0, 1}});
    document("MVF", number, {{receipt, "A1", 1, 100}}, {{"OPTVA", c.operation}});
    ev("Z_USEALIAS('facr', NIL, 'E'), DBSELECTAREA(FIL_FACR), DBGOBOTTOM(), FIELDPUT(FIELDPOS('TVAN'), " +
       std::to_string(c.rate) + "), FIELDPUT(FIELDPOS('ICM'), " + std::to_string(c.stored) + ")");
    xdb::workAreas(rt).closeAll();
    ASSERT_TRUE(validate(number, kProforma)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(lineFields(number, {"ICM", "PUVIN", "VBAZA", "VTVA"}), (std::vector<std::string>{c.line}));
    ev("Z_USEALIAS('tdoc', NIL, 'E'), DBSELECTAREA(FIL_TDOC), __DBZAP()");
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace

}  // namespace invoicestest
