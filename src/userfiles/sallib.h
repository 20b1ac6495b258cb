// The code check of a user file, shared by the screens of other subsystems.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

// VF_SAL: true when the key exists in the user file of code (left on the
// record); version receives its NB_UPD, message the existence text.
bool vfSal(xb::Runtime& rt, const std::string& code, const xb::Value& key, int* version, std::string* message);

}  // namespace userfiles
