/*
 * Runs a pop-up calculator whose whole state (accumulator, pending operation, entry, memory) lives
 * in the selection array of its window. zCalculator keeps one window per runtime, opens it again
 * in a loop and moves it between openings; runCalculator is the key loop inside one opening. Pad
 * clicks are turned into the characters of the keyboard, so both take the same branches. The
 * window reaches its native routines through script blocks, which call them by the names
 * registered at the end. On Enter the result can be typed into the field, table column or touch
 * window that was active before the calculator opened.
 */
#include "output/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/filewin.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "output/desknames.h"
#include "output/deskwin.h"
#include "output/typeahead.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/window.h"
#include "frame/zones.h"

namespace output {

using frame::attrOf;
using frame::itemsOf;

namespace {

constexpr int kHeight = 22, kWidth = 27;

// Kept for the life of the runtime: the window holds its memory and position from one opening to
// the next, and the help index gets the same page variable each time.
struct CalcStatics {
  bool running = false;
  Value window;
  int helpPage = 1;
};

CalcStatics& statics(Runtime& rt) { return rt.state<CalcStatics>(); }

// ---- the state in the window's selection

struct Calc {
  // The values sit in the window's arrays and not in this struct, so every Calc made over the same
  // window sees the same state, and the setters can be const.
  Window w;
  Value sel() const {
    if (!w.get(winItem::Selection).isArray()) w.set(winItem::Selection, Value::newArray(4));
    return w.get(winItem::Selection);
  }
  Value acc() const { return element(sel(), calc::Accumulator); }
  // An accumulator that is not a number means "no operand yet", which operate treats differently
  // from an accumulator of 0.
  bool hasAcc() const { return acc().isNumber(); }
  double accValue() const { return hasAcc() ? acc().asNumber() : 0; }
  void setAcc(Value v) const { setElement(sel(), calc::Accumulator, std::move(v)); }
  std::string op() const {
    const Value& v = element(sel(), calc::Operation);
    return v.isString() ? v.asString() : std::string();
  }
  void setOp(const std::string& o) const { setElement(sel(), calc::Operation, str(o)); }
  std::string entry() const {
    const Value& v = element(sel(), calc::Entry);
    return v.isString() ? v.asString() : std::string();
  }
  void setEntry(const std::string& e) const { setElement(sel(), calc::Entry, str(e)); }
  double memory() const {
    const Value& v = element(sel(), calc::Memory);
    return v.isNumber() ? v.asNumber() : 0;
  }
  Value memoryValue() const {
    const Value& v = element(sel(), calc::Memory);
    return v.isNumber() ? v : num(0);
  }
  void setMemory(Value v) const { setElement(sel(), calc::Memory, std::move(v)); }
  // True when Enter hands the result to a caller; zCalculator sets it anew at each opening.
  bool returns() const {
    const Value& f = element(w.get(winItem::KindState), 1);
    return f.isLogical() && f.asBool();
  }
  void setReturns(bool on) const {
    if (!w.get(winItem::KindState).isArray()) w.set(winItem::KindState, Value::newArray(1));
    setElement(w.get(winItem::KindState), 1, Value::logical(on));
  }
};

// VAL of the entry, with the decimals typed.
Value entryValue(const std::string& entry) {
  // The decimals are counted from the text: "12.50" has 5 characters with the point at index 2, so
  // it gives 12.5 with 5 - 2 - 1 = 2 decimals. An empty entry or a lone point is 0.
  std::string t(xb::alltrim(entry));
  double v = t.empty() || t == "." ? 0 : std::strtod(t.c_str(), nullptr);
  size_t dot = t.find('.');
  int dec = dot == std::string::npos ? 0 : int(t.size() - dot - 1);
  return Value::number(v, 0, dec);
}

void say(Runtime& rt, const Window& w, int r, int c, std::string_view text, int colour) {
  frame::console(rt).say(w.top() + r, w.left() + c, text, attrOf(rt, colour));
}

// Both cases fill 20 characters, so a new text covers the old one completely.
std::string accText(const Calc& k) {
  if (!k.hasAcc()) return std::string(20, ' ');
  return xb::formatNumber(k.accValue(), 20, 6);
}

// Right-aligns the entry so that it ends in column 21: three characters start at column 19, and
// the longest text shown, 19 characters, at column 3. It does not blank the row, so a caller whose
// entry became shorter must do that first. The cursor is left just after the last digit.
void showEntry(Runtime& rt, const Calc& k) {
  std::string e = k.entry();
  if ((int)e.size() > 19) e = e.substr(e.size() - 19);
  say(rt, k.w, 3, 21 - (int)e.size() + 1, e, paletteItem::Selected);
  frame::console(rt).setpos(k.w.top() + 3, k.w.left() + 22);
}

// Puts the cursor back where it was, because this runs after showEntry has placed it behind the
// entry.
void showMemory(Runtime& rt, const Calc& k) {
  con::Console& c = frame::console(rt);
  const int row = c.row(), col = c.col();
  say(rt, k.w, 3, 3, k.memory() != 0 ? "M" : " ", paletteItem::Selected);
  c.setpos(row, col);
}

void showState(Runtime& rt, const Calc& k) {
  say(rt, k.w, 2, 3, accText(k), paletteItem::Selected);
  std::string o = k.op();
  say(rt, k.w, 2, 23, o.empty() ? " " : o.substr(0, 1), paletteItem::Selected);
  // The row is blanked before the entry and the memory mark are drawn, since both share it and
  // neither clears what the other state left behind.
  say(rt, k.w, 3, 3, std::string(21, ' '), paletteItem::Selected);
  showEntry(rt, k);
  showMemory(rt, k);
}

struct PadKey {
  int row, col;
  const char* label;
  char key;
};

// The last member is the character runCalculator acts on, which is not always the one on the
// label: MS sends W, MR sends M, M+ sends P and M- sends S. The tall plus and equals keys take
// three rows each, hence their blank entries.
const PadKey kPad[] = {
    {6, 3, "    C    ", 'C'}, {8, 3, "MS ", 'W'},    {8, 9, "MR ", 'M'},
    {8, 15, "M+ ", 'P'},      {8, 21, "M- ", 'S'},   {10, 3, " % ", '%'},
    {10, 9, " / ", '/'},      {10, 15, " * ", '*'},  {10, 21, " - ", '-'},
    {12, 3, " 7 ", '7'},      {12, 9, " 8 ", '8'},   {12, 15, " 9 ", '9'},
    {12, 21, "   ", '+'},     {13, 21, " + ", '+'},  {14, 3, " 4 ", '4'},
    {14, 9, " 5 ", '5'},      {14, 15, " 6 ", '6'},  {14, 21, "   ", '+'},
    {16, 3, " 1 ", '1'},      {16, 9, " 2 ", '2'},   {16, 15, " 3 ", '3'},
    {16, 21, "   ", '\r'},    {17, 21, " = ", '\r'}, {18, 3, "    0    ", '0'},
    {18, 15, " . ", '.'},     {18, 21, "   ", '\r'}, {20, 3, "R-Citire de pe ecran ", 'R'},
};

void create1(Runtime& rt, const Window& w) {
  placeOnScreen(rt, w, kHeight, kWidth, frame::wTop(rt, kHeight), frame::wLeft(rt, kWidth));
}

void create2(Runtime& rt, const Window& w) {
  con::Console& c = frame::console(rt);
  Calc k{w};
  c.dispbox(w.top() + 1, w.left() + 2, w.top() + 4, w.left() + 24, "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3",
            attrOf(rt, paletteItem::Unselect));
  c.scroll(w.top() + 2, w.left() + 3, w.top() + 3, w.left() + 23);
  say(rt, w, 2, 3, std::string(21, ' '), paletteItem::Selected);
  say(rt, w, 3, 3, std::string(21, ' '), paletteItem::Selected);
  // Zones hold absolute screen positions, so they are built from nothing at each creation; after a
  // move the old ones would point at the wrong cells.
  w.set(winItem::MouseZones, Value::newArray());
  auto& zs = w.zones().arrayPtr()->items;
  for (auto& p : kPad) {
    say(rt, w, p.row, p.col, p.label, paletteItem::Unselect);
    // The tall keys get a single zone over their three rows, made at their first entry; the last
    // test of this chain skips their other entries. An ordinary key gets a zone as wide as its
    // label: 7 covers columns 3 to 5 of the window.
    if (p.row == 12 && p.key == '+') {
      zs.push_back(frame::newZone("M", w.top() + 12, w.left() + 21, w.top() + 14, w.left() + 23, "+"));
    } else if (p.row == 16 && p.key == '\r') {
      zs.push_back(frame::newZone("M", w.top() + 16, w.left() + 21, w.top() + 18, w.left() + 23, "\r"));
    } else if (p.key == '.') {
      zs.push_back(frame::newZone("M", w.top() + 17, w.left() + 15, w.top() + 18, w.left() + 17, "."));
    } else if (p.key != '+' && p.key != '\r') {
      zs.push_back(frame::newZone("M", w.top() + p.row, w.left() + p.col, w.top() + p.row,
                                  w.left() + p.col + (int)std::string_view(p.label).size() - 1, std::string(1, p.key)));
    }
  }
  if (frame::showsCloseMark(rt, w))
    zs.push_back(frame::newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  if (frame::mouseUsed(rt)) {
    Value buttons = Value::newArray();
    buttons.arrayPtr()->items.push_back(arrayOf({str("?"), str("Help")}));
    buttons.arrayPtr()->items.push_back(arrayOf({str("f"), str("Fx")}));
    // The Enter button appears only when there is a caller to receive the number.
    if (k.returns()) buttons.arrayPtr()->items.push_back(arrayOf({str("S"), str("Enter")}));
    buttons.arrayPtr()->items.push_back(arrayOf({str("x"), str("Esc")}));
    frame::buildStatusZones(rt, w.zones(), buttons);
  } else {
    w.set(winItem::StatusLine, str("Shift F1-ajutor, Esc-revenire"));
  }
  showState(rt, k);
  // Where Enter closes the window a double click does too; runCalculator then reports it as Enter.
  if (!frame::findKey(w.exitKeys(), key::Enter).isNil() && frame::findKey(w.exitKeys(), key::LeftDouble).isNil())
    frame::setKey(w.exitKeys(), frame::newKey(key::LeftDouble, "", frame::block(rt, "{|| .T.}")));
}

// Collects the help pages in one array, leaving out windows that are not valid. The page on moving
// the window is added only for the pop-up form, where those keys work.
void help(Runtime& rt, bool withMoves) {
  Window w = frame::activeWindow(rt);
  Value pages = Value::newArray();
  auto add = [&](const Window& p) {
    if (p.valid()) pages.arrayPtr()->items.push_back(p.value());
  };
  if (w.valid()) add(frame::helpExitKeys(rt, w));
  add(frame::newMessageWindow(rt, "mO", str("Taste de operare ale calculatorului"), str("HELP"),
                              {"INTRODUCERE NUMAR:", "  0..9       - cifre", "  .          - punctul zecimal",
                               "OPERATII:", "  +          - adunare", "  -          - scadere",
                               "  *          - inmultire", "  /          - impartire", "  %          - procent",
                               "EFECTUARE OPERATIE:", "  Enter      - efectueaza operatia dintre acumulator si",
                               "               numarul introdus; rezultatul in acumulator",
                               "STERGERE:", "  BackSpace  - ultimul caracter introdus",
                               "  C          - acumulatorul, operatia si numarul introdus"}));
  if (withMoves)
    add(frame::newMessageWindow(rt, "mO", str("Taste pentru mutarea calculatorului"), str("HELP"),
                                {"\x18          - cu un rind mai sus", "\x19          - cu un rind mai jos",
                                 "\x1B          - cu o coloana la stinga", "\x1A          - cu o coloana la dreapta",
                                 "Home       - in coltul stinga-sus", "End        - in coltul dreapta-jos",
                                 "PgUp       - la marginea de sus", "PgDn       - la marginea de jos"}));
  if (w.valid()) add(frame::helpFuncKeys(rt, w));
  // Shift-F1 inside the pages does nothing.
  Value saved;
  if (w.valid()) saved = frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "", Value()));
  frame::helpIndex(rt, pages, statics(rt).helpPage);
  // The previous entry is put back only if it had a block to run.
  if (w.valid() && element(saved, frame::keyItem::Action).isBlock()) frame::setKey(w.funcKeys(), saved);
}

// The message fills the entry row, and the key read holds it there until operate redraws the
// state.
void divisionByZero(Runtime& rt, const Calc& k) {
  frame::beepKey(rt);
  say(rt, k.w, 3, 3, "  Impartire cu 0 !!! ", paletteItem::Error);
  frame::readKey(rt, 2.0, "*");
}

// An operator key, or Enter with an operation pending.
void operate(Runtime& rt, const Calc& k, int key) {
  // Works strictly from left to right, without precedence: each operator first applies the one
  // already pending, then becomes pending itself. For 2 + 3 * 4 Enter the accumulator goes 2, 5,
  // 20. Enter leaves no operation pending.
  const std::string next = key == key::Enter ? std::string() : std::string(1, char(key));
  const Value operand = entryValue(k.entry());
  // The first operand is only stored, as there is nothing yet to combine it with.
  if (!k.hasAcc()) {
    k.setAcc(operand);
  } else {
    double a = k.accValue(), b = operand.asNumber();
    const std::string op = k.op();
    bool ok = true;
    if (op == "+")
      a += b;
    else if (op == "-")
      a -= b;
    else if (op == "*")
      a *= b;
    else if (op == "/") {
      if (b == 0) {
        ok = false;
        divisionByZero(rt, k);
      } else {
        a /= b;
      }
    } else if (op == "%")
      a = a * b / 100;
    // Six decimals match what accText shows, so 2 / 3 is kept as 0.666667. After a division by
    // zero the accumulator stays as it was. With no operation pending, as after Enter, the entry
    // is not used and the old result carries into the next operation.
    if (ok) k.setAcc(Value::number(xb::roundHalfAway(a, 6), 0, 6));
  }
  k.setOp(next);
  k.setEntry("");
  showState(rt, k);
}

void typeDigit(Runtime& rt, const Calc& k, char ch) {
  // A finished result with no operator after it takes no new number: the user must first choose an
  // operation or clear with C.
  if (k.hasAcc() && k.op().empty()) {
    frame::beepKey(rt);
    return;
  }
  std::string e = k.entry();
  size_t dot = e.find('.');
  if (ch == '.') {
    if (dot != std::string::npos) {
      frame::beepKey(rt);
      return;
    }
  } else {
    std::string intPart(xb::alltrim(dot == std::string::npos ? e : e.substr(0, dot)));
    // At most 10 digits before the point and 6 after it: "1.234567" has 8 - 1 - 1 = 6 decimals, so
    // a further digit is refused. An entry typed from empty thus has at most 17 characters and
    // leaves the memory mark in column 3 free.
    if (dot == std::string::npos ? intPart.size() >= 10 : e.size() - dot - 1 >= 6) {
      frame::beepKey(rt);
      return;
    }
  }
  k.setEntry(e + ch);
  showEntry(rt, k);
  showMemory(rt, k);
}

bool isOperator(int k) { return k == '+' || k == '-' || k == '*' || k == '/' || k == '%'; }

// Handles keys until one of them ends the opening. The key that ended it is left in the window's
// LastKey, which zCalculator reads to choose between closing, handing over the value and moving.
Value runCalculator(Runtime& rt, const Window& w) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wcalc"));
  Calc k{w};
  bool hover = false;
  for (;;) {
    // The keyboard buffer is not emptied here: on a terminal it holds the
    // keys the user typed quickly, which would be lost.
    frame::setColourIndex(rt, paletteItem::Selected);
    int kk = 0;
    // A click that activated the window over one of its zones is used as the first key, so the
    // user need not click twice. Another key that is among the exit keys is replaced by a fresh
    // one, or it would end this run at once.
    if (w.marker() == "A" && frame::zoneUnderPointer(rt, w, "") > 0) {
      kk = w.lastKey();
      if (kk != key::LeftDown && !frame::findKey(w.exitKeys(), kk).isNil()) kk = frame::zInkey(rt, 0.0, "*");
    } else {
      kk = frame::zInkey(rt, 0.0, "*");
    }
    // Cleared after the first key so that the same key is not taken again on the next pass.
    w.set(winItem::MouseMarker, str(""));
    // The comma serves as a decimal point too.
    if (kk == ',') kk = '.';
    std::string zone;
    if (frame::isClick(kk)) {
      w.set(winItem::LastKey, num(kk));
      const frame::CommonClick hit = frame::commonClick(rt, w, [&] { help(rt, true); });
      if (hit == frame::CommonClick::CloseMark || hit == frame::CommonClick::EscButton) {
        w.set(winItem::LastKey, num(key::Esc));
        return Value::logical(false);
      }
      if (hit == frame::CommonClick::Handled) continue;
      if (int i = frame::zoneUnderPointer(rt, w, ""); i > 0) {
        const Value& z = element(w.zones(), size_t(i));
        zone = element(z, frame::zoneRec::Code).isString() ? element(z, frame::zoneRec::Code).asString() : "";
        // A pad zone carries its character as text; from here on the click is that key, and
        // clearing the zone code keeps it from being taken for a button.
        if (zone == "M") {
          std::string t = element(z, frame::zoneRec::Text).asString();
          kk = t.empty() ? 0 : (unsigned char)t[0];
          zone.clear();
        }
      }
    }
    w.set(winItem::LastKey, num(kk));
    // Tested on the zone code and not on the key, so the letter S typed on the keyboard still
    // means M-.
    if (zone == "S" && k.returns()) {
      w.set(winItem::LastKey, num(key::Enter));
      return Value::logical(true);
    }
    if ((kk >= '0' && kk <= '9') || kk == '.') {
      typeDigit(rt, k, char(kk));
    } else if (kk == key::Backspace) {
      std::string e = k.entry();
      if (!e.empty()) e.pop_back();
      k.setEntry(e);
      // The shortened entry would leave its old first character on screen, so the row is blanked;
      // that also wipes the memory mark, which is then drawn again.
      say(rt, w, 3, 3, std::string(20, ' '), paletteItem::Selected);
      showEntry(rt, k);
      showMemory(rt, k);
    } else if (kk == 'C' || kk == 'c') {
      k.setAcc(Value());
      k.setOp("");
      k.setEntry("");
      showState(rt, k);
    } else if (kk == 'W' || kk == 'w') {
      Value v = entryValue(k.entry());
      // The entry is stored if it is not zero, otherwise the accumulator, and 0 when there is
      // neither.
      k.setMemory(v.asNumber() != 0 ? v : (k.hasAcc() ? k.acc() : num(0)));
      showMemory(rt, k);
    } else if (kk == 'M' || kk == 'm') {
      k.setEntry(xb::numberText(k.memoryValue(), rt.settings));
      showState(rt, k);
    } else if (kk == 'P' || kk == 'p') {
      Value v = entryValue(k.entry());
      // The sum keeps the larger number of decimals: 1.5 in memory plus an entry of 2.25 gives
      // 3.75 with two.
      if (v.asNumber() != 0)
        k.setMemory(Value::number(k.memory() + v.asNumber(), 0, std::max(v.decimals(), k.memoryValue().decimals())));
      else if (k.hasAcc())
        k.setMemory(
            Value::number(k.memory() + k.accValue(), 0, std::max(k.acc().decimals(), k.memoryValue().decimals())));
      showMemory(rt, k);
    } else if (kk == 'S' || kk == 's') {
      Value v = entryValue(k.entry());
      if (!k.entry().empty())
        k.setMemory(Value::number(k.memory() - v.asNumber(), 0, std::max(v.decimals(), k.memoryValue().decimals())));
      else if (k.hasAcc())
        k.setMemory(
            Value::number(k.memory() - k.accValue(), 0, std::max(k.acc().decimals(), k.memoryValue().decimals())));
      showMemory(rt, k);
    } else if (isOperator(kk) || (kk == key::Enter && !k.op().empty())) {
      // Enter comes here only while an operation is pending. Without one it falls through to the
      // exit keys, so with a caller the first Enter calculates and the second hands the result
      // over.
      operate(rt, k, kk);
    } else if (kk == 'R' || kk == 'r') {
      std::string t = readNumberOnScreen(rt);
      Value v = entryValue(t);
      // A larger number is refused with a beep and the entry stays as it was.
      if (v.asNumber() <= 10000000000.0) {
        k.setEntry(t);
        showState(rt, k);
      } else {
        frame::beepKey(rt);
      }
    } else if (Value e = frame::findKey(w.exitKeys(), kk);
               !e.isNil() && (!key::is_mouse(kk) || frame::pointerInside(rt, w))) {
      // Exit keys are looked up after the calculator's own keys, so they cannot take over a digit
      // or an operator. A mouse key counts as an exit only with the pointer inside the window.
      const Value& a = element(e, frame::keyItem::Action);
      if (kk == key::LeftDouble) w.set(winItem::LastKey, num(key::Enter));
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    } else if (kk == key::LeftDown && frame::pointerInside(rt, w)) {
      frame::moveWindow(rt, w);
    } else if (kk == key::MouseMove) {
      // The status zones are repainted while the pointer is over a zone and once more after it
      // leaves, so that no highlight stays behind.
      bool on = frame::zoneUnderPointer(rt, w, "") > 0;
      if (frame::mouseUsed(rt) && (on || hover)) frame::paintStatusZones(rt, w.zones());
      hover = on;
    } else if (kk == key::LeftUp || kk == key::RightUp) {
    } else {
      // Button releases are passed over silently above, as each follows a press already dealt
      // with.
      frame::beepKey(rt);
    }
  }
}

