/*
 * Runs scrolling lists of numbered items, and browses the fields of a table with editing of one
 * row in place. A list's position lives in the window's selection array: the key and mouse loop
 * passes a move to a function that works on a plain ListPlace, then the result is stored and the
 * page repainted. Windows reach this code through script blocks such as RUNLISTWINDOW(w) and
 * ZL_CREATE(w), so registerListWindows has to run before a list window is shown. The browse is
 * found through a stack in the runtime's state, and its edited values wait in a private array
 * until the form is accepted and the record version still matches.
 */
#include "frame/listwin.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "xbase/display.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/convert.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

// ---- the records

struct LCol {
  Value rec;
  // The heading slot has two uses: a text is both the heading and, by its length, the column
  // width, while a number is the width of a column without heading. "Nume " gives width 5, and so
  // does 5.
  bool headed() const { return element(rec, listCol::Heading).isString(); }
  std::string heading() const { return headed() ? element(rec, listCol::Heading).asString() : std::string(); }
  int width() const { return headed() ? (int)heading().size() : std::max(0, intOf(element(rec, listCol::Heading))); }
  int pos() const { return intOf(element(rec, listCol::Position)); }
  std::string picture() const {
    const Value& p = element(rec, listCol::Picture);
    return p.isString() ? p.asString() : std::string();
  }
};

std::vector<LCol> columnsOf(const Window& w) {
  std::vector<LCol> out;
  for (auto& c : itemsOf(w.items())) out.push_back(LCol{c});
  return out;
}

// The first column decides for the whole window whether two screen rows are set aside for
// headings.
bool headed(const Window& w) {
  auto cols = columnsOf(w);
  return !cols.empty() && cols.front().headed();
}

// Creates or lengthens the selection array when it is missing or short, so elements 1 to 3 can be
// read and set. The value returned shares its array with the window, which is how setSel changes
// the window itself.
Value selection(const Window& w) {
  if (!w.get(winItem::Selection).isArray()) w.set(winItem::Selection, Value::newArray(listSel::Count));
  Value s = w.get(winItem::Selection);
  if (s.arrayPtr()->items.size() < listSel::Count) s.arrayPtr()->items.resize(listSel::Count);
  return s;
}
int sel(const Window& w, size_t i) { return intOf(element(selection(w), i)); }
void setSel(const Window& w, size_t i, int v) { setElement(selection(w), i, num(v)); }
int count(const Window& w) { return std::max(0, sel(w, listSel::Items)); }
int current(const Window& w) { return sel(w, listSel::Current); }
int row(const Window& w) { return sel(w, listSel::Row); }

// Element 1 of KindState holds the number of list rows. newListWindow sets a first figure from the
// window's edges and createList replaces it once the client origin is known.
int rowsOf(const Window& w) { return std::max(0, intOf(element(w.get(winItem::KindState), 1))); }

// The first list row: under the title (and its line when framed) and the headings.
int listStart(const Window& w, bool created) {
  // Before creation there is no client origin to rely on, so the row is worked out from the edges.
  // A framed, titled window with top 5 starts at 5 + 1 + 2 = 8, or at 10 with headings.
  int r = created ? w.originRow() : w.top() + (w.framed() ? 1 : 0) + (titled(w) ? (w.framed() ? 2 : 1) : 0);
  return r + (headed(w) ? 2 : 0);
}

int visibleRows(const Window& w, bool created) {
  // The bottom line of a framed window belongs to the frame. With bottom 20 and a list starting at
  // row 10, 20 - 10 + 1 - 1 leaves 10 rows, 10 to 19.
  return std::max(0, w.bottom() - listStart(w, created) + 1 - (w.framed() ? 1 : 0));
}

// Count, current item and row made consistent with each other and the page.
void repairSelection(const Window& w) {
  // The order matters: the count bounds the current item, which in turn bounds the row. With 3
  // items, current 9 and row 4 become current 1 and row 1.
  const Value& s = selection(w);
  int n = element(s, listSel::Items).isNumber() ? std::max(0, (int)element(s, listSel::Items).asInt()) : 0;
  setSel(w, listSel::Items, n);
  int cur = intOf(element(s, listSel::Current), -1);
  if (cur < 1 || cur > n) cur = n == 0 ? 0 : 1;
  setSel(w, listSel::Current, cur);
  int r = intOf(element(s, listSel::Row), -1);
  // Row 0 stands for "not placed yet"; createList and zlRefreshAll give it a real row when there
  // are items.
  if (r < 0 || r > rowsOf(w)) r = 0;
  // A row never exceeds the current item, otherwise the first item on the page, current - row + 1,
  // would fall below 1.
  r = std::min(r, cur);
  setSel(w, listSel::Row, r);
}

int clientWidth(const Window& w) { return w.framed() ? w.right() - w.left() - 1 : w.right() - w.left() + 1; }

