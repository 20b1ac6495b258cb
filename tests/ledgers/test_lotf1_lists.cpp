// The keyed stock cards' listings: the analytic balance (and its A4 form),
// the synthetic balance by account and the inventory list, one line per
// card from its opening row and movements; a card not opened by its opening
// row stops the listing; and under account grouping a location typed in the
// window's filter limits the inventory to that location's cards.
#include <map>

#include "../output/text_fixture.h"
#include "../receipts/list_lines.h"
#include "cmpl_fixture.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "output/viewer.h"
#include "support/print_setup.h"

namespace ledgerstest {

std::vector<std::string> shownLines(const std::string& list);
std::string under(const std::string& list, const std::string& heading, const std::string& row, int subLine);

namespace {

bool has(const std::vector<std::string>& lines, const std::string& text) {
  return std::find(lines.begin(), lines.end(), text) != lines.end();
}

class AverageLists : public AverageCards {
 protected:
  std::string viewed;
  void SetUp() override {
    AverageCards::SetUp();
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit central"}},
                                      {{"COD", "G2"}, {"DENUM", "Magazin"}}});
    card("A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}, {'T', 3, 0}});
    card("A2", {{'I', 4, 2.00}, {'S', 1, 0}}, "301", "G2");
    ev(testsupport::printerAndPaper("LAT", 300));
    output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = texttest::readFile(v.file); };
  }
  std::vector<std::string> listed(const std::string& routine, const std::string& dialog = "") {
    ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOTOP()");
    viewed.clear();
    vt->type(dialog + "{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(routine);
    return shownLines(viewed);
  }
};

}  // namespace

