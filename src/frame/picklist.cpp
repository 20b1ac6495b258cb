#include "frame/picklist.h"

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace key = con::key;

void typeAhead(Runtime& rt, const std::string& text, const std::vector<int>& after) {
  con::Console& c = console(rt);
  c.push_key(key::ClearField);
  for (unsigned char ch : text) c.push_key(ch);
  for (int k : after) c.push_key(k);
}

namespace {

// The list's operations as keys and as the F10 menu; after each the list
// is shown again on the table's current record.
void addOperationKeys(Runtime& rt, const Window& fw, const PickList& p, int area) {
  if (p.keys.empty()) return;
  Value menu = Value::newArray();
  for (const PickKey& k : p.keys) {
    Value action = nativeBlock(rt, [fw, fn = k.action, area](Runtime& rt) {
      auto& w = xdb::workAreas(rt);
      fn(rt);
      w.selectArea(area);
      xdb::Area* a = w.area(area);
      frame::fwRefreshPos(rt, fw, a && !a->table->eof() ? a->table->recno() : 0, false);
      return Value();
    });
    setKey(fw.funcKeys(), newKey(k.key, k.help, action));
    // The menu entry is the help text without its key.
    const size_t dash = k.help.find("- ");
    menu.arrayPtr()->items.push_back(
        newPullCommand(str(dash == std::string::npos ? k.help : k.help.substr(dash + 2)), action, Value(), Value()));
  }
  Value f10 = nativeBlock(rt, [menu](Runtime& rt) {
    Window m =
        newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str("Operatii"), str("HELP"), menu, Value());
    setKey(m.exitKeys(), newKey(key::Enter, "Enter      - Selectare optiune", block(rt, "{|| .T.}")));
    popupWindow(rt, m);
    return Value();
  });
  setKey(fw.funcKeys(), newKey(key::F10, "F10        - Meniu de operatii", f10));
}

}  // namespace

bool pickFrom(Runtime& rt, const PickList& p) {
  OpenTables tables(rt);
  if (!tables.use(p.alias, "RS")) return false;
  const int n = slotOf(rt, p.alias);
  dbf::Table& t = *xdb::workAreas(rt).area(n)->table;
  const uint32_t rec = t.recno();
  if (p.where) {
    // The scope gives the table its own filter back.
    auto where = p.where;
    xdb::WorkAreas& areas = xdb::workAreas(rt);
    areas.setFilter(*areas.area(n), nativeBlock(rt, [where, &t](Runtime&) { return Value::logical(where(t)); }),
                    "pick");
  }

  if (p.order > 0 && size_t(p.order) <= t.indexCount()) t.setOrder(size_t(p.order));
  Value cols = Value::newArray();
  for (const PickColumn& c : p.columns) {
    Value match = c.match.empty() ? Value() : block(rt, c.match);
    Value f1;
    if (c.f1)
      f1 = nativeBlock(rt, [fn = c.f1](Runtime& rt) {
        fn(rt);
        return Value();
      });
    cols.arrayPtr()->items.push_back(newFColumn(rt, str(c.heading), block(rt, "{|| " + c.value + "}"), str(c.picture),
                                                str("C"), match, str(c.filter), c.order, f1, Value()));
  }
  Value sel = Value::newArray(fsel::Count);
  setElement(sel, fsel::Area, num(n));
  Window fw = newFileWindow(rt, str(p.shadow ? "O" : ""), p.top, p.left, p.bottom, p.right,
                            str(p.title.empty() ? slot(rt, n).userName : p.title), str(p.palette), cols, sel);
  setKey(fw.exitKeys(), newKey(key::Enter, "Enter      - Revenire cu selectie", block(rt, "{|| .T.}")));
  setKey(fw.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  addOperationKeys(rt, fw, p, n);
  if (p.position) {
    p.position(t);
    if (t.eof()) t.goTop();
    if (!t.eof()) fwStartAt(fw, t.recno());
  }

  Value r = popupWindow(rt, fw);
  const bool picked = r.isLogical() && r.asBool() && !t.eof();
  if (!picked) {
    t.goTo(rec);
    return false;
  }
  if (p.chosen) p.chosen(t);
  if (p.typeChoice) {
    std::string text;
    if (p.text) {
      text = p.text(t);
    } else if (int f = t.fieldIndex(p.codeField); f >= 0) {
      text = std::string(xb::rtrim(t.getString(size_t(f))));
    }
    std::vector<int> after = p.after;
    if (p.enter) after.push_back(key::Enter);
    typeAhead(rt, text, after);
  }
  return true;
}

}  // namespace frame
