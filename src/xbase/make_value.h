// Short makers of values, for code that builds many arrays and results:
// str("text"), num(12), logical(true); textOf(v), the text of a value ("" when it holds none),
// and xb::trimmed(v), that text trimmed.
#pragma once

#include <string>

#include "xbase/text.h"
#include "xbase/value.h"

namespace xb::make {

inline Value str(std::string s) { return Value::string(std::move(s)); }
inline Value num(double n) { return Value::integer(n); }
inline Value logical(bool b) { return Value::logical(b); }

inline std::string textOf(const Value& v) { return v.isString() ? v.asString() : std::string(); }

}  // namespace xb::make

namespace xb {

// ALLTRIM of a value's text; "" when it holds none.
inline std::string trimmed(const Value& v) { return v.isString() ? trimmed(v.asString()) : std::string(); }

}  // namespace xb
