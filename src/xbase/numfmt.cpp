#include "xbase/numfmt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/digits.h"

namespace xb {

namespace {

// Exact powers of ten up to 10^22, the rest computed.
double pow10(int n) {
  static const double kPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  if (n >= 0 && n <= 22) return kPow[n];
  return std::pow(10.0, n);
}

// |x| * 10^dec rounded half away from zero; a few units of the last place
// decide the halves that binary cannot hold. The allowance stays far below a
// half, so that it never reaches the digits a large value holds, and from 2^52
// on every double is already whole.
double scaledRound(double x, int dec) {
  double y = std::fabs(x) * pow10(dec);
  if (!(y < 4503599627370496.0)) return y;
  double f = double(int64_t(y));
  return y - f + std::min(y * 8 * DBL_EPSILON, 1.0 / 64) >= 0.5 ? f + 1 : f;
}

// Significant digits a number shows; past them, zeros, so that the noise of
// binary fractions never reaches a document.
constexpr int kSignificant = 16;
// Below this a scaled number is an exact integer with at most 16 digits.
constexpr double kExactLimit = 9e15;

// Writes the digits of v (an integer below 2^63) backwards ending at end; returns the first.
char* digitsBackward(uint64_t v, char* end) {
  while (v >= 100) {
    const char* p = kDigitPairs + 2 * (v % 100);
    v /= 100;
    *--end = p[1];
    *--end = p[0];
  }
  if (v >= 10) {
    const char* p = kDigitPairs + 2 * v;
    *--end = p[1];
    *--end = p[0];
  } else {
    *--end = char('0' + v);
  }
  return end;
}

}  // namespace

double roundHalfAway(double x, int dec) {
  if (!std::isfinite(x)) return x;
  double r = scaledRound(x, dec) / pow10(dec);
  if (x < 0) r = -r;
  return r == 0 ? 0.0 : r;
}

std::string formatNumber(double n, int len, int dec) {
  std::string out;
  formatNumberTo(out, n, len, dec);
  return out;
}

void formatNumberTo(std::string& out, double n, int len, int dec) {
  if (len <= 0) return out.clear();
  if (dec < 0) dec = 0;
  if (!std::isfinite(n)) return out.assign(size_t(len), '*'), void();
  double r = scaledRound(n, dec);
  bool neg = n < 0 && r != 0;
  char buf[512];
  char* end = buf + sizeof buf;
  if (r < kExactLimit && dec < 480) {
    // Backwards from the end: the decimals (zeros where the digits run out), the point, at
    // least one integer digit and the sign, then the blanks in front.
    uint64_t u = uint64_t(r);
    char* o = end;
    for (int i = 0; i < dec; ++i) {
      *--o = char('0' + u % 10);
      u /= 10;
    }
    if (dec > 0) *--o = '.';
    o = digitsBackward(u, o);
    if (neg) *--o = '-';
    const size_t shown = size_t(end - o);
    if (shown > size_t(len)) return out.assign(size_t(len), '*'), void();
    if (size_t(len) <= 32) {
      // The blanks in front as four words, not a fill of as many bytes as there are.
      char* start = end - len;
      char blanks[32];
      std::memset(blanks, ' ', sizeof blanks);
      std::memcpy(end - 32 - shown, blanks, 32);  // only the part below o is kept
      out.assign(start, size_t(len));
    } else if (size_t(len) <= sizeof buf) {
      char* start = end - len;
      while (o > start) *--o = ' ';
      out.assign(start, size_t(len));
    } else {
      out.assign(size_t(len), ' ');
      std::memcpy(out.data() + (size_t(len) - shown), o, shown);
    }
    return;
  }
  // The digits of the scaled value, the point placed later.
  char* first;
  size_t ndig;
  if (r < kExactLimit) {
    first = digitsBackward(uint64_t(r), end);
    ndig = size_t(end - first);
  } else {
    // Sixteen significant digits of the value, then zeros up to the point's place.
    char e[48];
    std::snprintf(e, sizeof e, "%.*e", kSignificant - 1, std::fabs(n));
    int exp10 = std::atoi(std::strchr(e, 'e') + 1);
    // Digits of the integer scaled by 10^dec: exp10 + dec + 1 of them.
    long total = long(exp10) + dec + 1;
    if (total > 480) return out.assign(size_t(len), '*'), void();
    first = end - total;
    std::memset(first, '0', size_t(total));
    first[0] = e[0];
    for (int i = 1; i < kSignificant && i < total; ++i) first[i] = e[i + 1];
    ndig = size_t(total);
  }
  // Integer part (at least "0" when there are decimals), point, decimals.
  size_t intDigits = ndig > size_t(dec) ? ndig - size_t(dec) : 0;
  size_t shown = (neg ? 1 : 0) + (intDigits ? intDigits : 1) + (dec > 0 ? size_t(dec) + 1 : 0);
  if (shown > size_t(len)) return out.assign(size_t(len), '*'), void();
  out.assign(size_t(len), ' ');
  char* o = out.data() + (size_t(len) - shown);
  if (neg) *o++ = '-';
  if (intDigits) {
    std::memcpy(o, first, intDigits);
    o += intDigits;
  } else {
    *o++ = '0';
  }
  if (dec > 0) {
    *o++ = '.';
    size_t lead = size_t(dec) > ndig ? size_t(dec) - ndig : 0;  // zeros between the point and the digits
    std::memset(o, '0', lead);
    std::memcpy(o + lead, first + intDigits, ndig - intDigits);
  }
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
