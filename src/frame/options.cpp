/*
 * Builds and runs the option windows (text with a row of buttons) and message windows (text only),
 * and the key help pages and help index made from them. A constructor works out size, place and
 * keys, and attaches create and run blocks that call back into the native functions registered at
 * the end. The create step draws the text and stores mouse zones and layout in the window; the run
 * step reads them back while it waits for keys and clicks. A window's answer is the value of the
 * action that ended it, and the chosen button stays in the window's current position. Help windows
 * are collected in an array that can be paged through or picked from a menu, with documentation
 * commands listed ahead of them.
 */
#include "frame/options.h"

#include "frame/records.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "xbase/error.h"
#include "xbase/text.h"
#include "frame/upcalls.h"
#include "frame/window.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;
namespace key = con::key;

namespace {

bool titled(const Value& title) { return title.isString() && !title.asString().empty(); }
int titleLength(const Value& title) { return title.isString() ? (int)title.asString().size() : 0; }

// The longest line in characters, 0 for no lines, so callers can combine it with other widths
// without a special case.
int textWidth(const std::vector<std::string>& lines) {
  int w = 0;
  for (auto& l : lines) w = std::max(w, (int)l.size());
  return w;
}

// A coordinate given by the caller, or centred.
int placed(const Value& v, int centred) { return v.isNumber() ? (int)v.asInt() : centred; }

// Keeps a window of this size on the screen above the status row.
void keepOnScreen(Runtime& rt, int& top, int& left, int height, int width) {
  con::Console& c = console(rt);
  // With maxrow 24 and height 10 the top is at most 14, so the window ends on row 23 and row 24
  // stays free for the status. The inner max keeps the upper bound from falling below 0, which
  // std::clamp does not allow.
  top = std::clamp(top, 0, std::max(0, c.maxrow() - height));
  left = std::clamp(left, 0, std::max(0, c.maxcol() + 1 - width));
}

// The value becomes the window's answer: .T. from the Enter block of newOptions, .F. from those of
// newMessage. A key whose action is not a block still ends the window, with Nil.
Value actionResult(Runtime& rt, const Window& w, const Value& keyRec) {
  const Value& a = element(keyRec, keyItem::Action);
  return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
}

// A pair of zone code and label. The code is what zoneCodeAt returns after a click, so the letters
// used here must match those compared in runMessage and showPages.
Value button(const char* code, const char* text) { return arrayOf({str(code), str(text)}); }

Value standardButtons() { return arrayOf({button("?", "Help"), button("f", "Fx"), button("x", "Esc")}); }

// Runs the Shift-F1 action of a window (the "?" button).
void runHelpKey(Runtime& rt, const Window& w) {
  Value k = findKey(w.funcKeys(), key::ShiftF1);
  const Value& a = element(k, keyItem::Action);
  if (a.isBlock()) rt.evalBlock(a);
}

// Decided by the help text, not the action: a page whose Shift-F1 was given an empty text, as in
// navigationPage, gets no "?" button from showPages.
bool hasHelpKey(const Window& w) { return !keyHelp(findKey(w.funcKeys(), key::ShiftF1)).empty(); }

// The help context of a running window, unless its type keeps the caller's.
void declareContext(Runtime& rt, const Window& w, const char* context) {
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str(context));
}

// ------------------------------------------------------------ option windows

std::vector<std::string> optionLines(const Window& w) { return textList(element(w.items(), 1)); }
// Items hold two arrays, the text lines and then the button labels; newOptions makes sure both
// exist.
std::vector<std::string> optionButtons(const Window& w) { return textList(element(w.items(), 2)); }

// Relies on the row and columns that createOptions left in KindState, so it must not run before
// that. It repaints every button, the current one (counted from 1) in the selected colour.
void drawButtons(Runtime& rt, const Window& w) {
  std::vector<std::string> b = optionButtons(w);
  const Value& st = w.get(winItem::KindState);
  const int row = (int)element(st, 1).asInt();
  auto& cols = itemsOf(element(st, 2));
  for (size_t i = 0; i < b.size() && i < cols.size(); ++i)
    sayAt(rt, row, (int)cols[i].asInt(), b[i],
          (int)i + 1 == w.current() ? paletteItem::Selected : paletteItem::Unselect);
}

