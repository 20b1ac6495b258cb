// The screens' routines under the names scripts and the main menu call.
#include "typescreens/cexp.h"
#include "typescreens/screens.h"

namespace typescreens {

// Binds the names that scripts call to the C++ screens. Each wrapper here unpacks the arguments by
// position, as text through a.str or as raw values where the screen itself must tell an absent
// one, and returns the outcome as a logical value. The account screens and the posting run
// register their own names through the two calls in between. All this must run before a script
// uses one of the names.
void registerTypeScreens(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_TJUR", [](Runtime& rt, xb::Args& a) { return Value::logical(opTjur(rt, a.str(0))); });
  reg("HLP_TJUR", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTjur(rt, a[0], a[1], a[2], a[3], a[4])); });
  reg("HLP_TJURSEL",
      [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTjurSel(rt, a[0], a[1], a[2], a.str(3), a.str(4))); });
  registerAccountScreens(rt);
  registerPostingRun(rt);
  reg("OP_CEXP", [](Runtime& rt, xb::Args& a) { return Value::logical(opCexp(rt, a.str(0))); });
  reg("OP_TDOC", [](Runtime& rt, xb::Args&) { return Value::logical(opTdoc(rt)); });
  reg("HLP_TDOC", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpTdoc(rt, a[0], a[1], a[2], a[3], a.str(4), a.str(5), a.logical(6), a.logical(7)));
  });
  reg("HLP_TDOCADD",
      [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTdocAdd(rt, a[0], a[1], a[2], a.str(3), a[4])); });
  reg("HLP_TDOCMODEL", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpTdocModel(rt, a[0], a[1], a[2], a[3], a.str(4), a.str(5), a.str(6)));
  });
}

}  // namespace typescreens
