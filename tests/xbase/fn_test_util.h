// Shared fixture of the built-in function tests: a runtime with every
// built-in, a call through the registry, and an expression evaluated to a
// comparable text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/error.h"
#include "xbase/numfmt.h"
#include "xbase/runtime.h"
#include "xbase/text.h"

namespace fntest {

using namespace xb;

// Strings raw, numbers in their display width (so widths and decimals are
// checked too), dates as DTOS, logicals .T./.F., arrays {a, b}; an error that
// reaches no handler as "E<gencode>/<subcode>".
inline std::string render(const Value& v, const Settings& s) {
  switch (v.type()) {
    case Type::Nil:
      return "NIL";
    case Type::Character:
      return v.asString();
    case Type::Number:
      return numberText(v, s);
    case Type::Date:
      return dtos(v.asDate());
    case Type::Logical:
      return v.asBool() ? ".T." : ".F.";
    case Type::Array: {
      std::string out = "{";
      const auto& items = v.arrayPtr()->items;
      for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ", ";
        std::string e = render(items[i], s);
        if (items[i].isNumber())
          e = e.substr(e.find_first_not_of(' ') == std::string::npos ? 0 : e.find_first_not_of(' '));
        out += e;
      }
      return out + "}";
    }
    case Type::Hash:
      return "{=>}";
    case Type::Block:
      return "{||...}";
    default:
      return "?";
  }
}

struct Case {
  const char* expr;
  std::string want;
};

class FnTest : public ::testing::Test {
 protected:
  Runtime rt;
  FnTest() { registerBuiltins(rt); }

  Value call(const char* name, Values args = {}) { return rt.call(name, std::move(args)); }

  std::string eval(const std::string& text) {
    try {
      return render(rt.evalText(text), rt.settings);
    } catch (XbError& e) {
      return "E" + std::to_string(e.err->genCode) + "/" + std::to_string(e.err->subCode);
    }
  }

  void table(const std::vector<Case>& cases) {
    for (auto& c : cases) EXPECT_EQ(eval(c.expr), c.want) << "expression: " << c.expr;
  }
};

inline Value S(const char* s) { return Value::string(s); }
inline Value S(const std::string& s) { return Value::string(s); }
inline Value N(double n) { return Value::integer(n); }
inline Value L(bool b) { return Value::logical(b); }
inline Value D(int y, int m, int d) { return Value::date(julianFromYmd(y, m, d)); }

}  // namespace fntest
