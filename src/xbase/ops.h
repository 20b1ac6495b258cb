// xBase operator semantics, shared by the compiler and the built-in
// functions (ASCAN compares with "=", ASORT with "<").
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "xbase/dates.h"
#include "xbase/runtime.h"

namespace xb {

enum class Op { Plus, Minus, Mult, Div, Mod, Power, Eq, ExactEq, Ne, Lt, Le, Gt, Ge, Contains, And, Or, Not, Neg };

// Binary arithmetic with xBase type rules (strings +/-, dates +/- days).
Value opPlus(Runtime& rt, const Value& a, const Value& b);
Value opMinus(Runtime& rt, const Value& a, const Value& b);
Value opMult(Runtime& rt, const Value& a, const Value& b);
Value opDiv(Runtime& rt, const Value& a, const Value& b);
Value opMod(Runtime& rt, const Value& a, const Value& b);
Value opPower(Runtime& rt, const Value& a, const Value& b);
Value opNeg(Runtime& rt, const Value& a);

// x % y of two whole numbers of a machine word (y not 0), as opMod gives it: they divide as
// integers (fmod walks the bits) and the remainder keeps the dividend's sign. False for any
// other pair. Inside the word a whole number is one that survives the conversion.
inline bool wordRemainder(double x, double y, double& r) {
  constexpr double kWord = 2147483647.0;
  if (!(x >= -kWord && x <= kWord && y >= -kWord && y <= kWord)) return false;
  const int32_t ix = int32_t(x), iy = int32_t(y);
  if (double(ix) != x || double(iy) != y || iy == 0) return false;
  const int32_t q = ix % iy;
  r = q == 0 && std::signbit(x) ? -0.0 : double(q);
  return true;
}

// A date moved by a number of days inside the calendar, as "+" and "-" move it: false when
// the date is empty or the result would leave the calendar (the full operator decides then).
// Whole days, the usual kind, need no rounding.
inline bool shiftedDate(int64_t date, double days, int64_t& out) {
  if (date <= 0) return false;
  const bool whole = days >= -2147483647.0 && days <= 2147483647.0 && double(int32_t(days)) == days;
  const double r = double(date) + (whole ? days : std::round(days));
  if (!(r >= double(kFirstDay) && r <= double(kLastDay))) return false;
  out = int64_t(r);
  return true;
}

// "=" (under EXACT), "==" and the ordering operators. Mismatched types are an
// argument error; "=" and "!=" accept NIL on either side.
bool opEqual(Runtime& rt, const Value& a, const Value& b);
bool opExactEqual(Runtime& rt, const Value& a, const Value& b);
Value opCompare(Runtime& rt, Op op, const Value& a, const Value& b);
// Whether two values in the order c (-1, 0, 1) satisfy a comparison operator.
inline bool orderSatisfies(Op op, int c) {
  switch (op) {
    case Op::Eq:
    case Op::ExactEq:
      return c == 0;
    case Op::Ne:
      return c != 0;
    case Op::Lt:
      return c < 0;
    case Op::Le:
      return c <= 0;
    case Op::Gt:
      return c > 0;
    case Op::Ge:
      return c >= 0;
    default:
      return false;
  }
}
bool opContains(Runtime& rt, const Value& a, const Value& b);

// The order of the first n bytes of a and b as memcmp gives it (-1, 0, 1), eight bytes at a
// time: the short texts of keys and conditions compare without a call.
[[gnu::always_inline]] inline int compareBytes(const char* a, const char* b, size_t n) {
  if (n > 32) {
    const int c = std::memcmp(a, b, n);
    return c < 0 ? -1 : c > 0;
  }
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= n; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    }
  }
  for (; i < n; ++i)
    if (a[i] != b[i]) return (unsigned char)a[i] < (unsigned char)b[i] ? -1 : 1;
  return 0;
}

// String comparison of the classic runtime: with exact false, equal when
// the right operand is a prefix of the left (so anything equals "").
[[gnu::always_inline]] inline int compareStrings(const std::string& a, const std::string& b, bool exact) {
  size_t la = a.size(), lb = b.size();
  if (exact) {
    // Trailing blanks do not count under EXACT.
    while (la > lb && a[la - 1] == ' ') --la;
    while (lb > la && b[lb - 1] == ' ') --lb;
  }
  if (const int c = compareBytes(a.data(), b.data(), std::min(la, lb))) return c;
  if (la == lb) return 0;
  if (exact) return la < lb ? -1 : 1;
  // Inexact: a longer left operand equals its prefix on the right.
  return la < lb ? -1 : 0;
}

// Truth of a condition; anything but a logical is an argument error.
bool truth(Runtime& rt, const Value& v, const char* operation);

}  // namespace xb
