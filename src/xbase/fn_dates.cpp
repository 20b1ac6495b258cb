// Date and time functions: DATE and TIME from the runtime's clock, the parts
// of a date and their English names. The empty date gives 0 and "".
#include <cmath>
#include <cstdio>

#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/fn_common.h"

namespace xb {

namespace {

using fn::argError;

// Sunday comes first because fnCdow indexes this table with dayOfWeek() - 1: day 1 is "Sunday",
// day 7 "Saturday".
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// The fraction is dropped before formatting, so 59.9 seconds past a minute still counts as 59.
Value fnTime(Runtime& rt, Args&) { return Value::string(timeOfDay(std::floor(rt.clock().seconds()))); }

Value fnSeconds(Runtime& rt, Args&) {
  // Hundredths, as the classic clock ticks.
  double s = std::floor(rt.clock().seconds() * 100) / 100;
  // Rounded down, never up: 12.349 becomes 1234.9, then 1234, and returns as 12.34 with two
  // decimals.
  return Value::number(s, 0, 2);
}

// The values index the sub and name tables in datePart, so their order must match both.
enum class Part { Year, Month, Day };

// YEAR shows in 5 positions, MONTH and DAY in 3, as xBase displays them.
Value datePart(Runtime& rt, Args& a, Part part) {
  static const int sub[] = {1112, 1113, 1114};
  static const char* const name[] = {"YEAR", "MONTH", "DAY"};
  // A substitute value from the error block becomes the function's result, whatever its type.
  if (!a[0].isDate()) return argError(rt, sub[(int)part], name[(int)part], a);
  int y, m, d;
  ymdFromJulian(a[0].asDate(), y, m, d);
  switch (part) {
    case Part::Year:
      return Value::number(y, 5, 0);
    case Part::Month:
      return Value::number(m, 3, 0);
    case Part::Day:
      // Day leaves the switch for the final return, so every path out of it returns a value.
      break;
  }
  return Value::number(d, 3, 0);
}

Value fnDow(Runtime& rt, Args& a) {
  if (!a[0].isDate()) return argError(rt, 1115, "DOW", a);
  return Value::number(dayOfWeek(a[0].asDate()), 3, 0);
}

Value fnCdow(Runtime& rt, Args& a) {
  if (!a[0].isDate()) return argError(rt, 1117, "CDOW", a);
  int d = dayOfWeek(a[0].asDate());
  // Day 0, the empty date, is caught first, as it would index kDays at -1.
  return Value::string(d == 0 ? "" : kDays[d - 1]);
}

Value fnCmonth(Runtime& rt, Args& a) {
  if (!a[0].isDate()) return argError(rt, 1116, "CMONTH", a);
  int y, m, d;
  ymdFromJulian(a[0].asDate(), y, m, d);
  // The range check keeps the empty date's month 0 from reading before the start of kMonths.
  return Value::string(m < 1 || m > 12 ? "" : kMonths[m - 1]);
}

}  // namespace

void registerDateFunctions(Runtime& rt) {
  builtin(rt, "DATE", [](Runtime& rt, Args&) { return Value::date(rt.clock().today()); });
  builtin(rt, "TIME", fnTime);
  builtin(rt, "SECONDS", fnSeconds);
  builtin(rt, "YEAR", [](Runtime& rt, Args& a) { return datePart(rt, a, Part::Year); });
  builtin(rt, "MONTH", [](Runtime& rt, Args& a) { return datePart(rt, a, Part::Month); });
  builtin(rt, "DAY", [](Runtime& rt, Args& a) { return datePart(rt, a, Part::Day); });
  builtin(rt, "DOW", fnDow);
  builtin(rt, "CDOW", fnCdow);
  builtin(rt, "CMONTH", fnCmonth);
}

}  // namespace xb