// The caller the value goes back to, by the active window.
struct Caller {
  char mode = 0;  // g form field, f table column, t touch window
  // Used to format the handed number in the caller's own form; empty for a touch window or a field
  // without a picture.
  std::string picture;
  con::GetPtr field;
};

// Must run before the calculator opens, while the caller's window is still the active one. Mode 0
// means nobody takes the number, as with a form field that is not numeric or a column without a
// picture.
Caller callerOf(Runtime& rt) {
  Caller out;
  Window a = frame::activeWindow(rt);
  if (!a.valid()) return out;
  if (a.kind() == 'g') {
    con::GetPtr g = con::readState(rt).active;
    if (g && g->type() == 'N') {
      out.mode = 'g';
      out.picture = g->picture();
      out.field = g;
    }
    return out;
  }
  if (a.kind() == 'f') {
    int col = intOf(element(a.selection(), frame::fileWinSel::Column), 1);
    const Value& rec = element(a.items(), size_t(col));
    const Value& pic = element(rec, frame::fileWinCol::Picture);
    if (pic.isString() && !xb::alltrim(pic.asString()).empty()) {
      auto& wa = xdb::workAreas(rt);
      // The column's block is evaluated in the table's own work area, and only to learn whether it
      // yields a number. A runtime error in it just means the column is not numeric, and the
      // previous area is selected again either way.
      int area = intOf(element(a.selection(), frame::fileWinSel::Area), wa.currentArea());
      int keep = wa.currentArea();
      wa.selectArea(area);
      Value v;
      try {
        const Value& act = element(rec, frame::fileWinCol::ValueAction);
        if (act.isBlock()) v = rt.evalBlock(act);
      } catch (xb::XbError&) {}
      wa.selectArea(keep);
      if (v.isNumber()) {
        out.mode = 'f';
        out.picture = pic.asString();
      }
    }
    return out;
  }
  if (a.hasType('T')) {
    const Value& st = a.get(winItem::KindState);
    if (st.isHash())
      if (const Value* p = st.hashPtr()->find(str("PEDIT")); p && p->isNumber() && p->asInt() > 0) out.mode = 't';
  }
  return out;
}

