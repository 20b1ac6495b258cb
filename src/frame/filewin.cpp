#include "frame/filewin.h"

#include "frame/records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "console/keys.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

constexpr int kCtrlL = 524, kCtrlN = 526, kCtrlT = 532, kCtrlY = 537, kAltT = 276;

Value yes() { return Value::logical(true); }

std::string textOf(const Value& v) { return v.isString() ? v.asString() : std::string(); }

bool truthy(const Value& v) { return v.isLogical() && v.asBool(); }

// ---- columns

struct Col {
  Value rec;
  std::string heading() const { return textOf(element(rec, fc::Heading)); }
  int width() const { return (int)heading().size(); }
  std::string kind() const { return textOf(element(rec, fc::Kind)); }
  bool hidden() const { return kind().find('N') != std::string::npos; }
  bool lockedCol() const { return kind().find('L') != std::string::npos; }
  bool selectable() const { return !hidden() && !lockedCol(); }
  bool hasMatch() const { return element(rec, fc::Match).isBlock(); }
  std::string filter() const { return textOf(element(rec, fc::Filter)); }
  void setFilter(const std::string& f) const { setElement(rec, fc::Filter, str(f)); }
  bool indexed() const { return element(rec, fc::Order).isNumber(); }
  int order() const { return intOf(element(rec, fc::Order)); }
  int pos() const { return intOf(element(rec, fc::Position)); }
  std::string picture() const { return textOf(element(rec, fc::Picture)); }
};

std::vector<Col> columnsOf(const Window& w) {
  std::vector<Col> out;
  for (auto& c : itemsOf(w.items())) out.push_back(Col{c});
  return out;
}

// ---- the window's records

Value state(const Window& w) {
  if (!w.get(wi::KindState).isArray()) w.set(wi::KindState, Value::newArray(fst::Count));
  return w.get(wi::KindState);
}
int st(const Window& w, size_t i) { return intOf(element(state(w), i)); }
void setSt(const Window& w, size_t i, Value v) { setElement(state(w), i, std::move(v)); }
bool stFlag(const Window& w, size_t i) { return truthy(element(state(w), i)); }

Value selection(const Window& w) {
  if (!w.get(wi::Selection).isArray()) w.set(wi::Selection, Value::newArray(fsel::Count));
  Value s = w.get(wi::Selection);
  if (s.arrayPtr()->items.size() < fsel::Count) s.arrayPtr()->items.resize(fsel::Count);
  return s;
}
int sel(const Window& w, size_t i, int def = 0) { return intOf(element(selection(w), i), def); }
void setSel(const Window& w, size_t i, int v) { setElement(selection(w), i, num(v)); }

bool stable(const Window& w) { return truthy(w.get(wi::Stable)); }
void setStable(const Window& w, bool s) { w.set(wi::Stable, Value::logical(s)); }

con::Attr attrOf(Runtime& rt, int index) { return console(rt).attr_of(paletteColour(rt, index)); }

int rowsOf(const Window& w) { return std::max(0, st(w, fst::Rows)); }
int listTop(const Window& w) { return w.originRow() + 2; }

// Selects the window's work area and order for a scope, restoring both.
class AreaScope {
 public:
  AreaScope(Runtime& rt, const Window& w) : wa_(xdb::workAreas(rt)) {
    oldArea_ = wa_.currentArea();
    int n = sel(w, fsel::Area, oldArea_);
    wa_.selectArea(n);
    area_ = wa_.area(n);
    if (area_) {
      oldOrder_ = area_->table->order();
      int o = sel(w, fsel::Order, (int)oldOrder_);
      if (o >= 0 && size_t(o) <= area_->table->indexCount()) area_->table->setOrder(size_t(o));
      wa_.prepare(*area_);
    }
  }
  ~AreaScope() {
    if (area_ && wa_.area(area_->number) == area_) area_->table->setOrder(oldOrder_);
    wa_.selectArea(oldArea_);
  }
  xdb::Area* area() const { return area_; }

 private:
  xdb::WorkAreas& wa_;
  xdb::Area* area_ = nullptr;
  int oldArea_ = 0;
  size_t oldOrder_ = 0;
};

// ---- movement over the accepted records

class Interrupted {};

struct Nav {
  Runtime& rt;
  Window w;
  xdb::Area* area;
  std::vector<Col> cols;
  bool inScan;
  int refusedRun = 0;
  bool waitShown = false;
  std::string bottomImage;
  bool ranged = false;
  std::string rangeText;

  Nav(Runtime& r, const Window& win, xdb::Area* a, bool scan)
      : rt(r), w(win), area(a), cols(columnsOf(win)), inScan(scan) {
    int ic = st(w, fst::IndexColumn);
    if (area && ic > 0 && ic <= (int)cols.size()) {
      const Col& c = cols[size_t(ic - 1)];
      // Only the literal lead of the filter bounds the range: signs and
      // wildcards of the match action ("=AB", "#A", "A.9") are not prefixes.
      rangeText = c.filter().substr(0, c.filter().find_first_of("=#<>.*~"));
      ranged = c.indexed() && c.order() > 0 && !rangeText.empty() && area->table->order() == size_t(c.order()) &&
               rt.evalBlock(element(c.rec, fc::ValueAction)).isString();
    }
  }
  ~Nav() { endWait(); }

  dbf::Table& t() { return *area->table; }
  bool empty() const { return !area; }

  std::string valueText(const Col& c) {
    Value v = rt.evalBlock(element(c.rec, fc::ValueAction));
    if (v.isString()) return v.asString();
    if (v.isDate()) return xb::dtos(v.asDate());
    return xb::displayText(v, rt.settings);
  }
  // -1 before the range, 0 inside, 1 after.
  int rangePos() {
    if (!ranged) return 0;
    const Col& c = cols[size_t(st(w, fst::IndexColumn) - 1)];
    std::string v = valueText(c).substr(0, rangeText.size());
    int cmp = v.compare(0, std::string::npos, rangeText);
    return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
  }
  bool passes() {
    for (auto& c : cols) {
      if (!c.hasMatch() || c.filter().empty()) continue;
      Value v = rt.evalBlock(element(c.rec, fc::ValueAction));
      if (!truthy(rt.evalBlock(element(c.rec, fc::Match), {v, str(c.filter())}))) return false;
    }
    return true;
  }
  bool accepted() { return !t().eof() && rangePos() == 0 && passes(); }

  void endWait() {
    if (waitShown) restoreBottom(rt, bottomImage);
    waitShown = false;
  }
  // One refused record: peeks at the keyboard and shows the wait line after ten.
  void step() {
    if (++refusedRun == 10 && !waitShown) {
      bottomImage = saveBottom(rt);
      Value m = rt.getVarOr("Z_MESWAIT");
      bottomLine(rt, m.isString() ? m.asString() : "Asteptati !", ci::Help);
      waitShown = true;
    }
    if (inScan) peek();
  }
  // initial: only counts waiting Up and Down keys, leaving any other key queued.
  void peek(bool initial = false);

  bool seekFirst() {
    t().seek(xdb::workAreas(rt).seekKey(*area, str(rangeText)), true);
    return !t().eof();
  }
  // First accepted record; false (at the end) when none.
  bool goFirst() {
    refusedRun = 0;
    if (ranged)
      seekFirst();
    else
      t().goTop();
    while (!t().eof()) {
      int rp = rangePos();
      if (rp > 0) break;
      if (rp == 0 && passes()) return true;
      step();
      t().skip(1);
    }
    t().goTo(t().lastRec() + 1);
    return false;
  }
  bool goLast() {
    refusedRun = 0;
    if (ranged) {
      std::string end = rangeText;
      if ((unsigned char)end.back() == 0xFF) {
        t().goBottom();
      } else {
        end.back() = char((unsigned char)end.back() + 1);
        t().seek(xdb::workAreas(rt).seekKey(*area, str(end)), true);
        if (t().eof())
          t().goBottom();
        else
          t().skip(-1);
      }
    } else {
      t().goBottom();
    }
    if (t().eof()) return false;
    for (;;) {
      int rp = rangePos();
      if (rp < 0) break;
      if (rp == 0 && passes()) return true;
      step();
      t().skip(-1);
      if (t().bof()) break;
    }
    t().goTo(t().lastRec() + 1);
    return false;
  }
  // Moves over n accepted records (stopping at the ends): the count moved.
  int skip(int n) {
    if (t().eof()) return 0;
    const int dir = n < 0 ? -1 : 1;
    int moved = 0;
    while (moved < std::abs(n)) {
      const uint32_t from = t().recno();
      refusedRun = 0;
      bool ok = false;
      for (;;) {
        t().skip(dir);
        if ((dir > 0 && t().eof()) || (dir < 0 && t().bof())) break;
        int rp = rangePos();
        if ((dir > 0 && rp > 0) || (dir < 0 && rp < 0)) break;
        if (rp == 0 && passes()) {
          ok = true;
          break;
        }
        try {
          step();
        } catch (Interrupted&) {
          t().goTo(from);
          throw;
        }
      }
      if (!ok) {
        t().goTo(from);
        break;
      }
      ++moved;
    }
    return moved;
  }
};

