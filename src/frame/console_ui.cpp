/*
 * Runs windows that ask a question with a row of buttons, and builds the ConsoleUi dialogs on
 * these and other frame windows. buttonQuestion sizes a window, stores lines and buttons in it and
 * attaches two script blocks. One leads to createButtons, which lays out the row and its mouse
 * zones; the other to runButtons, which reads keys until a choice or an exit. The two share
 * nothing but the window value, where the layout and the current button are kept.
 * registerConsoleUi must have run before such a window opens, since the blocks call its functions
 * by name.
 */
#include "frame/console_ui.h"

#include "frame/records.h"

#include "console/getfield.h"
#include "xbase/compiler.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/text.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;

namespace {

Value strings(const std::vector<std::string>& v) {
  Value a = Value::newArray();
  for (auto& s : v) a.arrayPtr()->items.push_back(str(s));
  return a;
}

// An element that is not a string becomes empty text instead of being skipped, so positions still
// match the button numbers.
std::vector<std::string> textsOf(const Value& a) {
  std::vector<std::string> out;
  if (a.isArray())
    for (auto& v : a.arrayPtr()->items) out.push_back(v.isString() ? v.asString() : std::string());
  return out;
}

// Items {lines, buttons}; the kind state keeps {button row, column of each button}.
namespace optionItem {
// Positions are 1-based, as element() counts them; the arrays built in buttonQuestion and
// createButtons must keep this order.
inline constexpr size_t Lines = 1, Buttons = 2;
}
namespace buttonState {
inline constexpr size_t Row = 1, Columns = 2;
}

std::vector<std::string> buttonsOf(const Window& w) { return textsOf(element(w.items(), optionItem::Buttons)); }

void drawButtons(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  std::vector<std::string> b = buttonsOf(w);
  const Value& ks = w.get(winItem::KindState);
  // Until createButtons has stored the columns there is no layout to draw from.
  if (!element(ks, buttonState::Columns).isArray()) return;
  int row = intOf(element(ks, buttonState::Row));
  auto& cols = element(ks, buttonState::Columns).arrayPtr()->items;
  for (size_t i = 0; i < b.size() && i < cols.size(); ++i)
    c.say(row, (int)cols[i].asInt(), b[i],
          c.attr_of(paletteColour(rt, (int)i + 1 == w.current() ? paletteItem::Selected : paletteItem::Unselect)));
}

void createButtons(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  std::vector<std::string> lines = textsOf(element(w.items(), optionItem::Lines));
  std::vector<std::string> b = buttonsOf(w);
  const int width = w.right() - w.left() + 1;
  int r = w.originRow() + 1;
  for (auto& l : lines) {
    std::string t = l;
    // Pads or cuts the line to leave two columns free at both sides of the window.
    t.resize(size_t(std::max(0, width - 4)), ' ');
    c.say(r++, w.left() + 2, t, c.attr_of(paletteColour(rt, paletteItem::Normal)));
  }
  // Starts at -2 because the two-column gap counted with each button is not needed after the last:
  // two buttons of 9 give -2 + 11 + 11 = 20.
  int total = -2;
  for (auto& x : b) total += (int)x.size() + 2;
  // r is already the row after the last line, so this leaves one row blank.
  const int row = r + 1;
  // Centres the row: a window 30 wide with a total of 20 starts 5 columns in. A row wider than the
  // window starts at its left edge.
  int col = w.left() + std::max(0, (width - total) / 2);
  Value cols = Value::newArray();
  // A fresh array, so that drawing the window again does not leave old zones behind.
  w.set(winItem::MouseZones, Value::newArray());
  for (size_t i = 0; i < b.size(); ++i) {
    cols.arrayPtr()->items.push_back(num(col));
    // The zone's text is the button number, which buttonUnderPointer turns back into an index.
    w.zones().arrayPtr()->items.push_back(
        newZone("M", row, col, row, col + (int)b[i].size() - 1, std::to_string(i + 1)));
    col += (int)b[i].size() + 2;
  }
  if (showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  Value ks = Value::newArray();
  ks.arrayPtr()->items = {num(row), cols};
  w.set(winItem::KindState, ks);
  drawButtons(rt, w);
}

// Both the zone number and the result are 1-based, with 0 for no button under the pointer.
int buttonUnderPointer(Runtime& rt, const Window& w) {
  int z = zoneUnderPointer(rt, w, "M");
  if (z == 0) return 0;
  const Value& t = w.zones().arrayPtr()->items[size_t(z - 1)].arrayPtr()->items[zoneRec::Text - 1];
  return t.isString() ? std::atoi(t.asString().c_str()) : 0;
}

// Returns true for an accepted button and false when the close mark is clicked or there are no
// buttons. An exit key returns whatever its block gives. The chosen button itself is left in
// w.current().
Value runButtons(Runtime& rt, const Window& w) {
  std::vector<std::string> b = buttonsOf(w);
  const int n = (int)b.size();
  if (n == 0) return Value::logical(false);
  con::Console& c = console(rt);
  auto choose = [&](int i) {
    if (i == w.current()) return;
    w.setCurrent(i);
    drawButtons(rt, w);
  };
  w.setCurrent(std::clamp(w.current(), 1, n));
  drawButtons(rt, w);
  // A window with a signal emptied the buffer when it was created.
  if (!w.hasType('W') && !w.hasType('E')) c.clear_typeahead();
  for (;;) {
    const int k = zInkey(rt, 0);
    // Both directions wrap round. With three buttons, Left from 1 gives (1 + 3 - 2) % 3 + 1 = 3,
    // and Right from 3 gives 3 % 3 + 1 = 1.
    if (k == con::key::Left || k == con::key::ShiftTab)
      choose((w.current() + n - 2) % n + 1);
    else if (k == con::key::Right || k == con::key::Tab)
      choose(w.current() % n + 1);
    else if (k == con::key::Home)
      choose(1);
    else if (k == con::key::End)
      choose(n);
    else if (k == con::key::MouseMove) {
      // Moving the pointer highlights a button without accepting it; a click does both.
      if (int i = buttonUnderPointer(rt, w)) choose(i);
    } else if (k == con::key::LeftDown || k == con::key::LeftDouble) {
      if (onCloseMark(rt, w)) return Value::logical(false);
      if (int i = buttonUnderPointer(rt, w)) {
        choose(i);
        w.set(winItem::MouseMarker, str("E"));
        return Value::logical(true);
      }
    } else if (Value exit = findKey(w.exitKeys(), k); !exit.isNil()) {
      // Exit keys are looked up after the movement keys, so they cannot redefine the arrows, Tab,
      // Home or End. An action that is no block ends the window with nil, which buttonQuestion
      // reads as abandoned.
      const Value& a = exit.arrayPtr()->items[keyItem::Action - 1];
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    } else if (con::key::is_mouse(k)) {
      continue;
    } else {
      // The first letter of a button chooses and accepts it.
      int hit = 0;
      // Codes up to 32 (control keys and space) and from 256 up are not letters. The first
      // matching button wins when two share a letter.
      if (k > 32 && k < 256)
        for (int i = 0; i < n && !hit; ++i) {
          std::string_view t = xb::alltrim(b[size_t(i)]);
          if (!t.empty() && xb::upperChar(t[0]) == xb::upperChar(char(k))) hit = i + 1;
        }
      if (hit) {
        choose(hit);
        return Value::logical(true);
      }
      beepKey(rt);
    }
  }
}

}  // namespace

// Returns the 1-based number of the accepted button, or 0 if there are no buttons or the window
// was left without accepting.
int buttonQuestion(Runtime& rt, const std::string& type, const std::string& title,
                   const std::vector<std::string>& lines, const std::vector<std::string>& buttons, int def) {
  if (buttons.empty()) return 0;
  con::Console& c = console(rt);
  int total = -2;
  for (auto& b : buttons) total += (int)b.size() + 2;
  int width = std::max((int)title.size(), total);
  for (auto& l : lines) width = std::max(width, (int)l.size());
  // The 4 covers the border and one free column on both sides; a longest text of 30 gives a width
  // of 34, limited to the screen.
  width = std::min(width + 4, c.maxcol() + 1);
  // A title adds two rows: with two lines of text the height is 1 + 2 + 2 + 4 = 9, or 7 without
  // the title.
  int height = 1 + (title.empty() ? 0 : 2) + (int)lines.size() + 4;
  height = std::min(height, c.maxrow());
  int top = std::max(0, std::min(wTop(rt, height), c.maxrow() - height)), left = std::max(0, wLeft(rt, width));
  Value items = Value::newArray();
  items.arrayPtr()->items = {strings(lines), strings(buttons)};
  Value sel = Value::newArray();
  // An out-of-range default is moved to the nearest button, so the window opens with a valid one.
  sel.arrayPtr()->items = {num(std::clamp(def, 1, (int)buttons.size()))};
  Window w = newWindow(rt, str(type), num(top), num(left), num(top + height - 1), num(left + width - 1),
                       title.empty() ? Value() : str(title), Value(), items, sel, block(rt, "{|w| ZW_RUNBUTTONS(w)}"));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_DRAWBUTTONS(w)}"));
  w.set(winItem::StatusLine, str("Shift F1-ajutor, ENTER-acceptare, ESC-abandon"));
  // Enter has no case of its own in runButtons; this exit key makes it return true with the
  // current button.
  setKey(w.exitKeys(), newKey(con::key::Enter, "Enter      - Terminare cu acceptare optiune", block(rt, "{|| .T.}")));
  Value r = popupWindow(rt, w);
  // runButtons works on a Window made from the same value, so the choice it set is visible through
  // w.
  return r.isLogical() && r.asBool() ? w.current() : 0;
}

