#include "xbase/builtins.h"

namespace xb {

void registerDateFunctions(Runtime& rt) {}

}  // namespace xb
