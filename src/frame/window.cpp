/*
 * Runs text windows kept as script arrays through a life cycle: creation saves the screen below
 * and draws, activation gives a window frame colours, bottom row and cursor, deactivation notes
 * these for the next time, and destruction puts the screen back. The shared per-runtime state
 * holds the one active window, the current one (chained to its predecessor by the record), the
 * palettes and the open dialogs. Compositions for pop-ups, begin/end pairs and multi-window
 * dialogs deactivate the window before them, run these steps in order and bring that window back,
 * also after an error. Palettes, mouse settings, the bottom row, dragging and the script routines
 * complete it.
 */
#include "frame/window.h"

#include "frame/records.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include "console/keys.h"
#include "console/screen.h"
#include "dbf/table.h"
#include "frame/console_ui.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/repaint.h"
#include "frame/screen_glue.h"
#include "xbase/compiler.h"
#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xbase/convert.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

// The order matters: drawFrame takes the second character for the right end of the title line and
// the fourth for its left end.
constexpr std::string_view kActiveJoints = "\xC2\xB4\xC1\xC3";  // ┬ ┤ ┴ ├
constexpr std::string_view kDoubleJoints = "\xD2\xB5\xD0\xC6";
constexpr char kLine = '\xC4';

using PaletteRec = std::array<std::string, 13>;

// What a composition puts back when no window was active before it: the
// bottom row and the colours (an active window restores its own).
struct Before {
  // Tells a real snapshot from a default one: comeBack puts the other fields back only when this
  // is true.
  bool none = false;
  std::string bottom;
  int palette = 0, colour = 2;
};

// One begWindow still waiting for its endWindow. The last entry must match the windows given to
// endWindow; prev and before are what comeBack needs afterwards.
struct Pair {
  Value w, bg, prev;
  Before before;
};

// The state of one runtime. Window records are held as values, so scripts and this state work on
// the same arrays.
struct WindowSystem {
  // NIL while no window is active. activateWindow refuses a second one, so a composition has to
  // deactivate the old window first.
  Value active;
  // The window created last, which need not be active. Its Previous item leads to the one before
  // it; destroyWindow and a deactivation with back step down that chain.
  Value current;
  std::vector<Value> created;  // on the screen, in the order they were created
  std::vector<Pair> pairs;
  // The window lists of the multiWindow calls in progress, innermost last.
  std::vector<Value> dialogs;
  std::vector<PaletteRec> palettes;
  // Counted from 1; 0 means that no palette is loaded, and colours then fall back to a fixed
  // string.
  int palette = 0;
  int colour = 2;
  // Empty until the mouse is first asked about; mouseUsed then fills it from the environment.
  std::optional<bool> mouseSetting;
  bool leftDown = false;
  // -1 until BOX_SD is read, then 0 or 1.
  int boxSd = -1;
  // Compiled blocks by their source text, so the standard actions put into each new window record
  // are compiled once.
  std::unordered_map<std::string, Value> blocks;
};

WindowSystem& ws(Runtime& rt) { return rt.state<WindowSystem>(); }

using Batch = con::DispBatch;

// Calls the block stored in one item of the record with the window as first argument and extra
// after it. An item that is no block is an action left out and answers NIL.
Value evalAction(Runtime& rt, const Window& w, size_t element, xb::Values extra = {}) {
  const Value& b = w.get(element);
  if (!b.isBlock()) return Value();
  xb::Values args{w.value()};
  for (auto& e : extra) args.push_back(e);
  return rt.evalBlock(b, std::move(args));
}

// The environment is read at the first call and the answer kept, so a later change of BOX_SD has
// no effect in this runtime.
std::string inactiveJoints(Runtime& rt) {
  WindowSystem& s = ws(rt);
  if (s.boxSd < 0) {
    const char* v = std::getenv("BOX_SD");
    s.boxSd = v && xb::upper(xb::alltrim(v)) == "ON" ? 1 : 0;
  }
  return std::string(s.boxSd ? kDoubleJoints : kActiveJoints);
}

// Paints through the frame action of the record, so a window with its own block draws its own
// border. The colour index is switched around the call because drawFrame paints in the current
// colour.
void runFrame(Runtime& rt, const Window& w, bool active) {
  if (!w.framed()) return;
  int old = setColourIndex(rt, active ? paletteItem::ActBorder : paletteItem::Border);
  evalAction(rt, w, winItem::FrameAction,
             {str(std::string(con::kFrameSingle)), str(active ? std::string(kActiveJoints) : inactiveJoints(rt)),
              Value::logical(active)});
  setColourIndex(rt, old);
}

struct Rect {
  int top, left, bottom, right;
};

// A window of type 'O' also covers one row below and one column to the right, so these must be
// saved with it. With a last column of 79, a window ending at column 78 is widened to 79, while
// one ending at 79 keeps its own rectangle.
Rect areaOf(Runtime& rt, const Window& w) {
  Rect r{w.top(), w.left(), w.bottom(), w.right()};
  if (w.hasType('O') && r.right <= console(rt).maxcol() - 1) {
    ++r.bottom;
    ++r.right;
  }
  return r;
}

// The corners are stored beside the image, so restoreArea puts it back where it was taken even
// after the coordinates of the window have changed.
void saveArea(Runtime& rt, const Window& w) {
  Rect r = areaOf(rt, w);
  w.set(winItem::SavedArea, arrayOf({num(r.top), num(r.left), num(r.bottom), num(r.right),
                                     str(console(rt).savescreen(r.top, r.left, r.bottom, r.right))}));
}

// Does nothing while no area is saved, as before creation or after destruction.
void restoreArea(Runtime& rt, const Window& w) {
  const Value& a = w.get(winItem::SavedArea);
  if (!a.isArray() || a.arrayPtr()->items.size() < 5) return;
  using namespace savedArea;
  console(rt).restscreen(intOf(element(a, Top)), intOf(element(a, Left)), intOf(element(a, Bottom)),
                         intOf(element(a, Right)), element(a, Screen).asString());
}

// A zone is switched off only by an explicit .F. in its flag; a NIL flag counts as on.
// activateWindow uses this to choose between painting zones and a plain bottom row.
bool hasActiveStatusZones(Runtime& rt, const Window& w) {
  for (auto& z : w.zones().arrayPtr()->items)
    if (isStatusZone(rt, z) && z.arrayPtr()->items.size() >= zoneRec::Active &&
        !(z.arrayPtr()->items[zoneRec::Active - 1].isLogical() && !z.arrayPtr()->items[zoneRec::Active - 1].asBool()))
      return true;
  return false;
}

std::vector<Window> windowList(const Value& a) {
  std::vector<Window> out;
  if (a.isArray())
    for (auto& v : a.arrayPtr()->items) out.emplace_back(v);
  return out;
}

bool pointIn(int r, int c, int top, int left, int bottom, int right) {
  return r >= top && r <= bottom && c >= left && c <= right;
}

// Restores the previous window after a composition, or the bottom row
// when there was none.
void comeBack(Runtime& rt, const Window& prev, const Before& before) {
  // The previous window is reactivated only if it still waits inactive and nothing else became
  // active: an action run meanwhile may have destroyed it or activated another, and activateWindow
  // would refuse in both cases.
  if (prev.valid() && prev.state() == kWinInactive && !activeWindow(rt).valid()) {
    activateWindow(rt, prev);
  } else if (before.none) {
    restoreBottom(rt, before.bottom);
    setPalette(rt, before.palette);
    setColourIndex(rt, before.colour);
  }
}

// Call it after the deactivation that returned prev. With a previous window nothing needs saving,
// since activateWindow brings back its palette, colour and bottom row.
Before stateBefore(Runtime& rt, const Window& prev) {
  if (prev.valid()) return {};
  return Before{true, saveBottom(rt), ws(rt).palette, ws(rt).colour};
}

// Undoes what a composition opened when an error or BREAK leaves it.
void unwind(Runtime& rt, const std::vector<Window>& opened) {
  // Errors raised while cleaning up are swallowed so that the caller can rethrow the one that
  // started the unwinding.
  try {
    Window a = activeWindow(rt);
    // Backwards, because a later window saved a screen that already showed the earlier ones;
    // restoring in creation order would paint them back.
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
      // The background window is optional and arrives here as an invalid one.
      if (!it->valid()) continue;
      if (a.valid() && a.same(*it)) {
        deactivateWindow(rt, true, true);
        a = Window();
      }
      if (it->state() == kWinInactive) destroyWindow(rt, *it);
    }
  } catch (...) {}
}

