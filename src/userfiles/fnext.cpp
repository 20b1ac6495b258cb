// Formula functions over other tables: read, write, test, append and
// delete records of a table named by code, sums and reads of an open one.
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "xbase/ops.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;
using xb::make::num;

namespace {

// The record lock a write needs in a shared table, taken when not held and
// released by the end of the scope.
struct WriteLock {
  dbf::Table& t;
  // True only for a lock this scope took itself; one the caller already held stays in place
  // afterwards.
  bool taken = false;
  WriteLock(Runtime& rt, xdb::Area& a) : t(*a.table) {
    // An exclusive table, a file lock or a lock already on this record permits the write. The
    // constructor reports no failure, so the caller must ask held() before writing.
    if (!t.shared() || t.tableLocked() || t.recordLocked(t.recno())) return;
    taken = xdb::workAreas(rt).inArea(a.number, [&] { return frame::recLock(rt, Value()); });
  }
  bool held() const { return !t.shared() || t.tableLocked() || t.recordLocked(t.recno()); }
  ~WriteLock() {
    // Committed before the unlock, so the next user to lock the record finds the new values. The
    // unlock uses the current record number: moving the table within the scope would leave the
    // first record locked.
    t.commit();
    if (taken) t.unlockRecord(t.recno());
  }
};

// The result of findRecord is not tested: without a match the expressions are still evaluated,
// where it left the table. The last value is returned, NIL for an empty list.
Value extCit(Runtime& rt, Args& a) {
  const std::string code = a.str(0);
  xdb::Area* area = openNamed(rt, code, false);
  if (!area) return Value();
  const auto list = assignments(rt, a, 2, "lista de parametri incorecta pentru functia ext_cit() !");
  findRecord(rt, *area, a[1], "parametru cheie/conditie din ext_cit() !");
  Value last;
  for (const Assignment& as : list) {
    // Evaluated with the other table selected; the target is set before the next value is worked
    // out, so a later expression can use it.
    last = xdb::workAreas(rt).inArea(area->number, [&] { return assignmentValue(rt, as); });
    if (!as.target.empty()) rt.setVar(as.target, last);
  }
  return last;
}

// Writes to one existing record; when none is found or the lock is refused, the result is false
// and nothing is written. The values are evaluated in the caller's area, unlike those of extCit.
Value extScr(Runtime& rt, Args& a) {
  xdb::Area* area = openNamed(rt, a.str(0), true);
  if (!area) return logical(false);
  const auto list = assignments(rt, a, 2, "lista de parametri incorecta pentru functia ext_scr() !");
  if (!findRecord(rt, *area, a[1], "parametru cheie/conditie din ext_scr() !")) return logical(false);
  WriteLock lock(rt, *area);
  if (!lock.held()) return logical(false);
  for (const Assignment& as : list) writeNamedField(rt, *area, as.target, assignmentValue(rt, as));
  return logical(true);
}

Value extExista(Runtime& rt, Args& a) {
  xdb::Area* area = openNamed(rt, a.str(0), false);
  if (!area) return logical(false);
  return logical(findRecord(rt, *area, a[1], "parametru cheie/conditie din ext_exista() !"));
}

Value extAdauga(Runtime& rt, Args& a) {
  xdb::Area* area = openNamed(rt, a.str(0), true);
  if (!area) return logical(false);
  const auto list = assignments(rt, a, 1, "lista de parametri incorecta pentru functia ext_adauga() !");
  // The values come from the caller's record, before the append moves anything.
  std::vector<Value> values;
  for (const Assignment& as : list) values.push_back(assignmentValue(rt, as));
  auto& areas = xdb::workAreas(rt);
  if (!areas.inArea(area->number, [&] { return frame::addRec(rt, Value()); })) return logical(false);
  for (size_t i = 0; i < list.size(); ++i) writeNamedField(rt, *area, list[i].target, values[i]);
  area->table->commit();
  if (area->table->shared() && !area->table->tableLocked()) area->table->unlockRecord(area->table->recno());
  return logical(true);
}

// Without a second argument the table is emptied; a logical expression is tested on each record;
// another type of value is a key whose matching records go. On the last two paths true means at
// least one record was deleted.
Value extStergere(Runtime& rt, Args& a) {
  xdb::Area* area = openNamed(rt, a.str(0), true);
  if (!area) return logical(false);
  auto& areas = xdb::workAreas(rt);
  dbf::Table& t = *area->table;
  areas.prepare(*area);
  if (t.shared() && !t.tableLocked() && !areas.inArea(area->number, [&] { return frame::filLock(rt, Value()); }))
    return logical(false);
  bool deleted = false;
  auto drop = [&] {
    t.deleteRecord();
    deleted = true;
  };
  if (!a.has(1)) {
    deleted = emptyTable(rt, *area);
  } else {
    auto e = compileOrEnd(rt, a[1], "parametru cheie/conditie din ext_stergere() !");
    // This first evaluation, on the current record, only tells the type and, for a key, the value
    // to seek.
    const Value v = evalIn(rt, area->number, *e);
    if (v.isLogical()) {
      for (t.goTop(); !t.eof(); t.skip(1))
        if (xb::truth(rt, evalIn(rt, area->number, *e), "EXT_STERGERE")) drop();
    } else if (findRecord(rt, *area, a[1], "parametru cheie/conditie din ext_stergere() !")) {
      const std::string key = areas.seekKey(*area, v);
      const size_t order = t.order();
      t.setOrder(1);
      // Compared over the length of the key only, so "AB" deletes "AB01" and "AB02" and stops at
      // "AC01". Order 1 keeps such keys together, which lets the loop end at the first difference.
      while (!t.eof() && t.currentKey().compare(0, key.size(), key) == 0) {
        drop();
        t.skip(1);
      }
      t.setOrder(order);
    }
  }
  t.commit();
  t.unlockAll();
  return logical(deleted);
}

// The area of an open table named by code, 0 when not catalogued or not open.
int openArea(Runtime& rt, const std::string& code) {
  const int n = frame::slotOf(rt, xb::lower(xb::trimmed(code)));
  return n > 0 && xdb::workAreas(rt).area(n) ? n : 0;
}

std::shared_ptr<xb::CompiledExpr> conditionOf(Runtime& rt, const Value& v) {
  const std::string text = xb::trimmed(v);
  return rt.compile(text.empty() ? ".T." : text);
}

// A scan of the table of area n by a condition (blank: every record) and an
// expression; the table's record and order come back when it ends.
struct Scan {
  // Members are initialised in this declared order: t needs area, and keep needs t.
  xdb::Area& area;
  dbf::Table& t;
  std::shared_ptr<xb::CompiledExpr> cond, expr;
  frame::KeepPlace keep;
  Scan(Runtime& rt, int n, const Value& condition, const std::string& expression)
      : area(*xdb::workAreas(rt).area(n)), t(*area.table), cond(conditionOf(rt, condition)),
        expr(rt.compile(expression)), keep(t) {
    xdb::workAreas(rt).prepare(area);
  }
};

// With values 10, 20 and 5 and a condition that rejects the second, the sum is 15. A table that is
// not open gives 0, the same as one with no matching record.
Value cimpTotal(Runtime& rt, Args& a) {
  const int n = openArea(rt, a.str(0));
  if (n == 0) return num(0);
  Scan scan(rt, n, a[1], a.str(2));
  dbf::Table& t = scan.t;
  double sum = 0;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xb::truth(rt, evalIn(rt, n, *scan.cond), "CIMP_TOTAL")) sum += evalIn(rt, n, *scan.expr).asNumber();
  return num(sum);
}

