/*
 * Formats, parses and compares dates, computes with "YYYY.MM" periods and decides which days are
 * non-working. Dates travel as day numbers, and 0 or less stands for an empty date. formatDate and
 * parseDate read the same format tokens, so a format means the same in both directions.
 * isNonWorkingDay and dueDate work on a HolidayCalendar that comes either from a script's
 * arguments or from the runtime's DateState, which loadCalendar fills from the parameters.
 * registerDateTools wraps all this as script routines and adds the clock, the timer and the month
 * menu.
 */
#include "services/dates.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/keys.h"
#include "console/keys.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/records.h"
#include "frame/window.h"
#include "services/common.h"
#include "services/ui.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "services/upcalls.h"

namespace services {

namespace {

const char* const kMonths[12] = {"ianuarie", "februarie", "martie",     "aprilie",   "mai",       "iunie",
                                 "iulie",    "august",    "septembrie", "octombrie", "noiembrie", "decembrie"};
const char* const kWeekdays[7] = {"luni", "marti", "miercuri", "joi", "vineri", "simbata", "duminica"};

// The remainder keeps two digits, so the year 2024 gives "24" and the month 5 gives "05".
std::string two(int n) {
  char b[8];
  snprintf(b, sizeof b, "%02d", n % 100);
  return b;
}

enum class Tok { Year4, Year2, MonthName, Month, Day, Literal };
struct Token {
  Tok kind;
  char ch = 0;
};

bool isLetter(char c, char lowerLetter) { return xb::lowerChar(c) == lowerLetter; }

// Patterns are tried at the current place, with "aaaa" before "aa"; the other way round a
// four-digit year would be read as two short ones. "zz.ll.aaaa" becomes day, ".", month, ".",
// four-digit year. A letter that completes no pattern is kept as a literal, so "aaa" is a
// two-digit year followed by a literal "a".
std::vector<Token> tokenize(std::string_view f) {
  std::vector<Token> out;
  for (size_t i = 0; i < f.size();) {
    auto run = [&](std::string_view pat) {
      if (i + pat.size() > f.size()) return false;
      for (size_t k = 0; k < pat.size(); ++k) {
        char p = pat[k];
        // A dot in the pattern must match a dot exactly, while letters match in either case.
        if (p == '.' ? f[i + k] != '.' : !isLetter(f[i + k], p)) return false;
      }
      return true;
    };
    if (run("aaaa"))
      out.push_back({Tok::Year4}), i += 4;
    else if (run("aa"))
      out.push_back({Tok::Year2}), i += 2;
    else if (run("l..l"))
      out.push_back({Tok::MonthName}), i += 4;
    else if (run("ll"))
      out.push_back({Tok::Month}), i += 2;
    else if (run("zz"))
      out.push_back({Tok::Day}), i += 2;
    else
      out.push_back({Tok::Literal, f[i]}), ++i;
  }
  return out;
}

// A place of digits or blanks that does not end in a blank.
bool readPlace(std::string_view s, int& v) {
  // " 5" reads as 5 but "5 " is refused. On this early return v keeps its old value, which lets
  // X_HLUNA hold on to its default month when the field is empty.
  if (s.empty() || s.back() == ' ') return false;
  v = 0;
  for (char c : s) {
    if (c == ' ') continue;
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  return true;
}

// Counts the year from March, so that the leap day falls at its end: January and February get a =
// 1 and belong to the year before. (153 * mm + 2) / 5 is the number of days before the month, for
// example 31 for April, where mm is 1. There are no terms for centuries because in the Julian
// calendar every fourth year is a leap year.
int64_t julianCalendarDay(int y, int m, int d) {
  int a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - 32083;
}

// ---- state

struct DateState {
  // Set by Z_TIMER with "<" and emptied with ">"; while it is empty, Z_TIMER returns nil for other
  // modes.
  std::optional<double> timerStart;
  // Empty until the first load. After a failed first load currentCalendar puts an empty calendar
  // here, so the following calls neither try again nor repeat the message; X_INIZISARB does load
  // again.
  std::optional<HolidayCalendar> calendar;
};

DateState& dateState(Runtime& rt) { return rt.state<DateState>(); }

// ---- the calendar as scripts pass it

[[noreturn]] void endBad(Runtime& rt, const std::string& msg) { frame::zEnd(rt, 1, msg); }

int64_t checkedDate(Runtime& rt, const Value& d) {
  if (!d.isDate()) endBad(rt, "parametrul data nu este data calendaristica in h_ZiSarb()");
  if (d.asDate() == 0) endBad(rt, "parametrul data este vid in h_ZiSarb()");
  return d.asDate();
}

// Looks up the weekdays 1 to 7 one by one, so duplicates and numbers outside that range in the
// list do no harm. At least one weekday must stay working, or a search for the next working day
// would have no end.
void checkCalendar(Runtime& rt, const HolidayCalendar& cal) {
  bool working = false;
  for (int wd = 1; wd <= 7 && !working; ++wd)
    working =
        std::find(cal.nonWorkingWeekdays.begin(), cal.nonWorkingWeekdays.end(), wd) == cal.nonWorkingWeekdays.end();
  if (!working) endBad(rt, "toate zilele saptaminii sint marcate ca zile nelucr.in h_ZiSarb() !");
}

// Elements of the wrong type are passed over silently, while an argument that is not an array ends
// in an error. The holiday texts are kept as given; isNonWorkingDay trims them and lowers their
// case.
HolidayCalendar calendarFromValues(Runtime& rt, const Value& neluc, const Value& sarb) {
  if (!neluc.isArray()) endBad(rt, "parametrul aZile_Neluc nu este vector in h_ZiSarb()");
  if (!sarb.isArray()) endBad(rt, "parametrul aZile_Sarb nu este vector in h_ZiSarb()");
  HolidayCalendar cal;
  for (const Value& v : neluc.arrayPtr()->items)
    if (v.isNumber()) cal.nonWorkingWeekdays.push_back((int)v.asInt());
  for (const Value& v : sarb.arrayPtr()->items)
    if (v.isString()) cal.holidays.push_back(v.asString());
  checkCalendar(rt, cal);
  return cal;
}

// The loaded calendar; loaded on first use, an empty one when that fails.
const HolidayCalendar& currentCalendar(Runtime& rt) {
  DateState& st = dateState(rt);
  // loadCalendar writes into the same state that st refers to, so after this line the calendar is
  // set in both cases and may be dereferenced.
  if (!st.calendar && !loadCalendar(rt)) st.calendar = HolidayCalendar{};
  return *st.calendar;
}

// The day and the seconds of one moment: read again when midnight falls between them.
void clockNow(Runtime& rt, int64_t& d, double& s) {
  do {
    d = rt.clock().today();
    s = rt.clock().seconds();
  } while (rt.clock().today() != d);
}

}  // namespace

std::string monthName(int month) { return month >= 1 && month <= 12 ? kMonths[month - 1] : ""; }

int weekdayMonday(int64_t date) {
  int dow = xb::dayOfWeek(date);  // 1 Sunday
  // Turns a week starting on Sunday into one starting on Monday: Sunday 1 gives 6 + 1 = 7, Monday
  // 2 gives 0 + 1 = 1. The 0 of an empty date stays 0, and weekdayName makes "" of it.
  return dow == 0 ? 0 : (dow + 5) % 7 + 1;
}

std::string weekdayName(int64_t date) {
  int w = weekdayMonday(date);
  return w ? kWeekdays[w - 1] : "";
}

int64_t lastDayOfMonth(int64_t date) {
  if (date <= 0) return 0;
  int y, m, d;
  xb::ymdFromJulian(date, y, m, d);
  return xb::julianFromYmd(y, m, xb::daysInMonth(y, m));
}

// An empty date gives the fill text repeated to the length of the format string: "-" with
// "zz.ll.aaaa" gives ten dashes. For a real date the result can be longer or shorter than the
// format, because "l..l" is replaced by the whole month name.
std::string formatDate(int64_t date, std::string_view format, std::string_view fill) {
  if (date <= 0) {
    // An empty fill is replaced by a blank, since appending nothing would keep the loop below
    // running for ever.
    std::string f = fill.empty() ? std::string(" ") : std::string(fill);
    std::string out;
    while (out.size() < format.size()) out += f;
    // A fill of several characters can overshoot: "ab" for a length of 5 grows to "ababab" and is
    // cut to "ababa".
    out.resize(format.size());
    return out;
  }
  int y, m, d;
  xb::ymdFromJulian(date, y, m, d);
  std::string out;
  for (const Token& t : tokenize(format)) {
    switch (t.kind) {
      case Tok::Year4: {
        char b[8];
        snprintf(b, sizeof b, "%04d", y);
        out += b;
        break;
      }
      case Tok::Year2:
        out += two(y);
        break;
      case Tok::MonthName:
        out += kMonths[m - 1];
        break;
      case Tok::Month:
        out += two(m);
        break;
      case Tok::Day:
        out += two(d);
        break;
      case Tok::Literal:
        out += t.ch;
        break;
    }
  }
  return out;
}

// Walks the format tokens and the text together, with p as the place in the text. A mismatch gives
// 0, the empty date.
int64_t parseDate(std::string_view text, std::string_view format, int epoch) {
  std::vector<Token> toks = tokenize(format);
  bool hasYear = false, hasMonth = false, hasDay = false;
  for (const Token& t : toks) {
    hasYear |= t.kind == Tok::Year4 || t.kind == Tok::Year2;
    hasMonth |= t.kind == Tok::Month || t.kind == Tok::MonthName;
    hasDay |= t.kind == Tok::Day;
  }
  // Without a year, a month and a day in the format there is no full date to build, so such a
  // format is refused before the text is looked at.
  if (!hasYear || !hasMonth || !hasDay) return 0;
  int y = 0, m = 0, d = 0;
  bool twoDigitYear = false;
  size_t p = 0;
  for (const Token& t : toks) {
    // Takes exactly n characters and moves p on success alone. Through readPlace a blank may stand
    // for a leading zero, so " 5" is a valid day.
    auto place = [&](size_t n, int& v) {
      if (p + n > text.size() || !readPlace(text.substr(p, n), v)) return false;
      p += n;
      return true;
    };
    switch (t.kind) {
      case Tok::Year4:
        if (!place(4, y)) return 0;
        break;
      case Tok::Year2:
        if (!place(2, y)) return 0;
        twoDigitYear = true;
        break;
      case Tok::Month:
        if (!place(2, m)) return 0;
        break;
      case Tok::Day:
        if (!place(2, d)) return 0;
        break;
      case Tok::MonthName: {
        int found = 0;
        // No month name is the beginning of another, so the first match is the right one. The
        // names differ in length, so p moves by the length of the name found.
        for (int i = 0; i < 12 && !found; ++i) {
          std::string_view name = kMonths[i];
          if (p + name.size() <= text.size() && xb::upperEquals(text.substr(p, name.size()), name)) {
            found = i + 1;
            p += name.size();
          }
        }
        if (!found) return 0;
        m = found;
        break;
      }
      case Tok::Literal:
        if (p >= text.size() || text[p] != t.ch) return 0;
        ++p;
        break;
    }
  }
  // Text left over after the last token makes the whole date invalid.
  if (p != text.size()) return 0;
  if (twoDigitYear) {
    // Puts a two-digit year into the hundred years that start at epoch. With epoch 1950 the
    // century is 1900: "50" gives 1950, while "49" gives 1949, which lies before the epoch and
    // becomes 2049.
    int century = epoch / 100 * 100;
    y += century;
    if (y < epoch) y += 100;
  }
  return xb::julianFromYmd(y, m, d);
}

// Difference in years, months and days, with d1 as the later date; an empty date or the wrong
// order gives no result. Since month ends count as day 0 of the next month, 31 January to 28
// February 2023 is exactly one month and 0 days.
std::optional<DateDiff> dateDiff(int64_t d1, int64_t d2) {
  if (d1 <= 0 || d2 <= 0 || d1 < d2) return std::nullopt;
  auto split = [](int64_t j, int& y, int& m, int& d) {
    xb::ymdFromJulian(j, y, m, d);
    if (d == xb::daysInMonth(y, m)) {  // a month end is day 0 of the next month
      d = 0;
      if (++m > 12) m = 1, ++y;
    }
  };
  int y1, m1, dd1, y2, m2, dd2;
  split(d1, y1, m1, dd1);
  split(d2, y2, m2, dd2);
  // Borrows the days of the month before m1. From 20 January to 10 March 2023, 10 is less than 20,
  // so February's 28 days make it 38 and m1 becomes 2: the result is 1 month and 18 days. A borrow
  // in January leaves m1 at 0, which the next step puts right by borrowing a year.
  if (dd1 < dd2) {
    int py = y1, pm = m1 - 1;
    if (pm < 1) pm = 12, --py;
    dd1 += xb::daysInMonth(py, pm);
    --m1;
  }
  if (m1 < m2) {
    m1 += 12;
    --y1;
  }
  return DateDiff{y1 - y2, m1 - m2, dd1 - dd2};
}

// The digits are checked before std::stoi is called, so it cannot throw here. Year 0 and months
// outside 1 to 12 are refused; year and month are to be used after a true result only.
bool parsePeriod(std::string_view p, int& year, int& month) {
  if (p.size() != 7 || p[4] != '.') return false;
  for (size_t i = 0; i < 7; ++i)
    if (i != 4 && (p[i] < '0' || p[i] > '9')) return false;
  year = std::stoi(std::string(p.substr(0, 4)));
  month = std::stoi(std::string(p.substr(5, 2)));
  return year >= 1 && month >= 1 && month <= 12;
}

std::string periodText(int year, int month) {
  char b[16];
  snprintf(b, sizeof b, "%04d.%02d", year, month);
  return b;
}

std::string addPeriod(std::string_view period, int months) {
  int y, m;
  if (!parsePeriod(period, y, m)) return "";
  // Counts months from year 0 with January as 0, so that division gives the year and the remainder
  // the month. "2023.11" plus 3 gives 24289, which is 2024 and remainder 1, thus "2024.02". The
  // limits below keep the result between "0001.01" and "9999.12"; outside them the answer is "".
  int64_t idx = (int64_t)y * 12 + (m - 1) + months;
  if (idx < 12 || idx >= 10000 * 12) return "";
  return periodText(int(idx / 12), int(idx % 12) + 1);
}

// Finds the Easter date by remainders of the year. For 2024 a = 0, b = 1, c = 10, d = 25 and e =
// 6; the sum 145 gives month 4 and day 22, which is 22 April in the Julian calendar and 5 May in
// the Gregorian. The 34 in e keeps the value positive, as d can reach 29.
int64_t orthodoxEaster(int year) {
  int a = year % 4, b = year % 7, c = year % 19;
  int d = (19 * c + 15) % 30;
  int e = (2 * a + 4 * b - d + 34) % 7;
  int month = (d + e + 114) / 31;
  int day = (d + e + 114) % 31 + 1;
  // The computation gives a Julian-calendar date; its day number is the
  // same day in the Gregorian calendar, whatever the century's offset.
  return julianCalendarDay(year, month, day);
}

int64_t pentecost(int year) { return orthodoxEaster(year) + 49; }

// The weekday is tested first, then the holiday list, whose entries are either "mm.dd" texts such
// as "12.25" or one of four names for movable days. An empty date is never non-working, which also
// makes the loop in dueDate stop there.
bool isNonWorkingDay(int64_t date, const HolidayCalendar& cal) {
  if (date <= 0) return false;
  int wd = weekdayMonday(date);
  if (std::find(cal.nonWorkingWeekdays.begin(), cal.nonWorkingWeekdays.end(), wd) != cal.nonWorkingWeekdays.end())
    return true;
  int y, m, d;
  xb::ymdFromJulian(date, y, m, d);
  std::string md = two(m) + "." + two(d);
  std::optional<int64_t> easter;
  // Easter is computed when the first movable name comes up and then kept for the rest of the
  // list.
  auto easterDay = [&] {
    if (!easter) easter = orthodoxEaster(y);
    return *easter;
  };
  for (const std::string& h : cal.holidays) {
    std::string t = xb::lower(xb::alltrim(h));
    // For 2024 the four names match 5 May, 6 May, 23 June and 24 June, the last two being 49 and
    // 50 days after Easter.
    if (t == "past1"   ? date == easterDay()
        : t == "past2" ? date == easterDay() + 1
        : t == "rusa1" ? date == easterDay() + 49
        : t == "rusa2" ? date == easterDay() + 50
                       : t == md)
      return true;
  }
  return false;
}

// Starts at the day after the term and moves on while the day is non-working. With Saturday and
// Sunday off, a Monday start and 4 days give Saturday, which moves to the next Monday.
int64_t dueDate(int64_t start, int days, const HolidayCalendar& cal) {
  if (start <= 0) return 0;
  int64_t d = start + days + 1;
  bool anyWorking = false;
  for (int wd = 1; wd <= 7; ++wd)
    anyWorking |=
        std::find(cal.nonWorkingWeekdays.begin(), cal.nonWorkingWeekdays.end(), wd) == cal.nonWorkingWeekdays.end();
  // With all seven weekdays non-working the loop below would not end, so the plain date is
  // returned. C++ callers may pass a calendar that checkCalendar has not seen.
  if (!anyWorking) return d;
  while (isNonWorkingDay(d, cal)) ++d;
  return d;
}

std::optional<HolidayCalendar> loadedCalendar(Runtime& rt) { return dateState(rt).calendar; }

// Reads the section into pairs, then the two lists out of it, and stores the calendar as the last
// step. A failed read shows a message and leaves a calendar loaded earlier in place. A list that
// marks all weekdays non-working does not return false but ends through checkCalendar.
bool loadCalendar(Runtime& rt) {
  Value pairs = Value::newArray();
  Value ok = rt.callUpward(up::XPARAM_SCT, {Value::string("S_PARAM"), Value::string("CALENDAR"), pairs});
  // A parameters entry without the section reads as no pairs at all: the section is what is missing.
  if (!(ok.isLogical() && ok.asBool()) || pairs.arrayPtr()->items.empty()) {
    frame::showError(rt, "Citire nereusita sectiune CALENDAR din Parametri ! (Tipuri/Parametri)");
    return false;
  }
  auto lookup = [&](const char* key, Value& out) {
    auto cell = std::make_shared<Value>();
    // The registered routine is preferred and returns its value through a reference cell. The loop
    // below does the same search by exact key when that routine is not registered.
    if (rt.hasFunction(up::XPARAM_GV)) {
      Value r = rt.callUpward(up::XPARAM_GV, {pairs, Value::string(key), Value::ref(cell)});
      // out is assigned only when the routine answered true, so a failed lookup leaves it nil.
      return r.isLogical() && r.asBool() && (out = *cell, true);
    }
    for (const Value& p : pairs.arrayPtr()->items) {
      if (!p.isArray() || p.arrayPtr()->items.size() < 2) continue;
      const Value& k = p.arrayPtr()->items[0];
      if (k.isString() && k.asString() == key) {
        out = p.arrayPtr()->items[1];
        return true;
      }
    }
    return false;
  };
  Value sarb, neluc;
  if (!lookup("ZILE_SARB", sarb) || !sarb.isArray()) {
    frame::showError(rt, "Citire nereusita parametru ZILE_SARB ! (Tipuri/Parametri, [CALENDAR])");
    return false;
  }
  if (!lookup("ZILE_NELUC", neluc) || !neluc.isArray()) {
    frame::showError(rt, "Citire nereusita parametru ZILE_NELUC ! (Tipuri/Parametri, [CALENDAR])");
    return false;
  }
  dateState(rt).calendar = calendarFromValues(rt, neluc, sarb);
  return true;
}

void registerDateTools(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // A value that is not a date becomes 0 and so counts as an empty date. The handlers capture this
  // helper by copy because they are called after registerDateTools has returned.
  auto dateArg = [](const Args& a, size_t i) -> int64_t { return a[i].isDate() ? a[i].asDate() : 0; };

  reg("Z_DTOC", [dateArg](Runtime& rt, Args& a) {
    int64_t d = dateArg(a, 0);
    std::string fill = a[2].isString() ? a.str(2) : " ";
    if (a[1].isString() && !a.str(1).empty()) return Value::string(formatDate(d, a.str(1), fill));
    std::string text = xb::dtoc(d, rt.settings);
    // The text of the empty date serves for its length alone, so the fill covers the same width as
    // a date in the current settings.
    if (d <= 0) text = formatDate(0, text, fill);
    return Value::string(text);
  });
  reg("Z_CTOD", [](Runtime& rt, Args& a) {
    std::string text = a.str(0);
    if (a[1].isString() && !a.str(1).empty()) return Value::date(parseDate(text, a.str(1), rt.settings.epoch));
    return Value::date(xb::ctod(text, rt.settings));
  });
  reg("Z_CMONTH", [dateArg](Runtime&, Args& a) {
    int64_t d = dateArg(a, 0);
    if (d <= 0) return Value::string("");
    int y, m, dd;
    xb::ymdFromJulian(d, y, m, dd);
    return Value::string(monthName(m));
  });
  reg("Z_CDOW", [dateArg](Runtime&, Args& a) { return Value::string(weekdayName(dateArg(a, 0))); });
  reg("Z_DOW", [dateArg](Runtime&, Args& a) { return Value::integer(weekdayMonday(dateArg(a, 0))); });
  reg("Z_LDOM", [dateArg](Runtime&, Args& a) { return Value::date(lastDayOfMonth(dateArg(a, 0))); });

  // The three results are written in both cases, as zeros when dateDiff gives nothing; the
  // returned logical tells a refused pair from two equal dates.
  reg("Z_DIFDATE", [dateArg](Runtime&, Args& a) {
    auto diff = dateDiff(dateArg(a, 0), dateArg(a, 1));
    DateDiff r = diff.value_or(DateDiff{});
    a.set(2, Value::integer(r.years));
    a.set(3, Value::integer(r.months));
    a.set(4, Value::integer(r.days));
    return Value::logical(diff.has_value());
  });
  reg("Z_DIFYEAR", [dateArg](Runtime&, Args& a) {
    return Value::integer(dateDiff(dateArg(a, 0), dateArg(a, 1)).value_or(DateDiff{}).years);
  });
  reg("Z_DIFMONTH", [dateArg](Runtime&, Args& a) {
    DateDiff r = dateDiff(dateArg(a, 0), dateArg(a, 1)).value_or(DateDiff{});
    // Whole months; the days left over are dropped.
    return Value::integer(r.years * 12 + r.months);
  });
  reg("Z_DIFDAY", [dateArg](Runtime&, Args& a) {
    int64_t d1 = dateArg(a, 0), d2 = dateArg(a, 1);
    return Value::integer(d1 > d2 && d2 > 0 ? double(d1 - d2) : 0.0);
  });

  reg("Z_ADDPERIOADA", [](Runtime&, Args& a) {
    if (!a[0].isString()) return Value::string("");
    const std::string& p = a[0].asString();
    // A period that is still blank, such as "    .  " or an empty text, is returned unchanged
    // rather than treated as an error.
    if (std::all_of(p.begin(), p.end(), [](char c) { return c == '.' || c == ' '; })) return Value::string(p);
    if (!a[1].isNumber()) return Value::string("");
    return Value::string(addPeriod(p, (int)a[1].asInt()));
  });
  // Counts from the first period to the second, so "2023.11" and "2024.02" give 3 and the reverse
  // gives -3. Z_DIFDATE, by contrast, expects the later date first. The third argument receives
  // the error text, or "" on success.
  reg("Z_DIFPERIOADE", [](Runtime&, Args& a) {
    int y1, m1, y2, m2;
    if (!a[0].isString() || !a[1].isString() || !parsePeriod(a[0].asString(), y1, m1) ||
        !parsePeriod(a[1].asString(), y2, m2)) {
      a.set(2, Value::string("Tip parametrii incorecti!"));
      return Value::integer(0);
    }
    a.set(2, Value::string(""));
    return Value::integer((y2 * 12 + m2) - (y1 * 12 + m1));
  });

  reg("Z_DATETIME", [](Runtime& rt, Args& a) {
    int64_t d;
    double s;
    clockNow(rt, d, s);
    a.set(0, Value::date(d));
    a.set(1, Value::string(xb::timeOfDay(s)));
    return Value();
  });
  reg("Z_GETDATESEC", [](Runtime& rt, Args& a) {
    int64_t d;
    double s;
    clockNow(rt, d, s);
    a.set(0, Value::date(d));
    a.set(1, Value::number(s, 0, 2));
    return Value();
  });
  // "<" starts the timer, ">" returns the elapsed seconds and stops it, and other modes read it
  // while it runs on. The monotonic clock keeps the result independent of midnight and of changes
  // to the system time.
  reg("Z_TIMER", [](Runtime& rt, Args& a) {
    DateState& st = dateState(rt);
    std::string mode = a.str(0);
    double now = rt.clock().monotonic();
    if (mode == "<") {
      st.timerStart = now;
      return Value::number(0, 0, 2);
    }
    if (!st.timerStart) return Value();
    Value elapsed = Value::number(now - *st.timerStart, 0, 2);
    if (mode == ">") st.timerStart.reset();
    return elapsed;
  });

  // Builds and checks a calendar from the arguments on each call and leaves the loaded one alone;
  // X_ZISARB is the variant that uses the loaded one.
  reg("Z_ZISARB", [](Runtime& rt, Args& a) {
    int64_t d = checkedDate(rt, a[0]);
    return Value::logical(isNonWorkingDay(d, calendarFromValues(rt, a[1], a[2])));
  });
  reg("X_INIZISARB", [](Runtime& rt, Args&) { return Value::logical(loadCalendar(rt)); });
  reg("X_ZISARB", [](Runtime& rt, Args& a) {
    int64_t d = checkedDate(rt, a[0]);
    return Value::logical(isNonWorkingDay(d, currentCalendar(rt)));
  });
  reg("X_CALCSCAD", [dateArg](Runtime& rt, Args& a) {
    int64_t start = dateArg(a, 0);
    // An empty start returns before currentCalendar is called, so it causes no load and no
    // message.
    if (start <= 0) return Value::date(0);
    return Value::date(dueDate(start, (int)a.integer(1, 0), currentCalendar(rt)));
  });

  reg("X_LUNAAN", [dateArg](Runtime&, Args& a) {
    int64_t d = dateArg(a, 0);
    if (d <= 0) return Value::string("Neinitializat !");
    return Value::string(formatDate(d, "l..l aaaa"));
  });
  reg("X_LUNA", [](Runtime&, Args& a) {
    // Stays 0 for an argument that is neither number nor text, and monthName makes "" of that.
    int m = 0;
    if (a[0].isNumber())
      m = (int)a[0].asInt();
    else if (a[0].isString())
      readPlace(xb::alltrim(a[0].asString()), m);
    return Value::string(monthName(m));
  });

  // Pull-down of the months; the choice is typed into the calling field.
  reg("X_HLUNA", [](Runtime& rt, Args& a) {
    int current = 1;
    if (a[2].isString()) readPlace(xb::alltrim(a.str(2)), current);
    // A field holding something outside 1 to 12, such as "00", opens the menu on January.
    if (current < 1 || current > 12) current = 1;
    Value items = Value::newArray();
    for (int m = 1; m <= 12; ++m)
      items.arrayPtr()->items.push_back(
          frame::newPullCommand(Value::string(" " + two(m) + " - " + kMonths[m - 1] + " "), Value(), Value(), Value()));
    Value sel = Value::newArray();
    sel.arrayPtr()->items.push_back(Value::integer(current));
    frame::Window w = frame::newPulldownMenu(rt, Value::string(""), a[0], a[1], Value(), Value(),
                                             Value::string("Alegere luna"), Value::string("HELP"), items, sel);
    frame::setKey(w.exitKeys(),
                  frame::newKey(con::key::Enter, "Enter      - Selectare luna", xb::compileBlock(rt, "{|| .T.}")));
    Value r = frame::pulldownWindow(rt, w);
    // Leaving the menu without a choice returns .F. before a key is queued, so the field stays as
    // it was.
    if (!(r.isLogical() && r.asBool())) return Value::logical(false);
    const Value& first = frame::element(w.selection(), 1);
    const int chosen = first.isNumber() ? (int)first.asInt() : current;
    if (chosen < 1 || chosen > 12) return Value::logical(false);
    Value keys = Value::newArray();
    // The order matters: CtrlY comes before the digits, which are two even for a small month, such
    // as "05". Key 13 follows when the fourth argument is .T.
    keys.arrayPtr()->items = {Value::integer(con::key::CtrlY), Value::string(two(chosen))};
    if (a.logical(3, false)) keys.arrayPtr()->items.push_back(Value::integer(13));
    putKeys(rt, keys);
    return Value::logical(true);
  });
}

}  // namespace services
