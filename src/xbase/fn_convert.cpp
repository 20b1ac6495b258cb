// Conversions between numbers, dates and text: STR, STRZERO, VAL, TRANSFORM,
// DTOC/CTOD/DTOS/STOD, and the type tests VALTYPE and EMPTY.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "xbase/builtins.h"
#include "xbase/convert.h"
#include "xbase/dates.h"
#include "xbase/field_type.h"
#include "xbase/fn_common.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"

namespace xb {

namespace {

using fn::argError;

// STR's decimals as asked, kept within 0..60.
int strDecimals(const Value& dec) { return (int)std::clamp<int64_t>(dec.asInt(), 0, 60); }

// STR(n, len, dec) with a length of at least one: its text in that width (at most 1000).
void strInWidth(double n, double len, int dec, std::string& out) {
  formatNumberTo(out, n, (int)std::min<double>(len, 1000), dec);
}

// The text of STR(n, [len], [dec]); false for wrong argument types.
bool strText(Runtime& rt, const Value& v, const Value& lenArg, const Value& decArg, std::string& out) {
  const bool hasLen = !lenArg.isNil(), hasDec = !decArg.isNil();
  if (!v.isNumber() || (hasLen && !lenArg.isNumber()) || (hasDec && !decArg.isNumber())) return false;
  int dec = hasDec ? strDecimals(decArg) : 0;
  if (hasLen && lenArg.asNumber() >= 1) {
    strInWidth(v.asNumber(), lenArg.asNumber(), dec, out);
    return true;
  }
  int len, vdec;
  if (hasLen) {
    // A length below one: the default width, with the decimals asked for or none.
    len = defaultNumberWidth(v.asNumber()) + (dec > 0 ? dec + 1 : 0);
    formatNumberTo(out, v.asNumber(), len, dec);
    return true;
  }
  numberDisplay(v, rt.settings, len, vdec);
  if (hasDec) {
    // Decimals without a length: the display's integer width with them.
    int intLen = len - (vdec > 0 ? vdec + 1 : 0);
    len = intLen + (dec > 0 ? dec + 1 : 0);
    vdec = dec;
  }
  formatNumberTo(out, v.asNumber(), len, vdec);
  return true;
}

Value fnStr(Runtime& rt, Args& a) {
  Value r = Value::string(std::string_view());
  if (!strText(rt, a[0], a[1], a[2], r.mutableString())) r = argError(rt, 1099, "STR", a);
  return r;  // one return, so the text is never moved on the way out
}

bool noRefs(const Value* const* a, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (a[i]->isRef()) return false;
  return true;
}

bool quickStr(Runtime& rt, const Value* const* v, size_t n, Value& out) {
  // A number with its length and decimals, the usual call, as strText gives it.
  if (n == 3 && v[0]->isNumber() && v[1]->isNumber() && v[2]->isNumber() && v[1]->asNumber() >= 1) {
    strInWidth(v[0]->asNumber(), v[1]->asNumber(), strDecimals(*v[2]), out.mutableString());
    return true;
  }
  if (n < 1 || n > 3 || !noRefs(v, n)) return false;
  const Value nil;
  return strText(rt, *v[0], n > 1 ? *v[1] : nil, n > 2 ? *v[2] : nil, out.mutableString());
}

// In place: "  -12" becomes "-0012", "  12" "0012"; an overflow ("***", all of the width
// or none of it) stays.
void zeroFill(std::string& s) {
  if (s.empty() || s.back() == '*') return;
  size_t first = 0;
  while (first < s.size() && s[first] == ' ') ++first;
  if (first == s.size()) return;
  const bool neg = s[first] == '-';
  std::fill(s.begin(), s.begin() + std::ptrdiff_t(first), '0');
  if (neg) {
    s[first] = '0';
    s[0] = '-';
  }
}

// STRZERO: STR with the leading blanks as zeros and the sign in front.
Value fnStrzero(Runtime& rt, Args& a) {
  Value r = Value::string(std::string_view());
  if (!strText(rt, a[0], a[1], a[2], r.mutableString())) return argError(rt, 1099, "STRZERO", a);
  zeroFill(r.mutableString());
  return r;
}

bool quickStrzero(Runtime& rt, const Value* const* v, size_t n, Value& out) {
  if (!quickStr(rt, v, n, out)) return false;
  zeroFill(out.mutableString());
  return true;
}

// VAL: leading blanks, a sign, digits and a point; reading stops at the first
// other character (so no exponents). The result has the width of the text
// and as many decimals as it has characters after its first point.
Value fnVal(Runtime& rt, Args& a) {
  if (!a[0].isString()) return argError(rt, 1098, "VAL", a);
  const std::string& s = a[0].asString();
  if (s.empty()) return Value::integer(0);  // no text to take a width from: the default one
  size_t i = 0, n = s.size();
  while (i < n && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  size_t start = i;
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  }
  std::string num = s.substr(start, i - start);
  double x = 0;
  if (!num.empty() && num != "+" && num != "-" && num != ".") x = std::strtod(num.c_str(), nullptr);
  if (x == 0) x = 0.0;  // no negative zero
  size_t point = s.find('.');
  int dec = point == std::string::npos ? 0 : (int)std::min<size_t>(s.size() - point - 1, 60);
  int total = (int)std::min<size_t>(s.size(), 300);
  // Never narrower than the integer digits and sign it shows ("-.25" is -0.25).
  int needed = (x < 0 ? 1 : 0) + (std::fabs(x) < 1 ? 1 : (int)std::floor(std::log10(std::fabs(x))) + 1);
  int width = std::max(needed, total - (dec > 0 ? dec + 1 : 0));
  return Value::number(x, width, dec);
}

bool transformable(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
    case Type::Number:
    case Type::Character:
    case Type::Date:
    case Type::Logical:
      return true;
    default:
      return false;
  }
}

Value fnTransform(Runtime& rt, Args& a) {
  if (!(a[1].isString() || a[1].isNil()) || !transformable(a[0])) return argError(rt, 1122, "TRANSFORM", a);
  // No picture: the value as STR() would show it.
  return Value::string(transform(a[0], a[1].asString(), rt.settings));
}

Value fnDtoc(Runtime& rt, Args& a) {
  if (!a[0].isDate()) return argError(rt, 1118, "DTOC", a);
  return Value::string(dtoc(a[0].asDate(), rt.settings));
}

Value fnCtod(Runtime& rt, Args& a) {
  if (!a[0].isString()) return argError(rt, 1119, "CTOD", a);
  return Value::date(ctod(a[0].asString(), rt.settings));
}

Value dtosOf(const Value& d) {
  char buf[8];
  dtosChars(d.asDate(), buf);
  return Value::string(std::string_view(buf, 8));
}

Value fnDtos(Runtime& rt, Args& a) {
  if (!a[0].isDate()) return argError(rt, 1120, "DTOS", a);
  return dtosOf(a[0]);
}

bool quickDtos(Runtime&, const Value* const* a, size_t n, Value& out) {
  if (n != 1 || !a[0]->isDate()) return false;
  char buf[8];
  dtosChars(a[0]->asDate(), buf);
  out.mutableString().assign(buf, 8);
  return true;
}

Value fnStod(Runtime& rt, Args& a) { return Value::date(a[0].isString() ? dateFromDtos(a[0].asString()) : 0); }

bool quickStod(Runtime&, const Value* const* a, size_t n, Value& out) {
  if (n != 1 || !a[0]->isString()) return false;
  out = Value::date(dateFromDtos(a[0]->asString()));
  return true;
}

bool isEmpty(const Value& v) {
  switch (v.type()) {
    case Type::Nil:
      return true;
    case Type::Logical:
      return !v.asBool();
    case Type::Number:
      return v.asNumber() == 0;
    case Type::Date:
      return v.asDate() == 0;
    case Type::Character:
      for (char c : v.asString())
        if (!fn::isBlankChar(c)) return false;
      return true;
    case Type::Array:
      return v.arrayPtr()->items.empty();
    case Type::Hash:
      return v.hashPtr()->entries.empty();
    case Type::Ref:
      return isEmpty(v.deref());
    default:
      return false;  // blocks and objects
  }
}

}  // namespace

