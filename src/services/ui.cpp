#include "services/ui.h"

#include "frame/frame.h"
#include "services/common.h"

namespace services {

namespace {

struct KeyState {
  std::vector<int> pending;
};

KeyState& keyState(Runtime& rt) { return rt.state<KeyState>(); }

void collect(const Value& v, std::vector<int>& out, int depth) {
  if (v.isNumber())
    out.push_back((int)v.asInt());
  else if (v.isString())
    for (unsigned char c : v.asString()) out.push_back(c);
  else if (v.isArray() && depth < 16)
    for (const Value& item : v.arrayPtr()->items) collect(item, out, depth + 1);
}

}  // namespace

std::vector<int> keyCodes(const Value& keys) {
  std::vector<int> out;
  collect(keys, out, 0);
  return out;
}

void putKeys(Runtime& rt, const Value& keys) {
  std::vector<int> codes = keyCodes(keys);
  if (const xb::Function* f = rt.findFunction("HB_KEYPUT")) {
    for (int c : codes) {
      Values args{Value::integer(c)};
      rt.callFunction(*f, args);
    }
    return;
  }
  auto& pending = keyState(rt).pending;
  pending.insert(pending.end(), codes.begin(), codes.end());
}

std::vector<int> takePendingKeys(Runtime& rt) {
  std::vector<int> out;
  out.swap(keyState(rt).pending);
  return out;
}

void registerUiTools(Runtime& rt) {
  rt.registerFunction("Z_KEYBOARD", [](Runtime& rt, Args& a) {
    putKeys(rt, a[0]);
    return Value();
  });

  // The window (a window record) is shown non-modally while the action runs;
  // without the window routines the bottom line says "Asteptati !".
  rt.registerFunction("Z_WAITBLOCK", [](Runtime& rt, Args& a) {
    Value w = a[0];
    bool windowed = w.isArray() && rt.findFunction("Z_BEGWINDOW") && rt.findFunction("Z_ENDWINDOW");
    if (windowed)
      rt.call("Z_BEGWINDOW", {w});
    else
      frame::ui(rt).showBottom("Asteptati !");
    auto close = [&] {
      if (windowed)
        rt.call("Z_ENDWINDOW", {w});
      else
        frame::ui(rt).restoreBottom();
    };
    Value r;
    try {
      r = a[1].isBlock() ? rt.evalBlock(a[1]) : Value();
    } catch (...) {
      try {
        close();
      } catch (...) {}
      throw;
    }
    close();
    return r;
  });

  rt.registerFunction("Z_LOOPBLOCK", [](Runtime& rt, Args& a) {
    Value body = a[0], cond = a[1], last;
    while (true) {
      Value c = cond.isBlock() ? rt.evalBlock(cond) : Value::logical(false);
      if (!(c.isLogical() && c.asBool())) break;
      last = body.isBlock() ? rt.evalBlock(body) : Value();
    }
    return last;
  });
}

}  // namespace services