// What creation draws: the area cleared, the frame, the title with its
// line, the client origin, then the create action.
void drawCreated(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  // A window of kind 's' is not cleared here: its standard create action fills the rows itself.
  if (w.kind() != 's') c.scroll(w.top(), w.left(), w.bottom(), w.right());
  runFrame(rt, w, false);

  // Follows the first free client row. For a framed window at top 5 the title goes to row 6, its
  // line to row 7, and the origin ends at row 8; without a title the origin is row 6. The line
  // must stay at top + 2, where drawFrame sets its joints.
  int row = w.framed() ? w.top() + 1 : w.top();
  int col = w.framed() ? w.left() + 1 : w.left();
  int width = w.framed() ? w.right() - w.left() - 1 : w.right() - w.left() + 1;
  if (titled(w) && w.kind() != 's' && width > 0) {
    std::string t = w.get(winItem::Title).asString().substr(0, size_t(width));
    // The title was cut to the width before, so the offset is not negative: 20 characters in 38
    // columns start 9 columns in.
    sayAt(rt, row, col + (width - (int)t.size()) / 2, t, paletteItem::Title);
    ++row;
    if (w.framed()) {
      sayAt(rt, row, col, std::string(size_t(width), kLine), paletteItem::Border);
      ++row;
    }
  }
  // Stored before the create action runs, so that the action can place its content from the
  // origin.
  w.set(winItem::OriginRow, num(row));
  w.set(winItem::OriginCol, num(col));

  evalAction(rt, w, winItem::CreateAction);
}

}  // namespace

void sayAt(Runtime& rt, int row, int col, std::string_view text, int colour) {
  console(rt).say(row, col, text, attrOf(rt, colour));
}

// ------------------------------------------------------------ the record

bool Window::isWindow(const Value& v) { return v.isArray() && v.arrayPtr()->items.size() >= winItem::Count; }

// Items count from 1. An invalid window or an index outside the record gives a shared NIL, so
// callers can test the type of the result without checking the window first.
const Value& Window::get(size_t i) const {
  static const Value nil;
  if (!valid() || i < 1 || i > v_.arrayPtr()->items.size()) return nil;
  return v_.arrayPtr()->items[i - 1];
}

// Changes the array behind the handle and not the handle, hence const. An index outside the record
// is ignored; the array does not grow.
void Window::set(size_t i, Value v) const {
  if (valid() && i >= 1 && i <= v_.arrayPtr()->items.size()) v_.arrayPtr()->items[i - 1] = std::move(v);
}

std::string Window::type() const {
  const Value& t = get(winItem::Type);
  return t.isString() ? t.asString() : std::string();
}

// The first letter of the type that is in the list, so flags may stand before it: "Hf" gives 'f'.
// Case counts, and 0 means the type holds no kind letter.
char Window::kind() const {
  for (char c : type())
    if (std::string_view("sbptfgomleTv").find(c) != std::string_view::npos) return c;
  return 0;
}

int Window::num(size_t i, int def) const {
  const Value& v = get(i);
  return v.isNumber() ? (int)v.asInt() : def;
}

// Stores an empty array when the item is not one yet, so that what callers add to the result stays
// in the record.
Value Window::list(size_t i) const {
  if (!get(i).isArray()) set(i, Value::newArray());
  return get(i);
}

std::string Window::marker() const {
  const Value& m = get(winItem::MouseMarker);
  return m.isString() ? m.asString() : std::string();
}

// The first element of the selection, or 1 when the selection is no array, is empty, or holds no
// number there.
int Window::current() const {
  const Value& s = get(winItem::Selection);
  if (s.isArray() && !s.arrayPtr()->items.empty() && s.arrayPtr()->items[0].isNumber())
    return (int)s.arrayPtr()->items[0].asInt();
  return 1;
}

// Writes just the first element and leaves the rest of the selection alone; a selection that is
// not an array is replaced.
void Window::setCurrent(int n) const {
  if (!get(winItem::Selection).isArray()) set(winItem::Selection, Value::newArray());
  auto& it = get(winItem::Selection).arrayPtr()->items;
  if (it.empty()) it.resize(1);
  it[0] = Value::integer(n);
}

// The text is the key of the cache, so equal texts share one block. A text that fails to compile
// throws before it is stored.
Value block(Runtime& rt, const std::string& text) {
  auto& cache = ws(rt).blocks;
  auto it = cache.find(text);
  if (it != cache.end()) return it->second;
  Value b = xb::compileBlock(rt, text);
  cache.emplace(text, b);
  return b;
}

// Fills the record and draws nothing; the window stays in the new state until createWindow.
Window newWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                 const Value& right, const Value& title, const Value& palette, const Value& items,
                 const Value& selection, const Value& run) {
  Window w(Value::newArray(winItem::Count));
  std::string t = type.isString() ? type.asString() : std::string();
  w.set(winItem::Type, str(t));
  w.set(winItem::Top, top);
  w.set(winItem::Left, left);
  w.set(winItem::Bottom, bottom);
  w.set(winItem::Right, right);
  w.set(winItem::Title, title);
  Value p = palette;
  if (p.isNil()) {
    // Without a palette the type letters choose one, 'H' before 'W' before 'E', so a type with
    // both 'H' and 'E' gets the help palette.
    if (t.find('H') != std::string::npos)
      p = str("HELP");
    else if (t.find('W') != std::string::npos)
      p = str("WARNING");
    else if (t.find('E') != std::string::npos)
      p = str("ERROR");
  }
  // Still a name, a number or NIL. createWindow turns it into a palette number, because a free
  // choice depends on the window current at that moment.
  w.set(winItem::Palette, p);
  w.set(winItem::ColourIndex, num(2));
  w.set(winItem::Cursor, num(0));
  w.set(winItem::ExitKeys, Value::newArray());
  w.set(winItem::FuncKeys, Value::newArray());
  w.set(winItem::Items, items);
  w.set(winItem::Selection, selection);
  w.set(winItem::RunAction, run);
  w.set(winItem::State, num(kWinNew));
  // The default border calls drawFrame through ZW_FRAME; a caller may put another block into this
  // item.
  w.set(winItem::FrameAction, block(rt, "{|w,f,j,a| ZW_FRAME(w,f,j,a)}"));
  w.set(winItem::MouseMarker, str(""));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Abandonare", block(rt, "{|| .F.}")));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZW_HELPKEYS()}")));
  return w;
}

// A full-width window of kind 's', serving as background. With a last row of 24 it defaults to
// rows 1 to 23, leaving row 0 for the title and row 24 for the bottom row.
Window newScreen(Runtime& rt, const Value& type, const Value& top, const Value& bottom, const Value& title,
                 const Value& palette, const Value& items) {
  con::Console& c = console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  // Put in front so that kind() finds this letter before other kind letters in the type.
  if (t.find('s') == std::string::npos) t = "s" + t;
  Value fill = str(" "), head = title;
  const Value& given = element(items, screenItem::Fill);
  if (given.isString() && !given.asString().empty()) fill = str(given.asString().substr(0, 1));
  // A title among the items takes precedence over the title argument.
  if (!element(items, screenItem::Title).isNil()) head = element(items, screenItem::Title);
  // The window gets no title of its own; fill and title travel as items, from which
  // ZW_SCREENCREATE paints the title into row 0, outside the window.
  Window w =
      newWindow(rt, str(t), top.isNumber() ? top : num(1), num(0), bottom.isNumber() ? bottom : num(c.maxrow() - 1),
                num(c.maxcol()), Value(), palette, arrayOf({fill, head}), Value(), Value());
  // Without a block runFrame has nothing to evaluate, so no border is painted.
  w.set(winItem::FrameAction, Value());
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_SCREENCREATE(w)}"));
  w.set(winItem::DestroyAction, block(rt, "{|w| ZW_SCREENDESTROY(w)}"));
  return w;
}

// ------------------------------------------------------------ life cycle