Value valtypeFunction(Runtime& rt, Args& a) { return Value::string(std::string(1, a[0].typeLetter())); }

void registerConversionFunctions(Runtime& rt) {
  builtin(rt, "STR", fnStr, quickStr);
  builtin(rt, "STRZERO", fnStrzero, quickStrzero);
  builtin(rt, "VAL", fnVal);
  builtin(rt, "TRANSFORM", fnTransform);
  builtin(rt, "DTOC", fnDtoc);
  builtin(rt, "CTOD", fnCtod);
  builtin(rt, "DTOS", fnDtos, quickDtos, true);
  builtin(rt, "STOD", fnStod, quickStod, true);
  builtin(rt, "VALTYPE", valtypeFunction);
  builtin(rt, "EMPTY", [](Runtime&, Args& a) { return Value::logical(isEmpty(a[0])); });
}

std::string transformText(Runtime& rt, const Value& v, std::string_view picture) {
  if (transformable(v)) return transform(v, picture, rt.settings);
  Value r = rt.raise(makeError(EG_ARG, 1122, "TRANSFORM", {v, Value::string(std::string(picture))}));
  return r.isString() ? r.asString() : std::string();
}

std::string strOf(Runtime& rt, const Value& v, int len, int dec) {
  Values args{v, Value::integer(len), Value::integer(dec)};
  Args a(args);
  std::string s;
  if (strText(rt, a[0], a[1], a[2], s)) return s;
  Value r = argError(rt, 1099, "STR", a);
  return r.isString() ? r.asString() : std::string();
}

std::string strOf(Runtime& rt, const Value& v) {
  Values args{v};
  Args a(args);
  std::string s;
  if (strText(rt, a[0], a[1], a[2], s)) return s;
  Value r = argError(rt, 1099, "STR", a);
  return r.isString() ? r.asString() : std::string();
}

std::string dtocText(Runtime& rt, const Value& v) {
  if (v.isDate()) return dtoc(v.asDate(), rt.settings);
  Value r = rt.raise(makeError(EG_ARG, 1118, "DTOC", {v}));
  return r.isString() ? r.asString() : std::string();
}

}  // namespace xb
