// The revaluation of open euro invoices by both methods and the provisions of
// overdue ones: the records written validated into inc and the amounts of the
// invoices, a second run, the refusals of the checks.
#include "invoices/fac/fac.h"
#include "reev_fixture.h"

#include <fstream>

#include "frame/journal.h"

namespace ledgerstest {

namespace {

using Rows = std::vector<std::string>;

// Four invoices in euro cover the cases of both methods at the month's rate of 5: open, credit
// balance, revalued before and still open, revalued before and since collected. A test that needs
// the January records in inc calls bookedBefore(); the others see only the amounts on the
// invoices.
class Revaluation : public PeriodEnd {
 protected:
  void SetUp() override {
    PeriodEnd::SetUp();
    testsupport::addRows(
        rt, "fac",
        {// open: 100 EUR at 4.80
         euro("260021", "100", "480"),
         // a credit balance: -50 EUR at 4.80
         euro("260022", "-50", "-240"),
         // of January, revalued then by 5 (method 1) or 5 (method 2)
         euro("260023", "100", "490", {{"DATAFAC", "20260115"}, {"VALREV", "5"}, {"VALREV2", "5"}}),
         // of January, revalued then, collected in full in February
         euro("260024", "100", "490",
              {{"DATAFAC", "20260115"}, {"VALREV", "5"}, {"VALREV2", "5"}, {"DOLPLA", "100"}, {"VALPLA", "490"}})});
    xdb::workAreas(rt).closeAll();
  }
  // The January revaluations, as the method books them.
  void bookedBefore(bool method2) {
    // The two methods keep their amounts in separate fields, SUMAREV with VALREV on the invoice
    // and SUMAREV2 with VALREV2, so the January bookings must go into the field of the method
    // under test.
    const char* field = method2 ? "SUMAREV2" : "SUMAREV";
    // The receipt closes 260024 in both currencies, 100 EUR and 490 lei, which leaves only
    // January's 5 on it.
    testsupport::addRows(rt, "inc",
                         {booked("MIR01", "REVC", "260023", field, "5"), booked("MIR01", "REVC", "260024", field, "5"),
                          euroReceipt("260024", "100", "490")});
    xdb::workAreas(rt).closeAll();
  }
};

// The difference is the euro balance at the new rate less the lei balance, which already includes
// earlier revaluations. For 260023 that is 100 x 5 - (490 + 5) = 5, and VALREV grows from 5 to 10.
// For the credit invoice it is -50 x 5 + 240 = -10. Invoice 260024 has no euro left, so this
// method keeps its January 5.
TEST_F(Revaluation, FirstMethodAddsTheDifferenceToTheInvoices) {
  struct Case {
    bool negatives;
    Rows records, valrev;
  } cases[] = {
      // Only positive balances; the collected invoice has nothing left to revalue.
      {false,
       {"MIR01|260228|I|260228-260021-|260021|20.00|20.00|0.00|0.00|V|R|260021-10/02/2026|= 100.00 EUR X 5.000000 - 480.00",
        "MIR01|260228|I|260228-260023-|260023|5.00|5.00|0.00|0.00|V|R|260023-15/01/2026|= 100.00 EUR X 5.000000 - 495.00"},
       {"260021=20.00", "260022=0.00", "260023=10.00", "260024=5.00"}},
      // Every balance: the credit one falls by 10.
      {true,
       {"MIR01|260228|I|260228-260021-|260021|20.00|20.00|0.00|0.00|V|R|260021-10/02/2026|= 100.00 EUR X 5.000000 - 480.00",
        "MIR01|260228|I|260228-260022-|260022|-10.00|-10.00|0.00|0.00|V|R|260022-10/02/2026|= -50.00 EUR X 5.000000 - -240.00",
        "MIR01|260228|I|260228-260023-|260023|5.00|5.00|0.00|0.00|V|R|260023-15/01/2026|= 100.00 EUR X 5.000000 - 495.00"},
       {"260021=20.00", "260022=-10.00", "260023=10.00", "260024=5.00"}},
  };
  bookedBefore(false);
  // The copy is taken after the January bookings, so each case starts from the same tables and not
  // from what the case before it wrote.
  const Files start = keep({"INC", "FAC"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.negatives ? "every balance" : "positive balances");
    putBack(start);
    // The method is set and the tables are put back before the extraction, because the run works
    // on the balances held in the extracted sheets.
    method("1", c.negatives);
    extract();
    ASSERT_TRUE(reev()) << testing::PrintToString(errors);
    EXPECT_EQ(written("REVC"), c.records);
    EXPECT_EQ(invoices("VALREV"), c.valrev);
    EXPECT_EQ(warnings, Rows{"Executati Extragere pentru includere REVC create/actualizate"});
  }
}

// A transaction left unfinished by another process stops the run at its first
// record: nothing is written, the invoices keep their amounts.
TEST_F(Revaluation, AnUnfinishedTransactionAbandonsTheRun) {
  for (const char* m : {"1", "2"}) {
    SCOPED_TRACE(std::string("method ") + m);
    method(m, false);
    extract();
    // A file under the journal's name is all it takes to look like an unfinished transaction. The
    // stream below is closed at the end of its own block, so the file is complete before the run
    // starts.
    const std::string left = frame::journalFile(rt, "JURDOLMA");
    { std::ofstream(left) << "x"; }
    reev();
    // Removed before the checks, so that a failure cannot leave it behind for the second method or
    // for a later test.
    std::remove(left.c_str());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Tranzactie JURDOLMA neterminata ! Reevaluare ABANDONATA"),
              errors.end())
        << testing::PrintToString(errors);
    EXPECT_TRUE(written("REVC").empty());
    // These are the amounts that SetUp gave the invoices, the 5s being January's.
    EXPECT_EQ(invoices("VALREV"), (Rows{"260021=0.00", "260022=0.00", "260023=5.00", "260024=5.00"}));
  }
}

// This method adds to VALREV, so running twice on the same sheets would count the 20 of 260021
// twice. The test goes through three states: sheets older than the records, fresh sheets, and
// sheets that still hold a record cancelled afterwards. Only the fresh ones are accepted.
TEST_F(Revaluation, FirstMethodAgainWithoutANewExtractionIsRefusedAndWritesNothing) {
  bookedBefore(false);
  method("1", false);
  extract();
  ASSERT_TRUE(reev());
  // Whole files are compared, so a change to any field of any record would show, not just one in
  // the amounts.
  const std::string inc = bytes("INC.DBF"), fac = bytes("FAC.DBF");
  // The sheets do not hold the records just written: the same amounts would be added again.
  EXPECT_FALSE(answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Clients); }, true));
  EXPECT_EQ(errors, Rows{"Reevaluare abandonata"});
  const std::string refusal = " Factura 260021- reevaluarea din 28/02/2026 difera de cea din fise: Executati "
                              "Extragere pentru includere REVC create/actualizate";
  EXPECT_NE(errorList().find(refusal), std::string::npos) << errorList();
  EXPECT_TRUE(bytes("INC.DBF") == inc);
  EXPECT_TRUE(bytes("FAC.DBF") == fac);
  // After a new extraction the balances are revalued already: the records keep their totals.
  extract();
  ASSERT_TRUE(reev()) << testing::PrintToString(errors);
  // The new extraction brings the lei balance of 260021 to 480 + 20 = 500, so the difference is
  // now 100 x 5 - 500 = 0. The record keeps its total of 20.00 and only its remark changes, from
  // 480.00 to 500.00.
  EXPECT_EQ(written("REVC"),
            (Rows{"MIR01|260228|I|260228-260021-|260021|20.00|20.00|0.00|0.00|V|R|260021-10/02/2026|= 100.00 EUR X 5.000000 - 500.00",
                  "MIR01|260228|I|260228-260023-|260023|5.00|5.00|0.00|0.00|V|R|260023-15/01/2026|= 100.00 EUR X 5.000000 - 500.00"}));
  EXPECT_EQ(invoices("VALREV"), (Rows{"260021=20.00", "260022=0.00", "260023=10.00", "260024=5.00"}));
  // A record cancelled since the extraction would be left out of the new amount: refused too.
  xdb::workAreas(rt).closeAll();
  // The record loses its validation and its amount, and the next statement clears the invoice's
  // VALREV to match. The two tables agree with each other, and only the extracted sheets still
  // count the 20.
  ev("Z_USEALIAS('inc', NIL, 'E'), DBEVAL({|| FIELDPUT(FIELDPOS('STARE'), ' '), FIELDPUT(FIELDPOS('SUMAREV'), 0)}, "
     "{|| NRFAC = '260021' .AND. TIPDOC = 'REVC'}), DBCLOSEAREA()");
  ev("Z_USEALIAS('fac', NIL, 'E'), DBEVAL({|| FIELDPUT(FIELDPOS('VALREV'), 0)}, {|| NRFAC = '260021'}), DBCLOSEAREA()");
  openSheets(ledgers::Side::Clients);
  // Taken after the cancelling, so the comparison covers only what the refused run does.
  const std::string cancelled = bytes("INC.DBF");
  EXPECT_FALSE(answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Clients); }, true));
  EXPECT_NE(errorList().find(refusal), std::string::npos) << errorList();
  EXPECT_TRUE(bytes("INC.DBF") == cancelled);
}

