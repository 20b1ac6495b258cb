// Receipt routines other screens share: the amount still to pay of a part,
// the provenance label, the record checks and the walk over a supplier's
// unpaid documents.
#include <algorithm>
#include <cmath>

#include "xbase/numfmt.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/cf.h"
#include "receipts/tran/tran.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using xb::make::num;
using xb::make::str;

namespace {

bool blank(const std::string& s) { return xb::alltrim(s).empty(); }
using xb::round2;

}  // namespace

// A zero base means there is no date and gives 0, so the constant alone never makes up a due date.
// Otherwise whole days are added: base day 1000 with a constant of 30 gives 1030.
int64_t supplierDueDate(Runtime& rt, int64_t base) {
  // Without the constant the document is due on its date.
  std::string error;
  const Value days = partners::coFct(rt, Value::string("SCADENTA-F"), Value(), Value(), &error);
  return base ? base + (days.isNumber() ? int64_t(days.asNumber()) : 0) : 0;
}

// The value counts when the receipt is payable (F in CODL, V in STARE) and the part has its
// supplier: an empty part needs no further test, V needs FURVAMA, C needs FURCHEL. Otherwise, an
// unknown letter included, what was paid comes back as a negative rest: value 100 and paid 30 give
// 70 when owed, -30 when not.
double tranRest(dbf::Table& t, double value, double paid, const std::string& part) {
  const bool payable = frame::fieldText(t, "CODL").find('F') != std::string::npos && frame::fieldText(t, "STARE").find('V') != std::string::npos;
  const std::string p(xb::alltrim(part));
  const bool owed = payable && (p.empty() || (p == "V" && !blank(frame::fieldText(t, "FURVAMA"))) ||
                                (p == "C" && !blank(frame::fieldText(t, "FURCHEL"))));
  return owed ? round2(value - paid) : round2(-paid);
}

// Does not test whether the receipt is payable; unpaidParts does that before calling. Any letter
// but V and C means the main part: VAL 100, VALREV 5 and PLA 40 leave 65.
double unpaidOf(dbf::Table& t, char part) {
  switch (part) {
    case 'V':
      return round2(frame::fieldNumber(t, "VALVAMA") - frame::fieldNumber(t, "PLAVAMA"));
    case 'C':
      return round2(frame::fieldNumber(t, "VALCHEL") - frame::fieldNumber(t, "PLACHEL"));
    default:
      return round2(frame::fieldNumber(t, "VAL") + frame::fieldNumber(t, "VALREV") - frame::fieldNumber(t, "PLA"));
  }
}

// Every answer is 12 characters wide, blanks for an unknown or empty type, so columns built on it
// keep their width. Only the first character counts, and it must be a capital.
std::string tranProv(const std::string& type) {
  const std::string t = type.empty() ? "" : type.substr(0, 1);
  if (t == "I") return "IMPORT      ";
  if (t == "C") return "INTERN      ";
  if (t == "P") return "PRODUCTIE   ";
  if (t == "S") return "SERVICI     ";
  return std::string(12, ' ');
}

bool vfTran(Runtime& rt, const std::string& key, int order, std::string* name, int* version) {
  xdb::Area* a = frame::areaOf(rt, "tran");
  frame::OpenTables tables(rt);
  if (!a) {
    if (!tables.tryUse("tran", "S")) return false;
    a = frame::areaOf(rt, "tran");
  }
  dbf::Table& t = *a->table;
  // The seek works under the asked order; the caller's order is put back, but the record is not,
  // as the fields below are read from the row found.
  const size_t before = t.order();
  const bool found = frame::seekCodeOn(rt, t, order, key, frame::slot(rt, a->number).userName);
  t.setOrder(before);
  if (version) *version = found && !t.eof() ? int(frame::fieldNumber(t, "NB_UPD")) : 0;
  if (name) *name = found && !t.eof() ? frame::fieldText(t, "FURNIZOR") : std::string();
  return found;
}

int unpaidLimit(Runtime& rt) {
  std::string error;
  Value v = partners::coFct(rt, str("NRFAC_PLA_F2"), Value(), Value(), &error);
  // An error, a value that is not a number or a negative one all become 0, which unpaidParts takes
  // as no limit.
  return error.empty() && v.isNumber() ? std::max(0, int(v.asNumber())) : 0;
}