void createOptions(Runtime& rt, const Window& w) {
  std::vector<std::string> lines = optionLines(w), buttons = optionButtons(w);
  const int width = w.right() - w.left() + 1;
  // The buttons keep their row inside the frame when there are more lines than room.
  const int room = std::max(0, w.bottom() - 3 - w.originRow());
  // If bottom is 20 and originRow is 5, room is 12: the lines take rows 6 to 17, r ends at 18 and
  // the buttons land on row 19, just above the bottom edge.
  int r = w.originRow() + 1;
  for (size_t i = 0; i < lines.size() && (int)i < room; ++i)
    sayAt(rt, r++, w.left() + 2, padded(lines[i], width - 4), paletteItem::Normal);
  // Each button adds its own two-column gap, so starting at -2 takes off the one after the last.
  // Labels of 2 and 2 characters give 6; in a window 20 wide they start 7 columns from its left
  // edge.
  int total = -2;
  for (auto& b : buttons) total += (int)b.size() + 2;
  const int row = r + 1;
  int col = w.left() + std::max(0, (width - total) / 2);
  Value cols = Value::newArray();
  // A fresh array, so that creating the window again does not add to old zones. It must be set
  // before anything is pushed through zones().
  w.set(winItem::MouseZones, Value::newArray());
  for (size_t i = 0; i < buttons.size(); ++i) {
    cols.arrayPtr()->items.push_back(num(col));
    // The zone covers just the label, leaving the gap between buttons dead. Its code is the button
    // number as text, counted from 1 like current().
    w.zones().arrayPtr()->items.push_back(
        newZone("M", row, col, row, col + (int)buttons[i].size() - 1, std::to_string(i + 1)));
    col += (int)buttons[i].size() + 2;
  }
  // Must come before drawButtons, which takes the row and the columns from here.
  w.set(winItem::KindState, arrayOf({num(row), cols}));
  addCloseZone(rt, w);
  if (mouseUsed(rt)) buildStatusZones(rt, w.zones(), standardButtons());
  drawButtons(rt, w);
}

