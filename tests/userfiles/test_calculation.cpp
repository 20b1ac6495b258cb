// The calculation of a record's fields from their formulas, the messages of
// its error fields and the combination of an input's checks.
#include "ops_fixture.h"
#include "userfiles/salcalc.h"
#include "userfiles/salscr.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Calculation : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    noScreenWaits();
  }
};

// Each case stores its formulas and its FINI, opens the record afresh and calculates with 'C'. The
// first member of an entry is the value of U3A1 it serves, the second its formula; "~" stands for
// the values no other entry serves.
TEST_F(Calculation, ChoosesTheFormulaOfTheCondition) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> formulas;
    std::string condition;  // U3A1
    std::string init;       // FINI of U3N
    double expected;        // U3N, 5 before
    std::string message;    // shown, or MESAJEROARE's answer
  };
  // The 3.02 is 1.005 * 3 = 3.015 rounded to two decimals. In binary the product falls just below
  // 3.015, so rounding the bare double would give 3.01; the case holds the calculation to decimal
  // rounding. Where 5 is expected, the formula must not have changed the field.
  const std::vector<Case> cases = {
      {"the entry of the value", {{"AB", "10"}, {"~", "99"}}, "AB", "", 10, ""},
      {"the catch-all entry when none is the value's", {{"AB", "10"}, {"~", "99"}}, "XY", "", 99, ""},
      {"an entry without formula keeps the value", {{"AB", ""}, {"~", "99"}}, "AB", "", 5, ""},
      {"NIL falls back on the initialisation", {{"AB", "NIL"}}, "AB", "7", 7, ""},
      {"NIL twice gives the blank", {{"AB", "NIL"}}, "AB", "", 0, ""},
      {"numbers rounded to the decimals", {{"~", "1.005 * 3"}}, "AB", "", 3.02, ""},
      {"a value of another type is refused", {{"~", "'x'"}}, "AB", "", 5, "U3N - tip cimp # tip valoare"},
      {"no entry applies", {{"AB", "10"}}, "XY", "", 5, "*** U3N fara frm. de calcul adecvat"},
      {"no formulas at all", {}, "XY", "", 5, ""},
      {"an entry beginning with the value", {{"AB", "10"}, {"~", "99"}}, "AB", "", 10, ""},
      {"a longer entry is another value's", {{"AB", "10"}, {"~", "99"}}, "A", "", 99, ""},
      {"nor does it apply alone", {{"AB", "10"}}, "A", "", 5, "*** U3N fara frm. de calcul adecvat"},
      {"an empty value takes the first entry", {{"AB", "10"}, {"~", "99"}}, "", "", 10, ""},
  };
  setField("U3N", "COND", "U3A1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setFormulas("U3N", c.formulas);
    setField("U3N", "FINI", c.init);
    messages.clear();
    onRecord("AAAA001");
    SalBuffer buffer(rt);
    salRead(rt);
    // Padded to the four characters of the field, as a stored value is: "A" arrives as "A" and
    // three blanks and must not be taken for the entry "AB".
    rt.setVar("U3A1", Value::string(frame::padded(c.condition, 4)));
    // Set after salRead, which loads the record's own number into U3N. The 5 then shows whether
    // the calculation assigned anything.
    rt.setVar("U3N", Value::number(5));
    noFormulaInit(rt, 8);
    salCalc1(rt, 'C');
    EXPECT_NEAR(rt.getVar("U3N").asNumber(), c.expected, 1e-9);
    // A text shown during the calculation is in messages. With none shown, the answer of
    // mesajEroare is compared, as for a field whose entries do not fit the value.
    const std::string said = messages.empty() ? mesajEroare(rt, true) : messages[0];
    EXPECT_EQ(said, c.message);
    xdb::workAreas(rt).closeAll();
  }
}

TEST_F(Calculation, RecalculationLeavesTypedFieldsAndStartsAfterAField) {
  setFormulas("U3A21", {{"~", "'calculat'"}});
  setFormulas("U3N", {{"~", "42"}});
  onRecord("AAAA001");
  SalBuffer buffer(rt);
  salRead(rt);
  // U3A21 is typed in record window 1 ("M"): a recalculation keeps it.
  salCalc1(rt, 'R');
  EXPECT_EQ(std::string(xb::rtrim(rt.getVar("U3A21").asString())), "unu");
  EXPECT_EQ(rt.getVar("U3N").asNumber(), 42);
  // After the field just left only the following ones are computed.
  rt.setVar("U3N", Value::number(0));
  // Starting after U3N leaves U3N itself out, so the 0 stays; starting after U3A2 takes in both
  // U3A21 and U3N. 'C' also overwrites the typed U3A21, which 'R' kept.
  salCalc1(rt, 'C', "U3N");
  EXPECT_EQ(rt.getVar("U3N").asNumber(), 0);
  salCalc1(rt, 'C', "U3A2");
  EXPECT_EQ(rt.getVar("U3A21").asString(), frame::padded("calculat", 20));
  EXPECT_EQ(rt.getVar("U3N").asNumber(), 42);
}