std::string cellText(Runtime& rt, const LCol& c, int item) {
  // The text is fetched from the value action at each painting, so a repaint shows the source as
  // it is now. The action gets the 1-based item number and must cope with each item up to the
  // count.
  Value v = rt.evalBlock(element(c.rec, listCol::ValueAction), {num(item)});
  std::string s = !c.picture().empty() ? xb::transformText(rt, v, c.picture()) : xb::displayText(v, rt.settings);
  return padded(s, c.width());
}

// ---- painting

void paintRow(Runtime& rt, const Window& w, const std::vector<LCol>& cols, int r, int item) {
  con::Console& c = console(rt);
  const int screenRow = w.originRow() + (headed(w) ? 2 : 0) + r - 1;
  const int col0 = w.originCol();
  const int width = clientWidth(w);
  // Rows past the last item, and all rows of an empty list (paintAll passes item 0), are blanked
  // without calling the value actions.
  if (item < 1 || item > count(w)) {
    c.say(screenRow, col0, std::string(size_t(std::max(0, width)), ' '), attrOf(rt, paletteItem::Normal));
    return;
  }
  con::Attr a = attrOf(rt, r == row(w) ? paletteItem::Selected : paletteItem::Normal);
  // The full width is filled first so that the gaps between columns and the space after the last
  // one carry the row's colour too.
  c.say(screenRow, col0, std::string(size_t(std::max(0, width)), ' '), a);
  for (auto& col : cols) {
    std::string t = cellText(rt, col, item);
    // Text is cut at the client edge so it can't overwrite the frame: in a width of 20, a column
    // at position 15 has room for 5 characters.
    const int room = width - col.pos();
    if (room <= 0) continue;
    if ((int)t.size() > room) t.resize(size_t(room));
    c.say(screenRow, col0 + col.pos(), t, a);
  }
}

void paintAll(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  con::DispBatch batch(c);
  auto cols = columnsOf(w);
  // The item on the top row follows from the selection and isn't stored: current 12 on row 3 means
  // the page begins at item 10.
  const int first = std::max(1, current(w) - row(w) + 1);
  const int R = rowsOf(w);
  for (int r = 1; r <= R; ++r) paintRow(rt, w, cols, r, count(w) == 0 ? 0 : first + r - 1);
}

std::vector<HeadingColumn> headingColumns(const Window& w) {
  std::vector<HeadingColumn> out;
  for (auto& c : columnsOf(w)) out.push_back({c.pos(), c.heading()});
  return out;
}

// The standard frame, then the joints of the heading line (the frame is
// redrawn on every activation, so the joints belong to it).
void drawListFrame(Runtime& rt, const Window& w, const std::string& joints) {
  drawFrame(rt, w, joints);
  if (!headed(w)) return;
  con::Console& c = console(rt);
  // The cursor is put back after the joints are drawn, so redrawing the frame doesn't move it.
  const int row = c.row(), col = c.col();
  drawHeadingJoints(rt, w, headingColumns(w));
  c.setpos(row, col);
}

// The status-line buttons of a list window, Esc last.
constexpr std::pair<const char*, const char*> kListButtons[] = {{"?", "Help"},  {"f", "Fx"}, {"A", "|<"}, {"U", "<<"},
                                                                {"u", "<"},     {"d", ">"},  {"D", ">>"}, {"Z", ">|"},
                                                                {"S", "Enter"}, {"x", "Esc"}};

// Builds the hint line from the keys the window really has, so a key must be registered before
// creation for its hint to appear. It is used only when there is no mouse; with one, createList
// builds status buttons instead.
std::string statusText(const Window& w) {
  std::string s;
  if (!findKey(w.funcKeys(), key::ShiftF1).isNil()) s += "Shift F1-ajutor, ";
  if (!findKey(w.funcKeys(), key::F10).isNil()) s += "F10-meniu, ";
  if (!findKey(w.exitKeys(), key::Enter).isNil()) s += "ENTER-acceptare, ";
  if (!findKey(w.exitKeys(), key::Esc).isNil()) s += "ESC-revenire";
  return s;
}

void createList(Runtime& rt, const Window& w) {
  // The row count has to be settled before repairSelection, which checks the row against it.
  setElement(w.get(winItem::KindState), 1, num(visibleRows(w, true)));
  repairSelection(w);
  // An unplaced list goes as far down the page as it can. With 5 rows, current 7 lands on row 5
  // and the page starts at item 3; current 2 lands on row 2 with item 1 at the top.
  if (count(w) > 0 && row(w) == 0) setSel(w, listSel::Row, std::min(current(w), std::max(1, rowsOf(w))));
  if (!mouseUsed(rt)) w.set(winItem::StatusLine, str(statusText(w)));
  if (headed(w)) {
    drawColumnHeadings(rt, w, headingColumns(w));
    // The frame was drawn before the client origin was known.
    int old = setColourIndex(rt, paletteItem::Border);
    drawListFrame(rt, w, "");
    setColourIndex(rt, old);
  }
  // The zones start from an empty array on each creation, so none are left from an earlier
  // position. The codes stored here are what runListWindow later compares with the zone under the
  // pointer.
  w.set(winItem::MouseZones, Value::newArray());
  auto& zs = w.zones().arrayPtr()->items;
  const int start = listStart(w, true), R = rowsOf(w);
  if (R > 0) zs.push_back(newZone("L", start, w.originCol(), start + R - 1, w.originCol() + clientWidth(w) - 1, ""));
  if (showsCloseMark(rt, w)) zs.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  if (mouseUsed(rt)) buildStatusZones(rt, w.zones(), listStatusButtons());
  paintAll(rt, w);
}

