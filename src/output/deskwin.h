// What the desk tools (calculator, calendar) share about their windows: one
// run at a time, and a window kept on the screen.
#pragma once

#include "frame/window.h"

namespace output {

// A desk tool's run: the tool does not run inside itself; a second call
// while it runs sounds the signal and does nothing.
class DeskRun {
 public:
  DeskRun(xb::Runtime& rt, bool& running);
  ~DeskRun();
  DeskRun(const DeskRun&) = delete;
  DeskRun& operator=(const DeskRun&) = delete;
  bool entered() const { return entered_; }

 private:
  bool& running_;
  bool entered_;
};

// The window's geometry for its height and width: at its own top and left
// when it has them, else at the place given, moved so that it stays on the screen.
void placeOnScreen(xb::Runtime& rt, const frame::Window& w, int height, int width, int top, int left);

}  // namespace output
