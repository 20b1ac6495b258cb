// What the program puts together: every layer's routines and tables, and
// the screen it runs on.
#pragma once

#include "frame/schema.h"
#include "xbase/runtime.h"

namespace app {

void registerAll(xb::Runtime& rt);
void declareAllTables(frame::Schema& s);

// The terminal while the program runs (nothing when the output is not a terminal).
class Screen {
 public:
  explicit Screen(xb::Runtime& rt);
  ~Screen();
  void close();

 private:
  xb::Runtime& rt_;
  bool open_ = false;
};

}  // namespace app