// ---- keys while a scan runs

bool printable(const Col& c, int k) {
  if (k < 32) return false;
  if (k <= 127) return true;
  return k <= 255 && c.picture().find("@x") != std::string::npos;
}

int currentCol(const Window& w) { return sel(w, fsel::Column, 1); }

// Whether a typed key would be appended to the current filter.
bool filterCharFits(Runtime& rt, const Window& w, int k);

bool interruptsScan(Runtime& rt, const Window& w, int k) {
  const bool filterRow = stFlag(w, fst::FilterRow);
  const bool byBar = stFlag(w, fst::ByBar);
  const int jump = st(w, fst::Jump);
  if (k == key::Home) return jump != -1;
  if (k == key::End) return jump != 1;
  if (k == key::PgUp || k == key::PgDn || k == kCtrlL) return true;
  if (!findKey(w.exitKeys(), k).isNil()) return true;
  if (byBar && (k == key::Left || k == key::Right)) return true;
  if (filterRow && (k == key::CtrlLeft || k == key::CtrlRight || k == kCtrlY || k == key::Backspace)) return true;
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
    if (k == kCtrlN) {
      setSt(w, fst::InterruptOnly, Value::logical(!stFlag(w, fst::InterruptOnly)));
      continue;
    }
    if (stFlag(w, fst::InterruptOnly)) {
      if (k == key::Esc) {
        w.set(wi::LastKey, num(k));
        throw Interrupted();
      }
      beepKey(rt);
      continue;
    }
    if (k == key::Up || k == key::Down || k == key::WheelUp || k == key::WheelDown) {
      setSt(w, fst::Lines, num(st(w, fst::Lines) + (k == key::Up || k == key::WheelUp ? -1 : 1)));
      setStable(w, false);
      continue;
    }
    if (interruptsScan(rt, w, k)) {
      w.set(wi::LastKey, num(k));
      throw Interrupted();
    }
    beepKey(rt);
  }
}

// ---- drawing

std::string cellText(Runtime& rt, const Col& c) {
  Value v = rt.evalBlock(element(c.rec, fc::ValueAction));
  std::string s =
      !c.picture().empty() ? rt.call("TRANSFORM", {v, str(c.picture())}).asString() : xb::displayText(v, rt.settings);
  s.resize(size_t(c.width()), ' ');
  return s;
}

// Paints list row r (1-based) from the current record, or blank.
void paintRow(Runtime& rt, const Window& w, const std::vector<Col>& cols, int r, bool record, bool high, bool deleted) {
  con::Console& c = console(rt);
  const int row = listTop(w) + r - 1;
  const int col0 = w.originCol();
  con::Attr a = attrOf(rt, high ? ci::Selected : ci::Normal);
  bool first = true;
  for (auto& col : cols) {
    if (col.hidden()) continue;
    if (!first) {
      con::Attr sa = attrOf(rt, ci::Normal);
      c.say(row, col0 + col.pos() - 1, std::string(1, record && deleted ? '*' : box::VLine), sa);
    }
    first = false;
    c.say(row, col0 + col.pos(), record ? cellText(rt, col) : std::string(size_t(col.width()), ' '), a);
  }
}

void paintCurrent(Runtime& rt, const Window& w, Nav& nav, int r, bool high) {
  if (r < 1 || r > rowsOf(w)) return;
  const bool rec = !nav.empty() && !nav.t().eof();
  paintRow(rt, w, nav.cols, r, rec, high, rec && nav.t().deleted());
}

void placeCursor(Runtime& rt, const Window& w) {
  if (!stFlag(w, fst::FilterRow)) return;
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return;
  const Col& c = cols[size_t(cur - 1)];
  console(rt).setpos(w.bottom() - 1, w.originCol() + c.pos() + std::min((int)c.filter().size(), c.width() - 1));
}

void drawFilterRow(Runtime& rt, const Window& w) {
  if (!stFlag(w, fst::FilterRow)) return;
  con::Console& c = console(rt);
  auto cols = columnsOf(w);
  const int ic = st(w, fst::IndexColumn);
  const char* box = std::getenv("BOX_SD");
  const char marker = box && xb::upper(xb::alltrim(box)) == "ON" ? '\xFB' : '\x1E';
  con::Attr border = attrOf(rt, ci::Border);
  const int col0 = w.originCol();
  const int width = w.right() - w.left() - 1;
  c.say(w.bottom() - 2, col0, std::string(size_t(std::max(0, width)), box::HLine), border);
  bool first = true;
  for (size_t i = 0; i < cols.size(); ++i) {
    const Col& col = cols[i];
    if (col.hidden()) continue;
    if (!first) {
      c.say(w.bottom() - 2, col0 + col.pos() - 1, std::string(1, box::TeeDown), border);
      c.say(w.bottom() - 1, col0 + col.pos() - 1, std::string(1, box::VLine), border);
    }
    first = false;
    if ((int)i + 1 == ic) c.say(w.bottom() - 2, col0 + col.pos(), std::string(1, marker), border);
    std::string f = col.filter();
    f.resize(size_t(col.width()), ' ');
    c.say(w.bottom() - 1, col0 + col.pos(), f, attrOf(rt, col.lockedCol() ? ci::Locked : ci::Bright));
  }
}

std::vector<HeadingColumn> headingColumns(const Window& w) {
  std::vector<HeadingColumn> out;
  for (auto& c : columnsOf(w))
    if (!c.hidden()) out.push_back({c.pos(), c.heading()});
  return out;
}

// The standard frame, then the joints of the heading and filter lines.
void drawTableFrame(Runtime& rt, const Window& w, const std::string& joints) {
  drawFrame(rt, w, joints);
  con::Console& c = console(rt);
  const int row = c.row(), col = c.col();
  drawHeadingJoints(rt, w, headingColumns(w));
  if (stFlag(w, fst::FilterRow)) {
    c.say(w.bottom() - 2, w.left(), std::string(1, box::TeeRight), c.colour());
    c.say(w.bottom() - 2, w.right(), std::string(1, box::TeeLeft), c.colour());
  }
  c.setpos(row, col);
}

void drawHeadings(Runtime& rt, const Window& w) { drawColumnHeadings(rt, w, headingColumns(w)); }

// ---- index column

int indexColumnFor(const std::vector<Col>& cols, int i) {
  if (i < 1 || i > (int)cols.size() || !cols[size_t(i - 1)].indexed()) return -1;
  return cols[size_t(i - 1)].order() == 0 ? 0 : i;
}

// The choice made when the window is laid out.
int chooseIndexColumn(const std::vector<Col>& cols, int current, const Value& windowOrder) {
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed() && !cols[i].filter().empty() &&
        (!windowOrder.isNumber() || cols[i].order() == (int)windowOrder.asInt()))
      return indexColumnFor(cols, (int)i + 1);
  if (current >= 1 && current <= (int)cols.size() && cols[size_t(current - 1)].indexed())
    return indexColumnFor(cols, current);
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed()) return indexColumnFor(cols, (int)i + 1);
  return -1;
}

void applyIndexColumn(Runtime& rt, const Window& w, int ic) {
  auto cols = columnsOf(w);
  const int old = st(w, fst::IndexColumn);
  setSt(w, fst::IndexColumn, num(ic));
  if (ic >= 0) setSel(w, fsel::Order, ic == 0 ? 0 : cols[size_t(ic - 1)].order());
  if (ic != old) {
    setStable(w, false);
    if (w.state() != kWinNew) drawFilterRow(rt, w);
  }
}

