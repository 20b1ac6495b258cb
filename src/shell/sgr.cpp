/*
 * Reduces a setting to yes or no; neither logical nor text means no.
 */
#include "shell/sgr.h"

#include "xbase/text.h"

namespace shell {

bool sgrOn(xb::Runtime& rt) {
  const xb::Value v = rt.getVarOr("SGR_DANU");
  if (v.isLogical()) return v.asBool();
  return v.isString() && xb::upper(xb::trimmed(v.asString())).rfind("D", 0) == 0;
}

}  // namespace shell
