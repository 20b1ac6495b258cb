// The whole screen again after the terminal changed size, as one paint: the
// windows are taken off the screen one by one (each keeps the image it
// shows), the screen gets the new size, and they are put back oldest first.
// Windows that span the width or the height (the background, the menu bar,
// table windows) follow the new edges; the others keep their place, or move
// inside when they no longer fit. A terminal smaller than 80x25 shows only a
// notice until it is large enough again. Ctrl-L shows everything again.
#pragma once

#include <functional>
#include <string>

#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;

inline constexpr int kLeastRows = 25, kLeastCols = 80;

// Lays the screen out for a device of rows x cols (the console's own size
// when it already has it); a device below the least size waits first.
void relayoutScreen(Runtime& rt, int rows, int cols);
// Painters of what no window owns (the information line of the top row),
// run after every new layout.
void onRelayout(Runtime& rt, std::function<void()> paint);
// A saved bottom row made as wide as the screen: its text centred again.
std::string fitBottomImage(const std::string& image, int cols);
// Called by the console when the device changed size.
void installRelayout(Runtime& rt);

}  // namespace frame
