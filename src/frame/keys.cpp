#include "frame/keys.h"

#include "frame/records.h"

#include <algorithm>

#include "console/keys.h"
#include "frame/frame.h"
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

bool isSeparator(const Value& cmd) {
  const Value& t = element(cmd, 1);
  if (!t.isString()) return false;
  std::string_view s = xb::alltrim(t.asString());
  if (s.empty()) return false;
  return (s.front() == '\xC4' && s.back() == '\xC4') || (s.front() == '-' && s.back() == '-');
}

std::string textOf(const Value& cmd) {
  const Value& t = element(cmd, 1);
  return t.isString() ? t.asString() : std::string();
}

// Global keys with help text that the window does not override, then the
// window's own function keys with help text.
std::vector<Value> functionKeyList(Runtime& rt, const Window& w) {
  std::vector<Value> out;
  Value own = w.valid() ? w.funcKeys() : Value::newArray();
  for (auto& g : itemsOf(globalKeys(rt)))
    if (!keyHelp(g).empty() && findKey(own, keyCode(g)).isNil()) out.push_back(g);
  for (auto& k : itemsOf(own))
    if (!keyHelp(k).empty()) out.push_back(k);
  return out;
}

void showKeyHelp(Runtime& rt, const Window& w);

// ---- the minimal pull-down

int firstRow(const Window& w) { return w.top() + 1 + (w.get(winItem::Title).isString() ? 2 : 0); }

void drawPulldownItem(Runtime& rt, const Window& w, int i) {
  auto& cmds = itemsOf(w.items());
  if (i < 1 || i > (int)cmds.size()) return;
  int width = w.right() - w.left() - 1;
  std::string t = " " + textOf(cmds[size_t(i - 1)]);
  t.resize(size_t(std::max(0, width)), ' ');
  console(rt).say(
      firstRow(w) + i - 1, w.left() + 1, t,
      console(rt).attr_of(paletteColour(rt, i == w.current() ? paletteItem::Selected : paletteItem::Normal)));
}

void drawPulldown(Runtime& rt, const Window& w) {
  w.set(winItem::MouseZones, Value::newArray());
  auto& cmds = itemsOf(w.items());
  for (int i = 1; i <= (int)cmds.size(); ++i) {
    drawPulldownItem(rt, w, i);
    int r = firstRow(w) + i - 1;
    w.zones().arrayPtr()->items.push_back(newZone("M", r, w.left() + 1, r, w.right() - 1, std::to_string(i)));
  }
  addCloseZone(rt, w);
  addStatusButtons(rt, w, w.hasType('F'));
}

void moveTo(Runtime& rt, const Window& w, int i) {
  int old = w.current();
  if (i == old) return;
  w.setCurrent(i);
  drawPulldownItem(rt, w, old);
  drawPulldownItem(rt, w, i);
}

