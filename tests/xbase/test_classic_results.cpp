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

TEST_F(Classic, NumberWidthsCarriedByOperatorsAndFunctions) {
  table({
      {"STR(-VAL('10'))", "       -10"},
      {"STR(-VAL('20.876'))", "       -20.876"},
      {"STR(-(MONTH(STOD('20260315'))))", "        -3"},
      {"STR(VAL('10'))", "10"},
      {"STR(ABS(VAL('-10')))", " 10"},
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
