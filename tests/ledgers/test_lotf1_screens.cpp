// The keyed stock cards on the virtual console: the extraction's form for
// the work month, the window with its period in the title and the columns
// of its flags, the weighted average run from its menu with its question,
// and the view of a closing row.
#include <cstdlib>
#include <sstream>

#include "cmpl_fixture.h"

namespace ledgerstest {

namespace {

class AverageScreens : public AverageCards {
 protected:
  void SetUp() override {
    AverageCards::SetUp();
    snapOnF12();
    card("A1", {{'O', 10, 5.00}, {'I', 20, 6.50}, {'S', 12, 0}, {'T', 3, 0}});
  }
  void TearDown() override {
    unsetenv("CMPL");
    AverageCards::TearDown();
  }
};

}  // namespace

TEST_F(AverageScreens, TheWorkMonthsExtractionThroughItsForm) {
  openCards();
  // The form keeps the work month; seven fields, then the question.
  run("LOTF_INC(1)", "{F12}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("EXTRAGERE"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("CRITERII DE SELECTARE:"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Fise pe articole/Pu/Lot [' ',P,L] :"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Corect ? [D/N] :"), std::string::npos) << snap(1);
  EXPECT_EQ(cardRow("A1", "D2")["PUMED"], "6.11");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// The question stands over the form it asks about: "N" goes back to the
// form, Esc on the question abandons with the cards unchanged.
TEST_F(AverageScreens, TheFormsQuestionStandsOverTheFormItAsksAbout) {
  ASSERT_TRUE(extract());
  const std::string before = cardRow("A1", "D2")["EXTRASLA"];
  openCards();
  run("LOTF_INC(2)", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}N{Enter}{Wait 1}{F12}"
                     "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 3u) << testing::PrintToString(errors);
  for (size_t i : {0u, 2u}) {
    EXPECT_NE(snap(i).find("Corect ? [D/N] :"), std::string::npos) << snap(i);
    EXPECT_NE(snap(i).find("Fise pe articole/Pu/Lot [' ',P,L] :"), std::string::npos) << snap(i);
  }
  EXPECT_NE(snap(1).find("CRITERII DE SELECTARE:"), std::string::npos) << snap(1);
  EXPECT_EQ(snap(1).find("Corect ? [D/N] :"), std::string::npos) << snap(1);
  EXPECT_EQ(cardRow("A1", "D2")["EXTRASLA"], before);
}

TEST_F(AverageScreens, TheWindowRunsTheAverageFromItsMenu) {
  ASSERT_TRUE(extract());
  xdb::workAreas(rt).closeAll();
  setenv("CMPL", "da", 1);
  // The window, then " Calcul iesiri " (the bar's third command) and its question.
  run("OP_LOTF1()", "{Wait 1}{F12}{Right}{Right}{Enter}{Enter}{F12}{Enter}{Wait 1}{F12}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 3u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise de magazie: februarie 2026"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Calcul iesiri"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("    Cont   "), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("STOCP"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("-pentru loturile de iesire din luna: februarie 2026"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Executati ?"), std::string::npos) << snap(1);
  EXPECT_EQ(line("260501", "PUCONT"), "6.11");
  EXPECT_EQ(head("260501", "VALINR"), "73.32");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

TEST_F(AverageScreens, WithoutTheVariableTheAverageIsNotOffered) {
  ASSERT_TRUE(extract());
  xdb::workAreas(rt).closeAll();
  run("OP_LOTF1()", "{Wait 1}{F12}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snap(0).find("Calcul iesiri"), std::string::npos) << snap(0);
}

TEST_F(AverageScreens, TheViewOfAClosingRow) {
  ASSERT_TRUE(extract());
  openCards();
  ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOBOTTOM()");
  run("LOTF1_VIEW()", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("VIZUALIZARE MISCARE"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("TSUME"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("INTRAT:"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("180.00"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("IESIT:"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("SOLD:"), std::string::npos) << snap(0);
  // Each figure ends under the end of its heading.
  std::vector<std::string> lines;
  std::istringstream in(snap(0));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  auto lineWith = [&](const std::string& t) {
    for (const std::string& l : lines)
      if (l.find(t) != std::string::npos) return l;
    return std::string();
  };
  const std::string heads = lineWith("Cantitate"), sold = lineWith("SOLD:");
  ASSERT_FALSE(heads.empty()) << snap(0);
  auto endOf = [](const std::string& l, const std::string& t) { return l.find(t) + t.size(); };
  auto endOfFigureAt = [&](size_t end) { return end <= sold.size() && end > 0 && sold[end - 1] != ' ' &&
                                                (end == sold.size() || sold[end] == ' '); };
  for (const char* h : {"Cantitate", "Pret contabil", "Valoare"})
    EXPECT_TRUE(endOfFigureAt(endOf(heads, h))) << h << "\n" << heads << "\n" << sold;
}

}  // namespace ledgerstest

namespace ledgerstest {

// F1 on a date of the period's form opens the calendar.
TEST_F(AverageScreens, ThePeriodsDatesOpenTheCalendar) {
  openCards();
  run("LOTF_INC(2)", "{F1}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("februarie 2026"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("L  M  M  J  V  S  D"), std::string::npos) << snap(0);
}

}  // namespace ledgerstest

namespace ledgerstest {

// The transfer column shows the rows' own marks, blank on the opening and
// closing rows; a filter keeps the rows of its mark and the unmarked ones.
TEST_F(AverageScreens, TheTransferColumnShowsTheMarksAndFiltersByThem) {
  ASSERT_TRUE(extract());
  xdb::workAreas(rt).closeAll();
  run("OP_LOTF1()", "{Wait 1}{F12}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}D{Wait 1}{F12}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_EQ(snap(0).find("DN"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("STOCP\xb3  \xb3"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("\xb3N \xb3"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(1).find("\xb3N \xb3"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("\xb3" "D \xb3"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("STOCP\xb3  \xb3"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("TSUME\xb3  \xb3"), std::string::npos) << snap(1);
}

}  // namespace ledgerstest

namespace ledgerstest {

// The inventory's date form holds its date inside its frame.
TEST_F(AverageScreens, TheInventoryDateStandsInsideItsForm) {
  ASSERT_TRUE(extract());
  openCards();
  ev("DBSELECTAREA(FIL_LOTF), DBSETORDER(1), DBGOTOP()");
  run("LOTF_PRINV()", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
  const std::string s = snap(0);
  const size_t at = s.find("La data: 28/02/");
  ASSERT_NE(at, std::string::npos) << s;
  // The row goes on, past the date, with a blank before the frame.
  const size_t end = s.find('\n', at);
  const std::string rest = s.substr(at, end - at);
  const size_t frame = rest.find('\xb3');
  ASSERT_NE(frame, std::string::npos) << rest;
  EXPECT_EQ(rest[frame - 1], ' ') << rest;
}

}  // namespace ledgerstest