// Answers true for a click on a button, false for a closing click, otherwise whatever the exit
// key's action gives. Callers read the button itself from current(), and only after a true answer,
// since moving about changes it even when the window is then abandoned.
Value runOptions(Runtime& rt, const Window& w) {
  // Without a screen the frame's stand-in answers.
  if (!consoleInstalled(rt)) {
    const Value& t = w.get(winItem::Title);
    int c = ui(rt).choose(t.isString() ? t.asString() : "", optionLines(w), optionButtons(w), w.current());
    // A zero or negative reply is a cancel and leaves the default button as it was.
    if (c > 0) w.setCurrent(c);
    return Value::logical(c > 0);
  }
  Runtime::PrivateFrame privates(rt);
  declareContext(rt, w, "wopt");
  const int n = (int)optionButtons(w).size();
  // Does nothing when the button is already current, so moving the mouse within one button causes
  // no repainting.
  auto choose = [&](int i) {
    if (n == 0 || i == w.current()) return;
    w.setCurrent(i);
    drawButtons(rt, w);
  };
  // The position may have been changed since newOptions clamped it. The clamp result always
  // differs from the bad value here, so choose does redraw.
  if (n > 0 && (w.current() < 1 || w.current() > n)) choose(std::clamp(w.current(), 1, n));
  // A window with a signal emptied the buffer when it was created.
  if (!w.hasType('W') && !w.hasType('E')) console(rt).clear_typeahead();
  // The order of the tests matters: while there are buttons, Left, Right, Home and End move the
  // selection before exit keys are looked up, so an exit key set on one of them is not reached.
  for (;;) {
    const int k = zInkey(rt, 0);
    if (k == key::Left && n > 0) {
      // Positions count from 1 and wrap: with 3 buttons, position 1 gives (1 + 3 - 2) % 3 + 1 = 3.
      // The step right gives 3 % 3 + 1 = 1 from the last.
      choose((w.current() + n - 2) % n + 1);
    } else if (k == key::Right && n > 0) {
      choose(w.current() % n + 1);
    } else if ((k == key::Home || k == key::End) && n > 0) {
      choose(k == key::Home ? 1 : n);
    } else if (k == key::MouseMove) {
      // Hovering is enough to select a button; away from the buttons, the move only refreshes the
      // status row zones.
      if (int i = itemZoneUnderPointer(rt, w))
        choose(i);
      else if (mouseUsed(rt))
        paintStatusZones(rt, w.zones());
    } else if (CommonClick hit = isClick(k) ? commonClick(rt, w, [&] { runHelpKey(rt, w); }) : CommonClick::None;
               hit != CommonClick::None) {
      // A click that was handled without closing the window, such as the help button, falls
      // through to the next wait.
      if (closedByClick(hit, w)) return Value::logical(false);
    } else if (isClick(k) && itemZoneUnderPointer(rt, w) > 0) {
      // Selecting first makes current() the clicked button. The window then ends with true
      // directly, without evaluating the action of Enter.
      choose(itemZoneUnderPointer(rt, w));
      w.set(winItem::MouseMarker, str("E"));
      return Value::logical(true);
    } else if (Value exit = findKey(w.exitKeys(), k); !exit.isNil()) {
      return actionResult(rt, w, exit);
    } else if (key::is_mouse(k) && k != key::LeftDown && k != key::LeftDouble) {
      // Other mouse events pass silently; a left click that hit nothing beeps like a wrong key.
      continue;
    } else {
      beepKey(rt);
    }
  }
}

