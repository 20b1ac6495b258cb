// The receipts' listings: the purchases journal's VAT split, the supplier
// documents to pay as at a past date with payments after it, the journal
// and the lists as printed, and a list reached from the receipts window.
#include "../output/text_fixture.h"
#include "fixture.h"
#include "list_lines.h"
#include "frame/filewin.h"
#include "output/viewer.h"
#include "receipts/tran/tranlst.h"
#include "support/print_setup.h"

namespace receiptstest {

namespace {

using receipts::CoteInput;
using receipts::CoteSplit;
using receipts::JurLot;

// Checks the receipts' listings at three depths. Pure functions that split VAT and find a
// journal's period are called directly, with plain values and no tables. The other tests fill the
// tables of the TranLists fixture and either run single list steps as script calls or type the
// keys of a whole list's dialogs and read back what it would have shown. Whole lists are compared
// by selected lines or against golden files, and most tests end by requiring that no message was
// given.
TEST(TranCoteCalc, SplitsEachRowByRate) {
  struct Case {
    const char* what;
    CoteInput in;
    CoteSplit want;
    std::vector<std::string> errors;
  };
  // The part letter chooses the treatment: F is a supplier, V customs and C expenses. Rates of 19
  // and 9 and a tolerance of 1 are the same for every row, so a case differs only in its amounts,
  // codes and lots. hasLots is derived from the list, so the two cannot disagree.
  auto row = [](char part, double total, double base, double vat, const std::string& codes = "F1",
                std::vector<JurLot> lots = {}, bool facExtN = false) {
    CoteInput in;
    in.part = part;
    in.receipt = "000007";
    in.listCodes = codes;
    in.total = total;
    in.base = base;
    in.vat = vat;
    in.hasLots = !lots.empty();
    in.lots = lots;
    in.facExtN = facExtN;
    in.standard = 19;
    in.reduced = 9;
    in.tolerance = 1;
    return in;
  };
  // The figures are positional: total, exempt, standard base and VAT, reduced base and VAT, then
  // special base and VAT. The order must stay that of CoteSplit's fields, since swapped members of
  // the same type would still compile.
  auto split = [](double total, double exempt, double sb, double sv, double rb, double rv, double spb = 0,
                  double spv = 0) { return CoteSplit{total, exempt, sb, sv, rb, rv, spb, spv}; };
  // One lot at each rate: 100 at 19% gives 19 and 50 at 9% gives 4.50, so a document with base 150
  // and VAT 23.50 agrees with them exactly.
  const std::vector<JurLot> mixed = {{"A1", "AS", 100}, {"A2", "AR", 50}};
  // Some figures worked out. With '-', 19 of VAT implies a base of 19 / 0.19 = 100, and 131 - 100
  // = 31 is exempt. With base 200 over lots of 150, the base is shared in the lots' proportion,
  // 200 * 100 / 150 = 133.33 and 66.67, while the VAT stays 19 and 4.50. A lot of unknown type X
  // drops out of the sums, leaving 100 and 19, and the document's own 150 and 23.50 then go whole
  // to the standard rate. Customs with FAC_EXT N totals 1000 + 190 = 1190 instead of the given
  // 390.
  Case cases[] = {
      {"119 with 19 VAT at 19%", row('F', 119, 100, 19), split(119, 0, 100, 19, 0, 0), {}},
      {"no VAT: all exempt", row('F', 80, 80, 0), split(80, 80, 0, 0, 0, 0), {}},
      {"without lots at the reduced rate", row('F', 109, 100, 9), split(109, 0, 0, 0, 100, 9), {}},
      {"without lots, '-': the standard base from the VAT, the rest exempt", row('F', 150, 131, 19, "F1-"),
       split(150, 31, 100, 19, 0, 0), {}},
      {"without lots, neither rate", row('F', 130, 100, 30),
       split(130, 0, 100, 30, 0, 0), {"Receptia:000007 fara rinduri: dif.semnificativa la baza/val.TVA"}},
      {"AS 100 and AR 50 lots, VAT 23.50", row('F', 173.5, 150, 23.5, "F1", mixed),
       split(173.5, 0, 100, 19, 50, 4.5), {}},
      {"lots whose sum is not the base", row('F', 223.5, 200, 23.5, "F1", mixed),
       split(223.5, 0, 133.33, 19, 66.67, 4.5),
       {"Receptia:000007 baza/doc: 200.00 # suma baze/rinduri: 150.00"}},
      {"a lot of a type the journal does not know", row('F', 173.5, 150, 23.5, "F1", {{"A1", "AS", 100}, {"A3", "X", 50}}),
       split(173.5, 0, 150, 23.5, 0, 0),
       {"Receptia:000007 lotul:A3 pozitia TVA X eronata", "Receptia:000007 baza/doc: 150.00 # suma baze/rinduri: 100.00",
        "Receptia:000007 TVA/doc: 23.50 # suma TVA/rinduri: 19.00"}},
      {"customs with lots of both rates", row('V', 30, 200, 28, "F1", {{"A1", "AS", 100}, {"A2", "AR", 100}}),
       split(30, 0, 100, 19, 100, 9), {}},
      {"customs with FAC_EXT N: the whole taxable base in the total", row('V', 390, 1000, 190, "F1", {}, true),
       split(1190, 0, 1000, 190, 0, 0), {}},
      {"customs with FAC_EXT N, mixed lots", row('V', 30, 200, 28, "F1", {{"A1", "AS", 100}, {"A2", "AR", 100}}, true),
       split(228, 0, 100, 19, 100, 9), {}},
      {"expenses with lots split as without", row('C', 109, 100, 9, "F1", mixed), split(109, 0, 0, 0, 100, 9), {}},
      {"'a': the taxed amounts leave the columns", row('F', 119, 100, 19, "F1a"), split(119, 0, 0, 0, 0, 0, 100, 19), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> errors;
    const CoteSplit s = receipts::tranCoteCalc(c.in, errors);
    // Both arrays list the fields in the same order, so the figure number in a failure tells the
    // column: 0 is the total, 1 the exempt amount, 7 the special VAT.
    const double got[] = {s.total, s.exempt, s.stdBase, s.stdVat, s.redBase, s.redVat, s.specialBase, s.specialVat};
    const double want[] = {c.want.total, c.want.exempt, c.want.stdBase, c.want.stdVat,
                           c.want.redBase, c.want.redVat, c.want.specialBase, c.want.specialVat};
    // The margin is tighter than a cent on purpose of the shared bases: an unrounded 133.3333
    // differs from 133.33 by 0.0033 and would fail, so the split has to round to two decimals.
    for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(got[i], want[i], 0.001) << c.what << " figure " << i;
    // The whole vector is compared, so a case with no expected messages also requires silence, and
    // the order of several messages counts.
    EXPECT_EQ(errors, c.errors) << c.what;
  }
}

TEST(TranCoteCalc, TheQuarterOfMayIsAprilToJune) {
  int64_t first = 0, last = 0;
  // The flag asks for the quarter around the date; without it the period is the date's own month.
  receipts::journalPeriod(xb::julianFromYmd(2026, 5, 14), true, &first, &last);
  EXPECT_EQ(xb::dtos(first), "20260401");
  EXPECT_EQ(xb::dtos(last), "20260630");
  // December is the month whose end cannot be found by going to the next month of the same year.
  receipts::journalPeriod(xb::julianFromYmd(2026, 12, 3), false, &first, &last);
  EXPECT_EQ(xb::dtos(first), "20261201");
  EXPECT_EQ(xb::dtos(last), "20261231");
}

// Adds the payments table to the receipts fixture and takes the place of the viewer and of the
// message display, so that a list runs to its end unattended and leaves its text in viewed and its
// messages in errors.
class TranLists : public Receipts {
 protected:
  // Text of the last list handed to the viewer. It is emptied before each listing, so a list that
  // shows nothing cannot pass on the text of the one before.
  std::string viewed;
  void declare(frame::Schema& s) override {
    Receipts::declare(s);
    using namespace dbf;
    // The payments as far as the lists read them.
    s.declare({"inc",
               "INC",
               "",
               "Incasari si plati",
               "",
               {charField("NRJUR", 5), charField("NRFILA", 6), dateField("DATA"), charField("TIPIP", 1),
                charField("NRFAC", 6), charField("TIPFACT", 1), numField("SUMAVAL", 12, 2), numField("SUMAREV", 12, 2),
                numField("SUMAFAC", 12, 2), charField("STARE", 3), numField("NB_UPD", 3)},
               {{"INC1", "NRJUR+NRFILA"}, {"INC2", "NRFILA"}, {"INC3", "NRFAC+TIPFACT"}}});
  }
  void SetUp() override {
    Receipts::SetUp();
    testsupport::collectMessages(rt, errors);
    ev(testsupport::printerAndPaper("LAT", 250));
    // The list's file is read during the viewer call itself, so nothing here depends on the file
    // remaining afterwards.
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}, {"INITIALE", "Furnizor SRL"}, {"LOCALITATE", "Cluj"}, {"COD1", "RO123"}},
                     {{"COD", "0000002"}, {"DENUM", "Vama Cluj"}, {"INITIALE", "Vama Cluj"}, {"LOCALITATE", "Cluj"}, {"COD1", "RO999"}}});
    // The rates are dated 2017, before every document used here, so they are in force for all of
    // them.
    addRows("icm", {{{"ICMPOZ", "AS"}, {"DATA", "20170101"}, {"ICM", "19"}},
                    {{"ICMPOZ", "AR"}, {"DATA", "20170101"}, {"ICM", "9"}}});
    addRows("nomm", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"TVAPOZ", "AS"}},
                     {{"COD", "A2"}, {"DENUM", "Paine"}, {"TVAPOZ", "AR"}}});
  }
  // A validated payable receipt of supplier 0000001.
  Row receipt(const std::string& number, const std::string& date, Row extra) {
    // The document number is the receipt number with F in front, and the due date equals the
    // receipt date unless a test gives another. Days late can therefore be counted from the date
    // passed in.
    Row r = {{"NRJUR", "MR"},    {"NRTRAN", number},      {"TIPDCM", "NIR"},   {"DATAINT", date},
             {"DATADOC", date},  {"FDSCAD", date},        {"TIPFURN", "F"},    {"FURNIZOR", "0000001"},
             {"NRDOC", "F" + number}, {"STARE", "V"},     {"CODL", "F1"}};
    // The extra fields go after the defaults, and tests that repeat STARE or FDSCAD rely on the
    // later pair taking effect.
    r.insert(r.end(), extra.begin(), extra.end());
    return r;
  }
  int order = 0;  // the receipts' order while listing (0: as opened)
  // Opens the tables, runs one list call with its keys and returns the printed lines. The dialog
  // argument answers the list's own questions; the keys common to all the lists follow it.
  std::vector<std::string> listed(const std::string& call, const std::string& dialog) {
    viewed.clear();
    ev("Z_USEALIAS({'tran', 'lotm', 'nomm', 'inc'}), DBSELECTAREA(FIL_TRAN)");
    // Must come after the tables are opened and tran is selected, because the order is set on the
    // current work area.
    if (order) ev("DBSETORDER(" + std::to_string(order) + ")");
    // Keys are queued before the call because the list reads them while it runs, and control does
    // not return here until it has finished.
    vt->type(dialog + "{End}{Down}{Down}{Enter}{Ctrl-W}");
    // An exception is recorded as a failure together with the screen, so the check of leftover
    // keys still runs and helps to show where the dialog stopped.
    try {
      ev(call);
    } catch (std::exception& e) {
      ADD_FAILURE() << call << ": " << e.what() << "\n" << glass();
    }
    // Keys left over mean that the list asked for less than the test typed, even if its text looks
    // right.
    EXPECT_EQ(vt->pending(), 0u) << call << "\n" << glass();
    return listtest::printedLines(viewed);
  }
  // Joins each line's words with single spaces and compares the whole line, so column widths do
  // not matter but an extra or absent figure does.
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

