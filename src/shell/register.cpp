/*
 * Registers the shell's routines with the runtime by calling the registration function of each
 * group in turn, all on the same runtime. It keeps no state and defines no routine itself, so a
 * group added to the shell needs its own call in this list.
 */
#include "shell/access.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/operations/operations.h"
#include "shell/fileutil.h"
#include "shell/importfile.h"
#include "shell/mainproc.h"
#include "shell/mapw.h"
#include "shell/menuloop.h"
#include "shell/pacexp.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/shell.h"
#include "shell/tvai.h"
#include "shell/www.h"
#include "shell/x2.h"

namespace shell {

void registerShell(xb::Runtime& rt) {
  registerParams(rt);
  registerParamsEditor(rt);
  registerCompany(rt);
  registerAccess(rt);
  registerPeriod(rt);
  registerMainProcedure(rt);
  registerMenuLoop(rt);
  registerPackages(rt);
  registerWww(rt);
  registerMapping(rt);
  registerFileUtilities(rt);
  registerImportFile(rt);
  registerSeries(rt);
  registerVatOnCollection(rt);
  docs::registerDocumentRoutines(rt);
  ops::registerOperations(rt);
}

}  // namespace shell