// This method works from the invoice's original value and subtracts what earlier periods booked:
// for 260023, 100 x 5 - 490 - 5 = 5, which brings VALREV2 to 10. A collected invoice gets the
// opposite of its earlier amount, so 260024 goes from 5 to 0. The reversal is made whether or not
// credit balances are included.
TEST_F(Revaluation, SecondMethodSetsTheRevaluationAndReversesWhatIsCollected) {
  struct Case {
    bool negatives;
    Rows records, valrev2;
  } cases[] = {
      {false,
       {"MIR01|260101|I|260101-260021-|260021|20.00|0.00|20.00|0.00|V|R|260021|=100.00X5.000000-480.00",
        "MIR01|260101|I|260101-260023-|260023|5.00|0.00|5.00|0.00|V|R|260023|=100.00X5.000000-490.00-5.00",
        // collected in full after January's revaluation: it is taken back
        "MIR01|260101|I|260101-260024-|260024|-5.00|0.00|-5.00|0.00|V|R|260024|=-5.00"},
       {"260021=20.00", "260022=0.00", "260023=10.00", "260024=0.00"}},
      {true,
       {"MIR01|260101|I|260101-260021-|260021|20.00|0.00|20.00|0.00|V|R|260021|=100.00X5.000000-480.00",
        "MIR01|260101|I|260101-260022-|260022|-10.00|0.00|-10.00|0.00|V|R|260022|=-50.00X5.000000--240.00",
        "MIR01|260101|I|260101-260023-|260023|5.00|0.00|5.00|0.00|V|R|260023|=100.00X5.000000-490.00-5.00",
        "MIR01|260101|I|260101-260024-|260024|-5.00|0.00|-5.00|0.00|V|R|260024|=-5.00"},
       {"260021=20.00", "260022=-10.00", "260023=10.00", "260024=0.00"}},
  };
  bookedBefore(true);
  const Files start = keep({"INC", "FAC"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.negatives ? "every balance" : "positive balances");
    putBack(start);
    method("2", c.negatives);
    extract();
    ASSERT_TRUE(reev()) << testing::PrintToString(errors);
    EXPECT_EQ(written("REVC"), c.records);
    EXPECT_EQ(invoices("VALREV2"), c.valrev2);
    // Run again, on the same extraction and on a new one: the same records and amounts.
    ASSERT_TRUE(reev());
    // The remark of 260023 must still subtract 5.00 and not 10.00: the run replaces its own record
    // of the month and does not count it among the earlier ones. This is why the second method
    // needs no refusal when it is run again.
    extract();
    ASSERT_TRUE(reev());
    EXPECT_EQ(written("REVC"), c.records);
    EXPECT_EQ(invoices("VALREV2"), c.valrev2);
  }
}

