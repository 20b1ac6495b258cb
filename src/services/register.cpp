/*
 * Runs the registration routine of each service on one runtime. The text tools alias MLPOS if the
 * runtime already has it, so MLPOS must be registered before registerTextTools runs.
 */
#include "services/automation.h"
#include "services/codepage.h"
#include "services/dates.h"
#include "services/mail.h"
#include "services/numbers.h"
#include "services/programs.h"
#include "services/regex.h"
#include "services/services.h"
#include "services/text.h"
#include "services/ui.h"
#include "services/words.h"

namespace services {

void registerServices(xb::Runtime& rt) {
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

}  // namespace services
