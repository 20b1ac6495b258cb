/*
 * Carries out the xBase operators on values whose types are known only at run time. Each operator
 * tests the operand types in turn, computes the first pairing that fits, and otherwise raises an
 * argument error under its own subcode, whose substitute value becomes the result. Numeric results
 * are built with width 0 and carry a decimals count fixed by the operator. The comparisons share
 * one three-way ordering, which reads the EXACT setting for strings, while the quotient, the power
 * and some remainders read the SET DECIMALS setting.
 */
#include "xbase/ops.h"

#include <cmath>
#include <cstring>

#include "xbase/dates.h"
#include "xbase/fn_common.h"

namespace xb {

namespace {

// Raises an argument error that the error block may substitute.
Value argErrorSub(Runtime& rt, int subCode, const char* op, Values args) {
  auto e = makeError(EG_ARG, subCode, op, std::move(args));
  return rt.raise(e);
}

// Sums and differences keep the finer scale: 1.5 + 2.25 is 3.75 with two decimals.
int maxDec(const Value& a, const Value& b) { return std::max(a.decimals(), b.decimals()); }

// A date moved by a number of days. The empty date stays empty; a result
// outside the calendar (years 1 to 9999) is a numeric overflow.
// a and b: the operands as written, for the error (built only when there is one).
Value dateShift(Runtime& rt, const Value& date, double days, int subCode, const char* op, const Value& a,
                const Value& b) {
  if (date.asDate() <= 0) return date;
  int64_t r;
  // The empty date has already returned, so a false here can only mean that the result leaves the
  // calendar.
  if (!shiftedDate(date.asDate(), days, r)) return rt.raise(makeError(EG_NUMOVERFLOW, subCode, op, {a, b}));
  return Value::date(r);
}

}  // namespace


Value opPlus(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value::number(a.asNumber() + b.asNumber(), 0, maxDec(a, b));
  if (a.isString() && b.isString()) {
    // The length is tested before the result is built, so an oversized join costs no allocation.
    if (a.asString().size() + b.asString().size() > fn::kMaxString)
      return rt.raise(makeError(EG_STROVERFLOW, 1209, "+", {a, b}));
    std::string s;
    s.reserve(a.asString().size() + b.asString().size());
    s += a.asString();
    s += b.asString();
    return Value::string(std::move(s));
  }
  if (a.isDate() && b.isNumber()) return dateShift(rt, a, b.asNumber(), 1081, "+", a, b);
  // The date goes first for the shift, but the error still lists the operands in the order they
  // were written.
  if (a.isNumber() && b.isDate()) return dateShift(rt, b, a.asNumber(), 1081, "+", a, b);
  return argErrorSub(rt, 1081, "+", {a, b});
}

Value opMinus(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value::number(a.asNumber() - b.asNumber(), 0, maxDec(a, b));
  if (a.isString() && b.isString()) {
    // The left operand's trailing blanks move to the end.
    if (a.asString().size() + b.asString().size() > fn::kMaxString)
      return rt.raise(makeError(EG_STROVERFLOW, 1210, "-", {a, b}));
    const std::string& l = a.asString();
    size_t n = l.size();
    while (n > 0 && l[n - 1] == ' ') --n;
    // The total length is kept: "AB  " - "C" has n = 2 and gives "ABC  ".
    std::string s = l.substr(0, n) + b.asString() + std::string(l.size() - n, ' ');
    return Value::string(std::move(s));
  }
  // The result is a count of days, negative when the left date is the earlier one.
  if (a.isDate() && b.isDate()) return Value::number(double(a.asDate() - b.asDate()), 0, 0);
  if (a.isDate() && b.isNumber()) return dateShift(rt, a, -b.asNumber(), 1082, "-", a, b);
  return argErrorSub(rt, 1082, "-", {a, b});
}

Value opMult(Runtime& rt, const Value& a, const Value& b) {
  // The decimals add up, as in written multiplication: 1.5 * 2.25 is 3.375 with three decimals.
  if (a.isNumber() && b.isNumber()) return Value::number(a.asNumber() * b.asNumber(), 0, a.decimals() + b.decimals());
  return argErrorSub(rt, 1083, "*", {a, b});
}

Value opDiv(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    if (b.asNumber() == 0) {
      auto e = makeError(EG_ZERODIV, 1340, "/", {a, b});
      // Set before the raise, because the handler sees the error object during that call. An
      // answer that is not a number becomes 0.
      e->canDefault = true;
      Value r = rt.raise(e);
      return r.isNumber() ? r : Value::integer(0);
    }
    // A quotient carries SET DECIMALS decimals, exact or not (14 / 7 is 2.00).
    return Value::number(a.asNumber() / b.asNumber(), 0, rt.settings.decimals);
  }
  return argErrorSub(rt, 1084, "/", {a, b});
}

