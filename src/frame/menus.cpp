/*
 * Builds and runs the text-screen menus: a horizontal bar, vertical pull-downs and a single row of
 * buttons, each a window whose items are small arrays of text, action and two more slots. The
 * constructors work out the geometry, keep it in the window's KindState and attach code blocks
 * that come back here through the names registerMenus registers, so those names must exist before
 * a menu is shown. The create step then fills in the mouse zones and paints, and the run step
 * loops over keys. A bar opens pull-downs as windows of their own and learns how they ended from
 * their last key, marker and result. A request to close the menu and the count of commands run
 * pass through state kept in the Runtime.
 */
#include "frame/menus.h"

#include "frame/records.h"

#include <algorithm>
#include <optional>
#include <cmath>

#include "console/keys.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/screen_glue.h"
#include "xbase/text.h"
#include "frame/filewin.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

constexpr char kVertical = '\xB3';
// Index 0 is the joint for the top edge and index 2 the one for the bottom edge; barFrame relies
// on this order, also for joints handed in.
constexpr std::string_view kJoints = "\xC2\xB4\xC1\xC3";  // ┬ ┤ ┴ ├

// Heights, text rows and joints all depend on this one test, so a nil or empty title takes no rows
// anywhere.
bool titled(const Value& title) { return title.isString() && !title.asString().empty(); }

// A command without a string text measures as width 0 instead of failing.
std::string textOf(const Value& cmd) {
  const Value& t = element(cmd, bc::Text);
  return t.isString() ? t.asString() : std::string();
}

// An array as action is a list of pull-down commands; a block is run directly.
bool isArrayCommand(const Value& cmd) { return element(cmd, bc::Action).isArray(); }
bool hasOnFocus(const Value& cmd) { return element(cmd, bc::OnFocus).isBlock(); }

// Gives nil when the key has no block. Callers return that value as the menu's result, so such a
// key still ends the menu.
Value keyAction(Runtime& rt, const Window& w, const Value& keyRec) {
  const Value& a = element(keyRec, keyItem::Action);
  return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
}

// The "Esc" button does what the Esc key does: a bar whose Esc asks before
// leaving asks for the button too.
Value escapeResult(Runtime& rt, const Window& w) {
  // Recorded before the action runs, so whoever reads the window's last key sees the same as after
  // a real Esc.
  w.set(winItem::LastKey, num(key::Esc));
  Value esc = findKey(w.exitKeys(), key::Esc);
  // Without a block the button answers .F., where keyAction would have answered nil.
  if (!element(esc, keyItem::Action).isBlock()) return Value::logical(false);
  return keyAction(rt, w, esc);
}

// The block gets no arguments: the help blocks set in this file find their window through
// Z_ACTWINDOW or PARANTW.
void runHelpKey(Runtime& rt, const Window& w) {
  const Value& a = element(findKey(w.funcKeys(), key::ShiftF1), keyItem::Action);
  if (a.isBlock()) rt.evalBlock(a);
}

bool hasStatusZones(Runtime& rt, const Window& w) {
  for (auto& z : itemsOf(w.zones()))
    if (isStatusZone(rt, z)) return true;
  return false;
}

// When Enter is an exit key, a click and a double click do what it does.
void clicksLikeEnter(const Window& w) {
  // Called from the create step, not the constructor, so it also sees exit keys put on the window
  // in between. Clicks that already have an exit key of their own keep it.
  Value enter = findKey(w.exitKeys(), key::Enter);
  if (enter.isNil()) return;
  for (int k : {key::LeftDown, key::LeftDouble})
    if (findKey(w.exitKeys(), k).isNil()) setKey(w.exitKeys(), newKey(k, "", element(enter, keyItem::Action)));
}

bool onDialogWindow(Runtime& rt, const Window& w) { return windowUnderPointer(rt, Value(), w) > 0; }

// ------------------------------------------------------------ the bar

std::vector<int> barColumns(const Window& w) {
  // Absolute screen columns, one for each command in order: command i, counted from 1, starts at
  // cols[i - 1].
  std::vector<int> cols;
  for (auto& v : itemsOf(element(w.get(winItem::KindState), bs::Columns))) cols.push_back((int)v.asInt());
  return cols;
}

int textRow(const Window& w) { return (int)element(w.get(winItem::KindState), bs::TextRow).asInt(); }

// Columns of the separators between commands.
std::vector<int> separatorColumns(const Window& w) {
  std::vector<int> cols = barColumns(w), out;
  // The separator takes the single column left of each command but the first: commands at 1, 6 and
  // 12 give separators at 5 and 11.
  for (size_t i = 1; i < cols.size(); ++i) out.push_back(cols[i] - 1);
  return out;
}

void paintCommand(Runtime& rt, const Window& w, int i, int colour) {
  const auto& cmds = itemsOf(w.items());
  std::vector<int> cols = barColumns(w);
  // Commands count from 1; a number outside the list or without a column paints nothing.
  if (i < 1 || i > (int)cmds.size() || i > (int)cols.size()) return;
  const std::string t = textOf(cmds[size_t(i - 1)]);
  const int col = cols[size_t(i - 1)];
  // The last command's colour runs on to the right border. With the border at 20 and a 3-letter
  // last command at 14, the width is 6, columns 14 to 19. The limit below stops the width short of
  // the border column.
  const int width = i == (int)cmds.size() ? std::max((int)t.size(), w.right() - col) : (int)t.size();
  sayAt(rt, textRow(w), col, padded(t, std::min(width, w.right() - col)), colour);
}

void barFrame(Runtime& rt, const Window& w, const std::string& jointsIn) {
  con::Console& c = console(rt);
  // The cursor position is put back at the end, so drawing the frame leaves it where the caller
  // had it.
  const int row = c.row(), col = c.col();
  // A joint string shorter than four characters is replaced whole, since index 2 is read below.
  const std::string joints = jointsIn.size() >= 4 ? jointsIn : std::string(kJoints);
  drawFrame(rt, w, joints);
  for (int sc : separatorColumns(w)) {
    // With a title the separators do not reach the top edge: they start at the line under the
    // title, where createBar puts the joint.
    if (!titled(w.get(winItem::Title))) c.say(w.top(), sc, joints.substr(0, 1), c.colour());
    c.say(w.bottom(), sc, joints.substr(2, 1), c.colour());
  }
  c.setpos(row, col);
}

