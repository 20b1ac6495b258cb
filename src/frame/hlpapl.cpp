// The pick list of the applications table (F1 of an application-code field,
// and the choice of a colour table).
#include "frame/records.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

Value column(Runtime& rt, const char* heading, const char* field, const char* picture, const char* kind) {
  return newFColumn(rt, str(heading), block(rt, std::string("{|| ") + field + "}"), str(picture), str(kind),
                    block(rt, "{|v, f| Z_FDOT(v, f)}"), str(""), Value(), Value(), Value());
}

bool hlpApl(Runtime& rt, const Value& top, const Value& left, const Value& bottom, bool enter, bool colours) {
  auto& w = xdb::workAreas(rt);
  int area = w.currentArea();
  Value save = Value::newArray();
  if (!useAlias(rt, str("apl"), save, "RS", Value())) {
    w.selectArea(area);
    return false;
  }
  int apl = slotOf(rt, "apl");
  dbf::Table& t = *w.area(apl)->table;
  uint32_t rec = t.recno();
  Value cols = Value::newArray();
  if (colours) cols.arrayPtr()->items.push_back(column(rt, " Fisier culori ", "COLOR", "", "C"));
  cols.arrayPtr()->items.push_back(column(rt, " Cod ", "CODE", "", "C"));
  cols.arrayPtr()->items.push_back(column(rt, "  Nume DOS     ", "EXE_FILE", "@!", "C"));
  Value sel = Value::newArray(4);
  sel.arrayPtr()->items[0] = num(apl);
  Window fw = newFileWindow(rt, str("O"), top, left, bottom, Value(),
                            str(colours ? "Alegere fisier culori" : slot(rt, apl).userName),
                            str(colours ? "*" : "HELP"), cols, sel);
  setKey(fw.exitKeys(), newKey(13, "Enter      - Revenire cu selectie", block(rt, "{|| .T.}")));
  setKey(fw.exitKeys(), newKey(27, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  Value r = popupWindow(rt, fw);
  bool chosen = r.isLogical() && r.asBool() && !t.eof();
  if (chosen && !colours) {
    Value keys = Value::newArray();
    keys.arrayPtr()->items = {num(537), str(t.getString(size_t(t.fieldIndex("CODE"))))};
    if (enter && !rt.settings.confirm) keys.arrayPtr()->items.push_back(num(13));
    callIfRegistered(rt, "Z_KEYBOARD", {keys});
  }
  if (!chosen) t.goTo(rec);
  closeAlias(rt, Value(), save);
  w.selectArea(area);
  return chosen;
}

}  // namespace

void registerAplPickList(Runtime& rt) {
  rt.registerFunction("HLP_APL", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpApl(rt, a[0], a[1], a[2], a.logical(3, true), a.logical(4, false)));
  });
}

}  // namespace frame