// After the current column moved or a filter changed.
void rechooseIndexColumn(Runtime& rt, const Window& w) {
  auto cols = columnsOf(w);
  const int ic = st(w, fst::IndexColumn);
  if (ic > 0 && !cols[size_t(ic - 1)].filter().empty()) return;
  for (size_t i = 0; i < cols.size(); ++i)
    if (cols[i].indexed() && !cols[i].filter().empty()) {
      applyIndexColumn(rt, w, indexColumnFor(cols, (int)i + 1));
      return;
    }
  int n = indexColumnFor(cols, currentCol(w));
  if (n >= 0) applyIndexColumn(rt, w, n);
}

bool filterCharFits(Runtime& rt, const Window& w, int k) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return false;
  const Col& c = cols[size_t(cur - 1)];
  if (!c.hasMatch() || !printable(c, k)) return false;
  size_t limit = size_t(c.width());
  if (c.indexed()) {
    AreaScope scope(rt, w);
    if (scope.area()) {
      Value v = rt.evalBlock(element(c.rec, fc::ValueAction));
      limit = v.isString() ? v.asString().size() : xb::displayText(v, rt.settings).size();
    }
  }
  return c.filter().size() < limit;
}

// ---- moves

void beep(Runtime& rt) { beepKey(rt); }

void scrollList(Runtime& rt, const Window& w, int n) {
  console(rt).scroll(listTop(w), w.originCol(), listTop(w) + rowsOf(w) - 1, w.right() - 1, n);
  // The separators scroll with the rows; a blank row gets them back.
  auto cols = columnsOf(w);
  int r = n > 0 ? rowsOf(w) : 1;
  paintRow(rt, w, cols, r, false, false, false);
}

void hiliteRow(Runtime& rt, const Window& w, Nav& nav, bool high) {
  int r = sel(w, fsel::Row, 0);
  paintCurrent(rt, w, nav, r, high);
  setSt(w, fst::Hilite, num(high ? r : 0));
}

void remember(const Window& w, Nav& nav) {
  setSt(w, fst::Recno, num(nav.empty() || nav.t().eof() ? 0 : nav.t().recno()));
}