Value runPulldown(Runtime& rt, const Window& w) {
  auto& cmds = itemsOf(w.items());
  const int n = (int)cmds.size();
  if (n == 0) {
    beepKey(rt);
    return Value();
  }
  w.setCurrent(std::clamp(w.current(), 1, n));
  auto step = [&](int from, int dir) {
    for (int k = 1; k <= n; ++k) {
      int j = ((from - 1 + dir * k) % n + n) % n + 1;
      if (!isSeparator(cmds[size_t(j - 1)])) return j;
    }
    return 0;
  };
  if (isSeparator(cmds[size_t(w.current() - 1)])) moveTo(rt, w, std::max(1, step(w.current(), 1)));
  auto runItem = [&] {
    const Value& a = element(cmds[size_t(w.current() - 1)], 2);
    if (a.isBlock()) rt.evalBlock(a);
  };
  bool first = true;
  con::Console& c = console(rt);
  for (;;) {
    const int k = zInkey(rt, 0);
    const bool wasFirst = first;
    first = false;
    const Value exit = findKey(w.exitKeys(), k);
    if (k == con::key::MouseMove) {
      int i = itemZoneUnderPointer(rt, w);
      if (i > 0 && !isSeparator(cmds[size_t(i - 1)])) moveTo(rt, w, i);
      if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
      continue;
    }
    if (wasFirst) {
      auto it = std::find_if(cmds.begin(), cmds.end(), [&](const Value& cmd) {
        const Value& s = element(cmd, 4);
        return s.isNumber() && s.asInt() == k;
      });
      if (it != cmds.end()) {
        moveTo(rt, w, int(it - cmds.begin()) + 1);
        c.push_key(con::key::Enter);
        continue;
      }
    }
    if (k == con::key::Down || k == con::key::Up) {
      int j = step(w.current(), k == con::key::Down ? 1 : -1);
      if (j == 0 || j == w.current())
        beepKey(rt);
      else
        moveTo(rt, w, j);
      continue;
    }
    if (k == con::key::Home || k == con::key::End) {
      int j = k == con::key::Home ? step(n, 1) : step(1, -1);
      if (j > 0) moveTo(rt, w, j);
      continue;
    }
    if (k == con::key::LeftDown || k == con::key::LeftDouble) {
      const CommonClick hit = commonClick(rt, w, [&] { showKeyHelp(rt, w); });
      if (closedByClick(hit, w)) return Value::logical(false);
      if (hit == CommonClick::Handled) continue;
      int i = itemZoneUnderPointer(rt, w);
      if (i > 0 && !isSeparator(cmds[size_t(i - 1)])) {
        moveTo(rt, w, i);
        if (!exit.isNil()) {
          w.set(winItem::MouseMarker, str("E"));
          const Value& a = element(exit, keyItem::Action);
          return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
        }
        runItem();
      }
      continue;
    }
    if (k == con::key::Enter && exit.isNil()) {
      runItem();
      continue;
    }
    if (!exit.isNil()) {
      const Value& a = element(exit, keyItem::Action);
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    }
    if (con::key::is_mouse(k)) continue;
    beepKey(rt);
  }
}

// ---- the minimal message window

void drawMessage(Runtime& rt, const Window& w) {
  w.set(winItem::MouseZones, Value::newArray());
  int width = w.right() - w.left() - 3;
  int r = w.originRow();
  for (auto& l : itemsOf(w.items())) {
    if (r > w.bottom() - 1) break;
    std::string t = l.isString() ? l.asString() : std::string();
    t.resize(size_t(std::max(0, width)), ' ');
    console(rt).say(r++, w.originCol() + 1, t, console(rt).attr_of(paletteColour(rt, paletteItem::Normal)));
  }
  addCloseZone(rt, w);
  addStatusButtons(rt, w, false);
}

Value runMessage(Runtime& rt, const Window& w) {
  con::Console& c = console(rt);
  for (;;) {
    c.clear_typeahead();
    const int k = zInkey(rt, 0);
    if (k == con::key::LeftDown || k == con::key::LeftDouble) {
      const CommonClick hit = commonClick(rt, w, [&] { showKeyHelp(rt, w); });
      if (closedByClick(hit, w)) return Value::logical(false);
      if (hit == CommonClick::Handled) continue;
    }
    const Value exit = findKey(w.exitKeys(), k);
    if (!exit.isNil()) {
      const Value& a = element(exit, keyItem::Action);
      return a.isBlock() ? rt.evalBlock(a, {w.value()}) : Value();
    }
    if (k == con::key::MouseMove) {
      if (mouseUsed(rt)) paintStatusZones(rt, w.zones());
      continue;
    }
    if (con::key::is_mouse(k)) continue;
    beepKey(rt);
  }
}

// Shift-F1 of a window: its key pages, in the help index.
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
  std::string mod, rest = line;
  if (rest.rfind("Shift ", 0) == 0)
    mod = "11111", rest = rest.substr(6);
  else if (rest.rfind("Ctrl ", 0) == 0)
    mod = "2222", rest = rest.substr(5);
  else if (rest.rfind("Alt ", 0) == 0)
    mod = "333", rest = rest.substr(4);
  size_t end = rest.find(' ');
  std::string name = rest.substr(0, end), tail = end == std::string::npos ? "" : rest.substr(end);
  if (name.size() == 2 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9') name = std::string("F ") + name[1];
  return name + mod + tail;
}

