#include "shell/access.h"
#include "shell/company.h"
#include "shell/mainproc.h"
#include "shell/menuloop.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/shell.h"
#include "shell/zcodepage.h"
#include "shell/zdates.h"
#include "shell/zmail.h"
#include "shell/znumbers.h"
#include "shell/zole.h"
#include "shell/zregex.h"
#include "shell/zrun.h"
#include "shell/ztext.h"
#include "shell/zui.h"
#include "shell/zwords.h"

namespace shell {

void registerShellTools(xb::Runtime& rt) {
  registerDateTools(rt);
  registerWordTools(rt);
  registerNumberTools(rt);
  registerTextTools(rt);
  registerCodePageTools(rt);
  registerUiTools(rt);
  registerRunTools(rt);
  registerAutomationTools(rt);
  registerMailTools(rt);
  registerRegexTools(rt);
}

void registerShell(xb::Runtime& rt) {
  registerShellTools(rt);
  registerParams(rt);
  registerParamsEditor(rt);
  registerCompany(rt);
  registerAccess(rt);
  registerPeriod(rt);
  registerMainProcedure(rt);
  registerMenuLoop(rt);
}

}  // namespace shell
