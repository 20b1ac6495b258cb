// Access rights: whether the user may perform an operation on the table of
// the current work area (installation hook, read-only modes, user and
// special passwords), the refusal window, and the developer tools.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

bool accessTest(Runtime& rt, const Value& op, const Value& what);
void noOperation(Runtime& rt, const Value& op);

// The four-digit check of a developer service code ("D", two digits, "*" or
// a lower-case letter): it depends on the code's first four characters, the
// first day of the month and the installation's secret (the setting
// DOLMA_DEVSECRET; none by default).
std::string developerCheck(const std::string& firstFour, int64_t firstOfMonth, const std::string& secret);
bool developerCodeValid(Runtime& rt, const std::string& code);

// Troubleshooting mode on or off: tables opened exclusively, user-file
// definitions writable, stat reopened in the new mode.
bool setTroubleshooting(Runtime& rt, const std::string& action, bool on, Value* mark);
// The developer tools of Ctrl F5: the service code (none for a run started with "$"),
// then the switch of the troubleshooting mode (mark "$" or NIL) and the command editor.
void developerTools(Runtime& rt, bool menuShown, bool noModeItems, const std::string& mode, Value* mark,
                    bool startedInMode);

void registerAccess(Runtime& rt);

}  // namespace shell