// Builds the characters to be typed for the caller, so the text must suit how that kind of window
// takes its keys.
std::string handedText(Runtime& rt, const Caller& who, double v) {
  Value n = Value::number(v, 0, 6);
  if (who.mode == 'g') {
    std::string t;
    if (!who.picture.empty()) {
      t = xb::transform(n, who.picture, rt.settings);
    } else {
      int len = 0, dec = 0;
      // Without a picture the length and decimals come from the value the field held at first.
      xb::numberDisplay(who.field ? who.field->original() : n, rt.settings, len, dec);
      t = xb::formatNumber(v, len, dec);
    }
    // The point right-justifies a whole number in its field; after decimals
    // the value already reaches the field's end and the point would clear it.
    std::string typed(xb::ltrim(t));
    const std::string& pic = who.picture;
    // In a picture such as "@E 9,999.99" only the part after the first blank is searched for the
    // point. For 150, a "999.99" field gets "150.00", while a "99999" field gets "150." with the
    // point added.
    const bool decimals =
        pic.empty() ? who.field && who.field->original().decimals() > 0
                    : pic.substr(pic.find(' ') == std::string::npos ? 0 : pic.find(' ')).find('.') != std::string::npos;
    return decimals ? typed : typed + ".";
  }
  if (who.mode == 'f') return std::string(xb::ltrim(xb::transform(n, who.picture, rt.settings)));
  std::string t(xb::alltrim(xb::numberText(n, rt.settings)));
  // Zeros are dropped only behind a point, so 12.500000 becomes 12.5 and 12.000000 becomes 12,
  // while a whole 100 keeps its zeros.
  if (t.find('.') != std::string::npos) {
    while (!t.empty() && t.back() == '0') t.pop_back();
    if (!t.empty() && t.back() == '.') t.pop_back();
  }
  return t;
}