std::vector<UnpaidPart> unpaidParts(Runtime& rt, dbf::Table& t, const std::string& type, const std::string& code,
                                    int limit, uint32_t from) {
  (void)rt;
  std::vector<UnpaidPart> out;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  // The walk runs backwards along the second index, from the given record or from the end, so the
  // parts come out last receipt first.
  if (t.indexCount() >= 2) t.setOrder(2);
  if (from)
    t.goTo(from);
  else
    t.goBottom();
  const std::string ty(xb::alltrim(type)), co(xb::alltrim(code));
  const bool firm = ty == "F";
  int quiet = 0;
  for (; !t.bof() && !t.eof(); t.skip(-1)) {
    if (t.deleted()) continue;
    // The three parts a receipt can owe, each with its own document and date fields. The supplier
    // of the main part is matched by type and code; V and C hold a code without a type, so they
    // can match only for type F.
    struct Part {
      char part;
      bool names;
      const char *document, *date, *due;
    } parts[] = {{' ', xb::trimmed(frame::fieldText(t, "TIPFURN")) == ty &&
                           xb::trimmed(frame::fieldText(t, "FURNIZOR")) == co,
                  "NRDOC", "DATADOC", "FDSCAD"},
                 {'V', firm && xb::trimmed(frame::fieldText(t, "FURVAMA")) == co, "NRVAMA", "DATAVAMA", "VDSCAD"},
                 {'C', firm && xb::trimmed(frame::fieldText(t, "FURCHEL")) == co, "NRCHEL", "DATACHEL", "CDSCAD"}};
    bool named = false;
    for (const Part& p : parts) named = named || p.names;
    if (!named) continue;
    const bool payable =
        frame::fieldText(t, "STARE").find('V') != std::string::npos && frame::fieldText(t, "CODL").find('F') != std::string::npos;
    if (!payable) continue;
    bool any = false;
    for (const Part& p : parts) {
      if (!p.names) continue;
      // Unpaid is what the lines show: the revaluation counts with the value.
      const double amount = unpaidOf(t, p.part);
      // The amount is already rounded to two decimals, so the exact test for zero holds. An
      // overpaid part is negative and stays in the list.
      if (amount == 0) continue;
      any = true;
      out.push_back({p.part, frame::fieldText(t, "NRTRAN"), frame::fieldText(t, p.document), frame::fieldDate(t, p.date), frame::fieldDate(t, p.due), amount,
                     frame::fieldText(t, "TIPDCM")});
    }
    // Counts payable receipts of this supplier in a row with nothing left to pay; other receipts
    // neither add nor reset. With a limit of 3 the walk ends at the third settled one running, and
    // any unpaid one starts the count again.
    quiet = any ? 0 : quiet + 1;
    if (limit && quiet >= limit) break;
  }
  t.setOrder(order);
  t.goTo(rec);
  return out;
}

UnpaidSum sumUnpaid(const std::vector<UnpaidPart>& parts, int64_t workDate, int64_t reference) {
  UnpaidSum s;
  for (const UnpaidPart& p : parts) {
    s.total = round2(s.total + p.amount);
    // Part C is measured against the reference date, the others against the work date. A part due
    // on that very day is not yet overdue, and one without a due date never is.
    const int64_t against = p.part == 'C' ? reference : workDate;
    if (p.due && p.due < against) {
      s.overdue = round2(s.overdue + p.amount);
      // Negative amounts lower the overdue sum but do not count for the delay. The result is the
      // longest delay: parts 10 and 25 days late give 25.
      if (p.amount > 0) s.days = std::max(s.days, int(against - p.due));
    }
  }
  return s;
}

void registerTranLib(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("TRAN_REST", [](Runtime& rt, xb::Args& a) {
    xdb::Area* t = frame::areaOf(rt, "tran");
    const double v = a[0].isNumber() ? a[0].asNumber() : 0, p = a[1].isNumber() ? a[1].asNumber() : 0;
    // With the receipts not open there is nothing to test, so the answer is the one tranRest gives
    // for a part not owed.
    if (!t) return Value::number(round2(-p), 12, 2);
    return Value::number(tranRest(*t->table, v, p, a[2].isString() ? a.str(2) : ""), 12, 2);
  });
  reg("TRAN_PROV", [](Runtime&, xb::Args& a) { return str(tranProv(a.str(0))); });
  for (auto [name, order] : {std::pair{"VF_TRAN", 1}, {"VF_TRAN5", 5}}) {
    // Copied to a plain variable because a structured binding cannot be captured by a lambda
    // before C++20.
    const int o = order;
    reg(name, [o](Runtime& rt, xb::Args& a) {
      std::string supplier;
      int version = 0;
      const bool found = vfTran(rt, a.str(0), o, &supplier, &version);
      if (a.isRef(1)) a.set(1, str(supplier));
      if (a.isRef(2)) a.set(2, num(version));
      return Value::logical(found);
    });
  }
}

}  // namespace receipts
