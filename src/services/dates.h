// Romanian dates: formats with month names, periods "yyyy.mm", differences
// between dates, legal holidays (Orthodox Easter, Pentecost) and due dates.
//
// Script routines: Z_DTOC, Z_CTOD, Z_CMONTH, Z_CDOW, Z_DOW, Z_LDOM, Z_DIFDATE,
// Z_DIFYEAR, Z_DIFMONTH, Z_DIFDAY, Z_ADDPERIOADA, Z_DIFPERIOADE, Z_DATETIME,
// Z_GETDATESEC, Z_TIMER, Z_ZISARB, X_INIZISARB, X_ZISARB, X_CALCSCAD,
// X_LUNAAN, X_LUNA, X_HLUNA.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

// "ianuarie" ... "decembrie"; "" outside 1..12.
std::string monthName(int month);
// "luni" ... "duminica"; "" for the empty date.
std::string weekdayName(int64_t date);
// 1 Monday ... 7 Sunday; 0 for the empty date.
int weekdayMonday(int64_t date);
int64_t lastDayOfMonth(int64_t date);  // 0 for the empty date

// Format letters (any case): "aaaa" year, "aa" 2-digit year, "l..l" month
// name, "ll" month, "zz" day; other characters copied. An empty date gives
// the format's length in fill characters.
std::string formatDate(int64_t date, std::string_view format, std::string_view fill = " ");
// Reads a date by such a format; 0 when anything is wrong. Two-digit years
// go by the epoch.
int64_t parseDate(std::string_view text, std::string_view format, int epoch = 1950);

struct DateDiff {
  int years = 0, months = 0, days = 0;
};
// d1 - d2 in years, months and days, month ends counting as day 0 of the next
// month; nullopt when a date is empty or d1 < d2.
std::optional<DateDiff> dateDiff(int64_t d1, int64_t d2);

// Periods "yyyy.mm".
bool parsePeriod(std::string_view period, int& year, int& month);
std::string periodText(int year, int month);
// The period moved by a number of months; "" for a wrong period.
std::string addPeriod(std::string_view period, int months);

// Orthodox Easter Sunday of a year (Gregorian date), from the Julian-calendar
// computation converted exactly, so it holds outside 1900-2099 too.
int64_t orthodoxEaster(int year);
int64_t pentecost(int year);  // Easter + 49 days

struct HolidayCalendar {
  std::vector<int> nonWorkingWeekdays;  // 1 Monday ... 7 Sunday
  std::vector<std::string> holidays;    // "mm.dd", "past1", "past2", "rusa1", "rusa2"
};
// The date is a legal holiday or a non-working weekday.
bool isNonWorkingDay(int64_t date, const HolidayCalendar& cal);
// dStart + nDays + 1, moved forward while it is not a working day. The
// calendar must leave at least one working weekday.
int64_t dueDate(int64_t start, int days, const HolidayCalendar& cal);

// The calendar loaded by X_INIZISARB (nullopt until then).
std::optional<HolidayCalendar> loadedCalendar(xb::Runtime& rt);
bool loadCalendar(xb::Runtime& rt);  // X_INIZISARB

void registerDateTools(xb::Runtime& rt);

}  // namespace services
