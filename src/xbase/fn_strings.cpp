#include "xbase/builtins.h"

namespace xb {

void registerStringFunctions(Runtime& rt) {}

}  // namespace xb