Window activeWindow(Runtime& rt) { return Window(ws(rt).active); }
Window currentWindow(Runtime& rt) { return Window(ws(rt).current); }

// For routines that make sense only inside an active window, such as those counting rows from its
// origin.
Window needActive(Runtime& rt) {
  Window w = activeWindow(rt);
  if (!w.valid()) zEnd(rt, 2, "Nu exista fereastra activa !");
  return w;
}

void createWindow(Runtime& rt, const Window& w) {
  if (!w.valid() || w.state() != kWinNew) zEnd(rt, 2, "Fereastra este deja creata !");
  WindowSystem& s = ws(rt);
  con::Console& c = console(rt);
  Batch batch(c);
  // A window with a signal drops the keys typed before it is seen, once: one
  // typed while it is drawn or its tone sounds answers it.
  if (w.hasType('W') || w.hasType('E')) c.clear_typeahead();
  std::string device = rt.settings.device;
  // The actions below must paint on the screen even if the caller has directed output elsewhere;
  // the device comes back at the end.
  rt.settings.device = "SCREEN";
  int cursor = zSetCursor(rt, 0);
  int palette = s.palette, colour = s.colour;
  // Links the window to the one current until now, which becomes current again when this one goes.
  w.set(winItem::Previous, s.current);
  w.set(winItem::LastKey, Value());
  w.set(winItem::Stable, Value());
  w.set(winItem::Device, Value());

  const Value& p = w.get(winItem::Palette);
  // A given number is held within 1 to the palette count, or becomes 0 when none is loaded: lower
  // and upper limit are then both 0.
  int n =
      p.isNumber() ? std::clamp((int)p.asInt(), std::min(1, paletteCount(rt)), paletteCount(rt)) : paletteNumber(rt, p);
  w.set(winItem::PaletteNo, num(n));
  // Must follow the palette choice above: paletteNumber starts its search from the palette of the
  // current window, which has to be the old one for the new window to differ from it.
  s.current = w.value();
  setPalette(rt, n);
  setColourIndex(rt, 2);

  // Runs before the area is saved, so this action can still set the coordinates of the window.
  evalAction(rt, w, winItem::BeforeCreate);
  // Has to come before the drawing, or the saved image would hold the window itself.
  saveArea(rt, w);
  s.created.push_back(w.value());
  drawCreated(rt, w);
  // Creation leaves palette, colour, cursor and device as found; the window gets its own on
  // activation.
  setPalette(rt, palette);
  setColourIndex(rt, colour);
  zSetCursor(rt, cursor);
  rt.settings.device = device;
  // Last step: until the window is drawn, activateWindow and destroyWindow refuse it.
  w.set(winItem::State, num(kWinInactive));
}

void activateWindow(Runtime& rt, const Window& w) {
  if (!w.valid() || w.state() != kWinInactive) zEnd(rt, 2, "Fereastra nu poate fi activata !");
  WindowSystem& s = ws(rt);
  // Two active windows would both claim the cursor, the colours and the bottom row, so the caller
  // must deactivate first.
  if (Window(s.active).valid()) zEnd(rt, 2, "Exista deja o fereastra activa !");
  if (w.kind() == 's') zEnd(rt, 2, "Fereastra de tip ECRAN nu poate fi activata !");
  con::Console& c = console(rt);
  {
    Batch batch(c);
    // Set before the frame and the activate action, so that routines called from them find this
    // window through needActive.
    s.active = w.value();
    w.set(winItem::State, num(kWinActive));
    setPalette(rt, w.paletteNo());
    setColourIndex(rt, w.colourIndex());
    // The '-' in the type keeps the border as creation drew it, here and in deactivateWindow.
    if (!w.hasType('-')) runFrame(rt, w, true);
    // The bottom row has three sources, tried in this order: clickable zones when the mouse is in
    // use, the image saved by the last deactivation, and the plain text set before the first
    // activation. Deactivation replaces that text with the image.
    const Value& status = w.get(winItem::StatusLine);
    if (mouseUsed(rt) && hasActiveStatusZones(rt, w))
      paintStatusZones(rt, w.zones());
    else if (element(status, savedStatus::Bottom).isString())
      restoreBottom(rt, element(status, savedStatus::Bottom).asString());
    else if (status.isString())
      bottomLine(rt, status.asString(), paletteItem::Help);
    evalAction(rt, w, winItem::ActivateAction);
    int shape = w.cursorShape();
    // Insert mode follows the cursor shape kept in the record: 2 turns it on, 1 turns it off,
    // other shapes leave it alone.
    if (shape == 2) rt.settings.insert = true;
    if (shape == 1) rt.settings.insert = false;
    zSetCursor(rt, shape);
    // After the activate action, which may have moved the cursor; a window with a hidden cursor or
    // without a saved position is left where the action ended.
    if (shape != 0 && w.get(winItem::SavedRow).isNumber() && w.get(winItem::SavedCol).isNumber())
      c.setpos((int)w.get(winItem::SavedRow).asInt(), (int)w.get(winItem::SavedCol).asInt());
    // Noted at the first activation and kept until destruction. A deactivation with back selects
    // this device again.
    if (w.get(winItem::Device).isNil()) w.set(winItem::Device, str(rt.settings.device));
  }
  // The batch of drawing ends with the block above, so the window is on the screen when its tone
  // sounds.
  if (w.hasType('W')) beepWarning(rt);
  if (w.hasType('E')) beepError(rt);
}

Value runWindow(Runtime& rt) {
  Window w = needActive(rt);
  return evalAction(rt, w, winItem::RunAction);
}

// Returns the window that was active, or an invalid one when there was none, so compositions can
// call it without asking first. With back the current window steps to the previous one; without it
// this window stays current, ready to be activated again.
Window deactivateWindow(Runtime& rt, bool back, bool noWait) {
  WindowSystem& s = ws(rt);
  Window w(s.active);
  if (!w.valid()) return Window();
  con::Console& c = console(rt);
  Batch batch(c);
  // Runs while the window is still active and before cursor and colour are noted, so what the
  // action changes there is kept for the next activation.
  evalAction(rt, w, winItem::DeactivateAction);
  w.set(winItem::ColourIndex, num(s.colour));
  w.set(winItem::Cursor, num(c.setcursor()));
  w.set(winItem::SavedRow, num(c.row()));
  w.set(winItem::SavedCol, num(c.col()));
  if (!w.hasType('-')) runFrame(rt, w, false);
  // Must be taken before the waiting text below overwrites the row.
  w.set(winItem::StatusLine, arrayOf({str(saveBottom(rt))}));
  if (!noWait) {
    // An installation can set its own text in this variable; anything but a string gives the
    // built-in one.
    Value m = rt.getVarOr("Z_MESWAIT");
    bottomLine(rt, m.isString() ? m.asString() : "Asteptati !", paletteItem::Help);
  }
  w.set(winItem::State, num(kWinInactive));
  s.active = Value();
  if (back) {
    s.current = w.get(winItem::Previous);
    if (w.get(winItem::Device).isString()) rt.settings.device = w.get(winItem::Device).asString();
  }
  zSetCursor(rt, 0);
  return w;
}

// Without a valid window it takes the current one. The window must be inactive: an active one has
// to be deactivated first.
void destroyWindow(Runtime& rt, const Window& given) {
  WindowSystem& s = ws(rt);
  Window w = given.valid() ? given : Window(s.current);
  if (!w.valid() || w.state() != kWinInactive) zEnd(rt, 2, "Fereastra nu poate fi distrusa !");
  Batch batch(console(rt));
  // Back to new, so the same record can be created again later.
  w.set(winItem::State, num(kWinNew));
  // The action comes before the saved area is put back, so whatever it still paints inside the
  // window is covered again.
  evalAction(rt, w, winItem::DestroyAction);
  restoreArea(rt, w);
  // Compares the arrays by identity: two windows with equal contents remain different windows.
  std::erase_if(s.created, [&](const Value& v) { return v.identical(w.value()); });
  // These items belong to one life on the screen. Left in place, a window created again would
  // start with the old cursor position, device and bottom row.
  for (size_t i : {winItem::SavedRow, winItem::SavedCol, winItem::Device, winItem::SavedArea, winItem::StatusLine})
    w.set(i, Value());
  // A window that is gone cannot stay current.
  if (Window(s.current).same(w)) s.current = w.get(winItem::Previous);
  // Nor keep the one before it: created again, two windows would name each other and never be freed.
  w.set(winItem::Previous, Value());
}

