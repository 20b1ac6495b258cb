// Numbers as the classic xBase runtime displays them, and the calls and
// type tests scripts rely on: each case is an expression and what "?" shows.
#include "fn_test_util.h"
#include "xbase/display.h"

namespace fntest {
namespace {

class DisplayRules : public FnTest {
 protected:
  std::string shown(const std::string& text) {
    try {
      return displayText(rt.evalText(text), rt.settings);
    } catch (XbError& e) {
      return "E" + std::to_string(e.err->genCode) + "/" + std::to_string(e.err->subCode);
    }
  }
};

TEST_F(DisplayRules, NumbersShowAsTheClassicRuntime) {
  const std::vector<Case> cases = {
      // A decimal literal has ten integer positions, the sign among them.
      {"7.25", "         7.25"},
      {"LEN(STR(2.75))", "        13"},
      {"-0.125", "        -0.125"},
      {"LEN(STR(-0.125))", "        14"},
      {"TRANSFORM(3.25, '')", "         3.25"},
      {"TRANSFORM(3.25, '@E')", "         3,25"},
      {"ABS(-7.25)", "         7.25"},
      {"MAX(7.25, 1)", "         7.25"},
      {"MIN(2, 7.25)", "         2"},
      // Integers written in the text that divide exactly are reduced to an integer;
      // a division that runs carries SET DECIMALS decimals, exact or not.
      {"9 / 3", "         3"},
      {"10 / 4", "         2.50"},
      {"7.5 / 2.5", "         3.00"},
      {"(N := 9, N / 3)", "         3.00"},
      {"(X := 10, X -= 3, X *= 2, X /= 7, X)", "         2.00"},
      {"(X := 10, X -= 3, X *= 2, X)", "        14"},
      // MOD() carries SET DECIMALS decimals; % of two integers is an integer.
      {"MOD(10, 4)", "         2.00"},
      {"10 % 4", "         2"},
      {"10.5 % 4", "         2.50"},
      {"DESCEND(2.5)", "        -2.50"},
      // VAL: the width of the text, the decimals after its first point, no exponents.
      {"VAL('7')", "7"},
      {"VAL('7.250')", "7.250"},
      {"VAL('1.5e3')", "1.500"},
      // A value that does not fit is stars: decimals are never dropped to fit.
      {"STR(999.995, 6, 2)", "******"},
      {"STR(999.994, 6, 2)", "999.99"},
      // Digits past the sixteenth significant one show as zeros.
      {"STR(0.1 + 0.7, 20, 18)", "0.799999999999999900"},
      {"STR(1/3, 20, 18)", "0.333333333333333300"},
      {"STR(2^60, 20)", " 1152921504606847000"},
      // "(" takes one of the template's positions, ")" follows it.
      {"TRANSFORM(-8, '@( 999')", "( 8)"},
      {"TRANSFORM(-8, '@) 999')", " (8)"},
      {"TRANSFORM(-123, '@( 999')", "(**)"},  // "(" takes a digit's place
      // @D lays a number in the slots of the date format.
      {"TRANSFORM(-12, '@D 9999')", "  /  / -12"},
  };
  for (auto& c : cases) EXPECT_EQ(shown(c.expr), c.want) << "expression: " << c.expr;
}

TEST_F(DisplayRules, MacroCallsAndTypeOfFailingExpressions) {
  rt.setVar("F", S("UPPER"));
  rt.setVar("G", S("NO_SUCH_FN"));
  rt.setVar("P", S("SUB"));
  rt.setVar("N", N(1));
  const std::vector<Case> cases = {
      // &name(args) and &name.(args) call the function the variable names.
      {"&F('abc')", "ABC"},
      {"&F.('abc')", "ABC"},
      {"&P.STR('abcdef', 2, 3)", "bcd"},
      {"&G(1)", "E12/1001"},
      // TYPE(): "UE" for a syntax error or an error when evaluated, "U" for an undefined name.
      {"TYPE('1 +')", "UE"},
      {"TYPE('N + \"a\"')", "UE"},
      {"TYPE('1 / {}')", "UE"},
      {"TYPE('UNDEFINED_NAME')", "U"},
      {"TYPE('NOALIAS->X')", "U"},
      {"TYPE('N + 1')", "N"},
      {"TYPE('&F.(\"x\")')", "UI"},
  };
  for (auto& c : cases) EXPECT_EQ(eval(c.expr), c.want) << "expression: " << c.expr;
}

}  // namespace
}  // namespace fntest
