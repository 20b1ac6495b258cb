// User-defined files: the twenty slots, the run-time engine, the field
// descriptors and the structure of the files they describe.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace userfiles {

// Every routine of the subsystem, under the names scripts call.
void registerUserFiles(xb::Runtime& rt);
// The definition tables, for a new data directory.
void declareUserFileTables(frame::Schema& s);

}  // namespace userfiles