void createBar(Runtime& rt, const Window& w) {
  const auto& cmds = itemsOf(w.items());
  const int tr = textRow(w);
  for (int sc : separatorColumns(w)) {
    if (titled(w.get(winItem::Title))) sayAt(rt, w.top() + 2, sc, std::string(1, kJoints[0]), paletteItem::Border);
    sayAt(rt, tr, sc, std::string(1, kVertical), paletteItem::Border);
  }
  std::vector<int> cols = barColumns(w);
  // Zones are built again from an empty list, so creating the window twice does not double them.
  w.set(winItem::MouseZones, Value::newArray());
  for (int i = 1; i <= (int)cmds.size() && i <= (int)cols.size(); ++i) {
    paintCommand(rt, w, i, i == w.current() ? paletteItem::Selected : paletteItem::Normal);
    // An empty text still gets one column, as its zone would otherwise end before it starts.
    const int len = std::max(1, (int)textOf(cmds[size_t(i - 1)]).size());
    const int col = cols[size_t(i - 1)];
    // The zone takes in the border rows above and below the text and carries the command's number.
    // A 4-letter command at column 10 answers for columns 10 to 13 over three rows.
    w.zones().arrayPtr()->items.push_back(newZone("M", tr - 1, col, tr + 1, col + len - 1, std::to_string(i)));
  }
  clicksLikeEnter(w);
  addCloseZone(rt, w);
  addStatusButtons(rt, w, false);
}

int commandUnderPointer(Runtime& rt, const Window& bar) { return itemZoneUnderPointer(rt, bar); }

// ------------------------------------------------------------ pull-downs

int firstRow(const Window& w) { return (int)element(w.get(winItem::KindState), ps::FirstRow).asInt(); }
// Never below 1, so a missing or zero slot means the list is shown from its first item.
int firstShown(const Window& w) { return std::max(1, (int)element(w.get(winItem::KindState), ps::Shown).asInt()); }
void setFirstShown(const Window& w, int i) {
  const Value& st = w.get(winItem::KindState);
  // The ps constants count from 1, as element does, hence the - 1 on the raw array. A state array
  // too short for the slot is left alone.
  if (st.isArray() && st.arrayPtr()->items.size() >= ps::Shown) st.arrayPtr()->items[ps::Shown - 1] = num(i);
}
// The bottom border row is not counted: first row 5 and bottom 10 give 5 rows, 5 to 9.
int visibleRows(const Window& w) { return std::max(1, w.bottom() - firstRow(w)); }
bool isButtonRow(const Window& w) { return w.kind() == 't'; }
// The bar a pull-down was opened from, or none.
Window parentOf(const Window& w) { return Window(element(w.get(winItem::KindState), ps::Parent)); }

// Where item i is drawn: row and column, with its width.
struct Place {
  int row, col, width;
};

Place placeOf(const Window& w, int i) {
  if (isButtonRow(w)) {
    int col = w.left() + 1;
    const auto& cmds = itemsOf(w.items());
    // A button is its text with a blank on each side, then one empty column before the next. With
    // left border 0 and texts of 3 and 5, the first button is at column 1, 5 wide, and the second
    // at 7, 7 wide.
    for (int j = 1; j < i && j <= (int)cmds.size(); ++j) col += (int)textOf(cmds[size_t(j - 1)]).size() + 3;
    return {firstRow(w), col, (int)textOf(cmds[size_t(i - 1)]).size() + 2};
  }
  // Counted from the first item shown: first row 5, first shown 3, so item 4 is on row 6. The
  // result is only a row of the window when visible() holds.
  return {firstRow(w) + i - firstShown(w), w.left() + 1, w.right() - w.left() - 1};
}

bool visible(const Window& w, int i) {
  return isButtonRow(w) || (i >= firstShown(w) && i < firstShown(w) + visibleRows(w));
}

void paintItem(Runtime& rt, const Window& w, int i) {
  const auto& cmds = itemsOf(w.items());
  // Items scrolled out of view are skipped, since placeOf would give a row on or beyond the
  // border.
  if (i < 1 || i > (int)cmds.size() || !visible(w, i)) return;
  Place p = placeOf(w, i);
  std::string t = " " + textOf(cmds[size_t(i - 1)]);
  sayAt(rt, p.row, p.col, padded(t, p.width), i == w.current() ? paletteItem::Selected : paletteItem::Normal);
}

void paintItems(Runtime& rt, const Window& w) {
  const auto& cmds = itemsOf(w.items());
  // After a scroll the same rows hold other items, so the old zones would name the wrong ones; all
  // are dropped and built again for what is visible.
  w.set(winItem::MouseZones, Value::newArray());
  // Blanks every row first, so nothing of the former content stays where the list now has no item.
  if (!isButtonRow(w))
    for (int r = 0; r < visibleRows(w); ++r)
      sayAt(rt, firstRow(w) + r, w.left() + 1, std::string(size_t(std::max(0, w.right() - w.left() - 1)), ' '),
            paletteItem::Normal);
  for (int i = 1; i <= (int)cmds.size(); ++i) {
    if (!visible(w, i)) continue;
    paintItem(rt, w, i);
    Place p = placeOf(w, i);
    // Separators get a zone too; the run loop is what refuses them when the pointer is there.
    w.zones().arrayPtr()->items.push_back(newZone("M", p.row, p.col, p.row, p.col + p.width - 1, std::to_string(i)));
  }
  addCloseZone(rt, w);
  addStatusButtons(rt, w, w.hasType('F'));
}

// Keeps item i in view, scrolling a list longer than its window.
void showItem(Runtime& rt, const Window& w, int i) {
  if (visible(w, i)) return;
  // Scrolls as little as needed. Going up, the item becomes the first shown; going down, the last:
  // with 5 rows, moving to item 8 shows 4 to 8.
  setFirstShown(w, i < firstShown(w) ? i : i - visibleRows(w) + 1);
  paintItems(rt, w);
  // paintItems has just rebuilt the zone list, so the status zones are painted again, but only for
  // an active window on a console with a mouse in use.
  if (w.state() == kWinActive && mouseUsed(rt)) paintStatusZones(rt, w.zones());
}

void moveTo(Runtime& rt, const Window& w, int i) {
  const int old = w.current();
  if (i == old) return;
  // Must come before the painting: paintItem picks the colour by comparing with the window's
  // current item, so the old item turns normal and the new one selected.
  w.setCurrent(i);
  if (!visible(w, i)) {
    showItem(rt, w, i);
    return;
  }
  paintItem(rt, w, old);
  paintItem(rt, w, i);
}

// The next item from `from` in direction dir that is not a separator, 0 when none.
int stepItem(const Window& w, int from, int dir) {
  const auto& cmds = itemsOf(w.items());
  const int n = (int)cmds.size();
  for (int k = 1; k <= n; ++k) {
    // Wraps both ways; the extra + n keeps the remainder from being negative. With 5 items, 5
    // going forward gives 1, and 1 going back gives 5. At k == n it is `from` itself again, so a
    // lone selectable item returns its own number.
    int j = ((from - 1 + dir * k) % n + n) % n + 1;
    if (!isMenuSeparator(cmds[size_t(j - 1)])) return j;
  }
  return 0;
}