// ---- movement

// Runs a move on the window with its palette in force; a refused move sounds the signal.
bool move(Runtime& rt, const Window& w, bool (*f)(ListPlace&)) {
  if (!w.valid() || w.state() == kWinNew) return false;
  Activation act(rt, w);
  repairSelection(w);
  // The move works on a copy. When it is refused nothing is stored, so the move functions may
  // return false at any point without undoing anything.
  ListPlace p{current(w), row(w), count(w), rowsOf(w)};
  if (!f(p)) {
    beepKey(rt);
    return false;
  }
  setSel(w, listSel::Current, p.current);
  setSel(w, listSel::Row, p.row);
  paintAll(rt, w);
  return true;
}

}  // namespace

Value listStatusButtons(const std::vector<std::pair<std::string, std::string>>& added) {
  Value buttons = Value::newArray();
  auto add = [&](const std::string& code, const std::string& text) {
    buttons.arrayPtr()->items.push_back(arrayOf({str(code), str(text)}));
  };
  const size_t n = std::size(kListButtons);
  // The last pair, Esc, is held back by the i + 1 < n bound and added after the caller's buttons.
  for (size_t i = 0; i + 1 < n; ++i) add(kListButtons[i].first, kListButtons[i].second);
  for (auto& [code, text] : added) add(code, text);
  add(kListButtons[n - 1].first, kListButtons[n - 1].second);
  return buttons;
}

bool isListStatusButton(const std::string& code) {
  for (auto& b : kListButtons)
    if (code == b.first) return true;
  return false;
}

void zlRefreshAll(Runtime& rt, const Window& w) {
  if (!w.valid() || w.state() == kWinNew) return;
  Activation act(rt, w);
  repairSelection(w);
  // Unlike createList, an unplaced list is put on row 1 here, which makes the current item the
  // first on the page.
  if (count(w) > 0 && row(w) == 0) setSel(w, listSel::Row, 1);
  paintAll(rt, w);
}

bool listUp(ListPlace& p) {
  if (p.current <= 1) return false;
  --p.current;
  // On row 1 the row stays and the item number drops, which scrolls the page: current 5, row 1
  // becomes current 4, row 1.
  if (p.row > 1) --p.row;
  return true;
}

bool listDown(ListPlace& p) {
  if (p.current >= p.count) {
    // On the last item a blank row comes in at the bottom, once.
    if (p.count == 0 || p.row != p.rows || p.rows < 2) return false;
    // With 10 items and 5 rows, item 10 moves from row 5 to row 4, so the page shows 7 to 10 and a
    // blank. The next call finds row 4, not 5, and is refused.
    p.row = p.rows - 1;
    return true;
  }
  ++p.current;
  // The highlight goes down until the bottom row; after that only the item number grows and the
  // page scrolls.
  if (p.row < p.rows) ++p.row;
  return true;
}

bool listHome(ListPlace& p) {
  if (p.count == 0 || (p.current == 1 && p.row == 1)) return false;
  p.current = p.row = 1;
  return true;
}

bool listEnd(ListPlace& p) {
  if (p.count == 0 || p.current == p.count) return false;
  const int top = p.current - p.row + 1;
  // If the last item is already on the page, only the highlight moves: 4 items, current 2 on row 2
  // gives row 4. Otherwise the item goes to the row before the bottom: with 20 items and 5 rows
  // the page shows 17 to 20 and a blank.
  p.row = p.count <= top + p.rows - 1 ? p.row + p.count - p.current : std::max(1, p.rows - 1);
  p.current = p.count;
  return true;
}

bool listPgDn(ListPlace& p) {
  if (p.count == 0 || p.current == p.count) return false;
  // Three cases, shown with 5 rows and item 3 on row 3, so the page is 1 to 5. With 4 items the
  // highlight drops to item 4 on row 4. With 5 items, item 5 goes to row 4 and a blank comes in
  // below. With 20 items, item 5 becomes the first row of the next page, so one line is repeated.
  const int top = p.current - p.row + 1, bottom = top + p.rows - 1;
  if (p.count < bottom) {
    p.row = p.count - top + 1;
    p.current = p.count;
  } else if (p.count == bottom) {
    p.row = std::max(1, p.rows - 1);
    p.current = p.count;
  } else {
    p.current = bottom;
    p.row = 1;
  }
  return true;
}

bool listPgUp(ListPlace& p) {
  if (p.count == 0 || p.current == 1) return false;
  const int top = p.current - p.row + 1;
  // One line is repeated between pages: with 5 rows and a page starting at item 9, the new page
  // starts at 5 and ends at 9. A page already starting at item 1 only moves the highlight to the
  // top.
  p.current = top <= 1 ? 1 : std::max(1, top - p.rows + 1);
  p.row = 1;
  return true;
}

