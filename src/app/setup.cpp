#include "app/setup.h"

#include "frame/frame.h"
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
}

void declareAllTables(frame::Schema& s) {
  frame::declareFrameTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
}

Screen::Screen(xb::Runtime& rt) : rt_(rt) {}

Screen::~Screen() { close(); }

void Screen::close() { open_ = false; }

}  // namespace app
