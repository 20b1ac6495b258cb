// The pick list of the applications table (F1 of an application-code field,
// and the choice of a colour table).
#include "frame/catalogue.h"
#include "frame/picklist.h"

namespace frame {

bool pickApplication(Runtime& rt, const Value& top, const Value& left, const Value& bottom, bool enter, bool colours) {
  PickList p;
  p.alias = "apl";
  if (colours) {
    p.title = "Alegere fisier culori";
    p.palette = "*";
    p.columns.push_back({" Fisier culori ", "COLOR", "", kPrefixMatch});
    p.typeChoice = false;
  }
  p.columns.push_back({" Cod ", "CODE", "", kPrefixMatch});
  p.columns.push_back({"  Nume DOS     ", "EXE_FILE", "@!", kPrefixMatch});
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  // The code is typed whole, padding included.
  p.text = [](dbf::Table& t) { return t.getString(size_t(t.fieldIndex("CODE"))); };
  p.enter = enter;
  return pickFrom(rt, p);
}

void registerAplPickList(Runtime& rt) {
  rt.registerFunction("HLP_APL", [](Runtime& rt, xb::Args& a) {
    bool enter = a.logical(3, true) && !rt.settings.confirm;
    return Value::logical(pickApplication(rt, a[0], a[1], a[2], enter, a.logical(4, false)));
  });
}

}  // namespace frame
