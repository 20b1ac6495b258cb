/*
 * Runs data-entry forms: newGetWindow builds a window whose block calls Z_READ, and a Reader then
 * gives focus to one field after another. Its run() picks the field, editField() reads keys,
 * onKey() turns a key into a target field, and leaveField() stores and validates before the move.
 * Target 0 is the form's end, where atFormEnd() finishes or goes back to a field. Script blocks
 * steer the read through shared state: the active field, killRead and a field number left in the
 * window's KindState. ZG_CREATE has to place the fields on the screen before the read, and
 * ZG_DESTROY takes that back.
 */
#include "frame/forms.h"
#include "frame/form_items.h"

#include "frame/records.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "console/keys.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "frame/options.h"
#include "frame/upcalls.h"
#include "xbase/convert.h"
#include "frame/zones.h"

namespace frame {

using con::GetField;
using con::GetPtr;
using xb::Args;
namespace key = con::key;

namespace {

// Used for a typed date that does not exist, in leaveField, and for an empty date or another type,
// in valDate.
constexpr const char* kBadDate = "Data eronata !  ESC - abandon";

// Anything that is not an array gives one shared empty list, so callers can loop over a nil value
// without testing it first.
const xb::Values& itemsOf(const Value& a) {
  static const xb::Values none;
  return a.isArray() ? a.arrayPtr()->items : none;
}

// A text is recognised by its length alone: an array with another number of elements is not
// painted as one.
bool isSay(const Value& v) { return v.isArray() && v.arrayPtr()->items.size() == say::Count; }

// The order found here gives the field numbers used throughout, counted from 1 with texts left
// out: text, field, text, field makes fields 1 and 2. Number 0 is kept for "none" or the form's
// end.
std::vector<GetPtr> fieldsOf(const Window& w) {
  std::vector<GetPtr> out;
  for (auto& v : itemsOf(w.items()))
    if (GetPtr g = con::getOf(v)) out.push_back(g);
  return out;
}

// Only a logical false refuses. Nil, a number or a string lets the field pass, so a validation
// that returns nothing accepts.
bool falseResult(const Value& v) { return v.isLogical() && !v.asBool(); }

// Pre- and post-validations are usually Z__(action): the block gives the action.
Value validate(Runtime& rt, const Value& block, xb::Values args) {
  // A field without a validation block accepts whatever it holds.
  if (!block.isBlock()) return Value::logical(true);
  Value r = rt.evalBlock(block, args);
  // Z__ hands back its argument, so the first evaluation of {|| Z__({|v| ...})} yields the inner
  // block and this one runs it with the same arguments. Only one level is unwrapped; a block
  // returned by the second run counts as acceptance.
  if (r.isBlock()) r = rt.evalBlock(r, args);
  return r;
}

// The reader state of one form read; nested reads stack them.
struct FormRead {
  Value window;
  std::vector<GetPtr> fields;
  int first = 0, last = 0;  // editable range, 1-based, 0 when none
};

// Kept once per runtime. The pointers are not owned: each is the FormRead inside a running Reader,
// pushed and popped by Reader::run, and the last one is the innermost form.
struct Forms {
  std::vector<FormRead*> reads;
  int helpPage = 1;
};
Forms& forms(Runtime& rt) { return rt.state<Forms>(); }

// Taken afresh from the statuses, as a validation can lock or open fields during the read.
// Skipped, valid, skipped, new, skipped gives first 2 and last 4; the locked field 3 stays inside
// the range, so moves still have to step over it.
void editableRange(FormRead& r) {
  r.first = r.last = 0;
  for (size_t i = 0; i < r.fields.size(); ++i)
    if (r.fields[i]->status() != con::kGetSkipped) {
      if (!r.first) r.first = (int)i + 1;
      r.last = (int)i + 1;
    }
}

// Runs when the form is painted and again when a field this one depends on has changed, so the
// computed value replaces what the variable held. Without an Initial block the variable is left
// alone.
void initialValue(Runtime& rt, GetField& g) {
  Value init = g.cargoAt(con::cargoItem::Initial);
  if (init.isBlock()) g.varPut(rt.evalBlock(init));
}

// An error goes before the info text, and the info text is shown only while no mouse is used;
// otherwise the saved bottom line returns. infoShown lets leaveField know that the line held the
// info and not the field's error.
void showFieldText(Runtime& rt, GetField& g, const std::string& saved, bool& infoShown) {
  infoShown = false;
  if (g.status() == con::kGetInvalid) {
    if (!g.errorText().empty())
      bottomMessage(rt, kError, g.errorText(), std::nullopt);
    else
      beepError(rt);
  } else if (!mouseUsed(rt) && !g.infoText().empty()) {
    bottomLine(rt, g.infoText(), paletteItem::Help);
    infoShown = true;
  } else {
    restoreBottom(rt, saved);
  }
}

// Compares screen positions, so the fields must already be placed by createForm. The right edge is
// excluded: a field at column 10 with width 5 answers to columns 10 to 14.
int fieldUnderPointer(Runtime& rt, const std::vector<GetPtr>& fields) {
  con::Console& c = console(rt);
  for (size_t i = 0; i < fields.size(); ++i) {
    GetField& g = *fields[i];
    if (c.mouse_row() == g.row && c.mouse_col() >= g.col && c.mouse_col() < g.col + (int)g.width()) return (int)i + 1;
  }
  return 0;
}

// The three arguments a Clipper SET KEY procedure receives: procedure name, line number and
// variable name. The line is always given as 0.
xb::Values keyActionArgs(Runtime& rt, GetField& g) { return {str("Z_READ"), num(0), str(xb::upper(g.name))}; }

// The help index of a form: exit keys, navigation, editing, function keys.
void formHelp(Runtime& rt, const Window& w) {
  Value pages = Value::newArray();
  auto add = [&](Window p) {
    if (!p.valid()) return;
    // Shift F1 gets an action that does nothing on the help pages, so help is not opened from
    // within help.
    setKey(p.funcKeys(), newKey(key::ShiftF1, "", block(rt, "{|| NIL}")));
    pages.arrayPtr()->items.push_back(p.value());
  };
  add(helpExitKeys(rt, w));
  // A form with a single field has nowhere to move, so the navigation page is left out.
  if (fieldsOf(w).size() > 1)
    add(newMessageWindow(rt, "mO", str("Taste de navigare intre cimpuri"), str("HELP"),
                         {" ", "    \x18         - Cimpul precedent", "    \x19         - Cimpul urmator", " ",
                          "    Ctrl \x1B    - Cimpul precedent", "    Ctrl \x1A    - Cimpul urmator", " ",
                          "    Enter     - Cimpul urmator", " ", "    Home      - Primul cimp din fereastra",
                          "    End       - Ultimul cimp din fereastra", " "}));
  add(newMessageWindow(rt, "mO", str("Taste de editare a unui cimp"), str("HELP"),
                       {"NAVIGARE INTR-UN CIMP:", "    \x1B         - Un caracter la stinga",
                        "    \x1A         - Un caracter la dreapta", " ", "CHEI DE EDITARE:",
                        "    Del       - Sterge caracterul curent", "    BackSpace - Sterge car.din fata cursorului",
                        "    Ctrl T    - Sterge cuvintul urmator din cimp", "    Ctrl Y    - Sterge cimpul curent",
                        "    Ctrl U    - Restaureaza valoarea initiala", "                a cimpului curent", " ",
                        "CHEI DE BASCULARE:", "    Ins       - Inserare:\xDC / Suprascrire:_", " "}));
  add(helpFuncKeys(rt, w));
  helpIndex(rt, pages, forms(rt).helpPage);
}

void fieldF1(Runtime& rt, const Window& w, GetField& g) {
  Value f1 = g.cargoAt(con::cargoItem::F1Action);
  if (f1.isBlock()) {
    // Typed text is stored first so that the F1 block sees it in the variable; updateBuffer()
    // afterwards shows what the block put there.
    if (g.changed) g.assign();
    // Help is also reached by a status button or a right click, so the key is set here for the
    // block to find F1 in each case.
    w.set(winItem::LastKey, num(key::F1));
    rt.evalBlock(f1, {g.self()});
    g.updateBuffer();
  } else if (g.type() == 'N' && rt.hasFunction(up::Z_CALCULATOR)) {
    rt.callUpward(up::Z_CALCULATOR, {g.varGet()});
    g.updateBuffer();
  } else {
    beepKey(rt);
  }
}

// One object serves one read. A form opened from a validation or key action gets its own Reader,
// while the read state behind st_ is shared by all of them; run() therefore saves and restores it.
class Reader {
 public:
  Reader(Runtime& rt, const Window& w) : rt_(rt), w_(w), st_(con::readState(rt)) {}