void createPulldown(Runtime& rt, const Window& w) {
  // Esc must end a pull-down in any case: if the window came here without that key, one with no
  // action is added and answers nil.
  if (findKey(w.exitKeys(), key::Esc).isNil())
    w.exitKeys().arrayPtr()->items.push_back(newKey(key::Esc, "Esc        - Revenire", Value()));
  if (w.get(winItem::StatusLine).isNil())
    w.set(winItem::StatusLine, str("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"));
  clicksLikeEnter(w);
  const auto& cmds = itemsOf(w.items());
  const int n = (int)cmds.size();
  if (n > 0) {
    int cur = std::clamp(w.current(), 1, n);
    // A start on a separator moves forward to the next real item; a list of separators alone stays
    // on 1.
    if (isMenuSeparator(cmds[size_t(cur - 1)])) cur = std::max(1, stepItem(w, cur, 1));
    w.setCurrent(cur);
    // Puts the current item on the last visible row: item 9 in a window of 4 rows shows 6 to 9.
    if (!visible(w, cur)) setFirstShown(w, std::max(1, cur - visibleRows(w) + 1));
  }
  paintItems(rt, w);
}

// Shared by pull-downs and button rows. It sizes the window from its texts and title, fits it on
// the screen, then attaches the run and create blocks and the default keys.
Window pulldownKind(Runtime& rt, char kind, const Value& type, const Value& top, const Value& left, const Value& right,
                    const Value& title, const Value& palette, const Value& commandsIn, const Value& selectionIn) {
  con::Console& c = console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  // The kind letter is put in front unless the type already has it somewhere; the other letters
  // are kept.
  if (t.find(kind) == std::string::npos) t = std::string(1, kind) + t;
  Value commands = commandsIn.isArray() ? commandsIn : Value::newArray();
  const auto& cmds = itemsOf(commands);
  const int n = (int)cmds.size();
  int longest = titled(title) ? (int)title.asString().size() : 0;
  // Starts at -1 because every button is counted with a gap after it and the last has none: texts
  // of 3 and 5 give -1 + 6 + 8 = 13, that is 5 + 1 + 7.
  int across = -1;
  for (auto& cmd : cmds) {
    longest = std::max(longest, (int)textOf(cmd).size());
    across += (int)textOf(cmd).size() + 3;
  }
  const int extra = titled(title) ? 2 : 0;
  // Two border rows around the items, or around the single row of buttons, and two more rows for a
  // title.
  int height = (kind == 't' ? 3 : n + 2) + extra;
  // A list is as wide as its longest text plus a border and a blank on each side, so 6 letters
  // take 10 columns. A button row needs its buttons plus borders, but no less than the longest
  // text or title.
  int width = (kind == 't' ? std::max(across, longest - 2) + 2 : longest + 4);
  // A list taller than this is cut here and scrolls, as visibleRows is taken from the window and
  // not from the number of items.
  height = std::min(height, c.maxrow());
  width = std::min(width, c.maxcol() + 1);
  int r = top.isNumber() ? (int)top.asInt() : (c.maxrow() - height) / 2;
  int l, rr;
  // With neither side given, wLeft places the window; with only the right one, the window grows to
  // the left from it; otherwise the left one holds, and a right side not beyond it is ignored.
  if (!left.isNumber() && !right.isNumber()) {
    l = wLeft(rt, width);
    rr = l + width - 1;
  } else if (!left.isNumber()) {
    rr = (int)right.asInt();
    l = rr - width + 1;
  } else {
    l = (int)left.asInt();
    rr = right.isNumber() && right.asInt() > l ? (int)right.asInt() : l + width - 1;
  }
  // On the screen above the status row, whatever was asked.
  r = std::clamp(r, 0, std::max(0, c.maxrow() - height));
  // The width is kept while the window is moved back on the screen: on 80 columns, 75 to 84
  // becomes 70 to 79.
  const int w0 = rr - l + 1;
  l = std::clamp(l, 0, std::max(0, c.maxcol() + 1 - w0));
  rr = std::min(c.maxcol(), l + w0 - 1);

  Value selection = selectionIn.isArray() ? selectionIn : Value::newArray();
  auto& sel = selection.arrayPtr()->items;
  if (sel.empty()) sel.resize(1);
  // The current item always starts as a number from 1 to n, and as 1 for an empty list, whatever
  // was handed in.
  sel[0] = num(std::clamp(sel[0].isNumber() ? (int)sel[0].asInt() : 1, 1, std::max(1, n)));
  Window w = newWindow(rt, str(t), num(r), num(l), num(r + height - 1), num(rr), title, palette, commands, selection,
                       block(rt, "{|w| RUNPULLDOWN(w)}"));
  // The order of these slots must agree with the ps constants that read them. The nil is the place
  // for the parent bar, which barPulldown fills in; the 1 is the first item shown.
  w.set(winItem::KindState, arrayOf({num(l + 1), num(r + 1 + extra), Value(), num(1)}));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_PDCREATE(w)}"));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| Z_HLPMENU(Z_ACTWINDOW())}")));
  return w;
}

// The pull-down of the bar's current command, under it.
Window barPulldown(Runtime& rt, const Window& bar, int cur, int item, bool standalone) {
  con::Console& c = console(rt);
  // The caller makes sure that cur is a command of the bar and that its action is an array.
  const Value& cmd = itemsOf(bar.items())[size_t(cur - 1)];
  const Value& sub = element(cmd, bc::Action);
  int longest = 0;
  for (auto& s : itemsOf(sub)) longest = std::max(longest, (int)textOf(s).size());
  const int width = std::min(longest + 4, c.maxcol() + 1);
  const int top = bar.bottom() + 2 + (bar.hasType('O') ? 1 : 0);
  std::vector<int> cols = barColumns(bar);
  // The left border lies one column before the command's text, in line with the bar's separator.
  int left = cols.size() >= size_t(cur) ? cols[size_t(cur - 1)] - 1 : bar.left();
  // Moved left when it would pass the screen edge: left 70 with width 15 on 80 columns becomes 65.
  if (left + width - 1 > c.maxcol()) left = std::max(0, c.maxcol() - width + 1);
  std::string type = bar.type();
  // The bar's own kind letter must go, or the new window would carry both kinds; the pull-down's
  // letter is added by pulldownKind.
  type.erase(std::remove(type.begin(), type.end(), 'b'), type.end());
  // K tells runPulldownMenu not to declare Z_DOCOPEL again, so the value already in force stays.
  type += standalone ? "KX" : "K";
  Window p = newPulldownMenu(rt, str(type), num(top), num(left), Value(), num(left + width - 1), Value(),
                             bar.get(winItem::Palette), sub, arrayOf({num(std::max(1, item))}));
  // With a parent set, the pull-down accepts exit clicks over the bar and leaves a request to
  // close the menu for the bar to take.
  p.get(winItem::KindState).arrayPtr()->items[ps::Parent - 1] = bar.value();
  // The bar's function keys work in the pull-down too. Shift F1 is set after them so that help
  // explains the bar, found through PARANTW, which runMenuBar declares.
  for (auto& f : itemsOf(bar.funcKeys())) setKey(p.funcKeys(), f);
  setKey(p.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| Z_HLPMENU(PARANTW)}")));
  // An exit key of the bar has to end the pull-down first; openPulldown then hands the key on and
  // the bar ends with it. The keys set below come later so that they take the place of the bar's
  // own.
  for (auto& e : itemsOf(bar.exitKeys())) setKey(p.exitKeys(), e);
  Value yes = block(rt, "{|| .T.}");
  // These only close the pull-down: the bar reads them afterwards as its own, to change command or
  // see what is under the pointer.
  for (int k : {key::Left, key::Right, key::MouseMove, key::LeftDown, key::LeftDouble})
    setKey(p.exitKeys(), newKey(k, "", yes));
  // Here Esc goes back to the bar only. In a pull-down the bar opened by itself, the bar's own Esc
  // copied above stays, so one press leaves both.
  if (standalone)
    setKey(p.exitKeys(), newKey(key::Esc, "Esc        - Revenire in bara de meniu", block(rt, "{|| .F.}")));
  return p;
}

