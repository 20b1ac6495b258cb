/*
 * Turns script key values into console key codes and runs script blocks under a wait display or in
 * a loop. Key values are flattened into a vector first and pushed afterwards, in order. The wait
 * display is taken down whether the action returns or throws.
 */
#include "services/ui.h"

#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "services/common.h"
#include "frame/window.h"

namespace services {

namespace {

// Depth starts at 0, so 16 nested arrays are walked and deeper ones ignored; this also ends the
// walk of an array that contains itself. {13, "AB"} gives 13, 65, 66, and values of other types
// add nothing.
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
  con::Console& c = frame::console(rt);
  for (int k : keyCodes(keys)) c.push_key(k);
}

void registerUiTools(Runtime& rt) {
  rt.registerFunction("Z_KEYBOARD", [](Runtime& rt, Args& a) {
    putKeys(rt, a[0]);
    return Value();
  });

  // The window (a window record) is shown non-modally while the action runs;
  // without one the bottom line says "Asteptati !".
  rt.registerFunction("Z_WAITBLOCK", [](Runtime& rt, Args& a) {
    Value w = a[0];
    bool windowed = w.isArray();
    if (windowed)
      frame::begWindow(rt, frame::Window(w));
    else
      frame::ui(rt).showBottom("Asteptati !");
    // The display kind was fixed before the action ran, so this undoes the one that was opened.
    auto close = [&] {
      if (windowed)
        frame::endWindow(rt, frame::Window(w));
      else
        frame::ui(rt).restoreBottom();
    };
    Value r;
    try {
      r = a[1].isBlock() ? rt.evalBlock(a[1]) : Value();
    } catch (...) {
      // An error while closing is dropped here so that the action's own error is the one rethrown.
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
      // The condition is tested before the body, so NIL comes back when the body never runs. A
      // condition that is not a block, or does not give a logical true, ends the loop.
      Value c = cond.isBlock() ? rt.evalBlock(cond) : Value::logical(false);
      if (!(c.isLogical() && c.asBool())) break;
      last = body.isBlock() ? rt.evalBlock(body) : Value();
    }
    return last;
  });
}

}  // namespace services
