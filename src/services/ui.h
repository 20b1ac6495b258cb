// Typing ahead into the keyboard buffer, running an action under a wait
// window, and the script loop helper.
//
// Script routines: Z_KEYBOARD, Z_WAITBLOCK, Z_LOOPBLOCK.
#pragma once

#include <vector>

#include "xbase/runtime.h"

namespace services {

// The key codes of a key code, a text (its bytes) or an array of both.
std::vector<int> keyCodes(const xb::Value& keys);
// Appends them to the console's keyboard buffer, the one INKEY reads
// (KEYBOARD empties it first; this does not).
void putKeys(xb::Runtime& rt, const xb::Value& keys);

void registerUiTools(xb::Runtime& rt);

}  // namespace services
