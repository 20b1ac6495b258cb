// Transfers between stock locations: part of a lot's entered quantity moves
// into the lot of the same receipt and article in another location of the
// firm, created as a copy when it does not exist.
#pragma once

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// LOTM_TRANSF: transfers from the current lot of the open lotm table; true.
bool lotmTransf(Runtime& rt);
// LOTM_GETRANSF: the form "TRANSFER LOT" over the transfer's work values.
Value lotmGetTransf(Runtime& rt);
// V_CONTTRANSF: both locations give the same stock account for the group.
bool vContTransf(Runtime& rt);
// V_TRANSF: entering (true) remembers the target; leaving (false) loads the
// target lot when the target changed.
bool vTransf(Runtime& rt, bool entering);

void registerLotTransfer(Runtime& rt);

}  // namespace receipts
