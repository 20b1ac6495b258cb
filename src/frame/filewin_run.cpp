// Table window: the run loop with its keys and clicks, the help of its keys,
// and the file menu that runs a table window with its menu bar.
#include "frame/filewin_parts.h"
#include "xbase/text.h"
#include "frame/options.h"
#include "frame/menus.h"
#include "frame/zones.h"

namespace frame::tablewin {

// Runs a table window: each round finishes pending movement, waits for a key or mouse event, and
// turns it into changed window state or an outcome that ends the loop. Movement keys do not read
// records here; they change counters in the window's state array and clear the stable flag, and
// the next fwStabilize carries them out. A key can cut that update short and is then treated next.
// The file menu alternates this loop with a menu bar's, handing over the key that left one to the
// other.
int listRowUnderPointer(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  // Rows count from 1: with origin row 5 the list starts at screen row 7, so a pointer there gives
  // 1 and one on row 6 gives 0. The result is not limited to the list, which dragging relies on.
  return c.mouse_row() - listTop(w) + 1;
}

// The block gets the window as its argument; an exit key without a block ends the window with an
// empty value.
Value exitResult(Runtime& rt, const Window& w, const Value& key) {
  const Value& a = element(key, keyItem::Action);
  return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
}

// The end flag is separate from the result because a window may end with an empty one.
struct Outcome {
  bool end = false;
  Value result;
};

// A press in the list, held: the highlight follows the pointer.
struct ListDrag {
  bool on = false;
  int target = 0;  // the pointer row last treated
  int recno = -1;  // the record when the last line was moved beyond the list
};

// The release is found by polling the button, so the flag drops at the first call after the button
// went up. The drag state belongs to the runtime, not to one window.
bool dragging(Runtime& rt) {
  ListDrag& d = rt.state<ListDrag>();
  if (d.on && !console(rt).mouse_left_down()) d.on = false;
  return d.on;
}

// The pointer's row against the list: above it (< 1) and below it (> rows)
// move one line a round.
int dragTarget(Runtime& rt, const Window& w) { return listRowUnderPointer(rt, w); }

void navigate(Runtime& rt, const Window& w, size_t what, int delta) {
  if (what == fileWinState::Jump) {
    if (st(w, fileWinState::Jump) == delta) return beep(rt);
    setSt(w, fileWinState::Jump, num(delta));
    // A jump makes earlier moves pointless. Moves asked for after it are kept beside it.
    setSt(w, fileWinState::Pages, num(0));
    setSt(w, fileWinState::Lines, num(0));
  } else {
    setSt(w, what, num(st(w, what) + delta));
  }
  setStable(w, false);
}

// The first match wins: mouse events, the keys that go back to the bar, exit keys, movement, then
// the filter row. An exit key therefore hides a movement or filter key with the same code.
Outcome treatKey(Runtime& rt, const Window& w, const Window& bar, int k) {
  con::Console& c = console(rt);
  const bool filterRow = stFlag(w, fileWinState::FilterRow);
  const bool byBar = stFlag(w, fileWinState::ByBar);
  const bool click = isClick(k);
  const bool rclick = k == key::RightDown || k == key::RightDouble;
  auto cols = columnsOf(w);
  const int R = rowsOf(w);

  if (click || rclick) {
    if (click) {
      const CommonClick hit = commonClick(rt, w, [&] { pairHelp(rt, w, bar); });
      if (hit == CommonClick::CloseMark || hit == CommonClick::EscButton) return {true, Value::logical(false)};
      if (hit == CommonClick::Handled) return {};
    }
    int index = 0;
    std::string code = zoneCodeAt(rt, w, "", &index);
    if (click) {
      if (code == "S") return {true, yes()};
      if (code == "h") return runF1(rt, w), Outcome{};
      if (code == "A") return navigate(rt, w, fileWinState::Jump, -1), Outcome{};
      if (code == "Z") return navigate(rt, w, fileWinState::Jump, 1), Outcome{};
      if (code == "U") return navigate(rt, w, fileWinState::Pages, -1), Outcome{};
      if (code == "D") return navigate(rt, w, fileWinState::Pages, 1), Outcome{};
      if (code == "u") return navigate(rt, w, fileWinState::Lines, -1), Outcome{};
      if (code == "d") return navigate(rt, w, fileWinState::Lines, 1), Outcome{};
    }
    // The marker "E" tells fileMenu to return to the bar, as the last key is then a press and not
    // Left, Right or Enter.
    if (byBar && bar.valid() && zoneUnderPointer(rt, bar, "M") > 0) {
      w.set(winItem::MouseMarker, str("E"));
      return {true, Value()};
    }
    if (code == "L") {
      if (click) rt.state<ListDrag>() = ListDrag{true, listRowUnderPointer(rt, w), -1};
      // With 10 rows a pointer row of 12 counts as 10; the inner max keeps the bounds valid when
      // the list has no rows. From row 3, a press on row 7 asks for 4 lines down.
      int target = std::clamp(listRowUnderPointer(rt, w), 1, std::max(1, R));
      if (sel(w, fileWinSel::Row, 0) > 0 && target != sel(w, fileWinSel::Row, 0))
        navigate(rt, w, fileWinState::Lines, target - sel(w, fileWinSel::Row, 0));
      if (rclick) {
        Value f10 = findKey(w.funcKeys(), key::F10);
        if (element(f10, keyItem::Action).isBlock()) {
          // The press has only recorded a move; it is carried out before the action runs, so that
          // the action meets the pressed row.
          fwStabilize(rt, w, false);
          rt.evalBlock(element(f10, keyItem::Action));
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
      // A new current column may call for another index, so that choice is made before the filter
      // row is redrawn.
      if (index != currentCol(w)) {
        setSel(w, fileWinSel::Column, index);
        rechooseIndexColumn(rt, w);
        redrawFilter(rt, w);
      }
      if (rclick) runF1(rt, w);
      return {};
    }
    // A press acts as an exit key only outside the window. Inside, a click moves the window unless
    // its type has "*", which fileMenu adds to its table unless "^" is there.
    if (Value e = findKey(w.exitKeys(), k); !e.isNil() && !pointerInside(rt, w)) return {true, exitResult(rt, w, e)};
    if (click && pointerInside(rt, w) && !w.hasType('*')) {
      moveWindow(rt, w);
      return {};
    }
    return {};
  }
  if (k == key::MouseMove) {
    if (dragging(rt)) {
      const int row = sel(w, fileWinSel::Row, 0), target = dragTarget(rt, w);
      ListDrag& d = rt.state<ListDrag>();
      d.target = target;
      // Back inside the list, the noted record is forgotten, so leaving the list again moves at
      // once.
      if (target >= 1 && target <= R) d.recno = -1;
      // Outside the list each event moves one line; inside, the highlight goes the whole way, from
      // row 4 to row 9 by 5 lines.
      if (row > 0) {
        if (target < 1)
          navigate(rt, w, fileWinState::Lines, -1);
        else if (target > R)
          navigate(rt, w, fileWinState::Lines, 1);
        else if (target != row)
          navigate(rt, w, fileWinState::Lines, target - row);
      }
      return {};
    }
    if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
    return {};
  }
  // These keys come before the exit keys, so under a bar an exit action on Enter is not run.
  // fileMenu knows them by the last key, not by the result.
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
      return navigate(rt, w, fileWinState::Jump, -1), Outcome{};
    case key::End:
      return navigate(rt, w, fileWinState::Jump, 1), Outcome{};
    case key::PgDn:
      return navigate(rt, w, fileWinState::Pages, 1), Outcome{};
    case key::PgUp:
      return navigate(rt, w, fileWinState::Pages, -1), Outcome{};
    case key::Up:
    case key::WheelUp:
      return navigate(rt, w, fileWinState::Lines, -1), Outcome{};
    case key::Down:
    case key::WheelDown:
      return navigate(rt, w, fileWinState::Lines, 1), Outcome{};
    case key::CtrlL:
      setStable(w, false);
      return {};
    case key::CtrlN:
      setSt(w, fileWinState::InterruptOnly, Value::logical(!stFlag(w, fileWinState::InterruptOnly)));
      return {};
    default:
      break;
  }
  if (filterRow) {
    const int cur = currentCol(w);
    const bool ok = cur >= 1 && cur <= (int)cols.size();
    // Null when the current column number is outside the columns; the filter keys below test it.
    const Col* col = ok ? &cols[size_t(cur - 1)] : nullptr;
    if (k == key::CtrlLeft || k == key::CtrlRight) return moveColumn(rt, w, k == key::CtrlLeft ? -1 : 1), Outcome{};
    if (k == key::CtrlY) {
      if (!col || col->filter().empty()) return beep(rt), Outcome{};
      col->setFilter("");
      return filterChanged(rt, w), Outcome{};
    }
    if (k == key::CtrlT || k == key::AltT) return totals(rt, w, k == key::AltT), Outcome{};
    if (k == key::Backspace) {
      if (!col || col->filter().empty()) return beep(rt), Outcome{};
      std::string f = col->filter();
      f.pop_back();
      col->setFilter(f);
      // When Backspace empties the filter of the column whose index is in use, the first other
      // indexed column with a filter is used to choose the index instead.
      if (f.empty() && st(w, fileWinState::IndexColumn) == cur && col->indexed()) {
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
      // Characters already waiting are taken in the same pass, so "ABC" typed quickly causes one
      // filterChanged. The first key that does not fit stays queued.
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
  if (stFlag(w, fileWinState::FilterRow)) {
    nav.insert(nav.end(),
               {"    Ctrl \x1B    - Filtrul coloanei din stinga", "    Ctrl \x1A    - Filtrul coloanei din dreapta",
                "    BackSpace - Sterge ultimul caracter din filtru", "    Ctrl Y    - Sterge filtrul",
                "    Ctrl T    - Total coloana / numar articole", " "});
  }
  Value pages = Value::newArray();
  // A pair shows the bar's exit keys and navigation, then the table's navigation and the function keys.
  for (Window p : {helpExitKeys(rt, bar.valid() ? bar : w), bar.valid() ? menuNavigationPage(rt, bar) : Window(),
                   newMessageWindow(rt, "mO", str("Taste de navigare"), str("HELP"), nav), helpFuncKeys(rt, w)}) {
    if (!p.valid()) continue;
    // Shift-F1 gets an empty action on the help pages, so help does not open over itself.
    setKey(p.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
    pages.arrayPtr()->items.push_back(p.value());
  }
  int last = 1;
  helpIndex(rt, pages, last);
}

// Puts a key (a mouse event with its cell) before everything already waiting.
void typeFirst(Runtime& rt, const con::Event& first) {
  con::Console& c = console(rt);
  // The queue is emptied and refilled: with a and b waiting, putting x first gives x, a, b. Whole
  // events are kept so that mouse events do not lose their cell.
  std::vector<con::Event> rest;
  while (c.nextkey() != 0 && c.inkey(std::nullopt) != 0) rest.push_back(c.last_event());
  c.push_event(first);
  for (auto& e : rest) c.push_event(e);
}
void typeFirst(Runtime& rt, int k) { typeFirst(rt, con::Event{k}); }
}  // namespace frame::tablewin

namespace frame {

using namespace tablewin;

// The last key stays in the window on return; fileMenu reads it to tell a return to the bar from a
// final exit.
Value runFileWindow(Runtime& rt, const Window& w, const Window& bar) {
  Runtime::PrivateFrame privates(rt);
  const bool byBar = stFlag(w, fileWinState::ByBar);
  if (!byBar && !w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wfscroll"));
  {
    AreaScope scope(rt, w);
    std::string f = scope.area() ? scope.area()->filterText : "";
    // A changed area filter may leave rows on the screen that no longer belong there, so the list
    // starts again at its first record.
    if (f != textOf(element(state(w), fileWinState::AreaFilter))) {
      setSt(w, fileWinState::AreaFilter, str(f));
      setSt(w, fileWinState::Jump, num(-1));
      setStable(w, false);
    }
  }
  auto cols = columnsOf(w);
  int cur = currentCol(w);
  if (cur >= 1 && cur <= (int)cols.size() && cols[size_t(cur - 1)].lockedCol()) {
    for (int k = 1; k < (int)cols.size(); ++k) {
      // Goes left from the locked column and wraps: with 4 columns and column 1 current it tries
      // 4, 3, 2. The size is added because % of a negative number is negative in C++. If none is
      // selectable, the column stays.
      int j = ((cur - 1 - k) % (int)cols.size() + (int)cols.size()) % (int)cols.size() + 1;
      if (cols[size_t(j - 1)].selectable()) {
        setSel(w, fileWinSel::Column, j);
        break;
      }
    }
  }
  con::Console& c = console(rt);
  int carried = 0;
  // The marker "A" means fileMenu handed over a mouse event in the last key. It is treated in the
  // first round, and the marker is cleared so that it counts once.
  if (w.marker() == "A") {
    carried = w.lastKey();
    w.set(winItem::MouseMarker, str(""));
  }
  for (;;) {
    int k = 0;
    // A false return means a key stopped the update and was left as the window's last key.
    if (!fwStabilize(rt, w, true)) k = w.lastKey();
    if (carried) {
      k = carried;
      carried = 0;
    }
    while (k == 0) {
      placeCursor(rt, w);
      // Held above or below the list, the drag goes on a line each round; a
      // move the update passed over is caught up at once.
      ListDrag& d = rt.state<ListDrag>();
      const int target = dragTarget(rt, w), recno = st(w, fileWinState::Recno);
      const bool drag = dragging(rt), outside = target < 1 || target > rowsOf(w);
      if (drag && !outside && stable(w) && target != d.target) {
        k = key::MouseMove;
        break;
      }
      // At the first or last record the drag beyond the list stops moving.
      const bool beyond = drag && outside && stable(w) && d.recno != recno;
      // Held below the list at record 40, 40 is noted and a line is asked for; if the window still
      // stands at 40 afterwards, no further move follows.
      if (beyond) d.recno = recno;
      // By the xBase Inkey convention a wait of zero has no limit; it is used only when nothing is
      // pending. The short wait lets an unfinished update or a held drag go on.
      k = zInkey(rt, stable(w) && !beyond ? std::optional<double>(0.0) : std::optional<double>(0.03));
      if (k == 0 && beyond) {
        k = key::MouseMove;
        break;
      }
      if (k == 0 && !stable(w) && !fwStabilize(rt, w, true)) k = w.lastKey();
    }
    // Stored before the key is treated, so that exit actions and fileMenu find the key that ended
    // the loop.
    w.set(winItem::LastKey, num(k));
    Outcome o = treatKey(rt, w, bar, k);
    if (o.end) {
      placeCursor(rt, w);
      return o.result;
    }
    (void)c;
  }
}

void fwStabilizeBeforeKey(Runtime& rt, const Window& w) {
  if (!w.valid() || stable(w) || fwStabilize(rt, w, true)) return;
  // The key that cut the update short was read by it: the caller reads it again.
  const con::Event e = console(rt).last_event();
  // Only the event that matches the window's last key goes back, and with its mouse cell.
  if (e.key != 0 && e.key == w.lastKey()) typeFirst(rt, e);
}

// Runs the bar and the table in turn, one active at a time, until either gives a final result. The
// bar, table and background are destroyed on the way out.
Value fileMenu(Runtime& rt, const Window& table, const Window& bar, const Window& background) {
  Runtime::PrivateFrame privates(rt);
  Value ctx = rt.getVarOr("Z_DOCOPEL");
  // The context is left alone if it is already UIMPRIM, whatever its case or outer blanks, or if
  // both windows have type K.
  if (!(ctx.isString() && xb::upper(xb::alltrim(ctx.asString())) == "UIMPRIM") &&
      !(table.hasType('K') && bar.hasType('K')))
    rt.declarePrivate("Z_DOCOPEL", str("filemenu"));
  Window prev = deactivateWindow(rt);
  if (background.valid()) createWindow(rt, background);
  Value help = newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZF_PAIRHELP()}"));
  setKey(table.funcKeys(), help);
  setKey(bar.funcKeys(), help);
  if (!table.hasType('^') && !table.hasType('*')) table.set(winItem::Type, str(table.type() + "*"));
  setSt(table, fileWinState::ByBar, Value::logical(true));
  createWindow(rt, table);
  createWindow(rt, bar);
  Pairs& pairs = rt.state<Pairs>();
  pairs.tables.push_back(table.value());
  pairs.bars.push_back(bar.value());
  // The guard takes the pair off on return and on an exception alike, so the last entry is the
  // innermost running menu.
  struct Pop {
    Pairs& p;
    ~Pop() {
      p.tables.pop_back();
      p.bars.pop_back();
    }
  } pop{pairs};
  if (mouseUsed(rt)) {
    // With a mouse the table's status zones serve both windows: the bar's line is cleared, which
    // makes the loop below paint the table's, and the bar's own zones are switched off.
    bar.set(winItem::StatusLine, Value());
    for (auto& z : itemsOf(bar.zones()))
      if (isStatusZone(rt, z)) setElement(z, zoneRec::Active, Value::logical(false));
  }
  Value result;
  // A keyboard key is queued first and read as if typed. A mouse event goes through the marker and
  // last key, because only its code is at hand here, not its cell. Zero hands over nothing.
  auto handTo = [&](const Window& to, int k) {
    if (k == 0) return;
    if (con::key::is_mouse(k)) {
      to.set(winItem::MouseMarker, str("A"));
      to.set(winItem::LastKey, num(k));
    } else {
      typeFirst(rt, k);
    }
  };
  try {
    for (;;) {
      // A bar without a status line of its own shows the table's, not the
      // wait notice left by the window put away.
      if (bar.get(winItem::StatusLine).isNil()) {
        if (mouseUsed(rt))
          paintStatusZones(rt, table.zones());
        else if (table.get(winItem::StatusLine).isString())
          bottomLine(rt, table.get(winItem::StatusLine).asString(), paletteItem::Help);
      }
      activateWindow(rt, bar);
      Value r = runMenuBar(rt, bar, table);
      // Taken before the bar is put away, which keeps its bottom row instead.
      const Value barStatus = bar.get(winItem::StatusLine);
      deactivateWindow(rt, false, true);
      int k = bar.lastKey();
      // A mouse exit key with an empty result does not end the menu: the press goes on to the
      // table.
      if (!r.isNil() || (!findKey(bar.exitKeys(), k).isNil() && !con::key::is_mouse(k))) {
        result = r;
        break;
      }
      handTo(table, k);
      if (!mouseUsed(rt) && barStatus.isString()) table.set(winItem::StatusLine, barStatus);
      activateWindow(rt, table);
      r = runFileWindow(rt, table, bar);
      deactivateWindow(rt, false, true);
      k = table.lastKey();
      const bool back = k == key::Left || k == key::Right || k == key::Enter || table.marker() == "E";
      if (!back) {
        result = r;
        break;
      }
      // Cleared so that an old "E" does not make the table's next exit look like a return to the
      // bar.
      table.set(winItem::MouseMarker, str(""));
      handTo(bar, k);
    }
  } catch (...) {
    // An exception can leave the windows in different states, so the active one is put away first
    // and only inactive ones are destroyed.
    if (activeWindow(rt).valid()) deactivateWindow(rt, false, true);
    if (bar.state() == kWinInactive) destroyWindow(rt, bar);
    if (table.state() == kWinInactive) destroyWindow(rt, table);
    if (background.valid() && background.state() == kWinInactive) destroyWindow(rt, background);
    setSt(table, fileWinState::ByBar, Value::logical(false));
    throw;
  }
  destroyWindow(rt, bar);
  destroyWindow(rt, table);
  if (background.valid()) destroyWindow(rt, background);
  // Cleared on both ways out, so that a later run of the table without a bar treats Left, Right
  // and Enter as its own keys.
  setSt(table, fileWinState::ByBar, Value::logical(false));
  // The earlier window comes back only if it is still inactive and no other window has become
  // active.
  if (prev.valid() && prev.state() == kWinInactive && !activeWindow(rt).valid()) activateWindow(rt, prev);
  return result;
}
}  // namespace frame
