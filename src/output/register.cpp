#include "output/lists.h"
#include "output/output.h"
#include "output/report.h"

namespace output {

void registerOutput(xb::Runtime& rt) {
  registerReport(rt);
  registerLists(rt);
}

}  // namespace output