Window navigationPage(Runtime& rt, const std::string& title, const std::vector<std::string>& lines) {
  Window p = newMessage(rt, "O", title, lines, str("HELP"));
  // Overrides the Shift-F1 set by newMessage, which would open key help about this help page
  // itself.
  setKey(p.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
  return p;
}

void optionsHelp(Runtime& rt, const Window& w) {
  keyHelp(rt, w,
          navigationPage(rt, "Taste de navigare",
                         {" ", "\x1B          - Cu o optiune la stinga", "\x1A          - Cu o optiune la dreapta",
                          "Home       - Prima optiune", "End        - Ultima optiune", " ",
                          "Enter      - Acceptare optiune", " "}));
}

// ------------------------------------------------------------ message windows

void createMessage(Runtime& rt, const Window& w) {
  w.set(winItem::MouseZones, Value::newArray());
  // Two columns are kept free on each side: from left 10 to right 39 there are 30 columns, 26 of
  // them for text. This matches the + 4 in newMessage.
  const int width = w.right() - w.left() - 3;
  // The last row that may hold text, one less when the bottom row carries the frame. Lines beyond
  // it are dropped, not scrolled.
  const int last = w.bottom() - (w.framed() ? 1 : 0);
  int r = w.originRow();
  for (auto& l : itemsOf(w.items())) {
    if (r > last) break;
    sayAt(rt, r++, w.originCol() + 1, padded(l.isString() ? l.asString() : std::string(), width), paletteItem::Normal);
  }
  // A double click does what Enter does.
  Value enter = findKey(w.exitKeys(), key::Enter);
  // A double click key the window already has is kept. Otherwise it takes the action Enter has at
  // this moment, with no help text.
  if (!enter.isNil() && findKey(w.exitKeys(), key::LeftDouble).isNil())
    setKey(w.exitKeys(), newKey(key::LeftDouble, "", element(enter, keyItem::Action)));
  addCloseZone(rt, w);
  if (mouseUsed(rt))
    buildStatusZones(rt, w.zones(),
                     w.get(winItem::KindState).isArray() ? w.get(winItem::KindState) : standardButtons());
}

// Answers true for the page buttons, false for a closing click or when no console is installed,
// and otherwise the result of the exit key's action.
Value runMessage(Runtime& rt, const Window& w) {
  if (!consoleInstalled(rt)) {
    const Value& t = w.get(winItem::Title);
    ui(rt).showMessage(t.isString() ? t.asString() : "", textList(w.items()));
    return Value::logical(false);
  }
  Runtime::PrivateFrame privates(rt);
  declareContext(rt, w, "wmes");
  con::Console& c = console(rt);
  for (;;) {
    // Emptied before every wait, not just once as for options, so keys typed ahead cannot dismiss
    // a message unread.
    c.clear_typeahead();
    const int k = zInkey(rt, 0);
    if (isClick(k)) {
      const CommonClick hit = commonClick(rt, w, [&] { runHelpKey(rt, w); });
      if (closedByClick(hit, w)) return Value::logical(false);
      if (hit == CommonClick::Handled) continue;
      const std::string code = zoneCodeAt(rt, w);
      // True does not say which way to turn; showPages looks up the zone code again after the
      // window has ended.
      if (code == "u" || code == "d") return Value::logical(true);
      // Comes before the exit keys, so a single press inside the window moves it even if LeftDown
      // is an exit key. A double click is let through to them.
      if (k == key::LeftDown && pointerInside(rt, w)) {
        moveWindow(rt, w);
        continue;
      }
    }
    if (Value exit = findKey(w.exitKeys(), k); !exit.isNil()) return actionResult(rt, w, exit);
    if (k == key::MouseMove) {
      if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
      continue;
    }
    if (key::is_mouse(k) && k != key::LeftDown && k != key::LeftDouble) continue;
    beepKey(rt);
  }
}

// The empty Window is not valid, so keyHelp leaves out the navigation page.
void messageHelp(Runtime& rt, const Window& w) { keyHelp(rt, w, Window()); }

// The Shift-F1 blocks call ZW_OPTHELP and ZW_MESHELP without arguments; the active window stands
// in then.
Window windowArg(Runtime& rt, const Value& v) {
  Window w(v);
  return w.valid() ? w : activeWindow(rt);
}

// Documentation entries of the help index: commands by code prefix.
struct IndexEntry {
  // Shown as the menu line. Entries and menu commands are built one for one, so a menu position is
  // also a position in this list.
  std::string text;
  enum Kind { Doc, Separator, Page } kind;
  std::string code;  // Doc: the command to run
  int page = 0;      // Page: index in the windows
};

// Empty when the gcmd table has no slot or the list function is not registered; the help index
// then offers only the pages.
std::vector<IndexEntry> documentationEntries(Runtime& rt) {
  std::vector<IndexEntry> out;
  if (slotOf(rt, "gcmd") <= 0 || !rt.hasFunction(up::GCMD_LIST)) return out;
  // A lookup that breaks or fails gives Nil, so it costs only its own entries and the key help
  // still opens.
  auto list = [&](const char* prefix) {
    try {
      return rt.callUpward(up::GCMD_LIST, {str(prefix)});
    } catch (xb::BreakException&) {
    } catch (xb::XbError&) {}
    return Value();
  };
  // Trailing blanks must go, or a padded code would never equal the bare prefix in the comparison
  // below.
  auto codeOf = [](const Value& e) {
    return std::string(xb::rtrim(element(e, 1).isString() ? element(e, 1).asString() : ""));
  };
  auto nameOf = [](const Value& e) {
    return std::string(xb::rtrim(element(e, 2).isString() ? element(e, 2).asString() : ""));
  };
  struct Group {
    const char* prefix;
    const char* text;
  } groups[] = {{"DOCUTI", "Documentatie utilizare"}, {"DOCOPE", "Documentatie operare"}};
  for (auto& g : groups) {
    // Held in a variable because found refers to the array inside it.
    const Value listed = list(g.prefix);
    const auto& found = itemsOf(listed);
    if (found.empty()) continue;
    // Several commands of the group: the one named by the bare prefix, else the first.
    std::string code = codeOf(found[0]);
    for (auto& e : found)
      if (codeOf(e) == g.prefix) code = g.prefix;
    // A lone command appears under its own name, several are folded into one entry under the
    // group's text.
    out.push_back({found.size() == 1 ? nameOf(found[0]) : g.text, IndexEntry::Doc, code});
  }
  const Value manuals = list("DOCUM");
  for (auto& e : itemsOf(manuals)) out.push_back({nameOf(e), IndexEntry::Doc, codeOf(e)});
  if (!out.empty()) {
    // The separator is as wide as the longest entry: 22 dashes if that is "Documentatie
    // utilizare". Without documentation entries there is none, so the menu never starts with one.
    int w = 0;
    for (auto& e : out) w = std::max(w, (int)e.text.size());
    out.push_back({std::string(size_t(w), '-'), IndexEntry::Separator, ""});
  }
  return out;
}

}  // namespace

