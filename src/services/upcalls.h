// The routines the shared services call by name: they belong to the layers
// above (the shell's parameters, the printing layer's line cutter). Each is
// made through Runtime::callUpward, where a routine not registered answers NIL.
#pragma once

namespace services::up {

inline constexpr char XPARAM_SCT[] = "XPARAM_SCT";
inline constexpr char XPARAM_GV[] = "XPARAM_GV";
inline constexpr char Z_STRLINE[] = "Z_STRLINE";

}  // namespace services::up
