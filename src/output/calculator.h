// The desk calculator: a small framed window kept for the whole run, with an
// accumulator, a pending operation, the number being typed and a memory;
// driven by keys or clicks on its keypad, it reads numbers off the screen,
// moves about the screen with the cursor keys and, opened over a numeric
// form field, table column or touch-window edit, types its result there.
//
// Script routines: Z_CALCULATOR, Z_NEWCALCULATOR, CREATE1CALCULATOR,
// CREATE2CALCULATOR, RUNCALCULATOR, READ_NRECRAN, DISPMEMORYST,
// HLPCALCULATOR.
#pragma once

#include <string>

#include "frame/window.h"

namespace output {

// Selection of the calculator window.
namespace calc {
inline constexpr size_t Accumulator = 1, Operation = 2, Entry = 3, Memory = 4;
}

// Opens the calculator; the accumulator at close (NIL when cleared).
xb::Value zCalculator(xb::Runtime& rt, const xb::Value& value);
frame::Window newCalculator(xb::Runtime& rt, const xb::Value& type, const xb::Value& top, const xb::Value& left,
                            const xb::Value& title, const xb::Value& palette, const xb::Value& state);
// The text of the number clicked on the screen ("" after Esc or no digit).
std::string readNumberOnScreen(xb::Runtime& rt);

void registerCalculator(xb::Runtime& rt);

}  // namespace output
