#include "app/setup.h"

#include <unistd.h>

#include "console/getfield.h"
#include "console/terminal.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "output/output.h"
#include "partners/partners.h"
#include "scripts/editor/gcmdedit.h"
#include "scripts/accounting/accounting.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "userfiles/userfiles.h"
#include "services/programs.h"
#include "xdb/workareas.h"

namespace app {

void registerAll(xb::Runtime& rt) {
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  con::registerGets(rt);
  scripts::registerScripts(rt);
  services::registerServices(rt);
  shell::registerShell(rt);
  // After the screen functions: printing wraps DEVPOS/DEVOUT.
  output::registerOutput(rt);
  gcmdedit::registerGcmdEditor(rt);
  accounting::registerAccounting(rt);
  partners::registerPartners(rt);
  userfiles::registerUserFiles(rt);
}

void declareAllTables(frame::Schema& s) {
  frame::declareFrameTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  scripts::declareTemplateTables(s);
  output::declareOutputTables(s);
  accounting::declareAccountingTables(s);
  partners::declarePartnerTables(s);
  userfiles::declareUserFileTables(s);
}

Screen::Screen(xb::Runtime& rt) : rt_(rt) {
  if (!::isatty(0) || !::isatty(1)) return;
  try {
    frame::installTerminal(rt_);
    open_ = true;
    // Outside programs (an editor, Z_DOS) get the terminal while they run.
    services::ExternalScreen hooks;
    hooks.suspend = [&rt] {
      if (frame::consoleInstalled(rt)) frame::console(rt).suspend();
    };
    hooks.resume = [&rt] {
      if (frame::consoleInstalled(rt)) frame::console(rt).resume();
    };
    services::setExternalScreen(rt_, std::move(hooks));
  } catch (std::exception& e) {
    frame::consoleLine(rt_, std::string("Terminalul nu poate fi folosit: ") + e.what());
  }
}

Screen::~Screen() { close(); }

void Screen::close() {
  if (!open_) return;
  open_ = false;
  frame::closeConsole(rt_);
}

}  // namespace app
