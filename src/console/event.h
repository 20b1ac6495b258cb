// One input event: a key code (console/keys.h) and, for mouse events, the
// screen cell of the pointer.
#pragma once

namespace con {

struct Event {
  int key = 0;
  int row = -1;
  int col = -1;
  friend bool operator==(const Event&, const Event&) = default;
};

}  // namespace con