// Whatever answer is not the first button, leaving the window included, counts as abandoning.
bool retryQuestion(Runtime& rt, const std::string& text) {
  return askOptions(rt, "OE", "", {"", text}, {" Reluare ", " Abandon "}, 1) == 1;
}

void ConsoleUi::showBottom(const std::string& text) {
  // The image is taken once, so several texts in a row still restore the line that was there
  // before the first.
  if (!saved_) {
    image_ = saveBottom(rt_);
    saved_ = true;
  }
  bottomLine(rt_, text, paletteItem::Help);
}

void ConsoleUi::restoreBottom() {
  if (!saved_) return;
  // Qualified because the member function of the same name hides the free one.
  frame::restoreBottom(rt_, image_);
  saved_ = false;
}

bool ConsoleUi::waitOrKey(double seconds) {
  con::Console& c = console(rt_);
  // A fixed deadline keeps mouse movement from prolonging the wait: after a move at 2 of 5
  // seconds, 3 remain.
  const double deadline = c.now() + seconds;
  for (;;) {
    const double left = deadline - c.now();
    // Stops before a zero time reaches readKey, which endMessage uses to wait for a key without
    // limit.
    if (left <= 1e-9) return false;
    const int k = readKey(rt_, left);
    if (k == 0) return false;
    if (k != con::key::MouseMove) return true;
  }
}

