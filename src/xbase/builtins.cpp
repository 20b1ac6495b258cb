#include "xbase/builtins.h"

namespace xb {

void registerCoreFunctions(Runtime& rt) {}

void registerBuiltins(Runtime& rt) {
  registerCoreFunctions(rt);
  registerStringFunctions(rt);
  registerNumberFunctions(rt);
  registerConversionFunctions(rt);
  registerDateFunctions(rt);
  registerArrayFunctions(rt);
  registerHashFunctions(rt);
  registerMiscFunctions(rt);
}

}  // namespace xb
