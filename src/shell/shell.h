// The application shell and its services, registered with the runtime.
#pragma once

#include "xbase/runtime.h"

namespace shell {

// Dates, amounts in words, rounding, text and code-page utilities, outside
// programs, e-mail and the regular-expression functions.
void registerShellTools(xb::Runtime& rt);

// Every routine of the shell.
void registerShell(xb::Runtime& rt);

}  // namespace shell

namespace frame {
class Schema;
}

namespace shell {

// The version text of the program.
extern const char* const kProgramVersion;
// The shell's tables for a new data directory.
void declareShellTables(frame::Schema& s);

}  // namespace shell
