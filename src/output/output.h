// Printing, the listing engine and the print utility, registered with the
// runtime; and the tables this layer adds to a new data directory.
#pragma once

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace output {

// Every routine of the listing engine, the print utility and the printer
// and paper catalogues.
void registerOutput(xb::Runtime& rt);

// The lists catalogue lst (in the lists directory), and the printer and
// paper catalogues prts and paps.
void declareOutputTables(frame::Schema& s);

}  // namespace output
