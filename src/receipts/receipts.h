// Goods receipts and stock lots: the routines and tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace receipts {

// Every routine of the subsystem, under the names scripts call.
void registerReceipts(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declareReceiptTables(frame::Schema& s);

}  // namespace receipts
