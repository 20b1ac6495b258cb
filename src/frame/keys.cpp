/*
 * Reads keys from the console and runs the actions bound to them, so that a caller of zInkey gets
 * back just the keys no action took. Bindings are records in lists: the active window's function
 * keys are looked up first, then the global keys, and after an action reading starts again. The
 * global list, its saved copy and the suspend flag live in one KeyState per runtime. The
 * function-key menu and the help pages are built from the same lists, so a key's help text decides
 * whether it shows there.
 */
#include "frame/keys.h"

#include "frame/records.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/frame.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/upcalls.h"
#include "console/getfield.h"
#include "frame/screen_glue.h"
#include "xbase/text.h"
#include "frame/zones.h"

namespace frame {

using xb::Args;

namespace {

// The array in global is edited in place and not exchanged for another, since globalKeys hands it
// out as the live list. saved holds a list just while on is false.
struct KeyState {
  Value global = Value::newArray();
  Value saved;  // the full list while global keys are off
  bool on = true;
  bool suspended = false;
};

KeyState& ks(Runtime& rt) { return rt.state<KeyState>(); }

void idle(Runtime& rt, const char* what) { rt.callUpward(up::Z_IDLE, {str(what)}); }

// What a key action is told: the calling routine, its line, the field being read.
xb::Values actionArgs(Runtime& rt) {
  std::string routine;
  int line = 0;
  auto& st = rt.callStack();
  for (auto it = st.rbegin(); it != st.rend(); ++it)
    if (!xb::upperEquals(it->routine, "Z_INKEY")) {
      routine = std::string(it->routine);
      line = it->line;
      break;
    }
  const con::ReadState& read = con::readState(rt);
  Value field = str(read.active ? xb::upper(read.active->name) : "");
  return {str(routine), num(line), field};
}

// Global keys with help text that the window does not override, then the
// window's own function keys with help text.
std::vector<Value> functionKeyList(Runtime& rt, const Window& w) {
  // A window key hides the global key of the same code even when it has no help text itself; then
  // neither is listed. zFx relies on the order of this list to find the chosen key again.
  std::vector<Value> out;
  Value own = w.valid() ? w.funcKeys() : Value::newArray();
  for (auto& g : itemsOf(globalKeys(rt)))
    if (!keyHelp(g).empty() && findKey(own, keyCode(g)).isNil()) out.push_back(g);
  for (auto& k : itemsOf(own))
    if (!keyHelp(k).empty()) out.push_back(k);
  return out;
}

void showKeyHelp(Runtime& rt, const Window& w);

// A page with nothing to list comes back as an invalid window and is left out of the index.
void showKeyHelp(Runtime& rt, const Window& w) {
  Window pages[] = {helpFuncKeys(rt, w), helpExitKeys(rt, w)};
  Value list = Value::newArray();
  for (auto& p : pages)
    if (p.valid()) list.arrayPtr()->items.push_back(p.value());
  int last = 1;
  helpIndex(rt, list, last);
}

// Sort key of a help line: modifiers after the key name, F1-F9 spread.
std::string sortKey(const std::string& line) {
  // The result is name, modifier, then the rest of the line. "Ctrl  F4 - x" becomes "F 42222 - x"
  // and plain "F4 - x" becomes "F 4 - x". A blank sorts before the digits, so the plain key comes
  // first, then Shift (1), Ctrl (2) and Alt (3).
  std::string mod, rest = line;
  if (rest.rfind("Shift ", 0) == 0)
    mod = "11111", rest = rest.substr(6);
  else if (rest.rfind("Ctrl ", 0) == 0)
    mod = "2222", rest = rest.substr(5);
  else if (rest.rfind("Alt ", 0) == 0)
    mod = "333", rest = rest.substr(4);
  // "Ctrl  F4": the blanks that line the key names up belong to no name.
  if (!mod.empty()) rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
  size_t end = rest.find(' ');
  std::string name = rest.substr(0, end), tail = end == std::string::npos ? "" : rest.substr(end);
  // "F9" becomes "F 9", which sorts before "F10" because a blank is lower than "1".
  if (name.size() == 2 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') name = std::string("F ") + name[1];
  return name + mod + tail;
}

// True for "Alt X ...", one character between blanks. "Alt F4" fails on the sixth character and
// "Alt  F4" on the fifth; the size test comes before both are read.
bool altLetter(const std::string& l) { return l.rfind("Alt ", 0) == 0 && l.size() >= 6 && l[4] != ' ' && l[5] == ' '; }

// Returns an invalid window when no key has help text; showKeyHelp tests for that.
Window keyPage(Runtime& rt, const char* title, const std::vector<Value>& keys) {
  std::vector<std::string> lines;
  for (auto& k : keys)
    if (!keyHelp(k).empty()) lines.push_back(keyHelp(k));
  if (lines.empty()) return Window();
  Window m = newMessageWindow(rt, "mO", str(title), str("HELP"), sortHelpLines(lines));
  // While this page is the active window, its own Shift-F1 is found before a global one, and the
  // empty action swallows the key.
  setKey(m.funcKeys(), newKey(con::key::ShiftF1, "", block(rt, "{|| NIL}")));
  return m;
}

Window givenOrActive(Runtime& rt, const Value& v) {
  Window w(v);
  return w.valid() ? w : needActive(rt);
}

}  // namespace

// ------------------------------------------------------------ key records

Value newKey(int code, const std::string& help, const Value& action) {
  Value k = Value::newArray();
  k.arrayPtr()->items = {num(code), str(help), action};
  return k;
}

// Gives 0 for a record without a numeric code, the value that also means "no key". findKey and
// setKey therefore test the code's type before they compare.
int keyCode(const Value& key) {
  const Value& c = element(key, keyItem::Code);
  return c.isNumber() ? (int)c.asInt() : 0;
}

std::string keyHelp(const Value& key) {
  const Value& h = element(key, keyItem::Help);
  return h.isString() ? h.asString() : std::string();
}

Value findKey(const Value& list, int code) {
  for (auto& k : itemsOf(list))
    if (k.isArray() && element(k, keyItem::Code).isNumber() && keyCode(k) == code) return k;
  return Value();
}

// Works on the array behind list, so the owner of the list sees the change. With {F2, F5}, an F5
// record without action leaves {F2} and returns the old F5 record; removing a code that is not
// there changes nothing.
Value setKey(const Value& list, const Value& key) {
  const int code = keyCode(key);
  if (!list.isArray()) return newKey(code, "", Value());
  auto& items = list.arrayPtr()->items;
  auto it = std::find_if(items.begin(), items.end(), [&](const Value& k) {
    return k.isArray() && element(k, keyItem::Code).isNumber() && keyCode(k) == code;
  });
  // Copied out now, because the erase or the assignment below destroys the record it points to.
  Value old = it == items.end() ? newKey(code, "", Value()) : *it;
  bool remove = element(key, keyItem::Action).isNil();
  if (it != items.end()) {
    if (remove)
      items.erase(it);
    else
      *it = key;
  } else if (!remove) {
    items.push_back(key);
  }
  return old;
}

Value globalKeys(Runtime& rt) { return ks(rt).global; }

// Without a value for on it just reports the state. Switching on puts back the whole list as it
// was when switched off, so changes made to the list in between do not last.
bool switchGlobalKeys(Runtime& rt, std::optional<bool> on) {
  KeyState& s = ks(rt);
  bool old = s.on;
  // A second "off" must stop here: it would save the already shortened list over the full one.
  if (!on || *on == s.on) return old;
  if (!*on) {
    // The items are copied into a new array; sharing the live one would let the erase below
    // shorten the saved list too.
    s.saved = Value::newArray();
    s.saved.arrayPtr()->items = s.global.arrayPtr()->items;
    auto& items = s.global.arrayPtr()->items;
    items.erase(
        std::remove_if(items.begin(), items.end(),
                       [](const Value& k) { return keyCode(k) != con::key::F9 && keyCode(k) != con::key::CtrlF1; }),
        items.end());
  } else if (s.saved.isArray()) {
    s.global.arrayPtr()->items = s.saved.arrayPtr()->items;
    s.saved = Value();
  }
  s.on = *on;
  return old;
}

// Returns the previous state so that a caller can put it back, which keeps nested uses right.
bool suspendKeyActions(Runtime& rt, bool on) {
  bool old = ks(rt).suspended;
  ks(rt).suspended = on;
  return old;
}

// ------------------------------------------------------------ reading keys

int readKey(Runtime& rt, std::optional<double> wait, const std::string& options) {
  con::Console& c = console(rt);
  idle(rt, "<");
  // A wait of exactly 0 means for ever, while a negative one falls through to a single look.
  const bool forever = wait && *wait == 0;
  const double deadline = c.now() + (wait && *wait > 0 ? *wait : 0);
  // The time left is worked out again for each read, so a swallowed release does not lengthen the
  // wait: with 5 s asked and a release after 2 s, the next read gets 3 s. Time used up must become
  // "no wait", since 0 would make the console wait for ever.
  auto remaining = [&]() -> std::optional<double> {
    if (forever) return 0.0;
    double left = deadline - c.now();
    if (!wait || left <= 1e-9) return std::nullopt;
    return left;
  };
  int k = 0;
  for (;;) {
    k = c.inkey(remaining());
    // The release updates the button state but is no key for the caller.
    if (k == con::key::LeftUp) {
      setLeftDown(rt, false);
      continue;
    }
    break;
  }
  if (k == con::key::LeftDown || k == con::key::LeftDouble) setLeftDown(rt, true);
  // A single press is held back for up to 0.2 s to see whether it becomes a double click. The
  // release between the two clicks just updates the button state, and the loop goes on with the
  // time left.
  if (k == con::key::LeftDown && options.find('*') == std::string::npos) {
    const double until = c.now() + 0.2;
    for (;;) {
      double left = until - c.now();
      if (left <= 1e-9) break;
      int e = c.inkey(left);
      if (e == 0) break;
      if (e == con::key::LeftUp) setLeftDown(rt, false);
      if (e == con::key::LeftDouble) {
        setLeftDown(rt, true);
        k = e;
        break;
      }
    }
  }
  idle(rt, ">");
  return k;
}

// The active window is fetched again on each round because an action may have opened or closed
// one. Each round also starts with the full wait, so a timeout counts from the last action.
int zInkey(Runtime& rt, std::optional<double> wait, const std::string& options) {
  for (;;) {
    int k = readKey(rt, wait, options);
    // A timeout returns before LastKey is set, so the window keeps the last real key.
    if (k == 0) return 0;
    Window w = activeWindow(rt);
    if (w.valid()) w.set(winItem::LastKey, num(k));
    // Tested after LastKey is stored, so the window records the key even while actions are
    // suspended.
    if (ks(rt).suspended) return k;
    if (w.valid()) {
      Value fk = findKey(w.funcKeys(), k);
      if (element(fk, keyItem::Action).isBlock()) {
        // A window whose Stable item is false answers its function keys with a beep; the key is
        // used up and does not reach the global keys. An item that is not logical counts as
        // stable.
        const Value& stable = w.get(winItem::Stable);
        if (stable.isLogical() && !stable.asBool())
          beepKey(rt);
        else
          rt.evalBlock(element(fk, keyItem::Action), actionArgs(rt));
        continue;
      }
    }
    // Reached also when the window has the code but no block for it. Global actions do not depend
    // on Stable.
    Value gk = findKey(globalKeys(rt), k);
    if (element(gk, keyItem::Action).isBlock()) {
      rt.evalBlock(element(gk, keyItem::Action), actionArgs(rt));
      continue;
    }
    return k;
  }
}

// ------------------------------------------------------------ menus and lists

Window newPulldown(Runtime& rt, const std::string& type, const Value& title, const Value& palette,
                   const Value& commands, int current, std::optional<int> top, std::optional<int> left) {
  return newPulldownMenu(rt, str(type), top ? num(*top) : Value(), left ? num(*left) : Value(), Value(), Value(), title,
                         palette, commands, arrayOf({num(std::max(1, current))}));
}

Window newMessageWindow(Runtime& rt, const std::string& type, const Value& title, const Value& palette,
                        const std::vector<std::string>& lines) {
  return newMessage(rt, str(type), Value(), Value(), Value(), Value(), title, palette, stringList(lines));
}

bool zFx(Runtime& rt, const Window& given) {
  Window w = given.valid() ? given : activeWindow(rt);
  std::vector<Value> keys = functionKeyList(rt, w);
  if (keys.empty()) {
    beepKey(rt);
    return false;
  }
  Value cmds = Value::newArray();
  // One command for each key, in the same order, so the menu's current position is an index into
  // keys.
  for (auto& k : keys)
    cmds.arrayPtr()->items.push_back(
        newPullCommand(str(keyHelp(k)), element(k, keyItem::Action), Value(), num(keyCode(k))));
  Window p = newPulldown(rt, "OF", str("Taste functionale"), str("HELP"), cmds, 1);
  Value yes = block(rt, "{|| .T.}");
  // These exit actions give .T., which is how the result of popupWindow tells a choice from
  // leaving the menu another way.
  setKey(p.exitKeys(), newKey(con::key::Enter, "Enter      - Selectare optiune", yes));
  setKey(p.exitKeys(), newKey(con::key::LeftDown, "", yes));
  setKey(p.exitKeys(), newKey(con::key::LeftDouble, "", yes));
  // With actions suspended, a function key pressed in the menu goes to the menu instead of
  // starting its own action. Both ways out, normal and by exception, restore the old state.
  bool old = suspendKeyActions(rt, true);
  Value r;
  try {
    r = popupWindow(rt, p);
  } catch (...) {
    suspendKeyActions(rt, old);
    throw;
  }
  // Restored before the chosen action runs, because that action may read keys and need key actions
  // to work.
  suspendKeyActions(rt, old);
  if (!(r.isLogical() && r.asBool())) return false;
  int i = std::clamp(p.current(), 1, (int)keys.size());
  // The block gets no arguments here, unlike in zInkey, so a key action must cope with both.
  const Value& a = element(keys[size_t(i - 1)], keyItem::Action);
  if (a.isBlock()) rt.evalBlock(a);
  return true;
}

// Lines of Alt plus a letter keep their given order at the end. "F10", "Shift F2", "F2" come out
// as "F2", "Shift F2", "F10".
std::vector<std::string> sortHelpLines(const std::vector<std::string>& lines) {
  std::vector<std::string> sorted, last;
  for (auto& l : lines) (altLetter(l) ? last : sorted).push_back(l);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const std::string& a, const std::string& b) { return sortKey(a) < sortKey(b); });
  sorted.insert(sorted.end(), last.begin(), last.end());
  return sorted;
}