// ------------------------------------------------------------ public

Value stringList(const std::vector<std::string>& v) {
  Value a = Value::newArray();
  for (auto& s : v) a.arrayPtr()->items.push_back(str(s));
  return a;
}

// Elements that are not strings become empty lines instead of being skipped, so positions still
// match those in the array.
std::vector<std::string> textList(const Value& a) {
  std::vector<std::string> out;
  for (auto& v : itemsOf(a)) out.push_back(v.isString() ? v.asString() : std::string());
  return out;
}

// Top and left are optional and default to a centred place. Items and selection may be missing or
// incomplete and are filled out here, so the create and run steps can index them freely.
Window newOptions(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& title,
                  const Value& palette, const Value& itemsIn, const Value& selectionIn) {
  con::Console& c = console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  if (t.find('o') == std::string::npos) t = "o" + t;
  Value items = itemsIn.isArray() ? itemsIn : Value::newArray();
  auto& it = items.arrayPtr()->items;
  if (it.size() < 2) it.resize(2);
  for (auto& part : it)
    if (!part.isArray()) part = Value::newArray();
  const std::vector<std::string> lines = textList(it[0]), buttons = textList(it[1]);
  const int count = (int)buttons.size();

  Value selection = selectionIn.isArray() ? selectionIn : Value::newArray();
  auto& sel = selection.arrayPtr()->items;
  if (sel.empty()) sel.resize(1);
  const int def = sel[0].isNumber() ? (int)sel[0].asInt() : 1;
  // With 3 buttons a default of 5 becomes 3 and 0 becomes 1. The max keeps the range valid when
  // there are no buttons.
  sel[0] = num(std::clamp(def, 1, std::max(1, count)));

  int total = -2;
  for (auto& b : buttons) total += (int)b.size() + 2;
  // The widest of title, text and button row decides, plus 4 columns for the margins createOptions
  // leaves. Without buttons total is -2 and cannot win.
  int width = std::max({titleLength(title), textWidth(lines), total}) + 4;
  width = std::min(width, c.maxcol() + 1);
  // A title and 3 lines give 1 + 2 + 3 + 4 = 10 rows. The limit below is maxrow, not maxrow + 1,
  // which spares the status row.
  int height = 1 + (titled(title) ? 2 : 0) + (int)lines.size() + 4;
  height = std::min(height, c.maxrow());
  // Centring uses the size after limiting; coordinates given by the caller may still be shifted to
  // make the window fit.
  int r = placed(top, wTop(rt, height)), col = placed(left, wLeft(rt, width));
  keepOnScreen(rt, r, col, height, width);
  Window w = newWindow(rt, str(t), num(r), num(col), num(r + height - 1), num(col + width - 1), title, palette, items,
                       selection, block(rt, "{|w| ZW_OPTRUN(w)}"));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_OPTCREATE(w)}"));
  w.set(winItem::StatusLine, str("Shift F1-ajutor, ENTER-acceptare, ESC-abandon"));
  setKey(w.exitKeys(), newKey(key::Enter, "Enter      - Terminare cu acceptare optiune", block(rt, "{|| .T.}")));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZW_OPTHELP()}")));
  return w;
}

