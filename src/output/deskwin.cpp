/*
 * Guards a desk tool against being started within its own run, and fits its window to the screen.
 */
#include "output/deskwin.h"

#include <algorithm>

#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "xbase/make_value.h"

namespace output {

DeskRun::DeskRun(xb::Runtime& rt, bool& running) : running_(running), entered_(!running) {
  if (!entered_) {
    frame::beepKey(rt);
    return;
  }
  running_ = true;
}

DeskRun::~DeskRun() {
  // A refused call must leave the flag alone: it belongs to the outer run.
  if (entered_) running_ = false;
}

void placeOnScreen(xb::Runtime& rt, const frame::Window& w, int height, int width, int top, int left) {
  namespace winItem = frame::winItem;
  using xb::make::num;
  con::Console& c = frame::console(rt);
  if (w.get(winItem::Top).isNumber()) top = w.top();
  if (w.get(winItem::Left).isNumber()) left = w.left();
  // With maxrow 24 and height 10, top 20 becomes 14 and bottom 23, leaving the last row free.
  top = std::max(0, std::min(top, c.maxrow() - height));
  left = std::max(0, std::min(left, c.maxcol() - (width - 1)));
  w.set(winItem::Top, num(top));
  w.set(winItem::Left, num(left));
  w.set(winItem::Bottom, num(top + height - 1));
  w.set(winItem::Right, num(left + width - 1));
}

}  // namespace output
