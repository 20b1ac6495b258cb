/*
 * Turns a value of any type into display text, following references first and leaving numbers and
 * dates to formatters that obey the settings.
 */
#include "xbase/display.h"

#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace xb {

std::string displayText(const Value& in, const Settings& s) {
  const Value& v = in.deref();
  switch (v.type()) {
    case Type::Nil:
      return "NIL";
    case Type::Logical:
      return v.asBool() ? ".T." : ".F.";
    case Type::Number:
      return numberText(v, s);
    case Type::Character:
      return v.asString();
    case Type::Date:
      return dtoc(v.asDate(), s);
    case Type::Array:
      return "{...}";
    case Type::Block:
      return "{||...}";
    case Type::Hash:
      return "{=>}";
    case Type::Object:
      // className() gives a C string, so the concatenation has to start from a std::string.
      return std::string("{ ") + v.objectPtr()->className() + " }";
    case Type::Ref:
      return "NIL";
  }
  return "";
}

}  // namespace xb
