#include "app/setup.h"

#include "frame/frame.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "shell/shell.h"
#include "xdb/workareas.h"

namespace app {

void registerAll(xb::Runtime& rt) {
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  scripts::registerScripts(rt);
  shell::registerShell(rt);
  // After the screen functions: printing wraps DEVPOS/DEVOUT.
  output::registerOutput(rt);
}

void declareAllTables(frame::Schema& s) {
  frame::declareFrameTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  output::declareOutputTables(s);
}

Screen::Screen(xb::Runtime& rt) : rt_(rt) {}

Screen::~Screen() { close(); }

void Screen::close() { open_ = false; }

}  // namespace app
