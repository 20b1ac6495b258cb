// The walk that printing and posting share: the lots of the current receipt
// in order 4 (location, then article), each with its article looked up.
#pragma once

#include <functional>
#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;

// Calls line for each live lot of the receipt, lotm on the lot and nomm on
// its article when found; the lot is current again after each call (the
// formulas may move it) and lotm's order is restored at the end.
void forEachLot(Runtime& rt, const std::string& number, const std::function<void(bool articleFound)>& line);

// The document-type key of the current tran record: journal + type + model.
std::string tranTypeKey(Runtime& rt);

}  // namespace receipts