// Each case spoils the tables after the extraction, so the sheets still offer the invoice and it
// is left to the checks of the run to notice. Each one must end in the same message, with the
// reason in the error list.
TEST_F(Revaluation, ChecksListEveryProblemAndWriteNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* line;
  } cases[] = {
      {"no revaluation rate in the month",
       [this] {
         // Moving the rate's date to January 30 leaves February without one.
         ev("Z_USEALIAS('csch', NIL, 'E'), DBGOTOP(), FIELDPUT(FIELDPOS('DATAC'), STOD('20260130')), DBCLOSEAREA()");
       },
       " Factura 260021- lipsa curs reev.:EUR data:28/02/2026"},
      {"no revaluation journal of the currency",
       [this] { ev("Z_USEALIAS('inc', NIL, 'E'), DBGOTO(1), FIELDPUT(FIELDPOS('MONEDA'), 'USD'), DBCLOSEAREA()"); },
       " Factura 260021- jurnal MIR absent/neinitializat pentru moneda:EUR"},
      {"a receipt after the revaluation date",
       [this] {
         // The sheets end on February 28, so this receipt of March 3 can be found only in inc
         // itself.
         testsupport::addRows(rt, "inc", {with(euroReceipt("260021", "10", "49"), {{"DATA", "20260303"}})});
       },
       " Factura 260021- cu plata dupa data reev.: BAN  -000020-03/03/2026-000020"},
      {"the invoice is gone",
       [this] { ev("Z_USEALIAS('fac', NIL, 'E'), DBGOTOP(), DBDELETE(), DBCLOSEAREA()"); },
       " Factura 260021 nu exista"},
  };
  // CSCH is kept as well because the first case changes it; otherwise the later cases would fail
  // for want of a rate.
  const Files start = keep({"INC", "FAC", "CSCH"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putBack(start);
    method("1", false);
    extract();
    // The areas are closed around the arrangement because it opens and changes the tables itself.
    xdb::workAreas(rt).closeAll();
    c.arrange();
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS('facf', NIL, 'EW')");
    // Read after the arrangement, so its own changes do not count as something written by the run.
    const std::string before = bytes("INC.DBF"), docs = bytes("FAC.DBF");
    EXPECT_FALSE(answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Clients); }, true));
    EXPECT_EQ(errors, Rows{"Reevaluare abandonata"});
    EXPECT_NE(errorList().find(c.line), std::string::npos) << errorList();
    EXPECT_TRUE(bytes("INC.DBF") == before);
    EXPECT_TRUE(bytes("FAC.DBF") == docs);
  }
}

