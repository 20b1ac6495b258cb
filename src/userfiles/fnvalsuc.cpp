// FIS_VALSUC: the records of the current user file that break a sequence
// rule against the record before them with the same key get a mark.
#include <unistd.h>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "services/common.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "userfiles/formulas.h"
#include "userfiles/salbuf.h"
#include "userfiles/salops.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;

namespace {

struct Comparison {
  std::shared_ptr<xb::CompiledExpr> rule, previous, current;
};

// The order whose key begins with the key expression, 0 when none does.
size_t orderStartingWith(const xdb::Area& a, const std::string& key) {
  for (size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i] && xb::upper(a.keys[i]->text).rfind(xb::upper(key), 0) == 0) return i + 1;
  return 0;
}

bool fisValsuc(Runtime& rt, Args& a) {
  const std::string message = "lista de parametri incorecta pentru functia fis_valsuc() !";
  auto& areas = xdb::workAreas(rt);
  xdb::Area* cur = areas.area(slotArea(rt, selectedSlot(rt)));
  if (!cur) return false;
  const auto key = compileOrEnd(rt, a[0], message);
  const std::string target = xb::upper(xb::trimmed(a.str(2)));
  if (!a[1].isArray() || target.empty()) frame::zEnd(rt, 1, message);
  SalBuffer buffer(rt);
  // The previous and current values meet in one expression through two privates.
  rt.declarePrivate("VS_ANT");
  rt.declarePrivate("VS_CUR");
  std::vector<Comparison> rules;
  for (const Value& c : frame::itemsOf(a[1])) {
    const auto parts = frame::itemsOf(c);
    if (!c.isArray() || parts.size() < 3 || !parts[0].isString()) frame::zEnd(rt, 1, message);
    rules.push_back({compileOrEnd(rt, Value::string("VS_ANT " + xb::trimmed(parts[0].asString()) + " VS_CUR"),
                                  message),
                     compileOrEnd(rt, parts[1], message), compileOrEnd(rt, parts[2], message)});
  }
  const Value mark = a[3];
  dbf::Table& t = *cur->table;
  // The marks are written under a lock of the whole file, the run's when it holds one.
  const bool ownLock = t.shared() && !t.tableLocked();
  if (ownLock && !areas.inArea(cur->number, [&] { return frame::filLock(rt, Value()); })) return false;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  const std::string stored = storedNames(rt, xb::trimmed(a.str(0)));
  const std::string tmp = services::tempDir(rt) + "MAN" + frame::statId() + ".NTX";
  size_t byKey = orderStartingWith(*cur, stored);
  const bool temporary = byKey == 0;
  if (temporary)
    areas.createIndex(*cur, tmp, stored, false);
  else
    t.setOrder(byKey);
  // The walk goes by record numbers: a mark may move a record in the order.
  std::vector<uint32_t> recs;
  areas.prepare(*cur);
  for (t.goTop(); !t.eof(); t.skip(1)) recs.push_back(t.recno());
  bool first = true;
  Value previousKey;
  std::vector<Value> previous(rules.size());
  for (uint32_t r : recs) {
    t.goTo(r);
    salRead(rt);
    const Value k = rt.eval(*key);
    bool broken = false;
    if (!first && xb::opExactEqual(rt, k, previousKey))
      for (size_t i = 0; i < rules.size() && !broken; ++i) {
        rt.setVar("VS_ANT", previous[i]);
        rt.setVar("VS_CUR", rt.eval(*rules[i].current));
        broken = !xb::truth(rt, rt.eval(*rules[i].rule), "FIS_VALSUC");
      }
    // The values the next record is compared with, before the mark changes any.
    for (size_t i = 0; i < rules.size(); ++i) previous[i] = rt.eval(*rules[i].previous);
    previousKey = k;
    first = false;
    rt.setVar(target, broken ? mark : Value::string(""));
    salWrite(rt);
  }
  t.commit();
  if (ownLock) t.unlockAll();
  t.setOrder(order);
  if (temporary) {
    // The temporary index goes with a fresh open of the file for the run.
    RunHold h;
    releaseForRun(rt, h);
    reopenForRun(rt, h);
    ::unlink(tmp.c_str());
    cur = areas.area(slotArea(rt, selectedSlot(rt)));
  }
  if (cur) cur->table->goTo(rec);
  return true;
}

}  // namespace

void registerFisSequence(Runtime& rt) {
  rt.registerFunction("FIS_VALSUC", [](Runtime& rt, Args& a) { return logical(fisValsuc(rt, a)); });
}

}  // namespace userfiles
