/*
 * Enters the F10 menu and the option marker in the runtime's function table, then has the folder's
 * other registration routines add theirs.
 */
#include "shell/operations/operations.h"

namespace shell::ops {

void registerOperations(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_F10", [](Runtime& rt, Args& a) { return Value::logical(xF10(rt, a.str(0), a[1])); });
  rt.registerFunction("X_MARCPDOPT",
                      [](Runtime&, Args& a) { return Value::string(markOption(a[0], int(a.integer(1)))); });
  registerUserCommands(rt);
  registerFormUtilities(rt);
  registerSelDelete(rt);
}

}  // namespace shell::ops
