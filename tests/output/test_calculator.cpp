// The calculator on the virtual console: chained operations, percent,
// division by zero, the entry's limits, the memory keys, the state kept
// between uses, moving the window, and the value handed to a numeric form
// field by typing ahead.
#include <cmath>

#include "desk_fixture.h"

namespace {

using xb::Value;

class Calculator : public desktest::DeskScreen {
 protected:
  Value calc(const std::string& keys, const std::string& arg = "") {
    vt->type(keys);
    return ev("Z_CALCULATOR(" + arg + ")");
  }
};

TEST_F(Calculator, KeySequences) {
  struct Case {
    const char* keys;
    double acc;
    size_t beeps;
  } cases[] = {
      {"5+3*2{Enter}", 16, 0},
      {"5+3*2{Enter}7", 16, 1},  // a result takes an operator or C before digits
      {"200%15{Enter}", 30, 0},
      {"5*+", 0, 0},                    // an operator right after another applies the first to 0
      {"5/+{Wait 3}", 5, 1},            // division by zero keeps the accumulator
      {"1/3{Enter}", 0.333333, 0},      // rounded to 6 decimals
      {"2/3{Enter}", 0.666667, 0},      // half away from zero
      {"12345678901+", 1234567890, 1},  // no 11th digit before the point
      {"9.1234567+", 9.123456, 1},      // no 7th decimal
      {"1..5+", 1.5, 1},                // one point
      {"12{Backspace}3+", 13, 0},
      {"1,5*2{Enter}", 3, 0},  // a comma is a point
      {"7WCM+", 7, 0},         // MS, then MR gives the memory back
      {"7WC3SCM+", 4, 0},      // M- subtracts the entry
      {"5+0PCM+", 5, 0},       // M+ with a zero entry adds the accumulator
      {"9WC5+0SCM+", 9, 0},    // M- with the entry "0" subtracts 0
  };
  for (auto& c : cases) {
    calc("CW{Esc}");  // no accumulator, memory 0
    const size_t before = tones();
    Value r = calc(std::string(c.keys) + "{Esc}");
    ASSERT_TRUE(r.isNumber()) << c.keys;
    EXPECT_NEAR(r.asNumber(), c.acc, 1e-9) << c.keys;
    EXPECT_EQ(tones() - before, c.beeps) << c.keys;
  }
}

TEST_F(Calculator, ScreenShowsTheAccumulatorOperationAndMemory) {
  calc("5+3*2{Enter}7W{F12}*{F12}{Esc}");
  // The window sits in the top right corner: columns 53 to 79.
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0][2].substr(56, 20), "           16.000000");
  EXPECT_EQ(snaps[0][3][56], 'M') << "the memory holds 16";
  EXPECT_EQ(snaps[1][2][76], '*');
  EXPECT_NE(snaps[0][6].find("    C    "), std::string::npos);
  EXPECT_NE(snaps[0][20].find("R-Citire de pe ecran"), std::string::npos);
  // Division by zero says so on the display while it waits for a key.
  std::vector<std::string> waiting;
  rt.replaceFunction("Z_IDLE", [&](xb::Runtime&, xb::Args& a) {
    if (a.str(0) == "<") waiting.push_back(vt->line(3));
    return Value();
  });
  EXPECT_EQ(calc("C8/0{Enter}{Wait 3}{Esc}").asNumber(), 8);
  bool said = false;
  for (auto& l : waiting) said = said || l.find("Impartire cu 0 !!!") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST_F(Calculator, StateKeptBetweenUses) {
  EXPECT_TRUE(calc("C{Esc}").isNil()) << "cleared: no accumulator";
  EXPECT_EQ(calc("4*5{Enter}{Esc}").asNumber(), 20);
  // Without a value the accumulator stays; the memory always does.
  EXPECT_EQ(calc("W{Esc}").asNumber(), 20);
  EXPECT_EQ(calc("CM+{Esc}").asNumber(), 20);
  // A value given replaces it: digits wait for an operator.
  size_t before = tones();
  EXPECT_EQ(calc("7+1{Enter}{Esc}", "12.5").asNumber(), 13.5);
  EXPECT_EQ(tones() - before, 1u);
}

TEST_F(Calculator, MovesAboutTheScreen) {
  size_t before = tones();
  calc("{Home}{Up}{F12}{End}{F12}{Down}{Esc}");
  EXPECT_EQ(tones() - before, 2u) << "Up at the top and Down at the bottom";
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_EQ(snaps[0][20].substr(3, 20), "R-Citire de pe ecran");
  // At the bottom right its last row is the one above the messages.
  EXPECT_EQ(snaps[1][22].substr(56, 20), "R-Citire de pe ecran");
  EXPECT_NE(snaps[1][23].substr(53, 27).find_first_not_of(' '), std::string::npos);
  // The place is kept for the next use.
  calc("{F12}{Esc}");
  EXPECT_EQ(snapRow(22).substr(56, 20), "R-Citire de pe ecran");
}

// Clicks on the keypad count as its keys; the tall keys answer on all their rows.
TEST_F(Calculator, KeypadClicks) {
  vt->set_mouse(true);
  // The window is in the top right corner: its left column is 53.
  auto click = [](int r, int c) { return "{LeftDown " + std::to_string(r) + "," + std::to_string(c) + "}"; };
  // 7 + 1 =, then C 0 . 9 + 6 =
  std::string keys = click(12, 57) + click(14, 75) + click(16, 56) + click(18, 75) + click(6, 60) + click(18, 58) +
                     click(17, 69) + click(12, 69) + click(13, 75) + click(14, 69) + click(17, 75) + "{F12}{Esc}";
  EXPECT_NEAR(calc(keys).asNumber(), 6.9, 1e-9);
  EXPECT_NE(snapRow(24).find("Esc"), std::string::npos) << "the status-line buttons";
  // The status-line Esc button closes it too.
  size_t esc = snapRow(24).rfind("Esc");
  EXPECT_TRUE(calc("4" + click(24, (int)esc)).isNumber());
}