Window helpExitKeys(Runtime& rt, const Window& w) {
  std::vector<Value> keys;
  for (auto& k : itemsOf(w.exitKeys())) keys.push_back(k);
  return keyPage(rt, "Taste de iesire", keys);
}

Window helpFuncKeys(Runtime& rt, const Window& w) { return keyPage(rt, "Taste functionale", functionKeyList(rt, w)); }

// ------------------------------------------------------------ registration

void registerKeys(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };

  reg("Z_NEWKEY", [](Runtime&, Args& a) { return newKey((int)a.integer(0), a.str(1), a[2]); });
  reg("Z_SETEXITKEY", [](Runtime& rt, Args& a) { return setKey(givenOrActive(rt, a[0]).exitKeys(), a[1]); });
  reg("Z_SETFUNCKEY", [](Runtime& rt, Args& a) { return setKey(givenOrActive(rt, a[0]).funcKeys(), a[1]); });
  reg("Z_SETGLOBALKEY", [](Runtime& rt, Args& a) { return setKey(globalKeys(rt), a[0]); });
  // On success the record found is stored in the argument after the code: the third for the window
  // forms, the second for the global one. On failure that argument is left alone.
  auto is = [](Args& a, const Value& list, size_t codeArg) {
    Value k = findKey(list, (int)a.integer(codeArg));
    if (k.isNil()) return Value::logical(false);
    a.set(codeArg + 1, k);
    return Value::logical(true);
  };
  reg("Z_ISEXITKEY", [is](Runtime& rt, Args& a) { return is(a, givenOrActive(rt, a[0]).exitKeys(), 1); });
  reg("Z_ISFUNCKEY", [is](Runtime& rt, Args& a) { return is(a, givenOrActive(rt, a[0]).funcKeys(), 1); });
  reg("Z_ISGLOBALKEY", [is](Runtime& rt, Args& a) { return is(a, globalKeys(rt), 0); });
  reg("Z_SWICHGLOBALKEYS", [](Runtime& rt, Args& a) {
    // An argument that is not logical leaves on empty, so the call is a query.
    std::optional<bool> on;
    if (a[0].isLogical()) on = a[0].asBool();
    return Value::logical(switchGlobalKeys(rt, on));
  });
  reg("Z_INKEY", [](Runtime& rt, Args& a) {
    // Without a numeric wait the keyboard is looked at once.
    std::optional<double> wait;
    if (a[0].isNumber()) wait = a[0].asNumber();
    return num(zInkey(rt, wait, a.str(1)));
  });
  reg("Z_FX", [](Runtime& rt, Args& a) { return Value::logical(zFx(rt, Window(a[0]))); });
  reg("Z_HLPEXITKEYS", [](Runtime& rt, Args& a) { return helpExitKeys(rt, givenOrActive(rt, a[0])).value(); });
  reg("Z_HLPFUNCKEYS", [](Runtime& rt, Args& a) { return helpFuncKeys(rt, givenOrActive(rt, a[0])).value(); });

  reg("ZW_HELPKEYS", [](Runtime& rt, Args&) {
    Window w = activeWindow(rt);
    if (w.valid()) showKeyHelp(rt, w);
    return Value();
  });
}

}  // namespace frame
