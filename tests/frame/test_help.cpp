// The F1 help pages of the filter kinds and the pick lists that type the
// chosen value into the calling window.
#include <gtest/gtest.h>

#include "frame/help.h"
#include "menu_fixture.h"

namespace screentest {
namespace {

// Checks help pages that are only shown and dismissed, and pick lists that also queue the chosen
// value as keystrokes for the window they were asked from. The keys are queued first, then the
// script expression runs and consumes them. Its logical result, the screens in `shots` and the
// codes from `typedAhead()` are compared with a table of cases. The pick list cases need a calling
// window, opened by `caller()` and removed by `leaveCaller()`, which share the script variable CW.
class Helps : public MenuTest {
 protected:
  // The keys must be queued before the evaluation, since the expression does not return until the
  // page or list is answered. Clearing `shots` makes `shots[0]` the first screen of this call.
  Value call(const std::string& keys, const std::string& expr) {
    shots.clear();
    vt->type(keys);
    return ev(expr);
  }
  // A window of the given kind that the pick lists are asked from.
  void caller(const char* kind) {
    ev(std::string("CW := Z_NEWWINDOW('") + kind + "', 2, 0, 20, 79), Z_CREATEWINDOW(CW), Z_ACTWINDOW(CW)");
  }
  void leaveCaller() { ev("Z_DEACTWINDOW(), Z_DESTROYWINDOW(CW)"); }
};

TEST_F(Helps, FilterHelpPagesAtTheirPlace) {
  const std::string arrow = std::string(8, '\xC4') + ">";
  struct Case {
    const char* expr;
    const char* title;
    std::vector<std::string> shows;
    std::vector<std::string> hides;
  } cases[] = {
      {"Z_HDOT(3, 5, {'Cod'})", "SELECTARE DUPA MODEL", {"\"A.9.\"", "AX91C   " + arrow + "  AX91C", "    XX92C"}, {}},
      {"Z_HCAR(3, 5, {'Cod'})", "SELECTARE DUPA MODEL", {"*  - oricare caracter", "#  - oricare", "3021  "}, {"~"}},
      {"Z_HCAR(3, 5, {'Cod'}, .T.)", "SELECTARE DUPA MODEL", {"~  - numai cheile de ultim nivel", "\"30~\""}, {}},
      {"Z_HDATE(3, 5, {'Data'})", "SELECTARE DATA", {"02/12/90", "../12/90", "...../90", "\"../12\""}, {}},
      {"Z_HNUM(3, 5, {'Suma'})", "SELECTARE NUMAR", {"=100", "#100", ">100", "<100"}, {}},
      {"Z_HEQNE(3, 5, {'Den'})", "SELECTARE DUPA CONDITIE", {"\"=SURUB\"", "SURUB      " + arrow}, {}},
      {"Z_HCODE(3, 5, {'Cod'})", "SELECTARE COD SAU NUME", {"\"ALB\"", "ALBASTRU   " + arrow}, {}},
      {"Z_HNAME(3, 5, {'Nume'})", "SELECTARE NUME", {"\"RES\"", "PRESA   " + arrow}, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_TRUE(call("{Esc}", c.expr).asBool());
    ASSERT_EQ(shots.size(), 1u);
    const Snapshot& s = shots[0];
    // The first two arguments place the frame: 3, 5 puts its top left corner at row 3, column 5,
    // with the title one row below.
    EXPECT_EQ(s.text[3][5], '\xDA');
    EXPECT_EQ(find(s, c.title).row, 4);
    for (auto& t : c.shows) EXPECT_TRUE(find(s, t).found()) << t;
    for (auto& t : c.hides) EXPECT_FALSE(find(s, t).found()) << t;
  }
}

TEST_F(Helps, YesNoListTypesTheLetter) {
  caller("f");
  // The title is the second argument if given, else the name in the array followed by " ?", else a
  // general text when both are NIL.
  struct Case {
    const char* keys;
    const char* args;
    bool chosen;
    std::vector<int> typed;
    const char* title;
  } cases[] = {
      {"d", "{'Platit'}, NIL", true, {537, 'D'}, "Platit ?"},
      {"n", "{'Platit'}, NIL", true, {537, 'N'}, "Platit ?"},
      {"{Down}{Enter}", "{'Platit'}, 'Achitat'", true, {537, 'N'}, "Achitat"},
      {"{Down}{Up}{Enter}", "NIL, NIL", true, {537, 'D'}, "Selectare DA sau NU"},
      {"{Esc}", "{'Platit'}, NIL", false, {}, "Platit ?"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(call(c.keys, std::string("Z_HLOGIC(5, 10, ") + c.args + ")").asBool(), c.chosen);
    EXPECT_EQ(typedAhead(), c.typed);
    ASSERT_FALSE(shots.empty());
    EXPECT_EQ(find(shots[0], " D - da ").row, 8);
    EXPECT_EQ(find(shots[0], " N - nu ").row, 9);
    EXPECT_EQ(find(shots[0], c.title).row, 6);
    // The calling window is active again.
    EXPECT_TRUE(ev("Z_ACTWINDOW() == CW").asBool());
  }
  leaveCaller();
}

TEST_F(Helps, ListTypesTheValueByTheCallingWindowsKind) {
  // An item holds the text shown, the value to type and, in fourth place, an optional shortcut
  // code. A number is typed as its digits, so 12 becomes '1', '2'.
  const char* choices = "{{'Lei', 'RON'}, {'Euro', 'EUR', NIL, ASC('e')}, {'Numar', 12}}";
  // The kind decides what is queued for the same choice: "f" gets 537 and the value, "g" also a
  // closing 13, and "o" nothing although the result is still true.
  struct Case {
    const char* kind;
    const char* keys;
    bool chosen;
    std::vector<int> typed;
  } cases[] = {
      {"f", "{Down}{Enter}", true, {537, 'E', 'U', 'R'}},
      {"g", "{Down}{Enter}", true, {537, 'E', 'U', 'R', 13}},
      {"o", "{Down}{Enter}", true, {}},
      {"f", "e", true, {537, 'E', 'U', 'R'}},  // a shortcut as first key
      {"f", "{End}{Enter}", true, {537, '1', '2'}},
      {"f", "{LeftDown 8,12}", true, {537, 'R', 'O', 'N'}},
      {"g", "{Esc}", false, {}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.keys);
    caller(c.kind);
    EXPECT_EQ(call(c.keys, std::string("Z_HLIST(5, 10, NIL, 'Moneda', ") + choices + ")").asBool(), c.chosen);
    EXPECT_EQ(typedAhead(), c.typed);
    EXPECT_EQ(find(shots[0], " Lei ").row, 8);
    leaveCaller();
  }
  // An empty list returns false without waiting for a key, so none is queued. The signal count
  // runs on, hence the difference.
  const size_t before = signals();
  EXPECT_FALSE(call("", "Z_HLIST(5, 10, NIL, 'Moneda', {})").asBool());
  EXPECT_EQ(signals() - before, 1u);
}

}  // namespace
}  // namespace screentest