// ------------------------------------------------------------ compositions

namespace {
// Left 10 and right 49 give 38 columns with a frame and 40 without.
int clientWidth(const Window& w) { return w.framed() ? w.right() - w.left() - 1 : w.right() - w.left() + 1; }
}  // namespace

// Uses three rows: the line above the origin for the upper joints, the origin row for the
// headings, the next for a line with the lower joints. Column positions count from the client
// origin, with the separator one place before: at origin column 11, position 12 puts the separator
// in column 22 and the heading in column 23.
void drawColumnHeadings(Runtime& rt, const Window& w, const std::vector<HeadingColumn>& cols) {
  con::Console& c = console(rt);
  const con::Attr border = attrOf(rt, paletteItem::Border), bright = attrOf(rt, paletteItem::Bright);
  // Kept at 0 or more, since a negative width turned into a string length would become huge.
  const int col0 = w.originCol(), row = w.originRow(), width = std::max(0, clientWidth(w));
  c.say(row, col0, std::string(size_t(width), ' '), attrOf(rt, paletteItem::Normal));
  c.say(row + 1, col0, std::string(size_t(width), box::HLine), border);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int sep = cols[i].pos - 1;
    // The first column has no separator, and one outside the client width would hit the frame.
    if (i > 0 && sep >= 0 && sep < width) {
      c.say(row - 1, col0 + sep, std::string(1, box::TeeDown), border);
      c.say(row, col0 + sep, std::string(1, box::VLine), border);
      c.say(row + 1, col0 + sep, std::string(1, box::TeeUp), border);
    }
    // A heading is cut at the client edge: position 30 in 38 columns leaves 8 characters.
    if (cols[i].pos < width)
      c.say(row, col0 + cols[i].pos, cols[i].heading.substr(0, size_t(width - cols[i].pos)), bright);
  }
}

// Painting the border again wipes the joints lying on it; this puts them back in the current
// colour, so they match an active or inactive frame.
void drawHeadingJoints(Runtime& rt, const Window& w, const std::vector<HeadingColumn>& cols) {
  // Before the client origin is known there is no heading line yet.
  if (!w.framed() || !w.get(winItem::OriginRow).isNumber()) return;
  con::Console& c = console(rt);
  const con::Attr a = c.colour();
  c.say(w.originRow() + 1, w.left(), std::string(1, box::TeeRight), a);
  c.say(w.originRow() + 1, w.right(), std::string(1, box::TeeLeft), a);
  // With a title the upper joints lie on the title line, inside the border, and painting the
  // border does not touch them.
  if (titled(w)) return;
  const int width = clientWidth(w);
  for (size_t i = 1; i < cols.size(); ++i)
    if (cols[i].pos - 1 >= 0 && cols[i].pos - 1 < width)
      c.say(w.top(), w.originCol() + cols[i].pos - 1, std::string(1, box::TeeDown), a);
}

// Gives a window its colours for the life of this object. If nothing is active the window is
// really activated; if another window is, only palette and colour are swapped; a window that is
// already active or not yet created is left alone.
Activation::Activation(Runtime& rt, const Window& w) : rt_(rt) {
  if (w.state() == kWinInactive && !activeWindow(rt).valid()) {
    activateWindow(rt, w);
    active_ = true;
  } else if (w.state() == kWinInactive) {
    palette_ = setPalette(rt, w.paletteNo());
    colour_ = setColourIndex(rt, paletteItem::Normal);
    swapped_ = true;
  }
}

// Undoes exactly what the constructor did. The deactivation goes without back, so the window stays
// current.
Activation::~Activation() {
  if (active_) deactivateWindow(rt_, false, true);
  if (swapped_) {
    setPalette(rt_, palette_);
    setColourIndex(rt_, colour_);
  }
}

// The whole life of a window in one call: the previous window steps aside, the background and the
// window are created, run and destroyed in reverse order, and the previous one returns. The result
// is that of the run action.
Value popupWindow(Runtime& rt, const Window& w, const Window& bg, bool announceWait) {
  Window prev = deactivateWindow(rt, false, !announceWait);
  Before before = stateBefore(rt, prev);
  Value r;
  try {
    if (bg.valid()) createWindow(rt, bg);
    createWindow(rt, w);
    activateWindow(rt, w);
    r = runWindow(rt);
    deactivateWindow(rt, true, true);
    destroyWindow(rt, w);
    if (bg.valid()) destroyWindow(rt, bg);
  } catch (xb::ProgramExit&) {
    // The program is ending, so no window action is run on the way out.
    throw;
  } catch (...) {
    // Listed in creation order; unwind walks it backwards. The error goes on to the caller after
    // the previous window is back.
    unwind(rt, {bg, w});
    comeBack(rt, prev, before);
    throw;
  }
  comeBack(rt, prev, before);
  return r;
}

// The first half of popupWindow, for a caller that works in the window itself. Calls nest, and
// each needs an endWindow with the same two windows.
void begWindow(Runtime& rt, const Window& w, const Window& bg) {
  Window prev = deactivateWindow(rt);
  // prev is already deactivated here, as stateBefore requires.
  ws(rt).pairs.push_back(Pair{w.value(), bg.value(), prev.value(), stateBefore(rt, prev)});
  if (bg.valid()) createWindow(rt, bg);
  createWindow(rt, w);
  activateWindow(rt, w);
}

void endWindow(Runtime& rt, const Window& w, const Window& bg) {
  auto& pairs = ws(rt).pairs;
  // Leaving out the background in both calls also counts as a match.
  auto sameOrBothNone = [](const Value& a, const Window& b) {
    return Window(a).valid() ? Window(a).same(b) : !b.valid();
  };
  if (pairs.empty() || !Window(pairs.back().w).same(w) || !sameOrBothNone(pairs.back().bg, bg))
    zEnd(rt, 2, "Secventa z_BegWindow, z_EndWindow eronata !");
  // Copied before the entry is removed, because comeBack still needs it after the actions below
  // have run.
  Pair p = pairs.back();
  pairs.pop_back();
  // The caller may already have deactivated or destroyed the windows, so each step is taken only
  // if the state still asks for it.
  if (activeWindow(rt).same(w)) deactivateWindow(rt, true, true);
  if (w.state() == kWinInactive) destroyWindow(rt, w);
  if (bg.valid() && bg.state() == kWinInactive) destroyWindow(rt, bg);
  comeBack(rt, Window(p.prev), p.before);
}

// Runs a window that was created earlier and leaves it on the screen, inactive, so it can be run
// again. The caller destroys it.
Value execWindow(Runtime& rt, const Window& w) {
  Window prev = deactivateWindow(rt);
  Before before = stateBefore(rt, prev);
  activateWindow(rt, w);
  Value r = runWindow(rt);
  deactivateWindow(rt);
  comeBack(rt, prev, before);
  return r;
}

// Looks through nested dialogs too, not just the innermost.
bool inMultiWindow(Runtime& rt, const Window& w) {
  for (auto& d : ws(rt).dialogs)
    for (auto& x : windowList(d))
      if (x.same(w)) return true;
  return false;
}

