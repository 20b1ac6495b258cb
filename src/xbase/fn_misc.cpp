// GETENV, DESCEND and the binary-integer conversions.
#include <cstdint>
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
    case Type::Number:
      // Shown in the default width with the SET DECIMALS count, so that the
      // sign never overflows the argument's own width.
      return Value::number(-v.asNumber(), 0, rt.settings.decimals);
    case Type::Date:
      return Value::number(double(5231808 - v.asDate()), 0, 0);
    case Type::Logical:
      return Value::logical(!v.asBool());
    default:
      return Value();
  }
}

// Binary integers in strings, little-endian as the classic files keep them.
Value fromBinary(Args& a, size_t bytes, bool isSigned) {
  if (!a[0].isString()) return Value::integer(0);
  const std::string& s = a[0].asString();
  uint32_t u = 0;
  for (size_t i = 0; i < bytes; ++i) u |= uint32_t(i < s.size() ? (unsigned char)s[i] : 0) << (8 * i);
  if (!isSigned) return Value::integer(u);
  if (bytes == 2) return Value::integer((int16_t)u);
  return Value::integer((int32_t)u);
}

Value toBinary(Args& a, size_t bytes) {
  int64_t n = a[0].isNumber() ? a[0].asInt() : 0;
  std::string s(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) s[i] = char((uint64_t(n) >> (8 * i)) & 0xFF);
  return Value::string(std::move(s));
}

}  // namespace

void registerMiscFunctions(Runtime& rt) {
  builtin(rt, "GETENV", fnGetenv);
  builtin(rt, "GETE", fnGetenv);
  builtin(rt, "DESCEND", fnDescend);
  builtin(rt, "BIN2I", [](Runtime&, Args& a) { return fromBinary(a, 2, true); });
  builtin(rt, "BIN2W", [](Runtime&, Args& a) { return fromBinary(a, 2, false); });
  builtin(rt, "BIN2L", [](Runtime&, Args& a) { return fromBinary(a, 4, true); });
  builtin(rt, "I2BIN", [](Runtime&, Args& a) { return toBinary(a, 2); });
  builtin(rt, "L2BIN", [](Runtime&, Args& a) { return toBinary(a, 4); });
}

}  // namespace xb
