#include "xbase/dates.h"

#include <cstdio>
#include <cstring>

#include <cctype>

#include "xbase/digits.h"
#include "xbase/text.h"

namespace xb {

bool validYmd(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= daysInMonth(y, m);
}

int daysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

int64_t julianFromYmd(int y, int m, int d) {
  if (!validYmd(y, m, d)) return 0;
  int a = (14 - m) / 12;
  int64_t yy = y + 4800 - a;
  int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

void ymdFromJulian(int64_t j, int& y, int& m, int& d) {
  if (j < kFirstDay || j > kLastDay) {
    y = m = d = 0;
    return;
  }
  // Neri and Schneider's Euclidean affine forms: a few unsigned 32-bit multiplications and
  // shifts in place of the divisions (index keys convert a date per record). The days are
  // counted from a March 1st far enough back that every day of the calendar is positive; the
  // year then starts in March.
  constexpr uint32_t kCycles = 82;  // 400-year cycles moved back
  constexpr uint32_t kDayZero = 2440588 - 719468 - 146097 * kCycles;
  const uint32_t n = 4 * uint32_t(j - kDayZero) + 3;
  const uint32_t century = n / 146097;
  const uint64_t yearPart = uint64_t(2939745) * (n % 146097 / 4 * 4 + 3);
  const uint32_t yearOfCentury = uint32_t(yearPart >> 32);
  const uint32_t dayOfYear = uint32_t(yearPart) / 2939745 / 4;
  const uint32_t monthPart = 2141 * dayOfYear + 197913;
  const uint32_t january = dayOfYear >= 306;  // January and February belong to the next year
  y = int(100 * century + yearOfCentury + january) - int(400 * kCycles);
  m = int((monthPart >> 16) - (january ? 12 : 0));
  d = int((monthPart & 0xFFFF) / 2141 + 1);
}

int dayOfWeek(int64_t j) {
  if (j <= 0) return 0;
  return int((j + 1) % 7) + 1;
}

std::string timeOfDay(double seconds) {
  const long s = seconds < 0 ? 0 : long(seconds);
  char b[32];
  std::snprintf(b, sizeof b, "%02ld:%02ld:%02ld", (s / 3600) % 24, (s / 60) % 60, s % 60);
  return b;
}

void dayAndTime(Clock& clock, int64_t& day, double& seconds) {
  for (int i = 0; i < 3; ++i) {
    day = clock.today();
    seconds = clock.seconds();
    if (clock.today() == day) return;
  }
}

void dtosChars(int64_t j, char* out) {
  if (j < kFirstDay || j > kLastDay) {
    std::memset(out, ' ', 8);
    return;
  }
  int y, m, d;
  ymdFromJulian(j, y, m, d);  // the year is 1 to 9999 inside the calendar
  // Two digits at a time from the table: index keys and field writes call this for every
  // record.
  auto twoDigits = [](unsigned v, char* o) { std::memcpy(o, kDigitPairs + 2 * v, 2); };
  const unsigned century = unsigned(y) / 100;
  twoDigits(century, out);
  twoDigits(unsigned(y) - 100 * century, out + 2);
  twoDigits(unsigned(m), out + 4);
  twoDigits(unsigned(d), out + 6);
}

std::string dtos(int64_t j) {
  char buf[8];
  dtosChars(j, buf);
  return std::string(buf, 8);
}

int64_t dateFromDtos(std::string_view s) {
  if (s.size() < 8) return 0;
  int v[8];
  // A blank among the digits counts as a zero ("1992 1 1" is 1992-01-01), as the
  // classic runtime reads each part as a number.
  for (int i = 0; i < 8; ++i) {
    if (s[i] == ' ') {
      v[i] = 0;
      continue;
    }
    if (!isdigit((unsigned char)s[i])) return 0;
    v[i] = s[i] - '0';
  }
  int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  int m = v[4] * 10 + v[5];
  int d = v[6] * 10 + v[7];
  return julianFromYmd(y, m, d);
}

std::string dtoc(int64_t j, const Settings& s) {
  if (j < kFirstDay || j > kLastDay) return emptyDateText(s);
  int y, m, d;
  ymdFromJulian(j, y, m, d);
  std::string f = s.dateFormat;
  std::string out = f;
  // Each run of one letter (y, m, d) is filled right-aligned with the digits.
  for (size_t i = 0; i < f.size();) {
    char c = lowerChar(f[i]);
    size_t k = i;
    while (k < f.size() && lowerChar(f[k]) == c) ++k;
    size_t n = k - i;
    int val = c == 'y' ? y : c == 'm' ? m : c == 'd' ? d : -1;
    if (val >= 0) {
      std::string digits = std::to_string(val);
      while (digits.size() < n) digits = "0" + digits;
      digits = digits.substr(digits.size() - n);
      out.replace(i, n, digits);
    }
    i = k;
  }
  return out;
}

std::string emptyDateText(const Settings& s) {
  std::string out = s.dateFormat;
  for (char& c : out) {
    char l = lowerChar(c);
    if (l == 'y' || l == 'm' || l == 'd') c = ' ';
  }
  return out;
}

int64_t ctod(std::string_view text, const Settings& s) {
  // Numbers are taken in the order the format gives y, m and d.
  std::string order;
  for (char c : s.dateFormat) {
    char l = lowerChar(c);
    if ((l == 'y' || l == 'm' || l == 'd') && order.find(l) == std::string::npos) order += l;
  }
  int vals[3] = {0, 0, 0};
  int lens[3] = {0, 0, 0};
  int n = 0;
  size_t i = 0;
  bool any = false;
  while (i < text.size() && n < 3) {
    while (i < text.size() && !isdigit((unsigned char)text[i])) {
      if (text[i] != ' ') any = true;
      ++i;
    }
    if (i >= text.size()) break;
    int v = 0, len = 0;
    while (i < text.size() && isdigit((unsigned char)text[i])) {
      // Past five digits no part of a date can be valid: it stays too large.
      if (v < 100000) v = v * 10 + (text[i] - '0');
      ++len;
      ++i;
    }
    vals[n] = v;
    lens[n] = len;
    ++n;
    any = true;
  }
  if (!any || n < 3 || order.size() < 3) return 0;
  int y = 0, m = 0, d = 0, ylen = 0;
  for (int k = 0; k < 3; ++k) {
    if (order[k] == 'y') {
      y = vals[k];
      ylen = lens[k];
    } else if (order[k] == 'm') {
      m = vals[k];
    } else {
      d = vals[k];
    }
  }
  if (ylen <= 2) {
    // Two-digit years fall in the hundred years starting at the epoch.
    int century = s.epoch / 100 * 100;
    y += century;
    if (y < s.epoch) y += 100;
  }
  return julianFromYmd(y, m, d);
}

}  // namespace xb
