// The routines the template interpreter calls by name: they belong to the
// printing layer above it. Each goes through Runtime::callUpward.
#pragma once

namespace scripts::tpl::up {

// Printing: the first piece of a text that fits a width, cut after a break
// character; the text keeps the rest.
inline constexpr char Z_STRLINE[] = "Z_STRLINE";

}  // namespace scripts::tpl::up
