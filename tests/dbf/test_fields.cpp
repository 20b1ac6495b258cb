// Field value encodings and key encodings.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <cstring>

#include "dbf/fields.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

// The nearest doubles to 2.675 and 1.005 lie just below them, yet both must round up as their
// decimal text would. 99.995 gains a digit by rounding and still fills its 6 places exactly, and
// -0.001 loses its sign once it rounds to zero. A value too wide fills the field with asterisks
// and returns false.
TEST(Fields, NumbersAreFormattedRightAlignedWithDeclaredDecimals) {
  struct Case {
    double v;
    int width, dec;
    const char* text;
    bool fits;
  } cases[] = {
      {12.5, 8, 2, "   12.50", true},
      {-3, 5, 0, "   -3", true},
      {2.675, 6, 2, "  2.68", true},
      {1.005, 5, 2, " 1.01", true},
      {-12.345, 7, 2, " -12.35", true},
      {99.995, 6, 2, "100.00", true},
      {-0.001, 6, 2, "  0.00", true},
      {0, 4, 1, " 0.0", true},
      {123456, 5, 0, "*****", false},
      {-1234, 4, 0, "****", false},
      {1e300, 10, 2, "**********", false},
      {0.5, 1, 0, "1", true},
      {123456789012.25, 15, 2, "123456789012.25", true},
  };
  for (const Case& c : cases) {
    char out[32] = {};
    EXPECT_EQ(formatNumber(c.v, c.width, c.dec, out), c.fits) << c.v;
    // Only width characters are compared, so the test does not depend on what follows them in the
    // buffer.
    EXPECT_EQ(std::string(out, static_cast<size_t>(c.width)), c.text) << c.v;
  }
}

// An exponent counts only if the result can be written in the field's width: 1.33861297e+009 has
// 15 places for a 10-digit number, while 1e10 needs 11 digits in a text of 7 and so reads as 1.
TEST(Fields, NumbersAreParsedFromFieldText) {
  struct Case {
    const char* text;
    double v;
  } cases[] = {{"   12.50", 12.5}, {"-3", -3}, {"        ", 0}, {"****", 0}, {" +7", 7}, {"  -0.25 ", -0.25}, {"", 0},
               // What another program writes when a value is too wide: its exponent is kept.
               {"1.33861297e+009", 1338612970},
               // Never a value that is not a finite number of the field's width: the sign,
               // digits and decimals the text begins with.
               {"       nan", 0}, {"       inf", 0}, {"      -inf", 0}, {"  infinity", 0}, {"     1e308", 1},
               {"  -2.5e400", -2.5}, {"   1e10", 1}, {"-", 0}, {"  -nan", 0}};
  for (const Case& c : cases) {
    EXPECT_TRUE(std::isfinite(parseNumber(c.text))) << c.text;
    // Rules out negative zero, which EXPECT_DOUBLE_EQ below would accept as equal to 0.
    EXPECT_FALSE(std::signbit(parseNumber(c.text)) && parseNumber(c.text) == 0) << c.text;
  }
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(parseNumber(c.text), c.v) << c.text;
}

// Field texts as programs write them, read to the same double as the general parse reads them:
// every digit count up to past the exact range, every place of the point, signs and blanks.
TEST(Fields, NumberTextsReadAsTheGeneralParseReadsThem) {
  std::mt19937_64 rng(11);
  // std::from_chars takes neither leading blanks nor a plus sign, so both are removed first. The
  // text must hold a non-blank character, which the loop below ensures with at least one digit.
  auto reference = [](std::string_view t) {
    size_t b = t.find_first_not_of(' '), e = t.find_last_not_of(' ') + 1;
    if (t[b] == '+') ++b;
    double v = 0;
    std::from_chars(t.data() + b, t.data() + e, v, std::chars_format::general);
    return v;
  };
  for (int i = 0; i < 200000; ++i) {
    // Up to 18 digits, because doubles stop holding every integer at 2^53, a 16-digit number. A
    // point drawn as 0 or as digits puts no point in the text, so forms like .5 and 5. do not
    // arise.
    const int digits = 1 + int(rng() % 18), point = int(rng() % (digits + 1));
    std::string t(rng() % 3, ' ');
    if (rng() % 3 == 0) t += rng() % 2 ? '-' : '+';
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) t += '.';
      t += char('0' + rng() % 10);
    }
    t += std::string(rng() % 3, ' ');
    const double got = parseNumber(t), want = reference(t);
    // Compares bit for bit, so a result off by the last bit fails, as does 0.0 in place of -0.0.
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << '"' << t << "\" " << got << " " << want;
  }
}

