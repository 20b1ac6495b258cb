/*
 * Builds a small dialog from texts and fields and runs it as a pop-up window. The caller declares
 * the private variables before making fields over them and reads the answers from them afterwards.
 */
#include "shell/formkit.h"

#include "frame/forms.h"
#include "frame/records.h"
#include "frame/window.h"

namespace shell {

using frame::arrayOf;
using xb::make::num;
using xb::make::str;

Value sayItem(int row, int col, const Value& value) { return arrayOf({num(row), num(col), value, Value()}); }

con::GetPtr formField(Runtime& rt, int row, int col, const std::string& var, const std::string& picture, bool hasF1) {
  // The block reads the variable when called with NIL and assigns it otherwise, so NIL itself
  // cannot be stored through the field.
  con::GetPtr g = con::GetField::make(
      rt, row, col, frame::block(rt, "{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"), var, picture);
  g->cargo = con::newGetCargo();
  g->setCargoAt(con::cargoItem::Info, rt.getVarOr(hasF1 ? "Z_MESF1ESC" : "Z_MESESC", str("")));
  return g;
}

bool runForm(Runtime& rt, int top, int left, int bottom, int right, const std::string& title, const Value& items,
             const std::string& palette) {
  frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(left), num(bottom), num(right), str(title),
                                        str(palette), items, Value::newArray());
  Value r = frame::popupWindow(rt, w);
  return r.isLogical() && r.asBool();
}

}  // namespace shell
