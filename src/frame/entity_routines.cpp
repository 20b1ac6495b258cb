// An entity's record routines by name, for scripts and templates.
#include <cctype>
#include <string>

#include "frame/entity.h"

namespace frame {

namespace {

// The operation under way: its letter, viewing when none.
char currentOperation(Runtime& rt) {
  const Value v = rt.getVarOr("X_OPER");
  const std::string s = v.isString() ? v.asString() : std::string();
  return s.empty() ? 'V' : char(std::toupper(static_cast<unsigned char>(s[0])));
}

}  // namespace

void registerEntityRoutines(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&), bool gets) {
  rt.registerFunction(prefix + "_READ", [entity](Runtime& rt, xb::Args&) {
    entityRead(rt, entity(rt));
    return Value();
  });
  rt.registerFunction(prefix + "_WRITE", [entity](Runtime& rt, xb::Args&) {
    entityWrite(rt, entity(rt));
    return Value();
  });
  rt.registerFunction(prefix + "_INIT", [entity](Runtime& rt, xb::Args& a) {
    entityInit(rt, entity(rt), a.logical(0));
    return Value();
  });
  if (gets)
    rt.registerFunction(prefix + "_GETS", [entity](Runtime& rt, xb::Args&) {
      return Value::logical(runEntityForm(rt, entity(rt), currentOperation(rt)));
    });
}

}  // namespace frame
