// The application shell, registered with the runtime.
#pragma once

#include "xbase/runtime.h"

namespace shell {

// Every routine of the shell (the services are registered on their own).
void registerShell(xb::Runtime& rt);

}  // namespace shell

namespace frame {
class Schema;
}

namespace shell {

// The version text of the program.
extern const char* const kProgramVersion;
// The company's short name in a new directory, until its data are typed.
extern const char* const kNewCompanyName;
// The shell's tables for a new data directory.
void declareShellTables(frame::Schema& s);

}  // namespace shell
