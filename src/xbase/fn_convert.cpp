#include "xbase/builtins.h"

namespace xb {

void registerConversionFunctions(Runtime& rt) {}

}  // namespace xb