void moveBy(Runtime& rt, const Window& w, int k) {
  con::Console& c = frame::console(rt);
  // On a screen whose last row is 24 and last column 79 the limits are 2 and 53. The window then
  // ends at row 23, leaving the bottom line uncovered, and at column 79.
  const int maxTop = c.maxrow() - kHeight, maxLeft = c.maxcol() - (kWidth - 1);
  int top = w.top(), left = w.left();
  bool ok = true;
  switch (k) {
    case key::Up:
      ok = top > 0;
      if (ok) --top;
      break;
    case key::Down:
      ok = top < maxTop;
      if (ok) ++top;
      break;
    case key::Left:
      ok = left > 0;
      if (ok) --left;
      break;
    case key::Right:
      ok = left < maxLeft;
      if (ok) ++left;
      break;
    case key::Home:
      top = 0;
      left = 0;
      break;
    case key::End:
      top = maxTop;
      left = maxLeft;
      break;
    case key::PgUp:
      top = 0;
      break;
    case key::PgDn:
      top = maxTop;
      break;
    default:
      ok = false;
  }
  // Only a single step can be refused at an edge; the jumps go to their place even if the window
  // is already there.
  if (!ok) {
    frame::beepKey(rt);
    return;
  }
  // All four edges change together so that the size stays 22 by 27. The new place shows when
  // zCalculator opens the window again.
  w.set(winItem::Top, num(top));
  w.set(winItem::Left, num(left));
  w.set(winItem::Bottom, num(top + kHeight - 1));
  w.set(winItem::Right, num(left + kWidth - 1));
}

}  // namespace

