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
// Puts them into the console's buffer (HB_KEYPUT, when the console layer
// registered it); otherwise they wait here until takePendingKeys.
void putKeys(xb::Runtime& rt, const xb::Value& keys);
std::vector<int> takePendingKeys(xb::Runtime& rt);

void registerUiTools(xb::Runtime& rt);

}  // namespace services
