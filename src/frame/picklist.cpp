/*
 * Runs a table window over one work area and turns the row chosen into keystrokes. pickFrom opens
 * the table, narrows and orders it, builds columns and keys, then shows the window until a row is
 * accepted or the user leaves. On a choice it calls the caller's hooks and ends with typeAhead, so
 * the field that asked reads the code as if it had been typed. addListKeys and operationsMenu wrap
 * row actions as blocks, which run later, while the window is up; they therefore capture copies of
 * what they need.
 */
#include "frame/picklist.h"

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace key = con::key;

void typeAhead(Runtime& rt, const std::string& text, const std::vector<int>& after, bool clear) {
  con::Console& c = console(rt);
  if (clear) c.push_key(key::ClearField);
  // Read as unsigned char so that bytes above 127 become positive key codes.
  for (unsigned char ch : text) c.push_key(ch);
  for (int k : after) c.push_key(k);
}

void addListKeys(Runtime& rt, const Value& window, const std::vector<PickKey>& keys, int area) {
  const Window fw(window);
  Value menu = Value::newArray();
  for (const PickKey& k : keys) {
    // The window's area is selected for the action and the caller's area is put back afterwards,
    // also when the key was refused.
    Value action = nativeBlock(rt, [fw, k, area](Runtime& rt) {
      auto& areas = xdb::workAreas(rt);
      const int caller = areas.currentArea();
      areas.selectArea(area);
      dbf::Table& t = *areas.area(area)->table;
      if (k.needsRecord && t.eof()) {
        beepKey(rt);
      } else {
        k.action(rt, fw.value());
        // The action may have selected another area, so the window's own is selected again before
        // the refresh. Record 0 stands for a table left at its end.
        areas.selectArea(area);
        fwRefreshPos(rt, fw, t.eof() ? 0 : t.recno(), false);
      }
      areas.selectArea(caller);
      return Value();
    });
    setKey(fw.funcKeys(), newKey(k.key, k.help, action));
    if (!k.inMenu) continue;
    // "Alt V      - Vizualizare cont" gives the entry "Vizualizare cont"; a help text without "- "
    // is used whole. Entry and key share one action block.
    const size_t dash = k.help.find("- ");
    menu.arrayPtr()->items.push_back(
        newPullCommand(str(dash == std::string::npos ? k.help : k.help.substr(dash + 2)), action, Value(), Value()));
  }
  if (itemsOf(menu).empty()) return;
  // A window that names its own F10 (the installation's operations) keeps it.
  for (const PickKey& k : keys)
    if (k.key == key::F10) return;
  setKey(fw.funcKeys(), newKey(key::F10, kOperationsMenuHelp, operationsMenu(rt, menu)));
}

Value operationsMenu(Runtime& rt, const Value& commands) {
  return nativeBlock(rt, [commands](Runtime& rt) {
    // The menu window is built anew at each press; the chosen command runs only after popupWindow
    // has returned.
    Window m = newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str("Operatii"), str("HELP"), commands,
                               Value());
    setKey(m.exitKeys(), newKey(key::Enter, "Enter      - Selectare optiune", block(rt, "{|| .T.}")));
    runChosenCommand(rt, m, popupWindow(rt, m));
    return Value();
  });
}

bool pickFrom(Runtime& rt, const PickList& p) {
  OpenTables tables(rt);
  if (!tables.use(p.alias, p.mode)) return false;
  const int n = slotOf(rt, p.alias);
  dbf::Table& t = *xdb::workAreas(rt).area(n)->table;
  // Remembered so that leaving without a choice puts the table back on its row.
  const uint32_t rec = t.recno();
  if (p.where) {
    // The list narrows the table's own filter (the scope gives it back).
    auto where = p.where;
    xdb::WorkAreas& areas = xdb::workAreas(rt);
    const Value before = areas.area(n)->filterBlock;
    areas.setFilter(*areas.area(n), nativeBlock(rt, [where, before, &t](Runtime& rt) {
                      // The earlier filter is asked first, and only a logical false from it drops
                      // the row; the list can narrow that filter but not widen it.
                      if (before.isBlock()) {
                        const Value v = rt.evalBlock(before, {});
                        if (v.isLogical() && !v.asBool()) return Value::logical(false);
                      }
                      return Value::logical(where(t));
                    }),
                    "pick");
  }

  // An order of 0 or beyond the existing indexes leaves the table's order as it is.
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
                                                str(c.kind), match, str(c.filter), c.order, f1, Value()));
  }
  if (p.moreColumns) {
    // The hook may build blocks or read fields by area, so the table is selected before it runs.
    xdb::workAreas(rt).selectArea(n);
    p.moreColumns(rt, cols);
  }
  Value sel = Value::newArray(fileWinSel::Count);
  setElement(sel, fileWinSel::Area, num(n));
  setElement(sel, fileWinSel::Column, num(p.startColumn));
  Window fw = newFileWindow(rt, str(p.shadow ? "O" : ""), p.top, p.left, p.bottom, p.right,
                            str(p.title.empty() ? slot(rt, n).userName : p.title), str(p.palette), cols, sel);
  if (p.enterChooses)
    setKey(fw.exitKeys(), newKey(key::Enter, "Enter      - Revenire cu selectie", block(rt, "{|| .T.}")));
  setKey(fw.exitKeys(), newKey(key::Esc, "Esc        - Revenire fara selectie", block(rt, "{|| .F.}")));
  addListKeys(rt, fw.value(), p.keys, n);
  if (p.position) {
    p.position(t);
    // A position that finds nothing falls back to the first row; a table still at its end is empty
    // and gets no starting record.
    if (t.eof()) t.goTop();
    if (!t.eof()) fwStartAt(fw, t.recno());
  }
  // Comes after positioning because it looks at the current record; its answer replaces
  // startColumn.
  if (p.columnAt && !t.eof()) setElement(fw.selection(), fileWinSel::Column, num(p.columnAt(t)));

  for (;;) {
    Value r = popupWindow(rt, fw);
    // Enter on an empty list also returns true, so the end-of-table test is needed to avoid
    // choosing a row that is not there.
    const bool picked = r.isLogical() && r.asBool() && !t.eof();
    if (!picked) {
      t.goTo(rec);
      return false;
    }
    if (!p.acceptable || p.acceptable(rt, t)) break;
    beepKey(rt);
    // The window is shown again on the refused row.
    fwStartAt(fw, t.recno());
  }
  // Runs before the record is left to the caller and before the text is read, so a hook that moves
  // the table changes both.
  if (p.chosen) p.chosen(t);
  if (p.leaveOnChoice) tables.leaveOn(p.alias, t.recno());
  if (p.typeChoice) {
    std::string text;
    if (p.text) {
      text = p.text(t);
    } else if (int f = t.fieldIndex(p.codeField); f >= 0) {
      text = std::string(xb::rtrim(t.getString(size_t(f))));
    }
    std::vector<int> after = p.after;
    if (p.enter) after.push_back(key::Enter);
    typeAhead(rt, text, after, p.clear);
  }
  return true;
}

}  // namespace frame
