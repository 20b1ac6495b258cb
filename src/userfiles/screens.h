// The screens of the user files: the pop-up of one file and the field editor.
#pragma once

#include "xbase/runtime.h"

namespace userfiles {

// PULLDWNOP: the pop-up menu of the user file in slot n.
bool pullDwnOp(xb::Runtime& rt, int slot);

void registerScreens(xb::Runtime& rt);

}  // namespace userfiles
