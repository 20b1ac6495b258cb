// A runtime with the routines of the shell and every layer below it, for
// tests that make their own runtime rather than take a fixture's.
#pragma once

#include "frame/frame.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace shelltest {

inline void registerShellLayers(xb::Runtime& rt) {
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  scripts::registerScripts(rt);
  services::registerServices(rt);
  shell::registerShell(rt);
}

}  // namespace shelltest