bool ConsoleUi::retryAbandon(const std::string& text) { return retryQuestion(rt_, text); }

int ConsoleUi::choose(const std::string& title, const std::vector<std::string>& lines,
                      const std::vector<std::string>& buttons, int defaultButton) {
  return askOptions(rt_, "o", title, lines, buttons, defaultButton);
}

void ConsoleUi::errorMessage(const std::string& text) { bottomMessage(rt_, kError, text, 0.0); }

void ConsoleUi::endMessage(const std::string& text, bool error, bool started) {
  if (started) {
    screenMessage(rt_, error ? kError : kInfo, text, 0.0);
    return;
  }
  // Before the frame has its palettes and windows: a plain box, white on black.
  con::Console& c = console(rt_);
  const int cols = c.maxcol() + 1;
  // The box adds 6 columns of border and padding, so on 80 columns the text is cut to 74.
  const std::string t = text.substr(0, size_t(std::max(1, cols - 6)));
  const int w = int(t.size()) + 6, top = std::max(0, (c.maxrow() + 1 - 5) / 2), left = std::max(0, (cols - w) / 2);
  // The area is saved before drawing and put back after the key, leaving the screen as it was.
  const std::string under = c.savescreen(top, left, top + 4, left + w - 1);
  c.dispbox(top, left, top + 4, left + w - 1, 1, "W/N");
  c.say(top + 1, left + 1, std::string(size_t(w - 2), ' '), "W/N");
  c.say(top + 2, left + 1, "  " + t + "  ", "W/N");
  c.say(top + 3, left + 1, std::string(size_t(w - 2), ' '), "W/N");
  c.refresh();
  readKey(rt_, 0.0);
  c.restscreen(top, left, top + 4, left + w - 1, under);
}