// Creates the windows of the list together and runs them one at a time; the last key of each run
// decides which comes next or whether the dialog ends. start counts from 1. onEnd, when a block,
// receives the number of the last window and its result, and its answer becomes the result.
Value multiWindow(Runtime& rt, const Value& windows, const Window& bg, int start, const Value& onEnd) {
  WindowSystem& s = ws(rt);
  std::vector<Window> list = windowList(windows);
  const int n = (int)list.size();
  // From here windowUnderPointer and inMultiWindow can find the dialog; finish removes it.
  s.dialogs.push_back(windows);
  Window prev = deactivateWindow(rt);
  Before before = stateBefore(rt, prev);
  struct Added {
    std::vector<int> codes;
  };
  // The exit keys this call adds, by window, so that finish resets them and leaves the keys a
  // window brought along.
  std::vector<Added> added(static_cast<size_t>(n), Added{});
  // Type 'I' windows are shown but not run.
  auto skipped = [&](int i) { return list[size_t(i)].hasType('I'); };
  auto finish = [&](const Value& result) {
    // Last created, first destroyed: each gives back the screen it covered.
    for (int i = n - 1; i >= 0; --i) {
      Window& w = list[size_t(i)];
      if (activeWindow(rt).same(w)) deactivateWindow(rt, false, true);
      if (w.state() == kWinInactive) destroyWindow(rt, w);
      for (int code : added[size_t(i)].codes) setKey(w.exitKeys(), newKey(code, "", Value()));
    }
    if (bg.valid() && bg.state() == kWinInactive) destroyWindow(rt, bg);
    s.dialogs.pop_back();
    comeBack(rt, prev, before);
    return result;
  };
  // Window number 0 tells onEnd that nothing was run.
  if (n == 0) return finish(onEnd.isBlock() ? rt.evalBlock(onEnd, {num(0), Value()}) : Value());
  try {
    if (bg.valid()) createWindow(rt, bg);
    // The number of windows that can be run: with one alone, Tab and Shift Tab have nowhere to go
    // and are not added.
    int movable = 0;
    for (int i = 0; i < n; ++i) movable += skipped(i) ? 0 : 1;
    Value yes = block(rt, "{|| .T.}");
    for (int i = 0; i < n; ++i) {
      Window& w = list[size_t(i)];
      auto add = [&](int code, const char* help) {
        // A key the window already handles keeps its own action and is not noted for removal.
        if (!findKey(w.exitKeys(), code).isNil()) return;
        setKey(w.exitKeys(), newKey(code, help, yes));
        added[size_t(i)].codes.push_back(code);
      };
      if (movable > 1) {
        if (w.kind() != 'e') add(key::Tab, "Tab        - Salt la fereastra urmatoare");
        add(key::ShiftTab, "Shift Tab  - Salt la fereastra precedenta");
      }
      // Clicks must end the run even with a single window, because the loop below decides what a
      // click elsewhere means.
      add(key::LeftDown, "");
      add(key::LeftDouble, "");
      createWindow(rt, w);
    }
    // Finds the next window that can be run. Of three windows, a step of 1 from index 2 gives 0
    // with wrap and -1 without; a step of -1 from 0 gives 2. With wrap the search may come round
    // to from itself, when no other window can be run.
    auto nextFrom = [&](int from, int step, bool wrap) {
      for (int k = 1; k <= n; ++k) {
        int j = from + step * k;
        if (!wrap && (j < 0 || j >= n)) return -1;
        j = ((j % n) + n) % n;
        if (!skipped(j)) return j;
      }
      return -1;
    };
    // Forced into the list: a start of 9 with three windows becomes index 2.
    int cur = std::clamp(start, 1, n) - 1;
    if (skipped(cur)) cur = nextFrom(cur, 1, true);
    // Every window is of type 'I', so the dialog ends like an empty one.
    if (cur < 0) return finish(onEnd.isBlock() ? rt.evalBlock(onEnd, {num(0), Value()}) : Value());

    con::Console& c = console(rt);
    Value result;
    for (;;) {
      Window w = list[size_t(cur)];
      activateWindow(rt, w);
      // A table window waiting beside the active one shows its rows too.
      for (int i = 0; i < n; ++i) {
        const Window& other = list[size_t(i)];
        const Value& stable = other.get(winItem::Stable);
        if (i != cur && other.kind() == 'f' && !(stable.isLogical() && stable.asBool())) fwStabilize(rt, other, true);
      }
      result = runWindow(rt);
      deactivateWindow(rt);
      // A .F. result ends the dialog whatever key was pressed.
      if (result.isLogical() && !result.asBool()) break;
      const int k = w.lastKey();
      if (k == key::Enter) {
        // Enter goes forward without wrapping, so on the last window that can be run it completes
        // the dialog.
        int j = nextFrom(cur, 1, false);
        if (j < 0) break;
        cur = j;
      } else if (k == key::Tab) {
        int j = nextFrom(cur, 1, true);
        // Coming back to the same window means there is no other to go to, and Tab ends the
        // dialog.
        if (j < 0 || j == cur) break;
        cur = j;
      } else if (k == key::ShiftTab) {
        int j = nextFrom(cur, -1, true);
        if (j >= 0) cur = j;
      } else if (k == key::LeftDown || k == key::LeftDouble) {
        const int r = c.mouse_row(), col = c.mouse_col();
        // The other windows are tried in list order, and the first under the pointer wins. The
        // window just left is judged separately further down.
        int hit = -1;
        for (int i = 0; i < n && hit < 0; ++i)
          if (i != cur && pointerInside(rt, list[size_t(i)])) hit = i;
        if (hit >= 0) {
          Window other = list[size_t(hit)];
          // The close mark of a waiting window ends the whole dialog, even on one of type 'I'.
          if (onCloseMark(rt, other)) break;
          if (!other.hasType('I')) {
            // Hands the click on: the window finds the marker and the click code in its record
            // when it is run next.
            other.set(winItem::MouseMarker, str("A"));
            other.set(winItem::LastKey, num(k));
            // A click on a window of type 'I' does not move the choice; the same window runs
            // again, with a tone unless it is of type 'E'.
            cur = hit;
          } else if (!w.hasType('E')) {
            beepKey(rt);
          }
        } else if (pointIn(r, col, w.top(), w.left(), w.bottom(), w.right())) {
          // Inside the window itself a click in a zone of kind "M" ends the dialog; elsewhere it
          // gives a tone and the window runs again.
          if (zoneUnderPointer(rt, w, "M") > 0) break;
          beepKey(rt);
        } else {
          // A click outside the windows ends the dialog, as does any exit key not handled above.
          break;
        }
      } else {
        break;
      }
    }
    // Evaluated while the windows are still on the screen; finish destroys them afterwards.
    Value r = onEnd.isBlock() ? rt.evalBlock(onEnd, {num(cur + 1), result}) : result;
    return finish(r);
  } catch (xb::ProgramExit&) {
    throw;
  } catch (...) {
    try {
      // A second error during the clean-up is dropped so that the first one reaches the caller.
      finish(Value());
    } catch (...) {}
    throw;
  }
}

// ------------------------------------------------------------ geometry

int wTop(Runtime& rt, int height) { return (int)std::floor((console(rt).maxrow() + 1 - height) / 2.0); }
// Centres and rounds down: 41 columns on a screen of 80 start at 19.
int wLeft(Runtime& rt, int width) { return (int)std::floor((console(rt).maxcol() + 1 - width) / 2.0); }

// Paints in the current colour, which runFrame chooses, and leaves the cursor where it was.
void drawFrame(Runtime& rt, const Window& w, const std::string& jointsIn) {
  con::Console& c = console(rt);
  const int row = c.row(), col = c.col();
  // Fewer than four joints would break the lookups below, so the standard set steps in.
  std::string joints = jointsIn.size() >= 4 ? jointsIn : std::string(kActiveJoints);
  c.dispbox(w.top(), w.left(), w.bottom(), w.right(), con::kFrameSingle, c.colour());
  if (titled(w) && w.kind() != 's' && w.bottom() >= w.top() + 2) {
    c.say(w.top() + 2, w.left(), joints.substr(3, 1), c.colour());
    c.say(w.top() + 2, w.right(), joints.substr(1, 1), c.colour());
  }
  // Sits in the top border beside the corner: with right at 49 it takes columns 46 to 48. The
  // width test keeps it off the left corner.
  if (showsCloseMark(rt, w) && w.right() - w.left() >= 4) c.say(w.top(), w.right() - 3, " X ", c.colour());
  c.setpos(row, col);
}

// ------------------------------------------------------------ palettes

