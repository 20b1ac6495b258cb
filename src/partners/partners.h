// Partners, places, exchange rates and the dictionary: the routines and
// tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace partners {

// Every routine of the subsystem, under the names scripts call.
void registerPartners(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declarePartnerTables(frame::Schema& s);

}  // namespace partners
