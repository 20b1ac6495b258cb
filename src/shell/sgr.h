// Whether deposit-return packaging is in use: the start-up sets `SGR_DANU`
// to .T.; an installation's script may leave a text, "D..." meaning yes.
#pragma once

#include "xbase/runtime.h"

namespace shell {

bool sgrOn(xb::Runtime& rt);

}  // namespace shell