// Paid 500 before the 15th and 690 after it: unpaid 690 at the date, none
// today. A receipt whose stored paid amount its payments do not make up is
// marked; a later receipt is left out.
TEST_F(TranLists, ToPayAsAtAPastDateCountsOnlyTheEarlierPayments) {
  // 260001 stores 1190 paid, which is 500 + 690 of its payments, so it has no mark. 260002 stores
  // 300 against a single validated payment of 100: it gets the mark, and its unpaid amount is 500
  // - 100 = 400, from the payments.
  addRows("tran", {receipt("260001", "20260203", {{"VAL", "1190"}, {"TVA", "190"}, {"PLA", "1190"}}),
                   receipt("260002", "20260205", {{"VAL", "500"}, {"TVA", "0"}, {"PLA", "300"}}),
                   receipt("260003", "20260220", {{"VAL", "700"}, {"TVA", "0"}})});
  addRows("inc", {{{"DATA", "20260210"}, {"TIPIP", "P"}, {"NRFAC", "260001"}, {"TIPFACT", "F"}, {"SUMAFAC", "500"},
                   {"STARE", "V"}},
                  {{"DATA", "20260220"}, {"TIPIP", "P"}, {"NRFAC", "260001"}, {"TIPFACT", "F"}, {"SUMAFAC", "690"},
                   {"STARE", "V"}},
                  // Not validated: no payment.
                  {{"DATA", "20260206"}, {"TIPIP", "P"}, {"NRFAC", "260002"}, {"TIPFACT", "F"}, {"SUMAFAC", "50"},
                   {"STARE", " "}},
                  {{"DATA", "20260206"}, {"TIPIP", "P"}, {"NRFAC", "260002"}, {"TIPFACT", "F"}, {"SUMAFAC", "100"},
                   {"STARE", "V"}}});
  const std::vector<std::string> lines = listed("TRAN_PRPLA(.T.)", "{Ctrl-Y}15022026{Enter}");
  EXPECT_TRUE(has(lines, "Facturi primite in lei si neplatite pina la 15/02/2026")) << testing::PrintToString(lines);
  // After the value 1190 come 690 unpaid at the date, 690 paid since and 0 left. The closing 12 is
  // the days from 3 to 15 February.
  EXPECT_TRUE(has(lines, "260001 F260001 Furnizor SRL-Cluj 1190.00 690.00 690.00 0.00 0.00 12"))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "260002 F260002 Furnizor SRL-Cluj 500.00 400.00 ! 0.00 400.00 400.00 10"))
      << testing::PrintToString(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.find("260003"), std::string::npos) << l;
  // The message after the check is evaluated only when the check fails, so front() is not reached
  // on an empty vector.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The currency list as at a date: a payment up to the date adds its
