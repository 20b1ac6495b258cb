/*
 * Calls the registration routines of the report, list, text window, dialog, calculator, calendar
 * and other output modules in turn, so one call to registerOutput makes their script routines
 * known to the runtime.
 */
#include "output/annexlist.h"
#include "output/calculator.h"
#include "output/calendar.h"
#include "output/fileman.h"
#include "output/lists.h"
#include "output/output.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "output/textwindows.h"
#include "output/userlists.h"
#include "output/xlsxml.h"

namespace output {

void registerOutput(xb::Runtime& rt) {
  registerReport(rt);
  registerLists(rt);
  registerTextWindows(rt);
  registerPrintDialog(rt);
  registerXlsXml(rt);
  registerCalculator(rt);
  registerCalendar(rt);
  registerFileMan(rt);
  registerAnnexList(rt);
  registerUserLists(rt);
}

}  // namespace output
