// Printing, the listing engine and the print utility, registered with the
// runtime; and the tables this layer adds to a new data directory.
#pragma once

#include <functional>
#include <string>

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

// What the viewer is given for a listing printed to the screen.
struct ViewedList {
  std::string file;
  xb::Value title;
  int width = 0;
  int length = 0;
  std::string options;
};

struct OutputState {
  // A stand-in for the viewer of a listing printed to the screen (tests):
  // when set, it is given the list instead of the viewer.
  std::function<void(const ViewedList&)> viewStandIn;
};

// The output layer's state in this runtime.
inline OutputState& state(xb::Runtime& rt) { return rt.state<OutputState>(); }

}  // namespace output
