// The parts of the table window shared by its files: the column record,
// the window's state elements, the scope that selects the window's work
// area, and the walk over the records that pass the column filters. Only the
// table window's own files include it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "console/keys.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xdb/workareas.h"

namespace frame::tablewin {

namespace key = con::key;

inline Value yes() { return Value::logical(true); }
inline std::string textOf(const Value& v) { return v.isString() ? v.asString() : std::string(); }
inline bool truthy(const Value& v) { return v.isLogical() && v.asBool(); }
inline void beep(Runtime& rt) { beepKey(rt); }

// ---- columns

struct Col {
  Value rec;
  std::string heading() const { return textOf(element(rec, fileWinCol::Heading)); }
  int width() const { return (int)heading().size(); }
  std::string kind() const { return textOf(element(rec, fileWinCol::Kind)); }
  bool hidden() const { return kind().find('N') != std::string::npos; }
  bool lockedCol() const { return kind().find('L') != std::string::npos; }
  bool selectable() const { return !hidden() && !lockedCol(); }
  bool hasMatch() const { return element(rec, fileWinCol::Match).isBlock(); }
  std::string filter() const { return textOf(element(rec, fileWinCol::Filter)); }
  void setFilter(const std::string& f) const { setElement(rec, fileWinCol::Filter, str(f)); }
  bool indexed() const { return element(rec, fileWinCol::Order).isNumber(); }
  int order() const { return intOf(element(rec, fileWinCol::Order)); }
  int pos() const { return intOf(element(rec, fileWinCol::Position)); }
  std::string picture() const { return textOf(element(rec, fileWinCol::Picture)); }
};

inline std::vector<Col> columnsOf(const Window& w) {
  std::vector<Col> out;
  for (auto& c : itemsOf(w.items())) out.push_back(Col{c});
  return out;
}

// ---- the window's records

inline Value state(const Window& w) {
  if (!w.get(winItem::KindState).isArray()) w.set(winItem::KindState, Value::newArray(fileWinState::Count));
  return w.get(winItem::KindState);
}
inline int st(const Window& w, size_t i) { return intOf(element(state(w), i)); }
inline void setSt(const Window& w, size_t i, Value v) { setElement(state(w), i, std::move(v)); }
inline bool stFlag(const Window& w, size_t i) { return truthy(element(state(w), i)); }

inline Value selection(const Window& w) {
  if (!w.get(winItem::Selection).isArray()) w.set(winItem::Selection, Value::newArray(fileWinSel::Count));
  Value s = w.get(winItem::Selection);
  if (s.arrayPtr()->items.size() < fileWinSel::Count) s.arrayPtr()->items.resize(fileWinSel::Count);
  return s;
}
inline int sel(const Window& w, size_t i, int def = 0) { return intOf(element(selection(w), i), def); }
inline void setSel(const Window& w, size_t i, int v) { setElement(selection(w), i, num(v)); }

inline bool stable(const Window& w) { return truthy(w.get(winItem::Stable)); }
inline void setStable(const Window& w, bool s) { w.set(winItem::Stable, Value::logical(s)); }

inline int rowsOf(const Window& w) { return std::max(0, st(w, fileWinState::Rows)); }
inline int listTop(const Window& w) { return w.originRow() + 2; }

// Selects the window's work area and order for a scope, restoring both.
class AreaScope {
 public:
  AreaScope(Runtime& rt, const Window& w) : wa_(xdb::workAreas(rt)) {
    oldArea_ = wa_.currentArea();
    int n = sel(w, fileWinSel::Area, oldArea_);
    wa_.selectArea(n);
    area_ = wa_.area(n);
    if (area_) {
      oldOrder_ = area_->table->order();
      int o = sel(w, fileWinSel::Order, (int)oldOrder_);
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

// The records passed over are read through the table's blocks (a walk); the ones the window
// shows are read again fresh and tested again, as another process may have changed them.
struct Nav {
  // One filter typed under a column: its value and match actions and the filter text.
  struct Test {
    Value value, match, filter;
  };
  Runtime& rt;
  Window w;
  xdb::Area* area;
  std::vector<Col> cols;
  bool inScan;
  int refusedRun = 0;
  long refused = 0;
  bool waitShown = false;
  std::string bottomImage;
  bool ranged = false;
  std::string rangeText;
  std::vector<Test> tests;
  std::optional<dbf::Table::Walk> walk;
  // The records past which this walk found nothing more, forward and back: pending page moves
  // at an end of the list do not search the rest of the table again.
  uint32_t lastAfter = 0, lastBefore = 0;

  Nav(Runtime& r, const Window& win, xdb::Area* a, bool scan)
      : rt(r), w(win), area(a), cols(columnsOf(win)), inScan(scan) {
    for (auto& c : cols)
      if (c.hasMatch() && !c.filter().empty())
        tests.push_back({element(c.rec, fileWinCol::ValueAction), element(c.rec, fileWinCol::Match), str(c.filter())});
    if (area) walk.emplace(*area->table);
    int ic = st(w, fileWinState::IndexColumn);
    if (area && ic > 0 && ic <= (int)cols.size()) {
      const Col& c = cols[size_t(ic - 1)];
      // Only the literal lead of the filter bounds the range: signs and
      // wildcards of the match action ("=AB", "#A", "A.9") are not prefixes.
      rangeText = c.filter().substr(0, c.filter().find_first_of("=#<>.*~"));
      ranged = c.indexed() && c.order() > 0 && !rangeText.empty() && area->table->order() == size_t(c.order()) &&
               rt.evalBlock(element(c.rec, fileWinCol::ValueAction)).isString();
    }
  }
  ~Nav() { endWait(); }

  dbf::Table& t() { return *area->table; }
  bool empty() const { return !area; }

  std::string valueText(const Col& c) {
    Value v = rt.evalBlock(element(c.rec, fileWinCol::ValueAction));
    if (v.isString()) return v.asString();
    if (v.isDate()) return xb::dtos(v.asDate());
    return xb::displayText(v, rt.settings);
  }
  // -1 before the range, 0 inside, 1 after.
  int rangePos() {
    if (!ranged) return 0;
    // The range is of the index's keys: a name shown as typed is kept
    // under its key in capitals.
    std::string v = t().currentKey().substr(0, rangeText.size());
    int cmp = v.compare(0, std::string::npos, rangeText);
    return cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
  }
  bool passes() {
    for (auto& c : tests) {
      Value v = rt.evalBlock(c.value);
      if (!truthy(rt.evalBlock(c.match, {v, c.filter}))) return false;
    }
    return true;
  }
  bool accepted() { return !t().eof() && rangePos() == 0 && passes(); }
  // A record that passed as read in passing: whether it still does as the file holds it.
  bool stillPasses() { return t().reread() && rangePos() == 0 && passes(); }

  void endWait() {
    if (waitShown) restoreBottom(rt, bottomImage);
    waitShown = false;
  }
  // One refused record: shows the wait line after ten and peeks at the keyboard, on the
  // first and then every few dozen (a peek asks the terminal).
  void step() {
    bool shown = false;
    if (++refusedRun == 10 && !waitShown) {
      bottomImage = saveBottom(rt);
      Value m = rt.getVarOr("Z_MESWAIT");
      bottomLine(rt, m.isString() ? m.asString() : "Asteptati !", paletteItem::Help);
      waitShown = shown = true;
    }
    if (inScan && (refused++ % 64 == 0 || shown)) peek();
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
      if (rp == 0 && passes() && stillPasses()) return true;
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
      if (rp == 0 && passes() && stillPasses()) return true;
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
    uint32_t& last = dir > 0 ? lastAfter : lastBefore;
    while (moved < std::abs(n)) {
      const uint32_t from = t().recno();
      if (from == last) break;
      refusedRun = 0;
      bool ok = false;
      for (;;) {
        t().skip(dir);
        if ((dir > 0 && t().eof()) || (dir < 0 && t().bof())) break;
        int rp = rangePos();
        if ((dir > 0 && rp > 0) || (dir < 0 && rp < 0)) break;
        if (rp == 0 && passes() && stillPasses()) {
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
        last = from;
        break;
      }
      ++moved;
    }
    return moved;
  }
};

inline int currentCol(const Window& w) { return sel(w, fileWinSel::Column, 1); }

// Whether a key can be typed into a column's filter.
inline bool printable(const Col& c, int k) {
  if (k < 32) return false;
  if (k <= 127) return true;
  return k <= 255 && c.picture().find("@x") != std::string::npos;
}

// ---- movement (filewin_nav.cpp)

// Whether a key ends a running scan (it is then handled by the run loop).
bool interruptsScan(Runtime& rt, const Window& w, int k);
void scrollList(Runtime& rt, const Window& w, int n);
void hiliteRow(Runtime& rt, const Window& w, Nav& nav, bool high);
void remember(const Window& w, Nav& nav);
// Does the pending jumps, page and line moves, and the repaint.
bool stabilizeIn(Runtime& rt, const Window& w, bool inScan);

// Runs f over the window's records from its current record; an interrupted
// walk gives f's empty result.
template <class F>
auto withNav(Runtime& rt, const Window& w, bool inScan, F&& f) {
  AreaScope scope(rt, w);
  Nav nav(rt, w, scope.area(), inScan);
  if (!nav.empty()) {
    int recno = st(w, fileWinState::Recno);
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

// ---- drawing (filewin_draw.cpp)

// Paints list row r (1-based) from the current record, or blank.
void paintRow(Runtime& rt, const Window& w, const std::vector<Col>& cols, int r, bool record, bool high, bool deleted);
void paintCurrent(Runtime& rt, const Window& w, Nav& nav, int r, bool high);
void placeCursor(Runtime& rt, const Window& w);
void drawFilterRow(Runtime& rt, const Window& w);
// The standard frame, then the joints of the heading and filter lines.
void drawTableFrame(Runtime& rt, const Window& w, const std::string& joints);
// The create action: headings, filter row, frame, mouse zones and buttons.
void createFileWindow(Runtime& rt, const Window& w);

// ---- column filters (filewin_filters.cpp)

// The choice made when the window is laid out.
int chooseIndexColumn(const std::vector<Col>& cols, int current, const Value& windowOrder);
int indexColumnFor(const std::vector<Col>& cols, int i);
void applyIndexColumn(Runtime& rt, const Window& w, int ic);
// After the current column moved or a filter changed.
void rechooseIndexColumn(Runtime& rt, const Window& w);
// Whether a typed key would be appended to the current filter.
bool filterCharFits(Runtime& rt, const Window& w, int k);
void redrawFilter(Runtime& rt, const Window& w);
void filterChanged(Runtime& rt, const Window& w);
void appendFilterChar(Runtime& rt, const Window& w, int k);
void moveColumn(Runtime& rt, const Window& w, int dir);
void runF1(Runtime& rt, const Window& w);
// Z_FCAR: "*" any character, "#" any but a blank, "~" a last-level key.
bool fCar(Runtime& rt, const std::string& value, const std::string& filter, const Value& keyAction, int order);

// ---- totals (filewin_totals.cpp)

// Ctrl-T and Alt-T: the sum of a numeric column, else the count of records.
void totals(Runtime& rt, const Window& w, bool altT);

// ---- the run loop (filewin_run.cpp)

void pairHelp(Runtime& rt, const Window& w, const Window& bar = {});

// The table windows of the file menus running, innermost last.
struct Pairs {
  std::vector<Value> tables, bars;
};

}  // namespace frame::tablewin
