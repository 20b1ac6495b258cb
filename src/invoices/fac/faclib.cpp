// Output-document routines other screens share: the amount still to
// collect, the record checks and the walk over a partner's unpaid invoices.
#include <algorithm>
#include <cmath>

#include "xbase/numfmt.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/fac/fac.h"
#include "partners/cf.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::num;
using xb::make::str;

namespace {

using xb::round2;

// A table of the catalogue, opened for the look-up when the caller has it closed.
dbf::Table* tableOf(Runtime& rt, frame::OpenTables& tables, const char* alias, int* slot = nullptr) {
  // Null means that the table was neither open nor could be opened. The caller's OpenTables does
  // the opening, so the pointer should not be kept beyond that object.
  xdb::Area* a = frame::areaOf(rt, alias);
  if (!a) {
    if (!tables.tryUse(alias, "S")) return nullptr;
    a = frame::areaOf(rt, alias);
  }
  if (slot) *slot = a ? a->number : 0;
  return a ? a->table.get() : nullptr;
}

// Looks a code up in the given order and puts the table's former order back. Nothing here puts the
// record position back. The version is NB_UPD of the record found, and 0 when the search fails or
// the table is unavailable.
bool seekOn(Runtime& rt, const char* alias, int order, const std::string& key, int* version) {
  frame::OpenTables tables(rt);
  int slot = 0;
  dbf::Table* t = tableOf(rt, tables, alias, &slot);
  if (!t) {
    if (version) *version = 0;
    return false;
  }
  const size_t before = t->order();
  const bool found = frame::seekCodeOn(rt, *t, order, key, frame::slot(rt, slot).userName);
  t->setOrder(before);
  if (version) *version = found && !t->eof() ? int(frame::fieldNumber(*t, "NB_UPD")) : 0;
  return found;
}

}  // namespace

// Two blanks stand for no slot, no table, no record or no such field. To tell these from a real
// value use found, which is set as soon as the record exists, even when field is null or unknown.
std::string c5Field(Runtime& rt, const std::string& key, const char* field, bool* found) {
  if (found) *found = false;
  if (frame::slotOf(rt, "c5") <= 0) return "  ";
  frame::OpenTables tables(rt);
  dbf::Table* t = tableOf(rt, tables, "c5");
  if (!t) return "  ";
  const uint32_t rec = t->recno();
  const size_t order = t->order();
  if (t->indexCount() >= 1) t->setOrder(1);
  std::string out = "  ";
  if (t->seek(key, false) && !t->deleted()) {
    if (found) *found = true;
    const int f = field ? t->fieldIndex(field) : -1;
    if (f >= 0) out = t->getString(size_t(f));
  }
  t->setOrder(order);
  t->goTo(rec);
  return out;
}

// Narrows tjur to the application's undeleted journals for as long as this object lives. The
// earlier filter is saved first, as text and block, for the destructor. With a prefix "MV" the
// condition also demands LEFT(NRJUR,2)=='MV'. If tjur is not open nothing is changed.
ApplicationJournals::ApplicationJournals(Runtime& rt, const std::string& prefix) : rt_(rt) {
  auto& areas = xdb::workAreas(rt);
  xdb::Area* j = frame::areaOf(rt, "tjur");
  if (!j) return;
  area_ = j->number;
  text_ = j->filterText;
  block_ = j->filterBlock;
  const std::string app = xb::make::textOf(rt.getVarOr("Z_APPLCODE"));
  std::string cond = "'" + app + "' $ APLIC .AND. !DELETED()";
  if (!prefix.empty())
    cond += " .AND. LEFT(NRJUR," + std::to_string(prefix.size()) + ")=='" + prefix + "'";
  areas.setFilter(*j, frame::block(rt, "{|| " + cond + "}"), cond);
}

ApplicationJournals::~ApplicationJournals() {
  if (!area_) return;
  auto& areas = xdb::workAreas(rt_);
  // The area is looked up again by number, since it may have been closed meanwhile; then there is
  // no filter to restore.
  xdb::Area* j = areas.area(area_);
  if (!j) return;
  if (text_.empty())
    areas.clearFilter(*j);
  else
    areas.setFilter(*j, block_, text_);
}

