// Cash and bank journals, receipts and payments and their validation: the
// routines and tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace payments {

// Every routine of the subsystem, under the names scripts call.
void registerPayments(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declarePaymentTables(frame::Schema& s);

}  // namespace payments
