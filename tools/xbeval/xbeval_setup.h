// Which layers xbeval loads into its runtime: every registry the build has.
#pragma once

#include "xbase/runtime.h"

inline void xbevalSetup(xb::Runtime& rt) { xb::registerBuiltins(rt); }