// Gives 5 March 2024 as "2024.03.05", so that text order equals date order in index keys. Date 0
// gives ten blanks, the same width, which sort before any real date.
std::string dateKey(int64_t d) {
  if (!d) return std::string(10, ' ');
  const std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// Reads CODL and STARE from the table's current record, so the caller must be positioned on the
// document. With total 100 and collected 30, an owed document gives 70 and any other gives -30.
double facRest(dbf::Table& t, double total, double collected) {
  const bool owed = frame::fieldText(t, "CODL").find('F') != std::string::npos &&
                    frame::fieldText(t, "STARE").find_first_of("VP") != std::string::npos;
  return owed ? round2(total - collected) : round2(0 - collected);
}

bool vfFac(Runtime& rt, const std::string& key, int order, std::string* name, int* version) {
  if (name) name->clear();
  return seekOn(rt, "fac", order, key, version);
}

bool vfFacr(Runtime& rt, const std::string& key, std::string* name, int* version) {
  if (name) name->clear();
  return seekOn(rt, "facr", 1, key, version);
}

// An error, a value that is not a number or a negative one all become 0, which unpaidInvoices
// takes as no limit.
int unpaidLimit(Runtime& rt) {
  std::string error;
  Value v = partners::coFct(rt, str("NRFAC_INC_F2"), Value(), Value(), &error);
  return error.empty() && v.isNumber() ? std::max(0, int(v.asNumber())) : 0;
}

// Walks the partner's documents backwards, so the rows come out newest first. The table's order
// and position are restored at the end; an until of 0 means no date limit.
std::vector<UnpaidInvoice> unpaidInvoices(Runtime& rt, dbf::Table& t, const std::string& type,
                                          const std::string& code, int limit, int64_t until) {
  (void)rt;
  std::vector<UnpaidInvoice> out;
  if (t.indexCount() < 3) return out;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  t.setOrder(3);
  // Type and code are padded to the index widths, 1 and 7, because the key comparison below ends
  // the walk at the first other partner.
  const std::string partner = frame::padded(xb::trimmed(type), 1) + "-" + frame::padded(xb::trimmed(code), 7);
  // The partner's last document (dated on or before the date): just before the next key.
  t.seek(partner + (until ? dateKey(until + 1) : std::string("\x7f")), true);
  if (t.eof()) t.goBottom(); else t.skip(-1);
  const int inc = t.fieldIndex("INCCURS");
  int quiet = 0;
  for (; !t.bof() && !t.eof(); t.skip(-1)) {
    if (t.deleted()) continue;
    if (t.currentKey().compare(0, partner.size(), partner) != 0) break;
    if (frame::fieldText(t, "NRJUR") != "MVF  ") continue;
    if (frame::fieldText(t, "STARE").find_first_of("VP") == std::string::npos || frame::fieldText(t, "CODL").find('F') == std::string::npos)
      continue;
    // An invoice of 1000 revalued by 20 with 600 settled leaves 420. A negative remainder is also
    // kept as a row.
    const double amount = round2(frame::fieldNumber(t, "VALINC") + frame::fieldNumber(t, "VALREV") - frame::fieldNumber(t, "VALPLA"));
    if (amount == 0) {
      // The limit counts settled invoices in a row, and an open one resets the count. With limit
      // 3, the third consecutive settled invoice ends the walk, so older open ones behind it are
      // not reached.
      if (limit && ++quiet >= limit) break;
      continue;
    }
    quiet = 0;
    out.push_back({frame::fieldText(t, "TIP"), frame::fieldText(t, "NRFAC"), frame::fieldDate(t, "DATAFAC"), frame::fieldDate(t, "DSCAD"), amount,
                   inc >= 0 ? t.getNumber(size_t(inc)) : 0});
  }
  t.setOrder(order);
  t.goTo(rec);
  return out;
}

UnpaidSum sumUnpaid(const std::vector<UnpaidInvoice>& rows, int64_t reference) {
  UnpaidSum s;
  for (const UnpaidInvoice& r : rows) {
    s.total = round2(s.total + r.amount);
    s.collecting = round2(s.collecting + r.collecting);
    // An invoice due on the reference day itself is not overdue, and one without a due date never
    // is.
    if (r.due && r.due < reference) {
      s.overdue = round2(s.overdue + r.amount);
      // Negative remainders reduce the overdue sum but do not affect the days, which are those of
      // the oldest overdue positive amount.
      if (r.amount > 0) s.days = std::max(s.days, int(reference - r.due));
    }
  }
  return s;
}

void registerFacLib(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("FAC_REST", [](Runtime& rt, xb::Args& a) {
    xdb::Area* t = frame::areaOf(rt, "fac");
    const double v = a[0].isNumber() ? a[0].asNumber() : 0, p = a[1].isNumber() ? a[1].asNumber() : 0;
    // Without an open fac there is no document to judge, so the result is what facRest gives for
    // one that is not owed.
    if (!t) return Value::number(round2(-p), 12, 2);
    return Value::number(facRest(*t->table, v, p), 12, 2);
  });
  for (auto [name, order] : {std::pair{"VF_FAC", 1}, {"VF_FAC5", 5}}) {
    // Copied to a plain variable because a lambda cannot capture a structured binding before
    // C++20.
    const int o = order;
    reg(name, [o](Runtime& rt, xb::Args& a) {
      std::string description;
      int version = 0;
      const bool found = vfFac(rt, a.str(0), o, &description, &version);
      if (a.isRef(1)) a.set(1, str(description));
      if (a.isRef(2)) a.set(2, num(version));
      return Value::logical(found);
    });
  }
  reg("FAC_C5", [](Runtime& rt, xb::Args& a) {
    // The caller's work area is selected again after the look-up, whatever area that leaves
    // current.
    const int caller = xdb::workAreas(rt).currentArea();
    const std::string v = c5Field(rt, a.str(0), a.str(1).c_str());
    xdb::workAreas(rt).selectArea(caller);
    return str(v);
  });
  reg("VF_FACR", [](Runtime& rt, xb::Args& a) {
    std::string description;
    int version = 0;
    const bool found = vfFacr(rt, a.str(0), &description, &version);
    if (a.isRef(1)) a.set(1, str(description));
    if (a.isRef(2)) a.set(2, num(version));
    return Value::logical(found);
  });
  reg("XF_SUMNEINC", [](Runtime& rt, xb::Args& a) {
    // The by-reference results are zeroed first, so the early returns below leave no old values in
    // the caller's variables.
    for (size_t i = 1; i <= 4; ++i)
      if (a.isRef(i)) a.set(i, i == 3 ? num(0) : Value::number(0, 12, 2));
    frame::OpenTables tables(rt);
    dbf::Table* t = tableOf(rt, tables, "fac");
    if (!t) return Value::number(0, 12, 2);
    std::string type, code;
    int64_t at = a[5].isDate() ? a[5].asDate() : 0;
    const std::string ref(xb::alltrim(a.str(0)));
    if (ref.empty()) {
      // The current document's partner, at its date unless one is given.
      if (t->eof()) return Value::number(0, 12, 2);
      type = xb::alltrim(frame::fieldText(*t, "TIPBENEF"));
      code = xb::alltrim(frame::fieldText(*t, "CODBENEF"));
      if (!at) at = frame::fieldDate(*t, "DATAFAC");
    } else {
      type = ref.substr(0, 1);
      // Accepts the partner with or without the dash: "F-0000123" and "F0000123" both give type F
      // and code 0000123. A single letter gives an empty code.
      code = ref.substr(ref.size() > 1 && ref[1] == '-' ? 2 : 1);
    }
    // Without a date the invoices are not limited, and lateness is measured against the current
    // working date.
    const int64_t reference = at ? at : shell::dataCurenta(rt);
    const UnpaidSum s = sumUnpaid(unpaidInvoices(rt, *t, type, code, unpaidLimit(rt), at), reference);
    if (a.isRef(1)) a.set(1, Value::number(s.total, 12, 2));
    if (a.isRef(2)) a.set(2, Value::number(s.overdue, 12, 2));
    if (a.isRef(3)) a.set(3, num(s.days));
    if (a.isRef(4)) a.set(4, Value::number(s.collecting, 12, 2));
    return Value::number(s.total, 12, 2);
  });
}

}  // namespace invoices