// Paints the whole list around the current record.
void repaint(Runtime& rt, const Window& w, Nav& nav) {
  con::Console& c = console(rt);
  con::DispBatch batch(c);
  const int R = rowsOf(w);
  auto cols = nav.cols;
  if (nav.empty()) {
    for (int r = 1; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
    setSel(w, fsel::Row, 0);
    return;
  }
  dbf::Table& t = nav.t();
  std::string image = saveBottom(rt);
  Value m = rt.getVarOr("Z_MESWAIT");
  bottomLine(rt, m.isString() ? m.asString() : "Asteptati !", ci::Help);
  struct Bottom {
    Runtime& rt;
    std::string image;
    ~Bottom() { restoreBottom(rt, image); }
  } bottom{rt, image};
  const int recno = st(w, fst::Recno);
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
  if (!have && !t.eof()) have = nav.goFirst();
  if (!have) {
    t.goTo(t.lastRec() + 1);
    for (int r = 1; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
    setSel(w, fsel::Row, 0);
    setSt(w, fst::Hilite, num(0));
    remember(w, nav);
    return;
  }
  const uint32_t current = t.recno();
  int row = std::clamp(sel(w, fsel::Row, 1), 1, std::max(1, R));
  int back = nav.skip(-(row - 1));
  row = back + 1;
  int r = 1;
  for (; r <= R; ++r) {
    paintRow(rt, w, cols, r, true, r == row, t.deleted());
    if (r == R || nav.skip(1) == 0) break;
  }
  for (++r; r <= R; ++r) paintRow(rt, w, cols, r, false, false, false);
  t.goTo(current);
  setSel(w, fsel::Row, row);
  setSt(w, fst::Hilite, num(row));
  remember(w, nav);
}

void jump(Runtime& rt, const Window& w, Nav& nav, int dir) {
  if (nav.empty()) return;
  bool found = dir < 0 ? nav.goFirst() : nav.goLast();
  setSel(w, fsel::Row, found ? (dir < 0 ? 1 : std::max(1, rowsOf(w) - 1)) : 0);
  remember(w, nav);
  setStable(w, false);
}

void pageMove(Runtime& rt, const Window& w, Nav& nav, int dir) {
  if (nav.empty() || nav.t().eof()) {
    beep(rt);
    return;
  }
  const int R = rowsOf(w);
  int row = std::max(1, sel(w, fsel::Row, 1));
  int m = std::abs(nav.skip(dir * std::max(1, R - 1)));
  if (dir > 0) {
    if (m == 0) {
      if (row == R && R > 1)
        row = R - 1;  // one blank row shows the end
      else
        beep(rt);
    } else {
      row = m >= R - row ? row + m - (R - 1) : row + m;
    }
  } else {
    if (m == 0) {
      if (row > 1)
        row = 1;
      else
        beep(rt);
    } else {
      row = std::clamp(row - m + R - 1, 1, R);
    }
  }
  setSel(w, fsel::Row, std::clamp(row, 1, std::max(1, R)));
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
  int row = sel(w, fsel::Row, 1);
  hiliteRow(rt, w, nav, false);
  if (nav.skip(dir) == 0) {
    if (dir > 0 && row == R && R > 1) {
      scrollList(rt, w, 1);
      setSel(w, fsel::Row, R - 1);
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
  setSel(w, fsel::Row, row);
  hiliteRow(rt, w, nav, true);
  remember(w, nav);
  return true;
}

bool stabilizeIn(Runtime& rt, const Window& w, bool inScan) {
  AreaScope scope(rt, w);
  Nav nav(rt, w, scope.area(), inScan);
  if (!nav.empty()) {
    const int recno = st(w, fst::Recno);
    if (recno > 0 && uint32_t(recno) <= nav.t().lastRec())
      nav.t().goTo(uint32_t(recno));
    else
      nav.t().goTo(nav.t().lastRec() + 1);
  }
  try {
    // Keys typed ahead add to the pending moves, so that they cost one repaint.
    if (inScan && !stable(w)) nav.peek(true);
    if (int j = st(w, fst::Jump)) {
      jump(rt, w, nav, j);
      setSt(w, fst::Jump, num(0));
    }
    while (int p = st(w, fst::Pages)) {
      int d = p < 0 ? -1 : 1;
      pageMove(rt, w, nav, d);
      setSt(w, fst::Pages, num(st(w, fst::Pages) - d));
    }
    if (!stable(w)) repaint(rt, w, nav);
    while (int l = st(w, fst::Lines)) {
      int d = l < 0 ? -1 : 1;
      setSt(w, fst::Lines, num(l - d));
      if (!lineMove(rt, w, nav, d)) {
        setSt(w, fst::Lines, num(0));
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

// ---- filters typed in the filter row

void redrawFilter(Runtime& rt, const Window& w) {
  if (w.state() != kWinNew) drawFilterRow(rt, w);
  placeCursor(rt, w);
}

void filterChanged(Runtime& rt, const Window& w) {
  setSt(w, fst::Jump, num(-1));
  setStable(w, false);
  rechooseIndexColumn(rt, w);
  redrawFilter(rt, w);
}

void appendFilterChar(Runtime& rt, const Window& w, int k) {
  auto cols = columnsOf(w);
  const Col& c = cols[size_t(currentCol(w) - 1)];
  char ch = char(k);
  if (c.kind().find('C') == std::string::npos || c.picture().find('!') != std::string::npos) ch = xb::upperChar(ch);
  c.setFilter(c.filter() + ch);
}

void moveColumn(Runtime& rt, const Window& w, int dir) {
  auto cols = columnsOf(w);
  const int n = (int)cols.size();
  int cur = currentCol(w);
  for (int k = 1; k <= n; ++k) {
    int j = ((cur - 1 + dir * k) % n + n) % n + 1;
    if (cols[size_t(j - 1)].selectable()) {
      setSel(w, fsel::Column, j);
      break;
    }
  }
  rechooseIndexColumn(rt, w);
  redrawFilter(rt, w);
}

void runF1(Runtime& rt, const Window& w) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur >= 1 && cur <= (int)cols.size() && element(cols[size_t(cur - 1)].rec, fc::F1).isBlock()) {
    w.set(wi::LastKey, num(key::F1));
    rt.evalBlock(element(cols[size_t(cur - 1)].rec, fc::F1), {cols[size_t(cur - 1)].rec});
  } else {
    beep(rt);
  }
}

// ---- totals and counts

std::string sumPicture(const std::string& pic) {
  bool plain = !pic.empty() && pic.find_first_not_of("9.") == std::string::npos;
  if (!plain) return "999999999999.99";
  size_t dot = pic.find('.');
  if (dot == std::string::npos) return "999999999999999";
  size_t dec = pic.size() - dot - 1;
  return std::string(15 - dec - 1, '9') + "." + std::string(dec, '9');
}

struct Totals {
  double neg = 0, pos = 0;
  long nNeg = 0, nZero = 0, nPos = 0;
};

void showTotals(Runtime& rt, const Window& w, const Col& col, bool numeric) {
  con::Console& c = console(rt);
  const int mid = (w.left() + w.right()) / 2;
  Window m;
  if (numeric) {
    std::string head = "Suma " + col.heading();
    if (head.size() < 32) head = std::string(32 - head.size(), ' ') + head;
    const int top = std::max(w.bottom() - 11, 4), left = std::max(mid - 31, 2);
    m = newWindow(rt, str("mO"), num(top), num(left), num(top + 8), num(std::min(left + 62, c.maxcol())),
                  str(head + "   Nr.articole      Media "), Value(), Value::newArray(), Value::newArray(), Value());
  } else {
    const int top = std::max(w.bottom() - 7, 4), left = std::max(mid - 20, 2);
    m = newWindow(rt, str("mO"), num(top), num(left), num(top + 4), num(std::min(left + 39, c.maxcol())), Value(),
                  Value(), Value::newArray(), Value::newArray(), Value());
  }
  begWindow(rt, m);
  const std::string pic = sumPicture(col.picture());
  auto fmt = [&](double v, const std::string& p) {
    return rt.call("TRANSFORM", {Value::number(v, 0, 2), str(p)}).asString();
  };
  Totals t;
  auto draw = [&] {
    c.dispbegin();
    const int r0 = m.originRow(), c0 = m.originCol();
    con::Attr a = attrOf(rt, ci::Normal);
    if (numeric) {
      auto line = [&](int r, const std::string& label, const double* sum, long count, bool mean) {
        c.say(r0 + r, c0 + 2, label, a);
        if (sum) c.say(r0 + r, c0 + 19, fmt(*sum, pic), a);
        c.say(r0 + r, c0 + 38, fmt(double(count), "9999999"), a);
        if (mean) c.say(r0 + r, c0 + 46, fmt(count ? std::round(*sum / count * 100) / 100 : 0, pic), a);
      };
      double all = t.neg + t.pos;
      line(0, "TOTAL:", &all, t.nNeg + t.nZero + t.nPos, true);
      c.say(r0 + 1, c0, std::string(61, '-'), a);
      line(2, "d.c. pozitive", &t.pos, t.nPos, true);
      line(3, "     negative", &t.neg, t.nNeg, true);
      line(4, "     zero", nullptr, t.nZero, false);
    } else {
      c.say(r0 + 1, c0 + 2, "Numar articole selectate: " + fmt(double(t.nPos), "999,999,999"), a);
    }
    c.dispend();
  };
  bool esc = false, broken = false;
  {
    AreaScope scope(rt, w);
    Nav nav(rt, w, scope.area(), false);
    if (!nav.empty()) {
      const uint32_t keep = nav.t().recno();
      long seen = 0;
      bool more = nav.goFirst();
      while (more) {
        if (numeric) {
          double v = rt.evalBlock(element(col.rec, fc::ValueAction)).asNumber();
          if (v < 0)
            t.neg += v, ++t.nNeg;
          else if (v > 0)
            t.pos += v, ++t.nPos;
          else
            ++t.nZero;
        } else {
          ++t.nPos;
        }
        if (++seen % 100 == 0) draw();
        if (c.nextkey() != 0) {
          const int k = c.inkey(std::nullopt);
          if (k != key::MouseMove) {
            esc = k == key::Esc;
            broken = true;
            beep(rt);
            break;
          }
        }
        more = nav.skip(1) == 1;
      }
      nav.t().goTo(keep);
    }
  }
  draw();
  if (!esc && !broken) bottomMessage(rt, kInfo, "Apasati orice pentru continuare", 0.0);
  endWindow(rt, m);
}

void totals(Runtime& rt, const Window& w, bool altT) {
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur < 1 || cur > (int)cols.size()) return beep(rt);
  const Col& col = cols[size_t(cur - 1)];
  bool numeric = false;
  {
    AreaScope scope(rt, w);
    if (scope.area() && !scope.area()->table->eof()) {
      int recno = st(w, fst::Recno);
      if (recno > 0) scope.area()->table->goTo(uint32_t(recno));
      numeric = rt.evalBlock(element(col.rec, fc::ValueAction)).isNumber();
    }
  }
  if (numeric) return showTotals(rt, w, col, true);
  if (!altT) return showTotals(rt, w, col, false);
  // The installation's own count command, when it has one.
  Value open = callIfRegistered(rt, "GCMD_BEGIN", {str("X_CONT")});
  if (open.isLogical() && open.asBool()) {
    callIfRegistered(rt, "GCMD_RUN");
    callIfRegistered(rt, "GCMD_END");
    return;
  }
  beep(rt);
}

// ---- help

void pairHelp(Runtime& rt, const Window& w, const Window& bar = {});

// ---- the run loop

int listRowUnderPointer(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  return c.mouse_row() - listTop(w) + 1;
}

std::string zoneCodeAt(Runtime& rt, const Window& w, int* index = nullptr) {
  int i = zoneUnderPointer(rt, w, "");
  if (i == 0) return "";
  const Value& z = itemsOf(w.zones())[size_t(i - 1)];
  if (index) *index = std::atoi(textOf(element(z, zi::Text)).c_str());
  return textOf(element(z, zi::Code));
}

Value exitResult(Runtime& rt, const Window& w, const Value& key) {
  const Value& a = element(key, ki::Action);
  return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
}

struct Outcome {
  bool end = false;
  Value result;
};

void navigate(Runtime& rt, const Window& w, size_t what, int delta) {
  if (what == fst::Jump) {
    if (st(w, fst::Jump) == delta) return beep(rt);
    setSt(w, fst::Jump, num(delta));
    setSt(w, fst::Pages, num(0));
    setSt(w, fst::Lines, num(0));
  } else {
    setSt(w, what, num(st(w, what) + delta));
  }
  setStable(w, false);
}

Outcome treatKey(Runtime& rt, const Window& w, const Window& bar, int k) {
  con::Console& c = console(rt);
  const bool filterRow = stFlag(w, fst::FilterRow);
  const bool byBar = stFlag(w, fst::ByBar);
  const bool click = k == key::LeftDown || k == key::LeftDouble;
  const bool rclick = k == key::RightDown || k == key::RightDouble;
  auto cols = columnsOf(w);
  const int R = rowsOf(w);

  if (click || rclick) {
    if (click && onCloseMark(rt, w)) return {true, Value::logical(false)};
    int index = 0;
    std::string code = zoneCodeAt(rt, w, &index);
    if (click) {
      if (code == "x") return {true, Value::logical(false)};
      if (code == "S") return {true, yes()};
      if (code == "f") return zFx(rt, w), Outcome{};
      if (code == "h") return runF1(rt, w), Outcome{};
      if (code == "?") return pairHelp(rt, w), Outcome{};
      if (code == "A") return navigate(rt, w, fst::Jump, -1), Outcome{};
      if (code == "Z") return navigate(rt, w, fst::Jump, 1), Outcome{};
      if (code == "U") return navigate(rt, w, fst::Pages, -1), Outcome{};
      if (code == "D") return navigate(rt, w, fst::Pages, 1), Outcome{};
      if (code == "u") return navigate(rt, w, fst::Lines, -1), Outcome{};
      if (code == "d") return navigate(rt, w, fst::Lines, 1), Outcome{};
    }
    if (byBar && bar.valid() && zoneUnderPointer(rt, bar, "M") > 0) {
      w.set(wi::MouseMarker, str("E"));
      return {true, Value()};
    }
    if (code == "L") {
      int target = std::clamp(listRowUnderPointer(rt, w), 1, std::max(1, R));
      if (sel(w, fsel::Row, 0) > 0 && target != sel(w, fsel::Row, 0))
        navigate(rt, w, fst::Lines, target - sel(w, fsel::Row, 0));
      if (rclick) {
        Value f10 = findKey(w.funcKeys(), key::F10);
        if (element(f10, ki::Action).isBlock()) {
          fwStabilize(rt, w, false);
          rt.evalBlock(element(f10, ki::Action));
        }
        return {};
      }
      if (k == key::LeftDouble) {
        if (Value e = findKey(w.exitKeys(), k); !e.isNil()) {
          fwStabilize(rt, w, false);
          c.sleep(0.1);
          return {true, exitResult(rt, w, e)};
        }
      }
      return {};
    }
    if (code == "F" && filterRow && index >= 1 && index <= (int)cols.size()) {
      if (index != currentCol(w)) {
        setSel(w, fsel::Column, index);
        rechooseIndexColumn(rt, w);
        redrawFilter(rt, w);
      }
      if (rclick) runF1(rt, w);
      return {};
    }
    if (Value e = findKey(w.exitKeys(), k); !e.isNil() && !pointerInside(rt, w)) return {true, exitResult(rt, w, e)};
    if (click && pointerInside(rt, w) && !w.hasType('*')) {
      rt.call("Z_MOVEWINDOW", {w.value()});
      return {};
    }
    return {};
  }
  if (k == key::MouseMove) {
    if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
    return {};
  }
  if (byBar) {
    if (k == key::Left || k == key::Right) return {true, Value()};
    if (k == key::Enter) {
      fwStabilize(rt, w, false);
      return {true, yes()};
    }
  }
  if (Value e = findKey(w.exitKeys(), k); !e.isNil()) {
    fwStabilize(rt, w, false);
    return {true, exitResult(rt, w, e)};
  }
  switch (k) {
    case key::Home:
      return navigate(rt, w, fst::Jump, -1), Outcome{};
    case key::End:
      return navigate(rt, w, fst::Jump, 1), Outcome{};
    case key::PgDn:
      return navigate(rt, w, fst::Pages, 1), Outcome{};
    case key::PgUp:
      return navigate(rt, w, fst::Pages, -1), Outcome{};
    case key::Up:
    case key::WheelUp:
      return navigate(rt, w, fst::Lines, -1), Outcome{};
    case key::Down:
    case key::WheelDown:
      return navigate(rt, w, fst::Lines, 1), Outcome{};
    case kCtrlL:
      setStable(w, false);
      return {};
    case kCtrlN:
      setSt(w, fst::InterruptOnly, Value::logical(!stFlag(w, fst::InterruptOnly)));
      return {};
    default:
      break;
  }
  if (filterRow) {
    const int cur = currentCol(w);
    const bool ok = cur >= 1 && cur <= (int)cols.size();
    const Col* col = ok ? &cols[size_t(cur - 1)] : nullptr;
    if (k == key::CtrlLeft || k == key::CtrlRight) return moveColumn(rt, w, k == key::CtrlLeft ? -1 : 1), Outcome{};
    if (k == kCtrlY) {
      if (!col || col->filter().empty()) return beep(rt), Outcome{};
      col->setFilter("");
      return filterChanged(rt, w), Outcome{};
    }
    if (k == kCtrlT || k == kAltT) return totals(rt, w, k == kAltT), Outcome{};
    if (k == key::Backspace) {
      if (!col || col->filter().empty()) return beep(rt), Outcome{};
      std::string f = col->filter();
      f.pop_back();
      col->setFilter(f);
      if (f.empty() && st(w, fst::IndexColumn) == cur && col->indexed()) {
        for (size_t i = 0; i < cols.size(); ++i)
          if ((int)i + 1 != cur && cols[i].indexed() && !cols[i].filter().empty()) {
            applyIndexColumn(rt, w, indexColumnFor(cols, (int)i + 1));
            break;
          }
      }
      return filterChanged(rt, w), Outcome{};
    }
    if (filterCharFits(rt, w, k)) {
      appendFilterChar(rt, w, k);
      for (int next = c.nextkey(); next != 0 && filterCharFits(rt, w, next); next = c.nextkey()) {
        c.inkey(std::nullopt);
        appendFilterChar(rt, w, next);
      }
      return filterChanged(rt, w), Outcome{};
    }
  }
  beep(rt);
  return {};
}

std::string statusText(bool filterRow, bool f10, bool enter) {
  std::string s = "Shift F1-ajutor, ";
  if (filterRow) s += "F1-ajutor filtru, ";
  if (f10) s += "F10-meniu, ";
  if (enter) s += "ENTER-acceptare, ";
  return s + "ESC-revenire";
}

void createFileWindow(Runtime& rt, const Window& w) {
  const bool filterRow = stFlag(w, fst::FilterRow);
  const bool f10 = !findKey(w.funcKeys(), key::F10).isNil();
  const Value enterKey = findKey(w.exitKeys(), key::Enter);
  if (!mouseUsed(rt) || !stFlag(w, fst::ByBar))
    w.set(wi::StatusLine, str(statusText(filterRow, f10, !enterKey.isNil())));
  if (!enterKey.isNil() && findKey(w.exitKeys(), key::LeftDouble).isNil())
    setKey(w.exitKeys(), newKey(key::LeftDouble, "", element(enterKey, ki::Action)));
  drawHeadings(rt, w);
  drawFilterRow(rt, w);
  {
    // The frame was drawn before the client origin was known.
    int old = setColourIndex(rt, ci::Border);
    drawTableFrame(rt, w, "");
    setColourIndex(rt, old);
  }
  w.set(wi::MouseZones, Value::newArray());
  auto& zs = w.zones().arrayPtr()->items;
  const int R = rowsOf(w);
  if (R > 0) zs.push_back(newZone("L", listTop(w), w.originCol(), listTop(w) + R - 1, w.right() - 1, ""));
  if (filterRow) {
    auto cols = columnsOf(w);
    for (size_t i = 0; i < cols.size(); ++i)
      if (!cols[i].hidden() && !cols[i].lockedCol())
        zs.push_back(newZone("F", w.bottom() - 1, w.originCol() + cols[i].pos(), w.bottom() - 1,
                             w.originCol() + cols[i].pos() + cols[i].width() - 1, std::to_string(i + 1)));
  }
  if (showsCloseMark(rt, w)) zs.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  if (mouseUsed(rt)) {
    Value buttons = Value::newArray();
    auto add = [&](const char* code, const char* text) {
      Value b = Value::newArray();
      b.arrayPtr()->items = {str(code), str(text)};
      buttons.arrayPtr()->items.push_back(b);
    };
    add("?", "Help");
    if (filterRow) add("h", "F1");
    add("f", "Fx");
    add("A", "|<");
    add("U", "<<");
    add("u", "<");
    add("d", ">");
    add("D", ">>");
    add("Z", ">|");
    if (!stFlag(w, fst::ByBar)) add("S", "Enter");
    add("x", "Esc");
    buildStatusZones(rt, w.zones(), buttons);
  }
  setStable(w, false);
}

void pairHelp(Runtime& rt, const Window& w, const Window& bar) {
  std::vector<std::string> nav = {" ",
                                  "    \x18         - Articolul precedent",
                                  "    \x19         - Articolul urmator",
                                  "    PgUp      - Pagina precedenta",
                                  "    PgDn      - Pagina urmatoare",
                                  "    Home      - Primul articol",
                                  "    End       - Ultimul articol",
                                  "    Ctrl L    - Reafisare",
                                  " "};
  if (stFlag(w, fst::FilterRow)) {
    nav.insert(nav.end(),
               {"    Ctrl \x1B    - Filtrul coloanei din stinga", "    Ctrl \x1A    - Filtrul coloanei din dreapta",
                "    BackSpace - Sterge ultimul caracter din filtru", "    Ctrl Y    - Sterge filtrul",
                "    Ctrl T    - Total coloana / numar articole", " "});
  }
  Value pages = Value::newArray();
  for (Window p : {helpExitKeys(rt, bar.valid() ? bar : w),
                   newMessageWindow(rt, "mO", str("Taste de navigare"), str("HELP"), nav), helpFuncKeys(rt, w)}) {
    if (!p.valid()) continue;
    setKey(p.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
    pages.arrayPtr()->items.push_back(p.value());
  }
  if (const xb::Function* f = rt.findFunction("Z_PMESSAGES")) {
    xb::Values a{pages, Value()};
    rt.callFunction(*f, a);
    return;
  }
  for (auto& p : itemsOf(pages)) {
    popupWindow(rt, Window(p));
    if (Window(p).lastKey() == key::Esc) break;
  }
}

// The table windows of the file menus running, innermost last.
struct Pairs {
  std::vector<Value> tables, bars;
};

// Puts a key before everything already waiting.
void typeFirst(Runtime& rt, int k) {
  con::Console& c = console(rt);
  std::vector<con::Event> rest;
  while (c.nextkey() != 0 && c.inkey(std::nullopt) != 0) rest.push_back(c.last_event());
  c.push_key(k);
  for (auto& e : rest) c.push_event(e);
}

}  // namespace

// ------------------------------------------------------------ constructors

Value newFColumn(Runtime& rt, const Value& heading, const Value& value, const Value& picture, const Value& kind,
                 const Value& match, const Value& filter, const Value& order, const Value& f1, const Value& extra) {
  auto textOrNil = [](const Value& v) { return v.isNil() || v.isString(); };
  auto blockOrNil = [](const Value& v) { return v.isNil() || v.isBlock(); };
  if (!heading.isString() || !value.isBlock() || !textOrNil(picture) || !textOrNil(kind) || !blockOrNil(match) ||
      !textOrNil(filter) || !(order.isNil() || order.isNumber()) || !blockOrNil(f1) || !blockOrNil(extra))
    zEnd(rt, 2, "Parametrii obiectului FColumn incorecti");
  Value c = Value::newArray(fc::Count);
  auto& it = c.arrayPtr()->items;
  it[fc::Heading - 1] = heading;
  it[fc::ValueAction - 1] = value;
  it[fc::Picture - 1] = picture.isString() ? picture : str("");
  it[fc::Kind - 1] = kind.isString() ? str(xb::upper(kind.asString())) : str("");
  it[fc::Match - 1] = match;
  it[fc::Filter - 1] = filter.isString() ? filter : str("");
  it[fc::Order - 1] = order;
  it[fc::F1 - 1] = f1;
  it[fc::Position - 1] = num(0);
  it[fc::Extra - 1] = extra;
  return c;
}

Window newFileWindow(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& bottom,
                     const Value& right, const Value& title, const Value& palette, const Value& columns,
                     const Value& selectionIn) {
  con::Console& c = console(rt);
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  if (type.find('f') == std::string::npos) type = "f" + type;
  Value cols = columns.isArray() ? columns : Value::newArray();
  // Layout: positions from 0, heading length + 1 per displayed column.
  int width = 0;
  bool filterRow = false, anyMatch = false;
  for (auto& cv : itemsOf(cols)) {
    Col col{cv};
    setElement(cv, fc::Position, num(width));
    if (col.hidden()) {
      anyMatch = anyMatch || col.hasMatch();
      continue;
    }
    width += col.width() + 1;
    if (col.hasMatch())
      filterRow = anyMatch = true;
    else
      setElement(cv, fc::Filter, str(""));
  }
  const bool titled = title.isString() && !title.asString().empty();
  const int maxcol = c.maxcol();
  int b = bottom.isNumber() ? (int)bottom.asInt() : c.maxrow() - 2;
  int t = top.isNumber() ? (int)top.asInt() : 1;
  int l = left.isNumber() ? (int)left.asInt() : (int)std::lround((maxcol - width) / 2.0);
  l = std::max(0, l);
  int r = std::min(std::max(right.isNumber() ? (int)right.asInt() : 0, l + width), maxcol);

  Value selv = selectionIn.isArray() ? selectionIn : Value::newArray();
  if (selv.arrayPtr()->items.size() < fsel::Count) selv.arrayPtr()->items.resize(fsel::Count);
  Window w = newWindow(rt, str(type), num(t), num(l), num(b), num(r), title, palette, cols, selv,
                       block(rt, "{|w| RUNFILEWINDOW(w)}"));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  setKey(w.funcKeys(), newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZF_HELP()}")));
  setKey(w.funcKeys(), newKey(key::F1, "F1         - Ajutor filtre", block(rt, "{|| ZF_F1()}")));
  w.set(wi::CreateAction, block(rt, "{|w| ZF_CREATE(w)}"));
  w.set(wi::FrameAction, block(rt, "{|w,f,j,a| ZF_FRAME(w,f,j,a)}"));

  Value s = Value::newArray(fst::Count);
  w.set(wi::KindState, s);
  setSt(w, fst::FilterRow, Value::logical(filterRow));
  setSt(w, fst::ByBar, Value::logical(false));
  setSt(w, fst::Jump, num(0));
  setSt(w, fst::Pages, num(0));
  setSt(w, fst::Lines, num(0));
  setSt(w, fst::InterruptOnly, Value::logical(false));
  setSt(w, fst::Rows, num(std::max(0, b - t - 3 - (filterRow ? 2 : 0) - (titled ? 2 : 0))));
  setSt(w, fst::AnyMatch, Value::logical(anyMatch));
  setSt(w, fst::Recno, num(0));
  setSt(w, fst::Hilite, num(0));

  xdb::WorkAreas& wa = xdb::workAreas(rt);
  if (!element(selv, fsel::Area).isNumber()) setSel(w, fsel::Area, wa.currentArea());
  xdb::Area* area = wa.area(sel(w, fsel::Area));
  setSt(w, fst::AreaFilter, str(area ? area->filterText : ""));
  auto list = columnsOf(w);
  int cur = std::clamp(sel(w, fsel::Column, 1), 1, std::max(1, (int)list.size()));
  setSel(w, fsel::Column, cur);
  setSel(w, fsel::Row, std::max(1, sel(w, fsel::Row, 1)));
  if (filterRow) {
    int ic = chooseIndexColumn(list, cur, element(selv, fsel::Order));
    setSt(w, fst::IndexColumn, num(ic));
    if (ic >= 0) setSel(w, fsel::Order, ic == 0 ? 0 : list[size_t(ic - 1)].order());
    w.set(wi::Cursor, num(rt.settings.insert ? 2 : 1));
  } else {
    setSt(w, fst::IndexColumn, num(-1));
  }
  if (!element(selv, fsel::Order).isNumber()) setSel(w, fsel::Order, area ? (int)area->table->order() : 0);
  // Nothing has been shown yet: the first run starts at the first record.
  setSt(w, fst::Jump, num(-1));
  return w;
}

// ------------------------------------------------------------ movement

void fwStartAt(const Window& w, int64_t recno) {
  if (recno <= 0) return;
  setSt(w, fst::Jump, num(0));
  setSt(w, fst::Recno, num(double(recno)));
  setStable(w, false);
}

bool fwStabilize(Runtime& rt, const Window& w, bool inScan) {
  if (!w.valid()) return true;
  Activation act(rt, w);
  return stabilizeIn(rt, w, inScan);
}

void fwRefreshPos(Runtime& rt, const Window& w, int64_t recno, bool inScan) {
  setSt(w, fst::Recno, num(double(recno)));
  setSt(w, fst::Jump, num(0));
  setSt(w, fst::Pages, num(0));
  setSt(w, fst::Lines, num(0));
  setStable(w, false);
  fwStabilize(rt, w, inScan);
}

namespace {
template <class F>
auto withNav(Runtime& rt, const Window& w, bool inScan, F&& f) {
  AreaScope scope(rt, w);
  Nav nav(rt, w, scope.area(), inScan);
  if (!nav.empty()) {
    int recno = st(w, fst::Recno);
    if (recno > 0)
      nav.t().goTo(uint32_t(recno));
    else
      nav.t().goTo(nav.t().lastRec() + 1);
  }
  using R = decltype(f(nav));
  try {
    return f(nav);
  } catch (Interrupted&) {
    return R{};
  }
}
}  // namespace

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

// ------------------------------------------------------------ run

Value runFileWindow(Runtime& rt, const Window& w, const Window& bar) {
  Runtime::PrivateFrame privates(rt);
  const bool byBar = stFlag(w, fst::ByBar);
  if (!byBar && !w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wfscroll"));
  {
    AreaScope scope(rt, w);
    std::string f = scope.area() ? scope.area()->filterText : "";
    if (f != textOf(element(state(w), fst::AreaFilter))) {
      setSt(w, fst::AreaFilter, str(f));
      setSt(w, fst::Jump, num(-1));
      setStable(w, false);
    }
  }
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur >= 1 && cur <= (int)cols.size() && cols[size_t(cur - 1)].lockedCol()) {
    for (int k = 1; k < (int)cols.size(); ++k) {
      int j = ((cur - 1 - k) % (int)cols.size() + (int)cols.size()) % (int)cols.size() + 1;
      if (cols[size_t(j - 1)].selectable()) {
        setSel(w, fsel::Column, j);
        break;
      }
    }
  }
  con::Console& c = console(rt);
  int carried = 0;
  if (w.marker() == "A") {
    carried = w.lastKey();
    w.set(wi::MouseMarker, str(""));
  }
  for (;;) {
    int k = 0;
    if (!fwStabilize(rt, w, true)) k = w.lastKey();
    if (carried) {
      k = carried;
      carried = 0;
    }
    while (k == 0) {
      placeCursor(rt, w);
      k = zInkey(rt, stable(w) ? std::optional<double>(0.0) : std::optional<double>(0.03));
      if (k == 0 && !stable(w) && !fwStabilize(rt, w, true)) k = w.lastKey();
    }
    w.set(wi::LastKey, num(k));
    Outcome o = treatKey(rt, w, bar, k);
    if (o.end) {
      placeCursor(rt, w);
      return o.result;
    }
    (void)c;
  }
}

Value fileMenu(Runtime& rt, const Window& table, const Window& bar, const Window& background) {
  Runtime::PrivateFrame privates(rt);
  Value ctx = rt.getVarOr("Z_DOCOPEL");
  if (!(ctx.isString() && xb::upper(xb::alltrim(ctx.asString())) == "UIMPRIM") &&
      !(table.hasType('K') && bar.hasType('K')))
    rt.declarePrivate("Z_DOCOPEL", str("filemenu"));
  Window prev = deactivateWindow(rt);
  if (background.valid()) createWindow(rt, background);
  Value help = newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZF_PAIRHELP()}"));
  setKey(table.funcKeys(), help);
  setKey(bar.funcKeys(), help);
  if (!table.hasType('^') && !table.hasType('*')) table.set(wi::Type, str(table.type() + "*"));
  setSt(table, fst::ByBar, Value::logical(true));
  createWindow(rt, table);
  createWindow(rt, bar);
  Pairs& pairs = rt.state<Pairs>();
  pairs.tables.push_back(table.value());
  pairs.bars.push_back(bar.value());
  struct Pop {
    Pairs& p;
    ~Pop() {
      p.tables.pop_back();
      p.bars.pop_back();
    }
  } pop{pairs};
  if (mouseUsed(rt)) {
    bar.set(wi::StatusLine, Value());
    for (auto& z : itemsOf(bar.zones()))
      if (isStatusZone(rt, z)) setElement(z, zi::Active, Value::logical(false));
  }
  const xb::Function* runBar = rt.findFunction("RUNMENUBAR");
  Value result;
  auto handTo = [&](const Window& to, int k) {
    if (k == 0) return;
    if (con::key::is_mouse(k)) {
      to.set(wi::MouseMarker, str("A"));
      to.set(wi::LastKey, num(k));
    } else {
      typeFirst(rt, k);
    }
  };
  try {
    for (;;) {
      activateWindow(rt, bar);
      Value r;
      if (runBar) {
        xb::Values a{bar.value(), table.value()};
        r = rt.callFunction(*runBar, a);
      } else {
        r = Value::logical(false);
      }
      deactivateWindow(rt, false, true);
      int k = bar.lastKey();
      if (!r.isNil() || (!findKey(bar.exitKeys(), k).isNil() && !con::key::is_mouse(k))) {
        result = r;
        break;
      }
      handTo(table, k);
      if (!mouseUsed(rt) && bar.get(wi::StatusLine).isString()) table.set(wi::StatusLine, bar.get(wi::StatusLine));
      activateWindow(rt, table);
      r = runFileWindow(rt, table, bar);
      deactivateWindow(rt, false, true);
      k = table.lastKey();
      const bool back = k == key::Left || k == key::Right || k == key::Enter || table.marker() == "E";
      if (!back) {
        result = r;
        break;
      }
      table.set(wi::MouseMarker, str(""));
      handTo(bar, k);
    }
  } catch (...) {
    if (activeWindow(rt).valid()) deactivateWindow(rt, false, true);
    if (bar.state() == kWinInactive) destroyWindow(rt, bar);
    if (table.state() == kWinInactive) destroyWindow(rt, table);
    if (background.valid() && background.state() == kWinInactive) destroyWindow(rt, background);
    setSt(table, fst::ByBar, Value::logical(false));
    throw;
  }
  destroyWindow(rt, bar);
  destroyWindow(rt, table);
  if (background.valid()) destroyWindow(rt, background);
  setSt(table, fst::ByBar, Value::logical(false));
  if (prev.valid() && prev.state() == kWinInactive && !activeWindow(rt).valid()) activateWindow(rt, prev);
  return result;
}

// ------------------------------------------------------------ filter kinds

bool fEqNe(const std::string& value, const std::string& filter) {
  if (filter == "=" || filter == "#") return true;
  auto padded = [&](const std::string& text) {
    std::string v(xb::rtrim(value));
    if (v.size() < text.size()) v.resize(text.size(), ' ');
    return v;
  };
  if (!filter.empty() && filter[0] == '=') {
    std::string text = filter.substr(1);
    return padded(text) == text;
  }
  if (!filter.empty() && filter[0] == '#') {
    std::string text = filter.substr(1);
    return padded(text).compare(0, text.size(), text) != 0;
  }
  return value.compare(0, filter.size(), filter) == 0;
}

bool fName(const std::string& value, const std::string& filter) {
  if (filter == "=" || filter == "#") return true;
  bool negate = !filter.empty() && filter[0] == '#';
  std::string text = !filter.empty() && (filter[0] == '=' || filter[0] == '#') ? filter.substr(1) : filter;
  if (xb::alltrim(text).empty()) {
    bool emptyValue = xb::alltrim(value).empty();
    return negate ? !emptyValue : emptyValue;
  }
  bool occurs = value.find(text) != std::string::npos;
  return negate ? !occurs : occurs;
}

bool fNum(double value, const std::string& filter) {
  if (filter == "<" || filter == "#" || filter == "=" || filter == ">") return true;
  if (filter.empty()) return false;
  auto number = [](char c) { return (c >= '0' && c <= '9') || c == '-'; };
  char op = '=';
  std::string rest = filter;
  if (!number(filter[0])) {
    op = filter[0];
    rest = filter.substr(1);
    if (std::string("<=#>").find(op) == std::string::npos || rest.empty() || !number(rest[0])) return false;
  }
  double n = std::strtod(rest.c_str(), nullptr);
  // Compared as shown: the value's decimals decide, not binary noise.
  double v = std::round(value * 1e6) / 1e6, m = std::round(n * 1e6) / 1e6;
  switch (op) {
    case '<':
      return v < m;
    case '>':
      return v > m;
    case '#':
      return v != m;
    default:
      return v == m;
  }
}

bool fDot(const std::string& value, const std::string& filter) {
  if (value.size() < filter.size()) return false;
  for (size_t i = 0; i < filter.size(); ++i)
    if (filter[i] != '.' && filter[i] != value[i]) return false;
  return true;
}

bool fDate(Runtime& rt, const Value& date, const std::string& filter) {
  std::string text = "  /  /  ";
  if (date.isDate() && date.asDate() != 0) {
    int y, m, d;
    xb::ymdFromJulian(date.asDate(), y, m, d);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d, m, y % 100);
    text = buf;
  }
  (void)rt;
  return fDot(text, filter);
}

namespace {

// "*" any character, "#" any but a blank; with a key action, "~" asks for
// a last-level key: the next record in the order does not extend it.
bool fCar(Runtime& rt, const std::string& value, const std::string& filter, const Value& keyAction, int order) {
  bool lastLevel = false;
  size_t vi = 0;
  for (size_t i = 0; i < filter.size(); ++i) {
    char f = filter[i];
    if (f == '~' && keyAction.isBlock()) {
      lastLevel = true;
      continue;
    }
    if (vi >= value.size()) return false;
    char v = value[vi++];
    if (f == '*') continue;
    if (f == '#') {
      if (v == ' ') return false;
      continue;
    }
    if (f != v) return false;
  }
  if (!lastLevel) return true;
  xdb::WorkAreas& wa = xdb::workAreas(rt);
  xdb::Area* a = wa.current();
  if (!a) return true;
  std::string mine(xb::rtrim(textOf(rt.evalBlock(keyAction))));
  dbf::Table& t = *a->table;
  const uint32_t recno = t.recno();
  const size_t oldOrder = t.order();
  Value fb = a->filterBlock;
  std::string ft = a->filterText;
  const bool filtered = t.hasFilter();
  if (filtered) wa.clearFilter(*a);
  bool last = true;
  try {
    if (order >= 0 && size_t(order) <= t.indexCount()) t.setOrder(size_t(order));
    t.goTo(recno);
    t.skip(1);
    if (!t.eof()) {
      std::string next = textOf(rt.evalBlock(keyAction));
      last = next.compare(0, mine.size(), mine) != 0;
    }
  } catch (...) {
    t.setOrder(oldOrder);
    t.goTo(recno);
    if (filtered) wa.setFilter(*a, fb, ft);
    throw;
  }
  t.setOrder(oldOrder);
  t.goTo(recno);
  if (filtered) wa.setFilter(*a, fb, ft);
  return last;
}

// The code-name cache: aKeys[1] capacity, aKeys[2] the next entry to replace.
Value codeName(Runtime& rt, const Value& keys, const Value& names, const Value& code, const Value& lookup) {
  if (!keys.isArray() || !names.isArray()) return lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  auto& k = keys.arrayPtr()->items;
  auto& n = names.arrayPtr()->items;
  if (k.empty()) return lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  const int capacity = std::max(3, intOf(k[0], 3));
  if (k.size() < 2 || !k[1].isNumber()) {
    k.resize(std::max<size_t>(k.size(), 2));
    k[1] = num(3);
  }
  if (n.size() < k.size()) n.resize(k.size());
  for (size_t i = 2; i < k.size(); ++i)
    if (k[i].type() == code.type() && xb::opExactEqual(rt, k[i], code)) return n[i];
  Value name = lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  if ((int)k.size() < capacity) {
    k.push_back(code);
    n.resize(k.size());
    n.back() = name;
  } else {
    int at = std::clamp(intOf(k[1], 3), 3, capacity);
    k[size_t(at - 1)] = code;
    n[size_t(at - 1)] = name;
    k[1] = num(at >= capacity ? 3 : at + 1);
  }
  return name;
}

}  // namespace

// ------------------------------------------------------------ registration

void registerFileWindows(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  auto win = [](Runtime& rt, const Value& v) {
    Window w(v);
    return w.valid() ? w : activeWindow(rt);
  };
  reg("Z_NEWFCOLUMN",
      [](Runtime& rt, Args& a) { return newFColumn(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]); });
  reg("Z_NEWFILEWINDOW", [](Runtime& rt, Args& a) {
    return newFileWindow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("RUNFILEWINDOW", [](Runtime& rt, Args& a) { return runFileWindow(rt, Window(a[0]), Window(a[1])); });
  reg("Z_FILEMENU", [](Runtime& rt, Args& a) { return fileMenu(rt, Window(a[0]), Window(a[1]), Window(a[2])); });
  reg("ZF_STABILIZE",
      [win](Runtime& rt, Args& a) { return Value::logical(fwStabilize(rt, win(rt, a[0]), a.logical(1))); });
  reg("ZF_REFRPOS", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    fwRefreshPos(rt, w, a[1].isNumber() ? a[1].asInt() : (int64_t)rt.call("RECNO", {}).asInt(), a.logical(2));
    return Value();
  });
  reg("ZF_FILTER", [win](Runtime& rt, Args& a) { return Value::logical(fwFilter(rt, win(rt, a[0]), a.logical(1))); });
  reg("ZF_BOF", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    return Value::logical(withNav(rt, w, false, [&](Nav& nav) {
      if (nav.empty() || nav.t().eof()) return true;
      uint32_t r = nav.t().recno();
      bool none = nav.skip(-1) == 0;
      nav.t().goTo(r);
      return none;
    }));
  });
  reg("ZF_EOF", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    return Value::logical(withNav(rt, w, false, [&](Nav& nav) {
      if (nav.empty() || nav.t().eof()) return true;
      uint32_t r = nav.t().recno();
      bool none = nav.skip(1) == 0;
      nav.t().goTo(r);
      return none;
    }));
  });
  reg("ZF_GOTOP", [win](Runtime& rt, Args& a) { return Value::logical(fwGoTop(rt, win(rt, a[0]), a.logical(1))); });
  reg("ZF_GOBOTTOM",
      [win](Runtime& rt, Args& a) { return Value::logical(fwGoBottom(rt, win(rt, a[0]), a.logical(1))); });
  reg("ZF_SKIP",
      [win](Runtime& rt, Args& a) { return num(fwSkip(rt, win(rt, a[1]), (int)a.integer(0, 1), a.logical(2))); });
  reg("ZF_END", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    setSt(w, fst::Jump, num(1));
    setStable(w, false);
    if (!a.logical(2)) fwStabilize(rt, w, a.logical(1));
    return Value();
  });
  reg("ZF_HILITE", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    withNav(rt, w, false, [&](Nav& nav) {
      hiliteRow(rt, w, nav, true);
      return 0;
    });
    return Value();
  });
  reg("ZF_DEHILITE", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    withNav(rt, w, false, [&](Nav& nav) {
      hiliteRow(rt, w, nav, false);
      return 0;
    });
    return Value();
  });
  reg("ZF_FRAME", [](Runtime& rt, Args& a) {
    drawTableFrame(rt, Window(a[0]), a.str(2));
    return Value();
  });
  reg("ZF_CREATE", [](Runtime& rt, Args& a) {
    createFileWindow(rt, Window(a[0]));
    return Value();
  });
  reg("ZF_F1", [](Runtime& rt, Args&) {
    Window w = activeWindow(rt);
    if (w.valid() && w.kind() == 'f')
      runF1(rt, w);
    else
      beepKey(rt);
    return Value();
  });
  reg("ZF_HELP", [](Runtime& rt, Args&) {
    Window w = activeWindow(rt);
    if (w.valid()) pairHelp(rt, w);
    return Value();
  });
  reg("ZF_PAIRHELP", [](Runtime& rt, Args&) {
    Pairs& p = rt.state<Pairs>();
    if (!p.tables.empty())
      pairHelp(rt, Window(p.tables.back()), Window(p.bars.back()));
    else if (Window w = activeWindow(rt); w.valid())
      pairHelp(rt, w);
    return Value();
  });
  reg("Z_CODENAME", [](Runtime& rt, Args& a) { return codeName(rt, a[0], a[1], a[2], a[3]); });
  auto typeInto = [](Runtime& rt, int code) {
    Window w = activeWindow(rt);
    if (w.valid() && (w.kind() == 'f' || w.kind() == 'b'))
      console(rt).push_key(code);
    else
      beepKey(rt);
    return Value();
  };
  reg("Z_SUMCOL", [typeInto](Runtime& rt, Args&) { return typeInto(rt, kCtrlT); });
  reg("Z_CONTCOL", [typeInto](Runtime& rt, Args&) { return typeInto(rt, kAltT); });

  reg("Z_FEQNE", [](Runtime&, Args& a) { return Value::logical(fEqNe(a.str(0), a.str(1))); });
  reg("Z_FNAME", [](Runtime&, Args& a) { return Value::logical(fName(a.str(0), a.str(1))); });
  reg("Z_FNUM", [](Runtime&, Args& a) { return Value::logical(fNum(a.num(0), a.str(1))); });
  reg("Z_FDOT", [](Runtime&, Args& a) { return Value::logical(fDot(a.str(0), a.str(1))); });
  reg("Z_FDATE", [](Runtime& rt, Args& a) { return Value::logical(fDate(rt, a[0], a.str(1))); });
  reg("Z_FCAR", [](Runtime& rt, Args& a) {
    return Value::logical(fCar(rt, a.str(0), a.str(1), a[2], a[3].isNumber() ? (int)a[3].asInt() : -1));
  });
}

}  // namespace frame
