// The listing of an annex directory (LIST_ANEXE): its entries in a work
// table, directories first, printed through the standard list.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace output {

// False with the reason in msg when the directory does not exist or the
// work table cannot be made; true once the print dialog has run.
bool listAnexe(xb::Runtime& rt, const std::string& dir, std::string& msg);

void registerAnnexList(xb::Runtime& rt);

}  // namespace output