// The full text ends in 12345678.90 and is 41 characters long, one more than the field holds, so
// its last zero is cut off.
TEST_F(Revaluation, TheRemarkFitsItsFortyCharacters) {
  testsupport::addRows(rt, "fac", {euro("260029", "9999999.99", "12345678.90")});
  xdb::workAreas(rt).closeAll();
  method("1", false);
  extract();
  ASSERT_TRUE(reev()) << testing::PrintToString(errors);
  const Rows r = written("REVC");
  // Three invoices of SetUp are revalued besides the new one. No receipt was added to inc here, so
  // 260024 counts as open in spite of the paid amounts it carries; the credit balance is left out.
  // The new invoice has the highest number and comes last.
  ASSERT_EQ(r.size(), 4u);
  // Untrimmed, the lei balance alone would push the text past the field.
  EXPECT_EQ(r[3].substr(r[3].rfind('|') + 1), "= 9999999.99 EUR X 5.000000 - 12345678.9");
}

// Each invoice stands for one outcome of the provisions run. The ones provisioned in January carry
// the amount both on the invoice and in a record of inc, as a real booking would leave it.
class Provisions : public PeriodEnd {
 protected:
  void SetUp() override {
    PeriodEnd::SetUp();
    testsupport::addRows(
        rt, "fac",
        {// 44 days overdue: a quarter
         with(invoice("260031", "20260105", "0000001", "1000"), {{"DSCAD", "20260115"}, {"COD_PRV", "PRV01"}}),
         // no provision code: left alone
         with(invoice("260032", "20260105", "0000001", "1000"), {{"DSCAD", "20260115"}}),
         // provisioned in January, collected in February: reversed
         with(invoice("260033", "20251105", "0000001", "400"),
              {{"DSCAD", "20251201"}, {"COD_PRV", "PRV01"}, {"VALPRV2", "100"}}),
         // due after the end of the month
         with(invoice("260034", "20260205", "0000001", "1000"), {{"DSCAD", "20260310"}, {"COD_PRV", "PRV01"}}),
         // 89 days overdue and provisioned in January: half, less what was booked
         with(invoice("260035", "20251105", "0000001", "1000"),
              {{"DSCAD", "20251201"}, {"COD_PRV", "PRV01"}, {"VALPRV2", "100"}})});
    testsupport::addRows(rt, "inc",
                         {with(booked("MIOL", "PRV", "260033", "SUMAPRV2", "100"), {{"CODL", "O"}}),
                          with(booked("MIOL", "PRV", "260035", "SUMAPRV2", "100"), {{"CODL", "O"}}),
                          receipt("CAS", "000030", "20260210", "260033", "400")});
    xdb::workAreas(rt).closeAll();
  }
};

