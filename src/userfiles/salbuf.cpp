/*
 * Moves the fields of the selected user file between its table and script variables named by the
 * field codes. SalBuffer declares those variables, salInit blanks them, salRead fills them from
 * the current record and salWrite stores them back, while salCopy takes over chosen fields.
 * SAL_NB_UPD carries the record's version from the read to the write.
 */
#include "userfiles/salbuf.h"

#include "dbf/table.h"
#include "frame/frame.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/salcalc.h"
#include "userfiles/slots.h"
#include "userfiles/salutil.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;

namespace {

// Working names declared private without a value, so that assignments made while the buffer exists
// do not reach variables of the same name further out.
const char* const kScratch[] = {"SECT_NB_UPD", "SECT_DENUM", "GETN_SECT", "PER_NB_UPD", "GETN_PER", "GETV",
                                "Z_SAYGETLIST", "XM_1",      "XM_2",      "XM_3",       "XM_10"};

int columnOf(dbf::Table& t, const Value& d) { return t.fieldIndex(cmpsFld(descCode(d))); }

void missing(Runtime& rt, const Value& d) {
  frame::showError(rt, "Cimpul " + descCode(d) + " lipseste din fisier !");
}

}  // namespace

SalBuffer::SalBuffer(Runtime& rt) : frame_(rt) {
  for (const Value& d : frame::itemsOf(fieldList(rt))) rt.declarePrivate(descCode(d));
  rt.declarePrivate("SAL_NB_UPD", num(0));
  for (const char* v : kScratch) rt.declarePrivate(v);
}

// Null when the selected slot has no open area; the read, write and copy routines then do nothing.
dbf::Table* selectedTable(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  return a ? a->table.get() : nullptr;
}

Value blankOf(const Value& d) {
  const std::string k = descKind(d);
  // The stored width includes the decimal point and the decimals: width 8 with 2 decimals leaves 8
  // - 3 = 5 digits before the point, and width 8 without decimals leaves 8.
  if (k == "N") return Value::number(0, std::max(1, descWidth(d) - (descDecimals(d) ? descDecimals(d) + 1 : 0)),
                                     descDecimals(d));
  if (k == "D") return Value::date(0);
  if (k == "M") return str("");
  return str(std::string(size_t(std::max(0, descWidth(d))), ' '));
}

void salInit(Runtime& rt) {
  for (const Value& d : frame::itemsOf(fieldList(rt))) rt.setVar(descCode(d), blankOf(d));
  rt.setVar("SAL_NB_UPD", num(0));
  // Runs last, so that what it sets is not blanked again by the loop above.
  artInit(rt);
}

void salRead(Runtime& rt) {
  dbf::Table* t = selectedTable(rt);
  if (!t) return;
  const Value list = fieldList(rt);
  // Another station may write during the read. If the version was 7 before the fields and is 8
  // after them, the values may be mixed and are read again, up to 100 times. A missing column is
  // reported on the first pass alone.
  for (int tries = 0; tries < 100; ++tries) {
    t->goTo(t->recno());
    const int before = storedVersion(*t);
    for (const Value& d : frame::itemsOf(list)) {
      const int f = columnOf(*t, d);
      if (f < 0) {
        if (tries == 0) missing(rt, d);
        continue;
      }
      rt.setVar(descCode(d), t->eof() ? blankOf(d) : xdb::fieldValue(*t, size_t(f)));
    }
    rt.setVar("SAL_NB_UPD", num(before));
    t->goTo(t->recno());
    if (storedVersion(*t) == before) break;
  }
}

// Writes into the record the table stands on and appends none itself. The new version follows from
// the one in the buffer, which is updated too, so a second write counts on from it.
void salWrite(Runtime& rt) {
  dbf::Table* t = selectedTable(rt);
  if (!t) return;
  const int version = frame::nextNbUpd(rt.getVarOr("SAL_NB_UPD").isNumber() ? rt.getVar("SAL_NB_UPD").asNumber() : 0);
  if (const int f = t->fieldIndex("NB_UPD"); f >= 0) t->putNumber(size_t(f), version);
  rt.setVar("SAL_NB_UPD", num(version));
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    const int f = columnOf(*t, d);
    if (f < 0) {
      missing(rt, d);
      continue;
    }
    const Value v = rt.getVarOr(descCode(d));
    // A NIL variable leaves the stored value alone. An unchanged memo is skipped because rewriting
    // it can use up new blocks in the memo file.
    if (v.isNil()) continue;
    if (descKind(d) == "M" && v.isString() && t->getMemo(size_t(f)) == v.asString()) continue;
    xdb::putFieldValue(rt, *t, size_t(f), v);
  }
}

// Takes over the fields flagged 'C' for this window; other variables keep their values, and so
// does SAL_NB_UPD.
void salCopy(Runtime& rt, int window) {
  dbf::Table* t = selectedTable(rt);
  if (!t || t->eof()) return;
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    if (descFlag(d, fieldDesc::RecordWindows, window) != 'C') continue;
    const int f = columnOf(*t, d);
    if (f >= 0) rt.setVar(descCode(d), xdb::fieldValue(*t, size_t(f)));
  }
}

void registerBuffer(Runtime& rt) {
  rt.registerFunction("SAL_INIT", [](Runtime& rt, xb::Args&) {
    salInit(rt);
    return Value();
  });
  rt.registerFunction("SAL_READ", [](Runtime& rt, xb::Args&) {
    salRead(rt);
    return Value();
  });
  rt.registerFunction("SAL_WRITE", [](Runtime& rt, xb::Args&) {
    salWrite(rt);
    return Value();
  });
  rt.registerFunction("SAL_COPY", [](Runtime& rt, xb::Args& a) {
    salCopy(rt, int(a.integer(0)));
    return Value();
  });
}

}  // namespace userfiles
