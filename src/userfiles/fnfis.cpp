// Formula functions that restructure the current user file during an
// operation: pack, zap, and the checks of a file kind this installation has
// none of.
#include <unistd.h>

#include "frame/frame.h"
#include "frame/tables.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "frame/catalogue.h"
#include "frame/records.h"
#include "services/common.h"
#include "userfiles/fielddesc.h"
#include "userfiles/salexp.h"
#include "userfiles/salbuf.h"
#include "userfiles/sallists.h"
#include "userfiles/salops.h"
#include "userfiles/saltot.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;

namespace {

// ZAPPACK: the file is closed, reopened alone, packed or zapped, and opened
// again as the run had it (shared or not, locked or not, its filter and order).
void zapPack(Runtime& rt, bool zap) {
  RunHold h;
  if (!releaseForRun(rt, h)) return;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  areas.selectArea(h.area);
  if (!frame::useAlias(rt, Value::string(h.alias), Value(), "EW", Value()))
    frame::zEnd(rt, 1, "Fisierul " + h.title + " nu poate fi deschis !");
  dbf::Table& t = *areas.area(h.area)->table;
  if (zap)
    t.zap();
  else
    t.pack();
  areas.close(h.area);
  areas.selectArea(caller);
  reopenForRun(rt, h);
}

// FIS_STERGERE: the records of the operation's scope deleted, the whole file without one.
void fisStergere(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  if (!a) return;
  if (!xopScoped(rt)) {
    emptyTable(rt, *a);
    return;
  }
  dbf::Table& t = *a->table;
  for (xopGoTop(rt); !xopEof(rt); xopSkip(rt))
    if (xopFilter(rt, "")) t.deleteRecord();
  t.commit();
}

// A sort key of a field: texts as stored, numbers and dates as digits.
std::string sortPart(const Value& d) { return keyPart(fieldInfo(d)); }

// FIS_TOTAL: the total rows (row kind "T") of a list's groups, made again.
bool fisTotal(Runtime& rt, const Value& listArg) {
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  if (!a) return false;
  auto& areas = xdb::workAreas(rt);
  if (a->table->shared() && !a->table->tableLocked() && !areas.inArea(a->number, [&] { return frame::filLock(rt, Value()); }))
    return false;
  const std::string code = selectedCode(rt);
  const std::string nr = listNumber(listArg);
  if (nr.empty()) {
    frame::showError(rt, "Tip lista nedefinit/incorect definit in fis_total()");
    return false;
  }
  const ListDef def = readListDef(rt, code, nr);
  if (!def.found || def.name.empty()) {
    frame::showError(rt, "Tip lista " + nr + " absent sau nedefinit");
    return false;
  }
  const Value rowKind = descriptorOf(rt, code);
  if (rowKind.isNil() || !descOpen(rowKind)) {
    frame::showError(rt, "Cimpul:" + code + "  - tip rind absent/inchis");
    return false;
  }
  frame::ui(rt).showBottom("Asteptati !");
  dbf::Table& t = *a->table;
  const int kindField = t.fieldIndex(cmpsFld(code));
  const int n = std::stoi(nr);
  std::vector<TotalEntry> entries;
  std::vector<Value> blanks;
  std::vector<int> groups;
  std::string key;
  for (const std::string& g : {def.gr1, def.gr2, def.gr3}) {
    if (g.empty()) continue;
    const Value d = descriptorOf(rt, g);
    if (d.isNil()) continue;
    key += (key.empty() ? "" : "+") + sortPart(d);
    groups.push_back(t.fieldIndex(cmpsFld(descCode(d))));
  }
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (!descOpen(d) || descCode(d) == code) continue;
    TotalEntry e;
    e.kind = xTipTot(def.kind, descFlag(d, fieldDesc::Lists, n), descKind(d));
    const int f = t.fieldIndex(cmpsFld(descCode(d)));
    if (e.kind == TotalKind::None || f < 0) continue;
    e.field = size_t(f);
    resetTotal(e);
    entries.push_back(e);
    blanks.push_back(blankOf(d));
  }
  // The old total rows go first.
  for (xopGoTop(rt); !xopEof(rt); xopSkip(rt))
    if (xopFilter(rt, "") && xb::alltrim(t.getString(size_t(kindField))) == "T") t.deleteRecord();
  t.commit();
  const std::string order2 = a->keys.size() >= 2 && a->keys[1] ? a->keys[1]->text : "";
  if (!order2.empty()) key += (key.empty() ? "" : "+") + order2;
  const std::string tmp = services::tempDir(rt) + "MAN" + frame::statId() + ".NTX";
  const size_t order = t.order();
  if (!key.empty()) areas.createIndex(*a, tmp, key, false);
  // The records in group order, the total rows appended after each run.
  std::vector<uint32_t> recs;
  areas.prepare(*a);
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xopFilter(rt, "")) recs.push_back(t.recno());
  auto groupOf = [&] {
    std::string g;
    for (int f : groups) g += f >= 0 ? std::string(t.raw(size_t(f))) : "";
    return g;
  };
  std::string current;
  std::vector<Value> groupValues;
  bool any = false;
  auto flush = [&] {
    t.appendBlank();
    t.putString(size_t(kindField), "T");
    xopStamp(rt, t);
    for (size_t i = 0; i < groups.size(); ++i)
      if (groups[i] >= 0) xdb::putFieldValue(rt, t, size_t(groups[i]), groupValues[i]);
    for (TotalEntry& e : entries) {
      if (!e.acc.isNil()) xdb::putFieldValue(rt, t, e.field, e.acc);
      resetTotal(e);
    }
  };
  for (uint32_t r : recs) {
    t.goTo(r);
    if (xb::alltrim(t.getString(size_t(kindField))) == "T") continue;
    const std::string g = groupOf();
    if (any && g != current) flush();
    if (!any || g != current) {
      groupValues.clear();
      t.goTo(r);
      for (int f : groups) groupValues.push_back(f >= 0 ? xdb::fieldValue(t, size_t(f)) : Value());
    }
    current = g;
    any = true;
    t.goTo(r);
    for (size_t i = 0; i < entries.size(); ++i) calcValTot(entries[i], xdb::fieldValue(t, entries[i].field), blanks[i]);
  }
  if (any) flush();
  t.commit();
  // The temporary index goes with a fresh open of the file for the run.
  if (!key.empty()) {
    t.setOrder(order);
    RunHold h;
    releaseForRun(rt, h);
    reopenForRun(rt, h);
    ::unlink(tmp.c_str());
  }
  frame::ui(rt).restoreBottom();
  return true;
}

}  // namespace

void registerFisFunctions(Runtime& rt) {
  rt.registerFunction("FIS_STERGERE", [](Runtime& rt, Args&) {
    fisStergere(rt);
    return logical(true);
  });
  rt.registerFunction("FIS_TOTAL", [](Runtime& rt, Args& a) { return logical(fisTotal(rt, a[0])); });
  rt.registerFunction("FIS_CENTRALIZARE", [](Runtime& rt, Args& a) {
    xCentralizare(rt, selectedCode(rt), listNumber(a[0]));
    return logical(true);
  });
  rt.registerFunction("FIS_REORG", [](Runtime& rt, Args&) {
    zapPack(rt, false);
    return logical(true);
  });
  rt.registerFunction("FIS_ZSTERGERE", [](Runtime& rt, Args&) {
    zapPack(rt, true);
    return logical(true);
  });
  rt.registerFunction("FIS_CORECTIE", [](Runtime& rt, Args&) {
    if (selectedCode(rt).rfind("T", 0) != 0) frame::showError(rt, "Tip fisier eronat");
    return logical(true);
  });
}

}  // namespace userfiles
