// The five stages of the deletion and the checks of what a document's
// deletion takes with it: the output lines of a lot, the payments (and
// returns) of a document. A document is only deleted when everything that
// goes with it may go, and it goes with all of it in one transaction.
#include <algorithm>
#include <vector>

#include "frame/frame.h"
#include "shell/docs/delstate.h"
#include "shell/upcalls.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace shell::docs {

namespace {

using xb::make::num;
using xb::make::str;

double r2(double v) { return xb::roundHalfAway(v, 2); }
double r3(double v) { return xb::roundHalfAway(v, 3); }
bool validated(const std::string& state) { return state.find('V') != std::string::npos; }

// The table of an alias, held where it stood (order and record) for a scope.
struct Place {
  dbf::Table& t;
  size_t order;
  uint32_t rec;
  Place(dbf::Table& table, size_t o) : t(table), order(table.order()), rec(table.recno()) { t.setOrder(o); }
  ~Place() {
    t.setOrder(order);
    t.goTo(rec);
  }
};

// The records of a key in an order, deleted ones left out; key of the record.
template <class Key>
std::vector<uint32_t> recordsOf(dbf::Table& t, size_t order, const std::string& key, Key&& keyOf) {
  std::vector<uint32_t> out;
  if (key.empty()) return out;
  Place p(t, order);
  for (bool at = t.seek(key); at && !t.eof() && keyOf(t).compare(0, key.size(), key) == 0; t.skip(1))
    if (!t.deleted()) out.push_back(t.recno());
  return out;
}

// The records dated before the limit, in date order (the order's key leads with the date).
std::vector<uint32_t> before(dbf::Table& t, size_t order, const char* dateField, int64_t limit) {
  std::vector<uint32_t> out;
  Place p(t, order);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    if (dateOf(t, dateField) >= limit) break;
    out.push_back(t.recno());
  }
  return out;
}

std::string lineKey(dbf::Table& t) { return text(t, "CODMAT") + text(t, "GEST") + text(t, "NRTRAN"); }
std::string docKey(dbf::Table& t) { return text(t, "TIP") + text(t, "NRFAC"); }
std::string paymentKey(dbf::Table& t) { return text(t, "NRFAC") + text(t, "TIPFACT"); }

bool hasLines(Runtime& rt, const std::string& tipNrfac) {
  dbf::Table& facr = delTable(rt, kDelFacr);
  return !recordsOf(facr, 1, tipNrfac, docKey).empty();
}

// The lines of a lot and the documents they belong to, as the check found them.
struct LotLines {
  bool ok = true;
  std::vector<uint32_t> lines, documents;
};

LotLines checkLotLines(Runtime& rt, const std::string& lotKey, double outputs) {
  LotLines r;
  const int64_t limit = delLimit(rt);
  dbf::Table& facr = delTable(rt, kDelFacr);
  dbf::Table& fac = delTable(rt, kDelFac);
  Place keepFacr(facr, facr.order()), keepFac(fac, 1);
  double sum = 0;
  for (uint32_t line : recordsOf(facr, 2, lotKey, lineKey)) {
    facr.goTo(line);
    afinr(rt, kDelFacr);
    const bool found = fac.seek(docKey(facr)) && !fac.deleted();
    if (!found) {
      frame::showError(rt, "Eroare coerenta: lot de iesire fara factura");
      r.ok = false;
      continue;
    }
    if (dateOf(fac, "DATAFAC") >= limit) r.ok = false;
    if (validated(text(fac, "STARE"))) sum += number(facr, "CANT");
    r.lines.push_back(line);
    r.documents.push_back(fac.recno());
  }
  if (r3(sum) != r3(outputs)) {
    frame::showError(rt, "Eroare coerenta lot de stoc-iesiri:" + xb::formatNumber(outputs, 12, 3) + " # " +
                             xb::formatNumber(sum, 12, 3));
    r.ok = false;
  }
  return r;
}

// The payments of a document and, for an invoice, its returns, as the check found them.
struct Settlement {
  bool ok = true;
  std::vector<uint32_t> payments, returns;
};

