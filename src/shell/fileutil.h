// File utilities of the shell: a path cut to a width from its end, the
// deletion of a directory tree, the program's name in the applications
// table, the import-file dialog and the listing of an annex directory.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// The path when it fits the width, else "..." and its end, cut after a separator.
std::string fileRight(const std::string& path, int width);
// Deletes a directory and everything under it; symbolic links inside are
// removed, never followed. True when nothing is left at the path.
bool xDelTree(Runtime& rt, const Value& path);
// This program's name in the applications table, NIL when it has none.
Value xNumeProgram(Runtime& rt);

void registerFileUtilities(Runtime& rt);

}  // namespace shell
