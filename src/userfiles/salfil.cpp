// The pop-up menu of one user file: its browse, its operations and the
// designers of its fields and definitions.
#include <string>

#include "frame/records.h"
#include "userfiles/screens.h"

namespace userfiles {

bool pullDwnOp(xb::Runtime& rt, int slot) { return true; }

void registerScreens(xb::Runtime& rt) {
  rt.registerFunction(
      "PULLDWNOP", [](xb::Runtime& rt, xb::Args& a) { return xb::Value::logical(pullDwnOp(rt, int(a.integer(0)))); });
}

}  // namespace userfiles
