/*
 * Hooks the frame into a runtime, so that program code run there can reach it. One call binds
 * Z_END straight to zEnd, then passes the same runtime through the register functions of the
 * subsystems, which add their own parts to it. Nothing is kept here: whatever is registered lives
 * in the runtime handed in, so a second runtime needs its own call.
 */
#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/frame.h"
#include "frame/help.h"
#include "frame/files.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/lifecycle.h"
#include "frame/listwin.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "frame/paths.h"
#include "frame/submemo.h"
#include "frame/supplementary.h"
#include "frame/tables.h"
#include "frame/textfile.h"
#include "frame/touchwin.h"
#include "frame/window.h"

namespace frame {

void registerFrame(Runtime& rt) {
  // Arguments go by zero-based position: the first as an integer, the second as text, the third
  // unconverted.
  rt.registerFunction("Z_END",
                      [](Runtime& rt, xb::Args& a) -> Value { zEnd(rt, (int)a.integer(0, 0), a.str(1), a[2]); });
  registerPaths(rt);
  registerFiles(rt);
  registerDirDbf(rt);
  registerTextFiles(rt);
  registerSubMemo(rt);
  registerCatalogue(rt);
  registerExtUse(rt);
  registerAplPickList(rt);
  registerNative(rt);
  registerTables(rt);
  registerJournal(rt);
  registerOpLog(rt);
  registerErrorHandler(rt);
  registerLifecycle(rt);
  registerScreenAndWindows(rt);
  registerOptions(rt);
  registerMenus(rt);
  registerHelps(rt);
  registerFileWindows(rt);
  registerForms(rt);
  registerSupplementary(rt);
  registerListWindows(rt);
  registerTouchWindows(rt);
}

}  // namespace frame