// The share depends on the days from the due date to the end of the month: January 15 to February
// 28 is 44 days and gives 25%, December 1 to February 28 is 89 days and gives 50%. What was booked
// before is subtracted, so 260035 gets 500 - 100 = 400 and its VALPRV2 becomes 500. The collected
// 260033 gets -100 and ends at 0.
TEST_F(Provisions, OverdueInvoicesWithACodeAreProvisionedAndCollectedOnesReversed) {
  const Rows records = {
      "MIOL|260101|I|260101-260031-|260031|250.00|0.00|0.00|250.00|V|O|260031|44 zile=1000.00X25%",
      "MIOL|260101|I|260101-260033-|260033|-100.00|0.00|0.00|-100.00|V|O|260033|=-100.00",
      "MIOL|260101|I|260101-260035-|260035|400.00|0.00|0.00|400.00|V|O|260035|89 zile=1000.00X50%-100.00"};
  const Rows valprv2 = {"260031=250.00", "260032=0.00", "260033=0.00", "260034=0.00", "260035=500.00"};
  method("2", false);
  extract("EABF ", ' ');
  ASSERT_TRUE(prov()) << testing::PrintToString(errors);
  EXPECT_EQ(written("PRV"), records);
  EXPECT_EQ(invoices("VALPRV2"), valprv2);
  EXPECT_EQ(warnings, Rows{"Executati Extragere pentru includere PRV create/actualizate"});
  // Twice, and after a new extraction: the same.
  ASSERT_TRUE(prov());
  // The new sheets are read with the run's own records already in inc. The remark of 260035 must
  // still subtract only January's 100.00, or the second run would bring its record down to 0.
  extract("EABF ", ' ');
  ASSERT_TRUE(prov());
  EXPECT_EQ(written("PRV"), records);
  EXPECT_EQ(invoices("VALPRV2"), valprv2);
}

// From the sheets' window, whose journal types are those of the invoices:
// the provisions journal's type is found all the same.
TEST_F(Provisions, TheWindowsInvoiceJournalsDoNotHideTheProvisionsType) {
  method("2", false);
  extract("EABF ", ' ');
  ev("Z_USEALIAS('tjur')");
  // The object leaves a filter on TJUR that lets through only journals starting with MVF, which
  // hides MIOL. It has to live until the end of the test, because the last check reads that
  // filter.
  const invoices::ApplicationJournals journals(rt, "MVF");
  ASSERT_TRUE(prov()) << testing::PrintToString(errors);
  EXPECT_EQ(written("PRV").size(), 3u);
  // The run must leave the caller's filter as it found it, since the window goes on using it.
  EXPECT_EQ(ev("TJUR->(DBFILTER())").asString(), "'M' $ APLIC .AND. !DELETED() .AND. LEFT(NRJUR,3)=='MVF'");
}

TEST_F(Provisions, RefusalsBeforeAnythingIsWritten) {
  // A null line marks a refusal that comes with a message alone; the others also fill the error
  // list.
  struct Case {
    const char* what;
    std::string expr;
    const char* message;
    const char* line;
  } cases[] = {
      {"no provision type", "Z_USEALIAS('tdoc', NIL, 'E'), DBGOTOP(), DBEVAL({|| DBDELETE()}, {|| NRJUR = 'MIOL'}), DBCLOSEAREA()",
       "Tip document PRV absent !", nullptr},
      {"a function missing", "Z_USEALIAS('cf', NIL, 'E'), DBGOTOP(), DBDELETE(), DBCLOSEAREA()", "Calcul provizioane abandonat",
       " Factura 260031 COFCT(), CAL-PRV-01 - constanta/functie inexistenta !"},
      {"the journal in a currency",
       "Z_USEALIAS('inc', NIL, 'E'), DBEVAL({|| FIELDPUT(FIELDPOS('MONEDA'), 'EUR')}, {|| NRJUR = 'MIOL'}), "
       "DBCLOSEAREA()",
       "Calcul provizioane abandonat", " MIOL  -jurnal initializat pentru valuta!"},
  };
  const Files start = keep({"INC", "TDOC", "CF", "FAC"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    putBack(start);
    // The sheets are extracted from good tables, and the fault is put in afterwards, so it is the
    // provisions run that meets it and not the extraction.
    extract("EABF ", ' ');
    xdb::workAreas(rt).closeAll();
    ev(c.expr);
    ev("Z_USEALIAS('facf', NIL, 'EW')");
    const std::string before = bytes("INC.DBF"), fac = bytes("FAC.DBF");
    // The second argument announces an error list to be closed, so it is true only for the cases
    // that have one.
    EXPECT_FALSE(answered([this] { return ledgers::facfProv(rt); }, c.line != nullptr));
    EXPECT_EQ(errors, Rows{c.message});
    if (c.line) {
      EXPECT_NE(errorList().find(c.line), std::string::npos) << errorList();
    }
    EXPECT_TRUE(bytes("INC.DBF") == before);
    EXPECT_TRUE(bytes("FAC.DBF") == fac);
  }
}

}  // namespace

}  // namespace ledgerstest

