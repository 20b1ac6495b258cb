/*
 * Helpers that take a formula function from a file code or an expression text to an open table, a
 * record or a value. Evaluation goes through evalIn(), which selects the area for the one
 * expression, and findRecord() builds on it to test conditions or obtain a key. Bad parameters and
 * formulas end the program through zEnd(), while a failed open, search or lock is reported by a
 * null or false result. releaseForRun() fills the RunHold that reopenForRun() needs, so the two
 * are called in that order.
 */
#include "userfiles/fnlib.h"

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filterlift.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "userfiles/slots.h"
#include "xbase/text.h"

namespace userfiles {

int namedArea(Runtime& rt, const std::string& code) {
  const int n = frame::slotOf(rt, xb::lower(xb::trimmed(code)));
  if (n <= 0) frame::zEnd(rt, 1, "fisier inexistent " + code);
  return n;
}

xdb::Area* openNamed(Runtime& rt, const std::string& code, bool exclusive) {
  auto& areas = xdb::workAreas(rt);
  const int n = namedArea(rt, code);
  // A table that is already open is returned as it stands; the exclusive argument matters only for
  // a fresh open.
  if (xdb::Area* a = areas.area(n)) return a;
  const int caller = areas.currentArea();
  const bool ok = frame::useAlias(rt, Value::string(xb::lower(xb::trimmed(code))), Value(),
                                  exclusive ? "EW" : "S", Value());
  // The caller's area is selected again whether or not the open succeeded.
  areas.selectArea(caller);
  return ok ? areas.area(n) : nullptr;
}

std::shared_ptr<xb::CompiledExpr> compileOrEnd(Runtime& rt, const Value& text, const std::string& message) {
  if (!text.isString()) frame::zEnd(rt, 1, message);
  try {
    return rt.compile(text.asString());
  } catch (const xb::XbError&) {
    frame::zEnd(rt, 1, message);
  }
}

Value evalIn(Runtime& rt, int area, const xb::CompiledExpr& e) {
  return xdb::workAreas(rt).inArea(area, [&] { return rt.eval(e); });
}

bool findRecord(Runtime& rt, xdb::Area& a, const Value& keyOrCondition, const std::string& message) {
  auto& areas = xdb::workAreas(rt);
  auto e = compileOrEnd(rt, keyOrCondition, message);
  // The type of the result decides what the text was: a logical value makes it a condition, a
  // string, number or date is a key to seek, and anything else ends the program.
  const Value v = evalIn(rt, a.number, *e);
  dbf::Table& t = *a.table;
  areas.prepare(a);
  if (v.isLogical()) {
    auto holds = [&] { return xb::truth(rt, evalIn(rt, a.number, *e), "EXT"); };
    // The current record is tried first, so a table already standing on a suitable record does not
    // move, even when an earlier one also matches.
    if (!t.eof() && holds()) return true;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (holds()) return true;
    return false;
  }
  const frame::Slot s = frame::slot(rt, a.number);
  if (!(v.isString() || v.isNumber() || v.isDate()) || xb::alltrim(s.key).empty() || t.indexCount() < 1)
    frame::zEnd(rt, 1, "cheie eronata sau fisier extern fara index !");
  // An exact look-up whatever SOFTSEEK says: not found is the end record.
  const frame::ExactSeek exact(rt);
  const size_t order = t.order();
  // The key is sought in the first order; the caller's order is put back below, found or not.
  t.setOrder(1);
  const bool found = areas.inArea(a.number, [&] { return frame::seekCode(rt, t, areas.seekKey(a, v), s.userName); });
  // One past the last record is the end record: with 40 records, the table goes to 41.
  if (!found) t.goTo(t.lastRec() + 1);
  t.setOrder(order);
  return found;
}

std::vector<Assignment> assignments(Runtime& rt, Args& a, size_t first, const std::string& message) {
  std::vector<Assignment> out;
  auto one = [&](const Value& target, const Value& expr) {
    if (!(target.isNil() || target.isString())) frame::zEnd(rt, 1, message);
    Assignment as;
    as.target = xb::trimmed(target);
    // Text is always taken as an expression, so a literal needs its own quotes inside it: 'X' in
    // quotes gives X, a bare X is evaluated as a name.
    if (expr.isString()) {
      try {
        as.compiled = rt.compile(expr.asString());
      } catch (const xb::XbError&) {
        frame::zEnd(rt, 1, message);
      }
    } else {
      as.value = expr;
    }
    out.push_back(std::move(as));
  };
  const Value& list = a[first];
  if (list.isArray()) {
    for (const Value& p : frame::itemsOf(list)) {
      if (!p.isArray() || frame::itemsOf(p).size() < 2) frame::zEnd(rt, 1, message);
      one(frame::element(p, 1), frame::element(p, 2));
    }
    return out;
  }
  // In the two-argument form the expression is required: with first at 1, at least three arguments
  // must have been passed.
  if (a.count() <= first + 1 || a[first + 1].isNil()) frame::zEnd(rt, 1, message);
  one(list, a[first + 1]);
  return out;
}

Value assignmentValue(Runtime& rt, const Assignment& as) {
  if (as.compiled) return rt.eval(*as.compiled);
  if (as.value.isBlock()) return rt.evalBlock(as.value);
  return as.value;
}

void writeNamedField(Runtime& rt, xdb::Area& a, const std::string& field, const Value& v) {
  const int f = a.table->fieldIndex(field);
  if (f < 0) frame::zEnd(rt, 1, "Cimpul " + field + " nu exista in fisierul " + frame::slot(rt, a.number).name);
  // fieldIndex() counts from 0 and fieldPut() from 1.
  xdb::workAreas(rt).fieldPut(a.number, f + 1, v);
}

bool emptyTable(Runtime& rt, xdb::Area& a) {
  auto& areas = xdb::workAreas(rt);
  dbf::Table& t = *a.table;
  if (!t.shared()) {
    const bool had = t.lastRec() > 0;
    t.zap();
    return had;
  }
  // A lock the caller already held is kept at the end; only one taken here is released. When the
  // lock is refused the result is false, the same as for an empty table.
  const bool held = t.tableLocked();
  if (!held && !areas.inArea(a.number, [&] { return frame::filLock(rt, Value()); })) return false;
  bool had = false;
  areas.prepare(a);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    t.deleteRecord();
    had = true;
  }
  t.commit();
  if (!held) t.unlockAll();
  return had;
}

