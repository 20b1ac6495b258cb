// Registration of the script layer: the interpreter and the general commands.
#pragma once

#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"

namespace scripts {

inline void registerScripts(Runtime& rt) {
  registerScriptInterpreter(rt);
  registerGeneralCommands(rt);
}

}  // namespace scripts