// revaluation to the lei total, so the unpaid lei are 800 + 10 - 300.
TEST_F(TranLists, ACurrencyListAsAtADateCountsTheRevaluationOfItsPayments) {
  // In currency the rest is 160 - 60 = 100, which the list shows beside the 510 lei.
  addRows("tran", {receipt("260007", "20260203", {{"VAL", "800"}, {"MONEDA", "EUR"}, {"VALDOL", "160"},
                                                  {"PLA", "300"}, {"PLADOL", "60"}})});
  addRows("inc", {{{"DATA", "20260210"}, {"TIPIP", "P"}, {"NRFAC", "260007"}, {"TIPFACT", "F"}, {"SUMAVAL", "60"},
                   {"SUMAFAC", "300"}, {"SUMAREV", "10"}, {"STARE", "V"}}});
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260210"}, {"CURS", "5"}, {"CURSREV", "5"}}});
  const std::vector<std::string> lines = listed("TRAN_PRPLA(.F.)", "{Ctrl-Y}15022026{Enter}");
  // The checks inside the loop run only for a matching line; without this flag a list that lacked
  // the receipt would pass.
  bool found = false;
  for (const std::string& l : lines)
    if (l.find("F260007") != std::string::npos) {
      found = true;
      // The leading space keeps a longer number such as 1510.00 from matching.
      EXPECT_NE(l.find(" 510.00"), std::string::npos) << l;
      EXPECT_NE(l.find(" 100.00"), std::string::npos) << l;
    }
  EXPECT_TRUE(found) << testing::PrintToString(lines);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(TranLists, ThePurchasesJournalAndTheListsAsPrinted) {
  // The lots are worth 10 * 10 = 100 at 19% and 5 * 10 = 50 at 9%, which makes the 23.50 of VAT
  // and the 173.50 total of receipt 260002 below.
  addRows("lotm", {{{"NRTRAN", "260002"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "10"}, {"PACH", "10"}},
                   {{"NRTRAN", "260002"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"STOCI", "5"}, {"PACH", "10"}}});
  addRows("tran", {receipt("260001", "20260203", {{"VAL", "119"}, {"TVA", "19"}, {"PLA", "19"}, {"GEST", "G1"}}),
                   receipt("260002", "20260205", {{"VAL", "173.5"}, {"TVA", "23.5"}, {"GEST", "G1"}}),
                   receipt("260003", "20260206", {{"VAL", "800"}, {"MONEDA", "EUR"}, {"VALDOL", "160"},
                                                  {"FURVAMA", "0000002"}, {"NRVAMA", "DV1"}, {"DATAVAMA", "20260206"},
                                                  {"VALVAMA", "390"}, {"TVAVAMA", "190"}, {"GEST", "G1"}}),
                   // Another journal kind, and a month after: not in journal 1 of February.
                   receipt("260004", "20260207", {{"VAL", "50"}, {"CODL", "F2"}}),
                   receipt("260005", "20260302", {{"VAL", "50"}})});
  // The receipt's own rate is 800 / 160 = 5, so it, 5.1 and 5.2 can be told apart in the printed
  // figures.
  addRows("csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260228"}, {"CURS", "5.1"}, {"CURSREV", "5.2"}}});
  // A tolerance that lets the lots split the mixed receipt.
  params("JURNAL_CUMPARARI", "DIF_NESEMN := 1\r\n");
  struct Case {
    const char *call, *dialog, *golden;
  } cases[] = {{"TRAN_PRJUR('1')", "", "jrncump1.txt"},
               {"TRAN_PRINT()", "", "tranlist.txt"},
               {"TRAN_PRPLA(.T.)", "{Enter}", "facnepla.txt"},
               {"TRAN_PRPLA(.F.)", "{Ctrl-Y}28022026{Enter}", "facneplav.txt"}};
  // The lists run one after another over the same data, so one that altered the tables could show
  // up as a difference in a later golden file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    listtest::expectGolden(std::string(RECEIPTS_GOLDEN) + "/" + c.golden, listed(c.call, c.dialog));
  }
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace receiptstest

