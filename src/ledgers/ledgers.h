// Stock cards and partner ledger cards, rebuilt from the documents on every
// run: the routines and tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace ledgers {

// Every routine of the subsystem, under the names scripts call.
void registerLedgers(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declareLedgerTables(frame::Schema& s);

}  // namespace ledgers