Window newCalculator(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& title,
                     const Value& palette, const Value& stateIn) {
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  // The type gets the letter c if the caller did not give it.
  if (type.find('c') == std::string::npos) type += "c";
  Value st = stateIn.isArray() ? stateIn : arrayOf({Value(), str(""), str(""), num(0)});
  // A shorter state array is filled up to four elements, with the memory set to 0 so that it is a
  // number.
  if (itemsOf(st).size() < 4) {
    st.arrayPtr()->items.resize(4);
    if (!st.arrayPtr()->items[3].isNumber()) st.arrayPtr()->items[3] = num(0);
  }
  // The blocks here and below call routines by the names given in registerCalculator; renaming one
  // there breaks the window.
  Window w = frame::newWindow(rt, str(type), top, left, Value(), Value(), title, palette, Value(), st,
                              frame::block(rt, "{|w| RUNCALCULATOR(w)}"));
  w.set(winItem::BeforeCreate, frame::block(rt, "{|w| CREATE1CALCULATOR(w)}"));
  w.set(winItem::CreateAction, frame::block(rt, "{|w| CREATE2CALCULATOR(w)}"));
  w.set(winItem::KindState, arrayOf({Value::logical(false)}));
  w.set(winItem::Cursor, num(1));
  // The argument 0 leaves out the help page on moving; zCalculator puts in its own entry with 1.
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste",
                                            frame::block(rt, "{|| HLPCALCULATOR(0)}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  return w;
}

Value zCalculator(Runtime& rt, const Value& value) {
  CalcStatics& s = statics(rt);
  DeskRun run(rt, s.running);
  // When the run is not entered the answer is Nil and the window is not touched.
  if (!run.entered()) return Value();
  con::Console& c = frame::console(rt);
  // Built at the first call only, in the top right corner of the screen.
  if (!Window(s.window).valid()) {
    Window w = newCalculator(rt, str("O"), num(0), num(c.maxcol() - (kWidth - 1)), Value(), str("CALCULATOR"),
                             arrayOf({Value(), str(""), str(""), num(0)}));
    // As exit keys these end runCalculator, and the loop below moves the window and opens it
    // again.
    for (int k : {key::Left, key::Right, key::Up, key::Down, key::Home, key::End, key::PgUp, key::PgDn})
      frame::setKey(w.exitKeys(), frame::newKey(k, "", frame::block(rt, "{|| .T.}")));
    s.window = w.value();
  }
  Window w(s.window);
  Calc k{w};
  // Without a number passed in, the accumulator of the previous opening stays. The memory is not
  // reset in either case.
  if (value.isNumber()) k.setAcc(value);
  k.setOp("");
  k.setEntry("");
  k.setReturns(false);
  const Caller who = callerOf(rt);
  if (who.mode) {
    // Set before the window opens, because create2 adds the double click only if it finds Enter
    // among the exit keys.
    frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire cu numarul din acumulator",
                                              frame::block(rt, "{|| .T.}")));
    k.setReturns(true);
  }
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste",
                                            frame::block(rt, "{|| HLPCALCULATOR(1)}")));
  for (;;) {
    Value r = frame::popupWindow(rt, w);
    const int last = w.lastKey();
    if (last == key::Esc || (r.isLogical() && !r.asBool() && last != key::Enter)) break;
    if (last == key::Enter) {
      // The text is queued only after popupWindow has returned, so the calculator's own loop does
      // not read it.
      if (k.returns()) typeAhead(rt, handedText(rt, who, k.accValue()), false);
      break;
    }
    if (last == key::Up || last == key::Down || last == key::Left || last == key::Right || last == key::Home ||
        last == key::End || last == key::PgUp || last == key::PgDn)
      moveBy(rt, w, last);
    else
      frame::beepKey(rt);
  }
  // The window outlives this call, so the entries added for this caller are replaced by ones
  // without an action; left in place, Enter would still close a later opening that has no caller.
  frame::setKey(w.funcKeys(), frame::newKey(key::ShiftF1, "", Value()));
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "", Value()));
  frame::setKey(w.exitKeys(), frame::newKey(key::LeftDouble, "", Value()));
  return k.acc();
}

