// Exchange rates: the rate in force across days without a row and rows
// whose rate is zero, the index's descending date bytes, the implied rate.
#include "fixture.h"
#include "partners/csch.h"
#include "xbase/dates.h"

namespace {

using xb::Value;

class Rates : public partnerstest::Screens {
 protected:
  void SetUp() override {
    Screens::SetUp();
    dbf::Table& t = openTable("csch");
    EXPECT_TRUE(t.lockTable());
    struct Row {
      const char* cur;
      const char* date;
      double rate, rev;
    } rows[] = {{"EUR", "20240102", 4.97, 0},
                {"EUR", "20240105", 0, 4.98},
                {"USD", "20240103", 4.5, 0},
                {"EUR", "20231229", 4.96, 4.965},
                {"EUR", "20240110", 5.01, 0}};
    for (auto& r : rows) {
      t.appendBlank();
      put(t, "MONEDA", r.cur);
      t.putDate(size_t(t.fieldIndex("DATAC")), r.date);
      t.putNumber(size_t(t.fieldIndex("CURS")), r.rate);
      t.putNumber(size_t(t.fieldIndex("CURSREV")), r.rev);
    }
    t.commit();
    t.unlockAll();
  }
  static int64_t day(const char* s) { return xb::dateFromDtos(s); }
};

TEST_F(Rates, TheRateInForceIsTheLatestNonZeroRowOnOrBeforeTheDay) {
  struct Case {
    const char* cur;
    const char* on;
    bool revaluation;
    double rate;
    const char* from;  // "" when none
  } cases[] = {
      {"EUR", "20240106", false, 4.97, "20240102"},  // the zero row of the 5th is passed over
      {"EUR", "20240106", true, 4.98, "20240105"},
      {"EUR", "20240102", false, 4.97, "20240102"},  // a row's own day
      {"EUR", "20240101", false, 4.96, "20231229"},  // across the turn of the year
      {"EUR", "20240104", true, 4.965, "20231229"},
      {"EUR", "20240110", false, 5.01, "20240110"},
      {"EUR", "20231228", false, 0, ""},            // before the first row
      {"usd", "20240201", false, 4.5, "20240103"},  // the currency in any case; other currencies ignored
      {"GBP", "20240106", false, 0, ""},
  };
  for (auto& c : cases) {
    int64_t from = -1;
    const double r = c.revaluation ? partners::vfCschRev(rt, c.cur, day(c.on), &from)
                                   : partners::vfCschD(rt, c.cur, day(c.on), &from);
    EXPECT_DOUBLE_EQ(r, c.rate) << c.cur << c.on;
    EXPECT_EQ(from, *c.from ? day(c.from) : 0) << c.cur << c.on;
  }
  // Through the routine scripts call, the date handed back by reference.
  EXPECT_EQ(ev("VF_CSCHD('EUR', STOD('20240106'))").asNumber(), 4.97);
  EXPECT_EQ(ev("(d := CTOD(''), VF_CSCHD('EUR', STOD('20240106'), @d), DTOS(d))").asString(), "20240102");
}

TEST_F(Rates, TheIndexKeepsEachDateByteAs256LessIt) {
  EXPECT_EQ(partners::descendDate(day("20240102")).size(), 8u);
  for (size_t i = 0; i < 8; ++i)
    EXPECT_EQ((unsigned char)partners::descendDate(day("20240102"))[i], 256 - (unsigned char)"20240102"[i]);
  // The stored key is the one DESCEND gives, so the index agrees with other programs' key bytes.
  EXPECT_EQ(ev("MONEDA + DESCEND(DTOS(STOD('20240102')))").isString(), true);
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "csch"))->table;
  t.setOrder(1);
  std::vector<std::string> dates;
  for (t.goTop(); !t.eof(); t.skip(1)) dates.push_back(t.getString(size_t(t.fieldIndex("DATAC"))));
  EXPECT_EQ(dates, (std::vector<std::string>{"20240110", "20240105", "20240102", "20231229", "20240103"}));
}

TEST(ImpliedRate, SixDecimalsAndNoDivisionByZero) {
  EXPECT_DOUBLE_EQ(partners::cschCalcul(0, 100), 0);
  EXPECT_DOUBLE_EQ(partners::cschCalcul(3, 10), 3.333333);
  EXPECT_DOUBLE_EQ(partners::cschCalcul(100, 497.12345678), 4.971235);
}

}  // namespace