bool zlUp(Runtime& rt, const Window& w) { return move(rt, w, listUp); }
bool zlDown(Runtime& rt, const Window& w) { return move(rt, w, listDown); }
bool zlHome(Runtime& rt, const Window& w) { return move(rt, w, listHome); }
bool zlEnd(Runtime& rt, const Window& w) { return move(rt, w, listEnd); }
bool zlPgDn(Runtime& rt, const Window& w) { return move(rt, w, listPgDn); }
bool zlPgUp(Runtime& rt, const Window& w) { return move(rt, w, listPgUp); }

void listWindowHelp(Runtime& rt, const Window& w) {
  std::vector<std::string> nav = {"\x18 , \x19      - linie  sus, jos", "Home, End  - prima, ultima linie",
                                  "PgUp, PgDn - pagina sus, jos"};
  if (w.hasType('d')) nav.push_back("Enter      - pe catalog: vizualizare catalog");
  keyHelp(rt, w, newMessageWindow(rt, "mO", str("Taste de navigare"), str("HELP"), nav));
}

void createListWindow(Runtime& rt, const Window& w) { createList(rt, w); }

// ------------------------------------------------------------ constructors

Value newLColumn(Runtime& rt, const Value& headingOrWidth, const Value& value, const Value& picture) {
  // A wrong argument goes to zEnd, the application's exit, rather than back to the caller as an
  // error value.
  if (!(headingOrWidth.isString() || headingOrWidth.isNumber()) || !value.isBlock() ||
      !(picture.isNil() || picture.isString()))
    zEnd(rt, 2, "Parametrii obiectului LColumn incorecti");
  // Position 0 is a placeholder; newListWindow lays the columns out and writes the real one.
  return arrayOf({headingOrWidth, value, picture.isString() ? picture : Value(), num(0)});
}

Window newListWindow(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& bottom,
                     const Value& title, const Value& palette, const Value& columns, const Value& selectionIn) {
  con::Console& c = console(rt);
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  // The letter 'l' marks the window as a list; it is put in front only when the type lacks it, so
  // "K" becomes "lK".
  if (type.find('l') == std::string::npos) type = "l" + type;
  Value cols = columns.isArray() ? columns : Value::newArray();
  int width = 0;
  for (auto& cv : itemsOf(cols)) {
    // Columns stand side by side with one blank between them. Widths 10 and 5 get positions 0 and
    // 11 and a total of 17; with the right edge at left + 17, a frame leaves 16 columns inside,
    // exactly 10 + 1 + 5.
    setElement(cv, listCol::Position, num(width));
    width += LCol{cv}.width() + 1;
  }
  const int t = top.isNumber() ? (int)top.asInt() : 5;
  const int b = bottom.isNumber() ? (int)bottom.asInt() : c.maxrow() - 5;
  // Without a given left edge the window is centred: with maxcol 79 and width 17 it runs from
  // column 31 to 48. The limits below keep it on the screen, and a list too wide for it has its
  // columns cut by paintRow.
  int l = left.isNumber() ? (int)left.asInt() : (int)std::lround((c.maxcol() - width) / 2.0);
  l = std::max(0, l);
  const int r = std::min(l + width, c.maxcol());
  Value selv = selectionIn.isArray() ? selectionIn : Value::newArray();
  Window w = newWindow(rt, str(type), num(t), num(l), num(b), num(r), title, palette, cols, selv,
                       block(rt, "{|w| RUNLISTWINDOW(w)}"));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| Z_LWINHELP()}")));
  w.set(winItem::CreateAction, block(rt, "{|w| ZL_CREATE(w)}"));
  w.set(winItem::FrameAction, block(rt, "{|w,f,j,a| ZL_FRAME(w,f,j,a)}"));
  // This must come before repairSelection, which would otherwise find no rows and reset the row to
  // 0.
  w.set(winItem::KindState, arrayOf({num(visibleRows(w, false))}));
  repairSelection(w);
  return w;
}

// ------------------------------------------------------------ run