TEST_F(Calculator, SecondOpeningOnlyBeeps) {
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F9, "", frame::block(rt, "{|| Z_CALCULATOR()}")));
  size_t before = tones();
  EXPECT_EQ(calc("2*3{F9}{Enter}{Esc}").asNumber(), 6);
  EXPECT_EQ(tones() - before, 1u);
}

TEST_F(Calculator, ReadsANumberOffTheScreen) {
  vt->set_mouse(true);
  con().say(23, 0, "Total: 1,234.50 lei");
  EXPECT_NEAR(calc("R{LeftDown 23,10}+{Esc}").asNumber(), 1234.5, 1e-9);
  // A number above 10000000000 is refused and the entry stays.
  con().say(23, 0, "Sold: 12345678901.5      ");
  const size_t before = tones();
  EXPECT_NEAR(calc("C7R{LeftDown 23,8}+{Esc}").asNumber(), 7, 1e-9);
  EXPECT_EQ(tones() - before, 1u);
  vt->type("{Esc}");
  EXPECT_EQ(ev("READ_NRECRAN()").asString(), "") << "nothing clicked";
}

TEST_F(Calculator, HandsItsValueToANumericFormField) {
  rt.declarePublic("N", Value::number(12.5, 4, 2));
  rt.declarePublic("I", Value::number(7, 3, 0));
  auto n = field("N", 1, 2, "9999.99");
  auto i = field("I", 2, 2, "999");
  // F1 on a numeric field without an F1 action opens the calculator on its
  // value. A value that reaches the end of its field moves on to the next one.
  size_t before = tones();
  form({n, i}, "{F1}5+3{Enter}{Enter}{F1}*6{Enter}{Enter}{Enter}");
  EXPECT_EQ(tones() - before, 1u) << "the 5 waited for an operator";
  EXPECT_DOUBLE_EQ(rt.getVar("N").asNumber(), 15.5);
  EXPECT_DOUBLE_EQ(rt.getVar("I").asNumber(), 42);
  // Esc hands nothing back.
  form({n, i}, "{F1}*2{Enter}{Esc}{Enter}{Enter}");
  EXPECT_DOUBLE_EQ(rt.getVar("N").asNumber(), 15.5);
  EXPECT_EQ(typedText(), "");
}

// Over a table window whose current column is numeric the value goes to its
// filter, in the column's picture.
TEST_F(Calculator, HandsItsValueToATableColumn) {
  dbf::Table::create(dir + "ART.DBF", {dbf::numField("CANT", 8, 2)});
  ev("DBUSEAREA(.T., NIL, '" + dir + "ART.DBF', 'art', .F., .F.), DBAPPEND(), art->CANT := 6");
  rt.declarePublic("W");
  ev("W := Z_NEWFILEWINDOW('', 2, 5, 12, 40, '', NIL, {Z_NEWFCOLUMN('Cantitate ', {|| CANT}, '9999.99', '',"
     " {|v,f| Z_FNUM(v,f)})}, {SELECT('art')})");
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F9, "", frame::block(rt, "{|| Z_CALCULATOR()}")));
  vt->type("{F9}C2*3{Enter}{Enter}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  EXPECT_EQ(ev("W[12][1][6]").asString(), "6.00");
}

// Over a touch window with an edit object the number goes as plain text.
TEST_F(Calculator, HandsPlainNumbersToATouchWindow) {
  dbf::Structure s;
  for (const char* f : {"06", "A1", "07", "0702", "0711", "A3", "C2"})
    s.push_back(dbf::charField(std::string("STCH") + f, 40));
  for (const char* f : {"B11", "B12", "B13", "B14"}) s.push_back(dbf::numField(std::string("STCH") + f, 3));
  dbf::Table::create(dir + "TCH.DBF", s);
  {
    dbf::Table t(dir + "TCH.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    for (auto [f, v] : {std::pair{"06", "CASA"},
                        {"A1", "D"},
                        {"07", "CANT"},
                        {"0702", "Edit "},
                        {"A3", "D"},
                        {"C2", "Q := Q + ALLTRIM(o:otext[1]) + '|'"}})
      t.putString(size_t(t.fieldIndex(std::string("STCH") + f)), v);
    t.putNumber(size_t(t.fieldIndex("STCHB13")), 2);
    t.putNumber(size_t(t.fieldIndex("STCHB14")), 20);
    t.close();
  }
  ev("Z_NEWALIAS('tch', '" + dir + "', 'TCH', 'Ecran tactil')");
  rt.declarePublic("Q", Value::string(""));
  rt.declarePublic("W");
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F9, "", frame::block(rt, "{|| Z_CALCULATOR()}")));
  ev("W := Z_NEWTOUCHW('', 1, 0, 23, 79, 'Casa', NIL, ZT_READTOUCHWDESCR('tch', 'CASA'), {.F., .T., .T.})");
  vt->type("{F9}C100+{Enter}{Enter}{Enter}{F9}C5/2{Enter}{Enter}{Enter}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  EXPECT_EQ(rt.getVar("Q").asString(), "100|2.5|");
}

TEST_F(Calculator, OutsideAFieldEnterDoesNotClose) {
  size_t before = tones();
  EXPECT_TRUE(calc("2{Enter}{Esc}").isNil()) << "Enter with nothing pending is no key here";
  EXPECT_EQ(tones() - before, 1u);
  EXPECT_EQ(typedText(), "");
}

}  // namespace