// Pull-down commands run so far: a bar over a table window repaints the
// table when its pull-down closes after one, since the area the pull-down
// gives back was saved before the command changed the list. It is
// repainted whole, not as a scan: a scan would take a key typed ahead.
struct PulldownRuns {
  // Compared before and after a pull-down runs; only a difference matters, not the value.
  long count = 0;
};

// A pull-down command's request to close its menu (closeMenu).
struct MenuClose {
  // Kept apart from the result, because nil is a result a command may ask for.
  bool asked = false;
  Value result;
};

// Takes the request, if one is there.
bool takeClose(Runtime& rt, Value* result) {
  MenuClose& m = rt.state<MenuClose>();
  if (!m.asked) return false;
  // A request is taken once: the flag and the value are cleared, so an enclosing menu does not
  // close on it as well.
  m.asked = false;
  *result = m.result;
  m.result = Value();
  return true;
}

struct MenuHelpState {
  // Its address goes to keyHelp, and the Runtime keeps it from one help call to the next.
  int last = 1;
};

}  // namespace

// ------------------------------------------------------------ public

Value newBarCommand(const Value& text, const Value& action, const Value& reserved, const Value& onFocus) {
  // Bar and pull-down commands share the text slot, so textOf and isMenuSeparator serve both; the
  // last slot is an on-focus block here and a shortcut there.
  return arrayOf({text, action, reserved, onFocus});
}

Value newPullCommand(const Value& text, const Value& action, const Value& reserved, const Value& shortcut) {
  return arrayOf({text, action, reserved, shortcut});
}

// Only the first and last characters count, so a rule with a caption such as "-- Print --" is a
// separator too, and so is a lone dash.
bool isMenuSeparator(const Value& command) {
  const std::string text = textOf(command);
  std::string_view s = xb::alltrim(text);
  if (s.empty()) return false;
  return (s.front() == '\xC4' && s.back() == '\xC4') || (s.front() == '-' && s.back() == '-');
}

Window newMenuBar(Runtime& rt, const Value& type, const Value& row, const Value& left, const Value& right,
                  const Value& title, const Value& palette, const Value& commandsIn, const Value& selectionIn) {
  con::Console& c = console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  if (t.find('b') == std::string::npos) t = "b" + t;
  const int top = row.isNumber() ? (int)row.asInt() : 1;
  const bool hasTitle = titled(title);
  // Without a title: border, commands, border. With one: border, title, dividing line, commands,
  // border, which puts the commands on top + 3.
  const int tr = top + (hasTitle ? 3 : 1), bottom = top + (hasTitle ? 4 : 2);
  Value commands = commandsIn.isArray() ? commandsIn : Value::newArray();
  const auto& cmds = itemsOf(commands);
  const int n = (int)cmds.size();
  std::vector<int> rel;
  // Columns are first counted from the left border. Texts of 4 and 5 letters start at 1 and 6 with
  // a separator at 5; col ends at 12, so the width is 11 and the right border falls on column 11.
  int col = 1;
  bool anyFocus = false;
  for (auto& cmd : cmds) {
    rel.push_back(col);
    col += (int)textOf(cmd).size() + 1;
    anyFocus = anyFocus || hasOnFocus(cmd);
  }
  // The title keeps its room on the top lines.
  int width = std::max(col - 1, hasTitle ? (int)title.asString().size() + 2 : 0);
  int l, r;
  if (left.isNumber()) {
    l = (int)left.asInt();
    // A right side that is too near is pushed out to fit the commands; one further away is kept,
    // up to the screen edge.
    r = std::max(right.isNumber() ? (int)right.asInt() : 0, l + width);
  } else {
    l = std::max(0, (int)std::floor((c.maxcol() - width - 1) / 2.0));
    r = l + width;
  }
  r = std::min(r, c.maxcol());
  Value cols = Value::newArray();
  for (int x : rel) cols.arrayPtr()->items.push_back(num(x + l));

  Value selection = selectionIn.isArray() ? selectionIn : Value::newArray();
  auto& sel = selection.arrayPtr()->items;
  // Slot 1 is the current command, slot 2 the item of its pull-down, where 0 means none chosen
  // yet.
  if (sel.size() < 2) sel.resize(2);
  sel[0] = num(std::clamp(sel[0].isNumber() ? (int)sel[0].asInt() : 1, 1, std::max(1, n)));
  if (!sel[1].isNumber()) sel[1] = num(0);

  Window w = newWindow(rt, str(t), num(top), num(l), num(bottom), num(r), title, palette, commands, selection,
                       block(rt, "{|w| RUNMENUBAR(w)}"));
  // The last slot tells the run whether some command has an on-focus block, which turns off
  // pull-downs that open by themselves.
  w.set(winItem::KindState, arrayOf({cols, num(tr), Value::logical(anyFocus)}));
  w.set(winItem::FrameAction, block(rt, "{|w,f,j,a| ZW_BARFRAME(w,f,j,a)}"));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_BARCREATE(w)}"));
  w.set(winItem::StatusLine, str("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| Z_HLPMENU(Z_ACTWINDOW())}")));
  return w;
}

// The unnamed argument holds the place between left and right and is ignored: the height follows
// from the number of commands.
Window newPulldownMenu(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value&,
                       const Value& right, const Value& title, const Value& palette, const Value& commands,
                       const Value& selection) {
  return pulldownKind(rt, 'p', type, top, left, right, title, palette, commands, selection);
}

Window newButtonRow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value&,
                    const Value& right, const Value& title, const Value& palette, const Value& commands,
                    const Value& selection) {
  return pulldownKind(rt, 't', type, top, left, right, title, palette, commands, selection);
}

// A pull-down comes and goes at once: the window under it shows no wait notice.
Value pulldownWindow(Runtime& rt, const Window& w, const Window& bg) { return popupWindow(rt, w, bg, false); }

