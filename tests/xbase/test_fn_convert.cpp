// TRANSFORM and the picture language, the date conversions, VALTYPE and EMPTY.
#include "fn_test_util.h"
#include "xbase/picture.h"

using namespace fntest;

namespace {

// Checks how picture strings turn values into text and edited text back into values, along with
// date conversion, VALTYPE and EMPTY. The fixture tests evaluate expressions in a runtime and
// compare the displayed text or error code; some change its settings midway, which affects the
// lines after. The picture API tests call the C++ functions directly with their own Settings:
// parsePicture splits a picture into functions and template, editTemplate and editBuffer prepare a
// value for editing, acceptChar filters typed keys, and bufferValue converts the buffer back.
class Convert : public FnTest {};

// A number is rounded to the template's decimals and right-aligned in its positions. A comma ahead
// of the first digit gives way to the fill or the sign: -12.5 in '999,999.99' has a blank where
// the comma stands and the minus just before the 1. On overflow the commas become asterisks too,
// so '99,999' gives six.
TEST_F(Convert, NumberTemplates) {
  table({
      {"TRANSFORM(1234.5, '9999.99')", "1234.50"},
      {"TRANSFORM(1234.567, '9999')", "1235"},
      {"TRANSFORM(2.675, '9.99')", "2.68"},
      {"TRANSFORM(0.5, '999.99')", "  0.50"},
      {"TRANSFORM(0.5, '.99')", ".50"},
      {"TRANSFORM(0, '999')", "  0"},
      {"TRANSFORM(-12, '999')", "-12"},
      {"TRANSFORM(-0.001, '9.99')", "0.00"},  // rounds to zero: no sign
      {"TRANSFORM(123, '##,###')", "   123"},
      // thousands marks only after a digit
      {"TRANSFORM(1234.5, '999,999.99')", "  1,234.50"},
      {"TRANSFORM(12.5, '999,999.99')", "     12.50"},
      {"TRANSFORM(-12.5, '999,999.99')", "    -12.50"},
      {"TRANSFORM(-1234.5, '999,999.99')", " -1,234.50"},
      {"TRANSFORM(1234567.891, '999,999,999.99')", "  1,234,567.89"},
      // overflow: asterisks in the digit positions, the point kept
      {"TRANSFORM(12345, '999')", "***"},
      {"TRANSFORM(-123, '999')", "***"},  // the sign needs a position too
      {"TRANSFORM(12345.678, '999.99')", "***.**"},
      {"TRANSFORM(1234567, '99,999')", "******"},
      // fill characters
      {"TRANSFORM(42, '$$$$$')", "$$$42"},
      {"TRANSFORM(42, '*****.**')", "***42.00"},
      {"TRANSFORM(1234.5, '$$$,$$$.99')", "$$1,234.50"},
      {"TRANSFORM(12, '***,***')", "*****12"},
      {"TRANSFORM(5, '$999')", "$  5"},  // only $ positions show $
      {"TRANSFORM(5, '$$$,$$9.99')", "$$$$$$5.00"},
      {"TRANSFORM(-5, '$$$$9')", "$$$-5"},
      // literals are inserted between the digits of a number
      {"TRANSFORM(1234, '99-99')", "12-34"},
      {"TRANSFORM(1234, '@R 99-99')", "12-34"},
      {"TRANSFORM(5, '9999 lei')", "   5 lei"},
  });
}

// The bracket and CR/DB functions lengthen the result beyond the template: -42 with '@( 9999'
// fills four positions with "( 42" and adds the closing bracket. '@(' puts the opening bracket in
// the first position, '@)' next to the digits. @C marks only positive numbers and @X only negative
// ones, replacing the minus. Under @E, -1234567.5 overflows because its seven digits leave no
// position for the sign. Zeros added by @0 count as digits, so the comma in "0,042" stays.
TEST_F(Convert, NumberFunctions) {
  table({
      {"TRANSFORM(1234.5, '@E 999,999.99')", "  1.234,50"},
      {"TRANSFORM(1234567.5, '@E 9,999,999.99')", "1.234.567,50"},
      {"TRANSFORM(-1234567.5, '@E 9,999,999.99')", "*********,**"},
      {"TRANSFORM(1234.5, '@E')", "      1234,5"},
      {"TRANSFORM(0, '@Z 999.99')", "      "},
      {"TRANSFORM(0.001, '@Z 999.99')", "      "},  // zero once rounded
      {"TRANSFORM(5, '@Z 999')", "  5"},
      {"TRANSFORM(42, '@B 99999')", "42   "},
      {"TRANSFORM(-5, '@B')", "-5        "},
      {"TRANSFORM(-42, '@( 9999')", "( 42)"},
      {"TRANSFORM(-42, '@) 9999')", " (42)"},
      {"TRANSFORM(42, '@( 9999')", "  42"},
      {"TRANSFORM(-1234.5, '@(E 99,999.99')", "(1.234,50)"},
      {"TRANSFORM(42, '@C 999')", " 42 CR"},
      {"TRANSFORM(-42, '@C 999')", "-42"},
      {"TRANSFORM(-42, '@X 999')", " 42 DB"},
      {"TRANSFORM(42, '@X 999')", " 42"},
      {"TRANSFORM(42, '@L 99999')", "00042"},
      {"TRANSFORM(-42, '@L 99999')", "-0042"},
      {"TRANSFORM(42, '@0 9,999')", "0,042"},
      {"TRANSFORM(-42, '@BX 9999')", "42   DB"},
      // without a template: the display form of the number
      {"TRANSFORM(5, '')", "         5"},
      {"TRANSFORM(1234.5, '')", "      1234.5"},
      {"TRANSFORM(1/3, '')", "         0.33"},
      {"TRANSFORM(10000000000, '')", "         10000000000"},
  });
}

// Without @R a literal uses up a source character: '1234567' in '999-9999' loses its 4 to the
// dash, and the last position is left blank. With @R no character is lost, and when the source
// runs out the remaining literals still appear between blanks. @S cuts the finished text to its
// width.
TEST_F(Convert, StringTemplatesAndFunctions) {
  table({
      {"TRANSFORM('abc', '@!')", "ABC"},
      {"TRANSFORM('abcdef', '!!!')", "ABC"},  // the template sets the length
      {"TRANSFORM('abc', '!XX')", "Abc"},
      {"TRANSFORM('ab', 'XXXX') + '|'", "ab  |"},
      {"TRANSFORM('abc', '')", "abc"},
      {"TRANSFORM('abc', '@R')", "abc"},
      {"TRANSFORM('abc', '@X')", "abc"},
      {"TRANSFORM('a9', 'A9')", "a9"},  // input rules do not filter output
      // literals: inserted with @R, otherwise they take the character's place
      {"TRANSFORM('1234567', '@R 999-9999')", "123-4567"},
      {"TRANSFORM('1234567', '999-9999')", "123-567 "},
      {"TRANSFORM('f-abc', '!-!!!')", "F-ABC"},
      {"TRANSFORM('12345', '@R 999.99.99.9999')", "123.45.  .    "},
      {"TRANSFORM('abc', '@!R X-X-X')", "A-B-C"},
      {"TRANSFORM('ro', '@R (XX)')", "(ro)"},
      {"TRANSFORM('abcdef', '@S3')", "abc"},
      {"TRANSFORM('abcdef', '@S4 XXXXXX')", "abcd"},
      {"TRANSFORM('abc', '@!S10')", "ABC"},
  });
}

// Dates follow the date setting even when a digit template is given. In a logical's template,
// characters other than L and Y are copied as they stand, hence '[L]' gives "[T]".
TEST_F(Convert, DatesAndLogicals) {
  table({
      {"TRANSFORM(STOD('20240305'), '@D')", "05/03/2024"},
      {"TRANSFORM(STOD('20240305'), '')", "05/03/2024"},
      {"TRANSFORM(STOD('20240305'), '99/99/9999')", "05/03/2024"},
      {"TRANSFORM(STOD(''), '@D')", "  /  /    "},
      {"TRANSFORM(.T., '')", "T"},
      {"TRANSFORM(.F., 'L')", "F"},
      {"TRANSFORM(.T., 'Y')", "Y"},
      {"TRANSFORM(.F., 'Y')", "N"},
      {"TRANSFORM(.T., '@L')", "T"},
      {"TRANSFORM(.F., '!')", "!"},  // only L and Y take a logical
      {"TRANSFORM(.T., '[L]')", "[T]"},
      {"TRANSFORM(NIL, '')", ""},
      {"TRANSFORM({}, '')", "E1/1122"},
      {"TRANSFORM(1, 2)", "E1/1122"},
  });
  // American format: @E shows the British order, @D the format's own.
  rt.settings.dateFormat = "mm/dd/yy";
  EXPECT_EQ(eval("TRANSFORM(STOD('20240305'), '@D')"), "03/05/24");
  EXPECT_EQ(eval("TRANSFORM(STOD('20240305'), '@E')"), "05/03/24");
  // Turning the century on widens the year to four digits, while @E still puts the day first.
  rt.settings.setCentury(true);
  EXPECT_EQ(eval("TRANSFORM(STOD('20240305'), '@E')"), "05/03/2024");
}

// CTOD reads the day first under the initial settings. Text that is no valid date gives the empty
// date, whereas a wrong argument type is an error for CTOD but not for STOD.
TEST_F(Convert, DateConversionsAndTheEpoch) {
  table({
      {"DTOS(CTOD('05/03/2024'))", "20240305"},
      {"DTOS(CTOD('05/03/24'))", "20240305"},  // epoch 1950: 00-49 are 2000-2049
      {"DTOS(CTOD('05/03/49'))", "20490305"},
      {"DTOS(CTOD('05/03/50'))", "19500305"},
      {"DTOS(CTOD('5/3/99'))", "19990305"},
      {"DTOS(CTOD('31/02/2024'))", "        "},  // not a date: empty
      {"DTOS(CTOD(''))", "        "},
      {"DTOC(CTOD(''))", "  /  /    "},
      {"DTOC(STOD('20240229'))", "29/02/2024"},
      {"STOD('20241301')", "        "},
      {"STOD('2024')", "        "},
      {"STOD(5)", "        "},
      {"DTOC('x')", "E1/1118"},
      {"CTOD(5)", "E1/1119"},
      {"DTOS('x')", "E1/1120"},
  });
  // Two-digit years fall within the hundred years that start at the epoch: with 1980, 79 can only
  // be 2079, while 80 is 1980 itself.
  rt.settings.epoch = 1980;
  EXPECT_EQ(eval("DTOS(CTOD('05/03/79'))"), "20790305");
  EXPECT_EQ(eval("DTOS(CTOD('05/03/80'))"), "19800305");
  // With the century off only the display shortens; the stored date is still in 2024.
  rt.settings.setCentury(false);
  EXPECT_EQ(eval("DTOC(STOD('20240305'))"), "05/03/24");
}

// A string counts as empty when it holds nothing but blanks, tabs and line ends; a zero byte is
// content. Arrays and hashes go by their element count, so {NIL} is not empty.
TEST_F(Convert, ValtypeAndEmpty) {
  table({
      {"VALTYPE('a')", "C"},
      {"VALTYPE(1)", "N"},
      {"VALTYPE(DATE())", "D"},
      {"VALTYPE(.T.)", "L"},
      {"VALTYPE(NIL)", "U"},
      {"VALTYPE({})", "A"},
      {"VALTYPE({|| 1})", "B"},
      {"VALTYPE(HB_HASH())", "H"},
      {"VALTYPE(ERRORNEW())", "O"},
      {"EMPTY('')", ".T."},
      {"EMPTY(' ' + CHR(9) + CHR(13) + CHR(10))", ".T."},
      {"EMPTY(' a')", ".F."},
      {"EMPTY(CHR(0))", ".F."},
      {"EMPTY(0)", ".T."},
      {"EMPTY(0.00)", ".T."},
      {"EMPTY(-0.01)", ".F."},
      {"EMPTY(CTOD(''))", ".T."},
      {"EMPTY(DATE())", ".F."},
      {"EMPTY(.F.)", ".T."},
      {"EMPTY(.T.)", ".F."},
      {"EMPTY(NIL)", ".T."},
      {"EMPTY({})", ".T."},
      {"EMPTY({NIL})", ".F."},
      {"EMPTY(HB_HASH())", ".T."},
      {"EMPTY(HB_HASH(1, 2))", ".F."},
      {"EMPTY({|| NIL})", ".F."},
  });
}

TEST_F(Convert, TemplatesFixTheLengthOfTheResult) {
  // Any template of numbers or strings gives a result exactly as long, overflow included.
  const char alphabet[] = "99999#$*.,,-X !A";
  // The fixed seed makes all 2000 rounds repeat exactly, so a failing template can be reproduced.
  unsigned seed = 12345;
  // The comma operator advances the seed first, then returns bits 16 to 30, since the low bits of
  // such a generator repeat quickly. Unsigned overflow wraps by definition.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  const double values[] = {0, 1, -1, 0.5, -0.005, 12.345, -987.65, 1234567.891, -1e9, 1e15, 3e-7};
  for (int round = 0; round < 2000; ++round) {
    std::string t;
    // Templates are 1 to 12 characters long. The - 1 leaves out the string's terminating zero, and
    // the alphabet has no @, so no random template can be taken for a function list.
    for (int n = 1 + int(next() % 12); n > 0; --n) t += alphabet[next() % (sizeof alphabet - 1)];
    double x = values[next() % (sizeof values / sizeof values[0])];
    EXPECT_EQ(transform(Value::integer(x), t, rt.settings).size(), t.size()) << "template [" << t << "] value " << x;
    EXPECT_EQ(transform(Value::string("abcdef"), t, rt.settings).size(), t.size()) << t;
    // Under @R a template of literals alone is followed by the whole value.
    const bool slots = t.find_first_of("9#A!X") != std::string::npos;
    // The six extra characters are the whole of "abcdef": the template "-" gives "-abcdef", 7
    // long. $ and * are missing from the slot set because they hold no character of a string. If t
    // starts with a blank, that blank still counts, as only the one after @R is the separator.
    EXPECT_EQ(transform(Value::string("abcdef"), "@R " + t, rt.settings).size(), t.size() + (slots ? 0 : 6)) << t;
  }
}

// ---------------------------------------------------------------- the picture API

TEST(PictureParse, FunctionsTemplateAndScrollWidth) {
  // Function letters are stored in upper case. The digits after S go into scroll, while the S
  // itself stays in the list.
  Picture p = parsePicture("@!rS12 XX-XX");
  EXPECT_EQ(p.functions, "!RS");
  EXPECT_EQ(p.tmpl, "XX-XX");
  EXPECT_EQ(p.scroll, 12);
  Picture q = parsePicture("999.99");
  EXPECT_EQ(q.functions, "");
  EXPECT_EQ(q.tmpl, "999.99");
  Picture r = parsePicture("@K");
  EXPECT_TRUE(r.has('K'));
  EXPECT_EQ(r.tmpl, "");
  EXPECT_EQ(parsePicture("@R  99").tmpl, " 99");  // one blank separates
}

// With no template given, the value supplies one: an X for each character of a string, or a
// number's integer positions and decimals, so 4 and 2 give "9999.99". An empty date still gets the
// full date template, so there is something to type into. A template in the picture takes
// precedence, without its function part.
TEST(PictureEdit, TemplatesImpliedByTheValue) {
  Settings s;
  Picture none = parsePicture("");
  EXPECT_EQ(editTemplate(none, Value::string("abcd"), s), "XXXX");
  EXPECT_EQ(editTemplate(none, Value::number(1.5, 4, 2), s), "9999.99");
  EXPECT_EQ(editTemplate(none, Value::integer(5), s), "9999999999");
  EXPECT_EQ(editTemplate(none, Value::date(0), s), "99/99/9999");
  EXPECT_EQ(editTemplate(none, Value::logical(true), s), "L");
  EXPECT_EQ(editTemplate(parsePicture("@E"), Value::date(0), s), "99/99/9999");
  EXPECT_EQ(editTemplate(parsePicture("@R 99-99"), Value::string("abcd"), s), "99-99");
}

TEST(PictureEdit, BuffersShowTheValueThroughTheEditTemplate) {
  Settings s;
  EXPECT_EQ(editBuffer(parsePicture("@S3"), Value::string("abcdef"), s), "abcdef");  // no cut while editing
  EXPECT_EQ(editBuffer(parsePicture("@!"), Value::string("ab"), s), "AB");
  // The sign and digits are right-aligned in the implied template "9999.99", giving 7 characters.
  EXPECT_EQ(editBuffer(parsePicture(""), Value::number(-1.5, 4, 2), s), "  -1.50");
  EXPECT_EQ(editBuffer(parsePicture("@E 9,999.99"), Value::number(1234.5, 4, 2), s), "1.234,50");
  EXPECT_EQ(editBuffer(parsePicture(""), Value::date(julianFromYmd(2024, 3, 5)), s), "05/03/2024");
  EXPECT_EQ(editBuffer(parsePicture("Y"), Value::logical(true), s), "Y");
}

// The template indexes are 0 '!', 1 'A', 2 '-', 3 'N', 4 '9', 5 '#', 6 'X', 7 'L' and 8 'Y'; the
// rows below refer to them, so changing t means renumbering the rows. Index 9 is one past the end
// and must be refused, not read.
TEST(PictureEdit, PositionsAndTypedCharacters) {
  std::string t = "!A-N9#XLY";
  Picture p = parsePicture(t);
  struct Row {
    size_t pos;
    char typed;
    char stored;  // 0: refused
  };
  std::vector<Row> rows = {
      {0, 'a', 'A'}, {0, '1', '1'},                       // ! upper-cases anything
      {1, 'b', 'b'}, {1, '1', 0},   {1, '\xC7', '\xC7'},  // A: letters (code-page letters too)
      {2, 'x', 0},                                        // a literal takes nothing
      {3, '5', '5'}, {3, 'z', 'z'}, {3, '-', 0},          // N: letters and digits
      {4, '7', '7'}, {4, 'x', 0},   {4, '-', 0},          // 9: digits only in text
      {5, ' ', ' '}, {5, '+', '+'}, {5, 'a', 0},          // #: digits, blank, signs
      {6, '~', '~'},                                      // X: anything
      {7, 'y', 'T'}, {7, 'f', 'F'}, {7, 'q', 0},          // L: T/F/Y/N stored as T or F
      {8, 't', 'Y'}, {8, 'n', 'N'}, {8, 'x', 0},          // Y: stored as Y or N
      {9, 'a', 0},                                        // past the template
  };
  for (auto& r : rows)
    EXPECT_EQ(acceptChar(p, t, r.pos, Type::Character, r.typed), r.stored) << "pos " << r.pos << " key " << r.typed;
  EXPECT_FALSE(isEditable(t, 2, Type::Character));
  EXPECT_TRUE(isEditable(t, 3, Type::Character));

  // A function in the picture applies at every X position: @! converts the key to upper case and
  // @A refuses non-letters.
  Picture upper = parsePicture("@! XXX");
  EXPECT_EQ(acceptChar(upper, upper.tmpl, 0, Type::Character, 'q'), 'Q');
  Picture alpha = parsePicture("@A XXX");
  EXPECT_EQ(acceptChar(alpha, alpha.tmpl, 0, Type::Character, '1'), 0);

  // Numbers: digit positions take digits and signs; the point and marks are literals.
  std::string nt = "9,999.99";
  Picture np = parsePicture(nt);
  EXPECT_EQ(acceptChar(np, nt, 0, Type::Number, '-'), '-');
  EXPECT_EQ(acceptChar(np, nt, 0, Type::Number, 'a'), 0);
  // Index 1 is the comma and index 5 the point, neither of which can be typed over in a number.
  EXPECT_FALSE(isEditable(nt, 1, Type::Number));
  EXPECT_FALSE(isEditable(nt, 5, Type::Number));
  EXPECT_EQ(decimalPosition(nt), 5u);
  // Dates: digits only.
  EXPECT_EQ(acceptChar(np, "99/99/99", 0, Type::Date, '3'), '3');
  EXPECT_EQ(acceptChar(np, "99/99/99", 0, Type::Date, 'x'), 0);
  EXPECT_FALSE(isEditable("99/99/99", 2, Type::Date));
}

TEST(PictureEdit, BufferValuesRoundTrip) {
  Settings s;
  Picture num = parsePicture("999,999.99");
  // The buffer text is " -1,234.50". Reading it back has to drop the comma, and the two decimals
  // of the result come from the template.
  Value n = bufferValue(num, num.tmpl, transform(Value::integer(-1234.5), "999,999.99", s), Type::Number, s);
  EXPECT_EQ(n.asNumber(), -1234.5);
  EXPECT_EQ(n.decimals(), 2);
  Picture euro = parsePicture("@E 999,999.99");
  // Under @E the roles swap: the dot is the thousands mark and the comma the decimal point.
  EXPECT_EQ(bufferValue(euro, euro.tmpl, "  1.234,50", Type::Number, s).asNumber(), 1234.5);
  Picture ins = parsePicture("@R 999-9999");
  // @R literals are not part of the value, so the dash is removed; without @R, as in the next
  // case, it belongs to the string and stays.
  EXPECT_EQ(bufferValue(ins, ins.tmpl, "123-4567", Type::Character, s).asString(), "1234567");
  Picture plain = parsePicture("999-9999");
  EXPECT_EQ(bufferValue(plain, plain.tmpl, "123-4567", Type::Character, s).asString(), "123-4567");
  Picture date = parsePicture("");
  // The picture is empty, so the template is passed in separately; the text is read in the date
  // order of the settings.
  EXPECT_EQ(dtos(bufferValue(date, "99/99/9999", "05/03/2024", Type::Date, s).asDate()), "20240305");
  // Y counts as true even under an L template, which itself would show T.
  EXPECT_TRUE(bufferValue(date, "L", "Y", Type::Logical, s).asBool());
  EXPECT_FALSE(bufferValue(date, "L", "F", Type::Logical, s).asBool());
}

}  // namespace
