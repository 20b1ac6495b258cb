#include "xbase/numfmt.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

namespace xb {

double roundHalfAway(double x, int dec) {
  if (!std::isfinite(x)) return x;
  double p = std::pow(10.0, dec);
  double y = x * p;
  // A few units of the last place decide the halves that binary cannot hold.
  double nudge = std::fabs(y) * 8 * DBL_EPSILON;
  double r = y < 0 ? -std::floor(-y + 0.5 + nudge) : std::floor(y + 0.5 + nudge);
  double out = r / p;
  return out == 0 ? 0.0 : out;
}

std::string formatNumber(double n, int len, int dec) {
  if (len <= 0) return std::string();
  if (dec < 0) dec = 0;
  std::string digits;
  if (!std::isfinite(n)) return std::string(len, '*');
  double p = std::pow(10.0, dec);
  double y = n * p;
  double nudge = std::fabs(y) * 8 * DBL_EPSILON;
  double r = y < 0 ? -std::floor(-y + 0.5 + nudge) : std::floor(y + 0.5 + nudge);
  bool neg = r < 0;
  if (std::fabs(r) >= 1e18) {
    // Beyond exact integers: let printf place the point.
    char buf[512];
    snprintf(buf, sizeof buf, "%.*f", dec, n);
    digits = buf;
  } else {
    char buf[64];
    snprintf(buf, sizeof buf, "%.0f", std::fabs(r));
    std::string s = buf;
    if (dec > 0) {
      while ((int)s.size() <= dec) s = "0" + s;
      s.insert(s.size() - dec, ".");
    }
    digits = (neg ? "-" : "") + s;
  }
  if ((int)digits.size() > len) return std::string(len, '*');
  return std::string(len - digits.size(), ' ') + digits;
}

void numberDisplay(const Value& v, const Settings& s, int& len, int& dec) {
  dec = v.decimals();
  int w = v.width();
  if (s.fixed) dec = s.decimals;
  if (w <= 0) w = defaultNumberWidth(v.asNumber());
  len = w + (dec > 0 ? dec + 1 : 0);
}

std::string numberText(const Value& v, const Settings& s) {
  int len, dec;
  numberDisplay(v, s, len, dec);
  return formatNumber(v.asNumber(), len, dec);
}

}  // namespace xb
