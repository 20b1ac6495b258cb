/*
 * Checks the calendar routines: Easter, formatting and parsing, differences, periods, a stopwatch
 * and due dates that skip non-working days. Cases mostly sit in tables run through call(), with
 * day number 0 as the empty date. The clock tests put a scripted clock into the runtime, so real
 * time plays no part. The Calendar tests replace the XPARAM_SCT routine, from which X_INIZISARB
 * loads the holiday and weekday lists; X_CALCSCAD and X_ZISARB take no lists as arguments, so that
 * loading has to come first.
 */
#include "services/fixture.h"
#include "services/dates.h"

namespace servicestest {
namespace {

class Dates : public ServicesTest {};

TEST(OrthodoxEaster, KnownYears) {
  struct Case {
    int year, month, day;
  } cases[] = {{2023, 4, 16},
               {2024, 5, 5},
               {2025, 4, 20},
               {2026, 4, 12},
               {2021, 5, 2},
               {2000, 4, 30},
               // outside 1900-2099 the Julian calendar is 12, 14 or more days behind
               {1899, 4, 30},
               {2100, 5, 2},
               {4000, 5, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.year);
    EXPECT_EQ(services::orthodoxEaster(c.year), J(c.year, c.month, c.day));
  }
  // Pentecost is 49 days after Easter: 5 May 2024 leads to 23 June.
  EXPECT_EQ(services::pentecost(2024), J(2024, 6, 23));
  EXPECT_EQ(services::pentecost(2025), J(2025, 6, 8));
}

TEST_F(Dates, FormatWithMonthNames) {
  struct Case {
    Value date;
    const char* format;
    // An empty date gives the fill repeated and cut to the width of the format: "ab" over the
    // seven characters of "aaaa.ll" becomes "abababa". Null here leaves the argument out, and
    // blanks are expected.
    const char* fill;
    const char* expected;
  } cases[] = {
      {D(2024, 3, 5), "zz l..l aaaa", nullptr, "05 martie 2024"},
      {D(2024, 3, 5), "aaaa.ll", nullptr, "2024.03"},
      {D(2024, 12, 31), "ZZ.LL.AA", nullptr, "31.12.24"},
      {D(2024, 9, 1), "L..L, zz", nullptr, "septembrie, 01"},
      {D(2024, 3, 5), "a-z", nullptr, "a-z"},  // single letters are not places
      {Value::date(0), "zz.ll.aaaa", nullptr, "          "},
      {Value::date(0), "zz.ll.aaaa", "-", "----------"},
      {Value::date(0), "aaaa.ll", "ab", "abababa"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Values args = c.fill ? Values{c.date, S(c.format), S(c.fill)} : Values{c.date, S(c.format)};
    EXPECT_EQ(call("Z_DTOC", args).asString(), c.expected);
  }
  EXPECT_EQ(call("Z_DTOC", {D(2024, 3, 5)}).asString(), "05/03/2024");  // the system format
  EXPECT_EQ(call("Z_DTOC", {Value::date(0)}).asString(), "          ");
}

TEST_F(Dates, ParseByFormat) {
  struct Case {
    const char* text;
    const char* format;
    // Zero is the empty date and marks a refusal; no error is raised, so callers have to test the
    // result. A blank before a one-digit day is accepted, one after it is not.
    int64_t expected;
  } cases[] = {
      {"05 martie 2024", "zz l..l aaaa", J(2024, 3, 5)},
      {"05 MARTIE 2024", "zz l..l aaaa", J(2024, 3, 5)},
      {"17 mai 2023", "zz l..l aaaa", J(2023, 5, 17)},
      {"5 martie 2024", "zz l..l aaaa", 0},  // the day place ends in a blank
      {" 5/03/2024", "zz/ll/aaaa", J(2024, 3, 5)},
      {"05/03/24", "zz/ll/aa", J(2024, 3, 5)},
      {"05/03/51", "zz/ll/aa", J(1951, 3, 5)},  // epoch 1950
      {"05/03/49", "zz/ll/aa", J(2049, 3, 5)},
      {"2024.03", "aaaa.ll", 0},         // no day place
      {"31/02/2024", "zz/ll/aaaa", 0},   // no such day
      {"05-03-2024", "zz/ll/aaaa", 0},   // other characters must match
      {"05/03/20245", "zz/ll/aaaa", 0},  // lengths differ
      {"0a/03/2024", "zz/ll/aaaa", 0},
      {"05 mart 2024", "zz l..l aaaa", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(call("Z_CTOD", {S(c.text), S(c.format)}).asDate(), c.expected);
  }
}

TEST_F(Dates, NamesWeekdaysAndMonthEnds) {
  EXPECT_EQ(call("Z_CMONTH", {D(2024, 8, 1)}).asString(), "august");
  EXPECT_EQ(call("Z_CMONTH", {Value::date(0)}).asString(), "");
  struct Day {
    Value date;
    // Monday is 1 and Sunday 7, the numbering also used by the lists of non-working weekdays; 0 is
    // kept for the empty date.
    int dow;
    const char* name;
  } days[] = {{D(2024, 3, 4), 1, "luni"},
              {D(2024, 3, 6), 3, "miercuri"},
              {D(2024, 3, 9), 6, "simbata"},
              {D(2024, 3, 10), 7, "duminica"},
              {Value::date(0), 0, ""}};
  for (const Day& d : days) {
    EXPECT_EQ(call("Z_DOW", {d.date}).asInt(), d.dow);
    EXPECT_EQ(call("Z_CDOW", {d.date}).asString(), d.name);
  }
  struct End {
    Value date;
    // 1900 and 2000 tell the full Gregorian rule from a plain division by four: a century year is
    // leap only when 400 divides it.
    int64_t last;
  } ends[] = {{D(2024, 2, 10), J(2024, 2, 29)},
              {D(2023, 2, 10), J(2023, 2, 28)},
              {D(1900, 2, 1), J(1900, 2, 28)},
              {D(2000, 2, 1), J(2000, 2, 29)},
              {D(2024, 4, 5), J(2024, 4, 30)},
              {D(2024, 12, 31), J(2024, 12, 31)},
              {Value::date(0), 0}};
  for (const End& e : ends) EXPECT_EQ(call("Z_LDOM", {e.date}).asDate(), e.last);
  EXPECT_EQ(call("X_LUNAAN", {D(2024, 3, 5)}).asString(), "martie 2024");
  EXPECT_EQ(call("X_LUNAAN", {Value::date(0)}).asString(), "Neinitializat !");
  // The month may be a number or its digits as text, and a number outside the year gives an empty
  // string instead of an error.
  EXPECT_EQ(call("X_LUNA", {N(12)}).asString(), "decembrie");
  EXPECT_EQ(call("X_LUNA", {S("03")}).asString(), "martie");
  EXPECT_EQ(call("X_LUNA", {N(13)}).asString(), "");
}

TEST_F(Dates, Differences) {
  struct Case {
    Value d1, d2;
    bool ok;
    // Days borrow the length of the month before d1's: for 15 May less 20 March, 15 - 20 + 30 = 25
    // days, and the months drop from 2 to 1. When both dates are month ends, whole months are
    // counted and the days are 0.
    int y, m, d;
  } cases[] = {
      {D(2023, 3, 31), D(2023, 2, 28), true, 0, 1, 0},  // both month ends
      {D(2024, 2, 29), D(2023, 2, 28), true, 1, 0, 0},  // month ends of a leap and a common year
      {D(2024, 3, 1), D(2023, 2, 28), true, 1, 0, 1},
      {D(2024, 5, 15), D(2024, 3, 20), true, 0, 1, 25},   // borrows April's 30 days
      {D(2024, 1, 10), D(2023, 12, 20), true, 0, 0, 21},  // borrows across the year
      {D(2024, 5, 15), D(2022, 3, 20), true, 2, 1, 25},
      {D(2024, 5, 15), D(2024, 5, 15), true, 0, 0, 0},
      {D(2023, 2, 28), D(2023, 3, 31), false, 0, 0, 0},  // d1 < d2
      {Value::date(0), D(2023, 3, 31), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(xb::dtos(c.d1.asDate()) + " - " + xb::dtos(c.d2.asDate()));
    // The cells start at 99 so that a refused pair has to write zeros; cells left untouched would
    // fail the checks below.
    auto [ry, cy] = ref(N(99));
    auto [rm, cm] = ref(N(99));
    auto [rd, cd] = ref(N(99));
    EXPECT_EQ(call("Z_DIFDATE", {c.d1, c.d2, ry, rm, rd}).asBool(), c.ok);
    EXPECT_EQ(cy->asInt(), c.y);
    EXPECT_EQ(cm->asInt(), c.m);
    EXPECT_EQ(cd->asInt(), c.d);
    EXPECT_EQ(call("Z_DIFYEAR", {c.d1, c.d2}).asInt(), c.y);
    // Leftover days are dropped, so 2 years, 1 month and 25 days count as 25 months.
    EXPECT_EQ(call("Z_DIFMONTH", {c.d1, c.d2}).asInt(), c.y * 12 + c.m);
  }
  EXPECT_EQ(call("Z_DIFDAY", {D(2024, 3, 1), D(2024, 2, 28)}).asInt(), 2);
  EXPECT_EQ(call("Z_DIFDAY", {D(2023, 3, 1), D(2023, 2, 28)}).asInt(), 1);
  // With the earlier date first the result is 0, not a negative count, so it can't be told from
  // equal dates.
  EXPECT_EQ(call("Z_DIFDAY", {D(2024, 2, 28), D(2024, 3, 1)}).asInt(), 0);
}

TEST_F(Dates, Periods) {
  struct Add {
    // The month count carries over years in both directions: 2024.05 less 17 months is 2022.12. A
    // malformed period or a count that is not a number gives an empty string, while a blank period
    // comes back unchanged.
    Value period, months;
    const char* expected;
  } adds[] = {{S("2024.11"), N(3), "2025.02"}, {S("2024.01"), N(-1), "2023.12"}, {S("2024.05"), N(-17), "2022.12"},
              {S("2024.05"), N(0), "2024.05"}, {S("2024.13"), N(1), ""},         {S("2024-05"), N(1), ""},
              {S("    .  "), N(5), "    .  "}, {S("2024.05"), S("x"), ""}};
  for (const Add& a : adds) EXPECT_EQ(call("Z_ADDPERIOADA", {a.period, a.months}).asString(), a.expected);

  // The cell starts with old text to show that a successful call clears it. The message matters
  // because a failed call returns 0, the same as two equal periods.
  auto [rmsg, msg] = ref(S("vechi"));
  EXPECT_EQ(call("Z_DIFPERIOADE", {S("2023.11"), S("2024.02"), rmsg}).asInt(), 3);
  EXPECT_EQ(msg->asString(), "");
  // The sign follows the second period less the first, the reverse of Z_DIFDATE, which wants the
  // later date first.
  EXPECT_EQ(call("Z_DIFPERIOADE", {S("2024.02"), S("2023.11"), rmsg}).asInt(), -3);
  EXPECT_EQ(call("Z_DIFPERIOADE", {S("2024.02"), N(5), rmsg}).asInt(), 0);
  EXPECT_EQ(msg->asString(), "Tip parametrii incorecti!");
}

TEST_F(Dates, DateAndTimeReadAcrossMidnight) {
  auto clock = std::make_shared<ScriptedClock>();
  int64_t d = J(2024, 3, 5);
  clock->days = {d, d + 1, d + 1, d + 1};  // midnight passes between the first two readings
  // 86399.5 is the last half second of the old day and 0.25 the start of the new one. Pairing a
  // day with the time from the other side of midnight would be wrong by almost a whole day, so the
  // new day must come with 00:00:00.
  clock->secs = {86399.5, 0.25};
  rt.setClock(clock);
  auto [rd, cd] = ref();
  auto [rt2, ct] = ref();
  call("Z_DATETIME", {rd, rt2});
  EXPECT_EQ(cd->asDate(), d + 1);
  EXPECT_EQ(ct->asString(), "00:00:00");
}

TEST_F(Dates, Stopwatch) {
  auto clock = std::make_shared<ScriptedClock>();
  rt.setClock(clock);
  EXPECT_TRUE(call("Z_TIMER").isNil());
  call("Z_TIMER", {S("<")});
  clock->mono += 2.5;
  // Reading without an argument leaves the stopwatch running from the same start, so the next
  // reading is 2.5 + 1 = 3.5. The ">" call returns that time and stops it, after which a reading
  // is nil.
  EXPECT_DOUBLE_EQ(call("Z_TIMER").asNumber(), 2.5);
  clock->mono += 1;
  EXPECT_DOUBLE_EQ(call("Z_TIMER", {S(">")}).asNumber(), 3.5);
  EXPECT_TRUE(call("Z_TIMER").isNil());
}

// Fixed holidays are written month first, as "12.25" for 25 December. The moving ones are names
// resolved for the year of the date being tested, in either letter case.
Value romanianHolidays() {
  return arrayOf({S("01.01"), S("01.02"), S("past1"), S("PAST2"), S("rusa1"), S("rusa2"), S("05.01"), S("12.25"),
                  N(7) /* not a text: skipped */});
}

TEST_F(Dates, HolidaysAndNonWorkingDays) {
  // Sundays such as 5 May 2024 would pass on this list alone. The Mondays after Easter and
  // Pentecost are not in it, so they show that the moving holidays are really worked out.
  Value weekend = arrayOf({N(6), N(7)});
  struct Case {
    Value date;
    bool holiday;
  } cases[] = {
      {D(2024, 5, 5), true},                            // Easter Sunday
      {D(2024, 5, 6), true},                            // Easter Monday
      {D(2024, 5, 7), false},  {D(2023, 4, 17), true},  // Easter Monday 2023
      {D(2025, 4, 21), true},                           // Easter Monday 2025
      {D(2026, 4, 13), true},                           // Easter Monday 2026
      {D(2026, 4, 14), false}, {D(2024, 6, 24), true},  // Pentecost Monday
      {D(2025, 6, 9), true},                            // Pentecost Monday 2025
      {D(2024, 12, 25), true},                          // a fixed date
      {D(2024, 3, 9), true},                            // Saturday
      {D(2024, 3, 11), false},                          // Monday
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(xb::dtos(c.date.asDate()));
    EXPECT_EQ(call("Z_ZISARB", {c.date, weekend, romanianHolidays()}).asBool(), c.holiday);
  }
}

TEST_F(Dates, HolidayArgumentsAreChecked) {
  // With all seven weekdays marked there would be no working day left to find, so the list is
  // refused outright.
  Value all = arrayOf({N(1), N(2), N(3), N(4), N(5), N(6), N(7)});
  expectEnd(
      [&] {
        call("Z_ZISARB", {S("x"), Value::newArray(), Value::newArray()});
      },
      "parametrul data nu este data calendaristica in h_ZiSarb()");
  expectEnd(
      [&] {
        call("Z_ZISARB", {Value::date(0), Value::newArray(), Value::newArray()});
      },
      "parametrul data este vid in h_ZiSarb()");
  expectEnd(
      [&] {
        call("Z_ZISARB", {D(2024, 1, 1), N(6), Value::newArray()});
      },
      "parametrul aZile_Neluc nu este vector in h_ZiSarb()");
  expectEnd(
      [&] {
        call("Z_ZISARB", {D(2024, 1, 1), Value::newArray(), S("01.01")});
      },
      "parametrul aZile_Sarb nu este vector in h_ZiSarb()");
  expectEnd(
      [&] {
        call("Z_ZISARB", {D(2024, 1, 1), all, Value::newArray()});
      },
      "toate zilele saptaminii sint marcate ca zile nelucr.in h_ZiSarb() !");
}

// The parameter reader of the installation, standing in with a fixed section.
class Calendar : public ServicesTest {
 protected:
  void installParams(Value sarb, Value neluc, bool readable = true) {
    // The lambda is kept by the runtime and runs after installParams has returned, so it captures
    // copies; references to the parameters would dangle.
    rt.replaceFunction("XPARAM_SCT", [=](xb::Runtime&, xb::Args& a) {
      if (!readable) return L(false);
      EXPECT_EQ(a.str(0), "S_PARAM");
      EXPECT_EQ(a.str(1), "CALENDAR");
      // The caller passes the array and the reader appends key and value pairs to it in place. A
      // nil value leaves its key out, which is how the tests imitate a missing parameter.
      auto& pairs = a[2].arrayPtr()->items;
      if (!sarb.isNil()) pairs.push_back(arrayOf({S("ZILE_SARB"), sarb}));
      if (!neluc.isNil()) pairs.push_back(arrayOf({S("ZILE_NELUC"), neluc}));
      return L(true);
    });
  }
};

TEST_F(Calendar, DueDatesSkipHolidaysAndWeekends) {
  installParams(romanianHolidays(), arrayOf({N(6), N(7)}));
  ASSERT_TRUE(call("X_INIZISARB").asBool());
  struct Case {
    Value start;
    // The due date is start + days + 1, then moved forward while it falls on a non-working day.
    // From 3 May 2024 with 0 days it starts at Saturday the 4th, passes Sunday and Easter Monday,
    // and stops at Tuesday the 7th.
    int days;
    int64_t due;
  } cases[] = {
      {D(2024, 3, 1), 0, J(2024, 3, 4)},  // a Friday: Saturday, Sunday, then Monday
      {D(2024, 3, 4), 0, J(2024, 3, 5)},  // plus one day
      {D(2024, 3, 4), 30, J(2024, 4, 4)},    {D(2024, 5, 3), 0, J(2024, 5, 7)},  // weekend, then Easter Monday 6 May
      {D(2024, 12, 23), 0, J(2024, 12, 24)}, {D(2024, 12, 24), 0, J(2024, 12, 26)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(xb::dtos(c.start.asDate()));
    EXPECT_EQ(call("X_CALCSCAD", {c.start, N(c.days)}).asDate(), c.due);
  }
  EXPECT_TRUE(call("X_ZISARB", {D(2024, 6, 23)}).asBool());
  EXPECT_FALSE(call("X_ZISARB", {D(2024, 6, 25)}).asBool());
  // An empty start date stays empty; the days are not added to day number 0.
  EXPECT_EQ(call("X_CALCSCAD", {Value::date(0), N(3)}).asDate(), 0);
}

TEST_F(Calendar, LoadingFailuresAreReported) {
  EXPECT_FALSE(call("X_INIZISARB").asBool());  // no parameters to read here
  EXPECT_EQ(plainUi().bottom, "Citire nereusita sectiune CALENDAR din Parametri ! (Tipuri/Parametri)");

  installParams(Value(), Value(), false);
  EXPECT_FALSE(call("X_INIZISARB").asBool());
  EXPECT_EQ(plainUi().bottom, "Citire nereusita sectiune CALENDAR din Parametri ! (Tipuri/Parametri)");

  // Parameters without the section: the section is named, not its first key.
  installParams(Value(), Value());
  EXPECT_FALSE(call("X_INIZISARB").asBool());
  EXPECT_EQ(plainUi().bottom, "Citire nereusita sectiune CALENDAR din Parametri ! (Tipuri/Parametri)");

  installParams(Value(), arrayOf({N(7)}));
  EXPECT_FALSE(call("X_INIZISARB").asBool());
  EXPECT_EQ(plainUi().bottom, "Citire nereusita parametru ZILE_SARB ! (Tipuri/Parametri, [CALENDAR])");

  // A value of the wrong type is reported like a missing one: the weekdays must come as an array,
  // not as text with commas.
  installParams(romanianHolidays(), S("6,7"));
  EXPECT_FALSE(call("X_INIZISARB").asBool());
  EXPECT_EQ(plainUi().bottom, "Citire nereusita parametru ZILE_NELUC ! (Tipuri/Parametri, [CALENDAR])");
}

TEST_F(Calendar, ErrorsAreCollectedInBatchMode) {
  // With this variable true, messages are gathered in Z_BATMESSAGES with a leading "*** " and
  // nothing is shown on the screen.
  rt.declarePublic("APELBAT", L(true));
  EXPECT_FALSE(call("X_INIZISARB").asBool());
  Value list = rt.getVarOr("Z_BATMESSAGES");
  ASSERT_TRUE(list.isArray());
  ASSERT_EQ(list.arrayPtr()->items.size(), 1u);
  EXPECT_EQ(list.arrayPtr()->items[0].asString(), "*** Citire nereusita sectiune CALENDAR din Parametri ! (Tipuri/Parametri)");
  EXPECT_TRUE(plainUi().shown.empty());
}

}  // namespace
}  // namespace servicestest