// Only leaves a request; the menu closes once the command that called this returns. It has to be
// called while a command runs, since an older request is cleared before each command starts.
void closeMenu(Runtime& rt, const Value& result) {
  MenuClose& m = rt.state<MenuClose>();
  m.asked = true;
  m.result = result;
}

// Only a logical .T. counts as a choice; nil, .F. or another value runs nothing.
void runChosenCommand(Runtime& rt, const Window& w, const Value& result) {
  if (!(result.isLogical() && result.asBool())) return;
  const auto& cmds = itemsOf(w.items());
  const int i = w.current();
  if (i < 1 || size_t(i) > cmds.size()) return;
  const Value& a = element(cmds[size_t(i - 1)], pc::Action);
  if (a.isBlock()) rt.evalBlock(a);
}

// Runs commands while the menu stays open, and returns when an exit key, the close mark, the Esc
// button or a close request ends it. The result is the exit key's action value or .F.; an empty
// list beeps and gives nil.
Value runPulldownMenu(Runtime& rt, const Window& w) {
  Runtime::PrivateFrame privates(rt);
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wpulld"));
  const auto& cmds = itemsOf(w.items());
  const int n = (int)cmds.size();
  if (n == 0) {
    beepKey(rt);
    return Value();
  }
  // Without a screen the frame's stand-in chooses.
  if (!consoleInstalled(rt)) {
    std::vector<std::string> texts;
    for (auto& cmd : cmds) texts.push_back(textOf(cmd));
    const Value& t = w.get(winItem::Title);
    const int i = ui(rt).choose(t.isString() ? t.asString() : "", {}, texts, w.current());
    if (i < 1 || i > n) return Value::logical(false);
    w.setCurrent(i);
    // The choice stands for Enter. Where Enter is an exit key its action decides the result, and
    // the item's own block is not run here.
    if (Value enter = findKey(w.exitKeys(), key::Enter); !enter.isNil()) return keyAction(rt, w, enter);
    const Value& a = element(cmds[size_t(i - 1)], pc::Action);
    rt.state<MenuClose>().asked = false;
    if (a.isBlock()) rt.evalBlock(a);
    Value closing;
    if (!parentOf(w).valid() && takeClose(rt, &closing)) return closing;
    return Value::logical(false);
  }
  con::Console& c = console(rt);
  {
    // Checked again although the create step did the same, because the current item may have been
    // changed since.
    int cur = std::clamp(w.current(), 1, n);
    if (isMenuSeparator(cmds[size_t(cur - 1)])) cur = std::max(1, stepItem(w, cur, 1));
    moveTo(rt, w, cur);
  }
  const Window parent = parentOf(w);
  const int down = isButtonRow(w) ? key::Right : key::Down, up = isButtonRow(w) ? key::Left : key::Up;
  // A command may repaint the table under the pull-down (a row added or
  // changed): the pull-down, still open, is put back whole over it.
  // True when the command asked to close the menu.
  auto runItem = [&] {
    const Value& a = element(cmds[size_t(w.current() - 1)], pc::Action);
    // Counted before the command runs, also when it asks to close, so a bar with a table knows
    // that the list may have changed.
    ++rt.state<PulldownRuns>().count;
    const int top = w.top(), left = w.left(), bottom = w.bottom(), right = w.right();
    const int rows = c.maxrow(), cols = c.maxcol();
    const std::string image = c.savescreen(top, left, bottom, right);
    MenuClose& closing = rt.state<MenuClose>();
    closing.asked = false;
    if (a.isBlock()) rt.evalBlock(a);
    // The menu is about to go, so there is no use in putting its picture back.
    if (closing.asked) return true;
    // The saved picture fits only if this window is active again at the same place on a screen of
    // the same size; otherwise it would cover something else.
    if (activeWindow(rt).value().identical(w.value()) && w.top() == top && w.left() == left && w.bottom() == bottom &&
        w.right() == right && c.maxrow() == rows && c.maxcol() == cols)
      c.restscreen(top, left, bottom, right, image);
    return false;
  };
  // The bar the pull-down belongs to takes the request; a pull-down of its own answers it.
  auto closed = [&] {
    // Clears the Enter or click that ran the command, so the opener does not take it for a key
    // still to be handled.
    w.set(winItem::LastKey, num(0));
    Value r = Value::logical(false);
    if (!parent.valid()) takeClose(rt, &r);
    return r;
  };
  bool first = true;
  for (;;) {
    const int k = zInkey(rt, 0);
    // Shortcuts work only for the very first event after opening, and not if that is a mouse
    // event; afterwards the same letter is an ordinary key.
    const bool wasFirst = first;
    first = false;
    const bool mouse = key::is_mouse(k);
    const Value exit = findKey(w.exitKeys(), k);
    const int under = mouse ? itemZoneUnderPointer(rt, w) : 0;
    const bool onItem = under >= 1 && under <= n && !isMenuSeparator(cmds[size_t(under - 1)]);
    // Must come before the exit keys: under a bar, moving the mouse is an exit key, and without
    // this the pull-down would close at each move over its own items.
    if (k == key::MouseMove && onItem) {
      moveTo(rt, w, under);
      continue;
    }
    if (wasFirst && !mouse) {
      auto it = std::find_if(cmds.begin(), cmds.end(), [&](const Value& cmd) {
        const Value& s = element(cmd, pc::Shortcut);
        return (s.isNumber() && s.asInt() == k) ||
               (s.isString() && s.asString().size() == 1 && (unsigned char)s.asString()[0] == k);
      });
      if (it != cmds.end()) {
        moveTo(rt, w, int(it - cmds.begin()) + 1);
        // The choice goes through the normal Enter path on the next turn, so an exit key on Enter
        // is respected for shortcuts too.
        c.push_key(key::Enter);
        continue;
      }
    }
    if (k == down || k == up) {
      int j = stepItem(w, w.current(), k == down ? 1 : -1);
      // The step came back to the same item, or found none: there is nowhere to go.
      if (j == 0 || j == w.current())
        beepKey(rt);
      else
        moveTo(rt, w, j);
      continue;
    }
    if (k == key::Home || k == key::End) {
      // Steps from the far end so that the wrap lands on the first or last item and still skips
      // separators there.
      int j = k == key::Home ? stepItem(w, n, 1) : stepItem(w, 1, -1);
      if (j > 0) moveTo(rt, w, j);
      continue;
    }
    // With no exit key on Enter the command runs from inside the open menu, which then waits for
    // the next key.
    if (k == key::Enter && exit.isNil()) {
      if (runItem()) return closed();
      continue;
    }
    if (isClick(k) && exit.isNil() && onItem) {
      moveTo(rt, w, under);
      if (runItem()) return closed();
      continue;
    }
    if (isClick(k)) {
      const CommonClick hit = commonClick(rt, w, [&] { runHelpKey(rt, w); });
      if (hit == CommonClick::CloseMark) return Value::logical(false);
      if (hit == CommonClick::EscButton) return escapeResult(rt, w);
      if (hit == CommonClick::Handled) continue;
    }
    if (!exit.isNil()) {
      if (!mouse) return keyAction(rt, w, exit);
      // A mouse exit counts only over an item, a dialog window or the parent bar; elsewhere the
      // event is treated as unused.
      if (onItem || onDialogWindow(rt, w) || (parent.valid() && pointerInside(rt, parent))) {
        // The marker tells openPulldown that the mouse ended the run, so it looks at the pointer
        // instead of passing the key on directly.
        w.set(winItem::MouseMarker, str("E"));
        if (onItem) moveTo(rt, w, under);
        return keyAction(rt, w, exit);
      }
    }
    if (mouse) {
      if (k == key::MouseMove && mouseUsed(rt)) paintStatusZones(rt, w.zones());
      continue;
    }
    beepKey(rt);
  }
}

