/*
 * Runs memo windows: text viewed or edited in a framed area, with status line, mouse zones, help
 * pages and table drawing. newMemo fills in the selection record and the keys, the window's run
 * block leads to runMemo, and runMemo drives a MemoEditor on the stack. Keys the editor does not
 * handle come back through userFunction to unhandledKey, which replies with a code or feeds keys
 * to the editor. The run's state is in MemoRun, reachable by script functions through a stack kept
 * in the runtime. The rest views, edits and prints whole files through such windows, passing
 * values to script blocks in private variables.
 */
#include "output/memowin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "frame/frame.h"
#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/files.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/lists.h"
#include "output/memoedit.h"
#include "output/report.h"
#include "output/textprint.h"
#include "output/viewer.h"
#include "scripts/gcmd.h"
#include "services/common.h"
#include "xbase/fsutil.h"
#include "xbase/memoline.h"
#include "xbase/text.h"
#include "frame/upcalls.h"
#include "output/printdialog.h"
#include "shell/company.h"
#include "xbase/make_value.h"
#include "frame/zones.h"

namespace output {

using frame::Window;
using xb::Args;
namespace key = con::key;
namespace winItem = frame::winItem;
namespace paletteItem = frame::paletteItem;

namespace {

using frame::arrayOf;
using frame::titled;
using xb::make::num;
using xb::make::str;

// Alt Z in unhandledKey feeds this same code as data, so a glyph typed that way is saved as a NUL
// byte by fromEditor.
constexpr char kNulGlyph = 23;

using xb::make::logical;

// NUL bytes of a text are edited as the glyph 23.
std::string toEditor(std::string s) {
  std::replace(s.begin(), s.end(), '\0', kNulGlyph);
  return s;
}
// The way back for text leaving the editor. Whatever takes ed.text() for saving or printing goes
// through here, or the NUL bytes would stay glyphs.
std::string fromEditor(std::string s) {
  std::replace(s.begin(), s.end(), kNulGlyph, '\0');
  return s;
}

// Help texts are written here in UTF-8; the screen takes code page 852 bytes.
std::string cp852(std::string s) {
  static const std::pair<const char*, char> map[] = {
      {"\xE2\x86\x90", '\x1B'}, {"\xE2\x86\x92", '\x1A'}, {"\xE2\x86\x91", '\x18'}, {"\xE2\x86\x93", '\x19'},
      {"\xE2\x96\x84", '\xDC'}, {"\xE2\x94\x8C", '\xDA'}, {"\xE2\x94\x80", '\xC4'}, {"\xE2\x94\x98", '\xD9'},
      {"\xE2\x95\x94", '\xC9'}, {"\xE2\x95\x90", '\xCD'}, {"\xE2\x95\x9D", '\xBC'},
  };
  // Each arrow or line sign is three bytes in UTF-8 but one column on the screen, so replacing it
  // by one byte also keeps the help columns aligned. The search goes on one byte after the
  // replacement.
  for (auto& [utf8, byte] : map)
    for (size_t p = s.find(utf8); p != std::string::npos; p = s.find(utf8, p + 1))
      s.replace(p, std::strlen(utf8), 1, byte);
  return s;
}

// Page numbers handed to showHelpPages, kept in the runtime's state rather than in a window, so
// that they belong to no single memo.
struct MemoModule {
  int asciiPage = 1;
  int helpPage = 1;
};
MemoModule& module(Runtime& rt) { return rt.state<MemoModule>(); }

// One memo window being run.
struct MemoRun {
  // What one call of runMemo shares with its callbacks. The editor is borrowed from runMemo's
  // stack frame, so the pointer holds only during that call. A NIL result means that no key or
  // click gave an answer, and runMemo then chooses true or false by whether the text was saved.
  Window w;
  MemoEditor* ed = nullptr;
  bool edit = false;
  bool drag = false;
  Value result;
  int top = 0, left = 0, bottom = 0, right = 0;  // the text area
};

// Runs in progress, the innermost last. A key's action block may start another memo while this one
// still runs, hence a stack and not a single pointer.
struct MemoStack {
  std::vector<MemoRun*> runs;
};

// Keeps a run on the stack for as long as this object lives, also when an exception leaves
// runMemo. It removes the last entry without looking at it, so these objects must end in the
// reverse order of their making; a copy would remove an entry twice, so copying is ruled out.
class Running {
 public:
  Running(Runtime& rt, MemoRun& r) : s_(rt.state<MemoStack>()) { s_.runs.push_back(&r); }
  ~Running() { s_.runs.pop_back(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  MemoStack& s_;
};

// The mode is one upper-case letter: "edit" gives "E", and a missing, empty or non-string entry
// gives "V". Letters are not checked here. E and A edit, while runMemo treats D and P on their
// own.
std::string modeOf(const Window& w) {
  const Value& m = frame::element(w.selection(), msel::Mode);
  return m.isString() && !m.asString().empty() ? xb::upper(m.asString().substr(0, 1)) : "V";
}

// A missing entry or one of another type gives the default, so callers may read a selection that
// scripts filled in only partly. No range is checked; newMemo does that once for the stored
// values.
int selInt(const Window& w, size_t i, int def) {
  const Value& v = frame::element(w.selection(), i);
  return v.isNumber() ? int(v.asInt()) : def;
}
bool selBool(const Window& w, size_t i, bool def) {
  const Value& v = frame::element(w.selection(), i);
  return v.isLogical() ? v.asBool() : def;
}

// Makes the state record on first use and stores it in the window, so that later calls find the
// same one. It carries the cursor place, the drawing mode and the last result from one run of the
// window to the next.
Value memoState(const Window& w) {
  Value st = w.get(winItem::KindState);
  if (!st.isArray()) {
    st = arrayOf({num(0), Value(), num(1), num(0), str(" "), Value()});
    w.set(winItem::KindState, st);
  }
  return st;
}

// One character: "S" or "D" while lines are drawn, and a blank when drawing is off. The letter is
// also the one used for an arm in the box patterns, so drawBox puts it in as it is.
std::string drawMode(const Window& w) {
  const Value& d = frame::element(memoState(w), mst::DrawMode);
  return d.isString() && !d.asString().empty() ? d.asString().substr(0, 1) : " ";
}

// The items may be an array with the text as its first element, or the text itself; anything else
// reads as an empty text.
std::string memoText(const Window& w) {
  const Value& t = w.items().isArray() ? frame::element(w.items(), 1) : w.items();
  return t.isString() ? t.asString() : std::string();
}

// Items that are not an array are replaced by a new one first, so after a save the text is in
// element 1 whatever form it had before.
void setMemoText(const Window& w, const std::string& text) {
  if (!w.items().isArray()) w.set(winItem::Items, Value::newArray());
  frame::setElement(w.items(), 1, str(text));
}

// The text area inside the frame, below the title.
MemoEditor::Options areaOf(const Window& w) {
  // The frame takes the last row and column, so a framed window ends one short of them. The two
  // max calls keep at least one row and one column when the window is too small.
  MemoEditor::Options o;
  o.top = w.originRow();
  o.left = w.originCol();
  o.bottom = std::max(o.top, w.framed() ? w.bottom() - 1 : w.bottom());
  o.right = std::max(o.left, w.framed() ? w.right() - 1 : w.right());
  return o;
}

// Writes the items from right to left on the title row, so the wrap or drawing sign stands
// rightmost and the page number leftmost. When the title row is short, the loop stops at the first
// item that does not fit, and the page number is the first to go. The line comes counted from 0.
void drawStatus(Runtime& rt, const Window& w, size_t line, int col, bool wrap) {
  if (!titled(w)) return;
  con::Console& c = frame::console(rt);
  const int row = w.top() + (w.framed() ? 1 : 0);
  // One past the last usable column. In an unframed window ending at column 79 this is 80, and
  // "Glis " then fills columns 75 to 79.
  int x = w.right() - (w.framed() ? 1 : 0) + 1;
  const int pageLen = std::max(1, selInt(w, msel::PageLen, 66));
  const int64_t n = int64_t(line) + 1;
  const int64_t page = (n - 1) / pageLen + 1;
  std::vector<std::string> items;
  if (modeOf(w) != "V") {
    std::string d = drawMode(w);
    items.push_back(d == "S" ? std::string(4, '\xC4') : d == "D" ? std::string(4, '\xCD') : wrap ? "Glis" : "    ");
  }
  items.push_back("Col:" + frame::alignedRight(col + 1, 3));
  items.push_back("Lin:" + frame::alignedRight(n - (page - 1) * pageLen, 3));
  items.push_back("Pag:" + frame::alignedRight(page, 3));
  // The cursor on the screen is the editor's, so its place is remembered here and put back after
  // the writing.
  const int row0 = c.row(), col0 = c.col();
  con::Attr a = c.attr_of(frame::paletteColour(rt, paletteItem::Title));
  // Each item with the blank after it, so that a long title does not show
  // between them.
  for (auto& t : items) {
    x -= int(t.size()) + 1;
    if (x < w.originCol()) break;
    c.say(row, x, t + " ", a);
  }
  c.setpos(row0, col0);
}

void runKeyAction(Runtime& rt, const Value& k) {
  const Value& a = frame::element(k, frame::keyItem::Action);
  if (a.isBlock()) rt.evalBlock(a);
}

void memoHelp(Runtime& rt, const Window& w);

// ---- box drawing

const std::map<std::string, unsigned char>& boxTable() {
  // Maps the arms of a line character to its code. A key has four places, in the order up, left,
  // down, right; each is blank, S for a single or D for a double arm. So "  SS" joins down and
  // right and gives 218. drawBox numbers its directions in the same order, and boxPattern reads
  // the table backwards.
  static const std::map<std::string, unsigned char> t = [] {
    std::map<std::string, unsigned char> m;
    const char* shapes[] = {"  SS", " SSS", " SS ", "S SS", "SSSS", "SSS ", "S  S", "SS S", "SS  ", "S S ", " S S"};
    const unsigned char single[] = {218, 194, 191, 195, 197, 180, 192, 193, 217, 179, 196};
    const unsigned char dbl[] = {201, 203, 187, 204, 206, 185, 200, 202, 188, 186, 205};
    for (int i = 0; i < 11; ++i) {
      m[shapes[i]] = single[i];
      // The double shapes have the same arms as the single ones, so their keys are made by
      // exchanging the letter.
      std::string d = shapes[i];
      std::replace(d.begin(), d.end(), 'S', 'D');
      m[d] = dbl[i];
    }
    // Double vertical with single horizontal, and the other way round.
    const char* dv[] = {"  DS", " SDS", " SD ", "D DS", "DSDS", "DSD ", "D  S", "DS S", "DS  "};
    const unsigned char dvc[] = {214, 210, 183, 199, 215, 182, 211, 208, 189};
    const char* dh[] = {"  SD", " DSD", " DS ", "S SD", "SDSD", "SDS ", "S  D", "SD D", "SD  "};
    const unsigned char dhc[] = {213, 209, 184, 198, 216, 181, 212, 207, 190};
    for (int i = 0; i < 9; ++i) {
      m[dv[i]] = dvc[i];
      m[dh[i]] = dhc[i];
    }
    // A cell with one arm only, such as the start of a line, is shown as the full line in that
    // direction. Several patterns therefore share codes 179, 196, 186 and 205, which boxPattern
    // has to sort out.
    for (auto [p, c] : {std::pair<const char*, unsigned char>{"  S ", 179},
                        {"S   ", 179},
                        {"   S", 196},
                        {" S  ", 196},
                        {"  D ", 186},
                        {"D   ", 186},
                        {" D  ", 205},
                        {"   D", 205}})
      m[p] = c;
    return m;
  }();
  return t;
}

// One key typed by the window on behalf of the user, and data typed so.
void type(MemoEditor& ed, int k) { ed.feed(k); }

// Draws in the cell the cursor has just left, after an arrow key in drawing mode. The new
// character joins the arms that the four neighbours point at this cell, plus one arm in the
// direction of the move. Called from afterKey, so the move itself is already done.
void drawBox(Runtime& rt, MemoRun& r, int k, size_t oldLine, int oldCol) {
  (void)rt;
  MemoEditor& ed = *r.ed;
  const std::string mode = drawMode(r.w);
  if (mode == " ") return;
  int dir = k == key::Up ? 0 : k == key::Left ? 1 : k == key::Down ? 2 : k == key::Right ? 3 : -1;
  // A cursor that did not move, at an edge of the text for instance, has left no cell, so nothing
  // is drawn.
  if (dir < 0 || (ed.line() == oldLine && ed.col() == oldCol)) return;
  // Cells outside the text, or past the end of a line, read as blanks and so have no arms.
  auto at = [&](int64_t l, int64_t c) -> char {
    if (l < 0 || c < 0 || size_t(l) >= ed.lineCount()) return ' ';
    const std::string& t = ed.lineText(size_t(l));
    return size_t(c) < t.size() ? t[size_t(c)] : ' ';
  };
  // Each neighbour is asked for the arm facing this cell: the one above for its down arm, the left
  // one for its right arm, and so on. After a single line drawn to the right, the left neighbour
  // 196 is " S S"; moving down then gives " SS ", which is 191, a corner.
  const int64_t l = int64_t(oldLine), c = oldCol;
  std::string p = {boxPattern(at(l - 1, c))[2], boxPattern(at(l, c - 1))[3], boxPattern(at(l + 1, c))[0],
                   boxPattern(at(l, c + 1))[1]};
  p[size_t(dir)] = mode[0];
  const int back = k == key::Up ? key::Down : k == key::Down ? key::Up : k == key::Left ? key::Right : key::Left;
  // The cursor goes back to the old cell, the character is typed there, which moves the cursor one
  // to the right, Left undoes that, and the arrow is repeated. Fed keys do not come to afterKey,
  // so this does not start another drawing. Overwriting needs insert mode off, which F2 and F3 see
  // to when drawing starts.
  type(ed, back);
  ed.feed((unsigned char)boxChar(p), true);
  type(ed, key::Left);
  type(ed, k);
}

// Keys the editor left to the window.
int unhandledKey(Runtime& rt, MemoRun& r, int k) {
  // Decides in a fixed order: empty polls and mouse first, then the window's exit keys, its
  // function keys, the global keys, and last the editing keys. The value goes back to the editor
  // as the reply: a key code to carry out, Default, Ignore or ToggleWrap. A key nobody wants
  // beeps.
  MemoEditor& ed = *r.ed;
  const Window& w = r.w;
  con::Console& c = frame::console(rt);
  // Ends the edit indirectly: the result is stored and Ctrl W or Esc is fed, which the editor
  // handles before the next key of the keyboard and without asking the user function. The reply
  // itself is Ignore, so the present key does nothing more.
  auto end = [&](Value result, bool save) {
    r.result = std::move(result);
    ed.feed(save ? key::CtrlW : key::Esc);
    return me::Ignore;
  };
  // Gives no value when the code is not an exit key of the window, so the caller goes on looking.
  // The last key is set before the block runs, so the block can read it. The block's answer
  // becomes the window's result, and only a logical true saves.
  auto exitKey = [&](int code) -> std::optional<int> {
    Value ek = frame::findKey(w.exitKeys(), code);
    if (ek.isNil()) return std::nullopt;
    w.set(winItem::LastKey, num(code));
    const Value& a = frame::element(ek, frame::keyItem::Action);
    Value res = a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    return end(res, res.isLogical() && res.asBool());
  };
  // The script variable LSCROLL follows the flag because runMemo's poll reads it: while it is true
  // the editor keeps sending empty polls, and these arrive here as key 0.
  auto setDrag = [&](bool on) {
    r.drag = on;
    if (rt.isVariable("LSCROLL")) rt.setVar("LSCROLL", logical(on));
  };
  const int mr = c.mouse_row(), mc = c.mouse_col();
  if (k == 0) {
    // Drag-scrolling: with the button held and the pointer outside the text area, each empty poll
    // moves the cursor one step towards the pointer. Above and below are tested first, so a
    // pointer beyond a corner scrolls by lines. The button state is the one the reader in runMemo
    // records; once it is up, the drag ends.
    if (!r.drag) return me::Ignore;
    if (!frame::leftDown(rt)) {
      setDrag(false);
      return me::Ignore;
    }
    if (mr < r.top) return key::Up;
    if (mr > r.bottom) return key::Down;
    if (mc < r.left) return key::Left;
    if (mc > r.right) return key::Right;
    return me::Ignore;
  }
  if (k == key::LeftUp) {
    setDrag(false);
    return me::Ignore;
  }
  if (k == key::MouseMove) {
    if (frame::mouseUsed(rt) && !r.drag) frame::paintStatusZones(rt, w.zones());
    return me::Ignore;
  }
  if (k == key::LeftDown || k == key::LeftDouble) {
    // The order matters: the clicks common to windows come first, then the status line buttons,
    // then the text, and only a click that hit none of them is looked up as an exit key.
    const frame::CommonClick hit = frame::commonClick(rt, w, [&] { memoHelp(rt, w); });
    if (hit == frame::CommonClick::CloseMark || hit == frame::CommonClick::EscButton) return end(logical(false), false);
    if (hit == frame::CommonClick::Handled) return me::Ignore;
    const std::string z = frame::zoneCodeAt(rt, w);
    // The letters are the zone codes that buildZones gives its buttons; a new scroll button needs
    // an entry in both places.
    static const std::map<std::string, int> scroll = {
        {"u", key::Up},       {"U", key::PgUp}, {"A", key::CtrlPgUp}, {"d", key::Down},  {"D", key::PgDn},
        {"Z", key::CtrlPgDn}, {"H", key::Home}, {"L", key::Left},     {"R", key::Right}, {"E", key::End}};
    if (auto it = scroll.find(z); it != scroll.end()) return it->second;
    if (z == "W") {
      // The save button does just what the exit key Ctrl W does, its block included. In a window
      // without that exit key the click has no effect.
      if (auto x = exitKey(key::CtrlW)) return *x;
      return me::Ignore;
    }
    if (mr >= r.top && mr <= r.bottom && mc >= r.left && mc <= r.right) {
      // A press in the text starts a possible drag, and Default leaves it to the editor to place
      // the cursor.
      setDrag(true);
      return me::Default;
    }
    if (auto x = exitKey(k)) return *x;
    return me::Ignore;
  }
  if (k == key::WheelUp) return key::Up;
  if (k == key::WheelDown) return key::Down;
  if (auto x = exitKey(k)) return *x;
  Value fk = frame::findKey(w.funcKeys(), k);
  // The global keys are asked only when the window has no entry for the key. A window entry whose
  // action is not a block therefore still hides the global one, and the key goes on to the editing
  // keys below.
  if (fk.isNil()) fk = frame::findKey(frame::globalKeys(rt), k);
  if (!fk.isNil() && frame::element(fk, frame::keyItem::Action).isBlock()) {
    runKeyAction(rt, fk);
    return me::Ignore;
  }
  if (r.edit) {
    if (k == key::CtrlY || k == key::CtrlT || k == key::CtrlB || k == key::Ins) return me::Default;
    if (k == key::CtrlP) {
      // The selection gets the coming state, since the editor changes its own flag only after this
      // reply.
      frame::setElement(w.selection(), msel::Wrap, logical(!ed.wordWrap()));
      return me::ToggleWrap;
    }
    if (k == key::F2 || k == key::F3) {
      // The key of the present mode turns drawing off, the other one changes the style: F2 in mode
      // "S" gives a blank, F3 in mode "S" gives "D".
      const std::string was = drawMode(w);
      const char want = k == key::F2 ? 'S' : 'D';
      std::string next = was[0] == want ? " " : std::string(1, want);
      if (was == " " && next != " ") {
        // Lines are drawn over the text, on one row each.
        if (ed.insertMode()) type(ed, key::Ins);
        // Wrap is switched off in the editor and in the selection together, while Ins is fed as a
        // key so that onInsert runs and updates everything that depends on it. Both are done only
        // on the way from no drawing to drawing, and neither is turned on again when drawing ends.
        if (ed.wordWrap()) {
          ed.setWordWrap(false);
          frame::setElement(w.selection(), msel::Wrap, logical(false));
        }
      }
      frame::setElement(memoState(w), mst::DrawMode, str(next));
      return me::Ignore;
    }
    static const std::pair<char, int> codes[] = {{'B', 15}, {'E', 27}, {'Z', 23}, {'I', 14}, {'S', 17}, {'F', 21}};
    for (auto [letter, code] : codes)
      if (k == key::alt_char(letter)) {
        // Fed as data, so the code goes into the text as a character and is not taken for the key
        // with the same number.
        ed.feed(code, true);
        return me::Ignore;
      }
  }
  frame::beepKey(rt);
  return me::Ignore;
}

int userFunction(Runtime& rt, MemoRun& r, int mode) {
  // Called by the editor at start, when idle and for keys it leaves open, and by scripts through
  // Z_MEMOF_V and Z_MEMOF_E. An idle call only redraws the status line and replies Default.
  MemoEditor& ed = *r.ed;
  int reply = me::Default;
  if (mode == me::Init) {
    con::Console& c = frame::console(rt);
    // The click that brought the user to this window may have been on its close mark. The window
    // then closes at once: the result is false and the fed Esc ends the edit before a key is read.
    if (r.w.marker() == "A" && (r.w.lastKey() == key::LeftDown || r.w.lastKey() == key::LeftDouble) &&
        frame::onCloseMark(rt, r.w)) {
      r.result = logical(false);
      ed.feed(key::Esc);
    }
    if (r.edit) frame::zSetCursor(rt, ed.insertMode() ? 2 : 1);
    (void)c;
  } else if (mode == me::Unkey || mode == me::UnkeyX) {
    reply = unhandledKey(rt, r, ed.currentKey());
  }
  // The status shows the wrap the reply is about to set.
  drawStatus(rt, r.w, ed.line(), ed.col(), ed.wordWrap() != (reply == me::ToggleWrap));
  return reply;
}

// The innermost memo being run, or nullptr outside runMemo; script functions must be ready for
// both.
MemoRun* currentRun(Runtime& rt) {
  auto& s = rt.state<MemoStack>();
  return s.runs.empty() ? nullptr : s.runs.back();
}

// The text shown without editing, as the window was created.
void showText(Runtime& rt, const Window& w, const std::string& text) {
  // Uses a short-lived editor with the same area, line length, tab size and wrap as runMemo, so
  // the lines break at the same places when the window is later run. runMemo also calls it to show
  // the old text after an abandoned edit.
  MemoEditor::Options o = areaOf(w);
  o.edit = false;
  o.lineLength = selInt(w, msel::LineLen, o.right - o.left + 1);
  o.tabSize = selInt(w, msel::Tab, 4);
  o.wordWrap = selBool(w, msel::Wrap, true);
  MemoEditor ed(frame::console(rt), toEditor(text), o);
  ed.display();
  drawStatus(rt, w, 0, 0, o.wordWrap);
}

void buildZones(Runtime& rt, const Window& w) {
  // The list is emptied before the mouse is asked about, so the window has a valid array of zones
  // even when there is no mouse.
  w.set(winItem::MouseZones, Value::newArray());
  if (!frame::mouseUsed(rt)) return;
  con::Console& c = frame::console(rt);
  const bool edit = modeOf(w) == "E" || modeOf(w) == "A";
  const int cols = c.maxcol() + 1;
  Value buttons = Value::newArray();
  // An inactive entry is only a label between the buttons, such as "Vert:".
  auto add = [&](const char* code, const char* text, bool active = true) {
    buttons.arrayPtr()->items.push_back(arrayOf({str(code), str(text), logical(active)}));
  };
  add("?", "Help");
  add("f", "Fx");
  add("-", "Vert:", false);
  add("A", "|<");
  add("U", "<<");
  add("u", "<-");
  add("d", "->");
  add("D", ">>");
  add("Z", ">|");
  add("-", "Oriz:", false);
  add("H", "|<");
  // Narrow screens get fewer buttons. Editing has the extra save button, so it needs more columns:
  // at 80 columns an editing window loses the left and right arrows and Esc, a viewing one only
  // the arrows. The keyboard still does what a dropped button did.
  if (cols >= (edit ? 95 : 88)) {
    add("L", "<-");
    add("R", "->");
  }
  add("E", ">|");
  add("-", " ", false);
  if (edit) add("W", "Salv");
  if (!edit || cols >= 85) add("x", "Esc");
  frame::buildStatusZones(rt, w.zones(), buttons);
  if (frame::showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(frame::newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  MemoEditor::Options o = areaOf(w);
  w.zones().arrayPtr()->items.push_back(frame::newZone("T", o.top, o.left, o.bottom, o.right, ""));
}

// Draws the text, then chooses the help line and builds the zones. The menu is mentioned only if
// F10 is among the window's function keys at this moment, which is why viewFile and editFile add
// their keys before popupWindow.
void createMemo(Runtime& rt, const Window& w) {
  showText(rt, w, memoText(w));
  const bool f10 = !frame::findKey(w.funcKeys(), key::F10).isNil();
  std::string line;
  if (modeOf(w) == "V")
    line = f10 ? "Shift F1-ajutor, F10-meniu, ESC-abandon" : "Shift F1-ajutor, ESC-abandon";
  else
    line = f10 ? "Shift F1-ajutor, F10-meniu, Ctrl W-terminare cu salvare, ESC-abandon"
               : "Shift F1-ajutor, Ctrl W-terminare cu salvare, ESC-abandon";
  w.set(winItem::StatusLine, str(line));
  buildZones(rt, w);
}

bool askDelete(Runtime& rt) {
  const std::string q = "Stergeti ? [D/N] : ";
  // The question starts with "D" as the answer. Only a confirmed "D" deletes; a question that was
  // left counts as no.
  std::string answer = "D";
  return frame::askQuestion(rt, q, "DN", answer) && answer == "D";
}

}  // namespace

// ------------------------------------------------------------ box characters

char boxChar(std::string_view pattern) {
  // A pattern outside the table, such as "S D " with a single arm up and a double one down, gives
  // a blank.
  auto& t = boxTable();
  auto it = t.find(std::string(pattern));
  return it == t.end() ? ' ' : char(it->second);
}

std::string boxPattern(char c) {
  static const std::map<unsigned char, std::string> back = [] {
    std::map<unsigned char, std::string> m;
    // Patterns with two or more arms win over those with one, whatever the order of the table. The
    // four straight lines are then set by hand, so that a neighbour that is a line offers an arm
    // at both ends.
    for (auto& [p, ch] : boxTable())
      if (std::count(p.begin(), p.end(), ' ') < 3 || !m.count(ch)) m[ch] = p;
    // A lone line is the full line, not one of its ends.
    m[179] = "S S ";
    m[196] = " S S";
    m[186] = "D D ";
    m[205] = " D D";
    return m;
  }();
  auto it = back.find((unsigned char)c);
  return it == back.end() ? "    " : it->second;
}

const std::vector<std::vector<unsigned char>>& characterPages() {
  // The letters are cut after 42 so that both halves, 42 and 40 codes, fill 14 rows in the three
  // columns asciiHelp gives them. The 28 box characters also make 14 rows, in two columns.
  static const std::vector<std::vector<unsigned char>> pages = [] {
    std::vector<unsigned char> letters = {
        128, 129, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148,
        149, 150, 151, 152, 153, 154, 155, 156, 157, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 171,
        172, 173, 181, 182, 183, 184, 189, 190, 198, 199, 208, 209, 210, 211, 212, 213, 214, 215, 216, 221, 222,
        224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 243, 251, 252, 253};
    std::vector<unsigned char> boxes = {176, 177, 178, 179, 180, 185, 186, 187, 188, 191, 192, 193, 194, 195,
                                        196, 197, 200, 201, 202, 203, 204, 205, 206, 217, 218, 219, 220, 223};
    std::vector<unsigned char> signs = {158, 170, 174, 175, 207, 239, 240, 241, 242,
                                        244, 245, 246, 247, 248, 249, 250, 254};
    return std::vector<std::vector<unsigned char>>{
        {letters.begin(), letters.begin() + 42}, {letters.begin() + 42, letters.end()}, boxes, signs};
  }();
  return pages;
}

// Builds one message window per page of characterPages, the first two in three columns and the
// others in two. The choice goes by the position of the page, so a change in the order of the
// pages must be followed here.
void asciiHelp(Runtime& rt) {
  std::vector<Window> pages;
  int p = 0;
  for (auto& codes : characterPages()) {
    const int columns = p++ < 2 ? 3 : 2;
    // Rounded up, so a last column may be shorter: 17 codes in 2 columns give (17 + 1) / 2 = 9
    // rows, the second column holding 8.
    const size_t rows = (codes.size() + size_t(columns) - 1) / size_t(columns);
    std::vector<std::string> lines(rows);
    for (size_t i = 0; i < codes.size(); ++i) {
      std::string cell = "  ";
      cell += char(codes[i]);
      cell += " - " + frame::alignedRight(codes[i], 3) + "  ";
      // The remainder fills the cells down a column first: with 9 rows, code 9 (from 0) goes back
      // to row 0 and starts the second column.
      lines[i % rows] += cell;
    }
    std::string title = columns == 3 ? " Car  Cod  Car  Cod  Car  Cod  " : " Car  Cod  Car  Cod  ";
    Window m = frame::newMessageWindow(rt, "mO", str(title), str("HELP"), lines);
    // F1 and Shift F1 get blocks that do nothing, so that asking for help inside the help does not
    // open it again.
    frame::setKey(m.funcKeys(), frame::newKey(key::F1, "", frame::block(rt, "{|| NIL}")));
    frame::setKey(m.funcKeys(), frame::newKey(key::ShiftF1, "", frame::block(rt, "{|| NIL}")));
    pages.push_back(m);
  }
  showHelpPages(rt, pages, module(rt).asciiPage, false);
}

namespace {

// Puts the pages together for the window at hand: its own exit keys first and function keys last,
// and the two pages on editing and drawing only in modes E and A. The tab size shown is the
// window's.
void memoHelp(Runtime& rt, const Window& w) {
  const bool edit = modeOf(w) == "E" || modeOf(w) == "A";
  auto page = [&](const char* title, std::vector<std::string> lines) {
    // The lines are converted here, each in its own copy; titles are passed as they are and so
    // must stay plain ASCII.
    for (auto& l : lines) l = cp852(l);
    Window m = frame::newMessageWindow(rt, "mO", str(title), str("HELP"), lines);
    frame::setKey(m.funcKeys(), frame::newKey(key::ShiftF1, "", frame::block(rt, "{|| NIL}")));
    return m;
  };
  std::vector<Window> pages = {frame::helpExitKeys(rt, w)};
  pages.push_back(
      page("Taste de navigare",
           {"←          - un caracter la stinga", "→          - un caracter la dreapta",
            "Ctrl ←     - un cuvint la stinga", "Ctrl →     - un cuvint la dreapta", "Home       - inceputul rindului",
            "End        - sfirsitul rindului", "↑          - un rind in sus", "↓          - un rind in jos"}));
  pages.push_back(
      page("Taste de navigare rapida", {"  Ctrl Home  - inceputul ferestrei", "  Ctrl End   - sfirsitul ferestrei",
                                        "  PgUp       - fereastra precedenta", "  PgDn       - fereastra urmatoare",
                                        "  Ctrl PgUp  - inceputul textului", "  Ctrl PgDn  - sfirsitul textului"}));
  if (edit)
    pages.push_back(page("Taste de editare",
                         {"  Del        - Sterge caracterul curent", "  Backspace  - Sterge car. din stinga cursorului",
                          "  Ctrl T     - Sterge cuvintul urmator", "  Ctrl Y     - Sterge rindul curent",
                          "  Tab        - Tabulator: " + frame::alignedRight(selInt(w, msel::Tab, 4), 3) + " coloane",
                          " ", "  Ctrl B     - Reformare paragraf", " ", "  Ins        - Inserare:▄ / Suprascrire:_",
                          "  Ctrl P     - Glisare cuvinte pe rindul urmator: DA/NU", " "}));
  pages.push_back(page("Atribute de text", {"  Alt B      - aldine: DA/NU", "  Alt S      - subliniat: DA/NU",
                                            "  Alt I      - cursiv: DA/NU", "  Alt F n    - selectare font n",
                                            "  Alt F      - selectare font implicit", "  Alt E      - inserare Escape",
                                            "  Alt Z      - inserare Nul"}));
  if (edit)
    pages.push_back(
        page("Desenare tabele",
             {"  F2         - linie simpla (┌──┘): DA/NU", "  F3         - linie dubla  (╔══╝): DA/NU", "",
              "  →,←        - linie orizontala", "  ↓,↑        - linie verticala", "  Spatiu     - stergere"}));
  pages.push_back(frame::helpFuncKeys(rt, w));
  showHelpPages(rt, pages, module(rt).helpPage);
}

}  // namespace

// ------------------------------------------------------------ the window

Window newMemo(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
               const Value& right, const Value& title, const Value& palette, const Value& text,
               const Value& selection) {
  // Makes the window record, completes the caller's selection with defaults and attaches the
  // standard keys and actions. Callers may add keys to the window it returns before they show it.
  // Coordinates that are not numbers give a window from row 1 to the row above the last, over the
  // full width.
  con::Console& c = frame::console(rt);
  std::string t = type.isString() ? type.asString() : std::string();
  if (t.find('e') == std::string::npos) t += "e";
  Value items = text.isArray() ? text : arrayOf({text.isString() ? text : str("")});
  Value sel = selection.isArray() ? selection : Value::newArray();
  Window w =
      frame::newWindow(rt, str(t), top.isNumber() ? top : num(1), left.isNumber() ? left : num(0),
                       bottom.isNumber() ? bottom : num(c.maxrow() - 1), right.isNumber() ? right : num(c.maxcol()),
                       title, palette, items, sel, frame::block(rt, "{|w| RUNMEMO(w)}"));
  // The selection is completed after the window was made with it: the code counts on the window
  // and the caller holding the same array, so the values set below are seen by both.
  if (sel.arrayPtr()->items.size() < msel::Count) sel.arrayPtr()->items.resize(msel::Count);
  std::string mode = modeOf(w);
  frame::setElement(sel, msel::Mode, str(mode));
  int tab = selInt(w, msel::Tab, 4);
  // Only a negative size is replaced by 4. Zero is kept, and the editor then takes a tab as one
  // blank.
  frame::setElement(sel, msel::Tab, num(tab < 0 ? 4 : tab));
  frame::setElement(sel, msel::Wrap, logical(selBool(w, msel::Wrap, true)));
  frame::setElement(sel, msel::Insert, logical(selBool(w, msel::Insert, true)));
  // Columns inside the window: from 0 to 79 a framed one has 79 - 0 - 1 = 78, an unframed one 80.
  // This is the line length when the caller gives none.
  int inner = w.right() - w.left() - 1 + (w.framed() ? 0 : 2);
  int len = selInt(w, msel::LineLen, 0);
  frame::setElement(sel, msel::LineLen, num(len >= 1 ? len : std::max(1, inner)));
  int page = selInt(w, msel::PageLen, 66);
  frame::setElement(sel, msel::PageLen, num(page >= 1 ? page : 66));
  // Called for its effect: the state record exists from here on.
  memoState(w);
  const bool edit = mode == "E" || mode == "A";
  w.set(winItem::Cursor, num(edit ? (selBool(w, msel::Insert, true) ? 2 : 1) : 1));
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste",
                                            frame::block(rt, "{|| MEMOHELP()}")));
  frame::setKey(w.funcKeys(), frame::newKey(key::F1, "F1         - Ajutor: caractere speciale",
                                            frame::block(rt, "{|| Z_ASCII_HELP()}")));
  // Ctrl W answers true when editing and false when viewing. Modes D and P get no exit key here,
  // as runMemo handles them without the editor.
  if (edit)
    frame::setKey(w.exitKeys(),
                  frame::newKey(key::CtrlW, "Ctrl W     - Terminare cu salvare", frame::block(rt, "{|| .T.}")));
  else if (mode == "V")
    frame::setKey(w.exitKeys(), frame::newKey(key::CtrlW, "Ctrl W     - Revenire", frame::block(rt, "{|| .F.}")));
  w.set(winItem::CreateAction, frame::block(rt, "{|w| ZW_MEMOCREATE(w)}"));
  w.set(winItem::ActivateAction, frame::block(rt, "{|w| ZW_MEMOIDLE('<')}"));
  w.set(winItem::DeactivateAction, frame::block(rt, "{|w| ZW_MEMOIDLE('>')}"));
  return w;
}

// Runs the window from first key to last and gives its result. Mode P returns NIL at once, D asks
// and empties the text, A edits starting from an empty text, E from the present one, and other
// modes only show it. The text in the window changes only on a save or a confirmed delete.
Value runMemo(Runtime& rt, const Window& w) {
  con::Console& c = frame::console(rt);
  const std::string mode = modeOf(w);
  Runtime::PrivateFrame privates(rt);
  if (!w.hasType('K')) rt.declarePrivate("Z_DOCOPEL", str("wmemo"));
  rt.declarePrivate("LSCROLL", logical(false));
  c.set_lastkey(0);
  // Kept for the whole run: after an abandoned edit this text is drawn again, in mode A too, where
  // the editor never had it.
  const std::string original = memoText(w);
  Value st = memoState(w);
  if (mode == "P") return Value();
  if (mode == "D") {
    if (!askDelete(rt)) return logical(false);
    setMemoText(w, "");
    showText(rt, w, "");
    frame::setElement(st, mst::Result, logical(true));
    return logical(true);
  }
  MemoRun r;
  r.w = w;
  r.edit = mode == "E" || mode == "A";
  MemoEditor::Options o = areaOf(w);
  r.top = o.top;
  r.left = o.left;
  r.bottom = o.bottom;
  r.right = o.right;
  o.edit = r.edit;
  o.lineLength = selInt(w, msel::LineLen, o.right - o.left + 1);
  o.tabSize = selInt(w, msel::Tab, 4);
  o.wordWrap = selBool(w, msel::Wrap, true);
  o.insert = r.edit && selBool(w, msel::Insert, true);
  // The cursor starts where the last run left it, the line counted from 1 and the column from 0,
  // as they are stored after the run below. Values that are not numbers mean the start of the
  // text.
  o.textRow =
      std::max(1, int(frame::element(st, mst::LastRow).isNumber() ? frame::element(st, mst::LastRow).asInt() : 1));
  o.textCol =
      std::max(0, int(frame::element(st, mst::LastCol).isNumber() ? frame::element(st, mst::LastCol).asInt() : 0));
  MemoEditor ed(c, toEditor(mode == "A" ? std::string() : original), o);
  r.ed = &ed;
  // Three places must agree on the insert mode: the window's selection, the runtime's setting and
  // the shape of the cursor.
  ed.onInsert = [&](bool on) {
    frame::setElement(w.selection(), msel::Insert, logical(on));
    rt.settings.insert = on;
    frame::zSetCursor(rt, on ? 2 : 1);
  };
  ed.afterKey = [&](int k, size_t line, int col) {
    // Drawing comes first, while the old cursor place is at hand. The beep warns at the line
    // length when wrap is off, since the cursor may then go on beyond it.
    if (r.edit) drawBox(rt, r, k, line, col);
    if (!ed.wordWrap() && ed.col() >= ed.lineLength()) frame::beepKey(rt);
    drawStatus(rt, w, ed.line(), ed.col(), ed.wordWrap());
  };
  // Stands between the keyboard and the editor: it notes the mouse button for the drag, records
  // the last key and takes out the exit keys that the editor would otherwise act on itself.
  // Returning 0 tells the editor that no key came, and the fed key is then handled next.
  auto read = [&](std::optional<double> wait) {
    int k = c.inkey(wait);
    if (k == key::LeftDown || k == key::LeftDouble) frame::setLeftDown(rt, true);
    if (k == key::LeftUp) frame::setLeftDown(rt, false);
    if (k != 0) w.set(winItem::LastKey, num(k));
    // A text only shown leaves the window's own exit keys to the window: its
    // Enter (a view's exit, a delete's question) before the editor would move
    // to the next line, a PgDn before it would scroll. The key's answer is the
    // window's result and the key stays the last one; the editor is only
    // closed, with nothing to save.
    if (k != 0 && k != key::Esc && !r.edit) {
      Value ek = frame::findKey(w.exitKeys(), k);
      if (!ek.isNil()) {
        const Value& a = frame::element(ek, frame::keyItem::Action);
        Value answer = a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
        r.result = logical(answer.isLogical() && answer.asBool());
        // Set a second time because the block may have read other keys, or opened windows that
        // did.
        w.set(winItem::LastKey, num(k));
        ed.feed(key::Esc);
        return 0;
      }
    }
    // An edited text whose window takes Tab to another window leaves by it,
    // saved as with Ctrl W when its answer is true, instead of tabulating.
    if (k == key::Tab && r.edit) {
      Value ek = frame::findKey(w.exitKeys(), k);
      if (!ek.isNil()) {
        const Value& a = frame::element(ek, frame::keyItem::Action);
        Value answer = a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
        const bool save = answer.isLogical() && answer.asBool();
        r.result = logical(save);
        w.set(winItem::LastKey, num(k));
        ed.feed(save ? key::CtrlW : key::Esc);
        return 0;
      }
    }
    return k;
  };
  auto poll = [&] {
    Value v = rt.getVarOr("LSCROLL");
    return v.isLogical() && v.asBool();
  };
  // Both registrations must stand before the editor runs: Z_MEMOF_V and Z_MEMOF_E look for the
  // run, ZW_EDITPRINT for the editor. They are undone on return, the later one first.
  Running running(rt, r);
  RunningEditor editor(rt, ed);
  frame::zSetCursor(rt, r.edit ? (o.insert ? 2 : 1) : 1);
  bool saved = ed.run([&](int m, int, int) { return userFunction(rt, r, m); }, read, poll);
  frame::setElement(st, mst::LastRow, num(double(ed.line() + 1)));
  frame::setElement(st, mst::LastCol, num(ed.col()));
  Value result = r.result;
  // A result given by an exit key is kept; without one, a save gives true and leaving gives false.
  // Thus a save can still return another value that its block answered.
  if (saved && r.edit) {
    setMemoText(w, fromEditor(ed.text()));
    if (result.isNil()) result = logical(true);
  } else {
    if (r.edit) showText(rt, w, original);
    if (result.isNil()) result = logical(false);
    // Reached with saved true only for a text that was just shown. Nothing was stored, so the
    // answer is false.
    if (saved) result = logical(false);
  }
  frame::setElement(st, mst::Result, result);
  return result;
}

// ------------------------------------------------------------ files

namespace {

// True only when the end of the file was reached. A read broken off by a signal is repeated; after
// any other error the text holds what came before it.
bool readWhole(const std::string& path, std::string& out) {
  out.clear();
  int fd = ::open(xb::resolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    out.append(buf, size_t(n));
  }
}

bool writeWhole(const std::string& path, const std::string& text) {
  std::string p = xb::resolvePath(path);
  int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = xb::writeAll(fd, text.data(), text.size());
  // The file is closed first and also after a failed write, so the descriptor is not left open.
  // The result of close counts too, because some systems report a write error only there.
  return ::close(fd) == 0 && ok;
}

bool catalogued(Runtime& rt, const char* alias) { return frame::slotOf(rt, alias) > 0; }

}  // namespace

bool rundActive(Runtime& rt) { return scripts::gcmdAvailable(rt, "RUND"); }

void runRund(Runtime& rt, const std::string& file) {
  Runtime::PrivateFrame privates(rt);
  // The file name reaches the command as the private variable X_1, so the frame must live until
  // gcmdRun has returned.
  rt.declarePrivate("X_1", str(file));
  if (!scripts::gcmdBegin(rt, "RUND", Value(), Value(), Value(), Value::logical(false), Value::logical(false))) {
    frame::showError(rt, "RUND - comanda generala inexistenta sau inchisa !");
    return;
  }
  scripts::GcmdScope open(rt);
  scripts::gcmdRun(rt, "");
}

namespace {

// The print dialog over a print object, the body printing the text.
void printThroughDialog(Runtime& rt, const Value& print, const Value& body) {
  xList(rt, print, Value(), body, Value(), false);
}

Value newPrintObject(Runtime& rt, const std::string& name, const Value& title, const Value& header, int pageLen) {
  // The braces clear the whole argument record, so fields not set below hold their empty values.
  NewPrintArgs p{};
  p.dest = str("P");
  p.name = str(name);
  p.title = title;
  p.header = header;
  p.columns = Value::newArray();
  p.groups = Value::newArray();
  p.pageLen = num(pageLen);
  p.leftOdd = num(10);
  p.leftEven = num(0);
  return newPrint(rt, p);
}

// The viewer's pull-down aligns its key names ("Listare      Alt L") also
// without a viewing command; the editor's has the print alone.
Value operationsKey(Runtime& rt, bool view, bool print, bool viewer) {
  // Builds the command list, each entry a label followed by its block, and returns the block for
  // F10. The list travels in the variable ZW_MEMOOPS, because a block made from source text can
  // reach it only by name; callers must have declared that variable first. The extra array lets
  // ZW_MEMOOPERATIONS take the list as element 1.
  Value cmds = Value::newArray();
  if (view)
    cmds.arrayPtr()->items.push_back(
        arrayOf({str("Vizualizare  Alt V"), frame::block(rt, "{|| ZW_TEXTKEY(" + std::to_string(key::AltV) + ")}"),
                 Value(), Value()}));
  if (print)
    cmds.arrayPtr()->items.push_back(
        arrayOf({str(viewer ? "Listare      Alt L" : "Listare  Alt L"),
                 frame::block(rt, "{|| ZW_TEXTKEY(" + std::to_string(key::AltL) + ")}"), Value(), Value()}));
  Value holder = arrayOf({cmds});
  rt.setVar("ZW_MEMOOPS", holder);
  return frame::block(rt, "{|| ZW_MEMOOPERATIONS(ZW_MEMOOPS)}");
}

}  // namespace

void viewFile(Runtime& rt, const std::string& file, const Value& title, int width, int length,
              const std::string& optionsIn) {
  con::Console& c = frame::console(rt);
  const std::string options = xb::upper(optionsIn);
  Value sel = arrayOf({str("V"), num(4), logical(false), logical(false), num(length), num(width)});
  Window w = newTextWindow(rt, str("O"), num(1), num(0), num(c.maxrow() - 1), num(c.maxcol()), title, str("FILE"),
                           arrayOf({str("file:" + file)}), sel);
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Terminare", frame::block(rt, "{|| .T.}")));
  // P and L allow both commands, V the viewing one alone. Each also needs its means: the RUND
  // command for viewing, and three catalogue entries for printing.
  const bool view = options.find_first_of("PLV") != std::string::npos && rundActive(rt);
  const bool print = options.find_first_of("PL") != std::string::npos && catalogued(rt, "prts") &&
                     catalogued(rt, "paps") && catalogued(rt, "lst");
  // The key blocks look these variables up by name when a key is pressed, so the frame has to stay
  // open until popupWindow returns.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("ZW_MEMOFILE", str(file));
  rt.declarePrivate("ZW_MEMOOPS", Value());
  rt.declarePrivate("ZW_MEMOPRINT", arrayOf({title.isString() ? str(std::string(xb::rtrim(title.asString()))) : str(""),
                                             num(length), num(width)}));
  if (view)
    frame::setKey(w.funcKeys(), frame::newKey(key::AltV, "Alt V      - Vizualizare",
                                              frame::block(rt, "{|| ZW_MEMORUND(ZW_MEMOFILE)}")));
  if (print)
    frame::setKey(w.funcKeys(), frame::newKey(key::AltL, "Alt L      - Listare",
                                              frame::block(rt, "{|| ZW_VIEWPRINT(ZW_MEMOFILE, ZW_MEMOPRINT)}")));
  if (view || print)
    frame::setKey(w.funcKeys(), frame::newKey(key::F10, "F10        - Operatii", operationsKey(rt, view, print, true)));
  frame::popupWindow(rt, w);
}

bool editFile(Runtime& rt, const std::string& file, const Value& title, int width, int length,
              const std::string& optionsIn) {
  con::Console& c = frame::console(rt);
  const std::string options = xb::upper(optionsIn);
  std::string text;
  // A file that does not exist yet opens as an empty text, and writeWhole creates it on saving.
  readWhole(file, text);
  Value sel = arrayOf({str("E"), num(0), logical(false), logical(false), num(width), num(length)});
  Window w = newMemo(rt, str("O"), num(1), num(0), num(c.maxrow() - 1), num(c.maxcol()), title, str("GET"),
                     arrayOf({str(text)}), sel);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("ZW_MEMOOPS", Value());
  // Page length first, then width, without the title that viewFile puts in front: ZW_EDITPRINT and
  // ZW_VIEWPRINT read different positions.
  rt.declarePrivate("ZW_MEMOPRINT", arrayOf({num(length), num(width)}));
  const bool print = options.find_first_of("LP") != std::string::npos;
  if (print) {
    frame::setKey(w.funcKeys(), frame::newKey(key::AltL, "Alt L      - Listare",
                                              frame::block(rt, "{|| ZW_EDITPRINT(ZW_MEMOPRINT)}")));
    frame::setKey(w.funcKeys(), frame::newKey(key::F10, "F10        - Operatii", operationsKey(rt, false, true, false)));
  }
  Value r = frame::popupWindow(rt, w);
  // Anything but a logical true means the edit was left, and the file is not touched.
  if (!(r.isLogical() && r.asBool())) return false;
  std::string edited = memoText(w);
  // Tested before writeWhole, which empties the file as it opens it, so a text that is too long
  // leaves the old contents in place.
  if (edited.size() > kMaxEditedFile) {
    frame::showError(rt, "Text prea lung, modificare nereusita !");
    return false;
  }
  if (!writeWhole(file, edited)) {
    frame::showError(rt, "Eroare scriere fisier, modificare nereusita !");
    return false;
  }
  return true;
}

// True only when a new text was written. Viewing gives false, as do an unknown mode, an abandoned
// edit and a failed write.
bool helpFormat(Runtime& rt, const std::string& modeIn) {
  const std::string mode = xb::upper(modeIn);
  if (mode != "V" && mode != "E" && mode != "A") return false;
  const std::string path = listsDirectory(rt) + "FORMAT.HLP";
  std::string text;
  readWhole(path, text);
  // An end-of-file mark or other control bytes at the end are not shown.
  if (mode == "V")
    while (!text.empty() && (unsigned char)text.back() < 32) text.pop_back();
  Value sel = arrayOf({str(mode), num(0), logical(false), logical(false), num(60), num(100)});
  Window w = newMemo(rt, str(""), num(6), num(10), num(17), num(68), str("FORMATE DE PAGINA"),
                     str(mode == "V" ? "HELP" : "GET"), arrayOf({str(text)}), sel);
  Value r = frame::popupWindow(rt, w);
  if (mode == "V" || !(r.isLogical() && r.asBool())) return false;
  if (!writeWhole(path, memoText(w))) {
    frame::showError(rt, "Eroare in scriere FORMATE DE PAGINA !");
    return false;
  }
  return true;
}

namespace {

// The lines a memo prints as: soft line ends made hard, the trailing empty lines left out.
std::vector<std::string> memoPrintLines(const std::string& textIn, int tab, int width) {
  std::string text = textIn;
  // Only the pair 0x8D LF is a soft break; the same byte elsewhere is a letter and stays. Writing
  // i + 1 < size rather than i < size - 1 keeps an empty text out of the loop.
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '\x8D' && text[i + 1] == '\n') text[i] = '\r';
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < text.size();) {
    std::string line;
    // The call returns where the next line starts, and that moves the loop on. Lines longer than
    // the width are divided again here.
    pos = xb::memoLineAt(text, pos, width, tab, true, &line);
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && std::string_view(xb::rtrim(lines.back())).empty()) lines.pop_back();
  return lines;
}

}  // namespace

// A width below 1 means 254. The printing ends early, without finish, as soon as start or put
// answers false.
void printMemo(Runtime& rt, const Value& print, const std::string& textIn, int tab, bool noPageNumbers, int width) {
  if (width < 1) width = 254;
  const std::vector<std::string> lines = memoPrintLines(textIn, tab, width);
  TextPages pages(rt, print, noPageNumbers, width);
  if (!pages.start()) return;
  for (auto& l : lines)
    if (!pages.put(l)) return;
  pages.finish();
}

// Makes the functions known to scripts. The ZW_ names are the ones used inside the block texts in
// this code, so a name changed here must be changed in those strings as well.
void registerMemoWindows(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_NEWMEMO",
      [](Runtime& rt, Args& a) { return newMemo(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value(); });
  reg("RUNMEMO", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    // Without a valid window as argument, the active one is taken; if there is none either, the
    // answer is NIL.
    if (!w.valid()) w = frame::activeWindow(rt);
    return w.valid() ? runMemo(rt, w) : Value();
  });
  reg("MEMOHELP", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    if (!w.valid()) w = frame::activeWindow(rt);
    if (w.valid()) memoHelp(rt, w);
    return Value();
  });
  for (const char* name : {"Z_MEMOF_V", "Z_MEMOF_E"})
    reg(name, [](Runtime& rt, Args& a) {
      MemoRun* r = currentRun(rt);
      // Outside a running memo the reply is 0, the same as Default.
      if (!r || !r->ed) return num(0);
      return num(userFunction(rt, *r, int(a.integer(0))));
    });
  reg("Z_ASCII_HELP", [](Runtime& rt, Args&) {
    asciiHelp(rt);
    return Value();
  });
  reg("Z_VIEWFILE", [](Runtime& rt, Args& a) {
    viewFile(rt, a.str(0), a[1], int(a.integer(2, 1024)), int(a.integer(3, 66)), a.str(4));
    return Value();
  });
  reg("Z_EDITFILE", [](Runtime& rt, Args& a) {
    return logical(editFile(rt, a.str(0), a[1], int(a.integer(2, 254)), int(a.integer(3, 66)), a.str(4)));
  });
  reg("Z_HELPFORMAT", [](Runtime& rt, Args& a) { return logical(helpFormat(rt, a.str(0))); });
  reg("Z_PRINTMEMO", [](Runtime& rt, Args& a) {
    printMemo(rt, a[0], a.str(1), int(a.integer(2, 4)), a.logical(3), int(a.integer(4, 254)));
    return Value();
  });

  // The standard actions kept in memo window records.
  reg("ZW_MEMOCREATE", [](Runtime& rt, Args& a) {
    createMemo(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_MEMOIDLE", [](Runtime& rt, Args& a) {
    // The sign tells the two calls apart: newMemo passes '<' when the window is activated and '>'
    // when it is deactivated.
    rt.callUpward(frame::up::Z_IDLE, {str(a.str(0))});
    return Value();
  });
  reg("ZW_MEMORUND", [](Runtime& rt, Args& a) {
    runRund(rt, a.str(0));
    return Value();
  });
  reg("ZW_VIEWPRINT", [](Runtime& rt, Args& a) {
    // {title, page length, width} of the viewed file.
    const Value& p = a[1];
    std::string file = a.str(0);
    int length = int(frame::element(p, 2).isNumber() ? frame::element(p, 2).asInt() : 66);
    int width = int(frame::element(p, 3).isNumber() ? frame::element(p, 3).asInt() : 254);
    Value header = arrayOf({shell::socData(rt, "")});
    Value o = newPrintObject(rt, "LISTA_" + services::stationId(rt), frame::element(p, 1), header, length + 2);
    // The print object learns the width of the text before the dialog opens, measured with the
    // same width limit that the printing block gets.
    takeTextWidth(o, printedTextWidth(rt, "file:" + file, width));
    Runtime::PrivateFrame privates(rt);
    // The body block runs inside the dialog, while this function is still active, and finds the
    // file and the width by these names.
    rt.declarePrivate("ZW_MEMOFILE", str(file));
    rt.declarePrivate("ZW_MEMOWIDTH", num(width));
    printThroughDialog(rt, o, frame::block(rt, "{|o| Z_PRINTTEXT(o, 'file:' + ZW_MEMOFILE, 4, .F., ZW_MEMOWIDTH)}"));
    return Value();
  });
  reg("ZW_EDITPRINT", [](Runtime& rt, Args& a) {
    const Value& p = a[0];
    int length = int(frame::element(p, 1).isNumber() ? frame::element(p, 1).asInt() : 66);
    int width = int(frame::element(p, 2).isNumber() ? frame::element(p, 2).asInt() : 254);
    MemoEditor* ed = runningEditor(rt);
    // Takes the text as it stands in the editor, with changes not saved yet. Without a running
    // editor an empty text is printed.
    std::string text = ed ? fromEditor(ed->text()) : std::string();
    Value appl = rt.getVarOr("Z_APPLNAME");
    Value owner = str(shell::companyData(rt).owner);
    Value o = newPrintObject(rt, appl.isString() ? appl.asString() : std::string(), appl, arrayOf({owner}), length + 2);
    // The widest line is measured with tab size 0 and the same width as in the block below, so it
    // is measured on the lines that will be printed.
    takeTextWidth(o, widestLine(memoPrintLines(text, 0, width)));
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("ZW_MEMOTEXT", str(text));
    rt.declarePrivate("ZW_MEMOWIDTH", num(width));
    printThroughDialog(rt, o, frame::block(rt, "{|o| Z_PRINTMEMO(o, ZW_MEMOTEXT, 0, .F., ZW_MEMOWIDTH)}"));
    return Value();
  });
  reg("ZW_MEMOOPERATIONS", [](Runtime& rt, Args& a) {
    Value cmds = frame::element(a[0], 1);
    // An empty list ends here, which also gives the clamp below a valid range from 1 to at least
    // 1.
    if (!cmds.isArray() || cmds.arrayPtr()->items.empty()) return Value();
    con::Console& c = frame::console(rt);
    // The menu stands at row 4, its left edge 22 columns before the last.
    Window p = frame::newPulldown(rt, "pO", str("Operatii"), str("*"), cmds, 1, 4, std::max(0, c.maxcol() - 22));
    frame::setKey(p.exitKeys(),
                  frame::newKey(key::Enter, "Enter      - Executare operatie", frame::block(rt, "{|| .T.}")));
    Value r = frame::popupWindow(rt, p);
    if (r.isLogical() && r.asBool()) {
      // The chosen command runs after the menu has closed. Element 2 of an entry is its block, as
      // operationsKey builds it.
      const Value& act = frame::element(
          frame::element(cmds, size_t(std::clamp(p.current(), 1, int(cmds.arrayPtr()->items.size())))), 2);
      if (act.isBlock()) rt.evalBlock(act);
    }
    return Value();
  });
}

}  // namespace output
