// Formula functions that fill the current user file from another table, a
// text file or another user file, or copy its records into another table.
#include <fstream>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/fielddesc.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "userfiles/formulas.h"
#include "userfiles/salbuf.h"
#include "userfiles/slots.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;

namespace {

std::shared_ptr<xb::CompiledExpr> conditionOrEnd(Runtime& rt, const Value& v, const std::string& message) {
  if (v.isNil() || (v.isString() && xb::alltrim(v.asString()).empty())) return rt.compile(".T.");
  return compileOrEnd(rt, v, message);
}

// The records of the current file given again to the records that fill it:
// the deleted ones in natural order, recalled one by one, then new ones.
class Refill {
 public:
  // Without replace nothing is deleted, but next() still reuses records deleted earlier. With it,
  // an exclusive file may be zapped; otherwise the records are only marked, to be recalled later.
  // Construct it after the file is locked, since the old records go at once.
  Refill(dbf::Table& t, bool replace, bool zapAllowed) : t_(t) {
    if (!replace) return;
    t.setOrder(0);
    if (zapAllowed && !t.shared()) {
      t.zap();
      return;
    }
    // Deleted records must stay visible while the refill recalls them; finish() puts the run's
    // setting back.
    t.setDeletedHidden(false);
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) t.deleteRecord();
    t.commit();
  }
  // Positions the file on the next record to write.
  bool next() {
    for (; next_ <= t_.lastRec(); ++next_) {
      t_.goTo(next_);
      if (t_.deleted()) {
        t_.recall();
        // Stepped past before returning, so the next call does not look at this record again. With
        // records 2 and 3 of 3 deleted, the calls give 2, 3 and then a new record 4.
        ++next_;
        return true;
      }
    }
    // The append makes record lastRec + 1, so the search resumes after it: with 3 records, record
    // 4 is added and next_ becomes 5.
    next_ = t_.lastRec() + 2;
    return t_.appendBlank();
  }

 private:
  dbf::Table& t_;
  uint32_t next_ = 1;
};

struct CurrentFile {
  xdb::Area* a = nullptr;
  size_t order = 0;
};

CurrentFile currentFile(Runtime& rt) {
  CurrentFile c;
  c.a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  if (c.a) c.order = c.a->table->order();
  return c;
}

// The whole file locked for the filling (the run's lock when it holds one).
bool lockWhole(Runtime& rt, xdb::Area& a) {
  if (!a.table->shared() || a.table->tableLocked()) return true;
  return xdb::workAreas(rt).inArea(a.number, [&] { return frame::filLock(rt, Value()); });
}

void finish(Runtime& rt, CurrentFile& c, bool top) {
  dbf::Table& t = *c.a->table;
  // The deleted setting and the order come back before the move, so the file ends on the first or
  // last record as the run sees it.
  t.commit();
  t.setDeletedHidden(rt.settings.deleted);
  t.setOrder(c.order);
  if (top)
    t.goTop();
  else
    t.goBottom();
}

// For each source record that passes the condition the target record is positioned first; then
// salInit, the assignments and salWrite run in that order, so the assigned variables are set when
// the record is written.
Value extFisAdaugare(Runtime& rt, Args& a) {
  const int area = namedArea(rt, a.str(0));
  CurrentFile c = currentFile(rt);
  if (!c.a) return logical(false);
  auto cond = conditionOrEnd(rt, a[1], "parametru conditie din ext_fis_adaugare() !");
  const auto list = assignments(rt, a, 2, "lista de parametri incorecta pentru functia ext_fis_adaugare !");
  const bool replace = a[4].isLogical() ? a[4].asBool() : true;
  SalBuffer buffer(rt);
  auto& areas = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (!areas.area(area) && !tables.tryUse(xb::lower(xb::trimmed(a.str(0))), "S")) return logical(false);
  xdb::Area& src = *areas.area(area);
  // Locked once the source is open and before Refill deletes anything, so a failure up to here
  // leaves the records of the current file as they were.
  if (!lockWhole(rt, *c.a)) return logical(false);
  Refill refill(*c.a->table, replace, true);
  areas.prepare(src);
  for (src.table->goTop(); !src.table->eof(); src.table->skip(1)) {
    if (!xb::truth(rt, evalIn(rt, area, *cond), "EXT_FIS_ADAUGARE")) continue;
    // When no record can be had the filling stops, yet finish() still runs and the result is true.
    if (!areas.inArea(c.a->number, [&] { return refill.next(); })) break;
    salInit(rt);
    for (const Assignment& as : list) {
      const Value v = areas.inArea(area, [&] { return assignmentValue(rt, as); });
      if (!as.target.empty()) rt.setVar(as.target, v);
    }
    salWrite(rt);
  }
  finish(rt, c, true);
  return logical(true);
}

