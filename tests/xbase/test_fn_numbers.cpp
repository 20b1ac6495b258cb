// Numeric functions and the number-text conversions STR, STRZERO and VAL:
// values and the display width and decimals of the results.
#include "fn_test_util.h"

using namespace fntest;

namespace {

class Numbers : public FnTest {};

TEST_F(Numbers, RoundingAndIntegerParts) {
  table({
      // ROUND's result has the decimals asked for and the default width.
      {"ROUND(123.456, 2)", "       123.46"},
      {"ROUND(2.675, 2)", "         2.68"},  // binary 2.67499.. still rounds up
      {"ROUND(1.005, 2)", "         1.01"},
      {"ROUND(-2.5, 0)", "        -3"},  // halves go away from zero
      {"ROUND(2.5, 0)", "         3"},
      {"ROUND(-0.4, 0)", "         0"},  // no negative zero
      {"ROUND(1250, -2)", "      1300"},
      {"ROUND(5, 3)", "         5.000"},
      {"INT(3.7)", "         3"},
      {"INT(-3.7)", "        -3"},
      {"INT(-0.5)", "         0"},
      {"ABS(-5)", "         5"},
      {"ABS(5 - 7.25)", "         2.25"},  // keeps the decimals
  });
}

TEST_F(Numbers, ModTakesTheSignOfTheDivisor) {
  table({
      {"MOD(7, 3)", "         1.00"},  // the SET DECIMALS count
      {"MOD(-7, 3)", "         2.00"},
      {"MOD(7, -3)", "        -2.00"},
      {"MOD(-7, -3)", "        -1.00"},
      {"MOD(-6, 3)", "         0.00"},
      {"MOD(5.5, 2)", "         1.50"},
      {"MOD(5, 0)", "E5/1341"},
  });
}

TEST_F(Numbers, MaxMinOfNumbersAndDates) {
  table({
      {"MAX(1, 2)", "         2"},
      {"MIN(1, 2)", "         1"},
      {"MAX(-1.5, -2)", "        -1.5"},
      {"MAX(STOD('20240101'), STOD('20231231'))", "20240101"},
      {"MIN(STOD('20240101'), STOD('20231231'))", "20231231"},
      {"MAX(1, 'a')", "E1/1093"},
      {"MIN(STOD('20240101'), 1)", "E1/1092"},
  });
}

TEST_F(Numbers, TranscendentalsUseTheDecimalsSetting) {
  table({
      {"SQRT(16)", "         4.00"},
      {"SQRT(2)", "         1.41"},
      {"SQRT(-4)", "         0.00"},
      {"EXP(0)", "         1.00"},
      {"LOG(EXP(2))", "         2.00"},
      {"LOG(0)", std::string(23, '*')},  // an overflow shows as asterisks
  });
  rt.settings.decimals = 4;
  EXPECT_EQ(eval("SQRT(2)"), "         1.4142");
}

TEST_F(Numbers, WrongArgumentTypes) {
  table({
      {"ROUND('1', 2)", "E1/1094"},
      {"INT('1')", "E1/1090"},
      {"ABS(NIL)", "E1/1089"},
      {"MOD('a', 1)", "E1/1085"},
      {"SQRT('4')", "E1/1097"},
      {"EXP('1')", "E1/1096"},
      {"LOG('1')", "E1/1095"},
      {"STR('1')", "E1/1099"},
      {"STR(1, 'a')", "E1/1099"},
      {"STRZERO('1', 3)", "E1/1099"},
      {"VAL(1)", "E1/1098"},
  });
}

TEST_F(Numbers, StrLengthsDecimalsAndOverflow) {
  table({
      {"STR(5)", "         5"},                      // expressions: 10 digits
      {"STR(123.456)", "       123.456"},            // a decimal literal: 10 integer positions
      {"STR(1/3)", "         0.33"},                 // division: the decimals setting
      {"STR(10000000000)", "         10000000000"},  // 20 digits from 10^10 up
      {"STR(3.7, 5)", "    4"},                      // a length alone means no decimals
      {"STR(2.5, 3)", "  3"},
      {"STR(-2.5, 3)", " -3"},
      {"STR(3.14159, 6, 2)", "  3.14"},
      {"STR(10/4, 10, 3)", "     2.500"},
      {"STR(3.14159, 4, 3)", "****"},  // decimals never give way to the length
      {"STR(123.456, 5, 3)", "*****"},
      {"STR(12345.6, 4, 1)", "****"},  // the integer part never does
      {"STR(12345, 3)", "***"},
      {"STR(-5, 2)", "-5"},
      {"STR(-5, 1)", "*"},
      {"STR(5, 0)", "         5"},  // no usable length: the display form
      {"STR(7, , 2)", "         7.00"},
      {"STR(ROUND(123.456, 1))", "       123.5"},
      {"STR(INT(123.456))", "       123"},
      {"STRZERO(5, 4)", "0005"},
      {"STRZERO(-5, 4)", "-005"},
      {"STRZERO(3.5, 6, 2)", "003.50"},
      {"STRZERO(12345, 3)", "***"},
      {"STRZERO(42)", "0000000042"},
  });
}

TEST_F(Numbers, ValKeepsTheDecimalsWritten) {
  table({
      {"VAL('12.50')", "12.50"},  // the width of the text
      {"VAL('12.5')", "12.5"},
      {"VAL('1234567')", "1234567"},
      {"VAL('  -7')", "  -7"},
      {"VAL('+8')", " 8"},
      {"VAL('.5')", "0.5"},
      {"VAL('-.25')", "-0.25"},  // never narrower than what it shows
      {"VAL('3.')", " 3"},
      {"VAL('12abc')", "   12"},  // stops at the first other character
      {"VAL('1,5')", "  1"},
      {"VAL('1e3')", "  1"},
      {"VAL('abc')", "  0"},
      {"VAL('')", "         0"},  // no text to take a width from
      {"VAL('-')", "0"},
      {"VAL('- 5')", "  0"},
      {"VAL('12.345') * 2", "        24.690"},  // the decimals carry into arithmetic
  });
}

}  // namespace
