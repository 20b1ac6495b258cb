// Desk tools and pick lists hand their value to the calling field by typing
// it ahead: the key that clears the field, the text, then Enter when asked.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace output {

void typeAhead(xb::Runtime& rt, const std::string& text, bool enter);

}  // namespace output
