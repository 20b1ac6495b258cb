#include "xbase/builtins.h"

namespace xb {

void registerMiscFunctions(Runtime& rt) {}

}  // namespace xb
