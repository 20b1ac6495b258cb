#include "output/lists.h"
#include "output/output.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "output/textwindows.h"

namespace output {

void registerOutput(xb::Runtime& rt) {
  registerReport(rt);
  registerLists(rt);
  registerTextWindows(rt);
  registerPrintDialog(rt);
}

}  // namespace output
