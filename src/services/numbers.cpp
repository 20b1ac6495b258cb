/*
 * Rounds, divides and spreads amounts, and edits numbers held as text. The rounding functions
 * start from xb::roundHalfAway and correct its result, and the spreading uses it for the parts and
 * the remainder alike. The document number functions work on the last run of digits and leave the
 * other characters alone. registerNumberTools wraps them all for scripts, checking argument types
 * and limiting decimals and lengths before the call.
 */
#include "services/numbers.h"

#include <algorithm>
#include <cmath>

#include "xbase/error.h"
#include "xbase/numfmt.h"
#include "xbase/convert.h"

namespace services {

namespace {

double unitOf(int dec) { return std::pow(10.0, -dec); }
// Below this share of a unit two values count as the same (binary fractions).
constexpr double kSlack = 1e-7;

}  // namespace

// Rounds to nearest first, then steps back one unit if that moved the value away from zero. With
// one decimal, 2.37 gives 2.4, which is 0.03 too far, so the result is 2.3; -2.37 gives -2.3.
double roundTowardZero(double n, int dec) {
  double r = xb::roundHalfAway(n, dec);
  double unit = unitOf(dec);
  // The slack keeps a value that is already round, but stored with a tiny binary error, from
  // losing a whole unit. The second rounding clears the error left by the subtraction.
  if (std::fabs(r) - std::fabs(n) > unit * kSlack) r = xb::roundHalfAway(r - std::copysign(unit, n), dec);
  // Turns a negative zero into a plain one, so that no "-0" can be printed.
  return r == 0 ? 0.0 : r;
}

double roundAwayFromZero(double n, int dec) {
  double r = xb::roundHalfAway(n, dec);
  double unit = unitOf(dec);
  // The sign comes from n because r may already be 0: with one decimal, 0.04 rounds to 0 and is
  // then raised to 0.1.
  if (std::fabs(n) - std::fabs(r) > unit * kSlack) r = xb::roundHalfAway(r + std::copysign(unit, n), dec);
  return r == 0 ? 0.0 : r;
}

// Only an exact 0 gives 0. 0.2 gives 1, -0.2 gives -1, and from 1 up in magnitude the usual
// rounding applies, so 1.5 gives 2.
double roundAtLeastOne(double n) {
  if (n > 0 && n < 1) return 1;
  if (n < 0 && n > -1) return -1;
  double r = xb::roundHalfAway(n, 0);
  return r == 0 ? 0.0 : r;
}

double roundPositive(double n) {
  // Four decimals decide first whether there is anything to round: 0.00004 counts as 0, 0.3 gives
  // 1. The second rounding works on that value, so 1.49996 becomes 1.5 and then 2.
  double n4 = xb::roundHalfAway(n, 4);
  if (n4 <= 0) return 0;
  return std::max(1.0, xb::roundHalfAway(n4, 0));
}

double safeDiv(double a, double b, std::optional<int> dec) {
  // The divisor is tested for zero after rounding. With two decimals 0.004 becomes 0 and the
  // answer is 0, while 0.006 divides as 0.01.
  if (dec) b = xb::roundHalfAway(b, *dec);
  if (b == 0) return 0;
  double q = a / b;
  return dec ? xb::roundHalfAway(q, *dec) : q;
}

std::vector<double> spread(std::optional<double> total, const std::vector<double>& weights, double factor, int dec) {
  std::vector<double> parts;
  parts.reserve(weights.size());
  double sum = 0;
  for (double w : weights) {
    parts.push_back(xb::roundHalfAway(w * factor, dec));
    sum += parts.back();
  }
  // With total 100, three weights of 1, factor 33.333 and two decimals, the parts are 33.33 each
  // and sum to 99.99; the first becomes 33.34. The whole gap is added, however large, so the
  // factor should already fit the total.
  if (total && !parts.empty()) {
    size_t big = 0;
    for (size_t i = 1; i < parts.size(); ++i)
      if (std::fabs(parts[i]) > std::fabs(parts[big])) big = i;
    parts[big] = xb::roundHalfAway(parts[big] + xb::roundHalfAway(*total - sum, dec), dec);
  }
  return parts;
}

std::string zeroPadded(double n, int len, int dec) {
  std::string s = xb::formatNumber(n, len, dec);
  // Asterisks mean that the number does not fit the width, and they are returned unpadded.
  if (s.find('*') != std::string::npos) return s;
  bool negative = false;
  for (char& c : s) {
    if (c == ' ')
      c = '0';
    else if (c == '-') {
      negative = true;
      c = '0';
    }
  }
  // The sign moves ahead of the zeros: "  -5" becomes "0005" and then "-005".
  if (negative) s[0] = '-';
  return s;
}

namespace {

// Finds the run as the half-open range [begin, end); both are left unset when the answer is false.
bool lastDigitRun(std::string_view s, size_t& begin, size_t& end) {
  size_t i = s.size();
  while (i > 0 && !(s[i - 1] >= '0' && s[i - 1] <= '9')) --i;
  if (i == 0) return false;
  end = i;
  while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
  begin = i;
  return true;
}

}  // namespace

std::string nextDocNumber(std::string_view number) {
  std::string s(number);
  size_t b, e;
  if (!lastDigitRun(s, b, e)) return s;
  // Adds one with carry from the right and stops at the first digit that is not 9: "FA0199"
  // becomes "FA0200". Only the last run counts, so "A12/99" becomes "A12/00".
  for (size_t i = e; i > b; --i) {
    if (s[i - 1] != '9') {
      ++s[i - 1];
      return s;
    }
    s[i - 1] = '0';
  }
  return s;  // a full run wraps to zeros
}

std::string maxDocNumber(std::string_view number) {
  std::string s(number);
  size_t b, e;
  if (lastDigitRun(s, b, e)) std::fill(s.begin() + b, s.begin() + e, '9');
  return s;
}

std::string leadingLetters(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && ((text[i] >= 'A' && text[i] <= 'Z') || (text[i] >= 'a' && text[i] <= 'z'))) ++i;
  return std::string(text.substr(0, i));
}

