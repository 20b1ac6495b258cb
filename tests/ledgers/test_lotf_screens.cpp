// The plain stock cards on the virtual console: the extraction through the
// grouping and the lot selection (whose state filter leaves out the lots of
// unvalidated receipts), the window, and the question on leaving.
#include "fixture.h"
#include "ledgers/lotf/lotf.h"

namespace ledgerstest {

namespace {

class CardScreens : public Ledgers {
 protected:
  void SetUp() override {
    Ledgers::SetUp();
    snapOnF12();
    stockRoad();
  }
};

}  // namespace

TEST_F(CardScreens, AnExtractionThroughItsDialogsFillsTheWindow) {
  // The second grouping (location + article + price); the lots selected as the window opens. The
  // run clears the keys typed ahead, so the window is looked at in a second run.
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest'})");
  run("LOTF_INC()", "{F12}{Enter}{Enter}");
  xdb::workAreas(rt).closeAll();
  run("OP_LOTF0()", "{Wait 1}{F12}{Esc}{F12}N{Enter}");
  ASSERT_EQ(snaps.size(), 3u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("CRITERII DE GRUPARE"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("gestiune+grupa+articol+lot"), std::string::npos) << snap(0);
  // The window: priced cards without receipts (their group column), the unvalidated receipt's lot left out.
  EXPECT_NE(snap(1).find("Fise de magazie"), std::string::npos) << snap(1);
  EXPECT_EQ(snap(1).find("260003"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("260010"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Grupa "), std::string::npos) << snap(1);
  EXPECT_NE(snap(2).find("Golire fise de magazie ? [D,N]:"), std::string::npos) << snap(2);
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  EXPECT_EQ(cards("GEST,NRTRAN,CODMAT,NRDOC,CANTI,CANTE"),
            (std::vector<std::string>{"G1||A1|260001|10|0", "G1||A1|260010|0|2", "G2||A1|???|0|1",
                                      "G2||A1|260002|4|0", "G2||A2|260002|3|0", "G2||A2|260010|0|3"}));
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// The document date is shown year first: a filter of year and month, or of a
// whole day, on its column keeps the rows of that month or day.
TEST_F(CardScreens, TheDateColumnFiltersByYearMonthAndDay) {
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest'})");
  run("LOTF_INC()", "{Up}{Enter}{Enter}");
  xdb::workAreas(rt).closeAll();
  const std::string toDate = "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}";
  struct Case {
    const char* filter;
    std::vector<const char*> shown, hidden;
  } cases[] = {{"26.02", {"\xb3" "26.02.05\xb3", "\xb3" "26.02.12\xb3"}, {}},
               {"26.02.12", {"\xb3" "26.02.12\xb3"}, {"26.02.05", "26.02.08"}},
               {"26.03", {}, {"26.02."}}};
  for (const Case& c : cases) {
    snaps.clear();
    run("OP_LOTF0()", toDate + c.filter + "{Wait 1}{F12}{Esc}N{Enter}");
    ASSERT_EQ(snaps.size(), 1u) << c.filter << testing::PrintToString(errors);
    for (const char* t : c.shown) EXPECT_NE(snap(0).find(t), std::string::npos) << c.filter << " " << t << snap(0);
    for (const char* t : c.hidden) EXPECT_EQ(snap(0).find(t), std::string::npos) << c.filter << " " << t << snap(0);
  }
}

TEST_F(CardScreens, LeavingWithDEmptiesTheTableUnderALogEntry) {
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  ev("Z_USEALIAS({'lotm', 'nomm', 'grm', 'tdoc', 'tran', 'gest'})");
  run("LOTF_INC()", "{Enter}{Enter}");
  xdb::workAreas(rt).closeAll();
  run("OP_LOTF0()", "{Esc}D{Enter}");
  ev("Z_USEALIAS('lotf', NIL, 'EW')");
  EXPECT_TRUE(cards().empty());
  const auto entries = log();
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                          [](const std::string& l) { return l.find("Golire fise de magazie") != std::string::npos; }))
      << testing::PrintToString(entries);
}

}  // namespace ledgerstest
