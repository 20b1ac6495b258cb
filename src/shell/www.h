// Opening a web address: the installation's general command "RUND" with
// the address in X_1 when it exists, else the browser named by Z_EXEHTM or
// the desktop's opener, always by argument vector.
//
// Script routine: X_WWWRUND.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace shell {

// False (with the reason shown) when nothing could be started.
bool wwwRund(xb::Runtime& rt, const std::string& address);

void registerWww(xb::Runtime& rt);

}  // namespace shell