Value runListWindow(Runtime& rt, const Window& w) {
  Runtime::PrivateFrame privates(rt);
  // A private hides a variable of the same name set by a caller until this function returns.
  // Windows of type 'K' skip this, so the caller's Z_DOCOPEL stays in view.
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wlist"));
  con::Console& c = console(rt);
  int carried = 0;
  // Marker "A" means a key is already waiting in LastKey; it is handled as the first key here.
  // Clearing the marker keeps it from being used again.
  if (w.marker() == "A") {
    carried = w.lastKey();
    w.set(winItem::MouseMarker, str(""));
  }
  bool dragging = false;
  // The list row under the pointer, counted from 1. Above the list it is 0 or less and below the
  // page it exceeds the row count, which is what lets a drag scroll the list.
  auto pointerRow = [&] { return c.mouse_row() - listStart(w, true) + 1; };
  for (;;) {
    int k = carried;
    carried = 0;
    // During a drag the wait is short, so the loop goes on stepping even when the mouse is held
    // still.
    if (k == 0) k = zInkey(rt, dragging ? std::optional<double>(0.03) : std::optional<double>(0.0));
    if (dragging) {
      if (!leftDown(rt))
        dragging = false;
      else if (k == 0 || k == key::MouseMove) {
        // Each pass moves one item towards the pointer, so the list keeps scrolling while the
        // pointer stays beyond the page.
        if (pointerRow() < row(w))
          zlUp(rt, w);
        else if (pointerRow() > row(w))
          zlDown(rt, w);
        continue;
      }
    }
    // Stored before any way out below, so exit actions and the caller can see which key ended the
    // window.
    w.set(winItem::LastKey, num(k));
    if (isClick(k)) {
      const CommonClick hit = commonClick(rt, w, [&] { listWindowHelp(rt, w); });
      if (hit == CommonClick::CloseMark || hit == CommonClick::EscButton) return Value::logical(false);
      if (hit == CommonClick::Handled) continue;
      const std::string code = zoneCodeAt(rt, w);
      if (code == "S") return Value::logical(true);
      if (code == "A")
        zlHome(rt, w);
      else if (code == "U")
        zlPgUp(rt, w);
      else if (code == "u")
        zlUp(rt, w);
      else if (code == "d")
        zlDown(rt, w);
      else if (code == "D")
        zlPgDn(rt, w);
      else if (code == "Z")
        zlEnd(rt, w);
      else if (code == "L") {
        if (count(w) > 0) {
          // The page stays still and only the highlight moves: current 7 on row 3, clicked on row
          // 5, gives item 9 on row 5. With only 8 items the clamp picks item 8, and the row
          // becomes 4.
          const int target = std::clamp(current(w) + pointerRow() - row(w), 1, count(w));
          setSel(w, listSel::Row, row(w) + target - current(w));
          setSel(w, listSel::Current, target);
          zlRefreshAll(rt, w);
        }
        if (k == key::LeftDouble) {
          c.sleep(0.3);
          return Value::logical(true);
        }
        dragging = true;
      } else if (Value e = findKey(w.exitKeys(), k); !e.isNil() && !pointerInside(rt, w)) {
        const Value& a = element(e, keyItem::Action);
        return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
      } else if (pointerInside(rt, w) && !w.hasType('*')) {
        moveWindow(rt, w);
      }
      continue;
    }
    if (k == key::MouseMove) {
      if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
      continue;
    }
    // Other mouse events and empty reads stop here, otherwise they would reach the default case
    // below and sound the signal.
    if (k == 0 || key::is_mouse(k)) {
      if (k == key::WheelUp)
        zlUp(rt, w);
      else if (k == key::WheelDown)
        zlDown(rt, w);
      continue;
    }
    // Exit keys are looked up before the built-in ones, so a window can give Enter or an arrow its
    // own meaning. The action's value becomes the window's result, NIL when there is no action.
    if (Value e = findKey(w.exitKeys(), k); !e.isNil()) {
      const Value& a = element(e, keyItem::Action);
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    }
    switch (k) {
      case key::Up:
        zlUp(rt, w);
        break;
      case key::Down:
        zlDown(rt, w);
        break;
      case key::PgUp:
        zlPgUp(rt, w);
        break;
      case key::PgDn:
        zlPgDn(rt, w);
        break;
      case key::Home:
        zlHome(rt, w);
        break;
      case key::End:
        zlEnd(rt, w);
        break;
      case key::Enter:
        // This is returned for an empty list too, so a caller has to check the current item as
        // well, as chooseFromList does.
        return Value::logical(true);
      default:
        beepKey(rt);
        break;
    }
  }
}

// ------------------------------------------------------------ field browse