bool altLetter(const std::string& l) { return l.rfind("Alt ", 0) == 0 && l.size() >= 6 && l[4] != ' ' && l[5] == ' '; }

Window keyPage(Runtime& rt, const char* title, const std::vector<Value>& keys) {
  std::vector<std::string> lines;
  for (auto& k : keys)
    if (!keyHelp(k).empty()) lines.push_back(keyHelp(k));
  if (lines.empty()) return Window();
  Window m = newMessageWindow(rt, "mO", str(title), str("HELP"), sortHelpLines(lines));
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

Value setKey(const Value& list, const Value& key) {
  const int code = keyCode(key);
  if (!list.isArray()) return newKey(code, "", Value());
  auto& items = list.arrayPtr()->items;
  auto it = std::find_if(items.begin(), items.end(), [&](const Value& k) {
    return k.isArray() && element(k, keyItem::Code).isNumber() && keyCode(k) == code;
  });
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

bool switchGlobalKeys(Runtime& rt, std::optional<bool> on) {
  KeyState& s = ks(rt);
  bool old = s.on;
  if (!on || *on == s.on) return old;
  if (!*on) {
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

bool suspendKeyActions(Runtime& rt, bool on) {
  bool old = ks(rt).suspended;
  ks(rt).suspended = on;
  return old;
}

// ------------------------------------------------------------ reading keys

int readKey(Runtime& rt, std::optional<double> wait, const std::string& options) {
  con::Console& c = console(rt);
  idle(rt, "<");
  const bool forever = wait && *wait == 0;
  const double deadline = c.now() + (wait && *wait > 0 ? *wait : 0);
  auto remaining = [&]() -> std::optional<double> {
    if (forever) return 0.0;
    double left = deadline - c.now();
    if (!wait || left <= 1e-9) return std::nullopt;
    return left;
  };
  int k = 0;
  for (;;) {
    k = c.inkey(remaining());
    if (k == con::key::LeftUp) {
      setLeftDown(rt, false);
      continue;
    }
    break;
  }
  if (k == con::key::LeftDown || k == con::key::LeftDouble) setLeftDown(rt, true);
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

int zInkey(Runtime& rt, std::optional<double> wait, const std::string& options) {
  for (;;) {
    int k = readKey(rt, wait, options);
    if (k == 0) return 0;
    Window w = activeWindow(rt);
    if (w.valid()) w.set(winItem::LastKey, num(k));
    if (ks(rt).suspended) return k;
    if (w.valid()) {
      Value fk = findKey(w.funcKeys(), k);
      if (element(fk, keyItem::Action).isBlock()) {
        const Value& stable = w.get(winItem::Stable);
        if (stable.isLogical() && !stable.asBool())
          beepKey(rt);
        else
          rt.evalBlock(element(fk, keyItem::Action), actionArgs(rt));
        continue;
      }
    }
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
                   const Value& commands, int current) {
  con::Console& c = console(rt);
  auto& cmds = itemsOf(commands);
  int width = title.isString() ? (int)title.asString().size() : 0;
  for (auto& cmd : cmds) width = std::max(width, (int)textOf(cmd).size());
  width = std::min(width + 4, c.maxcol() + 1);
  int height = std::min((int)cmds.size() + 2 + (title.isString() ? 2 : 0), c.maxrow());
  int top = std::max(0, (c.maxrow() - height) / 2);
  int left = std::max(0, wLeft(rt, width));
  Value sel = Value::newArray();
  sel.arrayPtr()->items = {num(std::max(1, current))};
  std::string t = type.find('p') == std::string::npos ? "p" + type : type;
  Window w = newWindow(rt, str(t), num(top), num(left), num(top + height - 1), num(left + width - 1), title, palette,
                       commands, sel, block(rt, "{|w| ZW_RUNPULLDOWN(w)}"));
  setKey(w.exitKeys(), newKey(con::key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  w.set(winItem::StatusLine, str("Shift F1-ajutor, ENTER-acceptare, ESC-revenire"));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_DRAWPULLDOWN(w)}"));
  return w;
}

Window newMessageWindow(Runtime& rt, const std::string& type, const Value& title, const Value& palette,
                        const std::vector<std::string>& lines) {
  con::Console& c = console(rt);
  int width = title.isString() ? (int)title.asString().size() : 0;
  Value items = Value::newArray();
  for (auto& l : lines) {
    width = std::max(width, (int)l.size());
    items.arrayPtr()->items.push_back(str(l));
  }
  width = std::min(width + 4, c.maxcol() + 1);
  int height = std::min((int)lines.size() + 2 + (title.isString() ? 2 : 0), c.maxrow());
  int top = std::max(0, std::min(wTop(rt, height), c.maxrow() - height));
  int left = std::max(0, wLeft(rt, width));
  std::string t = type.find('m') == std::string::npos ? "m" + type : type;
  Window w = newWindow(rt, str(t), num(top), num(left), num(top + height - 1), num(left + width - 1), title, palette,
                       items, Value::newArray(), block(rt, "{|w| ZW_RUNMESSAGE(w)}"));
  Value back = block(rt, "{|| .F.}");
  setKey(w.exitKeys(), newKey(con::key::Enter, "Enter      - Revenire", back));
  setKey(w.exitKeys(), newKey(con::key::Esc, "Esc        - Revenire", back));
  setKey(w.exitKeys(), newKey(con::key::LeftDouble, "", back));
  w.set(winItem::StatusLine, str("Enter,ESC-revenire ..."));
  w.set(winItem::CreateAction, block(rt, "{|w| ZW_DRAWMESSAGE(w)}"));
  return w;
}

bool zFx(Runtime& rt, const Window& given) {
  Window w = given.valid() ? given : activeWindow(rt);
  std::vector<Value> keys = functionKeyList(rt, w);
  if (keys.empty()) {
    beepKey(rt);
    return false;
  }
  Value cmds = Value::newArray();
  for (auto& k : keys) {
    Value cmd = Value::newArray();
    cmd.arrayPtr()->items = {str(keyHelp(k)), element(k, keyItem::Action), Value(), num(keyCode(k))};
    cmds.arrayPtr()->items.push_back(cmd);
  }
  Window p = newPulldown(rt, "pOF", str("Taste functionale"), str("HELP"), cmds, 1);
  Value yes = block(rt, "{|| .T.}");
  setKey(p.exitKeys(), newKey(con::key::Enter, "Enter      - Selectare optiune", yes));
  setKey(p.exitKeys(), newKey(con::key::LeftDown, "", yes));
  setKey(p.exitKeys(), newKey(con::key::LeftDouble, "", yes));
  bool old = suspendKeyActions(rt, true);
  Value r;
  try {
    r = popupWindow(rt, p);
  } catch (...) {
    suspendKeyActions(rt, old);
    throw;
  }
  suspendKeyActions(rt, old);
  if (!(r.isLogical() && r.asBool())) return false;
  int i = std::clamp(p.current(), 1, (int)keys.size());
  const Value& a = element(keys[size_t(i - 1)], keyItem::Action);
  if (a.isBlock()) rt.evalBlock(a);
  return true;
}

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
    std::optional<bool> on;
    if (a[0].isLogical()) on = a[0].asBool();
    return Value::logical(switchGlobalKeys(rt, on));
  });
  reg("Z_INKEY", [](Runtime& rt, Args& a) {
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
  reg("ZW_DRAWPULLDOWN", [](Runtime& rt, Args& a) {
    drawPulldown(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_RUNPULLDOWN", [](Runtime& rt, Args& a) { return runPulldown(rt, Window(a[0])); });
  reg("ZW_DRAWMESSAGE", [](Runtime& rt, Args& a) {
    drawMessage(rt, Window(a[0]));
    return Value();
  });
  reg("ZW_RUNMESSAGE", [](Runtime& rt, Args& a) { return runMessage(rt, Window(a[0])); });
}

}  // namespace frame