TEST_F(AverageLists, TheBalancesAndTheInventoryShowEachCard) {
  ASSERT_TRUE(extract());
  openCards();
  ev("Z_USEALIAS({'um'})");
  struct Case {
    const char* routine;
    const char* dialog;
    std::vector<std::string> lines;
  } cases[] = {
      // Quantities shown (location grouping, no transfer filter); quantities totalled per group only.
      {"LOTF_PRBAL(.F.)", "",
       {"Balanta analitica: februarie 2026", "CONT: 371 - ???", "GESTIUNEA: G1 - Depozit central",
        "A1 Ciment KG 10.000 5.00 50.00 20.000 130.00 15.000 75.00 15.000 7.00 105.00",
        "TOTAL GRUPA: G 10.000 50.00 20.000 130.00 15.000 75.00 15.000 105.00",
        "TOTAL GESTIUNEA: G1 50.00 130.00 75.00 105.00", "TOTAL GESTIUNEA: G2 8.00 2.00 6.00",
        "TOTAL CONT: 371 50.00 130.00 75.00 105.00", "TOTAL: 50.00 138.00 77.00 111.00"}},
      // A4: the value above the quantity.
      {"LOTF_PRBAL(.T.)", "",
       {"Cod articol Denumire articol UM Sold si stoc Val. debit Val. credit Sold si stoc",
        "precedent Cant.intrata Cant.iesita final", "A1 Ciment KG 50.00 130.00 75.00 105.00",
        "10.000 20.000 15.000 15.000", "A2 Var KG 8.00 2.00 6.00",
        "4.000 1.000 3.000", "TOTAL: 50.00 138.00 77.00 111.00"}},
      // One line per account.
      {"LOTF_PRSBAL()", "",
       {"Balanta sintetica: februarie 2026", "301 ??? 8.00 2.00 6.00", "371 ??? 50.00 130.00 75.00 105.00",
        "TOTAL: 50.00 138.00 77.00 111.00"}},
      // At the period's end: the final stock at the final price.
      {"LOTF_PRINV()", "{Enter}",
       {"1. Ciment A1 KG ....... 15.000 ..... ..... 7.00 105.00 ..... ..... ........ ..... .....",
        "1. Var A2 KG ....... 3.000 ..... ..... 2.00 6.00 ..... ..... ........ ..... .....", "TOTAL: 111.00"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    try {
      lines = listed(c.routine, c.dialog);
    } catch (std::exception& e) {
      ADD_FAILURE() << c.routine << ": " << e.what() << "\n" << glass();
      continue;
    }
    for (const std::string& l : c.lines)
      EXPECT_TRUE(has(lines, l)) << c.routine << ": " << l << "\n" << testing::PrintToString(lines);
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Each figure of an article's line stands under its heading, as a viewer of
// the file shows it: the unit column holds the whole unit, so nothing after
// it is printed back from the line's start.
TEST_F(AverageLists, TheBalancesFiguresStandUnderTheirHeadings) {
  ASSERT_TRUE(extract());
  openCards();
  ev("Z_USEALIAS({'um'})");
  struct Case {
    const char *routine, *heading;
    int subLine;
    const char* figure;
  } cases[] = {
      {"LOTF_PRBAL(.F.)", "UM", 1, "KG"},
      {"LOTF_PRBAL(.F.)", "Val. credit", 1, "75.00"},
      {"LOTF_PRBAL(.F.)", "Cant. iesita", 1, "15.000"},
      {"LOTF_PRBAL(.F.)", "Sold final", 1, "105.00"},
      // A4: the value above the quantity.
      {"LOTF_PRBAL(.T.)", "Val. debit", 1, "130.00"},
      {"LOTF_PRBAL(.T.)", "Cant.intrata", 2, "20.000"},
      {"LOTF_PRBAL(.T.)", "Val. credit", 1, "75.00"},
      {"LOTF_PRBAL(.T.)", "Cant.iesita", 2, "15.000"},
  };
  std::map<std::string, std::string> lists;
  for (const Case& c : cases) {
    if (!lists.count(c.routine)) {
      listed(c.routine);
      lists[c.routine] = viewed;
    }
    EXPECT_EQ(under(lists[c.routine], c.heading, " A1 ", c.subLine), c.figure) << c.routine << " " << c.heading;
  }
}

// A4 with quantities: a group's total has its quantities under its values,
// as the other form has them beside.
TEST_F(AverageLists, AnA4GroupTotalHasItsQuantitiesUnderItsValues) {
  ASSERT_TRUE(extract());
  openCards();
  ev("Z_USEALIAS({'um'})");
  listed("LOTF_PRBAL(.T.)");
  struct Case {
    const char* heading;
    int subLine;
    const char* figure;
  } cases[] = {
      // The first group, of the location G2 under the account 301.
      {"Val. debit", 1, "8.00"}, {"precedent", 2, "0.000"}, {"Cant.intrata", 2, "4.000"},
      {"Cant.iesita", 2, "1.000"}, {"final", 2, "3.000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(under(viewed, c.heading, " TOTAL GRUPA: G", c.subLine), c.figure) << c.heading << "\n" << viewed;
}

TEST_F(AverageLists, AnInventoryDateOutsideThePeriodIsAskedAgain) {
  ASSERT_TRUE(extract());
  openCards();
  // 2026/03/05, refused; then the default end of the period.
  const auto lines = listed("LOTF_PRINV()", "{Ctrl-Y}05/03/26{Enter}{Ctrl-Y}28/02/26{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{"Data indicata este in afara intervalului extras (2026/02/01 - 2026/02/28)"});
  EXPECT_TRUE(has(lines, "TOTAL: 111.00")) << testing::PrintToString(lines);
}

TEST_F(AverageLists, ACardWithoutItsOpeningRowStopsTheBalance) {
  ASSERT_TRUE(extract());
  openCards();
  // The first card's opening row spoilt by hand: the card no longer starts with it.
  ev("DBSELECTAREA(FIL_LOTF), DBGOTOP(), lotf->TIP := 'C1+', DBCOMMIT()");
  listed("LOTF_PRBAL(.F.)");
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Eroare de coerenta in Fise de magazie ! Executati Extragere"),
            errors.end())
      << testing::PrintToString(errors);
}

// Under account grouping the cards begin with the account: a location typed
// in the window's filter limits the inventory by passing over the cards of
// other locations, where a seek of the location on the key would find none.
TEST_F(AverageLists, UnderAccountGroupingALocationFilterLimitsTheInventory) {
  ASSERT_TRUE(extract());
  openCards();
  // The cards' window with "G2" typed in its location column.
  using frame::EntityColumn;
  using frame::Match;
  Value cols = frame::arrayOf({frame::entityColumn(rt, EntityColumn{"    Cont   ", "CONT", "", "", Match::Begins, 1}),
                               frame::entityColumn(rt, EntityColumn{"Gest", "GEST", "", "", Match::Begins, -1, {}, "G2"}),
                               frame::entityColumn(rt, EntityColumn{"  Cod articol  ", "CODMAT"})});
  Value sel = Value::newArray(frame::fileWinSel::Count);
  frame::setElement(sel, frame::fileWinSel::Area, frame::num(frame::slotOf(rt, "lotf")));
  frame::setElement(sel, frame::fileWinSel::Column, frame::num(1));
  frame::Window w = frame::newFileWindow(rt, frame::str(""), frame::num(5), frame::num(0), frame::num(23),
                                         frame::num(79), frame::str("Fise de magazie"), frame::str("BROWSE"), cols, sel);
  rt.declarePublic("X_WFILE", w.value());
  const auto lines = listed("LOTF_PRINV()", "{Enter}");
  EXPECT_TRUE(has(lines, "1. Var A2 KG ....... 3.000 ..... ..... 2.00 6.00 ..... ..... ........ ..... ....."))
      << testing::PrintToString(lines);
  EXPECT_TRUE(has(lines, "TOTAL: 6.00")) << testing::PrintToString(lines);
  for (const std::string& l : lines) EXPECT_EQ(l.find("Ciment"), std::string::npos) << l;
}

// A field the extraction did not group by joins no group's key: without
// accounts one location is one group, without locations one goods group is
// one group, though the cards' rows still hold their lots' accounts and
// locations (a merged card's opening row keeps its first lot's).
TEST_F(AverageLists, OnlyTheGroupedFieldsMakeTheGroups) {
  card("A3", {{'I', 2, 3.00}}, "301", "G1");
  card("A1", {{'I', 4, 5.00}}, "371", "G2");
  ev("Z_USEALIAS({'um'})");
  struct Case {
    const char *flags, *routine, *dialog, *golden;
  } cases[] = {
      {"NDN ", "LOTF_PRBAL(.F.)", "", "lotf1bal_place.txt"},
      {"NDN ", "LOTF_PRINV()", "{Enter}", "lotf1inv_place.txt"},
      {"NND ", "LOTF_PRBAL(.F.)", "", "lotf1bal_group.txt"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(extract(february(c.flags))) << c.flags;
    openCards();
    ev("Z_USEALIAS({'um'})");
    std::vector<std::string> lines;
    viewed.clear();
    ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOTOP()");
    vt->type(std::string(c.dialog) + "{End}{Down}{Down}{Enter}{Ctrl-W}");
    ev(c.routine);
    listtest::expectGolden(std::string(LEDGERS_GOLDEN) + "/" + c.golden, listtest::printedLines(viewed));
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace ledgerstest

