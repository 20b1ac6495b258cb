// The sums of validated receipts and payments that print forms and
// formulas call by name: a journal's total, and the total of a document
// split over several paid documents with the invoices it pays.
#include <cctype>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "payments/increp.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::str;

// A number of a split set: base + "/" + two digits; the base, or false.
bool splitBase(const std::string& number, std::string* base) {
  // "125/01" gives the base "125"; "125/1" and "125" are not members of a split set.
  const size_t n = number.size();
  // isdigit is undefined for negative values, which a plain char may hold for accented letters,
  // hence the casts.
  if (n < 3 || number[n - 3] != '/' || !std::isdigit((unsigned char)number[n - 2]) ||
      !std::isdigit((unsigned char)number[n - 1]))
    return false;
  if (base) *base = number.substr(0, n - 3);
  return true;
}

// An empty prefix matches every text, so a filter given as an empty string does not restrict
// anything.
bool beginsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

double xiSumaIp(Runtime& rt, const std::string& caller, const std::string& kind, const Value& journal,
                const Value& date, const Value& partner, const Value& document, int* count) {
  *count = 0;
  // Wrong parameters are faults of the calling formula.
  if (!journal.isString()) frame::zEnd(rt, 1, caller + "() -parametru eronat nrjur !");
  // NIL switches a filter off; any other wrong type ends the program with the caller's name in the
  // message.
  if (!date.isNil() && !date.isDate()) frame::zEnd(rt, 1, caller + "() -parametru eronat datafila !");
  if (!partner.isNil() && !partner.isString()) frame::zEnd(rt, 1, caller + "() -parametru eronat partener !");
  if (!document.isNil() && !document.isString()) frame::zEnd(rt, 1, caller + "() -parametru eronat nrdoc !");
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  const int caller_area = areas.currentArea();
  // A print form of an invoice may run without the journals open.
  frame::OpenTables tables(rt);
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t && (!tables.tryUse("inc", "S") || !(t = frame::tableOf(rt, "inc")))) return 0;
  KeepPlace keep(*t);
  Fields f{*t};
  // With the trailing blanks gone the code works as a prefix: "MIC" takes in the records of "MIC"
  // and of "MIC1".
  const std::string code(xb::rtrim(journal.asString()));
  // Dates are compared as text in the form the table stores them. day stays empty when no date is
  // given, which turns the filter off.
  const std::string day = date.isDate() ? xb::dtos(date.asDate()) : std::string();
  // The sum is kept in whole cents, so adding many amounts such as 0.10 builds up no binary error.
  int64_t total = 0;
  t->setOrder(1);
  if (t->seek(code, true))
    for (; !t->eof() && beginsWith(f.str("NRJUR"), code); t->skip(1)) {
      if (t->deleted() || f.str("STARE").find('V') == std::string::npos || f.str("TIPIP") != kind) continue;
      if (!day.empty() && t->getDate(size_t(t->fieldIndex("DATA"))) != day) continue;
      // The partner is given as type, dash and code and is matched from the left, so a type and
      // dash alone select all partners of that type. The document is matched likewise on number
      // followed by type.
      if (partner.isString() && !beginsWith(f.str("TIPPART") + "-" + f.str("PARTENER"), partner.asString())) continue;
      if (document.isString() && !beginsWith(f.str("NRFAC") + f.str("TIPFACT"), document.asString())) continue;
      total += cents(f.num("SUMA"));
      ++*count;
    }
  // Opening inc may have changed the selected area, and the calling form goes on in its own.
  areas.selectArea(caller_area);
  return lei(total);
}

