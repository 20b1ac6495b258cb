// Envelopes: FIRM_PLIC appends the current firm's postal address to the
// envelope table plic, PER_PLIC the current person's (kind "firma": the
// address of the person's firm, "domiciliu": the home address). Both need
// the access "ADDPLIC"; scripts call them, no menu offers them.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace partners {

using xb::Runtime;
using xb::Value;

bool firmPlic(Runtime& rt);
bool perPlic(Runtime& rt, const std::string& kind);

void registerEnvelopes(Runtime& rt);

}  // namespace partners
