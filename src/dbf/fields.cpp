#include "dbf/fields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace dbf {

static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// Rounds |v| * 10^dec half away from zero, tolerating the binary representation error of
// decimal inputs such as 2.675.
static double roundScaled(double a, int decimals) {
  double scaled = a * kPow10[decimals];
  double fl = std::floor(scaled);
  double frac = scaled - fl;
  double eps = 1e-9 + scaled * 4e-16;
  return frac + eps >= 0.5 ? fl + 1 : fl;
}

static bool placeNumber(const char* text, int n, int width, char* out) {
  if (n < 0 || n > width) {
    std::memset(out, '*', static_cast<size_t>(width));
    return false;
  }
  std::memset(out, ' ', static_cast<size_t>(width - n));
  std::memcpy(out + (width - n), text, static_cast<size_t>(n));
  return true;
}

// The values too large for the digits by hand, whose text takes up to some 330 characters:
// apart, so that the common case keeps to a small buffer.
[[gnu::noinline]] static bool formatLarge(double v, int width, int decimals, char* out) {
  char tmp[400];
  return placeNumber(tmp, std::snprintf(tmp, sizeof tmp, "%.*f", decimals, v), width, out);
}

bool formatNumber(double v, int width, int decimals, char* out) {
  if (decimals < 0) decimals = 0;
  if (decimals > 15) decimals = 15;
  if (!std::isfinite(v)) return placeNumber(nullptr, -1, width, out);
  bool neg = v < 0;
  double a = std::fabs(v);
  if (!(a * kPow10[decimals] < 9e15)) return formatLarge(v, width, decimals, out);
  double r = roundScaled(a, decimals);
  if (r == 0) neg = false;
  unsigned long long u = static_cast<unsigned long long>(r);
  // By hand and backwards, the decimals first (zeros when the digits run out), then at least
  // one integer digit: this runs for every field written. 9e15 has 16 digits: with the point,
  // the sign and 15 decimals of zeros in front of them, 48 characters hold any of them.
  char tmp[48];
  char* end = tmp + sizeof tmp;
  char* d = end;
  for (int i = 0; i < decimals; ++i) {
    *--d = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  if (decimals > 0) *--d = '.';
  do {
    *--d = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (neg) *--d = '-';
  return placeNumber(d, static_cast<int>(end - d), width, out);
}

std::string formatNumber(double v, int width, int decimals) {
  std::string s(static_cast<size_t>(width), ' ');
  formatNumber(v, width, decimals, s.data());
  return s;
}

static double leadingNumber(std::string_view t) {
  size_t n = 0;
  if (n < t.size() && t[n] == '-') ++n;
  while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  if (n < t.size() && t[n] == '.') {
    ++n;
    while (n < t.size() && t[n] >= '0' && t[n] <= '9') ++n;
  }
  double v = 0;
  if (std::from_chars(t.data(), t.data() + n, v, std::chars_format::fixed).ec != std::errc()) return 0;
  return v == 0 ? 0 : v;
}

// A field's usual text, digits with a point and a sign, 15 digits at most: the digits as an
// integer divided by an exact power of ten, one rounding, which is the value from_chars gives,
// read without its general parse (every key of a number and every field read comes here).
static bool plainDecimal(std::string_view t, double& v) {
  static const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  size_t i = t[0] == '-' ? 1 : 0;
  uint64_t m = 0;
  int digits = 0, whole = 0, frac = -1;  // frac: digits after the point, -1 without one
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      m = m * 10 + uint64_t(c - '0');
      if (frac < 0)
        ++whole;
      else
        ++frac;
    } else if (c == '.' && frac < 0) {
      frac = 0;
    } else {
      return false;
    }
  }
  if (whole == 0 || frac == 0) return false;
  double x = double(m);
  if (frac > 0) x /= kPow10[frac];
  v = t[0] == '-' ? -x : x;
  return true;
}

double parseNumber(std::string_view t) {
  size_t b = 0, e = t.size();
  while (b < e && (t[b] == ' ' || t[b] == '\0')) ++b;
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\0')) --e;
  if (b == e) return 0;
  if (t[b] == '+') ++b;
  double v = 0;
  if (b < e && plainDecimal(t.substr(b, e - b), v)) return v;
  // Other programs write exponents when a value is too wide for its field (1.33861297e+009).
  auto res = std::from_chars(t.data() + b, t.data() + e, v, std::chars_format::general);
  if (res.ec == std::errc() && std::isfinite(v) && std::fabs(v) < std::pow(10.0, double(t.size()))) return v;
  // Not a finite number of the field's width ("nan", "inf", "1e308" in ten characters): read
  // as the classic engines read it, the sign, digits and decimals it begins with.
  return leadingNumber(t.substr(b, e - b));
}

bool validDate(std::string_view s) {
  if (s.size() != 8) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  int y = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  int m = (s[4] - '0') * 10 + (s[5] - '0');
  int d = (s[6] - '0') * 10 + (s[7] - '0');
  if (y < 1 || m < 1 || m > 12 || d < 1) return false;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dm = days[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dm = 29;
  return d <= dm;
}

std::string numericKey(double v, int size, int decimals) {
  std::string s = formatNumber(v, size, decimals);
  bool neg = s.find('-') != std::string::npos;
  for (char& c : s) {
    if (c == ' ') {
      c = '0';
    } else if (c == '-') {
      c = '0';
    } else if (neg && c >= '0' && c <= '9') {
      c = static_cast<char>(0x2C - (c - '0'));
    }
  }
  return s;
}

double numericKeyValue(std::string_view key) {
  // Transformed digits are the bytes '#' .. ','; a key of all '*' is an overflow, not a number.
  bool neg = false, allStars = !key.empty();
  for (char c : key) {
    if (c >= 0x23 && c <= 0x2C) neg = true;
    if (c != '*') allStars = false;
  }
  if (allStars) return 0;
  std::string s(key);
  if (neg) {
    for (char& c : s)
      if (c >= 0x23 && c <= 0x2C) c = static_cast<char>('0' + (0x2C - c));
  }
  double v = parseNumber(s);
  return neg ? -v : v;
}

std::string dateKey(std::string_view yyyymmdd) {
  if (yyyymmdd.size() != 8) return std::string(8, ' ');
  return std::string(yyyymmdd);
}

std::string charKey(std::string_view s, size_t size) {
  std::string k(s.substr(0, size));
  k.resize(size, ' ');
  return k;
}

}  // namespace dbf