namespace {

// The item a command's pull-down opens on when the bar comes to it: the
// number its reserved element holds (a views list: the view shown), else the first.
int homeItem(const Value& cmd) {
  const Value& home = element(cmd, bc::Reserved);
  // 0 stands for no item; barPulldown raises it to 1.
  return home.isNumber() ? (int)home.asInt() : 0;
}

// One run of a menu bar: the command and item current, what the last pull-down left behind,
// and the steps of the run over them.
struct BarRun {
  Runtime& rt;
  const Window& w;
  const Window& table;
  const xb::Values& cmds;
  // At least 1: the constructor clamps to 1..n and reads the current command at once. runMenuBar
  // turns empty bars away before it gets here.
  const int n;
  con::Console& c;
  // The bar's own selection array, with two slots at least; store() writes the run's position back
  // into it, and nothing may replace it during the run.
  xb::Values& sel;
  int cur = 1, item = 0;
  // focusDone is false while the current command's on-focus block is still to run; it is true at
  // once for a command without one.
  bool autoMode = false, mouse = false, focusDone = false;
  // A key the bar handles next without reading one: left by a pull-down, or typed before an
  // on-focus action ran.
  int pending = 0;
  bool havePending = false, fromPulldown = false, reopen = false, autoBlocked = false, closing = false;
  Value pulldownResult, closeResult;

  BarRun(Runtime& r, const Window& bar, const Window& t, xb::Values& selection)
      : rt(r), w(bar), table(t), cmds(itemsOf(bar.items())), n(int(cmds.size())), c(console(r)), sel(selection) {
    cur = std::clamp(sel[0].isNumber() ? (int)sel[0].asInt() : 1, 1, n);
    item = sel[1].isNumber() ? (int)sel[1].asInt() : 0;
    const bool anyFocus = element(w.get(winItem::KindState), bs::OnFocus).isLogical() &&
                          element(w.get(winItem::KindState), bs::OnFocus).asBool();
    // Pull-downs open by themselves only if no command has an on-focus block and no table hangs
    // under the bar.
    autoMode = !anyFocus && !table.valid();
    mouse = mouseUsed(rt);
    focusDone = !hasOnFocus(cmds[size_t(cur - 1)]);
  }

  void store() {
    sel[0] = num(cur);
    sel[1] = num(item);
  }
  // Every way out of the run goes through here, so the selection is stored and the table gets its
  // cursor shape back.
  Value leave(Value r) {
    store();
    if (table.valid()) setCursorShape(rt, table.cursorShape());
    return r;
  }
  // In automatic mode without a table to serve by keyboard, the status line set at construction
  // stays as it is.
  void status() {
    const bool array = isArrayCommand(cmds[size_t(cur - 1)]);
    std::string text;
    if (table.valid() && !mouse) {
      const Value& filter = element(table.get(winItem::KindState), 1);
      text = std::string("Shift F1-ajutor, ") + (filter.isLogical() && filter.asBool() ? "F1-ajutor filtru, " : "") +
             (array ? "ENTER-meniu, " : "ENTER-acceptare, ") + "ESC-revenire";
    } else if (!autoMode) {
      text = array ? "Shift F1-ajutor, ENTER-meniu, ESC-revenire" : "Shift F1-ajutor, ENTER-acceptare, ESC-revenire";
    } else {
      return;
    }
    w.set(winItem::StatusLine, str(text));
    // Status buttons for the mouse share the bottom line, so the text is not written over them.
    if (!(mouse && hasStatusZones(rt, w))) bottomLine(rt, text, paletteItem::Help);
  }
  void makeCurrent(int i) {
    if (i == cur) return;
    paintCommand(rt, w, cur, paletteItem::Normal);
    cur = i;
    // The item remembered belonged to the former command's pull-down and means nothing in the new
    // one.
    item = homeItem(cmds[size_t(cur - 1)]);
    paintCommand(rt, w, cur, paletteItem::Selected);
    focusDone = !hasOnFocus(cmds[size_t(cur - 1)]);
    store();  // the menu help explains the command highlighted
    status();
  }

  // Without a screen the frame's stand-in chooses the command and its item; when nobody can
  // answer, the bar ends.
  Value withoutScreen() {
    if (!ui(rt).interactive()) return leave(Value::logical(false));
    auto texts = [](const Value& list) {
      std::vector<std::string> out;
      for (auto& cmd : itemsOf(list)) out.push_back(textOf(cmd));
      return out;
    };
    const Value& title = w.get(winItem::Title);
    const int i = ui(rt).choose(title.isString() ? title.asString() : "", {}, texts(w.items()), cur);
    if (i < 1 || i > n) return leave(escapeResult(rt, w));
    cur = i;
    item = 0;
    const Value& cmd = cmds[size_t(cur - 1)];
    Value action = element(cmd, bc::Action);
    if (isArrayCommand(cmd)) {
      const auto& sub = itemsOf(action);
      const int j = ui(rt).choose(textOf(cmd), {}, texts(action), 1);
      // Giving up in the second list ends the bar with nil; giving up in the first counts as Esc.
      if (j < 1 || j > (int)sub.size()) return leave(Value());
      item = j;
      action = element(sub[size_t(j - 1)], pc::Action);
    }
    if (Value enter = findKey(w.exitKeys(), key::Enter); !enter.isNil()) return leave(keyAction(rt, w, enter));
    rt.state<MenuClose>().asked = false;
    Value r = action.isBlock() ? rt.evalBlock(action) : Value();
    if (Value closing; takeClose(rt, &closing)) return leave(closing);
    // Only .F. is passed on from a command; any other value becomes nil.
    return leave(r.isLogical() && !r.asBool() ? r : Value());
  }

  // Entered by a click: the command under the pointer, and the click is the first key.
  void enteredByClick() {
    if (int i = commandUnderPointer(rt, w)) makeCurrent(i);
    if (pointerInside(rt, w)) {
      // The click is replayed as the bar's first key, so one click both enters the bar and acts on
      // the command.
      pending = w.lastKey();
      havePending = pending != 0;
    }
    w.set(winItem::MouseMarker, str(""));
  }

