// Code checks and small readers over the field, formula and definition
// tables, for the screens and formulas of every subsystem.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// VF_CMPS: the field code exists in cmps; its name and version.
bool vfCmps(Runtime& rt, const std::string& code, std::string* name, int* version);
// VF_CMPF: a formula whose key (field + export code + condition) begins so.
bool vfCmpf(Runtime& rt, const std::string& key, std::string* name, int* version);
// BLDFRMLIST: the calculation formulas of the cmps row the table stands on.
Value bldFrmList(Runtime& rt);
// READ_HLP_DEFINITIONS: {lower-case code padded to 4, window number} of every
// user file with a help window the user's groups may see, its first; read
// once a run, forgotten (and an empty list answered) on request.
Value readHlpDefinitions(Runtime& rt, bool forget);

void registerLookups(Runtime& rt);

}  // namespace userfiles