Value opMod(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) {
    if (b.asNumber() == 0) {
      auto e = makeError(EG_ZERODIV, 1341, "%", {a, b});
      e->canDefault = true;
      Value r = rt.raise(e);
      return r.isNumber() ? r : Value::integer(0);
    }
    // Of two integers an integer; otherwise the SET DECIMALS count.
    const double x = a.asNumber(), y = b.asNumber();
    // This looks at the declared decimals and not at the value: 7.0 % 2 divides as integers below,
    // yet its result carries the SET DECIMALS count.
    const bool noDecimals = a.decimals() == 0 && b.decimals() == 0;
    double r;
    // The remainder takes the sign of the dividend: -7 % 3 gives -1.
    if (wordRemainder(x, y, r)) return Value::number(r, 0, noDecimals ? 0 : rt.settings.decimals);
    bool integers = noDecimals && std::trunc(x) == x && std::trunc(y) == y;
    // Reached for fractions and for numbers beyond the 32-bit range. 3000000000 % 7 comes here and
    // still counts as an integer result.
    return Value::number(std::fmod(x, y), 0, integers ? 0 : rt.settings.decimals);
  }
  return argErrorSub(rt, 1085, "%", {a, b});
}

Value opPower(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNumber() && b.isNumber()) return Value::number(std::pow(a.asNumber(), b.asNumber()), 0, rt.settings.decimals);
  return argErrorSub(rt, 1088, "^", {a, b});
}

Value opNeg(Runtime& rt, const Value& a) {
  // The sign needs a place the operand's width may not have: the default width, as xBase gives it.
  if (a.isNumber()) return Value::number(-a.asNumber(), 0, a.decimals());
  return argErrorSub(rt, 1080, "-", {a});
}

namespace {

// -1, 0, 1 for two values of one comparable type; false when not comparable.
bool ordered(Runtime& rt, const Value& a, const Value& b, bool exact, int& out) {
  if (a.isString() && b.isString()) {
    // Only strings heed exact; the other types compare the same way in both modes.
    out = compareStrings(a.asString(), b.asString(), exact);
    return true;
  }
  if (a.isNumber() && b.isNumber()) {
    double x = a.asNumber(), y = b.asNumber();
    out = x < y ? -1 : x > y ? 1 : 0;
    return true;
  }
  if (a.isDate() && b.isDate()) {
    out = a.asDate() < b.asDate() ? -1 : a.asDate() > b.asDate() ? 1 : 0;
    return true;
  }
  if (a.isLogical() && b.isLogical()) {
    // False sorts before true: 0 - 1 gives -1.
    out = int(a.asBool()) - int(b.asBool());
    return true;
  }
  return false;
}

}  // namespace

bool opEqual(Runtime& rt, const Value& a, const Value& b) {
  // NIL equals only NIL, and comparing it with another type raises no error here.
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  int c;
  // With EXACT off the operands are not interchangeable: "ABC" = "AB" holds, "AB" = "ABC" does
  // not.
  if (ordered(rt, a, b, rt.settings.exact, c)) return c == 0;
  Value r = argErrorSub(rt, 1071, "=", {a, b});
  return r.asBool();
}

bool opExactEqual(Runtime& rt, const Value& a, const Value& b) {
  if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
  // Strings are compared here and not through ordered(), which would ignore trailing blanks: "A"
  // == "A " must be false.
  if (a.isString() && b.isString()) return a.asString() == b.asString();
  int c;
  if (ordered(rt, a, b, true, c)) return c == 0;
  if (a.type() == b.type()) return a.identical(b);  // arrays, blocks, objects: same one
  Value r = argErrorSub(rt, 1070, "==", {a, b});
  return r.asBool();
}

Value opCompare(Runtime& rt, Op op, const Value& a, const Value& b) {
  switch (op) {
    case Op::Eq:
      return Value::logical(opEqual(rt, a, b));
    case Op::ExactEq:
      return Value::logical(opExactEqual(rt, a, b));
    case Op::Ne:
      if (a.isNil() || b.isNil()) return Value::logical(!(a.isNil() && b.isNil()));
      break;
    default:
      break;
  }
  int c;
  if (!ordered(rt, a, b, rt.settings.exact, c)) {
    // Eq and ExactEq have returned above, so the last alternative stands for Ge.
    int sub = op == Op::Ne ? 1072 : op == Op::Lt ? 1073 : op == Op::Le ? 1074 : op == Op::Gt ? 1075 : 1076;
    const char* name = op == Op::Ne ? "<>" : op == Op::Lt ? "<" : op == Op::Le ? "<=" : op == Op::Gt ? ">" : ">=";
    return argErrorSub(rt, sub, name, {a, b});
  }
  // A prefix match under inexact comparison gives c = 0, so "ABC" <= "AB" and "ABC" >= "AB" both
  // hold and "<>" does not.
  return Value::logical(orderSatisfies(op, c));
}

bool opContains(Runtime& rt, const Value& a, const Value& b) {
  if (a.isString() && b.isString()) {
    // find() would report an empty text at position 0; here an empty text is contained in nothing.
    if (a.asString().empty()) return false;
    return b.asString().find(a.asString()) != std::string::npos;
  }
  Value r = argErrorSub(rt, 1109, "$", {a, b});
  return r.asBool();
}

bool truth(Runtime& rt, const Value& v, const char* operation) {
  if (v.isLogical()) return v.asBool();
  // The operation name only labels the error; the handler's substitute then decides the condition.
  Value r = argErrorSub(rt, 1066, operation, {v});
  return r.asBool();
}

}  // namespace xb
