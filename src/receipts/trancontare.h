// The receipts' part of the posting run: every validated receipt of the
// run's period walked through the posting formulas of its document type,
// the receipt's and each lot's sub-operation and cost centre set for them.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;

// TRAN_CONTARE: the receipts from the start key (a date "aaaa.ll.zz" on
// order 2) while they lie in the run's period; false when Esc abandoned it.
bool tranContare(Runtime& rt, const std::string& startKey);

void registerTranContare(Runtime& rt);

}  // namespace receipts
