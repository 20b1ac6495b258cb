// Automation objects of other applications (OLE). There is no automation
// server on this system: creating an object fails and statements for one
// are not run, each with a message saying so.
//
// Script routines: Z_CREATEOBJECT, Z_OLEEXEC.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

// The statements of a command text by the declaration rule: lines of up to
// 254 characters, trimmed; a line ending in ";" continues on the next; lines
// beginning "//" are skipped inside a statement; an empty line ends one.
std::vector<std::string> automationStatements(std::string_view text);

void registerAutomationTools(xb::Runtime& rt);

}  // namespace services
