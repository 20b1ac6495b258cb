// The unpaid lists' steps by name, for scripts that build their own lists:
// the work table and the three extractions of the receipts' parts into it.
#include "frame/frame.h"
#include "receipts/tran/tranlst.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

dbf::Table* openTranps(Runtime& rt) {
  auto& areas = xdb::workAreas(rt);
  const int n = areas.areaOfAlias("tplsc");
  xdb::Area* a = n > 0 ? areas.area(n) : nullptr;
  return a ? a->table.get() : nullptr;
}

// TMP_PLSC: the work table made anew and left open under "tplsc".
dbf::Table* tmpPlsc(Runtime& rt, size_t intervals, bool bySupplier) {
  std::unique_ptr<WorkTable> w = tranpsTable(rt, intervals, bySupplier);
  if (!w->ok()) {
    frame::showError(rt, kTranpsFailed);
    return nullptr;
  }
  w->release();
  return &w->table();
}

size_t intervalCount(Runtime& rt) {
  const Value v = shell::docs::funiCitInt(rt, "INT-NEPLA   ");
  return v.isArray() ? v.arrayPtr()->items.size() : 0;
}

// The rows written into the open work table (made when none is open).
Value extractInto(Runtime& rt, bool lei, int64_t at, bool overdue, bool quick) {
  dbf::Table* t = openTranps(rt);
  if (!t) t = tmpPlsc(rt, overdue ? intervalCount(rt) : 0, false);
  if (!t) return Value::integer(0);
  return Value::integer(double(extractUnpaid(rt, lei, at, overdue, quick, *t)));
}

int64_t dateArg(xb::Args& a, size_t i) { return a[i].isDate() ? a[i].asDate() : 0; }

}  // namespace

void registerTranListSteps(Runtime& rt) {
  // TMP_PLSC([intervals], [by supplier]): .F. when it cannot be made.
  rt.registerFunction("TMP_PLSC", [](Runtime& rt, xb::Args& a) {
    const size_t n = a[0].isNumber() && a[0].asNumber() > 0 ? size_t(a[0].asNumber()) : 0;
    return Value::logical(tmpPlsc(rt, n, a.logical(1, false)) != nullptr);
  });
  // TRAN_1NEPSKP(lei): unpaid from the amounts stored on the receipts.
  rt.registerFunction("TRAN_1NEPSKP", [](Runtime& rt, xb::Args& a) {
    return extractInto(rt, a.logical(0, true), 0, false, false);
  });
  // TRAN_2NEPSKP(lei, date): unpaid as at the date, from the payments.
  rt.registerFunction("TRAN_2NEPSKP", [](Runtime& rt, xb::Args& a) {
    return extractInto(rt, a.logical(0, true), dateArg(a, 1), false, false);
  });
  // TRAN_2SCASKP(lei, date, type): overdue at the date with the ageing
  // buckets; type "2" from the stored amounts.
  rt.registerFunction("TRAN_2SCASKP", [](Runtime& rt, xb::Args& a) {
    int64_t at = dateArg(a, 1);
    if (!at) at = shell::dataCurenta(rt);
    return extractInto(rt, a.logical(0, true), at, true, xb::alltrim(a.str(2, "1")) == "2");
  });
}

}  // namespace receipts
