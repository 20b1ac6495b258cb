// Numeric functions. Results carry the width and decimals xBase gives them:
// computed values have the default width, whatever their argument's (only VAL
// and a field keep their own), ROUND the decimals asked for, the
// transcendental ones the SET DECIMALS count.
#include <algorithm>
#include <cmath>

#include "xbase/builtins.h"
#include "xbase/fn_common.h"
#include "xbase/numfmt.h"

namespace xb {

namespace {

using fn::argError;

Value roundOf(const Value& x, const Value& places) {
  int dec = (int)std::clamp<int64_t>(places.asInt(), -30, 30);
  return Value::number(roundHalfAway(x.asNumber(), dec), 0, dec > 0 ? dec : 0);
}

Value fnRound(Runtime& rt, Args& a) {
  if (!a[0].isNumber() || !a[1].isNumber()) return argError(rt, 1094, "ROUND", a);
  return roundOf(a[0], a[1]);
}

bool quickRound(Runtime&, const Value* const* a, size_t n, Value& out) {
  if (n != 2 || !a[0]->isNumber() || !a[1]->isNumber()) return false;
  out = roundOf(*a[0], *a[1]);
  return true;
}

Value fnInt(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1090, "INT", a);
  double t = std::trunc(a[0].asNumber());
  return Value::number(t == 0 ? 0.0 : t, 0, 0);
}

Value fnAbs(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1089, "ABS", a);
  return Value::number(std::fabs(a[0].asNumber()), 0, a[0].decimals());
}

// MOD(): the result takes the sign of the divisor (MOD(-1, 3) is 2) and
// carries the SET DECIMALS count.
Value fnMod(Runtime& rt, Args& a) {
  if (!a[0].isNumber() || !a[1].isNumber()) return argError(rt, 1085, "MOD", a);
  double x = a[0].asNumber(), y = a[1].asNumber();
  int dec = rt.settings.decimals;  // as the classic runtime gives MOD()
  if (y == 0) {
    auto e = makeError(EG_ZERODIV, 1341, "%", fn::argValues(a));
    e->canDefault = true;
    Value r = rt.raise(e);
    return r.isNumber() ? r : Value::number(x, 0, dec);
  }
  double r = std::fmod(x, y);
  if (r != 0 && ((r < 0) != (y < 0))) r += y;
  return Value::number(r, 0, dec);
}

// MAX/MIN of two numbers: the chosen one with its decimals; of two dates: the chosen date.
Value maxMin(Runtime& rt, Args& a, bool max) {
  const Value& x = a[0];
  const Value& y = a[1];
  if (x.isNumber() && y.isNumber()) {
    bool firstWins = max ? x.asNumber() >= y.asNumber() : x.asNumber() <= y.asNumber();
    const Value& v = firstWins ? x : y;
    return Value::number(v.asNumber(), 0, v.decimals());
  }
  if (x.isDate() && y.isDate()) {
    bool firstWins = max ? x.asDate() >= y.asDate() : x.asDate() <= y.asDate();
    return firstWins ? x : y;
  }
  return argError(rt, max ? 1093 : 1092, max ? "MAX" : "MIN", a);
}

Value fnSqrt(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1097, "SQRT", a);
  double x = a[0].asNumber();
  return Value::number(x > 0 ? std::sqrt(x) : 0.0, 0, rt.settings.decimals);
}

Value fnExp(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1096, "EXP", a);
  return Value::number(std::exp(a[0].asNumber()), 0, rt.settings.decimals);
}

// LOG of zero or a negative number is an overflow, shown as asterisks.
Value fnLog(Runtime& rt, Args& a) {
  if (!a[0].isNumber()) return argError(rt, 1095, "LOG", a);
  double x = a[0].asNumber();
  return Value::number(x > 0 ? std::log(x) : -HUGE_VAL, 0, rt.settings.decimals);
}

}  // namespace

void registerNumberFunctions(Runtime& rt) {
  builtin(rt, "ROUND", fnRound, quickRound, true);
  builtin(rt, "INT", fnInt);
  builtin(rt, "ABS", fnAbs);
  builtin(rt, "MOD", fnMod);
  builtin(rt, "MAX", [](Runtime& rt, Args& a) { return maxMin(rt, a, true); });
  builtin(rt, "MIN", [](Runtime& rt, Args& a) { return maxMin(rt, a, false); });
  builtin(rt, "SQRT", fnSqrt);
  builtin(rt, "EXP", fnExp);
  builtin(rt, "LOG", fnLog);
}

}  // namespace xb