int askOptions(Runtime& rt, const std::string& type, const std::string& title, const std::vector<std::string>& lines,
               const std::vector<std::string>& buttons, int defaultButton, const Value& palette) {
  if (buttons.empty()) return 0;
  Window w = newOptions(rt, str(type), Value(), Value(), title.empty() ? Value() : str(title), palette,
                        arrayOf({stringList(lines), stringList(buttons)}), arrayOf({num(defaultButton)}));
  Value r = popupWindow(rt, w);
  // 0 means abandoned; otherwise the button number from 1. Both the answer and the position are
  // needed, as the position is set either way.
  return r.isLogical() && r.asBool() ? std::clamp(w.current(), 1, (int)buttons.size()) : 0;
}

Window newMessage(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                  const Value& right, const Value& title, const Value& palette, const Value& linesIn) {
  con::Console& c = console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  if (t.find('m') == std::string::npos) t = "m" + t;
  Value lines = linesIn.isArray() ? linesIn : Value::newArray();
  const std::vector<std::string> texts = textList(lines);
  int width = std::min(std::max(titleLength(title), textWidth(texts)) + 4, c.maxcol() + 1);
  int height = std::min((int)texts.size() + 2 + (titled(title) ? 2 : 0), c.maxrow());
  int r = placed(top, wTop(rt, height)), col = placed(left, wLeft(rt, width));
  // A bottom given by the caller replaces the height from the text: row 5 to bottom 12 makes 8
  // rows. The minimums of 3 rows and 5 columns also catch a bottom or right that lies before the
  // start.
  if (bottom.isNumber()) height = std::max(3, (int)bottom.asInt() - r + 1);
  if (right.isNumber()) width = std::max(5, (int)right.asInt() - col + 1);
  // Limited a second time because bottom and right may reach past the screen.
  height = std::min(height, c.maxrow());
  width = std::min(width, c.maxcol() + 1);
  keepOnScreen(rt, r, col, height, width);
  Window w = newWindow(rt, str(t), num(r), num(col), num(r + height - 1), num(col + width - 1), title, palette, lines,
                       Value::newArray(), block(rt, "{|w| ZW_MESRUN(w)}"));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_MESCREATE(w)}"));
  w.set(winItem::StatusLine, str("Enter,ESC-revenire ..."));
  // For messages this slot holds the status row buttons that createMessage turns into zones, while
  // option windows keep their button row and columns in it.
  w.set(winItem::KindState, standardButtons());
  Value back = block(rt, "{|| .F.}");
  setKey(w.exitKeys(), newKey(key::Enter, "Enter      - Revenire", back));
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Revenire", back));
  setKey(w.funcKeys(),
         newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZW_MESHELP()}")));
  return w;
}

Window newMessage(Runtime& rt, const std::string& type, const std::string& title, const std::vector<std::string>& lines,
                  const Value& palette) {
  return newMessage(rt, str(type), Value(), Value(), Value(), Value(), title.empty() ? Value() : str(title), palette,
                    stringList(lines));
}

Value showHelp(Runtime& rt, const Value& row, const Value& col, const std::string& title,
               const std::vector<std::string>& lines) {
  Window w = newMessage(rt, str("O"), row, col, Value(), Value(), title.empty() ? Value() : str(title), str("HELP"),
                        stringList(lines));
  return popupWindow(rt, w);
}