namespace ledgerstest {

namespace {

// One goods receipt of 100 EUR at 4.80 is enough here: at the rate of 5 both methods give 500 -
// 480 = 20.
class SupplierRevaluation : public PeriodEnd {
 protected:
  void SetUp() override {
    PeriodEnd::SetUp();
    testsupport::addRows(rt, "tran",
                         {{{"NRJUR", "MR"},     {"NRTRAN", "260061"}, {"TIPDCM", "NIR"},      {"DATAINT", "20260210"},
                           {"STARE", "V"},      {"CODL", "F"},        {"TIPFURN", "F"},       {"FURNIZOR", "0000002"},
                           {"NRDOC", "F100"},   {"DATADOC", "20260209"}, {"CONT", "401"},     {"VAL", "480"},
                           {"MONEDA", "EUR"},   {"VALDOL", "100"},    {"FDSCAD", "20260220"}}});
    xdb::workAreas(rt).closeAll();
  }
};

// The methods differ in the record's date and number, February 28 against January 1, and in the
// field that takes the amount. The supplier's records are payments, marked P where the clients'
// have I, and their first remark names the supplier's document F100 and not the number 260061.
TEST_F(SupplierRevaluation, GoodsReceiptsAreRevaluedByPaymentsOfEitherMethod) {
  struct Case {
    const char* method;
    const char* record;
    const char* field;
  } cases[] = {
      {"1", "MIR01|260228|P|260228-260061-F|260061|20.00|20.00|0.00|0.00|V|R|F100-09/02/2026|= 100.00 EUR X 5.000000 - 480.00",
       "VALREV"},
      {"2", "MIR01|260101|P|260101-260061-F|260061|20.00|0.00|20.00|0.00|V|R|F100-09/02/2026|=100.00X5.000000-480.00",
       "VALREV2"},
  };
  const Files start = keep({"INC", "TRAN"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("method ") + c.method);
    putBack(start);
    // The suppliers' method is a parameter of its own group. It is written after the tables are
    // put back and before the sheets are opened, in the same order for each case.
    params("FISE_FURNIZORI", std::string("REEV_TIP = \"") + c.method + "\"\r\n");
    payments::reevTip(rt, false, true);
    openSheets(ledgers::Side::Suppliers);
    ASSERT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Suppliers, month("EABF ", 'V')));
    ASSERT_TRUE(answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Suppliers); })) << testing::PrintToString(errors);
    EXPECT_EQ(written("REVF"), Rows{c.record});
    // The areas are closed first because the table is then opened directly, past the work areas.
    xdb::workAreas(rt).closeAll();
    dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    EXPECT_EQ(t.getNumber(size_t(t.fieldIndex(c.field))), 20.0);
    EXPECT_EQ(warnings, Rows{"Executati Extragere pentru includere REVF create/actualizate"});
  }
}

