// The late-payment penalties: the days a row's balance stays overdue, and the
// listing over client sheets with its running balances and totals.
#include "../output/text_fixture.h"
#include "facf_fixture.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "output/viewer.h"
#include "support/print_setup.h"

#include <sstream>

namespace ledgerstest {

// The expected texts in these tests have single spaces and no box characters, so comparing against
// these lines checks the content of a listing and not its layout. Tests about headings or empty
// lines split the raw text themselves.
std::vector<std::string> shownLines(const std::string& list);

namespace {

// The expected days all fit one rule: count from the later of the row's date and its due date, up
// to the next row's date or the calculation date, whichever comes first. A receipt of February 10
// due on February 18 with no next row gives 28 - 18 = 10. A zero balance gives 0, and so does a
// due date past the calculation date, where the plain difference would be negative. The sign of
// the balance does not matter.
TEST(PenaltyDays, TheBalanceCountsFromItsRowOrItsDueDateToTheNextRow) {
  // The opening row is dated January 31, the day before the period, so up to February 10 it gives
  // 10 days; a plain difference from February 1 would give 9.
  const int64_t from = xb::dateFromDtos("20260201"), calc = xb::dateFromDtos("20260228");
  // A null text becomes date 0, which is how a row says that no other row follows it.
  auto d = [](const char* s) { return s ? xb::dateFromDtos(s) : int64_t(0); };
  struct Case {
    const char* what;
    const char* kind;
    const char *date, *next, *due;
    double balance;
    long days;
  } cases[] = {
      {"an opening overdue before the period counts from its start", "B3+", "20260131", "20260210", "20260115", 1000, 10},
      {"a receipt counts to the next one", "C1-", "20260210", "20260220", "20260115", 600, 10},
      {"the last row counts to the calculation date", "C1-", "20260220", nullptr, "20260115", 300, 8},
      {"a zero balance counts nothing", "C1-", "20260210", "20260220", "20260115", 0, 0},
      {"due after the calculation date: nothing", "C1+", "20260205", nullptr, "20260310", 500, 0},
      {"due inside the period: from the due date", "C1+", "20260205", nullptr, "20260218", 500, 10},
      {"a receipt before the due date counts from it", "C1-", "20260210", nullptr, "20260218", 200, 10},
      {"a next row after the calculation date is capped", "C1-", "20260220", "20260310", "20260115", 100, 8},
      {"a credit balance counts too", "C1-", "20260220", nullptr, "20260115", -50, 8},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, and the check below is not fatal, so one wrong case does
    // not hide the others.
    SCOPED_TRACE(c.what);
    ledgers::PenaltyRow r;
    r.kind = c.kind;
    r.date = d(c.date);
    r.nextDate = d(c.next);
    r.due = d(c.due);
    r.balance = c.balance;
    EXPECT_EQ(ledgers::penaltyDays(r, from, calc), c.days);
  }
}

// Runs the listing from the tables to the shown text: SetUp fills the tables and opens the sheets,
// listed() extracts a month and lists it, and the replaced viewer leaves the text in viewed for
// the checks.
class PenaltyList : public Sheets {
 protected:
  std::string viewed;
  // The base SetUp must come first, since everything here works on its rt. The rows are added
  // before the sheets are opened, with the work areas closed in between, so that the sheets open
  // on the finished tables.
  void SetUp() override {
    Sheets::SetUp();
    // The three invoices cover an overdue one paid in parts, one due after the month and, for a
    // second partner, one whose receipt falls outside the month by its entry date.
    testsupport::addRows(
        rt, "fac",
        {with(invoice("260051", "20260105", "0000001", "1000"), {{"DSCAD", "20260115"}}),
         with(invoice("260052", "20260201", "0000001", "500"), {{"DSCAD", "20260310"}}),
         with(invoice("260053", "20260105", "0000002", "1000"), {{"DSCAD", "20260115"}})});
    testsupport::addRows(rt, "inc",
                         {receipt("CAS", "000051", "20260210", "260051", "400"),
                          receipt("CAS", "000052", "20260220", "260051", "300"),
                          // entered on a March sheet for a document of February 20
                          with(receipt("CAS", "000053", "20260303", "260053", "1000"), {{"DATADOC", "20260220"}})});
    // The rate is a percentage per day: 0.1 on a balance of 1000 gives 1.00 a day, so 10 days cost
    // 10.00.
    testsupport::addRows(rt, "cf", {{{"COD", "P-PENALIZ-C"}, {"DENUMIRE", "Penalitati"}, {"TIP", "C"}, {"VALOARE", "0.1"}}});
    ev(testsupport::printerAndPaper("LAT", 200));
    xdb::workAreas(rt).closeAll();
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    openSheets(ledgers::Side::Clients);
    ev("Z_USEALIAS('cf')");
  }
  // The mode goes to the extraction, not to the listing: ' ' takes a receipt by its entry date,
  // 'D' by its document date. The extraction is checked with EXPECT because a fatal assertion
  // cannot be used in a function that returns a value.
  std::vector<std::string> listed(char mode) {
    EXPECT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Clients, month("  EF ", 'L', mode)));
    ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
    // Without this a run that shows nothing could pass on the text of an earlier one. The keys
    // below are queued before the call, since sheetPenal returns only after its form has been
    // answered.
    viewed.clear();
    vt->type("{Ctrl-W}{End}{Down}{Down}{Enter}{Ctrl-W}");
    ledgers::sheetPenal(rt, ledgers::Side::Clients);
    return shownLines(viewed);
  }
  // The whole line must be equal, so a changed amount or an extra column makes the check fail.
  static bool has(const std::vector<std::string>& lines, const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) != lines.end();
  }
};

