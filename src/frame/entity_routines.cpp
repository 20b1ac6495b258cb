// An entity's record routines by name, for scripts and templates.
#include <cctype>
#include <string>

#include "frame/entity.h"

namespace frame {

namespace {

// The operation under way: its letter, viewing when none.
char currentOperation(Runtime& rt) {
  // A missing or non-string X_OPER gives an empty string and so 'V'. Only the first letter counts:
  // "edit" gives 'E'. The cast keeps toupper defined for characters above 127.
  const Value v = rt.getVarOr("X_OPER");
  const std::string s = v.isString() ? v.asString() : std::string();
  return s.empty() ? 'V' : char(std::toupper(static_cast<unsigned char>(s[0])));
}

}  // namespace

// Each routine captures the function pointer, not an entity, so the entity is looked up again on
// every call, with the runtime of that call.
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
  // Without gets the name prefix_GETS is not registered here at all.
  if (gets)
    rt.registerFunction(prefix + "_GETS", [entity](Runtime& rt, xb::Args&) {
      // The operation is read when the routine runs, so X_OPER has to be set before the call, not
      // before registration.
      return Value::logical(runEntityForm(rt, entity(rt), currentOperation(rt)));
    });
}

// Ends by registering the related-record routines too, so a caller of this needs no separate
// registerEntityRelated.
void registerEntityOperations(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&)) {
  rt.registerFunction(prefix + "_ALL", [entity](Runtime& rt, xb::Args&) {
    entityBrowse(rt, entity(rt));
    return Value::logical(true);
  });
  rt.registerFunction(prefix + "_VIEW", [entity](Runtime& rt, xb::Args&) {
    entityView(rt, entity(rt));
    return Value::logical(true);
  });
  rt.registerFunction(prefix + "_EDIT",
                      [entity](Runtime& rt, xb::Args&) { return Value::logical(entityEdit(rt, entity(rt))); });
  rt.registerFunction(prefix + "_ADD", [entity](Runtime& rt, xb::Args& a) {
    const std::string m = a.str(0);
    // Only exactly "o" or "O" passes true; "OK" or an empty string passes false.
    return Value::logical(entityAdd(rt, entity(rt), m == "o" || m == "O"));
  });
  rt.registerFunction(prefix + "_DELETE",
                      [entity](Runtime& rt, xb::Args&) { return Value::logical(entityDelete(rt, entity(rt))); });
  registerEntityRelated(rt, prefix, entity);
}

void registerEntityRelated(Runtime& rt, const std::string& prefix, const Entity& (*entity)(Runtime&)) {
  rt.registerFunction(prefix + "_RELLOCK",
                      [entity](Runtime& rt, xb::Args&) { return Value::logical(entityRelLock(rt, entity(rt))); });
  rt.registerFunction(prefix + "_RELUPD",
                      [entity](Runtime& rt, xb::Args&) { return Value::logical(entityRelCheck(rt, entity(rt))); });
  // Answers true whatever the unlocking did, unlike _RELLOCK and _RELUPD, which return the result
  // of their call.
  rt.registerFunction(prefix + "_RELUNLOCK", [entity](Runtime& rt, xb::Args&) {
    entityRelUnlock(rt, entity(rt));
    return Value::logical(true);
  });
}

}  // namespace frame