namespace {

struct BrowseColumn {
  std::string name, heading;
  char kind = 'V';
  // Stays -1 until the name is looked up. The work area calls count fields from 1, hence the + 1
  // wherever this is passed to fieldGet or fieldPut.
  int field = -1;  // 0-based in the table
  // Only 'E' and 'M' can be edited; columns of the default kind 'V' are shown in the form but
  // skipped.
  bool editable() const { return kind == 'E' || kind == 'M'; }
};

// The order of cols is shared: column i here is column i of the table window and element i + 1 of
// ZFB_VALUES, so none of the three may be reordered alone.
struct Browse {
  int area = 0;
  std::vector<BrowseColumn> cols;
  Window table;
};

// A browse can be opened while another is running; the last entry is the one ZFB_EDIT works on.
struct Browses {
  std::vector<std::shared_ptr<Browse>> stack;
};

bool structureError(Runtime& rt) {
  bottomMessage(rt, kError, "z_FBrose() - eroare de structura in parametrul aColumns !", 0.0);
  return false;
}

std::string centred(const std::string& s, int width) {
  // A text of 4 in a width of 10 gets 3 blanks on the left and is then padded to 10. A text
  // already as wide comes back unchanged, never cut.
  if ((int)s.size() >= width) return s;
  int left = (width - (int)s.size()) / 2;
  return padded(std::string(size_t(left), ' ') + s, width);
}

// The row of the table window's current record on the screen.
int currentScreenRow(const Window& t) {
  // The 2 skips the heading rows: with the client origin at 6, row 4 is screen row 6 + 2 + 3 = 11.
  // A missing or zero row counts as 1.
  return t.originRow() + 2 + std::max(1, intOf(element(t.selection(), fileWinSel::Row), 1)) - 1;
}

// Writes the edited values under the record version and the operation log.
void writeBack(Runtime& rt, Browse& b, xdb::Area& a, const std::vector<Value>& values, double versionRead) {
  dbf::Table& t = *a.table;
  auto& wa = xdb::workAreas(rt);
  const int fUpd = t.fieldIndex("NB_UPD");
  // Tables without a numeric NB_UPD have no version to compare, so for them only a deleted record
  // stops the write.
  const bool versioned = fUpd >= 0 && t.field(size_t(fUpd)).type == dbf::FieldType::Numeric;
  if (t.deleted() || (versioned && t.getNumber(size_t(fUpd)) != versionRead)) {
    bottomMessage(rt, kError, "Modificari de alt utilizator. MODIFICARE ABANDONATA !", 0.0);
    return;
  }
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  // Without the log lock nothing is written, so no change is made that the log doesn't show.
  if (!logLock(rt)) return;
  int n = slotOf(rt, a.alias);
  std::string name = n > 0 ? slot(rt, n).userName : std::string();
  if (xb::alltrim(name).empty()) name = a.alias;
  // The "<" entry comes before the first field change and the ">" entry after the commit, so the
  // pair encloses the whole change.
  zLog(rt, "<", Value(), str("Modificare " + xb::trimmed(name)));
  for (size_t i = 0; i < b.cols.size(); ++i) {
    if (!b.cols[i].editable()) continue;
    Value v = values[i];
    // A memo has no width of its own: the blanks the field added are not kept.
    if (v.isString() && t.field(size_t(b.cols[i].field)).type == dbf::FieldType::Memo)
      v = str(std::string(xb::rtrim(v.asString())));
    wa.fieldPut(a.number, b.cols[i].field + 1, v);
  }
  if (versioned) {
    // The version moves on together with the data, so another user still holding the old number is
    // refused by the check above.
    wa.fieldPut(a.number, fUpd + 1, num(nextNbUpd(versionRead)));
  }
  t.commit();
  zLog(rt, ">");
  logUnlock(rt);
}

// The one-row form over the current row of the browse.
void editRow(Runtime& rt, Browse& b) {
  auto& wa = xdb::workAreas(rt);
  xdb::Area* a = wa.area(b.area);
  const Window& tw = b.table;
  if (!a || a->table->eof() || !tw.valid()) return;
  int keep = wa.currentArea();
  wa.selectArea(b.area);
  // Puts the caller's work area back on each way out, including an exception from the form.
  struct Back {
    xdb::WorkAreas& wa;
    int keep;
    ~Back() { wa.selectArea(keep); }
  } back{wa, keep};
  dbf::Table& t = *a->table;
  const int fUpd = t.fieldIndex("NB_UPD");
  // Read before the form opens, so writeBack can tell whether the record changed while the user
  // was typing.
  const double versionRead = fUpd >= 0 ? t.getNumber(size_t(fUpd)) : 0;

  Runtime::PrivateFrame privates(rt);
  Value copies = Value::newArray();
  for (auto& col : b.cols) copies.arrayPtr()->items.push_back(wa.fieldGet(b.area, col.field + 1));
  // The form edits these copies, not the record, so leaving it changes nothing. They are in a
  // private variable because the blocks compiled below find them by name at run time.
  rt.declarePrivate("ZFB_VALUES", copies);
  Value items = Value::newArray();
  auto tcols = itemsOf(tw.items());
  for (size_t i = 0; i < b.cols.size() && i < tcols.size(); ++i) {
    const int pos = intOf(element(tcols[i], fileWinCol::Position));
    const std::string idx = std::to_string(i + 1);
    // A text longer than its column (a memo) scrolls inside the column.
    const Value& v = itemsOf(copies)[i];
    const int width = (int)element(tcols[i], fileWinCol::Heading).asString().size();
    // A text of 50 characters in a column of 10 gets "@S10"; shorter texts need no picture.
    const std::string picture =
        v.isString() && (int)v.asString().size() > width ? "@S" + std::to_string(std::max(1, width)) : "";
    // One block both reads and stores: called without a value it returns the element, with one it
    // assigns it. The index is written into the source, so each field has its own block.
    con::GetPtr g = con::GetField::make(
        rt, 0, pos, xb::compileBlock(rt, "{|x| IIF(x == NIL, ZFB_VALUES[" + idx + "], ZFB_VALUES[" + idx + "] := x)}"),
        b.cols[i].name, picture);
    g->cargo = con::newGetCargo();
    g->setCargoAt(con::cargoItem::Info, rt.getVarOr("Z_MESF1ESC", str("")));
    g->setCargoAt(con::cargoItem::Status, num(b.cols[i].editable() ? con::kGetValid : con::kGetSkipped));
    items.arrayPtr()->items.push_back(g->self());
  }
  const int r = currentScreenRow(tw);
  // The form is one line high and lies between the side borders of the browse, right over the row
  // being edited; its frame action is then removed so that no frame is drawn around it.
  Window form = newGetWindow(rt, str(""), num(r), num(tw.left() + 1), num(r), num(tw.right() - 1), Value(),
                             tw.get(winItem::Palette), items, Value::newArray());
  form.set(winItem::FrameAction, Value());
  Value res = popupWindow(rt, form);
  // Only a logical true counts as acceptance; any other result drops the copies.
  if (res.isLogical() && res.asBool()) {
    std::vector<Value> values = itemsOf(rt.getVar("ZFB_VALUES"));
    writeBack(rt, b, *a, values, versionRead);
  }
  // Done after a cancel as well, since the form has covered the row.
  fwRefreshPos(rt, tw, t.recno(), false);
  fwHilite(rt, tw);
}

}  // namespace