TEST_F(PenaltyList, RowsCarryTheirDaysAndPenalties) {
  // Within an A4 width (the default) the document date is left out.
  const auto lines = listed(' ');
  // Each row ends in balance, penalty per day, days and penalty: 600.00 at 0.1% is 0.60 a day, for
  // 10 days 6.00. The partner's total takes the closing balances, 300 + 500 = 800, and the
  // penalties of all its rows, 10.00 + 6.00 + 2.40 + 0.00 = 18.40. The grand total adds the second
  // partner's 1000 and 28.00.
  for (const char* line : {
           // opening of 260051: 1000 overdue from the start of the period to the first receipt
           "SOLDP 260051- MVF 31/01/2026 260051 15/01/2026 1000.00 0.00 1000.00 1.00 10 10.00",
           "CHIT 260051- CAS 10/02/2026 000051 15/01/2026 0.00 400.00 600.00 0.60 10 6.00",
           "CHIT 260051- CAS 20/02/2026 000052 15/01/2026 0.00 300.00 300.00 0.30 8 2.40",
           // due after the calculation date
           "FAC 260052- MVF 01/02/2026 260052 10/03/2026 500.00 0.00 500.00 0.50 0 0.00",
           "Total: 260051- 300.00 18.40", "Total partener: Alfa SRL 800.00 18.40", "TOTAL: 1800.00 46.40",
           // the March receipt stays out: 1000 overdue to the calculation date
           "SOLDP 260053- MVF 31/01/2026 260053 15/01/2026 1000.00 0.00 1000.00 1.00 28 28.00",
       })
    EXPECT_TRUE(has(lines, line)) << line << "\n" << viewed;
  EXPECT_TRUE(has(lines, "Procent penalitate/zi: 0.10% Data calcularii: 28/02/2026")) << viewed;
}

