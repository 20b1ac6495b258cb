// Memo windows, the memo editor and the text-file viewer, registered with
// the runtime under the names scripts call them by.
#pragma once

#include "xbase/runtime.h"

namespace output {

// MEMOEDIT, Z_NEWMEMO, RUNMEMO, MEMOHELP, Z_MEMOF_V, Z_MEMOF_E, Z_ASCII_HELP,
// Z_VIEWFILE, Z_EDITFILE, Z_HELPFORMAT, Z_PRINTMEMO, Z_NEWTEXTWINDOW,
// Z_PRINTTEXT and READLN.
void registerTextWindows(xb::Runtime& rt);

}  // namespace output