// Returns the position, from 1 in the array given, of the page on which the user left, or 0 when
// the array holds no window.
int showPages(Runtime& rt, const Value& windows, int first) {
  const auto& all = itemsOf(windows);
  const int n = (int)all.size();
  std::vector<int> pages;  // 1-based indexes of the windows given
  for (int i = 1; i <= n; ++i)
    if (Window::isWindow(all[size_t(i - 1)])) pages.push_back(i);
  if (pages.empty()) return 0;
  const bool several = pages.size() > 1;
  const bool mouse = mouseUsed(rt);
  for (int i : pages) {
    Window p(all[size_t(i - 1)]);
    // A single page keeps its own keys and buttons, as there is nothing to turn to.
    if (!several) continue;
    Value yes = block(rt, "{|| .T.}");
    setKey(p.exitKeys(), newKey(key::PgDn, "PgDn       - Pagina urmatoare", yes));
    setKey(p.exitKeys(), newKey(key::PgUp, "PgUp       - Pagina precedenta", yes));
    if (mouse) {
      Value b = Value::newArray();
      if (hasHelpKey(p)) b.arrayPtr()->items.push_back(button("?", "Help"));
      for (auto x : {button("f", "Fx"), button("u", "<<"), button("d", ">>"), button("x", "Esc")})
        b.arrayPtr()->items.push_back(x);
      // Only message windows read their buttons from this slot; in another kind the list would
      // overwrite that window's own state.
      if (p.kind() == 'm') p.set(winItem::KindState, b);
    } else {
      p.set(winItem::StatusLine, str("PgDn,PgUp-pagina urmatoare,precedenta, Enter,ESC-revenire ..."));
    }
  }
  // Position in the list of pages: the one asked for, or the next one shown.
  size_t at = 0;
  while (at < pages.size() && pages[at] < std::clamp(first, 1, n)) ++at;
  // With windows at positions 2 and 4 of 5, asking for 3 shows 4; asking for 5, or for a number
  // out of range, shows 2.
  if (first < 1 || first > n || at == pages.size()) at = 0;
  const size_t count = pages.size();
  for (;;) {
    Window p(all[size_t(pages[at] - 1)]);
    // The answer is ignored, because the last key and the zone under the pointer tell which way to
    // go.
    popupWindow(rt, p);
    const int k = p.lastKey();
    const bool click = k == key::LeftDown || k == key::LeftDouble;
    const std::string code = click ? zoneCodeAt(rt, p) : std::string();
    if (several && (k == key::PgDn || code == "d")) {
      at = (at + 1) % count;
    } else if (several && (k == key::PgUp || code == "u")) {
      // Adding count first avoids going below zero: from the first of 3 pages, (0 + 3 - 1) % 3 =
      // 2, the last one.
      at = (at + count - 1) % count;
    } else if (code == "f") {
      zFx(rt, p);
    } else if (code == "?") {
      runHelpKey(rt, p);
    } else if (k != key::MouseMove) {
      // Any other key or click leaves. The function key and help buttons, and a mere mouse move,
      // show the same page again.
      return pages[at];
    }
  }
}

