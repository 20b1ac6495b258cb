// Calendar dates as Julian day numbers (0 is the empty date) and their text
// forms under the date format and epoch settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xbase/settings.h"

namespace xb {

int64_t julianFromYmd(int y, int m, int d);  // 0 when the date is not valid
// Day numbers of 1 January of year 1 and of 31 December 9999, the calendar's ends.
inline constexpr int64_t kFirstDay = 1721426;
inline constexpr int64_t kLastDay = 5373484;
// Outside the calendar (and for the empty date) all three are 0.
void ymdFromJulian(int64_t j, int& y, int& m, int& d);
bool validYmd(int y, int m, int d);
int daysInMonth(int y, int m);
// Day of week, 1 = Sunday ... 7 = Saturday; 0 for the empty date.
int dayOfWeek(int64_t j);

// "hh:mm:ss" of seconds since midnight.
std::string timeOfDay(double seconds);
// The clock's day and time of one moment, read again when midnight passed in between.
void dayAndTime(Clock& clock, int64_t& day, double& seconds);

std::string dtos(int64_t j);           // "YYYYMMDD", 8 blanks when empty
void dtosChars(int64_t j, char* out);  // the same into 8 characters
// (Not named stod: std::stod would win by argument lookup on std::string.)
int64_t dateFromDtos(std::string_view s);                // 0 for blank or invalid text
std::string dtoc(int64_t j, const Settings& s);          // by the date format
int64_t ctod(std::string_view text, const Settings& s);  // 0 when invalid or blank
// The empty date as DTOC shows it: the format with its letters blanked.
std::string emptyDateText(const Settings& s);

}  // namespace xb
