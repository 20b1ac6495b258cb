// The shared utilities every subsystem may use: dates, numbers, amounts in
// words, text, code pages, regular expressions, e-mail, outside programs,
// automation objects and typing ahead. They sit on the frame and below every
// subsystem.
#pragma once

#include "xbase/runtime.h"

namespace services {

// Registers the routines scripts and formulas call.
void registerServices(xb::Runtime& rt);

}  // namespace services
