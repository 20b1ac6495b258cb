/*
 * Builds file windows, which browse a table, and binds them to the program by name. newFColumn
 * checks and packs one column; newFileWindow lays the columns out, fills the window's state and
 * selection, and gives it blocks that call functions such as RUNFILEWINDOW and ZF_FRAME by name,
 * so registerFileWindows must have run before those blocks are evaluated. Many of the bound
 * functions fall back to the active window when they are given none. codeName, a small cache of
 * looked-up names, stands apart from the windows.
 */
#include "frame/filewin_parts.h"
#include "frame/tables.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace frame {

using xb::Args;
using namespace tablewin;

// ------------------------------------------------------------ constructors

Value newFColumn(Runtime& rt, const Value& heading, const Value& value, const Value& picture, const Value& kind,
                 const Value& match, const Value& filter, const Value& order, const Value& f1, const Value& extra) {
  auto textOrNil = [](const Value& v) { return v.isNil() || v.isString(); };
  auto blockOrNil = [](const Value& v) { return v.isNil() || v.isBlock(); };
  if (!heading.isString() || !value.isBlock() || !textOrNil(picture) || !textOrNil(kind) || !blockOrNil(match) ||
      !textOrNil(filter) || !(order.isNil() || order.isNumber()) || !blockOrNil(f1) || !blockOrNil(extra))
    zEnd(rt, 2, "Parametrii obiectului FColumn incorecti");
  Value c = Value::newArray(fileWinCol::Count);
  auto& it = c.arrayPtr()->items;
  // The fileWinCol positions count from 1, hence the - 1. Missing texts become "", while match,
  // order, f1 and extra stay nil.
  it[fileWinCol::Heading - 1] = heading;
  it[fileWinCol::ValueAction - 1] = value;
  it[fileWinCol::Picture - 1] = picture.isString() ? picture : str("");
  it[fileWinCol::Kind - 1] = kind.isString() ? str(xb::upper(kind.asString())) : str("");
  it[fileWinCol::Match - 1] = match;
  it[fileWinCol::Filter - 1] = filter.isString() ? filter : str("");
  it[fileWinCol::Order - 1] = order;
  it[fileWinCol::F1 - 1] = f1;
  it[fileWinCol::Position - 1] = num(0);
  it[fileWinCol::Extra - 1] = extra;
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
  // Displayed widths of 8 and 5 give positions 0 and 9 and a total width of 15. A hidden column
  // takes no room, and its match block counts for anyMatch but not for the filter row. A displayed
  // column without a match block has its filter text cleared.
  for (auto& cv : itemsOf(cols)) {
    Col col{cv};
    setElement(cv, fileWinCol::Position, num(width));
    if (col.hidden()) {
      anyMatch = anyMatch || col.hasMatch();
      continue;
    }
    width += col.width() + 1;
    if (col.hasMatch())
      filterRow = anyMatch = true;
    else
      setElement(cv, fileWinCol::Filter, str(""));
  }
  const bool titled = title.isString() && !title.asString().empty();
  const int maxcol = c.maxcol();
  int b = bottom.isNumber() ? (int)bottom.asInt() : c.maxrow() - 2;
  int t = top.isNumber() ? (int)top.asInt() : 1;
  // Centred when no left edge is given: maxcol 79 and width 15 give 32.
  int l = left.isNumber() ? (int)left.asInt() : (int)std::lround((maxcol - width) / 2.0);
  l = std::max(0, l);
  // A right edge too near is moved out to l + width, here 47, but never past the screen.
  int r = std::min(std::max(right.isNumber() ? (int)right.asInt() : 0, l + width), maxcol);

  Value selv = selectionIn.isArray() ? selectionIn : Value::newArray();
  if (selv.arrayPtr()->items.size() < fileWinSel::Count) selv.arrayPtr()->items.resize(fileWinSel::Count);
  Window w = newWindow(rt, str(type), num(t), num(l), num(b), num(r), title, palette, cols, selv,
                       block(rt, "{|w| RUNFILEWINDOW(w)}"));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  setKey(w.funcKeys(), newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZF_HELP()}")));
  setKey(w.funcKeys(), newKey(key::F1, "F1         - Ajutor filtre", block(rt, "{|| ZF_F1()}")));
  w.set(winItem::CreateAction, block(rt, "{|w| ZF_CREATE(w)}"));
  w.set(winItem::FrameAction, block(rt, "{|w,f,j,a| ZF_FRAME(w,f,j,a)}"));

  Value s = Value::newArray(fileWinState::Count);
  w.set(winItem::KindState, s);
  setSt(w, fileWinState::FilterRow, Value::logical(filterRow));
  setSt(w, fileWinState::ByBar, Value::logical(false));
  setSt(w, fileWinState::Jump, num(0));
  setSt(w, fileWinState::Pages, num(0));
  setSt(w, fileWinState::Lines, num(0));
  setSt(w, fileWinState::InterruptOnly, Value::logical(false));
  // Lines left for records: t 1 and b 22 with a filter row and a title give 22 - 1 - 3 - 2 - 2 =
  // 14. A window too low gives 0, not a negative count.
  setSt(w, fileWinState::Rows, num(std::max(0, b - t - 3 - (filterRow ? 2 : 0) - (titled ? 2 : 0))));
  setSt(w, fileWinState::AnyMatch, Value::logical(anyMatch));
  setSt(w, fileWinState::Recno, num(0));
  setSt(w, fileWinState::Hilite, num(0));

  xdb::WorkAreas& wa = xdb::workAreas(rt);
  // Filled in before the lookup, so that a selection without an area takes the current one. The
  // area found can still be null, which the lines below allow for.
  if (!element(selv, fileWinSel::Area).isNumber()) setSel(w, fileWinSel::Area, wa.currentArea());
  xdb::Area* area = wa.area(sel(w, fileWinSel::Area));
  setSt(w, fileWinState::AreaFilter, str(area ? area->filterText : ""));
  auto list = columnsOf(w);
  // Kept between 1 and the number of columns; an empty list also gives 1.
  int cur = std::clamp(sel(w, fileWinSel::Column, 1), 1, std::max(1, (int)list.size()));
  setSel(w, fileWinSel::Column, cur);
  setSel(w, fileWinSel::Row, std::max(1, sel(w, fileWinSel::Row, 1)));
  if (filterRow) {
    int ic = chooseIndexColumn(list, cur, element(selv, fileWinSel::Order));
    setSt(w, fileWinState::IndexColumn, num(ic));
    // ic counts columns from 1: 0 selects order 0, and a negative value leaves the order alone.
    if (ic >= 0) setSel(w, fileWinSel::Order, ic == 0 ? 0 : list[size_t(ic - 1)].order());
    w.set(winItem::Cursor, num(rt.settings.insert ? 2 : 1));
  } else {
    setSt(w, fileWinState::IndexColumn, num(-1));
  }
  // Fallback for a selection without an order: the table's current one, or 0 when there is no
  // area.
  if (!element(selv, fileWinSel::Order).isNumber()) setSel(w, fileWinSel::Order, area ? (int)area->table->order() : 0);
  // Nothing has been shown yet: the first run starts at the first record.
  setSt(w, fileWinState::Jump, num(-1));
  return w;
}

