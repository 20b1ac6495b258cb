// Results the classic runtime gives and installations' forms rely on: pictures,
// number widths and reading, the string and alias edge cases, and the small
// functions of the classic library.
#include "fn_test_util.h"

namespace fntest {
namespace {

class Classic : public FnTest {};

TEST_F(Classic, NumberPicturesPlaceTheSignAndParenthesesNextToTheDigits) {
  table({
      {"TRANSFORM(-134.24, '@E 99,999.99')", "  -134,24"},
      {"TRANSFORM(-134.24, '99,999.99')", "  -134.24"},
      {"TRANSFORM(-1234.5, '999,999.99')", " -1,234.50"},
      {"TRANSFORM(-10, '$###,##9.99')", "$    -10.00"},
      {"TRANSFORM(-12345, '99,999')", "******"},
      {"TRANSFORM(-0.5, '99.99')", "-0.50"},
      {"TRANSFORM(1234.5, '@E 9,999.99')", "1.234,50"},
      // The parentheses take their room from the template.
      {"TRANSFORM(-1234, '@( 9999')", "(***)"},
      {"TRANSFORM(-1234, '@) 9999')", "(***)"},
      {"TRANSFORM(-123, '@( 9999')", "(123)"},
      {"TRANSFORM(-5, '@( 999')", "( 5)"},
      {"TRANSFORM(-5, '@) 999')", " (5)"},
      {"TRANSFORM(5, '@( 999')", "  5"},
      {"TRANSFORM(-10, '@)Z $###,##9.99')", "$    (10.00)"},
      {"TRANSFORM(-10, '@( $###,##9.99')", "(     10.00)"},
      {"TRANSFORM(0, '@)Z $###,##9.99')", "           "},
      {"TRANSFORM(-5, '@X 999')", "  5 DB"},
      {"TRANSFORM(5, '@C 999')", "  5 CR"},
      {"TRANSFORM(-5, '@B 999')", "-5 "},
      // No picture: the value as STR() shows it.
      {"TRANSFORM(100.2, NIL) == STR(100.2)", ".T."},
      {"TRANSFORM(100.2, '') == STR(100.2)", ".T."},
      {"TRANSFORM(-7, NIL)", "        -7"},
  });
}

TEST_F(Classic, TextLogicalAndDatePictures) {
  table({
      {"TRANSFORM('abcdef', '@! !lkm!')", "ABkmE"},
      {"TRANSFORM('abc', 'xx')", "ab"},
      {"TRANSFORM('abc', '@R! ,')", ",ABC"},
      {"TRANSFORM('1234567', '@R 999-9999')", "123-4567"},
      {"TRANSFORM('1234567', '999-9999')", "123-567 "},
      {"TRANSFORM('Hallo   ', '@Z')", "        "},
      {"TRANSFORM('abc', '@Z XX')", "  "},
      {"TRANSFORM(.F., 'X')", "X"},
      {"TRANSFORM(.F., 'Y')", "N"},
      {"TRANSFORM(.T., 'y')", "Y"},
      {"TRANSFORM(.T., 'L!')", "T!"},
      {"TRANSFORM(.F., '')", "F"},
      // A date keeps the SET DATE form under a template that is not a function.
      {"TRANSFORM(STOD('19920305'), '99.99.99')", "05/03/1992"},
      {"TRANSFORM(STOD('19920305'), '@E')", "05/03/1992"},
      {"STOD('1992 3 5')", "19920305"},
      {"STOD('        ')", "        "},
  });
  rt.settings.dateFormat = "yyyy.mm.dd";
  table({{"TRANSFORM(STOD('19920305'), '@E')", "05.03.1992"}, {"TRANSFORM(STOD('19920305'), '')", "1992.03.05"}});
  rt.settings.dateFormat = "mm-dd-yy";
  table({{"TRANSFORM(STOD('19920305'), '@E')", "05-03-92"}});
}

// The classic date formats have no month names: a run of three m's is a month of three digits,
// whatever the case of its letters, and the format is kept as it was written.
TEST_F(Classic, DateFormatsWithThreeLetterMonths) {
  table({
      {"SET(4, 'DD-Mmm-YY')", "dd/mm/yyyy"},
      {"SET(4)", "DD-Mmm-YY"},
      {"DTOC(STOD('20260315'))", "15-003-26"},
      {"DTOS(CTOD('15-003-26'))", "20260315"},
      {"DTOS(CTOD('15-3-26'))", "20260315"},
      {"DTOC(CTOD(''))", "  -   -  "},
      {"(__SETCENTURY(.T.), SET(4))", "DD-Mmm-YYYY"},
      {"DTOC(STOD('20260315'))", "15-003-2026"},
      {"(__SETCENTURY(.F.), SET(4))", "DD-Mmm-YY"},
      {"SET(4, 'yyyy.mmm.dd') + DTOC(STOD('19920305'))", "DD-Mmm-YY1992.003.05"},
      {"TRANSFORM(STOD('19920305'), '@E')", "05.03.1992"},
  });
}

TEST_F(Classic, NumberWidthsCarriedByOperatorsAndFunctions) {
  table({
      {"STR(-VAL('10'))", "       -10"},
      {"STR(-VAL('20.876'))", "       -20.876"},
      {"STR(-(MONTH(STOD('20260315'))))", "        -3"},
      {"STR(VAL('10'))", "10"},
      {"STR(ABS(VAL('-10')))", "        10"},
      {"STR(-999999999)", "-999999999"},
      {"STR(5000000000)", "5000000000"},
      {"STR(-5000000000)", "         -5000000000"},
      {"STR(-1234567890)", "         -1234567890"},
      {"STR(5000000000000000)", "    5000000000000000"},
      {"STR(10^25)", "10000000000000000000000000.00"},
      {"STR(10.50, -5)", "        11"},
      {"STR(10.50, 0)", "        11"},
      {"STR(10.5, -5, 1)", "        10.5"},
      {"STRZERO(10.50, -5)", "0000000011"},
      {"STRZERO(-3, -1)", "-000000003"},
  });
}

// A function's result is an expression's: at least ten integer positions plus its decimals,
// whatever the width of its argument; only VAL and a bare field keep their own.
TEST_F(Classic, AFunctionsResultHasTheWidthOfAnExpression) {
  // As an N 11,3 field reads.
  rt.setVar("AMOUNT", Value::number(-101.127, 7, 3));
  table({
      {"STR(ABS(VAL('-150')))", "       150"},
      {"STR(ABS(VAL('-12.50')))", "        12.50"},
      {"STR(ABS(AMOUNT))", "       101.127"},
      {"STR(AMOUNT)", "   -101.127"},
      {"STR(VAL('-150'))", "-150"},
      {"STR(VAL('-12.50'))", "-12.50"},
      {"STR(MAX(AMOUNT, -500))", "      -101.127"},
      {"STR(MIN(VAL('7'), VAL('30')))", "         7"},
      {"STR(MAX(VAL('7.5'), 1))", "         7.5"},
      {"STR(ROUND(AMOUNT, 1))", "      -101.1"},
      {"STR(INT(AMOUNT))", "      -101"},
      {"STR(ABS(AMOUNT), 8, 2)", "  101.13"},
      // Dates are not numbers: MAX gives the later one as it is.
      {"DTOS(MAX(STOD('20260301'), STOD('20260215')))", "20260301"},
  });
}

// A word that ends exactly at the width is broken after one blank; the blanks after it begin
// the next line, so every byte of the text belongs to a line and the four functions agree.
TEST_F(Classic, AWordEndingAtTheWidthKeepsTheBlanksThatFollowIt) {
  table({
      {"MLCTOPOS('A message  from our me', 9, 2, 0)", "        11"},
      {"MLCTOPOS('A message  from our me', 9, 2, 2)", "        13"},
      {"MEMOLINE('A message  from our me', 9, 2)", " from our"},
      {"MEMOLINE('A message  from our me', 9, 3)", "me       "},
      {"MEMOLINE('Paid in full.  Thank you for your order', 13, 2)", " Thank you   "},
      {"MLCOUNT('Paid in full.  Thank you for your order', 13)", "         4"},
      {"MLPOS('Paid in full.  Thank you for your order', 13, 2)", "        15"},
      {"MLCTOPOS('Paid in full.  Thank you for your order', 13, 2, 0)", "        15"},
      {"MEMOLINE('Paid in full.  Thank you for your order', 13, 3)", "for your     "},
      {"MEMOLINE('aaaaa   bbb', 5, 2)", "  bbb"},
      {"MLCOUNT('aaaaa   bbb', 5)", "         2"},
      // One blank after a full line is its break, the line end after it too.
      {"MEMOLINE('aaaaa bbb', 5, 2)", "bbb  "},
      {"MLCOUNT('aaaaa ' + CHR(13) + CHR(10) + 'bbb', 5)", "         2"},
      // Blanks before a word that does not fit stay on their line.
      {"MEMOLINE('ab   cdefg', 6, 1) + '|' + MEMOLINE('ab   cdefg', 6, 2)", "ab    |cdefg "},
  });
}

// INT of a whole number written in the text is that number as it was: a division by
// another one is reduced as theirs is.
TEST_F(Classic, IntOfAWholeNumberIsThatNumber) {
  table({
      {"INT(50) / 5", "        10"},
      {"50 / 5", "        10"},
      {"INT(5000000000) / 100000", "     50000"},
      {"INT(INT(-42)) / 6", "        -7"},
      {"STR(INT(50) / 5)", "        10"},
      {"INT(50)", "        50"},
      // Not whole, not exact, or not written in the text: a division that runs.
      {"INT(50.7) / 5", "        10.00"},
      {"INT(12) / 5", "         2.40"},
      {"(N := 50, INT(N) / 5)", "        10.00"},
  });
}

// "@B" left-justifies a negative number inside its parentheses too, "(" or ")" alike.
TEST_F(Classic, LeftJustifiedNumbersInParentheses) {
  table({
      {"TRANSFORM(-1234, '@B(')", "(1234)     "},
      {"TRANSFORM(-1234.5, '@B( 999,999.99')", "(1,234.50) "},
      {"TRANSFORM(-5, '@B( 999')", "(5) "},
      {"TRANSFORM(-1234, '@B)')", "(1234)     "},
      {"TRANSFORM(-5, '@(B 999')", "(5) "},
      {"TRANSFORM(1234, '@B(')", "1234      "},
      {"TRANSFORM(-5, '@( 999')", "( 5)"},
      {"TRANSFORM(-12345, '@B( 9999')", "(***)"},
  });
}

TEST_F(Classic, NumbersAreReadToTheLastDigitTheDoubleHolds) {
  table({
      {"VAL('2.000000000000001')", "2.000000000000001"},
      {"STR(VAL('2.000000000000001'), 20, 15)", "   2.000000000000001"},
      {"STR(4503599627370497, 20)", "    4503599627370497"},
      {"STR(2.675, 10, 2)", "      2.68"},
      {"STR(1.005, 10, 2)", "      1.01"},
      {"STR(VAL(CHR(13) + CHR(10) + ' 42'), 3)", " 42"},
      {"VAL(CHR(9) + '-7.5') * 2", "       -15.0"},
  });
}

TEST_F(Classic, StringAndAliasEdgeCases) {
  table({
      {"STUFF('ABCDEF', -2, -5, 'xyz')", "ABCDEFxyz"},
      {"STUFF('ABCDEF', 2, -1, 'x')", "Ax"},
      {"STUFF('ABCDEF', 0, 2, 'x')", "xCDEF"},
      {"STUFF('ABCDEF', 3, 2, '')", "ABEF"},
  });
  // An area number before "->" is an alias, not a syntax error.
  for (const char* e : {"200->(EOF())", "1->NAME"}) EXPECT_EQ(eval(e).rfind("E7/", 0), std::string::npos) << e;
}

// The edge arguments of the padding and array functions: lengths, positions and counts out of
// range change nothing outside the array and raise nothing; a position below 1 is the first.
TEST_F(Classic, PaddingAndArrayEdgeArguments) {
  table({
      {"PADR('abc', -3) + PADL('abc', 0) + PADC('abc', -1)", ""},
      {"PADR('abc', 2.9)", "ab"},
      {"PADL('abc', 2)", "ab"},
      {"PADC('ab', 5, '*')", "*ab**"},
      {"PADR('abc', 5, '')", "abc  "},
      {"PADR('abc', 5, 'xy')", "abcxx"},
      {"PADL(12.5, 6)", "  12.5"},
      {"PADL(-VAL('10'), 5, '0')", "00-10"},
      {"PADR(STOD('20260315'), 12, '.')", "15/03/2026.."},
      {"PADR(.T., 4) + PADL(NIL, 4) + PADC({1}, 4)", ""},
      {"PADR('abc', '5')", ""},
      {"AFILL({1, 2, 3, 4, 5}, 0, 4)", "{1, 2, 3, 0, 0}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, 0)", "{0, 0, 0, 0, 0}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, -2, 2)", "{0, 0, 3, 4, 5}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, 9)", "{1, 2, 3, 4, 5}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, 2, -1)", "{1, 2, 3, 4, 5}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, 2, 0)", "{1, 2, 3, 4, 5}"},
      {"AFILL({1, 2, 3, 4, 5}, 0, 2, 99)", "{1, 0, 0, 0, 0}"},
      {"AFILL({}, 0)", "{}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 2, 5, 2)", "{7, 2, 3, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 0, 2)", "{1, 2, 9, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 9)", "{7, 8, 9, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 1, -1)", "{7, 8, 9, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 1, 2, 0)", "{1, 2, 9, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 1, 2, -3)", "{1, 2, 9, 10}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 1, 9, 3)", "{7, 8, 1, 2}"},
      {"ACOPY({1, 2, 3}, {7, 8, 9, 10}, 1, 2, 9)", "{7, 8, 9, 10}"},
      {"(A := {1, 2, 3, 4}, ACOPY(A, A, 1, 3, 2))", "{1, 1, 2, 3}"},
      // A block answering anything but .T. keeps the pair as it is (the sort is stable).
      {"ASORT({3, 1, 2}, , , {|x, y| NIL})", "{3, 1, 2}"},
      {"ASORT({3, 1, 2}, , , {|x, y| 1})", "{3, 1, 2}"},
      {"ASORT({3, 1, 2}, , , {|x, y| x > y})", "{3, 2, 1}"},
      {"ASORT({3, 1, 2, 0}, 2)", "{3, 0, 1, 2}"},
      {"ASORT({3, 1, 2, 0}, 0)", "{0, 1, 2, 3}"},
      {"ASORT({3, 1, 2, 0}, 9)", "{3, 1, 2, 0}"},
      {"ASORT({3, 1, 2, 0}, 2, -1)", "{3, 1, 2, 0}"},
      {"ASORT({3, 1, 2, 0}, 1, 2)", "{1, 3, 2, 0}"},
      {"ASORT({'b', 2, .T., NIL, 'a'})", "{NIL, .T., 2, a, b}"},
      // An array is found only as the same array, not as one with equal elements.
      {"(X := {1}, ASCAN({{1}, X}, X))", "         2"},
      {"ASCAN({{1}, {1}}, {1})", "         0"},
      {"ASCAN({1, '1', 1}, '1')", "         2"},
      {"ASCAN({1, 2, 3}, 3, 0, 9)", "         3"},
      {"ASCAN({1, 2, 3}, 1, 2)", "         0"},
      {"ASCAN({1, 2, 3}, 3, 1, -1)", "         0"},
      {"ADEL({1, 2, 3}, 0)", "{1, 2, 3}"},
      {"ADEL({1, 2, 3}, 4)", "{1, 2, 3}"},
      {"ADEL({1, 2, 3}, -1)", "{1, 2, 3}"},
      {"ADEL({1, 2, 3}, 'x')", "{1, 2, 3}"},
      {"ADEL({1, 2, 3}, 1)", "{2, 3, NIL}"},
      {"AINS({1, 2, 3}, 0)", "{1, 2, 3}"},
      {"AINS({1, 2, 3}, 4)", "{1, 2, 3}"},
      {"AINS({1, 2, 3}, 3)", "{1, 2, NIL}"},
      {"AINS({1, 2, 3}, 1.9)", "{NIL, 1, 2}"},
      {"ARRAY(0)", "{}"},
      {"ARRAY(2, 0)", "{{}, {}}"},
      {"ARRAY(2.7)", "{NIL, NIL}"},
      {"ARRAY(0, 5)", "{}"},
      {"ARRAY()", "NIL"},
      // A negative or non-numeric dimension is the classic bound error.
      {"ARRAY(-1)", "E2/1131"},
      {"ARRAY(2, -1)", "E2/1131"},
      {"ARRAY('2')", "E2/1131"},
  });
}

TEST_F(Classic, LibraryFunctionsOfTheClassicRuntime) {
  table({
      {"SOUNDEX('Robert')", "R163"},
      {"SOUNDEX('Rupert')", "R163"},
      {"SOUNDEX('Tymczak')", "T522"},
      {"SOUNDEX('Pfister')", "P236"},
      {"SOUNDEX('Ashcraft')", "A261"},
      {"SOUNDEX('lee')", "L000"},
      {"SOUNDEX('')", "0000"},
      {"SECS('01:02:03')", "      3723"},
      {"TSTRING(3723)", "01:02:03"},
      {"ELAPTIME('10:00:00', '11:30:15')", "01:30:15"},
      {"ELAPTIME('23:00:00', '01:30:00')", "02:30:00"},
      {"AMPM('09:15:00')", "09:15:00 am"},
      {"AMPM('12:30:00')", "12:30:00 pm"},
      {"AMPM('13:05:00')", " 1:05:00 pm"},
      {"DAYS(200000)", "         2"},
      {"NATIONMSG(3)", "Page No."},
      {"NATIONMSG(12)", "Y/N"},
      {"NATIONMSG(99)", ""},
      {"ISAFFIRM('yes')", ".T."},
      {"ISAFFIRM('N')", ".F."},
      {"ISNEGATIVE('no')", ".T."},
      {"LENNUM(-12.5)", "         5"},
      {"LENNUM(100)", "         3"},
      {"FKLABEL(12)", "F12"},
      {"FKLABEL(41)", ""},
      {"FKMAX()", "        40"},
      {"MLCTOPOS('abcdef', 10, 1, 3)", "         4"},
      {"MLCTOPOS('abc', 10, 5, 0)", "         4"},
  });
}

}  // namespace
}  // namespace fntest
