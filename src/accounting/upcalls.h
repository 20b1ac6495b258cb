// The routines the accounting link calls by name: hooks of the main
// procedure that an installation may replace. Each is made through
// Runtime::callUpward, where a routine not registered answers NIL.
#pragma once

namespace accounting::up {

// The period hook, told when the books are opened ("<") and closed (">").
inline constexpr char T_PERIOD[] = "T_PERIOD";

}  // namespace accounting::up