// The parameters form shows the calculation date under the rate; the
// listing's headings run over their lines, boxed as the sheets' listings.
TEST_F(PenaltyList, TheFormShowsTheCalculationDateAndTheHeadingsTheirLines) {
  snapOnF12();
  EXPECT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Clients, month("  EF ", 'L', ' ')));
  ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
  // The snapshot key comes first, so the form is caught as it opens, before any key can change or
  // confirm it.
  vt->type("{F12}{Ctrl-W}{End}{Down}{Down}{Enter}{Ctrl-W}");
  ledgers::sheetPenal(rt, ledgers::Side::Clients);
  // This one is fatal because the lines below read the first snapshot.
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Procent penalitate/zi:  0.10  %"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Data calcularii:"), std::string::npos) << snap(0);
  std::vector<std::string> raw;
  std::istringstream in(viewed);
  for (std::string l; std::getline(in, l);) raw.push_back(l);
  // A line counts only if it also holds the \xb3 byte, which keeps out titles that merely contain
  // the same words. The order of the two texts within the line is not checked.
  auto lineWith = [&](const std::string& a, const std::string& b) {
    return std::any_of(raw.begin(), raw.end(), [&](const std::string& l) {
      return l.find(a) != std::string::npos && l.find(b) != std::string::npos && l.find('\xb3') != std::string::npos;
    });
  };
  EXPECT_TRUE(lineWith("Tip", "Numar")) << viewed;
  EXPECT_TRUE(lineWith("doc.", "factura")) << viewed;
  EXPECT_TRUE(lineWith("Tip", "Penalitati/zi")) << viewed;
  // The due date's heading is one line, on the first.
  EXPECT_TRUE(lineWith("Tip", "Data scad.")) << viewed;
  EXPECT_TRUE(lineWith("-tip", "-tip")) << viewed;
  EXPECT_TRUE(lineWith("Jurn. Data", "incasari")) << viewed;
}

// The receipt entered on March 3 belongs to a document of February 20, so here it enters the
// month. The opening balance then runs from January 31 to February 20, 20 days at 1.00, instead of
// 28 days. The receipt's own row leaves a balance of 0.00 and so counts 0 days.
TEST_F(PenaltyList, ByDocumentDateAReceiptCountsOnItsDocumentsDay) {
  // The document date is shown in this mode.
  const auto lines = listed('D');
  for (const char* line : {
           "SOLDP 260053- MVF 31/01/2026 260053 31/01/2026 15/01/2026 1000.00 0.00 1000.00 1.00 20 20.00",
           "CHIT 260053- CAS 03/03/2026 000053 20/02/2026 15/01/2026 0.00 1000.00 0.00 0.00 0 0.00",
       })
    EXPECT_TRUE(has(lines, line)) << line << "\n" << viewed;
}

// From the window: a filter on the document type would split the groups; the
// listing leaves it out and gives it back. Group headers and footers are
// followed by an empty line.
TEST_F(PenaltyList, TheWindowsFiltersArePutAsideAndGroupsSpaced) {
  EXPECT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Clients, month("  EF ", 'L', ' ')));
  using frame::EntityColumn;
  using frame::Match;
  // The order of the columns matters: the filter set below goes by position, and the document type
  // is the third.
  Value cols = frame::arrayOf({frame::entityColumn(rt, EntityColumn{"Partener ", "TIPPART+'-'+PARTENER"}),
                               frame::entityColumn(rt, EntityColumn{"Nr.fac", "NR"}),
                               frame::entityColumn(rt, EntityColumn{"T.doc", "TIPDOC"}),
                               frame::entityColumn(rt, EntityColumn{"#0", "RS", "", "", Match::Contains})});
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, frame::num(frame::slotOf(rt, "facf")));
  frame::setElement(sel, frame::fileWinSel::Column, frame::num(1));
  frame::Window w = frame::newFileWindow(rt, frame::str(""), frame::num(5), frame::num(0), frame::num(23),
                                         frame::num(79), frame::str("Fise clienti"), frame::str("BROWSE"), cols, sel);
  rt.declarePublic("X_WFILE", w.value());
  // These variables give the position of a column in the window. They are all declared with 0
  // first and then set for the columns that this window has; NCOLMON stays 0, as there is no such
  // column here.
  for (const char* v : {"NCOLPART", "NCOLNR", "NCOLMON", "NCOLRS"}) rt.declarePublic(v, frame::num(0));
  rt.setVar("NCOLPART", frame::num(1));
  rt.setVar("NCOLNR", frame::num(2));
  rt.setVar("NCOLRS", frame::num(4));
  ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
  // With this filter still on, only the CHIT rows would be listed. The SOLDP and FAC rows expected
  // below therefore prove that it was put aside.
  frame::fwSetFilters(rt, w, {{3, "CHIT"}});
  viewed.clear();
  vt->type("{Ctrl-W}{End}{Down}{Down}{Enter}{Ctrl-W}");
  ledgers::sheetPenal(rt, ledgers::Side::Clients);
  const auto lines = shownLines(viewed);
  EXPECT_TRUE(has(lines, "SOLDP 260051- MVF 31/01/2026 260051 15/01/2026 1000.00 0.00 1000.00 1.00 10 10.00")) << viewed;
  EXPECT_TRUE(has(lines, "FAC 260052- MVF 01/02/2026 260052 10/03/2026 500.00 0.00 500.00 0.50 0 0.00")) << viewed;
  // The window must have its filter back after the listing.
  EXPECT_EQ(xb::make::textOf(frame::element(frame::element(w.items(), 3), frame::fileWinCol::Filter)), "CHIT");
  // The raw lines: an empty one after the partner's header and after its total.
  std::vector<std::string> raw;
  std::istringstream in(viewed);
  for (std::string l; std::getline(in, l);) raw.push_back(std::string(xb::alltrim(l)));
  for (const std::string text : {"Partener: Alfa SRL", "Total partener: Alfa SRL"}) {
    // The match is at the start of the line only. Lines were trimmed on reading, so a line of
    // blanks compares equal to an empty one.
    auto at = std::find_if(raw.begin(), raw.end(), [&](const std::string& l) { return l.rfind(text, 0) == 0; });
    ASSERT_NE(at, raw.end()) << text << "\n" << viewed;
    // Guards the next line, which reads the line after the match.
    ASSERT_NE(at + 1, raw.end());
    EXPECT_EQ(*(at + 1), "") << text << "\n" << viewed;
  }
}

