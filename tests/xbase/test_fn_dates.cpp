// Date and time functions, with a fixed clock; and the miscellany GETENV and DESCEND.
#include <cstdio>
#include <cstdlib>

#include "fn_test_util.h"

using namespace fntest;

namespace {

struct FixedClock : Clock {
  double secs = 0;
  int64_t day = 0;
  double seconds() override { return secs; }
  int64_t today() override { return day; }
  void sleep(double) override {}
};

class Dates : public FnTest {
 protected:
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
  Dates() { rt.setClock(clock); }
};

TEST_F(Dates, ClockFunctions) {
  clock->day = julianFromYmd(2024, 3, 5);
  clock->secs = 13 * 3600 + 4 * 60 + 5.257;
  table({
      {"DTOS(DATE())", "20240305"},
      {"TIME()", "13:04:05"},
      {"SECONDS()", "     47045.25"},  // hundredths
      {"DATE() - CTOD('01/03/2024')", "         4"},
  });
  clock->secs = 5;
  EXPECT_EQ(eval("TIME()"), "00:00:05");
}

TEST_F(Dates, PartsAndNames) {
  table({
      // YEAR shows in 5 positions, MONTH, DAY and DOW in 3.
      {"YEAR(STOD('20240305'))", " 2024"},
      {"MONTH(STOD('20240305'))", "  3"},
      {"DAY(STOD('20240305'))", "  5"},
      {"DOW(STOD('20240305'))", "  3"},  // a Tuesday; Sunday is 1
      {"DOW(STOD('20240303'))", "  1"},
      {"DOW(STOD('20240309'))", "  7"},
      {"CDOW(STOD('20240305'))", "Tuesday"},
      {"CDOW(STOD('20240303'))", "Sunday"},
      {"CMONTH(STOD('20240305'))", "March"},
      {"CMONTH(STOD('20241225'))", "December"},
      {"STR(YEAR(STOD('20240305'))) + '/' + STR(MONTH(STOD('20240305')))", " 2024/  3"},
      // the empty date
      {"YEAR(CTOD(''))", "    0"},
      {"MONTH(CTOD(''))", "  0"},
      {"DAY(CTOD(''))", "  0"},
      {"DOW(CTOD(''))", "  0"},
      {"CDOW(CTOD(''))", ""},
      {"CMONTH(CTOD(''))", ""},
      // wrong types
      {"YEAR('x')", "E1/1112"},
      {"MONTH(1)", "E1/1113"},
      {"DAY(NIL)", "E1/1114"},
      {"DOW('x')", "E1/1115"},
      {"CMONTH(1)", "E1/1116"},
      {"CDOW(1)", "E1/1117"},
  });
}

class Misc : public FnTest {};

// Every day of the calendar goes to its year, month and day and back, and to its DTOS text
// and back; the days just outside it are the empty date.
TEST(Calendar, EveryDayConvertsBothWays) {
  int py = 0, pm = 0, pd = 0;
  char expect[16];
  for (int64_t j = kFirstDay; j <= kLastDay; ++j) {
    int y, m, d;
    ymdFromJulian(j, y, m, d);
    ASSERT_EQ(julianFromYmd(y, m, d), j) << y << "-" << m << "-" << d;
    // The day after the one before: the next day of its month, or the first of the next.
    if (j > kFirstDay) {
      ASSERT_TRUE(d == pd + 1 ? m == pm && y == py : d == 1 && (m == pm + 1 || (m == 1 && y == py + 1)));
    }
    py = y, pm = m, pd = d;
    char text[8];
    dtosChars(j, text);
    std::snprintf(expect, sizeof expect, "%04d%02d%02d", y, m, d);
    ASSERT_EQ(std::string(text, 8), expect);
    ASSERT_EQ(dateFromDtos(std::string_view(text, 8)), j);
  }
  EXPECT_EQ(py * 10000 + pm * 100 + pd, 99991231);
  for (int64_t j : {kFirstDay - 1, kLastDay + 1, int64_t(0)}) {
    int y = 1, m = 1, d = 1;
    ymdFromJulian(j, y, m, d);
    EXPECT_EQ(y + m + d, 0) << j;
    EXPECT_EQ(dtos(j), "        ") << j;
  }
}

TEST_F(Misc, Getenv) {
  setenv("DOLMA_FN_TEST", "value 1", 1);
  table({
      {"GETENV('DOLMA_FN_TEST')", "value 1"},
      {"GETENV('dolma_fn_test')", "value 1"},  // names without regard to case
      {"GETENV('DOLMA_FN_NONE')", ""},
      {"GETENV('DOLMA_FN_NONE', 'dflt')", "dflt"},
      {"GETENV('')", ""},
      {"GETENV(5)", ""},
  });
}

TEST_F(Misc, DescendReversesTheOrder) {
  EXPECT_EQ(call("DESCEND", {S("A")}).asString(), "\xBF");
  EXPECT_EQ(call("DESCEND", {S(std::string(1, '\0'))}).asString(), std::string(1, '\0'));
  EXPECT_EQ(call("DESCEND", {S("\x01\xFF")}).asString(), "\xFF\x01");
  // Equal-length keys compare the other way round.
  std::vector<std::string> keys = {"ABC", "ABD", "B  ", "b  ", "\x8D\x01z"};
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    std::string x = call("DESCEND", {S(keys[i])}).asString(), y = call("DESCEND", {S(keys[i + 1])}).asString();
    EXPECT_GT((unsigned char)x[0] * 65536 + (unsigned char)x[1] * 256 + (unsigned char)x[2],
              (unsigned char)y[0] * 65536 + (unsigned char)y[1] * 256 + (unsigned char)y[2])
        << keys[i];
  }
  table({
      {"DESCEND(5)", "        -5.00"},
      {"DESCEND(2.5 - 5)", "         2.50"},
      {"DESCEND(.T.)", ".F."},
      {"DESCEND(NIL)", "NIL"},
      {"VALTYPE(DESCEND(DATE()))", "N"},
      {"DESCEND(STOD('20240102')) < DESCEND(STOD('20240101'))", ".T."},
      {"DESCEND(DESCEND('xyz'))", "xyz"},
  });
}

TEST_F(Misc, BinaryIntegers) {
  table({
      {"BIN2I(I2BIN(-2))", "        -2"},
      {"BIN2W(I2BIN(-2))", "     65534"},
      {"BIN2L(L2BIN(-100000))", "   -100000"},
      {"BIN2L(L2BIN(2147483647))", "2147483647"},
      {"ASC(I2BIN(258))", "         2"},  // low byte first
      {"LEN(L2BIN(1))", "         4"},
      {"BIN2I('')", "         0"},
  });
}

}  // namespace
