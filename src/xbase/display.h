// Values as the "?" command shows them.
#pragma once

#include <string>

#include "xbase/settings.h"
#include "xbase/value.h"

namespace xb {

// Numbers in their display width, dates in the date format, .T./.F., NIL,
// strings raw, arrays "{...}", blocks "{||...}", hashes "{=>}", objects "{ CLASS }".
std::string displayText(const Value& v, const Settings& s);

}  // namespace xb