// Lets the user click a number anywhere on the screen and reads it from the cells of that row.
// Each way out of the loop is a break, so the bottom line is always restored. Esc gives an empty
// text.
std::string readNumberOnScreen(Runtime& rt) {
  con::Console& c = frame::console(rt);
  std::string saved = frame::saveBottom(rt);
  frame::bottomLine(rt, "Click pe numarul care se citeste, Esc abandon ...", paletteItem::Help);
  std::string out;
  for (;;) {
    int k = frame::readKey(rt, 0.0, "*");
    if (k == key::Esc) break;
    if (k != key::LeftDown && k != key::LeftDouble) continue;
    const int r = c.mouse_row(), col = c.mouse_col();
    const con::Screen& sc = c.screen();
    if (r < 0 || r > c.maxrow() || col < 0 || col > c.maxcol()) break;
    // Shared by both scans, so the number has one point in all: if the scan to the left finds it,
    // the scan to the right stops at the next one.
    bool point = false;
    // A character of the number: a digit or its one point (commas are passed over).
    auto ofNumber = [&point](char ch) {
      if (ch == '.' && !point) return point = true;
      return ch >= '0' && ch <= '9';
    };
    std::string left, right;
    // Goes left from the clicked cell, then right from the one after it. A click on the 3 of
    // "1,234.50" collects "123" and then "4.50", which gives "1234.50".
    for (int i = col; i >= 0; --i) {
      const char ch = (char)sc.at(r, i).ch;
      if (ch == ',') continue;
      if (!ofNumber(ch)) break;
      left.insert(left.begin(), ch);
    }
    for (int i = col + 1; i <= c.maxcol(); ++i) {
      const char ch = (char)sc.at(r, i).ch;
      if (ch == ',') continue;
      if (!ofNumber(ch)) break;
      right += ch;
    }
    out = left + right;
    // A point without digits is not a number.
    if (out.find_first_of("0123456789") == std::string::npos) out.clear();
    break;
  }
  frame::restoreBottom(rt, saved);
  return out;
}

