// Which layers xbeval loads into its runtime: the built-ins and the tables.
#pragma once

#include "xbase/runtime.h"
#include "xdb/workareas.h"

inline void xbevalSetup(xb::Runtime& rt) {
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
}
