// The general-command editor's operations on one command: the dialog of
// the form over the script text, view, edit in its four modes, add in its
// three, delete, export to a file and the listing.
#pragma once

#include "xbase/runtime.h"

namespace gcmdedit {

using xb::Runtime;
using xb::Value;

// Edit modes and add modes.
enum EditMode { kInternal = 1, kExternal = 2, kImport = 3, kOpenClose = 4 };
enum AddMode { kNew = 1, kCopy = 2, kAddImport = 3 };

// The dialog of an operation ("V", "E", "A", "D") on the buffer; true accepted.
bool gcmdDialog(Runtime& rt, char op, int* lastKey);

void gcmdView(Runtime& rt);
// remember: an internal edit records itself in the settings file.
bool gcmdEdit(Runtime& rt, int mode, bool remember = true);
bool gcmdAdd(Runtime& rt, int mode);
bool gcmdDelete(Runtime& rt);
void gcmdExport(Runtime& rt);
void gcmdPrint(Runtime& rt);

}  // namespace gcmdedit
