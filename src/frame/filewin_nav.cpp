// Table window: moving over the records that pass the filters, the pending
// moves done between keys, and the repaint around the current record.
#include "frame/filewin_parts.h"

namespace frame::tablewin {

bool interruptsScan(Runtime& rt, const Window& w, int k) {
  const bool filterRow = stFlag(w, fileWinState::FilterRow);
  const bool byBar = stFlag(w, fileWinState::ByBar);
  const int jump = st(w, fileWinState::Jump);
  if (k == key::Home) return jump != -1;
  if (k == key::End) return jump != 1;
  if (k == key::PgUp || k == key::PgDn || k == key::CtrlL) return true;
  if (!findKey(w.exitKeys(), k).isNil()) return true;
  if (byBar && (k == key::Left || k == key::Right)) return true;
  if (filterRow && (k == key::CtrlLeft || k == key::CtrlRight || k == key::CtrlY || k == key::Backspace)) return true;
  if (filterRow && filterCharFits(rt, w, k)) return true;
  if (k == key::LeftDown || k == key::LeftDouble || k == key::RightDown) return true;
  return false;
}

void Nav::peek(bool initial) {
  con::Console& c = console(rt);
  while (int next = c.nextkey()) {
    if (initial && next != key::Up && next != key::Down && next != key::MouseMove) return;
    const int k = c.inkey(std::nullopt);
    if (k == 0) return;
    if (k == key::MouseMove || k == key::LeftUp || k == key::RightUp) continue;
    if (k == key::CtrlN) {
      setSt(w, fileWinState::InterruptOnly, Value::logical(!stFlag(w, fileWinState::InterruptOnly)));
      continue;
    }
    if (stFlag(w, fileWinState::InterruptOnly)) {
      if (k == key::Esc) {
        w.set(winItem::LastKey, num(k));
        throw Interrupted();
      }
      beepKey(rt);
      continue;
    }
    if (k == key::Up || k == key::Down || k == key::WheelUp || k == key::WheelDown) {
      setSt(w, fileWinState::Lines, num(st(w, fileWinState::Lines) + (k == key::Up || k == key::WheelUp ? -1 : 1)));
      setStable(w, false);
      continue;
    }
    if (interruptsScan(rt, w, k)) {
      w.set(winItem::LastKey, num(k));
      throw Interrupted();
    }
    beepKey(rt);
  }
}

void scrollList(Runtime& rt, const Window& w, int n) {
  console(rt).scroll(listTop(w), w.originCol(), listTop(w) + rowsOf(w) - 1, w.right() - 1, n);
  // The separators scroll with the rows; a blank row gets them back.
  auto cols = columnsOf(w);
  int r = n > 0 ? rowsOf(w) : 1;
  paintRow(rt, w, cols, r, false, false, false);
}

void hiliteRow(Runtime& rt, const Window& w, Nav& nav, bool high) {
  int r = sel(w, fileWinSel::Row, 0);
  paintCurrent(rt, w, nav, r, high);
  setSt(w, fileWinState::Hilite, num(high ? r : 0));
}

void remember(const Window& w, Nav& nav) {
  setSt(w, fileWinState::Recno, num(nav.empty() || nav.t().eof() ? 0 : nav.t().recno()));
}

// Paints the whole list around the current record.
void repaint(Runtime& rt, const Window& w, Nav& nav) {
  con::Console& c = console(rt);
  con::DispBatch batch(c);
  const int R = rowsOf(w);
  auto cols = nav.cols;
  if (nav.empty()) {
    for (int r = 1; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
    setSel(w, fileWinSel::Row, 0);
    return;
  }
  dbf::Table& t = nav.t();
  KeepBottom bottom(rt);
  Value m = rt.getVarOr("Z_MESWAIT");
  bottomLine(rt, m.isString() ? m.asString() : "Asteptati !", paletteItem::Help);
  const int recno = st(w, fileWinState::Recno);
  bool have = false;
  if (recno > 0 && uint32_t(recno) <= t.lastRec()) {
    t.goTo(uint32_t(recno));
    if (!t.deleted() || !t.deletedHidden()) have = nav.accepted();
    if (!have) {
      // The current record no longer passes: its next neighbour, else the previous.
      if (nav.skip(1) == 1)
        have = true;
      else {
        t.goTo(uint32_t(recno));
        have = nav.skip(-1) == 1;
      }
    }
  }
  // Without a current record (the list was empty when last shown) the list
  // is looked at again from its start: records may have come since.
  if (!have) have = nav.goFirst();
  if (!have) {
    t.goTo(t.lastRec() + 1);
    for (int r = 1; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
    setSel(w, fileWinSel::Row, 0);
    setSt(w, fileWinState::Hilite, num(0));
    remember(w, nav);
    return;
  }
  const uint32_t current = t.recno();
  int row = std::clamp(sel(w, fileWinSel::Row, 1), 1, std::max(1, R));
  int back = nav.skip(-(row - 1));
  row = back + 1;
  int r = 1;
  for (; r <= R; ++r) {
    paintRow(rt, w, cols, r, true, r == row, t.deleted());
    if (r == R || nav.skip(1) == 0) break;
  }
  for (++r; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
  t.goTo(current);
  setSel(w, fileWinSel::Row, row);
  setSt(w, fileWinState::Hilite, num(row));
  remember(w, nav);
}

// The row of a record the window was placed on: lower when the records after
// it leave more than one blank row at the bottom, for those before it to fill
// the page (the repaint takes the row back up when there are not enough).
void fillPage(const Window& w, Nav& nav) {
  const int R = rowsOf(w);
  if (nav.empty() || nav.t().eof() || R < 2) return;
  const uint32_t current = nav.t().recno();
  const int row = std::clamp(sel(w, fileWinSel::Row, 1), 1, R);
  const int after = nav.skip(R - row);
  nav.t().goTo(current);
  if (after < R - row) setSel(w, fileWinSel::Row, std::max(row, R - 1 - after));
}

void jump(Runtime& rt, const Window& w, Nav& nav, int dir) {
  if (nav.empty()) return;
  bool found = dir < 0 ? nav.goFirst() : nav.goLast();
  setSel(w, fileWinSel::Row, found ? (dir < 0 ? 1 : std::max(1, rowsOf(w) - 1)) : 0);
  remember(w, nav);
  setStable(w, false);
}

void pageMove(Runtime& rt, const Window& w, Nav& nav, int dir) {
  if (nav.empty() || nav.t().eof()) {
    beep(rt);
    return;
  }
  const int R = rowsOf(w);
  int row = std::max(1, sel(w, fileWinSel::Row, 1));
  if (dir < 0) {
    // The record on the top row goes to the bottom; the new top one is current.
    if (nav.skip(-((row - 1) + std::max(1, R - 1))) == 0 && row == 1) beep(rt);
    setSel(w, fileWinSel::Row, 1);
    remember(w, nav);
    setStable(w, false);
    return;
  }
  const int m = nav.skip(std::max(1, R - 1));
  if (m == 0) {
    if (row == R && R > 1)
      row = R - 1;  // one blank row shows the end
    else
      beep(rt);
  } else {
    row = m >= R - row ? row + m - (R - 1) : row + m;
  }
  setSel(w, fileWinSel::Row, std::clamp(row, 1, std::max(1, R)));
  remember(w, nav);
  setStable(w, false);
}

// One line; false when the end was met (remaining lines are dropped).
bool lineMove(Runtime& rt, const Window& w, Nav& nav, int dir) {
  const int R = rowsOf(w);
  if (nav.empty() || nav.t().eof()) {
    beep(rt);
    return false;
  }
  int row = sel(w, fileWinSel::Row, 1);
  hiliteRow(rt, w, nav, false);
  if (nav.skip(dir) == 0) {
    if (dir > 0 && row == R && R > 1) {
      scrollList(rt, w, 1);
      setSel(w, fileWinSel::Row, R - 1);
      hiliteRow(rt, w, nav, true);
      return true;
    }
    hiliteRow(rt, w, nav, true);
    beep(rt);
    return false;
  }
  row += dir;
  if (row < 1) {
    scrollList(rt, w, -1);
    row = 1;
  } else if (row > R) {
    scrollList(rt, w, 1);
    row = R;
  }
  setSel(w, fileWinSel::Row, row);
  hiliteRow(rt, w, nav, true);
  remember(w, nav);
  return true;
}

bool stabilizeIn(Runtime& rt, const Window& w, bool inScan) {
  AreaScope scope(rt, w);
  Nav nav(rt, w, scope.area(), inScan);
  if (!nav.empty()) {
    const int recno = st(w, fileWinState::Recno);
    if (recno > 0 && uint32_t(recno) <= nav.t().lastRec())
      nav.t().goTo(uint32_t(recno));
    else
      nav.t().goTo(nav.t().lastRec() + 1);
  }
  try {
    // Keys typed ahead add to the pending moves, so that they cost one repaint.
    if (inScan && !stable(w)) nav.peek(true);
    if (int j = st(w, fileWinState::Jump)) {
      jump(rt, w, nav, j);
      setSt(w, fileWinState::Jump, num(0));
    } else if (stFlag(w, fileWinState::Fill)) {
      fillPage(w, nav);
    }
    setSt(w, fileWinState::Fill, Value::logical(false));
    while (int p = st(w, fileWinState::Pages)) {
      int d = p < 0 ? -1 : 1;
      pageMove(rt, w, nav, d);
      setSt(w, fileWinState::Pages, num(st(w, fileWinState::Pages) - d));
    }
    if (!stable(w)) repaint(rt, w, nav);
    while (int l = st(w, fileWinState::Lines)) {
      int d = l < 0 ? -1 : 1;
      setSt(w, fileWinState::Lines, num(l - d));
      if (!lineMove(rt, w, nav, d)) {
        setSt(w, fileWinState::Lines, num(0));
        break;
      }
    }
  } catch (Interrupted&) {
    // The moves not done stay pending; the current record is the last one reached.
    nav.endWait();
    setStable(w, false);
    return false;
  }
  setStable(w, true);
  placeCursor(rt, w);
  return true;
}
}  // namespace frame::tablewin

namespace frame {

using namespace tablewin;

void fwStartAt(const Window& w, int64_t recno) {
  if (recno <= 0) return;
  setSt(w, fileWinState::Jump, num(0));
  setSt(w, fileWinState::Recno, num(double(recno)));
  setSt(w, fileWinState::Fill, Value::logical(true));
  setStable(w, false);
}

bool fwStabilize(Runtime& rt, const Window& w, bool inScan) {
  if (!w.valid()) return true;
  Activation act(rt, w);
  return stabilizeIn(rt, w, inScan);
}

void fwRefreshPos(Runtime& rt, const Window& w, int64_t recno, bool inScan) {
  setSt(w, fileWinState::Recno, num(double(recno)));
  setSt(w, fileWinState::Jump, num(0));
  setSt(w, fileWinState::Pages, num(0));
  setSt(w, fileWinState::Lines, num(0));
  setSt(w, fileWinState::Fill, Value::logical(true));
  setStable(w, false);
  fwStabilize(rt, w, inScan);
}

bool fwFilter(Runtime& rt, const Window& w, bool keys) {
  AreaScope scope(rt, w);
  Nav nav(rt, w, scope.area(), false);
  if (nav.empty() || nav.t().eof()) return false;
  return (!keys || nav.rangePos() == 0) && nav.passes();
}

bool fwGoTop(Runtime& rt, const Window& w, bool inScan) {
  return withNav(rt, w, inScan, [&](Nav& nav) {
    if (nav.empty()) return false;
    bool ok = nav.goFirst();
    remember(w, nav);
    return ok;
  });
}

bool fwGoBottom(Runtime& rt, const Window& w, bool inScan) {
  return withNav(rt, w, inScan, [&](Nav& nav) {
    if (nav.empty()) return false;
    bool ok = nav.goLast();
    remember(w, nav);
    return ok;
  });
}

int fwSkip(Runtime& rt, const Window& w, int n, bool inScan) {
  return withNav(rt, w, inScan, [&](Nav& nav) {
    if (nav.empty()) return 0;
    int m = nav.skip(n);
    remember(w, nav);
    return n < 0 ? -m : m;
  });
}

int fwStep(Runtime& rt, const Window& w, int n) {
  const int moved = fwSkip(rt, w, n, false);
  if (!moved) return 0;
  // The highlight goes with the record, as a line move takes it; at the edges
  // the list is painted around it.
  setSel(w, fileWinSel::Row, std::clamp(sel(w, fileWinSel::Row, 1) + moved, 1, std::max(1, rowsOf(w))));
  setStable(w, false);
  fwStabilize(rt, w, false);
  return moved;
}
}  // namespace frame
