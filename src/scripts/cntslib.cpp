/*
 * Looks up rows of the CNTS table for a stock location and goods group, straight from the work
 * area open under that alias; without one the look-ups report not found. The account look-up puts
 * the table's order and record back when it returns, while the code check leaves the table on the
 * row it found. Both are also registered as functions that write their answers into the caller's
 * arguments.
 */
#include "frame/fields.h"
#include "frame/records.h"
#include "scripts/cnts.h"

#include <algorithm>

#include "frame/entity.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "scripts/tdoclib.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts {

namespace {

dbf::Table* cntsTable(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  const int n = w.areaOfAlias("CNTS");
  xdb::Area* a = n > 0 ? w.area(n) : nullptr;
  if (!a) return nullptr;
  w.prepare(*a);
  return a->table.get();
}

// Puts order and record back on each way out of the look-up, the order first, so that the last
// move is to the saved record.
struct KeepPlace {
  dbf::Table& t;
  size_t order;
  uint32_t rec;
  explicit KeepPlace(dbf::Table& t) : t(t), order(t.order()), rec(t.recno()) {}
  ~KeepPlace() {
    t.setOrder(order);
    t.goTo(rec);
  }
};

}  // namespace

bool cntsGetCont(Runtime& rt, const std::string& location, const std::string& group, AccountSet* out) {
  *out = AccountSet{};
  dbf::Table* t = cntsTable(rt);
  if (!t) return false;
  KeepPlace keep(*t);
  const std::string gest = frame::padded(location.substr(0, std::min<size_t>(location.size(), 4)), 4);
  const std::string asked(xb::alltrim(group));
  auto take = [&] {
    if (t->deleted() || frame::Fields{*t}.str("GEST").substr(0, 4) != gest) return false;
    const std::string g(xb::alltrim(frame::Fields{*t}.str("GRUPA")));
    // With group "1203" asked, rows "", "12" and "1203" pass and "13" does not; a row's group
    // longer than the one asked fails the comparison too.
    if (!g.empty() && asked.compare(0, g.size(), g) != 0) return false;
    for (size_t i = 0; i < out->values.size(); ++i) out->values[i] = frame::Fields{*t}.str(AccountSet::kFields[i]);
    return true;
  };
  bool found = false;
  if (t->indexCount() >= 1) {
    t->setOrder(1);
    t->seek(gest, true);
    // take() stands first so that it runs for each row; the other way round the first match would
    // stop later, longer ones from replacing it.
    for (; !t->eof() && frame::Fields{*t}.str("GEST").substr(0, 4) == gest; t->skip(1)) found = take() || found;
  } else {
    // Without an index the rows are read in the key order all the same.
    std::vector<std::pair<std::string, uint32_t>> rows;
    for (uint32_t r = 1; r <= t->lastRec(); ++r) {
      t->goTo(r);
      if (frame::Fields{*t}.str("GEST").substr(0, 4) == gest) rows.push_back({frame::Fields{*t}.str("GRUPA"), r});
    }
    // Pairs sort by GRUPA and then by record number, so a blank group comes before "12" and "12"
    // before "1203".
    std::stable_sort(rows.begin(), rows.end());
    for (auto& [g, r] : rows) {
      t->goTo(r);
      found = take() || found;
    }
  }
  return found;
}

bool vfCnts(Runtime& rt, const std::string& key, int* version) {
  if (version) *version = 0;
  dbf::Table* t = cntsTable(rt);
  if (!t) return false;
  const std::string k = frame::padded(key, 10);
  bool found = false;
  if (t->order() == 0) {
    const uint32_t rec = t->recno();
    for (t->goTop(); !t->eof(); t->skip(1))
      if (!t->deleted() && frame::padded(frame::Fields{*t}.str("GEST"), 4) + frame::padded(frame::Fields{*t}.str("GRUPA"), 6) == k) {
        found = true;
        break;
      }
    // A miss returns to the caller's record; a hit stays on the matching row, where the version is
    // read below.
    if (!found) t->goTo(rec);
  } else {
    const size_t order = t->order();
    t->setOrder(1);
    const int slot = frame::slotOf(rt, "cnts");
    found = frame::seekCode(rt, *t, k, slot > 0 ? frame::slot(rt, slot).userName : "CNTS");
    t->setOrder(order);
  }
  if (found && version) *version = int(t->getNumber(size_t(t->fieldIndex("NB_UPD"))));
  return found;
}

void registerAccountFunctions(Runtime& rt) {
  rt.registerFunction("CNTS_GETCONT", [](Runtime& rt, xb::Args& a) {
    AccountSet s;
    const bool found = cntsGetCont(rt, a.str(0), a.str(1), &s);
    for (size_t i = 0; i < s.values.size(); ++i) a.set(2 + i, Value::string(s.values[i]));
    return Value::logical(found);
  });
  rt.registerFunction("VF_CNTS", [](Runtime& rt, xb::Args& a) {
    int version = 0;
    const bool found = vfCnts(rt, a.str(0), &version);
    a.set(2, Value::integer(version));
    return Value::logical(found);
  });
}

}  // namespace scripts