void loadColors(Runtime& rt, const std::string& dir, const std::string& nameIn) {
  // The order is fixed by the colour numbers: field i lands in place i + 1 of the record, and
  // paletteColour reads index n from place n - 1. Moving a name here changes colours throughout.
  static const char* kFields[] = {"NORMAL", "SELECTED", "UNSELECT",  "BRIGHT", "LOCKED",  "BLIND",
                                  "TITLE",  "BORDER",   "ACTBORDER", "HELP",   "WARNING", "ERROR"};
  std::string name(xb::alltrim(nameIn));
  bool ok = false;
  std::vector<PaletteRec> loaded;
  if (!name.empty()) {
    auto exists = [](const std::string& p) {
      struct stat st {};
      return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    };
    // A palette file found under the bare name wins over the general one. dir is joined as it
    // stands, so it must end with its separator.
    std::string local = xb::resolvePath(name + ".DBF"), general = xb::resolvePath(dir + name + ".DBF");
    std::string path = exists(local) ? local : exists(general) ? general : std::string();
    if (!path.empty()) {
      try {
        dbf::Table t(path, dbf::OpenOptions{true, true});
        int fname = t.fieldIndex("NAME"), factive = t.fieldIndex("ACTIVE");
        std::array<int, 12> f{};
        bool fields = factive >= 0;
        // One absent colour field makes the file unusable, as does an absent ACTIVE; NAME may be
        // lacking, and the palettes are then unnamed.
        for (int i = 0; i < 12; ++i) fields = fields && (f[size_t(i)] = t.fieldIndex(kFields[i])) >= 0;
        if (fields) {
          for (t.goTop(); !t.eof(); t.skip(1)) {
            // Deleted rows and rows not marked active take no palette number.
            if (t.deleted() || !t.getLogical(size_t(factive))) continue;
            PaletteRec p;
            // Upper case, because paletteNumber compares that way. Rows with an empty name form
            // the set from which windows without a palette choose.
            p[0] = fname >= 0 ? xb::upper(xb::alltrim(t.getString(size_t(fname)))) : std::string();
            for (int i = 0; i < 12; ++i) p[size_t(i + 1)] = xb::trimmed(t.getString(size_t(f[size_t(i)])));
            loaded.push_back(std::move(p));
          }
          ok = !loaded.empty();
        }
      } catch (std::exception&) {
        // A file that cannot be read is treated like an absent one and ends in the message below.
        ok = false;
      }
    }
  }
  if (!ok) zEnd(rt, 1, "Fisierul Palete de culori absent/eronat !");
  WindowSystem& s = ws(rt);
  // Replaced only after a complete load. Numbers from the old set mean nothing now, so the palette
  // is chosen afresh.
  s.palettes = std::move(loaded);
  s.palette = 0;
  setPalette(rt, paletteNumber(rt, str("BACKGROUND")));
  setColourIndex(rt, 2);
}

int paletteCount(Runtime& rt) { return (int)ws(rt).palettes.size(); }
int currentPalette(Runtime& rt) { return ws(rt).palette; }

// Answers the old number so that callers can put it back. The colour index is applied again
// because the same index means other colours in the new palette.
int setPalette(Runtime& rt, int n) {
  WindowSystem& s = ws(rt);
  int old = s.palette;
  int count = paletteCount(rt);
  s.palette = count == 0 ? 0 : std::clamp(n, 1, count);
  setColourIndex(rt, s.colour);
  return old;
}

// Looks for a name first. No name, "*" or an unknown name takes the next unnamed palette after
// that of the current window, so nested windows differ. With unnamed palettes 2 and 3 out of four,
// a current palette of 2 gives 3, and 3 wraps round to 2.
int paletteNumber(Runtime& rt, const Value& nameV) {
  WindowSystem& s = ws(rt);
  const int count = paletteCount(rt);
  if (count == 0) return 0;
  std::string name = nameV.isString() ? xb::upper(xb::alltrim(nameV.asString())) : std::string("*");
  if (name != "*" && !name.empty())
    for (int i = 0; i < count; ++i)
      if (s.palettes[size_t(i)][0] == name) return i + 1;
  Window cur(s.current);
  int base = cur.valid() && cur.paletteNo() >= 1 && cur.paletteNo() <= count ? cur.paletteNo() : 1;
  for (int k = 1; k <= count; ++k) {
    int i = (base - 1 + k) % count + 1;
    if (s.palettes[size_t(i - 1)][0].empty()) return i;
  }
  // No palette is unnamed, so the palette of the current window is used again.
  return base;
}

int colourIndex(Runtime& rt) { return ws(rt).colour; }

// Index 2 builds a full colour string with the normal, selected and unselected parts in their
// places; 3 to 13 give single colours, and other numbers the normal one.
std::string paletteColour(Runtime& rt, int index) {
  WindowSystem& s = ws(rt);
  if (s.palette < 1 || s.palette > paletteCount(rt)) return "N/W";
  const PaletteRec& p = s.palettes[size_t(s.palette - 1)];
  if (index == 2) return p[1] + "," + p[2] + ",,," + p[3];
  if (index >= 3 && index <= 13) return p[size_t(index - 1)];
  return p[1];
}

// Keeps the number and not just the colour, so setPalette can apply it again. Answers the old
// index for putting back.
int setColourIndex(Runtime& rt, int n) {
  WindowSystem& s = ws(rt);
  int old = s.colour;
  s.colour = n;
  setColour(rt, paletteColour(rt, n));
  return old;
}

int zSetCursor(Runtime& rt, int shape) { return setCursorShape(rt, shape); }

// ------------------------------------------------------------ mouse

bool mouseUsed(Runtime& rt, std::optional<bool> on) {
  // The mouse counts as used when the setting is on and the console has one. The setting comes
  // from the argument or, once, from Z_MOUSE, where only OFF turns it off.
  WindowSystem& s = ws(rt);
  if (on) s.mouseSetting = *on;
  if (!s.mouseSetting) {
    const char* v = std::getenv("Z_MOUSE");
    s.mouseSetting = !(v && xb::upper(xb::alltrim(v)) == "OFF");
  }
  return *s.mouseSetting && console(rt).mouse_present();
}

// Forgets the setting, including one made by a script; the next question reads the environment
// again.
void mouseRestart(Runtime& rt) { ws(rt).mouseSetting.reset(); }

bool leftDown(Runtime& rt) { return ws(rt).leftDown; }

// Mirrors the state into a script variable, but only when a program has declared it.
void setLeftDown(Runtime& rt, bool down) {
  ws(rt).leftDown = down;
  if (rt.isVariable("Z_LBUTTONDOWN")) rt.setVar("Z_LBUTTONDOWN", Value::logical(down));
}

bool isMouseEvent(int key) { return key >= 1001 && key <= 1007; }

// ------------------------------------------------------------ bottom row

void bottomLine(Runtime& rt, const std::string& text, int colour) {
  // The cursor is put back at the end, so this can be called in the middle of input. A text of 10
  // characters on 80 columns starts at column 35; longer text is cut at the screen width.
  con::Console& c = console(rt);
  const int row = c.row(), col = c.col();
  const int cols = c.maxcol() + 1;
  con::Attr a = attrOf(rt, colour);
  c.dispbegin();
  c.say(c.maxrow(), 0, std::string(size_t(cols), ' '), a);
  std::string t = text.substr(0, size_t(cols));
  c.say(c.maxrow(), (cols - (int)t.size()) / 2, t, a);
  c.setpos(row, col);
  c.dispend();
}

std::string saveBottom(Runtime& rt) {
  con::Console& c = console(rt);
  return c.savescreen(c.maxrow(), 0, c.maxrow(), c.maxcol());
}

void restoreBottom(Runtime& rt, const std::string& image) {
  con::Console& c = console(rt);
  // Saved before the terminal changed width: centred again.
  c.restscreen(c.maxrow(), 0, c.maxrow(), c.maxcol(), fitBottomImage(image, c.maxcol() + 1));
}

// ------------------------------------------------------------ moving

void shiftWindow(Runtime& rt, const Window& w, int dr, int dc) {
  // Changes the coordinates and the zones, not the screen: the caller moves the picture. Items
  // without a number, such as the origin before creation, are passed over.
  for (size_t i : {winItem::Top, winItem::Bottom, winItem::OriginRow})
    if (w.get(i).isNumber()) w.set(i, num(w.get(i).asNumber() + dr));
  for (size_t i : {winItem::Left, winItem::Right, winItem::OriginCol})
    if (w.get(i).isNumber()) w.set(i, num(w.get(i).asNumber() + dc));
  shiftZones(rt, w, dr, dc);
}

std::vector<Window> createdWindows(Runtime& rt) {
  std::vector<Window> out;
  for (auto& v : ws(rt).created) out.emplace_back(v);
  return out;
}

void saveWindowArea(Runtime& rt, const Window& w) { saveArea(rt, w); }