namespace receiptstest {

// Overdue at the 15th by supplier: each document's arrears in the bucket of
// its days late, a supplier's total only under more than one document.
TEST_F(TranLists, OverdueBySupplierWithTheAgeingBuckets) {
  addRows("cf", {{{"COD", "INT-NEPLA"}, {"TIP", "F"}}});
  // The two bands meet without a gap: 30 days late falls in the first, 31 in the second.
  addRows("funi", {{{"COD", "INT-NEPLA"}, {"ARGI", "0"}, {"ARGS", "30"}, {"CFIX", "1"}},
                   {{"COD", "INT-NEPLA"}, {"ARGI", "31"}, {"ARGS", "99999"}, {"CFIX", "2"}}});
  // At 15 February 260001 is 43 days late and falls in the second band. 260002 is 10 days late
  // with 500 - 100 = 400 left and 260003 is 14 days late, both in the first. Supplier 0000001 has
  // two overdue documents and so gets a total; 0000002 has one and does not.
  addRows("tran", {receipt("260001", "20260103", {{"VAL", "1000"}}),
                   receipt("260002", "20260205", {{"VAL", "500"}, {"PLA", "100"}}),
                   receipt("260003", "20260201", {{"VAL", "200"}, {"FURNIZOR", "0000002"}}),
                   // Not due yet at the 15th.
                   receipt("260004", "20260214", {{"VAL", "300"}, {"FDSCAD", "20260220"}})});
  addRows("inc", {{{"DATA", "20260206"}, {"TIPIP", "P"}, {"NRFAC", "260002"}, {"TIPFACT", "F"}, {"SUMAFAC", "100"},
                   {"STARE", "V"}}});
  // Only noted here; listed() applies it once the tables are open.
  order = 3;
  listtest::expectGolden(std::string(RECEIPTS_GOLDEN) + "/facscad.txt",
                         listed("TRAN_PRSCAD(.T.)", "{Ctrl-Y}15022026{Ctrl-Y}1{Enter}"));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace receiptstest

namespace receiptstest {

// The lists' steps by name: the work table filled as the lists fill it
// (as at a date, then from the stored amounts), the journal's rows and
// its walk's test, and an error given outside a journal shown at once.
TEST_F(TranLists, TheListStepsByNameFillTheWorkTableAndGiveTheJournalRows) {
  addRows("tran", {receipt("260001", "20260203", {{"VAL", "1190"}, {"TVA", "190"}, {"PLA", "1190"}}),
                   receipt("260002", "20260205", {{"VAL", "500"}, {"TVA", "0"}, {"PLA", "300"}}),
                   receipt("260003", "20260206", {{"VAL", "70"}, {"TVA", "0"}, {"STARE", " "}})});
  addRows("inc", {{{"DATA", "20260210"}, {"TIPIP", "P"}, {"NRFAC", "260001"}, {"TIPFACT", "F"}, {"SUMAFAC", "500"},
                   {"STARE", "V"}},
                  {{"DATA", "20260220"}, {"TIPIP", "P"}, {"NRFAC", "260001"}, {"TIPFACT", "F"}, {"SUMAFAC", "690"},
                   {"STARE", "V"}}});
  ev("Z_USEALIAS({'tran', 'lotm', 'nomm', 'inc'}), DBSELECTAREA(FIL_TRAN)");
  // The steps below append to this work table, so the test stops here if it cannot be made.
  ASSERT_TRUE(ev("TMP_PLSC()").asBool());
  EXPECT_EQ(ev("TRAN_2NEPSKP(.T., STOD('20260215'))").asNumber(), 2);
  // Without a date the stored paid amounts count: 1190 - 1190 leaves nothing to list for 260001,
  // and 260002 still owes 500 - 300 = 200.
  EXPECT_EQ(ev("TRAN_1NEPSKP(.T.)").asNumber(), 1);  // 260001 paid in full
  std::vector<std::string> rows;
  ev("tplsc->(DBGOTOP())");
  while (!ev("tplsc->(EOF())").asBool()) {
    rows.push_back(ev("tplsc->(NRREC + '|' + STR(NEPLA, 7, 2) + '|' + STR(PLAD, 7, 2) + '|' + ST)").asString());
    ev("tplsc->(DBSKIP())");
  }
  // The first two rows come from the call with a date, the third from the one without, added to
  // the same table. 260002 has no payments at all here, so as at the date its full 500 is unpaid
  // and the stored 300 earns it the mark; the stored amounts are not checked against payments in
  // the second call.
  EXPECT_EQ(rows, (std::vector<std::string>{"260001| 690.00| 690.00| ", "260002| 500.00|   0.00|!",
                                             "260002| 200.00|   0.00| "}));
  // Overdue at the 15th: from the payments both, from the stored amounts only 260002.
  EXPECT_EQ(ev("TMP_PLSC(), TRAN_2SCASKP(.T., STOD('20260215'), '1')").asNumber(), 2);
  EXPECT_EQ(ev("TMP_PLSC(), TRAN_2SCASKP(.T., STOD('20260215'), '2')").asNumber(), 1);
  // One row, not three, because each TMP_PLSC() starts the table empty.
  EXPECT_EQ(ev("tplsc->(LASTREC())").asNumber(), 1);
  // The test looks at the current receipt, so these three checks depend on the record the previous
  // one left. The receipt's code F1 puts it in journal 1 and not in journal 2.
  EXPECT_TRUE(ev("DBGOTOP(), TRAN_JURSF('1')").asBool());
  EXPECT_FALSE(ev("TRAN_JURSF('2')").asBool());
  EXPECT_FALSE(ev("DBGOBOTTOM(), TRAN_JURSF('1')").asBool());  // not validated
  const Value j = ev("TRAN_JURSKP('1')");
  ASSERT_TRUE(j.isArray());
  ASSERT_EQ(j.arrayPtr()->items.size(), 2u);
  const Value first = j.arrayPtr()->items[0];
  EXPECT_EQ(frame::element(first, 2).asString(), "F260001/260001");
  EXPECT_EQ(frame::element(first, 3).asString(), "Furnizor SRL");
  // The base is the value less its VAT, 1190 - 190 = 1000, and 19% of it is the 190 in the next
  // column.
  EXPECT_EQ(frame::element(first, 7).asNumber(), 1000);
  EXPECT_EQ(frame::element(first, 8).asNumber(), 190);
  EXPECT_EQ(frame::element(j.arrayPtr()->items[1], 6).asNumber(), 500);  // exempt
  EXPECT_TRUE(errors.empty()) << errors.front();
  ev("TRAN_JURERR('Receptia:1 eroare')");
  EXPECT_EQ(errors, (std::vector<std::string>{"Receptia:1 eroare"}));
  // A list printed while a script holds the work table makes it anew.
  errors.clear();
  const std::vector<std::string> lines = listed("TMP_PLSC(), TRAN_PRPLA(.T.)", "{Enter}");
  // Enter alone gives no date, so the heading ends without the "pina la" part; has() compares
  // whole lines and would reject a dated one.
  EXPECT_TRUE(has(lines, "Facturi primite in lei si neplatite")) << testing::PrintToString(lines);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace receiptstest

namespace receiptstest {

// A list walks the rows the browse shows; the browse is left on the record it
// stood on, its next step going on from there.
TEST_F(TranLists, AListLeavesTheBrowseOnItsRecord) {
  // Three receipts with the browse on the middle one: a list that left the table at its start or
  // its end would be noticed.
  addRows("tran", {receipt("260001", "20260203", {{"VAL", "100"}}), receipt("260002", "20260204", {{"VAL", "200"}}),
                   receipt("260003", "20260205", {{"VAL", "300"}})});
  ev("Z_USEALIAS({'tran', 'lotm', 'nomm', 'inc'}), DBSELECTAREA(FIL_TRAN)");
  // The variable has to exist before the script assigns the window to it, and the C++ side then
  // reads the same window back by that name.
  rt.declarePublic("X_WFILE");
  ev("X_WFILE := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Receptia', {|| NRTRAN}, '', '', NIL)}, {})");
  const frame::Window w(rt.getVar("X_WFILE"));
  frame::fwRefreshPos(rt, w, 2, false);
  listed("TRAN_PRPLA(.T.)", "{Enter}");
  EXPECT_EQ(ev("RECNO()").asNumber(), 2);
  // The step is made by the browse itself, and the return value of 1 says that it really moved one
  // row, on to 260003.
  EXPECT_EQ(frame::fwSkip(rt, w, 1, false), 1);
  EXPECT_EQ(ev("NRTRAN").asString(), "260003");
}

}  // namespace receiptstest