// The stars opening a text give its level, and a text without stars is answered with three. With
// false mesajEroare gives the gravest text alone; with true it joins the texts by ";" from the
// gravest down, whatever their fields' order: "* nota" in U3Z1 comes after "** avertisment" in
// U3Z2.
TEST_F(Calculation, MessagesByLevel) {
  addField("U3Z1", "C", 30);
  addField("U3Z2", "T", 30);
  addField("U3Z3X", "C", 30);
  struct Case {
    std::string z1, z2, z3, first, all;
  };
  const std::vector<Case> cases = {
      {"** avertisment", "*** eroare", "", "*** eroare", "*** eroare;** avertisment"},
      {"* nota", "** avertisment", "", "** avertisment", "** avertisment;* nota"},
      {"fara stea", "", "", "*** fara stea", "*** fara stea"},
      {"", "", "* nota", "* nota", "* nota"},
      {"", "", "", "", ""},
  };
  onRecord("AAAA001");
  SalBuffer buffer(rt);
  for (const Case& c : cases) {
    rt.setVar("U3Z1", Value::string(c.z1));
    rt.setVar("U3Z2", Value::string(c.z2));
    rt.setVar("U3Z3X", Value::string(c.z3));
    noFormulaInit(rt, 9);
    EXPECT_EQ(mesajEroare(rt, false), c.first) << c.z1 << "|" << c.z2;
    EXPECT_EQ(mesajEroare(rt, true), c.all) << c.z1 << "|" << c.z2;
  }
  // A field without a usable formula is the whole answer.
  noFormulaMark(rt, 6, true);  // U3A1 U3A2 U3A21 U3D U3M U3N ...
  EXPECT_EQ(mesajEroare(rt, true), "*** U3N fara frm. de calcul adecvat");
  // The level must match exactly: "*** a" is of level 3 and not also of level 2. A text without
  // stars is not of level 1.
  const std::vector<std::tuple<int, std::string, bool>> levels = {
      {3, "*** a", true}, {2, "*** a", false}, {2, "** a", true}, {1, "** a", false}, {1, "* a", true}, {1, "a", false}};
  for (auto& [level, m, is] : levels) EXPECT_EQ(nivelErr(level, m), is) << level << " " << m;
}

// The "~" in the operator holds the formula's place, so ".AND.~" evaluates the own check first and
// "~.AND." the formula first. The second check is skipped once the first decides: a false own
// check under ".AND.~" leaves the order "o". An empty operator leaves the own check alone to
// decide.
TEST_F(Calculation, CombinesTheOwnCheckWithTheFormula) {
  struct Case {
    std::string op;
    bool own, formula, result;
    std::string order;  // the checks evaluated, in order
  };
  const std::vector<Case> cases = {
      {".AND.~", true, false, false, "of"},  {".AND.~", false, true, false, "o"},
      {".OR.~", false, true, true, "of"},    {".OR.~", true, false, true, "o"},
      {"~.AND.", true, false, false, "f"},   {"~.AND.", true, true, true, "fo"},
      {"~.OR.", true, false, true, "fo"},    {"~.OR.", false, false, false, "fo"},
      {"", false, true, false, "o"},
  };
  std::string order;
  // The function notes its "f" when the block is evaluated, not when evalText compiles it, so
  // order shows what valGet really ran.
  rt.registerFunction("FORMULA_T", [&](xb::Runtime&, xb::Args& a) {
    order += "f";
    return a[0];
  });
  for (const Case& c : cases) {
    order.clear();
    const Value formula = rt.evalText(std::string("{|| FORMULA_T(") + (c.formula ? ".T." : ".F.") + ")}");
    const bool r = valGet(
        rt,
        [&] {
          order += "o";
          return c.own;
        },
        c.op, formula);
    EXPECT_EQ(r, c.result) << c.op << " " << c.own << c.formula;
    EXPECT_EQ(order, c.order) << c.op << " " << c.own << c.formula;
  }
}

}  // namespace
}  // namespace userfilestest
