#include "frame/repaint.h"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "console/keys.h"
#include "frame/filewin.h"
#include "frame/screen_glue.h"
#include "frame/stop.h"
#include "frame/window.h"
#include "xbase/settings.h"
#include "xbase/compiler.h"
#include "frame/zones.h"

namespace frame {

namespace {

struct RepaintState {
  std::vector<std::function<void()>> painters;
  bool busy = false;
};

RepaintState& rstate(Runtime& rt) { return rt.state<RepaintState>(); }

// The source of line i of n when a run of m lines is made n long by
// repeating or dropping line at, the lines after it staying at the end.
int sourceLine(int i, int m, int n, int at) {
  const int tail = m - 1 - at;
  int src = i >= n - tail ? i + (m - n) : i < at ? i : at;
  return std::clamp(src, 0, m - 1);
}

// An image of h x w cells made h2 x w2 through row rr and column cc.
std::string stretch(const std::string& img, int h, int w, int h2, int w2, int rr, int cc) {
  std::string out;
  out.reserve(size_t(h2) * size_t(w2) * 2);
  for (int r = 0; r < h2; ++r) {
    const int sr = sourceLine(r, h, h2, rr);
    for (int c = 0; c < w2; ++c) {
      const size_t i = (size_t(sr) * size_t(w) + size_t(sourceLine(c, w, w2, cc))) * 2;
      out += i + 1 < img.size() ? img.substr(i, 2) : std::string(" \x07");
    }
  }
  return out;
}

// The row at which a window is stretched: a data row of a table window
// (it paints them again), else the last row inside the frame.
int stretchRow(const Window& w) {
  const int h = w.bottom() - w.top() + 1;
  if (w.kind() == 'f') return std::clamp(w.originRow() - w.top() + 2, 0, h - 1);
  return std::max(0, h - 2);
}

// Windows whose creation draws everything they show, but for the rows a
// table window paints when it is out of date: drawn again at a new size.
bool redrawnWhole(const Window& w) { return w.kind() == 's' || w.kind() == 'b' || w.kind() == 'f'; }

void shiftKindState(Runtime& rt, const Window& w, int dr, int dc) {
  // Pull-downs and button rows keep the screen column and row of their texts.
  if (w.kind() == 'p' || w.kind() == 't') {
    const Value& s = w.get(winItem::KindState);
    if (s.isArray() && s.arrayPtr()->items.size() >= 2) {
      auto& it = s.arrayPtr()->items;
      if (it[0].isNumber()) it[0] = Value::integer(it[0].asInt() + dc);
      if (it[1].isNumber()) it[1] = Value::integer(it[1].asInt() + dr);
    }
  }
  // A form's fields move with it, as when it is dragged.
  if (w.kind() == 'g' && rt.findFunction("GET_MOVE_RC"))
    rt.evalBlock(block(rt, "{|w,r,c| GET_MOVE_RC(w,r,c)}"), {w.value(), Value::integer(dr), Value::integer(dc)});
  if (w.get(winItem::SavedRow).isNumber())
    w.set(winItem::SavedRow, Value::integer(w.get(winItem::SavedRow).asInt() + dr));
  if (w.get(winItem::SavedCol).isNumber())
    w.set(winItem::SavedCol, Value::integer(w.get(winItem::SavedCol).asInt() + dc));
}

// Status-line zones are centred on the last rows: they follow the bottom row.
void shiftStatusZones(Runtime& rt, const Window& w, int rows, int oldRows, int dc) {
  for (auto& z : w.zones().arrayPtr()->items) {
    if (!isStatusZone(rt, z) || z.arrayPtr()->items.size() < 5) continue;
    auto& it = z.arrayPtr()->items;
    for (size_t i : {size_t(1), size_t(3)})
      if (it[i].isNumber()) it[i] = Value::integer(it[i].asInt() + rows - oldRows);
    for (size_t i : {size_t(2), size_t(4)})
      if (it[i].isNumber()) it[i] = Value::integer(it[i].asInt() + dc);
  }
}

void notice(con::Console& c, int rows, int cols, int needRows, int needCols) {
  c.setmode(std::max(1, rows), std::max(1, cols));
  c.setcolor("W/N");
  c.cls();
  const bool forWindows = needRows > kLeastRows || needCols > kLeastCols;
  const std::string lines[] = {
      "Terminalul este prea mic (" + std::to_string(cols) + "x" + std::to_string(rows) + ").",
      (forWindows ? "Ferestrele deschise au nevoie de cel putin " : "Programul are nevoie de cel putin ") +
          std::to_string(needCols) + "x" + std::to_string(needRows) + ":",
      "mariti fereastra terminalului."};
  const int top = std::max(0, (rows - 3) / 2);
  for (int i = 0; i < 3; ++i) {
    const std::string& l = lines[i];
    c.say(top + i, std::max(0, (cols - int(l.size())) / 2), l.substr(0, size_t(std::max(0, cols))));
  }
  c.refresh();
}

// A window that does not stretch with the screen needs the terminal to hold
// it whole (a window above the bottom row, the bottom row too).
void roomNeeded(Runtime& rt, int R, int C, int& needRows, int& needCols) {
  needRows = kLeastRows;
  needCols = kLeastCols;
  for (const Window& w : createdWindows(rt)) {
    const int top = w.top(), left = w.left(), bottomRow = w.bottom(), right = w.right();
    const bool wide = left == 0 && right == C - 1;
    const bool tall = (w.kind() == 's' || w.kind() == 'f') && bottomRow >= R - 2 && bottomRow < R;
    if (!wide) needCols = std::max(needCols, right - left + 1);
    if (!tall) needRows = std::max(needRows, bottomRow - top + 1 + (bottomRow <= R - 2 ? 1 : 0));
  }
}

// Below the least size, or too small for a window open on the screen, only
// the notice is shown, and keys wait, until the terminal is large enough;
// then the screen comes back as it was. A window is never cut silently.
void waitForRoom(Runtime& rt, int& rows, int& cols) {
  con::Console& c = console(rt);
  const int R = c.maxrow() + 1, C = c.maxcol() + 1;
  int needRows = 0, needCols = 0;
  roomNeeded(rt, R, C, needRows, needCols);
  if (rows >= needRows && cols >= needCols) return;
  const std::string whole = c.savescreen();
  const std::string colour = c.setcolor();
  const int cursor = c.setcursor(0);
  const int row = c.row(), col = c.col();
  auto back = [&] {
    c.setmode(R, C);
    c.restscreen(0, 0, R - 1, C - 1, whole);
    c.setcolor(colour);
    c.setcursor(cursor);
    c.setpos(row, col);
  };
  while (rows < needRows || cols < needCols) {
    notice(c, rows, cols, needRows, needCols);
    xb::beforeWait();
    std::optional<con::Event> e = c.device().read_event(-1);
    if (!e) continue;
    if (e->key == con::key::Terminate) {
      back();
      endOnRequest(rt, e->row);
    }
    if (e->key == con::key::Resize) std::tie(rows, cols) = c.device().size();
  }
  back();
}

}  // namespace

std::string fitBottomImage(const std::string& image, int cols) {
  const int w = int(image.size() / 2);
  if (w == cols || w == 0) return image;
  int first = -1, last = -1;
  for (int i = 0; i < w; ++i)
    if (image[size_t(i) * 2] != ' ') {
      if (first < 0) first = i;
      last = i;
    }
  std::string fill = image.substr(0, 1) == " " ? image.substr(0, 2) : std::string(" ") + image[1];
  std::string out;
  for (int i = 0; i < cols; ++i) out += fill;
  if (first < 0) return out;
  const int span = std::min(last - first + 1, cols);
  const int start = std::max(0, (cols - span) / 2);
  out.replace(size_t(start) * 2, size_t(span) * 2, image.substr(size_t(first) * 2, size_t(span) * 2));
  return out;
}

void onRelayout(Runtime& rt, std::function<void()> paint) { rstate(rt).painters.push_back(std::move(paint)); }

void relayoutScreen(Runtime& rt, int rows, int cols) {
  RepaintState& st = rstate(rt);
  if (st.busy) return;
  st.busy = true;
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{st.busy};
  con::Console& c = console(rt);
  waitForRoom(rt, rows, cols);
  const int R = c.maxrow() + 1, C = c.maxcol() + 1;
  if (rows == R && cols == C) {
    c.refresh();
    return;
  }
  con::DispBatch batch(c);
  const std::vector<Window> list = createdWindows(rt);
  const Window active = activeWindow(rt);
  // Off the screen, newest first: each window's own image, and under it what it covered.
  const std::string bottom = c.savescreen(R - 1, 0, R - 1, C - 1);
  std::vector<std::string> images(list.size());
  for (size_t k = list.size(); k-- > 0;) {
    const Window& w = list[k];
    images[k] = c.savescreen(w.top(), w.left(), w.bottom(), w.right());
    restoreWindowArea(rt, w);
  }
  c.setmode(rows, cols);
  int cursorRow = c.row(), cursorCol = c.col();
  // Back on, oldest first, each over what is now under it.
  for (size_t k = 0; k < list.size(); ++k) {
    const Window& w = list[k];
    const int top = w.top(), left = w.left(), bottomRow = w.bottom(), right = w.right();
    const int h = bottomRow - top + 1, wd = right - left + 1;
    const int rr = stretchRow(w);
    const bool wide = left == 0 && right == C - 1;
    const bool tall = (w.kind() == 's' || w.kind() == 'f') && bottomRow >= R - 2 && bottomRow < R;
    int newBottom = tall ? bottomRow + rows - R : bottomRow;
    int newRight = wide ? cols - 1 : right;
    const int lastRow = bottomRow <= R - 2 ? rows - 2 : rows - 1;
    int dr = 0, dc = 0;
    if (newBottom > lastRow) dr = std::max(-top, lastRow - newBottom);
    if (newRight > cols - 1) dc = std::max(-left, cols - 1 - newRight);
    if (dr != 0 || dc != 0) {
      shiftWindow(rt, w, dr, dc);
      shiftKindState(rt, w, dr, dc);
      if (active.same(w)) cursorRow += dr, cursorCol += dc;
    }
    // The room was waited for: every window fits whole.
    newBottom = std::min(newBottom + dr, rows - 1);
    newRight = std::min(newRight + dc, cols - 1);
    w.set(winItem::Bottom, Value::integer(newBottom));
    w.set(winItem::Right, Value::integer(newRight));
    shiftStatusZones(rt, w, rows, R, (cols - C) / 2);
    saveWindowArea(rt, w);
    const int h2 = newBottom - w.top() + 1, w2 = newRight - w.left() + 1;
    if (h2 == h && w2 == wd) {
      c.restscreen(w.top(), w.left(), newBottom, newRight, images[k]);
    } else if (redrawnWhole(w)) {
      // Drawn as new at the new size; a table window then paints its rows again.
      if (w.kind() == 'f') {
        const Value& st = w.get(winItem::KindState);
        if (st.isArray() && st.arrayPtr()->items.size() >= fileWinState::Rows) {
          Value& n = st.arrayPtr()->items[fileWinState::Rows - 1];
          n = Value::integer(std::max(0, int(n.asInt()) + h2 - h));
        }
      }
      redrawWindow(rt, w);
      if (w.kind() == 'f') {
        w.set(winItem::Stable, Value::logical(false));
        fwStabilize(rt, w, true);
      }
    } else {
      c.restscreen(w.top(), w.left(), newBottom, newRight, stretch(images[k], h, wd, h2, w2, rr, wd - 2));
    }
  }
  c.restscreen(rows - 1, 0, rows - 1, cols - 1, fitBottomImage(bottom, cols));
  for (auto& paint : st.painters) paint();
  c.setpos(std::clamp(cursorRow, 0, rows - 1), std::clamp(cursorCol, 0, cols - 1));
}

void installRelayout(Runtime& rt) {
  con::Console& c = console(rt);
  // The frame decides the screen's size: the console keeps it until told.
  c.follow_device_size(false);
  c.on_resize([&rt](int, int) {
    auto [rows, cols] = console(rt).device().size();
    relayoutScreen(rt, rows, cols);
  });
}

}  // namespace frame