con::Attr attrOf(Runtime& rt, int index) { return console(rt).attr_of(paletteColour(rt, index)); }

bool titled(const Window& w) {
  const Value& t = w.get(winItem::Title);
  return t.isString() && !t.asString().empty();
}

// Draws the window again as at creation, create action included, without changing its state or its
// saved area.
void redrawWindow(Runtime& rt, const Window& w) {
  WindowSystem& s = ws(rt);
  con::Console& c = console(rt);
  Batch batch(c);
  std::string device = rt.settings.device;
  rt.settings.device = "SCREEN";
  const int cursor = zSetCursor(rt, 0), palette = s.palette, colour = s.colour;
  const int row = c.row(), col = c.col();
  Value current = s.current;
  // Made current for the drawing only, without touching the chain of previous windows.
  s.current = w.value();
  setPalette(rt, w.paletteNo());
  setColourIndex(rt, 2);
  drawCreated(rt, w);
  // drawCreated leaves the border in its inactive form, so an active window needs this second
  // pass.
  if (w.state() == kWinActive) runFrame(rt, w, true);
  s.current = current;
  setPalette(rt, palette);
  setColourIndex(rt, colour);
  zSetCursor(rt, cursor);
  c.setpos(row, col);
  rt.settings.device = device;
}
void restoreWindowArea(Runtime& rt, const Window& w) { restoreArea(rt, w); }

// ------------------------------------------------------------ dragging

bool moveWindow(Runtime& rt, const Window& w, const Value& moved) {
  // Follows the pointer while the left button is held; each movement event shifts the window by
  // the distance since the last one.
  con::Console& c = console(rt);
  int lastRow = c.mouse_row(), lastCol = c.mouse_col();
  while (c.mouse_left_down()) {
    int k = c.inkey(0);
    if (k == key::LeftUp) {
      setLeftDown(rt, false);
      break;
    }
    if (k != key::MouseMove) {
      beepKey(rt);
      continue;
    }
    int dr = c.mouse_row() - lastRow, dc = c.mouse_col() - lastCol;
    // Noted before the limits are applied, so a pull beyond the edge is not stored up: the window
    // moves as soon as the pointer turns back.
    lastRow = c.mouse_row();
    lastCol = c.mouse_col();
    // The window stays within rows 0 to last - 1 and every column.
    dr = std::clamp(dr, -w.top(), c.maxrow() - 1 - w.bottom());
    // With the last column 79 and right at 75, a move of 10 becomes 4; with left at 3, a move of
    // -5 becomes -3.
    dc = std::clamp(dc, -w.left(), c.maxcol() - w.right());
    if (dr == 0 && dc == 0) continue;
    Batch batch(c);
    // The order is essential: take the picture of the window, uncover what lies below, shift the
    // record, save the area at the new place, then paint the picture there. Saving before
    // uncovering would store parts of the window as its own background.
    std::string image = c.savescreen(w.top(), w.left(), w.bottom(), w.right());
    restoreArea(rt, w);
    shiftWindow(rt, w, dr, dc);
    // Called when the record has its new coordinates and the window is off the screen, so what the
    // block paints there becomes part of the saved background.
    if (moved.isBlock()) rt.evalBlock(moved, {w.value(), num(dr), num(dc)});
    saveArea(rt, w);
    c.restscreen(w.top(), w.left(), w.bottom(), w.right(), image);
    c.setpos(c.row() + dr, c.col() + dc);
  }
  return true;
}

// Answers the place in the list counted from 1, or 0. Without a list it takes the innermost dialog
// containing w, or the innermost of all when w is not valid. w itself and type 'I' windows do not
// count.
int windowUnderPointer(Runtime& rt, const Value& listIn, const Window& w) {
  Value list = listIn;
  auto& dialogs = ws(rt).dialogs;
  if (!list.isArray()) {
    for (auto it = dialogs.rbegin(); it != dialogs.rend() && !list.isArray(); ++it) {
      if (!w.valid())
        list = *it;
      else
        for (auto& x : windowList(*it))
          if (x.same(w)) list = *it;
    }
  }
  auto ws_ = windowList(list);
  for (size_t i = 0; i < ws_.size(); ++i)
    if (!ws_[i].same(w) && !ws_[i].hasType('I') && pointerInside(rt, ws_[i])) return int(i + 1);
  return 0;
}

// ------------------------------------------------------------ registration

