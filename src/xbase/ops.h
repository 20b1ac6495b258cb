// xBase operator semantics, shared by the compiler and the built-in
// functions (ASCAN compares with "=", ASORT with "<").
#pragma once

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

// String comparison of the classic runtime: with exact false, equal when
// the right operand is a prefix of the left (so anything equals "").
int compareStrings(const std::string& a, const std::string& b, bool exact);

// Truth of a condition; anything but a logical is an argument error.
bool truth(Runtime& rt, const Value& v, const char* operation);

}  // namespace xb