  Value run();

 private:
  // What a key did to the field in hand: stay on it, leave it (for the
  // target), end the read with its ending key's result, or close the form.
  enum class Step { Stay, Leave, End, Closed };

  void atEnd();
  Value result();
  // The field number a key action or validation asked for, once.
  std::optional<int> nextSet();
  // All fields passed: the read ends, or goes back to a field to mend.
  std::optional<Value> atFormEnd(int& i);
  std::string missingText(const GetField& g) const;
  // The next field after one that cannot take focus.
  int passOver(int i);
  // Reads keys in field i until it is left; a value when the read ends.
  std::optional<Value> editField(GetField& g, int i, int& target);
  Step onKey(GetField& g, int i, int k, int& target, bool& infoShown);
  Step onClick(GetField& g, int i, bool click, const Value& exit, int& target);
  void dirFor(int k);
  // Assigns and validates the field being left.
  Step leaveField(GetField& g, int i, int k, int& target, bool infoShown);
  void refreshDependents(GetField& f, std::set<GetField*>& seen, bool& ok, std::string& error);
  bool postValidate(GetField& g, bool changed);
  int nextEditable(int from, int dir) const;

  Runtime& rt_;
  Window w_;
  con::ReadState& st_;
  FormRead fr_;
  // The run's state, shared by its steps.
  bool readExit_ = false;
  // The exit key entry whose action gives the read's result. It starts as the one for Enter, and
  // nil means that Enter does not end this form.
  Value ending_;
  std::string bottom_;
  int n_ = 0;
  // The way passOver goes on when a field cannot take focus: 1 forward, -1 back.
  int dir_ = 1;
  // A key to be handled before the keyboard is read, 0 when there is none. editField clears it on
  // taking it, so it acts once.
  int carried_ = 0;
  // A click on another field: that field and the screen column clicked, applied when it has focus.
  int clickedField_ = 0, clickedCol_ = 0;
  std::string named_;  // the field the form's end went back to, said once it is reached
  std::string namedBuffer_;  // what that field held then: filled on its entry, it is not said
};

// Looks strictly beyond the given field and returns 0 when nothing is left that way. Only the
// skipped status is tested here; a pre-validation can still refuse the field found, and then
// passOver moves on.
int Reader::nextEditable(int from, int dir) const {
  for (int i = from + dir; i >= 1 && i <= (int)fr_.fields.size(); i += dir)
    if (fr_.fields[size_t(i - 1)]->status() != con::kGetSkipped) return i;
  return 0;
}

bool Reader::postValidate(GetField& g, bool changed) {
  GetPtr keep = st_.active;
  // The field is made active while its block runs, because valDate, valRange and refuseField find
  // their field through the read state.
  st_.active = g.shared_from_this();
  Value r = validate(rt_, g.postBlock, {g.varGet(), Value::logical(changed), g.self()});
  st_.active = keep;
  // The validation may have changed the variable, so the buffer is loaded from it again.
  g.updateBuffer();
  bool ok = !falseResult(r);
  if (changed) {
    // The field itself is marked as seen at the start, so a ring such as A to B to A ends instead
    // of recursing for ever.
    std::set<GetField*> seen{&g};
    std::string error;
    bool deps = true;
    refreshDependents(g, seen, deps, error);
    // The field's own refusal keeps its own message. When only a dependent field fails, this field
    // is refused too, with that dependent's error text.
    if (ok && !deps) {
      ok = false;
      g.setErrorText(error);
    }
  }
  return ok;
}

// Dependents is one block or an array of blocks, each giving a text to repaint or a field to
// recompute, validate and follow in turn. A field is visited once per change, even when several
// others lead to it.
void Reader::refreshDependents(GetField& f, std::set<GetField*>& seen, bool& ok, std::string& error) {
  Value deps = f.cargoAt(con::cargoItem::Dependents);
  std::vector<Value> actions;
  if (deps.isBlock()) actions.push_back(deps);
  for (auto& a : itemsOf(deps)) actions.push_back(a);
  for (auto& a : actions) {
    if (!a.isBlock()) continue;
    Value item = rt_.evalBlock(a);
    if (isSay(item)) {
      paintSay(rt_, w_, item);
      continue;
    }
    GetPtr d = con::getOf(item);
    if (!d || seen.count(d.get())) continue;
    // Marked before the recursion below, which is what stops fields that depend on each other.
    seen.insert(d.get());
    initialValue(rt_, *d);
    d->display();
    GetPtr keep = st_.active;
    st_.active = d;
    Value r = validate(rt_, d->postBlock, {d->varGet(), Value::logical(true), d->self()});
    st_.active = keep;
    // Tested after the validation, which may itself have locked the field: a skipped field keeps
    // that status and its result is ignored.
    if (d->status() != con::kGetSkipped) {
      if (falseResult(r)) {
        setGetStatus(rt_, d, con::kGetInvalid, false, false);
        // Only the first failure supplies the message, as ok is still true just that once.
        if (ok) error = d->errorText();
        ok = false;
      } else {
        setGetStatus(rt_, d, con::kGetValid, false, false);
      }
    }
    d->display();
    refreshDependents(*d, seen, ok, error);
  }
}

Value Reader::run() {
  Runtime::PrivateFrame privates(rt_);
  // Privates are seen by the code called from here, so in a window of type K that code finds the
  // caller's Z_DOCOPEL instead of this one.
  if (!w_.hasType('K')) rt_.declarePrivate("Z_DOCOPEL", str("wget"));
  // Runs before the fields are gathered, so the list below reflects what this block has done.
  if (st_.format.isBlock()) rt_.evalBlock(st_.format);
  fr_.window = w_.value();
  fr_.fields = fieldsOf(w_);
  // Returns before the read state is touched, so there is nothing to restore for a form without
  // fields.
  if (fr_.fields.empty()) {
    atEnd();
    return Value();
  }
  // The enclosing read's state comes back at the end.
  con::ReadState saved = st_;
  st_.killRead = false;
  st_.updated = false;
  ++st_.depth;
  forms(rt_).reads.push_back(&fr_);
  // The destructor does the restoring, so it happens on each return and also when a script error
  // is thrown through the read.
  struct Restore {
    Reader& r;
    con::ReadState saved;
    ~Restore() {
      con::ReadState& st = r.st_;
      bool updated = st.updated;
      con::Console* console = st.console;
      int depth = st.depth - 1;
      st = saved;
      // These two are carried over from the state in force now and not taken from the saved copy.
      st.console = console;
      st.depth = depth;
      // After the outermost read the updated flag is passed on, so the caller can tell whether
      // something was entered, and no field stays active. After a nested read the enclosing form
      // gets back its own flag and field.
      if (depth == 0) {
        st.active = nullptr;
        st.updated = updated;
      }
      // Abandoning a nested form must not end the form it was opened from.
      st.killRead = false;
      forms(r.rt_).reads.pop_back();
    }
  } restore{*this, saved};

  readExit_ = rt_.settings.exitKeys;
  // Enter is taken as the ending key until another exit key is pressed.
  ending_ = findKey(w_.exitKeys(), key::Enter);
  bottom_ = saveBottom(rt_);
  editableRange(fr_);
  n_ = (int)fr_.fields.size();
  // The starting field is brought into the editable range: with first 2 and last 4, a current
  // field of 1 becomes 2. When all fields are locked the range is 1 to n_, and the loop below
  // finds that none takes focus.
  int i = std::clamp(w_.current(), std::max(1, fr_.first), std::max(1, fr_.last ? fr_.last : n_));
  // Marker "A" means that the window's last key is still to be handled by the form; the marker is
  // cleared so that this happens once.
  if (w_.marker() == "A") {
    carried_ = w_.lastKey();
    w_.set(winItem::MouseMarker, str(""));
    // A carried key that is also an exit key is dropped, or the form could end as soon as it
    // opened. Mouse events are kept, to put the cursor where the click was.
    if (!key::is_mouse(carried_) && !findKey(w_.exitKeys(), carried_).isNil()) carried_ = 0;
  }
  int passes = 0;
  for (;;) {
    // Field 0 stands for the form's end; atFormEnd either gives the result or sets i to the field
    // to go back to.
    if (i == 0) {
      if (auto r = atFormEnd(i)) return *r;
      continue;
    }
    GetField& g = *fr_.fields[size_t(i - 1)];
    // Passed over: skipped, or refused by the pre-validation.
    if (g.status() == con::kGetSkipped || falseResult(validate(rt_, g.preBlock, {g.self()}))) {
      // The pre-validation may have cleared the read.
      if (st_.killRead) return result();
      // passOver turns round at the ends, so without a limit the loop could go back and forth for
      // ever. With 3 fields, the ninth refusal in a row ends the read.
      if (++passes > 2 * n_ + 2) return result();  // nothing can take focus
      i = passOver(i);
      continue;
    }
    passes = 0;
    int target = -1;
    if (auto r = editField(g, i, target)) return *r;
    i = target;
  }
}

// Leaves the cursor at the start of the last row but one: row 23 when maxrow() is 24.
void Reader::atEnd() {
  con::Console& c = console(rt_);
  c.setpos(c.maxrow() - 1, 0);
}

// The value of the form is what the ending key's action returns for the window, or nil when that
// entry has no block. The closing mark does not come this way: it returns false directly.
Value Reader::result() {
  atEnd();
  const Value& a = ending_.isArray() ? ending_.arrayPtr()->items[keyItem::Action - 1] : Value();
  return a.isBlock() ? rt_.evalBlock(a, {w_.value()}) : Value();
}

std::optional<int> Reader::nextSet() {
  const Value& s = w_.get(winItem::KindState);
  if (!s.isArray() || s.arrayPtr()->items.empty() || !s.arrayPtr()->items[0].isNumber()) return std::nullopt;
  int t = (int)s.arrayPtr()->items[0].asInt();
  // Emptied on being read, so that one request moves the reader once.
  w_.set(winItem::KindState, Value::newArray());
  return t;
}

// The label written before a field on its row: its nearest text to the
// left that holds a letter or a digit (a "=" or a separator such as "-" names nothing).
std::string fieldLabel(const Window& w, const GetField& g) {
  std::string label;
  // Column of the best text so far; a later text replaces it only when it stands further right.
  int at = -1;
  for (auto& v : itemsOf(w.items())) {
    if (!isSay(v)) continue;
    auto& it = v.arrayPtr()->items;
    const Value& text = it[say::Value - 1];
    // A text given by a block is passed over, since only a literal string can be used as a label.
    if (!it[say::Row - 1].isNumber() || !it[say::Col - 1].isNumber() || !text.isString()) continue;
    // Texts keep positions relative to the window, while a placed field has screen positions, so
    // the origin is added before comparing.
    const int row = w.originRow() + int(it[say::Row - 1].asInt()), col = w.originCol() + int(it[say::Col - 1].asInt());
    if (row != g.row || col >= g.col || col <= at) continue;
    const std::string& t = text.asString();
    if (std::none_of(t.begin(), t.end(), [](unsigned char ch) { return std::isalnum(ch); })) continue;
    at = col;
    label = xb::trimmed(text.asString());
  }
  while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
  return label;
}

// What names the field the form's end goes back to, when its own error does not.
std::string Reader::missingText(const GetField& g) const {
  // editField already shows the field's own error through showFieldText, and a second text would
  // cover it.
  if (g.status() == con::kGetInvalid && !g.errorText().empty()) return "";
  const std::string label = fieldLabel(w_, g);
  if (label.empty()) return "";
  return (g.status() == con::kGetNew ? "Cimp necompletat: " : "Cimp eronat: ") + label + "  ESC - abandon";
}

// Lets the form end only when no field is new or invalid and the window's own check does not
// refuse. An abandoned read skips both tests.
std::optional<Value> Reader::atFormEnd(int& i) {
  if (st_.killRead) return result();
  int bad = 0;
  for (int k = 1; k <= n_ && !bad; ++k) {
    int s = fr_.fields[size_t(k - 1)]->status();
    if (s == con::kGetNew || s == con::kGetInvalid) bad = k;
  }
  if (bad) {
    bottomMessage(rt_, kError, "Cimpuri necompletate sau eronate !  ESC - abandon", 1.0);
    GetField& g = *fr_.fields[size_t(bad - 1)];
    named_ = missingText(g);
    // Kept so that editField can notice a pre-validation that filled the field in the meantime,
    // and then not call it empty.
    namedBuffer_ = g.buffer();
    i = bad;
    dir_ = 1;
    return std::nullopt;
  }
  // The check of the whole form, given the window; a block that returns anything but a logical
  // false accepts.
  const Value& check = w_.get(winItem::KindExtra);
  if (check.isBlock() && falseResult(rt_.evalBlock(check, {w_.value()}))) {
    // The check may have locked or opened fields, so the range is taken again before its first
    // field is used below.
    editableRange(fr_);
    // The check may name the field the form goes back to.
    const std::optional<int> at = nextSet();
    const int n = int(fr_.fields.size());
    // A number outside 1 to n is ignored and the first editable field is used. If there is none, i
    // is 0 and the read ends, as going round again would repeat the same refusal.
    i = at && *at >= 1 && *at <= n ? *at : fr_.first;
    dir_ = 1;
    if (i == 0) return result();
    return std::nullopt;
  }
  return result();
}

// Takes one step in the direction of the last move. Past an end it leaves the form when readExit_
// is set, and otherwise turns round: with 5 fields, going forward from 5 leads to 4 and on
// backwards, since 5 has just refused focus.
int Reader::passOver(int i) {
  // Enter on a last field that cannot take focus still ends the form, provided Enter is one of its
  // ending keys.
  if (i == n_ && dir_ > 0 && !ending_.isNil() && w_.lastKey() == key::Enter) return 0;
  int j = i + dir_;
  if (j > n_) {
    if (readExit_)
      j = 0;
    else
      j = std::max(1, n_ - 1), dir_ = -1;
  } else if (j < 1) {
    if (readExit_)
      j = 0;
    else
      j = std::min(n_, 2), dir_ = 1;
  }
  return j;
}

std::optional<Value> Reader::editField(GetField& g, int i, int& target) {
  con::Console& c = console(rt_);
  st_.active = fr_.fields[size_t(i - 1)];
  g.setFocus();
  setCursorShape(rt_, rt_.settings.insert ? 2 : 1);
  // The click that came with the window also places the cursor, if it fell on the field that gets
  // focus first.
  if (carried_ && key::is_mouse(carried_) && fieldUnderPointer(rt_, fr_.fields) == i) {
    clickedField_ = i;
    clickedCol_ = c.mouse_col();
  }
  // The offset in the field is the clicked column less the field's own: column 17 in a field at 10
  // gives position 7.
  if (clickedField_ == i && clickedCol_ >= g.col) g.setPos(size_t(clickedCol_ - g.col));
  clickedField_ = 0;
  bool infoShown = false;
  showFieldText(rt_, g, bottom_, infoShown);
  if (!named_.empty()) {
    if (g.buffer() == namedBuffer_) bottomMessage(rt_, kError, named_, std::nullopt);
    // Cleared whether said or not, so the message belongs to this arrival only.
    named_.clear();
  }
  g.display();

  // Keys until the reader goes to another field (target), leaves (0) or re-checks (i).
  for (;;) {
    // No target chosen yet; onKey sets one whenever it answers Leave.
    target = -1;
    int k;
    if (carried_) {
      k = carried_;
      carried_ = 0;
    } else {
      g.display();
      k = readKey(rt_, 0.0);
    }
    // Set before the key is handled, because key actions may look at it and passOver tests it for
    // Enter.
    w_.set(winItem::LastKey, num(k));
    Step step = onKey(g, i, k, target, infoShown);
    // Leaving is only a request at this point: the validation can turn it into Stay or End.
    if (step == Step::Leave) step = leaveField(g, i, k, target, infoShown);
    if (step == Step::Stay) {
      clickedField_ = 0;  // a field left invalid keeps the focus: the click went nowhere
      continue;
    }
    // A closed form gives false without running an exit key's action.
    if (step == Step::Closed) return Value::logical(false);
    if (step == Step::End) return result();
    break;
  }
  g.killFocus();
  // leaveField sets the status without painting, so the new colour appears here, once the focus is
  // gone.
  colourByStatus(rt_, g);
  g.display();
  return std::nullopt;
}

// The order of the tests matters: the window's function keys, the global keys, clicks, movement
// and editing, and only then the remaining exit keys. A key found earlier hides its later meaning.
Reader::Step Reader::onKey(GetField& g, int i, int k, int& target, bool& infoShown) {
  const bool mouseKey = key::is_mouse(k);
  const bool click = k == key::LeftDown || k == key::LeftDouble;
  const bool rclick = k == key::RightDown || k == key::RightDouble;
  Value fk = findKey(w_.funcKeys(), k);
  Value gk = findKey(globalKeys(rt_), k);
  Value exit = findKey(w_.exitKeys(), k);
  // The window's own entry for a key replaces the global one.
  const Value& keyed = fk.isArray() ? fk : gk;
  if (!mouseKey && keyed.isArray() && keyed.arrayPtr()->items[keyItem::Action - 1].isBlock()) {
    // The typed text is stored first, so the action works with the current value; the buffer is
    // reloaded afterwards in case the action changed it.
    if (g.changed) {
      g.assign();
      st_.updated = true;
    }
    rt_.evalBlock(keyed.arrayPtr()->items[keyItem::Action - 1], keyActionArgs(rt_, g));
    g.updateBuffer();
    if (st_.killRead) {
      g.killFocus();
      return Step::End;
    }
    // The action may have called Z_SETNEXTGET. The field in hand is still validated by leaveField
    // before the move.
    if (auto t = nextSet()) {
      target = *t;
      return Step::Leave;
    }
    showFieldText(rt_, g, bottom_, infoShown);
    return Step::Stay;
  }
  if (click) {
    // The status line's movement buttons are the keys they stand for.
    static constexpr std::pair<const char*, int> moves[] = {
        {"A", key::Home}, {"u", key::Up}, {"d", key::Down}, {"Z", key::End}};
    const std::string zone = zoneCodeAt(rt_, w_);
    // The movement key is not a click, so this calls itself one level deep at most.
    for (auto& [code, moveKey] : moves)
      if (zone == code) return onKey(g, i, moveKey, target, infoShown);
  }
  if (click || rclick) return onClick(g, i, click, exit, target);
  dirFor(k);
  if (k == key::Home) {
    // first is 0 when nothing is editable, and a target of 0 would end the form; hence the lower
    // limit of 1.
    target = std::max(1, fr_.first);
  } else if (k == key::End) {
    target = std::max(1, fr_.last);
  } else if (k == key::Up || k == key::CtrlLeft || k == key::WheelUp) {
    int j = nextEditable(i, -1);
    // With nothing editable before this field, the move leaves the form if readExit_ is set and
    // otherwise goes to the first editable field.
    target = j ? j : (readExit_ ? 0 : std::max(1, fr_.first));
  } else if (k == key::Down || k == key::CtrlRight || k == key::WheelDown) {
    int j = nextEditable(i, 1);
    target = j ? j : (readExit_ ? 0 : std::max(1, fr_.last));
  } else if (k == key::Esc && !exit.isNil()) {
    bottomMessage(rt_, kWarning, "ESC apasat => Abandon", 1.0);
    // Esc skips leaveField and atFormEnd: the typed text is undone and nothing is validated.
    // killRead marks the read as over, while the result still comes from the action of Esc.
    g.undo();
    g.killFocus();
    st_.killRead = true;
    ending_ = exit;
    return Step::End;
  } else if (k == key::Enter) {
    int j = nextEditable(i, 1);
    // On the last editable field Enter goes to the form's end if it is an ending key or readExit_
    // is set. Otherwise the target is the field itself, which only validates it again. With field
    // 3 of 3 locked, Enter on field 2 already counts as the last.
    target = j ? j : (!ending_.isNil() ? 0 : (readExit_ ? 0 : i));
  } else if (k == key::CtrlU || k == key::Ins || k == key::Right || k == key::Left || k == key::Backspace ||
             k == key::Del || k == key::CtrlT || k == key::CtrlY) {
    con::editKey(g, k);
    return Step::Stay;
  } else if (k == key::CtrlV) {
    beepKey(rt_);
    return Step::Stay;
  } else if (!exit.isNil()) {
    // Other exit keys, such as Ctrl W, go by way of the form's end, so unlike Esc they still meet
    // the field's validation and the form's checks.
    ending_ = exit;
    target = 0;
  } else if (k >= 32 && k <= 255 && (k <= 127 || g.picture().find("@x") != std::string::npos)) {
    // Both flags are cleared first, so that the tests after typeChar speak of this character
    // alone.
    g.exitState = con::GE_NOEXIT;
    g.rejected = false;
    con::typeChar(g, char(k));
    // A letter in a number is said, not silently dropped.
    if (g.rejected && g.type() == 'N' && g.hasFocus() && std::isalpha(k))
      bottomMessage(rt_, kError, "Cimp numeric: tastati cifre !", std::nullopt);
    // GE_ENTER after typing means that the character completed the field, which is then left as if
    // by a move to the next one.
    if (g.exitState != con::GE_ENTER) return Step::Stay;
    g.exitState = con::GE_NOEXIT;
    int j = nextEditable(i, 1);
    // Filling the last field does not end the form: the field is its own target and is only
    // validated.
    target = j ? j : i;
    dir_ = 1;
  } else {
    if (k == key::MouseMove && mouseUsed(rt_)) paintStatusZones(rt_, w_.zones());
    if (!mouseKey) beepKey(rt_);
    return Step::Stay;
  }
  return Step::Leave;
}

// End counts as going back and Home as going forward, because from the last field only earlier
// ones remain to be tried, and from the first only later ones. Keys not listed leave the direction
// as it was.
void Reader::dirFor(int k) {
  if (k == key::End || k == key::Up || k == key::CtrlLeft || k == key::WheelUp)
    dir_ = -1;
  else if (k == key::Home || k == key::Down || k == key::CtrlRight || k == key::WheelDown || k == key::Enter)
    dir_ = 1;
}

// Looks first at the closing mark and the status line's buttons, then at the fields, then at an
// exit key bound to the click, and last at dragging the window.
Reader::Step Reader::onClick(GetField& g, int i, bool click, const Value& exit, int& target) {
  con::Console& c = console(rt_);
  const bool rclick = !click;
  if (click && (onCloseMark(rt_, w_) || zoneCodeAt(rt_, w_) == "x")) {
    g.undo();
    g.killFocus();
    st_.killRead = true;
    atEnd();
    return Step::Closed;
  }
  // Empty for a right click, so the buttons answer to the left button only.
  const std::string zone = click ? zoneCodeAt(rt_, w_) : "";
  if (zone == "?") {
    formHelp(rt_, w_);
    return Step::Stay;
  }
  if (zone == "h") {
    fieldF1(rt_, w_, g);
    return Step::Stay;
  }
  if (zone == "f") {
    if (g.changed) g.assign();
    zFx(rt_, w_);
    g.updateBuffer();
    return Step::Stay;
  }
  if (zone == "S") {
    ending_ = Value::newArray();
    // Stands in for an exit key entry, with its parts in the same order, so that result() can run
    // it and return true. The target of 0 keeps the form's checks in force.
    ending_.arrayPtr()->items = {num(0), str(""), block(rt_, "{|| .T.}")};
    target = 0;
    return Step::Leave;
  }
  if (zone == "P") {
    beepKey(rt_);
    return Step::Stay;
  }
  int f = fieldUnderPointer(rt_, fr_.fields);
  if (f == i) {
    // A click in the field in hand only moves the cursor; a right click asks for its help as well.
    g.setPos(size_t(std::max(0, c.mouse_col() - g.col)));
    if (rclick) fieldF1(rt_, w_, g);
    return Step::Stay;
  }
  if (f > 0) {
    target = f;
    carried_ = 0;
    // Remembered until the field clicked has focus, which it gets only if the present one may be
    // left.
    clickedField_ = f;
    clickedCol_ = c.mouse_col();
    // Help for another field has to wait for the move, so F1 is queued for that field to read.
    if (rclick) c.push_key(key::F1);
    return Step::Leave;
  }
  // newGetWindow binds the double click as an exit key, so a double click outside the fields comes
  // here and ends the form.
  if (!exit.isNil()) {
    ending_ = exit;
    target = 0;
    return Step::Leave;
  }
  if (click && pointerInside(rt_, w_) && !inMultiWindow(rt_, w_))
    moveWindow(rt_, w_, block(rt_, "{|w,r,c| GET_MOVE_RC(w,r,c)}"));
  return Step::Stay;
}

Reader::Step Reader::leaveField(GetField& g, int i, int k, int& target, bool infoShown) {
  // A date typed that is no date (31/02) would be stored blank: it is refused as typed.
  if (g.badDate()) {
    g.home();
    bottomMessage(rt_, kError, kBadDate, std::nullopt);
    return Step::Stay;
  }
  // Noted before the value is stored and the field reset; the validation receives it and refreshes
  // dependent fields only after a change.
  const bool changed = g.changed;
  if (changed) {
    g.assign();
    st_.updated = true;
  }
  g.reset();
  if (st_.killRead) {
    g.killFocus();
    return Step::End;
  }
  bool ok = postValidate(g, changed);
  // A check that clears the read ends it here, not at the next field's key.
  if (st_.killRead) {
    g.killFocus();
    return Step::End;
  }
  // A field asked for by the validation replaces the target that the key chose.
  if (auto t = nextSet()) target = *t;
  if (ok) {
    // A validation may have locked the field, and that status must not be overwritten. Painting is
    // left to editField.
    if (g.status() != con::kGetSkipped) setGetStatus(rt_, fr_.fields[size_t(i - 1)], con::kGetValid, true, false);
    return Step::Leave;
  }
  if (g.status() != con::kGetSkipped) setGetStatus(rt_, fr_.fields[size_t(i - 1)], con::kGetInvalid, true, false);
  // An invalid field holds the focus against Enter, the form's end and a move to itself. Arrows
  // and clicks may go to another field: it keeps the invalid status, and atFormEnd comes back to
  // it.
  if (target == i || target == 0 || k == key::Enter) {
    if (!g.errorText().empty())
      bottomMessage(rt_, kError, g.errorText(), std::nullopt);
    else
      beepError(rt_);
    return Step::Stay;
  }
  // An error already on the bottom line when the field was entered is not said again; it is said
  // after a change, or when the line held the info text.
  if (changed || infoShown) {
    if (!g.errorText().empty())
      bottomMessage(rt_, kError, g.errorText(), 1.0);
    else
      beepError(rt_);
  }
  return Step::Leave;
}

}  // namespace

void paintSay(Runtime& rt, const Window& w, const Value& item) {
  auto& it = item.arrayPtr()->items;
  // A block is evaluated at each painting, so a text computed from fields follows them when
  // refreshDependents paints it again.
  Value v = it[say::Value - 1].isBlock() ? rt.evalBlock(it[say::Value - 1]) : it[say::Value - 1];
  // A picture formats the value; without one the runtime's settings decide how it looks.
  std::string text = it[say::Picture - 1].isString() && !it[say::Picture - 1].asString().empty()
                         ? xb::transformText(rt, v, it[say::Picture - 1].asString())
                         : xb::displayText(v, rt.settings);
  con::Console& c = console(rt);
  c.say(w.originRow() + (int)it[say::Row - 1].asInt(), w.originCol() + (int)it[say::Col - 1].asInt(), text,
        c.attr_of(paletteColour(rt, paletteItem::Normal)));
}

// Leaves the field's number, counted from 1 in the active window, in KindState, where nextSet
// takes it once the running block returns.
bool setNextGet(Runtime& rt, const GetPtr& g) {
  Window w = needActive(rt);
  int index = 0;
  auto fields = fieldsOf(w);
  for (size_t j = 0; j < fields.size() && g; ++j)
    if (fields[j] == g) index = (int)j + 1;
  Value s = Value::newArray();
  s.arrayPtr()->items = {num(index)};
  w.set(winItem::KindState, s);
  return index > 0;
}

void colourByStatus(Runtime& rt, GetField& g) {
  // Blind is tested before locked and locked before valid; new and invalid fields share the last
  // colour.
  int index = g.blind()                        ? paletteItem::Blind
              : g.status() == con::kGetSkipped ? paletteItem::Locked
              : g.status() == con::kGetValid   ? paletteItem::Unselect
                                               : paletteItem::Selected;
  std::string c = paletteColour(rt, index);
  // The Clipper colour pair is the same for both halves, so having focus does not change a field's
  // colour.
  g.colorSpec = c + "," + c;
}

// Returns the status from before, or 0 without a field, and takes the active field when none is
// given. A status of 0 or less changes nothing, so it serves as a question. force repaints even
// when the status stays the same.
int setGetStatus(Runtime& rt, const GetPtr& given, int status, bool noDisplay, bool force) {
  GetPtr g = given ? given : con::readState(rt).active;
  if (!g) return 0;
  const int old = g->status();
  if (status > 0 && (status != old || force)) {
    g->setStatus(status);
    colourByStatus(rt, *g);
    if (!noDisplay) g->display();
  }
  // The editable range of the innermost read depends on the statuses, so it is brought up to date
  // here.
  if (!forms(rt).reads.empty()) editableRange(*forms(rt).reads.back());
  return old;
}

Window newGetWindow(Runtime& rt, const Value& typeIn, const Value& top, const Value& left, const Value& bottom,
                    const Value& right, const Value& title, const Value& palette, const Value& items,
                    const Value& selection) {
  std::string type = typeIn.isString() ? typeIn.asString() : std::string();
  // The letter g is added only when absent: "mO" becomes "gmO".
  if (type.find('g') == std::string::npos) type = "g" + type;
  Window w =
      newWindow(rt, str(type), top, left, bottom, right, title, palette, items.isArray() ? items : Value::newArray(),
                selection.isArray() ? selection : Value::newArray(), block(rt, "{|w| Z_READ(w)}"));
  Value no = block(rt, "{|| .F.}"), yes = block(rt, "{|| .T.}");
  // The blocks give the read's result: false for Esc, true for Enter, Ctrl W and a double click.
  // getParam relies on this to tell acceptance from abandoning.
  setKey(w.exitKeys(), newKey(key::Esc, "Esc        - Abandonare", no));
  setKey(w.exitKeys(), newKey(key::Enter, "Enter      - Terminare (numai pe ultimul cimp)", yes));
  setKey(w.exitKeys(), newKey(key::CtrlW, "Ctrl W     - Terminare", yes));
  setKey(w.exitKeys(), newKey(key::LeftDouble, "", yes));
  setKey(w.funcKeys(), newKey(key::ShiftF1, "Shift F1   - Ajutor documentatie si taste", block(rt, "{|| ZG_HELP()}")));
  setKey(w.funcKeys(), newKey(key::F1, "F1         - Ajutor: completare cimp", block(rt, "{|| ZG_F1()}")));
  // An empty array means that no next field has been asked for.
  w.set(winItem::KindState, Value::newArray());
  w.set(winItem::CreateAction, block(rt, "{|w| ZG_CREATE(w)}"));
  w.set(winItem::DestroyAction, block(rt, "{|w| ZG_DESTROY(w)}"));
  return w;
}

namespace {

// Fields hold screen positions while the window is open, so they have to move along with it. Texts
// are relative to the window and need no change.
void moveFields(const Window& w, int rows, int cols) {
  for (auto& g : fieldsOf(w)) {
    g->row += rows;
    g->col += cols;
  }
}

void createForm(Runtime& rt, const Window& w) {
  // A redraw runs this again: its fields already stand at screen positions.
  const bool placed = w.state() != kWinNew;
  bool editable = false;
  for (auto& v : itemsOf(w.items())) {
    if (isSay(v)) {
      paintSay(rt, w, v);
    } else if (GetPtr g = con::getOf(v)) {
      colourByStatus(rt, *g);
      if (!placed) {
        g->row += w.originRow();
        g->col += w.originCol();
      }
      initialValue(rt, *g);
      g->display();
      editable = editable || g->status() != con::kGetSkipped;
    }
  }
  // A window with nothing to edit is given type x, unless it already has X or x, and for type x
  // the Esc button below is left out.
  if (!editable && !w.hasType('X') && !w.hasType('x')) w.set(winItem::Type, str(w.type() + "x"));
  // Zones are built anew at each painting, so a redraw does not add them twice.
  w.set(winItem::MouseZones, Value::newArray());
  if (showsCloseMark(rt, w))
    w.zones().arrayPtr()->items.push_back(newZone("X", w.top(), w.right() - 3, w.top(), w.right() - 1, "X"));
  if (mouseUsed(rt)) {
    Value buttons = Value::newArray();
    auto add = [&](const char* code, const char* text) {
      buttons.arrayPtr()->items.push_back(arrayOf({str(code), str(text)}));
    };
    // The codes are the ones onKey and onClick compare with, so a change here has to be made there
    // too.
    for (auto [code, text] : {std::pair{"?", "Help"},
                              {"h", "F1"},
                              {"f", "Fx"},
                              {"A", "|<"},
                              {"u", "<"},
                              {"d", ">"},
                              {"Z", ">|"},
                              {"P", "Lipire"},
                              {"S", "Enter"}})
      add(code, text);
    if (!w.hasType('x')) add("x", "Esc");
    buildStatusZones(rt, w.zones(), buttons);
  }
}

// ---- validation routines

GetPtr activeField(Runtime& rt) { return con::readState(rt).active; }

// Leading blanks are dropped so that a formatted number reads well inside a message.
std::string plain(Runtime& rt, const Value& v) { return std::string(xb::ltrim(xb::transformText(rt, v, ""))); }

// Both bounds belong to the range: 1 to 10 accepts 1 and 10 and refuses 11. A nil value, or no
// active field, is refused before any comparison is made.
bool valRange(Runtime& rt, const Value& low, const Value& high) {
  GetPtr g = activeField(rt);
  Value v = g ? g->varGet() : Value();
  bool inside =
      !v.isNil() && !xb::opCompare(rt, xb::Op::Lt, v, low).asBool() && !xb::opCompare(rt, xb::Op::Gt, v, high).asBool();
  if (inside) return true;
  return refuseField(rt, "Eroare interval: " + plain(rt, low) + " - " + plain(rt, high) + ",  ESC - abandon");
}

bool valName(Runtime& rt, const Value& given) {
  Value v = given;
  if (v.isNil())
    if (GetPtr g = activeField(rt)) v = g->varGet();
  // Nil, a blank string, the number 0 and an empty date count as missing. A logical value passes,
  // false included.
  bool empty = v.isNil() || (v.isString() && xb::alltrim(v.asString()).empty()) ||
               (v.isNumber() && v.asNumber() == 0) || (v.isDate() && v.asDate() == 0);
  if (!empty) return true;
  return refuseField(rt, "Lipseste denumirea !  ESC - abandon");
}

}  // namespace

// Always returns false, so a validation can return this call directly. The text waits in the
// active field until leaveField or showFieldText shows it.
bool refuseField(Runtime& rt, const std::string& text) {
  if (GetPtr g = activeField(rt)) g->setErrorText(text);
  return false;
}

bool valDate(Runtime& rt, const Value& given) {
  Value d = given;
  if (d.isNil())
    if (GetPtr g = activeField(rt)) d = g->varGet();
  // A value of another type is refused just like an empty date.
  if (d.isDate() && d.asDate() != 0) return true;
  return refuseField(rt, kBadDate);
}

Value zRead(Runtime& rt, const Window& w) {
  Reader r(rt, w);
  return r.run();
}

bool getParam(Runtime& rt, Value& value, const Value& title, const Value& label, const Value& f1Expr,
              const Value& validExpr, const Value& picture, const Value& top, const Value& left) {
  if (!(title.isNil() || title.isString())) zEnd(rt, 1, "parametru titlu, functia: z_GParam()");
  if (!(label.isNil() || label.isString())) zEnd(rt, 1, "parametru titlu cimp, functia: z_GParam()");
  // A bad expression is the calling script's fault: the program ends, naming the argument.
  auto compiled = [&](const Value& e, const char* what) -> Value {
    // Nil or a blank string means that the expression was not given, which is no error.
    if (e.isNil() || (e.isString() && xb::alltrim(e.asString()).empty())) return Value();
    if (!e.isString()) zEnd(rt, 1, what);
    try {
      return xb::compileBlock(rt, "{|| " + e.asString() + "}");
    } catch (xb::XbError&) {
      zEnd(rt, 1, what);
    }
  };
  const Value f1 = compiled(f1Expr, "parametru formula ajutor, functia: z_GParam()");
  const Value valid = compiled(validExpr, "parametru formula validare, functia: z_GParam()");

  con::Console& c = console(rt);
  Runtime::PrivateFrame privates(rt);
  // A value of another type is replaced by 20 blanks, so the form has something to edit.
  Value v =
      value.isString() || value.isNumber() || value.isDate() || value.isLogical() ? value : str(std::string(20, ' '));
  // The field's block reads and writes this private variable and not the caller's value. It
  // vanishes with the private frame, so an abandoned form leaves the caller's value as it was.
  rt.declarePrivate("SPARAM", v);
  std::string pic = picture.isString() ? picture.asString() : std::string();
  // Without a picture the form is laid out for a field of 50, whatever the value.
  int picWidth = 50;
  // The width is measured on the formatted value. Without a picture, a string longer than 50 gets
  // "@S50", which scrolls it within 50 columns.
  if (!pic.empty())
    picWidth = (int)xb::transformText(rt, v, pic).size();
  else if (v.isString() && (int)v.asString().size() > 50)
    pic = "@S50";
  std::string lab = label.isString() ? label.asString().substr(0, 20) : std::string();
  const bool titled = title.isString() && !title.asString().empty();
  // A label "Cod" with a field of 50 gives 50 + 5 + 3 + 1 = 59 columns; without a label the width
  // is 54. A longer title widens the window, and the screen's width is the limit.
  int width = picWidth + (lab.empty() ? 4 : 5 + (int)lab.size() + 1);
  if (titled) width = std::max(width, (int)title.asString().size() + 4);
  width = std::min(width, c.maxcol() + 1);
  const int height = titled ? 7 : 5;
  int t = top.isNumber() ? (int)top.asInt() : wTop(rt, height);
  int l = left.isNumber() ? (int)left.asInt() : wLeft(rt, width);
  Value items = Value::newArray();
  int fieldCol = 1;
  if (!lab.empty()) {
    Value s = Value::newArray();
    // Row, column, text and an empty picture: these four elements are what makes it a text item
    // for isSay.
    s.arrayPtr()->items = {num(1), num(1), str(lab + ":"), Value()};
    items.arrayPtr()->items.push_back(s);
    // The label starts at column 1: "Cod:" takes columns 1 to 4, 5 stays blank and the field
    // begins at 6.
    fieldCol = (int)lab.size() + 3;
  }
  GetPtr g =
      GetField::make(rt, 1, fieldCol, xb::compileBlock(rt, "{|x| IIF(x == NIL, SPARAM, SPARAM := x)}"), "SPARAM", pic);
  g->cargo = con::newGetCargo();
  // The hint mentions F1 only through the choice of variable, and is empty when that variable does
  // not exist.
  g->setCargoAt(con::cargoItem::Info, rt.getVarOr(f1.isBlock() ? "Z_MESF1ESC" : "Z_MESESC", str("")));
  g->setCargoAt(con::cargoItem::F1Action, f1);
  g->postBlock = valid.isBlock() ? valid : block(rt, "{|| .T.}");
  items.arrayPtr()->items.push_back(g->self());
  Window w = newGetWindow(rt, str(""), num(t), num(l), num(t + height - 1), num(l + width - 1),
                          titled ? title : Value(), str("GET"), items, Value::newArray());
  Value r = popupWindow(rt, w);
  // Only a logical true accepts; Esc, the closing mark and a nil result all count as abandoned.
  bool ok = r.isLogical() && r.asBool();
  if (ok) value = rt.getVar("SPARAM");
  return ok;
}

// The blocks compiled above call these functions by name, Z_READ, ZG_CREATE and GET_MOVE_RC among
// them, so the names must match and be registered before a form is opened.
void registerForms(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("Z_NEWGETWINDOW", [](Runtime& rt, Args& a) {
    return newGetWindow(rt, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]).value();
  });
  reg("Z_READ", [](Runtime& rt, Args& a) {
    Window w(a[0]);
    return w.valid() ? zRead(rt, w) : Value();
  });
  reg("Z_SETGETSTATUS", [](Runtime& rt, Args& a) {
    return num(setGetStatus(rt, con::getOf(a[0]), (int)a.integer(1, 0), a.logical(2), a.logical(3)));
  });
  reg("Z_SETNEXTGET", [](Runtime& rt, Args& a) {
    GetPtr g = con::getOf(a[0]);
    return g && setNextGet(rt, g) ? g->self() : Value();
  });
  // Returns its argument unevaluated, which lets validate() run a block wrapped in it.
  reg("Z__", [](Runtime&, Args& a) { return a[0]; });
  reg("Z_VALDATE", [](Runtime& rt, Args& a) { return Value::logical(valDate(rt, a[0])); });
  reg("Z_VALRANGE", [](Runtime& rt, Args& a) { return Value::logical(valRange(rt, a[0], a[1])); });
  reg("Z_VALNAME", [](Runtime& rt, Args& a) { return Value::logical(valName(rt, a[0])); });
  reg("Z_VALID", [](Runtime& rt, Args& a) {
    // Stricter than falseResult alone: a nil condition is refused as well.
    bool ok = !falseResult(a[0]) && !(a[0].isNil());
    if (!ok) refuseField(rt, a.str(1));
    return Value::logical(ok);
  });
  reg("Z_GETPARAM", [](Runtime& rt, Args& a) {
    Value v = a[0];
    bool ok = getParam(rt, v, a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
    // The caller's first argument is written back only when the form was accepted.
    if (ok) a.set(0, v);
    return Value::logical(ok);
  });
  reg("GET_MOVE_RC", [](Runtime& rt, Args& a) {
    moveFields(Window(a[0]), (int)a.integer(1), (int)a.integer(2));
    (void)rt;
    return Value::logical(true);
  });
  reg("ZG_CREATE", [](Runtime& rt, Args& a) {
    createForm(rt, Window(a[0]));
    return Value();
  });
  reg("ZG_DESTROY", [](Runtime&, Args& a) {
    Window w(a[0]);
    // Takes off the origin that createForm added, so the fields are relative again and the same
    // window can be created once more elsewhere.
    if (w.originRow() || w.originCol()) moveFields(w, -w.originRow(), -w.originCol());
    return Value();
  });
  reg("ZG_HELP", [](Runtime& rt, Args&) {
    if (Window w = activeWindow(rt); w.valid()) formHelp(rt, w);
    return Value();
  });
  reg("ZG_F1", [](Runtime& rt, Args&) {
    Window w = activeWindow(rt);
    GetPtr g = con::readState(rt).active;
    // Reached through the F1 entry of newGetWindow; without an active field there is nothing to
    // help with, so it only beeps.
    if (w.valid() && g)
      fieldF1(rt, w, *g);
    else
      beepKey(rt);
    return Value();
  });
}

}  // namespace frame
