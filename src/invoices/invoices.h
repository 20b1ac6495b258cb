// Output documents (invoices, returns, internal outputs) and their lines
// drawn from stock lots: the routines and tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace invoices {

// Every routine of the subsystem, under the names scripts call.
void registerInvoices(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declareInvoiceTables(frame::Schema& s);

}  // namespace invoices