// The suppliers' confirmation speaks of payments and of REVF records; " Nu "
// writes nothing.
TEST_F(SupplierRevaluation, TheConfirmationNamesTheSuppliersRecordsAndNoWritesNothing) {
  snapOnF12();
  payments::reevTip(rt, false, true);
  openSheets(ledgers::Side::Suppliers);
  ASSERT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Suppliers, month("EABF ", 'V')));
  // The snapshot is taken while the question is on the screen, and Esc then answers it with the
  // refusal. The keys must be queued before the call that waits for them.
  vt->type("{F12}{Esc}");
  ledgers::sheetReev(rt, ledgers::Side::Suppliers);
  ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
  for (const char* line : {"Cursurile utilizate vor fi cele diin ultima zi bancara a perioadei.",
                           "Documentele de reevaluare REVF se creeaza in jurnalele MIRx",
                           "-Anulati documentele de plata corespunzatoare facturilor"})
    EXPECT_NE(snap(0).find(line), std::string::npos) << line << "\n" << snap(0);
  EXPECT_TRUE(written("REVF").empty());
}

// The command sets the first remark of the record in place of F100-09/02/2026. The rest of the
// expected line is that of the second method without a command, so the command changes this one
// field and the amounts stay as calculated.
TEST_F(SupplierRevaluation, TheInstallationsCommandChangesTheRecordBeforeItIsWritten) {
  addCommands({{"RFURF", "INC_OBS1FAC := 'DIN COMANDA'\r\n"}});
  params("FISE_FURNIZORI", "REEV_TIP = \"2\"\r\n");
  payments::reevTip(rt, false, true);
  openSheets(ledgers::Side::Suppliers);
  ASSERT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Suppliers, month("EABF ", 'V')));
  ASSERT_TRUE(answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Suppliers); })) << testing::PrintToString(errors);
  EXPECT_EQ(written("REVF"),
            Rows{"MIR01|260101|P|260101-260061-F|260061|20.00|0.00|20.00|0.00|V|R|DIN COMANDA|=100.00X5.000000-480.00"});
}

}  // namespace

}  // namespace ledgerstest

namespace ledgerstest {

namespace {

// Drives the real screens by keys, with one open invoice and the first method, so a single record
// of 20.00 is expected.
class RevaluationScreens : public PeriodEnd {
 protected:
  // Repeats the key to reach an entry far down a menu; the count depends on the order of the
  // menu's entries.
  static std::string downs(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "{Down}";
    return s;
  }
  void SetUp() override {
    PeriodEnd::SetUp();
    snapOnF12();
    testsupport::addRows(rt, "fac", {euro("260021", "100", "480")});
    xdb::workAreas(rt).closeAll();
    method("1", false);
  }
};

TEST_F(RevaluationScreens, TheCurrencyViewRevaluesFromItsOperationsMenu) {
  // The typical extraction for revaluation, then " Operatii" of the currency view, confirmed.
  run("OP_FACF()", "{Right}{Right}{Enter}" + downs(12) + "{Enter}{Wait 1}{Ctrl-W}{Wait 1}{F12}"
                   "{Right}{Right}{Right}{Enter}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Home}{Enter}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  // The key string holds four snapshot keys: in the currency view, in its operations menu, in the
  // confirmation and back in the window after the run. A missing one means that a screen did not
  // open as expected, so the checks by index would be pointless.
  ASSERT_EQ(snaps.size(), 4u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise clienti [3. Clienti in valuta]"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Reevaluare facturi externe"), std::string::npos) << snap(1);
  EXPECT_NE(snap(2).find("REEVALUARE FACTURI IN VALUTA"), std::string::npos) << snap(2);
  EXPECT_NE(snap(2).find("Executa reevaluarea facturilor in valuta cu sold > 0"), std::string::npos) << snap(2);
  EXPECT_NE(snap(2).find("Data documentelor de reevaluare este sfarsitul perioadei: 2026/02/28"), std::string::npos)
      << snap(2);
  EXPECT_NE(snap(2).find("Documentele de reevaluare REVC se creeaza in jurnalele MIRx"), std::string::npos) << snap(2);
  EXPECT_EQ(written("REVC"),
            Rows{"MIR01|260228|I|260228-260021-|260021|20.00|20.00|0.00|0.00|V|R|260021-10/02/2026|= 100.00 EUR X "
                 "5.000000 - 480.00"});
  EXPECT_EQ(warnings, Rows{"Executati Extragere pentru includere REVC create/actualizate"});
  // Back in the window, the bottom row no longer says to wait.
  EXPECT_EQ(snap(3).find("Asteptati !"), std::string::npos) << snap(3);
}

}  // namespace

}  // namespace ledgerstest