Settlement checkPayments(Runtime& rt, const std::string& key, double paidCurrency, const std::string& currency,
                         double paid) {
  Settlement r;
  const int64_t limit = delLimit(rt);
  const bool invoice = key.empty() || key.back() == ' ';
  dbf::Table& inc = delTable(rt, kDelInc);
  dbf::Table& fac = delTable(rt, kDelFac);
  Place keepInc(inc, inc.order()), keepFac(fac, fac.order());
  double sumCurrency = 0, sumLei = 0;
  for (uint32_t rec : recordsOf(inc, 3, key, paymentKey)) {
    inc.goTo(rec);
    afinr(rt, kDelInc);
    if (dateOf(inc, "DATA") >= limit) r.ok = false;
    if (validated(text(inc, "STARE"))) {
      sumCurrency += number(inc, "SUMAVAL");
      sumLei += number(inc, "SUMAFAC");
    }
    r.payments.push_back(rec);
  }
  if (invoice) {
    // A return is kept while it is recent or still has lines, and its invoice with it.
    const std::string invoiceNr = key.substr(0, key.empty() ? 0 : key.size() - 1);
    for (uint32_t rec : recordsOf(fac, 4, invoiceNr, [](dbf::Table& t) { return text(t, "NRSEC"); })) {
      fac.goTo(rec);
      if (xb::alltrim(text(fac, "NRJUR")) != "MVR") continue;
      if (validated(text(fac, "STARE"))) {
        sumCurrency -= number(fac, "DOLPLA");
        sumLei -= number(fac, "VALPLA");
      }
      if (dateOf(fac, "DATAFAC") >= limit || hasLines(rt, docKey(fac))) r.ok = false;
      r.returns.push_back(rec);
    }
  }
  const bool lei = xb::alltrim(currency).empty();
  const double expected = r2(lei ? paid : paidCurrency), found = r2(lei ? sumLei : sumCurrency);
  if (expected != found) {
    frame::showError(rt, std::string("Eroare coerenta ") + (invoice ? "factura-incasari: " : "receptie-plati: ") +
                             xb::formatNumber(expected, 12, 2) + " # " + xb::formatNumber(found, 12, 2));
    r.ok = false;
  }
  return r;
}

// A remainder routine of a higher subsystem on its table's current record:
// whether it says nothing is left. One that is not there keeps the document.
bool nothingLeft(Runtime& rt, const char* routine, double value, double paid, const char* part = nullptr) {
  xb::Values args{num(value), num(paid)};
  if (part) args.push_back(str(part));
  const Value v = rt.callUpward(routine, std::move(args));
  return v.isNumber() && r2(v.asNumber()) == 0;
}

// Everything a settled document's deletion takes with it.
void takeAlong(Deletion& d, const Settlement& s) {
  for (uint32_t p : s.payments) d.remove(kDelInc, p);
  for (uint32_t r : s.returns) d.remove(kDelFac, r);
}
void takeAlong(Deletion& d, const LotLines& lines) {
  for (uint32_t l : lines.lines) d.remove(kDelFacr, l);
  for (uint32_t doc : lines.documents) d.mark(kDelFac, doc);
}

// Runs body on each record of the table dated before the limit, in date
// order, shown on its progress row, until the run stops.
template <class Body>
void eachBefore(Runtime& rt, int table, size_t order, const char* dateField, Body&& body) {
  dbf::Table& t = delTable(rt, table);
  for (uint32_t rec : before(t, order, dateField, delLimit(rt))) {
    if (delStopped(rt)) return;
    t.goTo(rec);
    afinr(rt, table);
    body(t, rec);
  }
}

// ---- the stages

void stage1(Runtime& rt) {
  eachBefore(rt, kDelFac, 2, "DATAFAC", [&](dbf::Table& fac, uint32_t rec) {
    if (validated(text(fac, "STARE"))) return;
    Deletion d(rt);
    d.mark(kDelFac, rec);
    for (uint32_t line : recordsOf(delTable(rt, kDelFacr), 1, docKey(fac), docKey)) d.remove(kDelFacr, line);
    d.commit();
  });
}

void stage2(Runtime& rt) {
  dbf::Table& lots = delTable(rt, kDelLotm);
  const bool expenses = delOption(rt, "DD_OPTC"), retail = delOption(rt, "DD_OPTMA");
  eachBefore(rt, kDelTran, 2, "DATAINT", [&](dbf::Table& tran, uint32_t rec) {
    const bool receiptValid = validated(text(tran, "STARE"));
    for (uint32_t lot : recordsOf(lots, 1, text(tran, "NRTRAN"), [](dbf::Table& t) { return text(t, "NRTRAN"); })) {
      if (delStopped(rt)) return;
      lots.goTo(lot);
      afinr(rt, kDelLotm);
      const double outputs = number(lots, "IESIRI");
      const std::string kind(xb::alltrim(text(lots, "TIPGEST")));
      const bool free = r3(number(lots, "STOCI") - outputs) == 0 || (!receiptValid && r3(outputs) == 0) ||
                        (kind == "C" && expenses) || (kind == "MA" && retail);
      if (!free) continue;
      const LotLines lines = checkLotLines(rt, lineKey(lots), outputs);
      if (!lines.ok) continue;
      Deletion d(rt);
      takeAlong(d, lines);
      d.remove(kDelLotm, lot);
      d.mark(kDelTran, rec);
      d.commit();
    }
  });
}

