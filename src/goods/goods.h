// Goods and tax catalogues: the routines and tables of the subsystem.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace goods {

// Every routine of the subsystem, under the names scripts call.
void registerGoods(xb::Runtime& rt);
// The subsystem's tables for a new data directory.
void declareGoodsTables(frame::Schema& s);

}  // namespace goods