  // Opens the current command's pull-down; what it ended with decides what the bar does next.
  // The area a pull-down gives back when it closes is the one it saved when it
  // opened: keys typed ahead open it before the table was ever painted, so a
  // table not up to date is repainted as soon as the pull-down is gone (not
  // before it opens: the pull-down does not wait for a long filtered scan).
  void openPulldown(bool standalone) {
    Window p = barPulldown(rt, w, cur, item, standalone);
    const long runs = rt.state<PulldownRuns>().count;
    Value r = standalone ? popupWindow(rt, p) : pulldownWindow(rt, p);
    // A command ran meanwhile, so the table is marked out of date and the next lines repaint it.
    if (table.valid() && rt.state<PulldownRuns>().count != runs) table.set(winItem::Stable, Value::logical(false));
    if (const Value& stable = table.get(winItem::Stable); table.valid() && !(stable.isLogical() && stable.asBool()))
      fwStabilize(rt, table, false);
    // Kept even if the menu is closing, so that the selection stored shows the item last used.
    item = p.current();
    // Its command closed the menu: the bar ends with the command's result.
    if (takeClose(rt, &closeResult)) {
      closing = true;
      return;
    }
    const int k = p.lastKey();
    if (p.marker() == "E") {
      // The pointer went to a command of the bar: it becomes current, and in automatic mode its
      // pull-down opens on the next turn.
      if (int i = commandUnderPointer(rt, w)) {
        makeCurrent(i);
        return;
      }
      // Inside the pull-down the event was a choice: the bar handles the key as its own exit key
      // and ends with the pull-down's result.
      if (pointerInside(rt, p)) {
        pending = k;
        havePending = k != 0;
        fromPulldown = true;
        pulldownResult = r;
        return;
      }
      beepKey(rt);
      // In automatic mode the pull-down opens again by itself; one opened by a key has to be asked
      // for.
      reopen = standalone;
      return;
    }
    if (standalone && k == key::Esc) return;
    pending = k;
    havePending = k != 0;
    fromPulldown = havePending;
    pulldownResult = r;
    // A pull-down that ended without a key (an empty list) waits for one before opening again.
    autoBlocked = !havePending;
  }

  // The pull-down a key did not ask for: asked to open again, or the current command's in
  // automatic mode.
  bool pulldownDue() const {
    const Value& cmd = cmds[size_t(cur - 1)];
    // A pending key goes first: Left or Right from a pull-down must change the command before
    // anything opens.
    return !havePending &&
           (reopen || (autoMode && isArrayCommand(cmd) && !itemsOf(element(cmd, bc::Action)).empty() && !autoBlocked));
  }

  // The key left pending, or one read (0 when the wait for it ended first).
  int nextKey() {
    if (havePending) {
      // fromPulldown is left as it is, because onKey needs it to tell a key passed on from one
      // just read.
      havePending = false;
      return pending;
    }
    if (table.valid()) {
      // The rows are drawn before the bar waits for a key, not at the first idle poll; keys
      // typed ahead are read first, and the table catches up once they are done.
      if (c.nextkey() == 0) fwStabilizeBeforeKey(rt, table);
      if (table.get(winItem::SavedRow).isNumber() && table.get(winItem::SavedCol).isNumber())
        c.setpos((int)table.get(winItem::SavedRow).asInt(), (int)table.get(winItem::SavedCol).asInt());
      setCursorShape(rt, table.cursorShape());
      // The bar carries the table's state, so both windows agree on whether the rows are up to
      // date.
      w.set(winItem::Stable, table.get(winItem::Stable));
    }
    // Polling only matters for the table and for an on-focus action still to run.
    const bool poll = table.valid() || !focusDone;
    // With polling the wait ends after a third of a second and gives 0, which lets the on-focus
    // block run or the table catch up; otherwise it lasts until a key comes.
    const int k = zInkey(rt, poll ? 0.333 : 0.0);
    fromPulldown = false;
    autoBlocked = false;
    return k;
  }

  // What one key does; a value when the bar ends with it.
  std::optional<Value> onKey(int k) {
    const bool afterPulldown = fromPulldown;
    fromPulldown = false;
    const bool mouseKey = key::is_mouse(k);
    const bool click = isClick(k);
    if (click && !afterPulldown) {
      // The bar has no close mark of its own: a click there goes on as any other.
      const CommonClick hit = commonClick(rt, w, [&] { runHelpKey(rt, w); });
      if (hit == CommonClick::EscButton) return escapeResult(rt, w);
      if (hit == CommonClick::Handled) return std::nullopt;
    }
    if (k == key::MouseMove) {
      if (int i = commandUnderPointer(rt, w)) {
        makeCurrent(i);
        return std::nullopt;
      }
    }
    if (k == key::Right || k == key::Left) {
      // Wraps round: with 4 commands, Right on 4 gives 4 % 4 + 1 = 1, and Left on 1 gives 3 % 4 +
      // 1 = 4.
      makeCurrent(k == key::Right ? cur % n + 1 : (cur + n - 2) % n + 1);
      return std::nullopt;
    }
    const int clicked = click && !afterPulldown ? commandUnderPointer(rt, w) : 0;
    const Value& target = clicked ? cmds[size_t(clicked - 1)] : cmds[size_t(cur - 1)];
    // An Enter passed on by a pull-down has already chosen an item, so it must not open the
    // pull-down again.
    const bool onCommand = (k == key::Enter && !afterPulldown) || clicked > 0;
    if (onCommand && !autoMode && isArrayCommand(target)) {
      if (clicked) makeCurrent(clicked);
      // If the on-focus block is still due, the key falls through to where that block runs and
      // comes back as pending; the pull-down opens on the second pass.
      if (focusDone) {
        openPulldown(true);
        if (closing) return closeResult;
        return std::nullopt;
      }
    }
    const bool enterExits = !findKey(w.exitKeys(), key::Enter).isNil();
    // The command runs in place when Enter is no exit key. In a multi window it does so even if
    // Enter is one.
    if (onCommand && !isArrayCommand(target) && (!enterExits || inMultiWindow(rt, w))) {
      if (clicked) makeCurrent(clicked);
      if (focusDone) {
        store();
        const Value& a = element(cmds[size_t(cur - 1)], bc::Action);
        Value r = a.isBlock() ? rt.evalBlock(a) : Value();
        // A command ends the bar by returning .F.; after any other value the bar goes on.
        if (r.isLogical() && !r.asBool()) return r;
        return std::nullopt;
      }
    }
    if (Value exit = findKey(w.exitKeys(), k); !exit.isNil()) {
      if (!mouseKey || afterPulldown || pointerInside(rt, w) || onDialogWindow(rt, w)) {
        if (mouseKey && !afterPulldown) {
          w.set(winItem::MouseMarker, str("E"));
          if (int i = commandUnderPointer(rt, w)) makeCurrent(i);
        }
        // The pull-down has already run this key's action, so its result is used and the action is
        // not run twice.
        return afterPulldown ? pulldownResult : keyAction(rt, w, exit);
      }
    }
    // With a table, Home and End are not the bar's: they end it further down like other keys it
    // does not know.
    if (!table.valid() && (k == key::Home || k == key::End)) {
      makeCurrent(k == key::Home ? 1 : n);
      return std::nullopt;
    }
    if (!focusDone) {
      focusDone = true;
      const Value& f = element(cmds[size_t(cur - 1)], bc::OnFocus);
      if (f.isBlock()) rt.evalBlock(f, {w.value()});
      // A key typed before the on-focus action ran is the command's, not lost.
      if (k != 0) {
        pending = k;
        havePending = true;
        fromPulldown = afterPulldown;
      }
      return std::nullopt;
    }
    // The wait ran out with no on-focus block due, so the time goes to bringing the table up to
    // date.
    if (k == 0) {
      fwStabilizeBeforeKey(rt, table);
      return std::nullopt;
    }
    // With a table, a key the bar has no use for ends it with nil instead of beeping.
    if (table.valid() && k != key::MouseMove) {
      if (mouseKey) w.set(winItem::MouseMarker, str("E"));
      return Value();
    }
    if (mouseKey) {
      if (k == key::MouseMove && mouse) paintStatusZones(rt, w.zones());
      return std::nullopt;
    }
    beepKey(rt);
    return std::nullopt;
  }

