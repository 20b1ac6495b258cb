// FIS_ADAUGARE: the current user file filled from another user file, field
// by field of the same suffix and kind, matched on the current file's key or
// reusing the records a condition names.
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "userfiles/formulas.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/ops.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;

namespace {

// Field positions paired once for the two tables, so copying a record needs no look-up by name.
struct Pair {
  size_t to, from;
};

// Argument 0 names the source file, argument 1 a condition on its records and argument 2 the mode.
// A blank mode overwrites matched records and appends the rest, "T" appends only the unmatched
// ones, and any other text is a condition choosing the records of the current file to overwrite.
Value fisAdaugare(Runtime& rt, Args& a) {
  const std::string self = selectedCode(rt);
  const std::string code = xb::upper(xb::trimmed(a.str(0)));
  if (code.empty() || code == self) return logical(false);
  if (salFindex(rt, code) <= 0) {
    frame::showError(rt, "Referinta incorecta: \"" + code + "\"");
    return logical(false);
  }
  auto& areas = xdb::workAreas(rt);
  xdb::Area* cur = areas.area(slotArea(rt, selectedSlot(rt)));
  if (!cur) return logical(false);
  const Value mine = fieldList(rt);
  Value theirs;
  {
    // fieldList() is given no file and reads the selected one, so the source has to be selected
    // while its list is fetched.
    SlotScope scope(rt);
    scope.select(code);
    theirs = fieldList(rt);
  }
  frame::OpenTables tables(rt);
  const int srcArea = slotArea(rt, salFindex(rt, code));
  if (srcArea <= 0 || (!areas.area(srcArea) && !tables.tryUse(xb::lower(code), "S"))) return logical(false);
  xdb::Area& src = *areas.area(srcArea);
  dbf::Table& t = *cur->table;
  dbf::Table& s = *src.table;
  std::vector<Pair> pairs;
  for (const Value& d : frame::itemsOf(mine)) {
    if (!descOpen(d)) continue;
    // The first two characters are the file's code: for AB01 here and a source CD, the field
    // looked for is CD01.
    const std::string other = code + descCode(d).substr(2);
    for (const Value& o : frame::itemsOf(theirs))
      if (descCode(o) == other && descOpen(o) && descKind(o) == descKind(d)) {
        const int to = t.fieldIndex(cmpsFld(descCode(d))), from = s.fieldIndex(cmpsFld(other));
        if (to >= 0 && from >= 0) pairs.push_back({size_t(to), size_t(from)});
      }
  }
  std::string condText(xb::alltrim(a.str(1)));
  SlotScope scope(rt);
  // The condition is about the source's records, so its names are translated and compiled with the
  // source selected. A blank one becomes .T. and accepts them all.
  scope.select(code);
  auto cond = rt.compile(condText.empty() ? ".T." : storedNames(rt, condText));
  scope.select(self);
  const std::string mode(xb::alltrim(a.str(2)));
  const size_t order = t.order();
  const int version = t.fieldIndex("NB_UPD");
  auto copy = [&] {
    for (const Pair& p : pairs) xdb::putFieldValue(rt, t, p.to, xdb::fieldValue(s, p.from));
    if (version >= 0) t.putNumber(size_t(version), frame::nextNbUpd(t.getNumber(size_t(version))));
  };
  // A table open exclusively or already locked needs no new lock; otherwise nothing is copied
  // unless the lock is obtained.
  if (t.shared() && !t.tableLocked() && !areas.inArea(cur->number, [&] { return frame::filLock(rt, Value()); }))
    return logical(false);
  areas.prepare(src);
  if (mode.empty() || mode == "T") {
    // The current file's key, written in the source's fields.
    const std::string key = xb::alltrim(frame::slot(rt, cur->number).key).empty()
                                ? std::string()
                                : [&] {
                                    std::string k = frame::slot(rt, cur->number).key;
                                    const std::string from = "S" + self, to = "S" + code;
                                    // With self AB and code CD, SAB01+SAB02 becomes SCD01+SCD02.
                                    // The search resumes after the text just put in, so a
                                    // replacement is not searched again.
                                    for (size_t p = k.find(from); p != std::string::npos; p = k.find(from, p + to.size()))
                                      k.replace(p, from.size(), to);
                                    return k;
                                  }();
    // With no key there is no seek: found stays false and accepted source records are appended.
    auto keyExpr = key.empty() ? nullptr : rt.compile(key);
    if (t.indexCount() >= 1) t.setOrder(1);
    for (s.goTop(); !s.eof(); s.skip(1)) {
      if (!xb::truth(rt, evalIn(rt, srcArea, *cond), "FIS_ADAUGARE")) continue;
      bool found = false;
      if (keyExpr) found = t.seek(areas.seekKey(*cur, evalIn(rt, srcArea, *keyExpr)));
      if (!found) {
        if (!t.appendBlank()) break;
        copy();
      } else if (mode != "T") {
        copy();
      }
    }
  } else {
    auto reuse = rt.compile(storedNames(rt, mode));
    // Record numbers are gathered before any copying, because a copied record may start or stop
    // meeting the condition.
    std::vector<uint32_t> free;
    t.setOrder(0);
    areas.prepare(*cur);
    for (t.goTop(); !t.eof(); t.skip(1))
      if (xb::truth(rt, evalIn(rt, cur->number, *reuse), "FIS_ADAUGARE")) free.push_back(t.recno());
    size_t next = 0;
    for (s.goTop(); !s.eof(); s.skip(1)) {
      if (!xb::truth(rt, evalIn(rt, srcArea, *cond), "FIS_ADAUGARE")) continue;
      // With three reusable records and five accepted source records, three are overwritten and
      // two appended; with two accepted, the loop below deletes the third.
      if (next < free.size())
        t.goTo(free[next++]);
      else if (!t.appendBlank())
        break;
      copy();
    }
    for (; next < free.size(); ++next) {
      t.goTo(free[next]);
      t.deleteRecord();
    }
  }
  t.commit();
  t.setOrder(order);
  t.goBottom();
  return logical(true);
}

}  // namespace

void registerFisFill(Runtime& rt) { rt.registerFunction("FIS_ADAUGARE", fisAdaugare); }

}  // namespace userfiles