// A file window held in X_WFILE wins if its selection has an order, and alias then plays no part.
// Otherwise the area of that alias gives the order, or 0 if there is none.
int browseOrder(Runtime& rt, const std::string& alias) {
  Window w(rt.getVarOr("X_WFILE"));
  if (w.valid() && w.kind() == 'f') {
    const Value& o = element(w.selection(), fileWinSel::Order);
    if (o.isNumber()) return int(o.asInt());
  }
  xdb::Area* a = areaOf(rt, alias);
  return a ? int(a->table->order()) : 0;
}

void fwHilite(Runtime& rt, const Window& w) {
  withNav(rt, w, false, [&](Nav& nav) {
    hiliteRow(rt, w, nav, true);
    return 0;
  });
}

namespace {

// RECNO() of the current work area.
int64_t recnoOf(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).current();
  return a ? int64_t(a->table->recno()) : 0;
}

// The code-name cache: aKeys[1] capacity, aKeys[2] the next entry to replace.
Value codeName(Runtime& rt, const Value& keys, const Value& names, const Value& code, const Value& lookup) {
  // Without both arrays, or with an empty aKeys, nothing can be kept and the lookup runs on each
  // call.
  if (!keys.isArray() || !names.isArray()) return lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  auto& k = keys.arrayPtr()->items;
  auto& n = names.arrayPtr()->items;
  if (k.empty()) return lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  // Codes start at the third place, so the least capacity of 3 leaves room for one code.
  const int capacity = std::max(3, intOf(k[0], 3));
  if (k.size() < 2 || !k[1].isNumber()) {
    k.resize(std::max<size_t>(k.size(), 2));
    k[1] = num(3);
  }
  // aNames runs parallel to aKeys: a code and its name share one index.
  if (n.size() < k.size()) n.resize(k.size());
  // The type is compared first, so opExactEqual sees only values of the same type. A hit returns
  // the stored name without running the lookup again.
  for (size_t i = 2; i < k.size(); ++i)
    if (k[i].type() == code.type() && xb::opExactEqual(rt, k[i], code)) return n[i];
  Value name = lookup.isBlock() ? rt.evalBlock(lookup, {code}) : Value();
  if ((int)k.size() < capacity) {
    k.push_back(code);
    n.resize(k.size());
    n.back() = name;
  } else {
    // The array is full, so places are overwritten in turn. With capacity 4, two codes fill places
    // 3 and 4; the third replaces place 3 and moves the pointer to 4, the fourth replaces place 4
    // and sends it back to 3. The clamp keeps a stray pointer off the first two places.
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
  // An argument that is no valid window stands for the active one.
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
    fwRefreshPos(rt, w, a[1].isNumber() ? a[1].asInt() : recnoOf(rt), a.logical(2));
    return Value();
  });
  reg("ZF_FILTER", [win](Runtime& rt, Args& a) { return Value::logical(fwFilter(rt, win(rt, a[0]), a.logical(1))); });
  reg("ZF_BOF", [win](Runtime& rt, Args& a) {
    Window w = win(rt, a[0]);
    return Value::logical(withNav(rt, w, false, [&](Nav& nav) {
      // Tries to move one record back, then returns to where it was, so the caller's place is
      // kept. No records, or a table at end of file, give true at once. ZF_EOF does the same
      // forwards.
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
    setSt(w, fileWinState::Jump, num(1));
    setStable(w, false);
    // With a true third argument the window stays marked unstable and the stabilising is left to a
    // later call.
    if (!a.logical(2)) fwStabilize(rt, w, a.logical(1));
    return Value();
  });
  reg("ZF_HILITE", [win](Runtime& rt, Args& a) {
    fwHilite(rt, win(rt, a[0]));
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
    // The key block passes no window, so the active one is taken; unless it is a file window, the
    // key only beeps.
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
    // tables and bars must grow and shrink together, since the last entries of both are taken as
    // one pair.
    if (!p.tables.empty())
      pairHelp(rt, Window(p.tables.back()), Window(p.bars.back()));
    else if (Window w = activeWindow(rt); w.valid())
      pairHelp(rt, w);
    return Value();
  });
  reg("Z_CODENAME", [](Runtime& rt, Args& a) { return codeName(rt, a[0], a[1], a[2], a[3]); });
  auto typeInto = [](Runtime& rt, int code) {
    Window w = activeWindow(rt);
    // The key goes into the console's queue instead of an action being called here; without a
    // window of kind 'f' or 'b' there is only a beep.
    if (w.valid() && (w.kind() == 'f' || w.kind() == 'b'))
      console(rt).push_key(code);
    else
      beepKey(rt);
    return Value();
  };
  reg("Z_SUMCOL", [typeInto](Runtime& rt, Args&) { return typeInto(rt, key::CtrlT); });
  reg("Z_CONTCOL", [typeInto](Runtime& rt, Args&) { return typeInto(rt, key::AltT); });

  reg("Z_FEQNE", [](Runtime&, Args& a) { return Value::logical(fEqNe(a.str(0), a.str(1))); });
  reg("Z_FNAME", [](Runtime&, Args& a) { return Value::logical(fName(a.str(0), a.str(1))); });
  reg("Z_FNUM", [](Runtime&, Args& a) { return Value::logical(fNum(a.num(0), a.str(1))); });
  reg("Z_FDOT", [](Runtime&, Args& a) { return Value::logical(fDot(a.str(0), a.str(1))); });
  reg("Z_FDATE", [](Runtime& rt, Args& a) { return Value::logical(fDate(rt, a[0], a.str(1))); });
  reg("Z_FCAR", [](Runtime& rt, Args& a) {
    // -1 stands for a fourth argument that is no number.
    return Value::logical(fCar(rt, a.str(0), a.str(1), a[2], a[3].isNumber() ? (int)a[3].asInt() : -1));
  });
}

}  // namespace frame