bool fBrowse(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
             const Value& title, const Value& palette, const Value& columns) {
  auto& wa = xdb::workAreas(rt);
  xdb::Area* a = wa.current();
  if (!a) {
    bottomMessage(rt, kError, "z_FBrose -Nu este deschis nici un fisier in zona de lucru curenta !", 0.0);
    return false;
  }
  dbf::Table& t = *a->table;
  auto b = std::make_shared<Browse>();
  b->area = a->number;
  if (!columns.isArray()) {
    // Without a column list all fields are shown in table order, read-only, with their names as
    // headings.
    for (size_t f = 0; f < t.fieldCount(); ++f) b->cols.push_back({t.field(f).name, t.field(f).name, 'V', (int)f});
  } else {
    // An entry is either a field name or {name, heading, kind}, where heading and kind may be NIL.
    // Only the first letter of the kind counts, so "edit" works like "E".
    for (auto& spec : itemsOf(columns)) {
      BrowseColumn c;
      if (spec.isString()) {
        c.name = spec.asString();
      } else if (spec.isArray() && !itemsOf(spec).empty()) {
        auto& it = itemsOf(spec);
        if (!it[0].isString()) return structureError(rt);
        c.name = it[0].asString();
        if (it.size() > 1 && !it[1].isNil()) {
          if (!it[1].isString()) return structureError(rt);
          c.heading = it[1].asString();
        }
        if (it.size() > 2 && !it[2].isNil()) {
          if (!it[2].isString()) return structureError(rt);
          std::string k = xb::upper(xb::alltrim(it[2].asString()));
          if (!k.empty() && (k[0] == 'E' || k[0] == 'M')) c.kind = k[0];
        }
      } else {
        return structureError(rt);
      }
      c.name = xb::upper(xb::alltrim(c.name));
      c.field = t.fieldIndex(c.name);
      // A name that is not a field of the table is a structure error too.
      if (c.field < 0) return structureError(rt);
      if (xb::alltrim(c.heading).empty()) c.heading = c.name;
      b->cols.push_back(c);
    }
  }
  const bool editable = std::any_of(b->cols.begin(), b->cols.end(), [](auto& c) { return c.editable(); });
  // The lock is taken only when some column can be edited, and before the window opens, so a
  // refusal leaves nothing to undo.
  if (editable && !filLock(rt, Value())) return false;
  struct Unlock {
    Runtime& rt;
    bool on;
    xdb::WorkAreas& wa;
    int area;
    ~Unlock() {
      if (!on) return;
      int keep = wa.currentArea();
      wa.selectArea(area);
      // An exception leaving a destructor would end the program, so it is stopped here and the
      // caller's work area is still selected again.
      try {
        unlock(rt);
      } catch (...) {}
      wa.selectArea(keep);
    }
  } unlocker{rt, editable, wa, a->number};

  Value cols = Value::newArray();
  for (auto& c : b->cols) {
    // The column is as wide as the longer of field and heading. editRow takes the width of its
    // edit field from this padded heading, so the padding must stay.
    const int width = std::max((int)t.field(size_t(c.field)).length, (int)c.heading.size());
    cols.arrayPtr()->items.push_back(newFColumn(rt, str(centred(c.heading, width)),
                                                block(rt, "{|| FIELD->" + c.name + "}"), Value(), Value(), Value(),
                                                Value(), Value(), Value(), Value()));
  }
  Value selv = arrayOf({num(a->number), num(1), num(1), num((int)t.order())});
  Window w = newFileWindow(rt, type, top, left, bottom, Value(), title, palette, cols, selv);
  // The browse opens on the record the table is on.
  if (!t.eof()) fwStartAt(w, t.recno());
  if (editable) {
    // Both keys call ZFB_EDIT, which takes no argument and finds its browse on the stack.
    Value edit = block(rt, "{|| ZFB_EDIT()}");
    setKey(w.funcKeys(), newKey(key::Enter, "ENTER      - Modificare  ", edit));
    setKey(w.funcKeys(), newKey(key::LeftDouble, "DblClick   - Modificare  ", edit));
  }
  b->table = w;
  Browses& all = rt.state<Browses>();
  // Pushed before the window runs, because its keys need the entry; the guard below removes it
  // even if the window ends with an exception.
  all.stack.push_back(b);
  struct Pop {
    Browses& all;
    ~Pop() { all.stack.pop_back(); }
  } pop{all};
  popupWindow(rt, w);
  return true;
}

