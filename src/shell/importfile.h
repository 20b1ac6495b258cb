// The dialog that asks for the file of an import, and the file manager
// behind the F1 of every path field.
#pragma once

#include <optional>
#include <string>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// X_GPATHHELP: the file manager opened on a path field's directory (on the
// path itself when it is a directory or a mask); the path chosen, "" when none.
std::string xGPathHelp(Runtime& rt, const std::string& path);
// X_READEXTFILE: asks for an existing file; its contents, or with nameOnly
// its name. Nothing when the user leaves or the file cannot be read.
std::optional<std::string> xReadExtFile(Runtime& rt, const std::string& title, const std::string& defaultName,
                                        bool nameOnly);

void registerImportFile(Runtime& rt);

}  // namespace shell