Value cimpCit(Runtime& rt, Args& a) {
  const int n = openArea(rt, a.str(0));
  if (n == 0) return Value();
  Scan scan(rt, n, a[1], a.str(2));
  dbf::Table& t = scan.t;
  // With an index the first match is the first in key order 1; without one the current order
  // decides.
  if (t.indexCount() >= 1) t.setOrder(1);
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xb::truth(rt, evalIn(rt, n, *scan.cond), "CIMP_CIT")) return evalIn(rt, n, *scan.expr);
  // No match: the table goes past its last record and the expression is evaluated there, so the
  // caller gets its value instead of the NIL of a table that is not open.
  t.goTo(t.lastRec() + 1);
  return evalIn(rt, n, *scan.expr);
}

}  // namespace

void registerExtFunctions(Runtime& rt) {
  rt.registerFunction("EXT_CIT", extCit);
  rt.registerFunction("EXT_SCR", extScr);
  rt.registerFunction("EXT_EXISTA", extExista);
  rt.registerFunction("EXT_ADAUGA", extAdauga);
  rt.registerFunction("EXT_STERGERE", extStergere);
  rt.registerFunction("CIMP_TOTAL", cimpTotal);
  rt.registerFunction("CIMP_CIT", cimpCit);
}

}  // namespace userfiles