int chooseFromList(Runtime& rt, const std::string& title, const Value& columns, int items, int width) {
  con::Console& c = console(rt);
  // On a screen of 25 lines, 3 items give a height of 8 and 40 items are held to 21; the rest is
  // reached by scrolling.
  const int height = std::min(items + 5, c.maxrow() + 1 - 4);
  // The width serves only to place the left edge; the right edge comes from the column widths in
  // newListWindow.
  const int top = wTop(rt, height), left = wLeft(rt, width);
  Window w = newListWindow(rt, str(""), num(top), num(left), num(top + height - 1), str(title), str("*"), columns,
                           arrayOf({num(1), num(1), num(items)}));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  const Value r = popupWindow(rt, w);
  const int i = w.current();
  // The range check turns Enter on an empty list into 0, the same answer as Esc.
  return r.isLogical() && r.asBool() && i >= 1 && i <= items ? i : 0;
}

void registerListWindows(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // A call without a valid window works on the active one, so key blocks can call the movements
  // with no argument.
  auto win = [](Runtime& rt, const Value& v) {
    Window w(v);
    return w.valid() ? w : activeWindow(rt);
  };
  reg("Z_NEWLCOLUMN", [](Runtime& rt, Args& a) { return newLColumn(rt, a[0], a[1], a[2]); });
  // The fifth script argument, a[4], is passed over, so the title is the sixth; Z_FBROWSE does the
  // same.
  reg("Z_NEWLISTWINDOW",
      [](Runtime& rt, Args& a) { return newListWindow(rt, a[0], a[1], a[2], a[3], a[5], a[6], a[7], a[8]).value(); });
  reg("RUNLISTWINDOW", [](Runtime& rt, Args& a) { return runListWindow(rt, Window(a[0])); });
  reg("ZL_CREATE", [](Runtime& rt, Args& a) {
    createList(rt, Window(a[0]));
    return Value();
  });
  reg("ZL_FRAME", [](Runtime& rt, Args& a) {
    drawListFrame(rt, Window(a[0]), a.str(2));
    return Value();
  });
  reg("ZL_REFRALL", [win](Runtime& rt, Args& a) {
    zlRefreshAll(rt, win(rt, a[0]));
    return Value();
  });
  reg("ZL_UP", [win](Runtime& rt, Args& a) { return Value::logical(zlUp(rt, win(rt, a[0]))); });
  reg("ZL_DOWN", [win](Runtime& rt, Args& a) { return Value::logical(zlDown(rt, win(rt, a[0]))); });
  reg("ZL_HOME", [win](Runtime& rt, Args& a) { return Value::logical(zlHome(rt, win(rt, a[0]))); });
  reg("ZL_END", [win](Runtime& rt, Args& a) { return Value::logical(zlEnd(rt, win(rt, a[0]))); });
  reg("ZL_PGUP", [win](Runtime& rt, Args& a) { return Value::logical(zlPgUp(rt, win(rt, a[0]))); });
  reg("ZL_PGDN", [win](Runtime& rt, Args& a) { return Value::logical(zlPgDn(rt, win(rt, a[0]))); });
  reg("Z_LWINHELP", [](Runtime& rt, Args&) {
    Window w = activeWindow(rt);
    // The key block passes no window, so the active one is used, and it must be of kind 'l' to
    // have this help.
    if (w.valid() && w.kind() == 'l')
      listWindowHelp(rt, w);
    else
      beepKey(rt);
    return Value();
  });
  reg("Z_FBROWSE",
      [](Runtime& rt, Args& a) { return Value::logical(fBrowse(rt, a[0], a[1], a[2], a[3], a[5], a[6], a[7])); });
  // A short form with fixed type and palette and no title: the arguments are top, left, bottom and
  // columns.
  reg("Z_DBFBROWSE", [](Runtime& rt, Args& a) {
    return Value::logical(fBrowse(rt, str("-O"), a[0], a[1], a[2], Value(), str("*"), a[3]));
  });
  reg("ZFB_EDIT", [](Runtime& rt, Args&) {
    Browses& all = rt.state<Browses>();
    if (all.stack.empty()) return Value();
    std::shared_ptr<Browse> b = all.stack.back();
    Window active = activeWindow(rt);
    // While another window is active, such as the edit form itself, the key does nothing, so a
    // second form can't open over the first.
    if (active.valid() && !active.same(b->table)) return Value();
    editRow(rt, *b);
    return Value();
  });
}

}  // namespace frame