bool xiSumaMultiIp(Runtime& rt, MultiSum& out) {
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  dbf::Table* t = frame::tableOf(rt, "inc");
  // The function works on the current record, so inc must be the selected area; anything else ends
  // the program.
  if (!t || areas.currentArea() != frame::slotOf(rt, "inc"))
    frame::zEnd(rt, 1, "xI_SumaMultiIP - fisierul activ nu este Incasari/Plati");
  out = MultiSum{};
  // At the end of the table there is nothing to sum: the result is empty and counts as a success.
  if (t->eof()) return true;
  Fields f{*t};
  out.number = xb::trimmed(f.str("NRDOC"));
  std::string base;
  // An unsplit document returns its own amounts as they are, whatever its state.
  if (!splitBase(out.number, &base)) {
    out.lei = f.num("SUMA");
    out.val = f.num("SUMAVAL");
    out.invoices = f.trimmed("OBS1FAC");
    return true;
  }
  out.number = base;
  KeepPlace keep(*t);
  // These are copied out because f follows the table's current record, which the loop below moves.
  const std::string journal = f.str("NRJUR"), sheet = f.str("NRFILA"), kind = f.str("TIPIP");
  const std::string same = kind + f.str("TIPDOC");
  const auto dateKey = [&] {
    return t->getDate(size_t(t->fieldIndex("DATA"))) + t->getDate(size_t(t->fieldIndex("DATADOC")));
  };
  // dateKey reads whichever record is current, so the key of the starting record must be taken
  // before the walk.
  const std::string dates = dateKey();
  const bool cashReceipt = beginsWith(journal, "MIC") && kind == "I";
  int64_t leiC = 0, valC = 0;
  t->setOrder(1);
  // Members are looked for on the same journal and sheet, which order 1 keeps together. The
  // starting record is met again here and adds its own amounts.
  for (t->seek(journal + sheet, true); !t->eof() && f.str("NRJUR") == journal && f.str("NRFILA") == sheet;
       t->skip(1)) {
    std::string memberBase;
    const std::string member(xb::alltrim(f.str("NRDOC")));
    if (t->deleted() || f.str("TIPIP") + f.str("TIPDOC") != same || !splitBase(member, &memberBase) ||
        memberBase != base)
      continue;
    // Amounts are added whether or not the member is validated, while the invoices come from
    // validated ones. With 125/01 of 100 and 125/02 of 50, both validated, the result is number
    // 125 and 150 lei. An unvalidated member with both amounts zero is passed over without a
    // message.
    if (dateKey() == dates) {
      leiC += cents(f.num("SUMA"));
      valC += cents(f.num("SUMAVAL"));
      if (f.str("STARE").find('V') != std::string::npos) {
        const std::string paid = f.trimmed("OBS1FAC");
        out.invoices += (out.invoices.empty() ? "" : ", ") + paid;
      } else if (f.num("SUMA") != 0 || f.num("SUMAVAL") != 0) {
        out.message = member + " este nevalidat";
      }
    } else if (cashReceipt) {
      out.message = member + " este incasare in casa pe alta data/partener";
    }
  }
  out.lei = lei(leiC);
  out.val = lei(valC);
  // The sums are filled in on a refusal too. When several members are at fault, message names the
  // last one.
  return out.message.empty();
}

void registerIncSum(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("XI_SUMAIP", [](Runtime& rt, xb::Args& a) {
    int count = 0;
    const double total = xiSumaIp(rt, "XI_SUMAIP", a.str(0), a[1], a[2], a[3], a[4], &count);
    a.set(5, Value::integer(count));
    return Value::number(total, 12, 2);
  });
  for (auto [name, kind] : {std::pair{"XF_SUMAINC", "I"}, {"XI_SUMAINC", "I"}, {"XR_SUMAPLA", "P"}, {"XI_SUMAPLA", "P"}}) {
    // The names are copied into strings that the registered function can own, since it outlives
    // the loop and structured bindings could not be captured directly before C++20.
    const std::string caller = name, k = kind;
    reg(name, [caller, k](Runtime& rt, xb::Args& a) {
      int count = 0;
      const double total = xiSumaIp(rt, caller, k, a[0], a[1], a[2], a[3], &count);
      // The kind is fixed by the name, so the arguments stand one place earlier than in XI_SUMAIP
      // and the count goes into the fifth, not the sixth.
      a.set(4, Value::integer(count));
      return Value::number(total, 12, 2);
    });
  }
  auto multi = [](bool withCurrency) {
    return [withCurrency](Runtime& rt, xb::Args& a) {
      MultiSum m;
      const bool ok = xiSumaMultiIp(rt, m);
      size_t i = 0;
      a.set(i++, str(m.number));
      a.set(i++, Value::number(m.lei, 12, 2));
      // Without the currency total the invoices and the message move up one place, which is why
      // the index is counted and not written out.
      if (withCurrency) a.set(i++, Value::number(m.val, 12, 2));
      a.set(i++, str(m.invoices));
      a.set(i++, str(m.message));
      return Value::logical(ok);
    };
  };
  reg("XI_SUMAMULTIIP", multi(true));
  reg("INC_SUMAMULTIFACTURA", multi(false));
}

}  // namespace payments
