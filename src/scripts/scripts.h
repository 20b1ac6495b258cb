// Registration of the script layer: the interpreter and the general commands.
#pragma once

#include "scripts/cnts.h"
#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"
#include "scripts/tdocbuf.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"

namespace frame {
class Schema;
}

namespace scripts {

// The script layer's tables for a new data directory.
void declareScriptTables(frame::Schema& s);
// Journal types, document types and posting entries.
void declareTemplateTables(frame::Schema& s);

inline void registerScripts(Runtime& rt) {
  registerScriptInterpreter(rt);
  registerGeneralCommands(rt);
  registerDocumentTypes(rt);
  registerAccountFunctions(rt);
  registerTypeBuffer(rt);
  tpl::registerTemplates(rt);
}

}  // namespace scripts
