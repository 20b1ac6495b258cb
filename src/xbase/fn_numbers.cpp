#include "xbase/builtins.h"

namespace xb {

void registerNumberFunctions(Runtime& rt) {}

}  // namespace xb
