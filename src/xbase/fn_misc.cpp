// GETENV and DESCEND.
#include <cstdlib>
#include <cstring>

#include "xbase/builtins.h"
#include "xbase/fn_common.h"
#include "xbase/text.h"

extern char** environ;

namespace xb {

namespace {

// GETENV(name, [default]): names are matched exactly first, then without
// regard to case, since the application names its variables in upper case
// as its original platform did not distinguish.
Value fnGetenv(Runtime& rt, Args& a) {
  std::string def = a.str(1);
  if (!a[0].isString() || a[0].asString().empty()) return Value::string(def);
  const std::string& name = a[0].asString();
  if (const char* v = std::getenv(name.c_str())) return Value::string(v);
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq && upperEquals(std::string_view(*e, size_t(eq - *e)), name)) return Value::string(eq + 1);
  }
  return Value::string(def);
}

// DESCEND: a value whose order is the reverse of the argument's. Strings map
// each byte b to 256 - b (so CHR(0) stays CHR(0)); dates become a number.
Value fnDescend(Runtime& rt, Args& a) {
  const Value& v = a[0];
  switch (v.type()) {
    case Type::Character: {
      std::string s = v.asString();
      for (char& c : s) c = char((256 - (unsigned char)c) & 0xFF);
      return Value::string(std::move(s));
    }
    case Type::Number: return Value::number(-v.asNumber(), v.width(), v.decimals());
    case Type::Date: return Value::number(double(5231808 - v.asDate()), 0, 0);
    case Type::Logical: return Value::logical(!v.asBool());
    default: return Value();
  }
}

}  // namespace

void registerMiscFunctions(Runtime& rt) {
  builtin(rt, "GETENV", fnGetenv);
  builtin(rt, "DESCEND", fnDescend);
}

}  // namespace xb