void registerCalculator(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_CALCULATOR", [](Runtime& rt, Args& a) { return zCalculator(rt, a[0]); });
  reg("Z_NEWCALCULATOR", [](Runtime& rt, Args& a) {
    // Positions follow the general window constructor's argument list; 3, 4 and 7 are not read
    // here.
    return newCalculator(rt, a[0], a[1], a[2], a[5], a[6].isNil() ? str("CALCULATOR") : a[6], a[8]).value();
  });
  reg("CREATE1CALCULATOR", [](Runtime& rt, Args& a) {
    create1(rt, Window(a[0]));
    return Value();
  });
  reg("CREATE2CALCULATOR", [](Runtime& rt, Args& a) {
    create2(rt, Window(a[0]));
    return Value();
  });
  reg("RUNCALCULATOR", [](Runtime& rt, Args& a) { return runCalculator(rt, Window(a[0])); });
  reg("READ_NRECRAN", [](Runtime& rt, Args&) { return str(readNumberOnScreen(rt)); });
  reg("DISPMEMORYST", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    if (w.valid()) {
      Calc k{w};
      // Without a number in the second argument the memory is kept and only its mark is redrawn.
      if (a[1].isNumber()) k.setMemory(a[1]);
      showMemory(rt, k);
    }
    return Value();
  });
  reg("HLPCALCULATOR", [](Runtime& rt, Args& a) {
    help(rt, a.integer(0, 0) == 1);
    return Value();
  });
}

}  // namespace output