class SupplierPenalties : public PenaltyList {
 protected:
  // The base leaves the client sheets open, so the areas are closed before rows are added and
  // again before the suppliers' tables are opened. The clients' receipts stay in inc, but the
  // expected total of 600.00 leaves no room for them.
  void SetUp() override {
    PenaltyList::SetUp();
    xdb::workAreas(rt).closeAll();
    testsupport::addRows(rt, "tran",
                         {{{"NRJUR", "MR"}, {"NRTRAN", "260101"}, {"TIPDCM", "NIR"}, {"DATAINT", "20260203"},
                           {"STARE", "V"}, {"CODL", "F"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000003"}, {"NRDOC", "F100"},
                           {"DATADOC", "20260202"}, {"CONT", "401"}, {"VAL", "1000"}, {"FDSCAD", "20260205"}}});
    testsupport::addRows(rt, "inc", {with(receipt("CAS", "000061", "20260211", "260101", "400", "P"), {{"TIPFACT", "F"}})});
    testsupport::addRows(rt, "cf", {{{"COD", "P-PENALIZ-F"}, {"DENUMIRE", "Penalitati"}, {"TIP", "C"}, {"VALOARE", "0.2"}}});
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS('furf', NIL, 'EW')");
    ev("Z_USEALIAS({'tran', 'inc', 'firm', 'tdoc', 'cf'})");
  }
};

TEST_F(SupplierPenalties, GoodsReceiptsOverdueFromTheirDueDate) {
  EXPECT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Suppliers, month("  EF ", 'L')));
  ev("DBSELECTAREA(FIL_FURF), DBSETORDER(1), DBGOTOP()");
  viewed.clear();
  vt->type("{Ctrl-W}{End}{Down}{Down}{Enter}{Ctrl-W}");
  ledgers::sheetPenal(rt, ledgers::Side::Suppliers);
  const auto lines = shownLines(viewed);
  // At 0.2% a day, 1000.00 costs 2.00 for each of the 6 days from February 5 to 11, which is
  // 12.00. The remaining 600.00 costs 1.20 for the 17 days to February 28, which is 20.40.
  // Together they make the 32.40 of the total.
  for (const char* line : {
           // from the due date to the payment, then the rest to the calculation date
           "NIR 260101-F MR 03/02/2026 F100 05/02/2026 1000.00 0.00 1000.00 2.00 6 12.00",
           "CHIT 260101-F CAS 11/02/2026 000061 05/02/2026 0.00 400.00 600.00 1.20 17 20.40",
           "Penalitati calculate privind neplata facturilor-furnizori",
           "TOTAL: 600.00 32.40",
       })
    EXPECT_TRUE(has(lines, line)) << line << "\n" << viewed;
}

}  // namespace

}  // namespace ledgerstest
