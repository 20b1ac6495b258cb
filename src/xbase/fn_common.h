// Small helpers shared by the built-in function groups (fn_*.cpp).
#pragma once

#include <string>

#include "xbase/builtins.h"
#include "xbase/error.h"

namespace xb::fn {

// The arguments as plain values, for an error object.
inline Values argValues(const Args& a) {
  Values v;
  v.reserve(a.count());
  for (size_t i = 0; i < a.count(); ++i) v.push_back(a[i]);
  return v;
}

// Raises an argument error; the error block may give a substitute result.
inline Value argError(Runtime& rt, int subCode, const char* op, const Args& a) {
  return rt.raise(makeError(EG_ARG, subCode, op, argValues(a)));
}

inline Value boundError(Runtime& rt, int subCode, const char* op, const Args& a) {
  return rt.raise(makeError(EG_BOUND, subCode, op, argValues(a)));
}

// Longest string a function may build; past it is a string overflow.
constexpr size_t kMaxString = size_t(1) << 30;

inline Value overflowError(Runtime& rt, const char* op, const Args& a) {
  return rt.raise(makeError(EG_STROVERFLOW, 1234, op, argValues(a)));
}

inline bool isBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace xb::fn
