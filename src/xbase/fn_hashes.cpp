#include "xbase/builtins.h"

namespace xb {

void registerHashFunctions(Runtime& rt) {}

}  // namespace xb