  Value run() {
    if (!consoleInstalled(rt)) return withoutScreen();
    // The marker "A" says that the window was made active by a click.
    if (w.marker() == "A") enteredByClick();
    paintCommand(rt, w, cur, paletteItem::Selected);
    status();
    for (;;) {
      if (pulldownDue()) {
        const bool standalone = reopen;
        reopen = false;
        openPulldown(standalone);
        if (closing) return leave(closeResult);
        continue;
      }
      if (std::optional<Value> end = onKey(nextKey())) return leave(*end);
    }
  }
};

}  // namespace

Value runMenuBar(Runtime& rt, const Window& w, const Window& table) {
  Runtime::PrivateFrame privates(rt);
  // The help block of each pull-down looks this name up to find the bar. It lives as long as the
  // frame above, which must therefore cover the whole run.
  rt.declarePrivate("PARANTW", w.value());
  if (!table.valid() && !w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wmenubar"));
  if (itemsOf(w.items()).empty()) {
    beepKey(rt);
    return Value();
  }
  if (!w.get(winItem::Selection).isArray()) w.set(winItem::Selection, Value::newArray());
  auto& sel = w.get(winItem::Selection).arrayPtr()->items;
  // Resized before the run takes its reference, as slots 1 and 2 are read and written without
  // further checks.
  if (sel.size() < 2) sel.resize(2);
  return BarRun(rt, w, table, sel).run();
}

Window menuNavigationPage(Runtime& rt, const Window& w) {
  const std::string arrows = "\x1A , \x1B      - comanda dreapta, stinga";
  const std::string upDown = "\x18 , \x19      - optiune sus, jos";
  std::vector<std::string> lines;
  if (w.kind() == 'b') {
    const auto& cmds = itemsOf(w.items());
    // An empty bar gives a nil command, which is then described as one without a menu.
    const Value cmd = cmds.empty() ? Value() : cmds[size_t(std::clamp(w.current(), 1, (int)cmds.size()) - 1)];
    const Value& focus = element(w.get(winItem::KindState), bs::OnFocus);
    // Where on-focus blocks exist, Enter opens the menu; otherwise the pull-down is already open,
    // so the keys for its items are listed too.
    if (isArrayCommand(cmd) && focus.isLogical() && focus.asBool())
      lines = {arrows, "Home, End  - prima, ultima comanda", "Enter      - meniu"};
    else if (isArrayCommand(cmd))
      lines = {arrows, upDown, "Home, End  - prima, ultima optiune", "Enter      - acceptare comanda+optiune"};
    else
      lines = {arrows, "Home, End  - prima, ultima comanda", "Enter      - acceptare comanda"};
  } else {
    lines = {upDown, "Home, End  - prima, ultima optiune", "Enter      - acceptare optiune"};
  }
  Window nav = newMessage(rt, "O", "Taste de navigare si selectare", lines, str("HELP"));
  // Shift F1 does nothing on the help page itself, so help does not open over help.
  setKey(nav.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
  return nav;
}

void menuHelp(Runtime& rt, const Window& w) {
  if (!w.valid()) return;
  keyHelp(rt, w, menuNavigationPage(rt, w), &rt.state<MenuHelpState>().last);
}

// The code blocks built in this file reach its functions by these names, so a name changed here
// must be changed in the blocks as well.
void registerMenus(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_NEWBCMD", [](Runtime&, Args& a) { return newBarCommand(a[0], a[1], a[2], a[3]); });
  reg("Z_NEWPCMD", [](Runtime&, Args& a) { return newPullCommand(a[0], a[1], a[2], a[3]); });
  // a[3] is left out: it is the place of the bottom row, which the bar works out from its title.
  reg("Z_NEWMENUBAR",
      [](Runtime& rt, Args& a) { return newMenuBar(rt, a[0], a[1], a[2], a[4], a[5], a[6], a[7], a[8]).value(); });
  reg("Z_NEWPULLDOWN", [](Runtime& rt, Args& a) {
    return newPulldownMenu(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("Z_NEWBUTTON", [](Runtime& rt, Args& a) {
    return newButtonRow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("Z_PULLDOWNWINDOW", [](Runtime& rt, Args& a) { return pulldownWindow(rt, Window(a[0]), Window(a[1])); });
  reg("Z_HLPMENU", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    // Without a valid window the help explains the active one.
    menuHelp(rt, w.valid() ? w : activeWindow(rt));
    return Value();
  });
  // The second argument is the table under the bar; the block set by newMenuBar passes none and so
  // runs the bar alone.
  reg("RUNMENUBAR", [](Runtime& rt, Args& a) { return runMenuBar(rt, Window(a[0]), Window(a[1])); });
  reg("RUNPULLDOWN", [](Runtime& rt, Args& a) { return runPulldownMenu(rt, Window(a[0])); });

  reg("ZW_BARFRAME", [](Runtime& rt, Args& a) {
    // Index 2 is the third argument of the frame block, the joints; the other two are not needed
    // here.
    barFrame(rt, Window(a[0]), a.str(2));
    return Value();
  });
  reg("ZW_BARCREATE", [](Runtime& rt, Args& a) {
    createBar(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_PDCREATE", [](Runtime& rt, Args& a) {
    createPulldown(rt, Window(a[0]));
    return Value();
  });
}

}  // namespace frame