void stage3(Runtime& rt) {
  dbf::Table& lots = delTable(rt, kDelLotm);
  eachBefore(rt, kDelTran, 2, "DATAINT", [&](dbf::Table& tran, uint32_t rec) {
    auto n = [&](const char* f) { return number(tran, f); };
    const bool settled = nothingLeft(rt, up::TRAN_REST, n("VAL") + n("VALREV"), n("PLA")) &&
                         nothingLeft(rt, up::TRAN_REST, n("VALDOL"), n("PLADOL")) &&
                         nothingLeft(rt, up::TRAN_REST, n("VALVAMA"), n("PLAVAMA"), "V") &&
                         nothingLeft(rt, up::TRAN_REST, n("VALCHEL"), n("PLACHEL"), "C");
    tran.goTo(rec);
    const std::string nr = text(tran, "NRTRAN");
    // Without a number its payments cannot be told from the loose ones.
    if (!settled || xb::alltrim(nr).empty() ||
        !recordsOf(lots, 1, nr, [](dbf::Table& t) { return text(t, "NRTRAN"); }).empty())
      return;
    // Every part's payments are checked before any of them goes: a receipt
    // kept for one part keeps the payments of all.
    std::vector<Settlement> parts;
    parts.push_back(checkPayments(rt, nr + "F", n("PLADOL"), text(tran, "MONEDA"), n("PLA")));
    if (n("VALVAMA") != 0) parts.push_back(checkPayments(rt, nr + "V", 0, "", n("PLAVAMA")));
    if (n("VALCHEL") != 0) parts.push_back(checkPayments(rt, nr + "C", 0, "", n("PLACHEL")));
    if (!std::all_of(parts.begin(), parts.end(), [](const Settlement& s) { return s.ok; })) return;
    Deletion d(rt);
    for (const Settlement& s : parts) takeAlong(d, s);
    d.remove(kDelTran, rec);
    d.commit();
  });
}

void stage4(Runtime& rt) {
  eachBefore(rt, kDelFac, 2, "DATAFAC", [&](dbf::Table& fac, uint32_t rec) {
    if (xb::alltrim(text(fac, "NRJUR")) != "MVF") return;
    auto n = [&](const char* f) { return number(fac, f); };
    const bool settled = nothingLeft(rt, up::FAC_REST, n("VALINC") + n("VALREV"), n("VALPLA")) &&
                         nothingLeft(rt, up::FAC_REST, n("DOLINC"), n("DOLPLA"));
    fac.goTo(rec);
    if (!settled || xb::alltrim(text(fac, "NRFAC")).empty() || hasLines(rt, docKey(fac))) return;
    const Settlement s = checkPayments(rt, text(fac, "NRFAC") + " ", n("DOLPLA"), text(fac, "MONEDA"), n("VALPLA"));
    if (!s.ok) return;
    Deletion d(rt);
    takeAlong(d, s);
    d.remove(kDelFac, rec);
    d.commit();
  });
}

void stage5(Runtime& rt) {
  eachBefore(rt, kDelInc, 5, "DATA", [&](dbf::Table& inc, uint32_t rec) {
    if (validated(text(inc, "STARE")) && !xb::alltrim(text(inc, "NRFAC")).empty() &&
        xb::alltrim(text(inc, "TIPIP")) != "S")
      return;
    Deletion d(rt);
    d.remove(kDelInc, rec);
    d.commit();
  });
}

}  // namespace

std::string setX(const std::string& state) {
  if (isX(state)) return state;
  std::string s = state;
  const size_t blank = s.find(' ');
  if (blank != std::string::npos) s[blank] = 'X';
  return s;
}

bool isX(const std::string& state) { return state.find('X') != std::string::npos; }

bool facrVerst(Runtime& rt, const std::string& lotKey, double outputs, bool ok) {
  const LotLines lines = checkLotLines(rt, lotKey, outputs);
  if (!(ok && lines.ok)) return false;
  Deletion d(rt);
  takeAlong(d, lines);
  return d.commit();
}

bool incVerst(Runtime& rt, const std::string& docKey, double paidCurrency, const std::string& currency, double paid,
              bool ok) {
  const Settlement s = checkPayments(rt, docKey, paidCurrency, currency, paid);
  if (!(ok && s.ok)) return false;
  Deletion d(rt);
  takeAlong(d, s);
  return d.commit();
}

void runStage(Runtime& rt, int stage) {
  switch (stage) {
    case 1:
      stage1(rt);
      break;
    case 2:
      stage2(rt);
      break;
    case 3:
      stage3(rt);
      break;
    case 4:
      stage4(rt);
      break;
    case 5:
      stage5(rt);
      break;
    default:
      break;
  }
  afdel(rt);
}

}  // namespace shell::docs
