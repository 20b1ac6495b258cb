#include "xbase/builtins.h"

namespace xb {

void registerArrayFunctions(Runtime& rt) {}

}  // namespace xb