void ConsoleUi::endWindow(const std::string& title, const std::vector<std::string>& lines) {
  askOptions(rt_, "OE", title, lines, {" Continuare "}, 1);
}

void ConsoleUi::showMessage(const std::string& title, const std::vector<std::string>& lines) {
  popupWindow(rt_, newMessage(rt_, "", title, lines));
}

bool ConsoleUi::readField(const std::string& title, const std::string& label, std::string& value, int width,
                          bool blind) {
  con::Console& c = console(rt_);
  // Label, one space and field share a row: a label of 8 and a width of 20 give 29, plus 2 for
  // margins, and the border makes the window 33 wide.
  int inner = std::max<int>((int)label.size() + 1 + width, (int)title.size()) + 2;
  int w = std::min(inner + 2, c.maxcol() + 1), h = title.empty() ? 3 : 5;
  int top = std::max(0, (c.maxrow() + 1 - h) / 2), left = std::max(0, (c.maxcol() + 1 - w) / 2);
  // One field of a form, on a private variable of its own.
  Runtime::PrivateFrame privates(rt_);
  std::string v = value;
  // The field edits text of fixed length, so the value is padded or cut to width first, with at
  // least one column.
  v.resize(size_t(std::max(1, width)), ' ');
  rt_.declarePrivate("ZRF_VALUE", Value::string(v));
  // The block both reads and writes: called with NIL it returns the variable, otherwise it assigns
  // the argument.
  Value blk = xb::compileBlock(rt_, "{|x| IIF(x == NIL, ZRF_VALUE, ZRF_VALUE := x)}");
  // With blind set, the "@!" picture also turns the input into capitals.
  auto g = con::GetField::make(rt_, 0, 1 + (int)label.size() + 1, blk, "ZRF_VALUE", blind ? "@!" : "");
  g->hideInput = blind;
  g->cargo = con::newGetCargo();
  Value labelItem = Value::newArray();
  labelItem.arrayPtr()->items = {num(0), num(1), str(label), Value()};
  Value items = Value::newArray();
  items.arrayPtr()->items = {labelItem, g->self()};
  Window form = newGetWindow(rt_, str(""), num(top), num(left), num(top + h - 1), num(left + w - 1),
                             title.empty() ? Value() : str(title), Value(), items, Value::newArray());
  Value r = popupWindow(rt_, form);
  bool ok = r.isLogical() && r.asBool();
  // On abandoning, the caller's value is untouched; an accepted one keeps its trailing blanks.
  if (ok) value = rt_.getVar("ZRF_VALUE").asString();
  return ok;
}

void registerConsoleUi(Runtime& rt) {
  rt.registerFunction("ZW_DRAWBUTTONS", [](Runtime& rt, Args& a) {
    createButtons(rt, Window(a[0]));
    return Value();
  });
  rt.registerFunction("ZW_RUNBUTTONS", [](Runtime& rt, Args& a) { return runButtons(rt, Window(a[0])); });
}

}  // namespace frame