bool releaseForRun(Runtime& rt, RunHold& h) {
  auto& areas = xdb::workAreas(rt);
  h.area = slotArea(rt, selectedSlot(rt));
  xdb::Area* a = areas.area(h.area);
  if (!a) return false;
  // Everything is read from the area before close(), since the table and its state are not
  // available afterwards.
  h.alias = xb::lower(selectedCode(rt));
  h.title = slotTitle(rt, selectedSlot(rt));
  h.shared = a->table->shared();
  h.locked = a->table->tableLocked();
  h.readOnly = a->table->readOnly();
  h.order = a->table->order();
  h.filterText = a->filterText;
  h.filterBlock = a->filterBlock;
  areas.close(h.area);
  return true;
}

void reopenForRun(Runtime& rt, const RunHold& h) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // Shared and read-only gives SR, exclusive and writable gives EW.
  const std::string mode = std::string(h.shared ? "S" : "E") + (h.readOnly ? "R" : "W");
  if (!frame::useAlias(rt, Value::string(h.alias), Value(), mode, Value()))
    frame::zEnd(rt, 1, "Fisierul " + h.title + " nu poate fi deschis !");
  xdb::Area* back = areas.area(h.area);
  if (h.locked) back->table->lockTable();
  // The file may come back with fewer indexes: a held order of 3 with two indexes now becomes 2.
  back->table->setOrder(std::min(h.order, back->table->indexCount()));
  if (!h.filterText.empty()) areas.setFilter(*back, h.filterBlock, h.filterText);
  areas.prepare(*back);
  back->table->goTop();
  areas.selectArea(caller);
}

}  // namespace userfiles