// Returns the entry chosen, or 0 when abandoned or when there is nothing to list. last gives the
// entry highlighted at the start and, after a choice, receives the one to highlight next time.
int helpIndex(Runtime& rt, const Value& windows, int& last) {
  std::vector<IndexEntry> entries = documentationEntries(rt);
  const auto& all = itemsOf(windows);
  for (size_t i = 0; i < all.size(); ++i) {
    if (!Window::isWindow(all[i])) continue;
    const Value& t = Window(all[i]).get(winItem::Title);
    // Keeps the position in the array given, since showPages expects that and elements that are
    // not windows were skipped.
    entries.push_back({t.isString() ? t.asString() : std::string(), IndexEntry::Page, "", (int)i + 1});
  }
  if (entries.empty()) {
    beepKey(rt);
    return 0;
  }
  Value cmds = Value::newArray();
  for (auto& e : entries) cmds.arrayPtr()->items.push_back(newPullCommand(str(e.text), Value(), Value(), Value()));
  const int start = last >= 1 && last <= (int)entries.size() ? last : 1;
  Window p = newPulldownMenu(rt, str("OHF"), Value(), Value(), Value(), Value(), str("Ajutor"), str("HELP"), cmds,
                             arrayOf({num(start)}));
  setKey(p.exitKeys(), newKey(key::Enter, "Enter      - Afisare ferestra ajutor", block(rt, "{|| .T.}")));
  setKey(p.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
  for (;;) {
    Value r = popupWindow(rt, p);
    if (!(r.isLogical() && r.asBool())) return 0;
    const int i = std::clamp(p.current(), 1, (int)entries.size());
    const IndexEntry& e = entries[size_t(i - 1)];
    // The separator can be highlighted like any line, so choosing it beeps and opens the menu
    // again.
    if (e.kind == IndexEntry::Separator) {
      beepKey(rt);
      continue;
    }
    if (e.kind == IndexEntry::Doc) {
      rt.callUpward(up::GCMD_EXEC, {str(e.code)});
      last = i;
      return i;
    }
    const int shown = showPages(rt, windows, e.page);
    last = i;
    // The user may have turned pages, so last follows the page left. With two documentation
    // entries, a separator and three pages, choosing entry 4 and leaving on the third page returns
    // 4 but sets last to 6.
    for (size_t j = 0; j < entries.size(); ++j)
      if (entries[j].kind == IndexEntry::Page && entries[j].page == shown) last = (int)j + 1;
    return i;
  }
}

void keyHelp(Runtime& rt, const Window& w, const Window& navigation, int* lastIn) {
  Value pages = Value::newArray();
  // Invalid windows are left out, so the index lists just the pages that exist, exit keys first
  // and function keys last.
  for (const Window& p : {helpExitKeys(rt, w), navigation, helpFuncKeys(rt, w)})
    if (p.valid()) pages.arrayPtr()->items.push_back(p.value());
  int local = 1;
  // Without a place to remember the position, every call starts on the first entry.
  int& last = lastIn ? *lastIn : local;
  helpIndex(rt, pages, last);
}

// The ZW_ names are called from the block texts in the constructors above, so they must be
// registered before such a block is evaluated, and renamed in both places.
void registerOptions(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // The fourth and fifth arguments are passed over, which puts the title in the same position as
  // in Z_NEWMESSAGE.
  reg("Z_NEWOPTIONS",
      [](Runtime& rt, Args& a) { return newOptions(rt, a[0], a[1], a[2], a[5], a[6], a[7], a[8]).value(); });
  reg("Z_NEWMESSAGE",
      [](Runtime& rt, Args& a) { return newMessage(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]).value(); });
  reg("Z_HELP", [](Runtime& rt, Args& a) { return showHelp(rt, a[0], a[1], a.str(2), textList(a[3])); });
  reg("Z_MESSAGES", [](Runtime& rt, Args& a) { return num(showPages(rt, a[0], (int)a.integer(1, 1))); });
  reg("Z_PMESSAGES", [](Runtime& rt, Args& a) {
    int last = (int)a.integer(1, 1);
    int r = helpIndex(rt, a[0], last);
    // Hands the new position back through the second argument; the return value is the entry
    // chosen.
    a.set(1, num(last));
    return num(r);
  });

  reg("ZW_OPTCREATE", [](Runtime& rt, Args& a) {
    createOptions(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_OPTRUN", [](Runtime& rt, Args& a) { return runOptions(rt, Window(a[0])); });
  reg("ZW_OPTHELP", [](Runtime& rt, Args& a) {
    if (Window w = windowArg(rt, a[0]); w.valid()) optionsHelp(rt, w);
    return Value();
  });
  reg("ZW_MESCREATE", [](Runtime& rt, Args& a) {
    createMessage(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_MESRUN", [](Runtime& rt, Args& a) { return runMessage(rt, Window(a[0])); });
  reg("ZW_MESHELP", [](Runtime& rt, Args& a) {
    if (Window w = windowArg(rt, a[0]); w.valid()) messageHelp(rt, w);
    return Value();
  });
}

}  // namespace frame