std::string commaTransform(xb::Runtime& rt, const xb::Value& v, const std::string& pic) {
  auto swap = [](std::string s) {
    for (char& c : s) c = c == '.' ? ',' : c == ',' ? '.' : c;
    return s;
  };
  std::string func, tmpl = pic;
  // The function part up to and including the blank is passed on untouched; only the template has
  // its marks exchanged. "9.999,99" is handed over as "9,999.99", and a result "1,234.50" comes
  // back as "1.234,50".
  if (!pic.empty() && pic[0] == '@') {
    size_t blank = pic.find(' ');
    func = blank == std::string::npos ? pic : pic.substr(0, blank + 1);
    tmpl = blank == std::string::npos ? "" : pic.substr(blank + 1);
  }
  return swap(xb::transformText(rt, v, func + swap(tmpl)));
}

void registerNumberTools(xb::Runtime& rt) {
  using xb::Args;
  using xb::Runtime;
  using xb::Value;
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // Raises an argument error carrying all the call's arguments; what the raise returns becomes the
  // routine's result.
  auto argError = [](Runtime& rt, const char* op, Args& a) {
    xb::Values v;
    for (size_t i = 0; i < a.count(); ++i) v.push_back(a[i]);
    return rt.raise(xb::makeError(xb::EG_ARG, 0, op, v));
  };
  auto decOf = [](const Args& a, size_t i) { return (int)std::clamp<int64_t>(a.integer(i, 0), 0, 15); };

  reg("DROUND", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return argError(rt, "DROUND", a);
    int dec = decOf(a, 1);
    return Value::number(roundTowardZero(a[0].asNumber(), dec), 0, dec);
  });
  reg("UROUND", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return argError(rt, "UROUND", a);
    int dec = decOf(a, 1);
    return Value::number(roundAwayFromZero(a[0].asNumber(), dec), 0, dec);
  });
  reg("TROUND", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return argError(rt, "TROUND", a);
    return Value::integer(roundAtLeastOne(a[0].asNumber()));
  });
  reg("OROUND", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return argError(rt, "OROUND", a);
    return Value::integer(roundPositive(a[0].asNumber()));
  });
  reg("Z_DIV", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber() || !a[1].isNumber()) return argError(rt, "Z_DIV", a);
    if (a[2].isNumber()) {
      int dec = decOf(a, 2);
      return Value::number(safeDiv(a[0].asNumber(), a[1].asNumber(), dec), 0, dec);
    }
    // Without a number as third argument neither the divisor nor the quotient is rounded.
    return Value::number(safeDiv(a[0].asNumber(), a[1].asNumber()), 0, rt.settings.decimals);
  });
  reg("Z_REPARTN", [=](Runtime& rt, Args& a) {
    if (!a[1].isArray()) return argError(rt, "Z_REPARTN", a);
    std::vector<double> w;
    // A weight that is not a number counts as 0 rather than being skipped, so parts and weights
    // keep the same positions.
    for (const Value& v : a[1].arrayPtr()->items) w.push_back(v.isNumber() ? v.asNumber() : 0);
    int dec = decOf(a, 3);
    std::optional<double> total;
    if (a[0].isNumber()) total = a[0].asNumber();
    Value out = Value::newArray();
    for (double p : spread(total, w, a.num(2, 1), dec)) out.arrayPtr()->items.push_back(Value::number(p, 0, dec));
    return out;
  });
  reg("STR0", [=](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return argError(rt, "STR0", a);
    int len = (int)std::clamp<int64_t>(a.integer(1, 15), 1, 255);
    return Value::string(zeroPadded(a[0].asNumber(), len, decOf(a, 2)));
  });

  // Pictures written with a decimal comma and a thousands dot.
  reg("Z_TRANSFORM", [](Runtime& rt, Args& a) { return Value::string(commaTransform(rt, a[0], a.str(1))); });
  reg("Z_INCNRDOC",
      [](Runtime&, Args& a) { return a[0].isString() ? Value::string(nextDocNumber(a[0].asString())) : a[0]; });
  reg("Z_MAXNRDOC",
      [](Runtime&, Args& a) { return a[0].isString() ? Value::string(maxDocNumber(a[0].asString())) : a[0]; });
  reg("Z_LEFTALPHA", [](Runtime&, Args& a) { return Value::string(leadingLetters(a.str(0))); });
}

}  // namespace services