Value extFistAdaugare(Runtime& rt, Args& a) {
  const int area = namedArea(rt, a.str(0));
  CurrentFile c = currentFile(rt);
  if (!c.a) return logical(false);
  auto cond = conditionOrEnd(rt, a[1], "parametru conditie din ext_fisT_adaugare() !");
  const auto list = assignments(rt, a, 2, "lista de parametri incorecta pentru functia ext_fisT_adaugare !");
  const bool replace = a[4].isLogical() ? a[4].asBool() : true;
  if (!lockWhole(rt, *c.a)) return logical(false);
  std::string path = frame::slot(rt, area).name;
  if (frame::fileExt(path).empty()) path += ".TXT";
  std::ifstream in(xb::resolvePath(path), std::ios::binary);
  if (!in) return logical(false);
  SalBuffer buffer(rt);
  TextLine& line = textLine(rt);
  // Clears the flag on every way out of the function, an exception included.
  struct Active {
    TextLine& l;
    ~Active() { l.active = false; }
  } active{line};
  line.active = true;
  line.pos.reset();
  // No zap here, even for an exclusive file: the old records are marked deleted and recalled as
  // lines arrive.
  Refill refill(*c.a->table, replace, false);
  auto& areas = xdb::workAreas(rt);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty() && l.back() == '\x1a') l.pop_back();
    // An empty last line, such as what is left of a closing 0x1A, ends the reading without making
    // a record; an empty line in the middle still goes to the condition.
    if (l.empty() && in.peek() == EOF) break;
    line.line = l;
    // The condition and the values are evaluated without selecting another area, as their text
    // comes from the line just stored, not from a source table.
    if (!xb::truth(rt, rt.eval(*cond), "EXT_FIST_ADAUGARE")) continue;
    if (!areas.inArea(c.a->number, [&] { return refill.next(); })) break;
    salInit(rt);
    for (const Assignment& as : list) {
      const Value v = assignmentValue(rt, as);
      if (!as.target.empty()) rt.setVar(as.target, v);
    }
    salWrite(rt);
  }
  finish(rt, c, true);
  return logical(true);
}

Value extCopiere(Runtime& rt, Args& a) {
  CurrentFile c = currentFile(rt);
  if (!c.a) return logical(false);
  auto cond = conditionOrEnd(rt, a[1], "parametru conditie din ext_copiere() !");
  const auto list = assignments(rt, a, 2, "lista de parametri incorecta pentru functia ext_copiere() !");
  xdb::Area* other = openNamed(rt, a.str(0), true);
  if (!other) return logical(false);
  auto& areas = xdb::workAreas(rt);
  // Emptying the other table needs .T. or the number 1; otherwise the copies are added to its
  // records.
  const bool empty = (a[4].isLogical() && a[4].asBool()) || (a[4].isNumber() && a[4].asNumber() == 1);
  if (empty) emptyTable(rt, *other);
  dbf::Table& t = *c.a->table;
  const uint32_t rec = t.recno();
  SalBuffer buffer(rt);
  areas.prepare(*c.a);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    // Read before the condition is tested, so that it and the assignments can use this record's
    // buffer variables.
    salRead(rt);
    if (!xb::truth(rt, evalIn(rt, c.a->number, *cond), "EXT_COPIERE")) continue;
    std::vector<Value> values;
    for (const Assignment& as : list) values.push_back(assignmentValue(rt, as));
    if (!areas.inArea(other->number, [&] { return frame::addRec(rt, Value()); })) break;
    for (size_t i = 0; i < list.size(); ++i) writeNamedField(rt, *other, list[i].target, values[i]);
  }
  other->table->commit();
  if (other->table->shared()) other->table->unlockAll();
  t.goTo(rec);
  return logical(true);
}

}  // namespace

void registerFillFunctions(Runtime& rt) {
  rt.registerFunction("EXT_FIS_ADAUGARE", extFisAdaugare);
  rt.registerFunction("EXT_FIST_ADAUGARE", extFistAdaugare);
  rt.registerFunction("EXT_COPIERE", extCopiere);
}

}  // namespace userfiles