void registerWindows(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  auto win = [](Runtime& rt, const Args& a, size_t i) { return Window(a[i]); };
  // For routines whose window argument may be left out: they then work on the active window.
  auto orActive = [](Runtime& rt, const Args& a, size_t i) {
    Window w(a[i]);
    return w.valid() ? w : activeWindow(rt);
  };

  reg("Z_NEWWINDOW", [](Runtime& rt, Args& a) {
    return newWindow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]).value();
  });
  // The arguments stand as in Z_NEWWINDOW; left and right are passed over because a screen takes
  // the full width.
  reg("Z_NEWSCREEN", [](Runtime& rt, Args& a) { return newScreen(rt, a[0], a[1], a[3], a[5], a[6], a[7]).value(); });
  reg("Z_CREATEWINDOW", [win](Runtime& rt, Args& a) {
    createWindow(rt, win(rt, a, 0));
    return Value();
  });
  reg("Z_ACTWINDOW", [](Runtime& rt, Args& a) {
    // Without a window this only asks which one is active.
    if (a.count() == 0 || a[0].isNil()) return activeWindow(rt).value();
    activateWindow(rt, Window(a[0]));
    return Value();
  });
  reg("Z_RUNWINDOW", [](Runtime& rt, Args&) { return runWindow(rt); });
  reg("Z_DEACTWINDOW", [](Runtime& rt, Args& a) { return deactivateWindow(rt, a.logical(0), a.logical(1)).value(); });
  reg("Z_DESTROYWINDOW", [win](Runtime& rt, Args& a) {
    destroyWindow(rt, win(rt, a, 0));
    return Value();
  });
  reg("Z_POPUPWINDOW", [](Runtime& rt, Args& a) { return popupWindow(rt, Window(a[0]), Window(a[1])); });
  reg("Z_BEGWINDOW", [](Runtime& rt, Args& a) {
    begWindow(rt, Window(a[0]), Window(a[1]));
    return Value();
  });
  reg("Z_ENDWINDOW", [](Runtime& rt, Args& a) {
    endWindow(rt, Window(a[0]), Window(a[1]));
    return Value();
  });
  reg("Z_EXECWINDOW", [](Runtime& rt, Args& a) { return execWindow(rt, Window(a[0])); });
  reg("Z_MULTIWINDOW",
      [](Runtime& rt, Args& a) { return multiWindow(rt, a[0], Window(a[1]), (int)a.integer(2, 1), a[3]); });
  reg("Z_INMULTIWINDOWL", [](Runtime& rt, Args& a) { return Value::logical(inMultiWindow(rt, Window(a[0]))); });

  reg("Z_ROW", [](Runtime& rt, Args&) { return num(console(rt).row() - needActive(rt).originRow()); });
  reg("Z_COL", [](Runtime& rt, Args&) { return num(console(rt).col() - needActive(rt).originCol()); });
  reg("Z_SETPOS", [](Runtime& rt, Args& a) {
    Window w = needActive(rt);
    con::Console& c = console(rt);
    int r = a[0].isNumber() ? w.originRow() + (int)a[0].asInt() : c.row();
    int col = a[1].isNumber() ? w.originCol() + (int)a[1].asInt() : c.col();
    c.setpos(r, col);
    return Value();
  });
  reg("Z_MAXROW", [](Runtime& rt, Args&) {
    Window w = needActive(rt);
    // The last client row counted from 0: bottom 20, origin 8 and a frame give 11, for rows 8 to
    // 19.
    return num(w.bottom() - w.originRow() - (w.framed() ? 1 : 0));
  });
  reg("Z_MAXCOL", [](Runtime& rt, Args&) {
    Window w = needActive(rt);
    return num(w.right() - w.originCol() - (w.framed() ? 1 : 0));
  });
  reg("Z_SCREENROW", [](Runtime& rt, Args& a) { return num(needActive(rt).originRow() + a.integer(0)); });
  reg("Z_SCREENCOL", [](Runtime& rt, Args& a) { return num(needActive(rt).originCol() + a.integer(0)); });
  reg("Z_WTOP", [](Runtime& rt, Args& a) { return num(wTop(rt, (int)a.integer(0))); });
  // Height 10 on 25 rows gives top 7 and bottom 16.
  reg("Z_WBOTTOM", [](Runtime& rt, Args& a) { return num(wTop(rt, (int)a.integer(0)) + a.integer(0) - 1); });
  reg("Z_WLEFT", [](Runtime& rt, Args& a) { return num(wLeft(rt, (int)a.integer(0))); });
  reg("Z_WRIGHT", [](Runtime& rt, Args& a) { return num(wLeft(rt, (int)a.integer(0)) + a.integer(0) - 1); });
  reg("Z_SCREENOUT", [](Runtime& rt, Args& a) {
    std::string text =
        a[1].isString() ? xb::transformText(rt, a[0], a[1].asString()) : xb::displayText(a[0], rt.settings);
    console(rt).dispout(text);
    return Value();
  });
  reg("Z_MOVEWINDOW",
      [orActive](Runtime& rt, Args& a) { return Value::logical(moveWindow(rt, orActive(rt, a, 0), a[1])); });

  reg("Z_LOADCOLORS", [](Runtime& rt, Args& a) {
    loadColors(rt, a.str(0), a.str(1));
    return Value();
  });
  reg("Z_SETPALETTE", [](Runtime& rt, Args& a) {
    // Without a number the routine only answers the present palette; Z_SETCOLOR and Z_SETCURSOR
    // below work the same way.
    if (!a[0].isNumber()) return num(currentPalette(rt));
    return num(setPalette(rt, (int)a[0].asInt()));
  });
  reg("Z_PALETTENUMBER", [](Runtime& rt, Args& a) { return num(paletteNumber(rt, a[0])); });
  reg("Z_SETCOLOR", [](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return num(colourIndex(rt));
    return num(setColourIndex(rt, (int)a[0].asInt()));
  });
  reg("Z_SETCURSOR", [](Runtime& rt, Args& a) {
    if (!a[0].isNumber()) return num(console(rt).setcursor());
    return num(zSetCursor(rt, (int)a[0].asInt()));
  });
  reg("Z_SCRISUNICODE", [](Runtime&, Args&) { return Value::logical(false); });

  reg("Z_MPRESENT", [](Runtime& rt, Args& a) {
    std::optional<bool> on;
    if (a[0].isLogical()) on = a[0].asBool();
    return Value::logical(mouseUsed(rt, on));
  });
  reg("Z_MSTART", [](Runtime& rt, Args&) {
    mouseRestart(rt);
    return Value();
  });
  reg("Z_MLEFTDOWN", [](Runtime& rt, Args& a) {
    if (a[0].isLogical()) setLeftDown(rt, a[0].asBool());
    return Value::logical(leftDown(rt));
  });
  reg("Z_MEVENT", [](Runtime&, Args& a) { return Value::logical(a[0].isNumber() && isMouseEvent((int)a[0].asInt())); });
  // Answers whether the pointer is in a zone and hands the details back through the arguments
  // after the second: the sixth item of the zone, its items two to five, and its number in the
  // list. They stay untouched when there is no hit.
  reg("Z_MZONE", [orActive](Runtime& rt, Args& a) {
    Window w = orActive(rt, a, 0);
    int i = zoneUnderPointer(rt, w, a.str(1));
    if (i == 0) return Value::logical(false);
    auto& it = w.zones().arrayPtr()->items[size_t(i - 1)].arrayPtr()->items;
    a.set(2, it.size() >= 6 ? it[5] : Value());
    for (size_t k = 0; k < 4; ++k) a.set(3 + k, it[1 + k]);
    a.set(7, num(i));
    return Value::logical(true);
  });
  // Sets the flag of the zone with the given number, or of the one under the pointer, and answers
  // the old flag; NIL when there is no such zone.
  reg("Z_MSETACTIVE", [orActive](Runtime& rt, Args& a) {
    Window w = orActive(rt, a, 0);
    int i = a[2].isNumber() ? (int)a[2].asInt() : zoneUnderPointer(rt, w, "");
    auto& zs = w.zones().arrayPtr()->items;
    if (i < 1 || i > (int)zs.size() || !zs[size_t(i - 1)].isArray()) return Value();
    const Value& z = zs[size_t(i - 1)];
    // A zone made without the flag is active.
    Value old = element(z, zoneRec::Active).isNil() ? Value::logical(true) : element(z, zoneRec::Active);
    // Without a logical argument the old value is written back, which turns an unset flag into an
    // explicit .T.
    setElement(z, zoneRec::Active, a[1].isLogical() ? a[1] : old);
    return old;
  });
  reg("Z_MOVERW", [orActive](Runtime& rt, Args& a) { return Value::logical(pointerInside(rt, orActive(rt, a, 0))); });
  reg("Z_MMWIN", [](Runtime& rt, Args& a) { return num(windowUnderPointer(rt, a[0], Window(a[1]))); });
  reg("Z_MEXIT", [orActive](Runtime& rt, Args& a) { return Value::logical(showsCloseMark(rt, orActive(rt, a, 0))); });
  reg("Z_BLD24MZONES", [](Runtime& rt, Args& a) {
    buildStatusZones(rt, a[0], a[1]);
    return a[0];
  });
  reg("Z_ROW24MZONES", [](Runtime& rt, Args&) { return num(console(rt).maxrow() - 1); });
  reg("Z_PMESSMZONE", [](Runtime& rt, Args& a) {
    paintStatusZones(rt, a[0]);
    return Value();
  });

  // The standard actions kept in window records.
  reg("ZW_FRAME", [](Runtime& rt, Args& a) {
    drawFrame(rt, Window(a[0]), a.str(2));
    return Value();
  });
  reg("ZW_SCREENCREATE", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    con::Console& c = console(rt);
    const int cols = c.maxcol() + 1;
    const Value& given = element(w.items(), screenItem::Fill);
    std::string fill = given.isString() && !given.asString().empty() ? given.asString().substr(0, 1) : " ";
    Value title = element(w.items(), screenItem::Title);
    // Bottom row and title strip lie outside the usual area of the window, so saveArea does not
    // cover them; they are kept here for ZW_SCREENDESTROY.
    Value saved = arrayOf({str(saveBottom(rt)), Value()});
    for (int r = w.top(); r <= w.bottom(); ++r)
      sayAt(rt, r, 0, std::string(size_t(cols), fill[0]), paletteItem::Normal);
    // The line is drawn only when the window reaches the row just above the bottom row.
    if (w.bottom() == c.maxrow() - 1) sayAt(rt, w.bottom(), 0, std::string(size_t(cols), kLine), paletteItem::Border);
    // A NIL title leaves row 0 alone, while a blank one clears the strip of 40 columns.
    if (title.isString()) {
      setElement(saved, savedStatus::TitleScreen, str(c.savescreen(0, 20, 0, 59)));
      std::string t = xb::trimmed(title.asString()).empty() ? std::string(40, ' ') : title.asString();
      t = t.substr(0, 40);
      // A title of 11 characters gets 14 spaces in front and is then filled up to 40, so it covers
      // the whole strip.
      std::string centred = std::string(size_t((40 - t.size()) / 2), ' ') + t;
      centred.resize(40, ' ');
      sayAt(rt, 0, 20, centred, paletteItem::Title);
    }
    w.set(winItem::KindState, saved);
    return Value();
  });
  reg("ZW_SCREENDESTROY", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    const Value& s = w.get(winItem::KindState);
    // Nothing was saved, so there is nothing to put back.
    if (!s.isArray() || s.arrayPtr()->items.size() < 2) return Value();
    auto& it = s.arrayPtr()->items;
    // Present only when a title was painted.
    if (it[1].isString()) console(rt).restscreen(0, 20, 0, 59, it[1].asString());
    if (it[0].isString()) restoreBottom(rt, it[0].asString());
    return Value();
  });
}

void registerScreenAndWindows(Runtime& rt) {
  registerScreenFunctions(rt);
  registerWindows(rt);
  registerKeys(rt);
  registerMessages(rt);
  registerConsoleUi(rt);
}

}  // namespace frame