// A negative number's digits are stored as 0x2C minus the digit, while its leading zeros stay '0'.
// For width 3, -15 gives 0x30 0x2B 0x27 and -5 gives 0x30 0x30 0x27, so -15 sorts first; 5 gives
// 005, above both, since '5' is greater than 0x27.
TEST(Fields, NumericKeysSortInNumericOrder) {
  EXPECT_EQ(numericKey(12, 5, 0), "00012");
  EXPECT_EQ(numericKey(-5, 3, 0), std::string("00") + char(0x2C - 5));
  EXPECT_EQ(numericKey(-15.5, 6, 1), std::string("00") + char(0x2C - 1) + char(0x2C - 5) + "." + char(0x2C - 5));
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> d(-5000, 5000);
  std::vector<double> values = {0, -0.01, 0.01, -1, 1, -999.99, 999.99};
  // Rounded to the two decimals the key keeps, so that decoding can give the value back.
  for (int i = 0; i < 500; ++i) values.push_back(std::round(d(rng) * 100) / 100);
  std::vector<std::pair<std::string, double>> keyed;
  for (double v : values) keyed.emplace_back(numericKey(v, 10, 2), v);
  // Pairs with equal keys are ordered by value, so the check below would miss two values sharing
  // one key; the decoding loop after it catches that.
  std::sort(keyed.begin(), keyed.end());
  for (size_t i = 1; i < keyed.size(); ++i) EXPECT_LE(keyed[i - 1].second, keyed[i].second) << keyed[i].first;
  for (double v : values) EXPECT_DOUBLE_EQ(numericKeyValue(numericKey(v, 10, 2)), v);
}

TEST(Fields, DateAndLogicalKeys) {
  EXPECT_EQ(dateKey("20240229"), "20240229");
  // An empty date becomes eight blanks, which sort before the digits of a real date.
  EXPECT_EQ(dateKey(""), "        ");
  EXPECT_EQ(logicalKey(true), "T");
  EXPECT_EQ(logicalKey(false), "F");
  EXPECT_EQ(charKey("AB", 4), "AB  ");
  EXPECT_EQ(charKey("ABCDEF", 4), "ABCD");
}

// Gives each test a fresh table with one blank record, open for writing; the fields are numbered 0
// to 3 in the order created. t is declared after dir and so is destroyed first, closing the table
// before its directory is removed.
class FieldTable : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path("f.dbf");
    Table::create(path, {charField("c", 5), numField("n", 6, 2), dateField("d"), logicalField("l")});
    t = std::make_unique<Table>(path, OpenOptions{false, false});
    ASSERT_TRUE(t->appendBlank());
  }
  dbftest::TempDir dir;
  std::string path;
  std::unique_ptr<Table> t;
};

TEST_F(FieldTable, LogicalBytesReadAsXbaseDoes) {
  const std::pair<char, bool> cases[] = {{'T', true},  {'t', true},  {'Y', true},  {'y', true},
                                         {'F', false}, {'N', false}, {'?', false}, {' ', false}};
  for (auto [byte, value] : cases) {
    // putRaw stores the byte unchecked by putLogical, which is how '?' and the lower-case letters
    // get into the field.
    t->putRaw(3, std::string(1, byte));
    EXPECT_EQ(t->getLogical(3), value) << byte;
  }
  t->putLogical(3, true);
  EXPECT_EQ(t->raw(3), "T");
}

TEST_F(FieldTable, PutsPadCutAndRejectBadValues) {
  t->putString(0, "ABCDEFGH");
  EXPECT_EQ(t->getString(0), "ABCDE");
  t->putString(0, "X");
  EXPECT_EQ(t->getString(0), "X    ");
  // 12345.50 needs 8 places and the field has 6. The put returns false rather than throwing, and
  // the asterisks are stored all the same.
  EXPECT_FALSE(t->putNumber(1, 12345.5));
  EXPECT_EQ(t->raw(1), "******");
  EXPECT_TRUE(t->putNumber(1, -9.99));
  EXPECT_EQ(t->raw(1), " -9.99");
  t->putDate(2, "20230115");
  EXPECT_EQ(t->getDate(2), "20230115");
  t->putDate(2, "");
  EXPECT_EQ(t->raw(2), "        ");
  EXPECT_EQ(t->getDate(2), "");
  // In turn: seven digits, month 13, 30 February, and eight characters that are not all digits.
  for (const char* bad : {"2023011", "20231301", "20230230", "2023-1-1"}) {
    try {
      t->putDate(2, bad);
      ADD_FAILURE() << bad;
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Argument);
    }
  }
  try {
    // Unlike putString, putRaw does not pad: two bytes for a field of five are refused.
    t->putRaw(0, "AB");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::DataWidth);
  }
  EXPECT_THROW(t->raw(9), Error);
}

TEST_F(FieldTable, ReadOnlyAndEndOfTableRefuseWrites) {
  t->putString(0, "A");
  // Closed first, so that the value is in the file and the table can be opened again below.
  t->close();
  {
    Table ro(path, {true, true});
    try {
      ro.putString(0, "B");
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::ReadOnly);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
    }
  }
  Table rw(path, {false, false});
  // With one record, going to record 2 lands at the end of the table, where fields read as blanks
  // of full width but a write throws.
  rw.goTo(2);
  EXPECT_TRUE(rw.eof());
  EXPECT_EQ(rw.getString(0), "     ");
  EXPECT_THROW(rw.putString(0, "B"), Error);
}

// In order: no fields, a name of 12 characters, a name starting with a digit, a length of 0, a
// number 21 wide, three decimals in a width of 4 (0.000 needs 5), and two names differing only in
// case.
TEST(Structure, BadStructuresAreRefused) {
  dbftest::TempDir dir;
  const Structure bad[] = {
      {},
      {charField("toolongname1", 3)},
      {charField("1abc", 3)},
      {charField("a", 0)},
      {numField("n", 21)},
      {numField("n", 4, 3)},
      {charField("a", 3), charField("A", 3)},
  };
  for (const Structure& s : bad) {
    try {
      Table::create(dir.path("bad.dbf"), s);
      ADD_FAILURE() << (s.empty() ? "empty" : s[0].name);
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Argument);
    }
  }
}
