// The purchases journal: the receipts of the month or quarter whose list
// codes hold the journal's kind, each split into supplier, customs and
// expenses rows and their VAT by rate (the lots' VAT types where the
// document's figures alone cannot tell).
#include <cmath>
#include <map>
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/icm/icmlib.h"
#include "output/report.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "frame/fields.h"
#include "receipts/tran/tranlst.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/params.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

using frame::str;

namespace {

// A zero divisor yields 0 instead of a division fault. splitVat and the lot proportions in
// tranCoteCalc count on this: with nothing to share out, each share is 0 and the whole amount
// reappears as the rounding rest.
double ratio(double a, double b) { return b == 0 ? 0 : a / b; }

// The VAT split between the reduced and standard rates in proportion to
// what each rate gives on its base; the rounding rest to the standard VAT
// unless only the reduced one holds something.
void splitVat(double vat, double r, double s, CoteSplit& out) {
  // With vat 281, r 90 and s 190, the reduced share is 281 * 90 / 280 = 90.32 and the standard one
  // 190.68. Each share is rounded on its own, so their sum can miss vat by a cent.
  out.redVat = round2(vat * ratio(r, r + s));
  out.stdVat = round2(vat * ratio(s, r + s));
  const double rest = round2(vat - out.redVat - out.stdVat);
  // When r + s is 0 both shares are 0 and the rest is the whole VAT, which goes to the standard
  // rate. The two results therefore add up to vat even when the lots or bases give no VAT at all.
  if ((out.redVat == 0 && out.stdVat == 0) || out.stdVat != 0)
    out.stdVat = round2(out.stdVat + rest);
  else
    out.redVat = round2(out.redVat + rest);
}

}  // namespace

// Splits one document in order of certainty: no VAT, VAT matching the standard rate on the whole
// base, the document's figures alone, and last the proportions of the lots. Errors are only
// appended to the vector; a split comes back in any case, so a doubtful document still has its
// row. The lots' values are used only in the last branch, so a document settled earlier is never
// compared with them.
CoteSplit tranCoteCalc(const CoteInput& in, std::vector<std::string>& errors) {
  CoteSplit o;
  o.total = in.total;
  const double base = round2(in.base), vat = round2(in.vat), S = in.standard, R = in.reduced, tol = in.tolerance;
  // For a customs row that also stands for the foreign supplier's invoice, the document's own
  // total leaves that invoice out while the base includes it. The taxed branches therefore rebuild
  // the total from the bases and the VAT.
  const bool customsExt = in.part == 'V' && in.facExtN;
  const std::string who = "Receptia:" + in.receipt;
  if (vat == 0) {
    // Without VAT the whole base counts as exempt, whatever VAT types the lots carry.
    o.exempt = base;
  } else if (std::fabs(base * S / 100 - vat) <= tol) {
    // The standard rate is tried before the reduced one, so a document within tolerance of both
    // goes to standard. With rates 20 and 10 and tolerance 100, base 500 and VAT 50 differ by 50
    // from the standard 100 and are booked here.
    o.stdBase = base;
    o.stdVat = vat;
    if (customsExt) o.total = round2(o.stdBase + vat);
  } else if (!in.hasLots || in.part == 'C') {
    // The '-' code marks a document mixing exempt and standard amounts: the taxed base is worked
    // back from the VAT and what is left of the total is exempt. At rate 20, total 2700 and VAT
    // 200 give base 1000 and exempt 1500.
    if (in.listCodes.find('-') != std::string::npos) {
      o.stdBase = round2(ratio(vat * 100, S));
      o.stdVat = vat;
      o.exempt = round2(in.total - o.stdBase - o.stdVat);
    } else if (std::fabs(base * R / 100 - vat) <= tol) {
      o.redBase = base;
      o.redVat = vat;
    } else {
      // Neither rate explains the VAT. The error is noted, yet the amounts still go to the
      // standard columns, so they are not lost from the journal's totals.
      errors.push_back(who + " fara rinduri: dif.semnificativa la baza/val.TVA");
      o.stdBase = base;
      o.stdVat = vat;
    }
    if (customsExt) o.total = round2(o.exempt + o.stdBase + o.redBase + vat);
  } else {
    // Lot values are summed by VAT type: "C..." exempt, "AR" reduced, "AS" standard. A lot of
    // another type, or with none because its goods record was not found, is reported and its value
    // stays out of all three sums.
    double exempt = 0, reduced = 0, standard = 0;
    for (const JurLot& l : in.lots) {
      const std::string type(xb::alltrim(l.vatType));
      if (type.rfind("C", 0) == 0)
        exempt = round2(exempt + l.value);
      else if (type == "AR")
        reduced = round2(reduced + l.value);
      else if (type == "AS")
        standard = round2(standard + l.value);
      else
        errors.push_back(who + " lotul:" + std::string(xb::rtrim(l.code)) + " pozitia TVA " + type + " eronata");
    }
    // For customs the VAT leads: it is shared by what the lots would give at each rate, and the
    // bases are then worked back from the shares. With rates 10 and 20, lots of 10000 each and VAT
    // 3300, the shares are 1100 and 2200 and both bases become 11000. The exempt part comes
    // straight from the lots.
    if (in.part == 'V') {
      splitVat(vat, round2(reduced * R / 100), round2(standard * S / 100), o);
      o.exempt = round2(exempt);
      o.redBase = round2(ratio(o.redVat * 100, R));
      o.stdBase = round2(ratio(o.stdVat * 100, S));
      if (customsExt) o.total = round2(o.exempt + o.redBase + o.stdBase + vat);
    } else {
      // Outside customs the document leads and the lots serve only as proportions. A difference of
      // exactly the tolerance is already reported here, whereas the rate checks above still accept
      // it; reporting does not stop the split.
      const double sum = round2(exempt + reduced + standard);
      if (std::fabs(sum - base) >= tol)
        errors.push_back(who + " baza/doc: " + amountText(base) + " # suma baze/rinduri: " + amountText(sum));
      const double linesVat = round2(round2(reduced * R / 100) + round2(standard * S / 100));
      if (std::fabs(linesVat - vat) >= tol)
        errors.push_back(who + " TVA/doc: " + amountText(vat) + " # suma TVA/rinduri: " + amountText(linesVat));
      // The document's base is scaled over the three kinds. Base 100 on three equal sums gives
      // 33.33 each, and the rest of 0.01 makes the standard base 33.34. If no lot had a usable
      // type, sum is 0, every share is 0 and the whole base ends as exempt.
      o.exempt = round2(base * ratio(exempt, sum));
      o.redBase = round2(base * ratio(reduced, sum));
      o.stdBase = round2(base * ratio(standard, sum));
      const double rest = round2(base - o.exempt - o.redBase - o.stdBase);
      if (o.stdBase != 0)
        o.stdBase = round2(o.stdBase + rest);
      else if (o.redBase != 0)
        o.redBase = round2(o.redBase + rest);
      else
        o.exempt = round2(o.exempt + rest);
      // The VAT is shared on the scaled bases, rest included, not on the raw lot sums, so that it
      // follows the bases the row shows.
      splitVat(vat, round2(o.redBase * R / 100), round2(o.stdBase * S / 100), o);
    }
  }
  // Code 'a' moves everything taxed, both rates together, into the special pair and clears the
  // ordinary fields. It has to come after all the branches, since it works on their finished
  // result; exempt and total stay as they are.
  if (in.listCodes.find('a') != std::string::npos) {
    o.specialBase = round2(o.stdBase + o.redBase);
    o.specialVat = round2(o.stdVat + o.redVat);
    o.stdBase = o.stdVat = o.redBase = o.redVat = 0;
  }
  return o;
}

// Sets the first and last day, both inclusive, of the month or quarter holding the work day. For
// May the quarter starts at (5 - 1) / 3 * 3 + 1 = 4 and ends with June. The last day is the day
// before the next month's first, which spares month lengths and leap years; December steps into
// the next year.
void journalPeriod(int64_t work, bool quarter, int64_t* first, int64_t* last) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(work, y, m, d);
  const int from = quarter ? (m - 1) / 3 * 3 + 1 : m, to = quarter ? from + 2 : m;
  *first = xb::julianFromYmd(y, from, 1);
  *last = (to == 12 ? xb::julianFromYmd(y + 1, 1, 1) : xb::julianFromYmd(y, to + 1, 1)) - 1;
}

// A quarter is named by its first and last months with a single year, which holds because
// journalPeriod never lets a quarter cross a year's end.
std::string periodHeading(int64_t first, int64_t last, bool quarter) {
  int y = 0, m = 0, d = 0, y2 = 0, m2 = 0, d2 = 0;
  xb::ymdFromJulian(first, y, m, d);
  xb::ymdFromJulian(last, y2, m2, d2);
  if (!quarter) return "luna: " + services::monthName(m) + " " + std::to_string(y);
  return "trimestrul: " + services::monthName(m) + "-" + services::monthName(m2) + " " + std::to_string(y2);
}

namespace {

// The default applies when the section or key is missing or the value is neither text nor number.
// A stored empty text is returned empty, unlike in paramNumber, where blank text falls back to the
// default.
std::string paramText(Runtime& rt, const std::string& section, const std::string& key, const std::string& def) {
  Value pairs = Value::newArray(), v;
  if (!shell::xparamSct(rt, "S_PARAM", section, pairs) || !shell::xparamGv(pairs, key, &v)) return def;
  if (v.isNumber()) return xb::trimmed(xb::formatNumber(v.asNumber(), 15, 2));
  return v.isString() ? xb::trimmed(v.asString()) : def;
}

double paramNumber(Runtime& rt, const std::string& section, const std::string& key, double def) {
  Value pairs = Value::newArray(), v;
  if (!shell::xparamSct(rt, "S_PARAM", section, pairs) || !shell::xparamGv(pairs, key, &v)) return def;
  if (v.isNumber()) return v.asNumber();
  // Text that does not start with a number reads as 0 through atof, not as the default.
  if (v.isString() && !xb::alltrim(v.asString()).empty()) return std::atof(xb::trimmed(v.asString()).c_str());
  return def;
}

// One printed line. Number, name and fiscal code may be empty, and a default-made row stands in
// when the journal has no rows.
struct JurRow {
  int64_t date = 0;
  std::string number, name, fiscalCode;
  CoteSplit s;
};

frame::Window receiptsWindow(Runtime& rt) { return tableWindow(rt, "tran"); }

// Collects the receipt's undeleted lots with value and VAT type, putting back the order and record
// of both tables it moves. The receipt number must be passed as the field holds it, untrimmed,
// because it is compared with NRTRAN as read. A missing table or fewer than four indexes gives an
// empty list, which the callers treat as a receipt without lots.
std::vector<JurLot> lotsOf(Runtime& rt, const std::string& receipt, char part) {
  std::vector<JurLot> out;
  dbf::Table* lots = frame::tableOf(rt, "lotm");
  dbf::Table* goods = frame::tableOf(rt, "nomm");
  if (!lots || lots->indexCount() < 4) return out;
  const size_t order = lots->order();
  const uint32_t rec = lots->recno();
  lots->setOrder(4);
  frame::Fields l{*lots};
  for (bool ok = lots->seek(receipt, true); ok && !lots->eof() && l.str("NRTRAN") == receipt; lots->skip(1)) {
    if (lots->deleted()) continue;
    // Customs lots are valued with the three customs-side prices added up, the other parts with
    // PACH alone, so the same lot weighs differently in the 'V' and 'F' splits.
    const double price = part == 'V' ? l.num("PINVAMA") + l.num("PVAMA") + l.num("PACCR") : l.num("PACH");
    JurLot j;
    j.code = l.str("CODMAT");
    j.value = round2(l.num("STOCI") * price);
    if (goods && goods->indexCount() >= 1) {
      const size_t go = goods->order();
      const uint32_t gr = goods->recno();
      goods->setOrder(1);
      // The VAT type belongs to the goods record, not to the lot. If that record is missing or
      // deleted the type stays empty, and tranCoteCalc reports the lot when it gets as far as the
      // lots.
      if (goods->seek(j.code) && !goods->deleted()) j.vatType = frame::Fields{*goods}.str("TVAPOZ");
      goods->setOrder(go);
      goods->goTo(gr);
    }
    out.push_back(j);
  }
  lots->setOrder(order);
  lots->goTo(rec);
  return out;
}

// The errors of the journal being printed; none outside one.
struct JurErrorsSlot {
  JournalErrors* current = nullptr;
};

// tranPrJur fills the slot around its walk, so errors gather in the journal's list there; with the
// slot empty each one is shown at once.
void jurError(Runtime& rt, const std::string& text) {
  if (JournalErrors* e = rt.state<JurErrorsSlot>().current)
    e->add(text);
  else
    frame::showError(rt, text);
}

// What the journal reads before its walk.
struct JurSettings {
  std::string kind;
  // When facExtN is set, a foreign invoice that has customs gets no row of its own and its value
  // is counted in the customs row's total; otherwise it has a separate row.
  bool quarter = false, facExtN = true, toFile = false;
  // The rates are percentages; the tolerance is an amount in the documents' currency, not a
  // percentage.
  double tolerance = 100, standard = 0, reduced = 0;
  int64_t first = 0, last = 0;
};

// Fills the settings from the parameters and the current date. It returns false, after a message,
// when either rate is undefined for the period; the caller must then not walk the receipts, since
// the split divides the VAT by these rates.
bool jurSettings(Runtime& rt, const std::string& kind, JurSettings& out) {
  const std::string section = "JURNAL_CUMPARARI";
  out.kind = kind;
  out.quarter = xb::upper(paramText(rt, section, "PERIOADA", "L")).rfind("T", 0) == 0;
  out.tolerance = paramNumber(rt, section, "DIF_NESEMN", 100);
  // "NU", the default, is an "N..." too.
  out.facExtN = xb::upper(paramText(rt, section, "FAC_EXT", "NU")).rfind("N", 0) == 0;
  out.toFile = xb::upper(paramText(rt, section, "LISTA_ERR", "NU")).rfind("D", 0) == 0;
  journalPeriod(shell::dataCurenta(rt), out.quarter, &out.first, &out.last);
  // Both rates are taken once, at the period's last day, and serve for every receipt in it. That
  // is why journalPeriod has to run first.
  const goods::RateInForce S = goods::rateInForce(rt, out.last, "AS"), R = goods::rateInForce(rt, out.last, "AR");
  if (!S.found || !R.found) {
    frame::showError(rt, "Cota redusa AR sau cota standard As nedefinita !");
    return false;
  }
  out.standard = S.rate;
  out.reduced = R.rate;
  return true;
}

// TRAN_JURSF: the current receipt belongs to the journal of the kind
// (validated, the kind among its list codes, shown by the browse).
bool jurBelongs(Runtime& rt, const frame::Fields& f, const std::string& kind, const frame::Window& window) {
  // The kind is looked for as a substring of CODL, so an empty kind matches every validated
  // receipt.
  if (f.t.deleted() || f.str("STARE").find('V') == std::string::npos || f.str("CODL").find(kind) == std::string::npos)
    return false;
  return !window.valid() || frame::fwFilter(rt, window, false);
}

// TRAN_JURSKP: the rows of the receipts of the period, up to three a
// receipt; the table's order and record go back.
std::vector<JurRow> journalRows(Runtime& rt, const JurSettings& js, const frame::Window& window) {
  // The tables must already be open: both callers run openJournalTables first.
  std::vector<JurRow> rows;
  dbf::Table& t = *frame::tableOf(rt, "tran");
  const size_t order = t.order();
  const uint32_t rec = t.recno();
  frame::Fields f{t};
  t.setOrder(2);
  const std::string from = xb::dtos(js.first);
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  // The seek goes to the year and month of the first day, as in "2024.04", and the walk runs on
  // from there. Stopping at the first later date relies on order 2 keeping the months in sequence;
  // the last day is always a month's end, so the order of days inside a month does not matter.
  for (t.seek(from.substr(0, 4) + "." + from.substr(4, 2), true); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    const int64_t day = f.date("DATAINT");
    if (day > js.last) break;
    if (day < js.first || !jurBelongs(rt, f, js.kind, window)) continue;
    const std::string number = f.str("NRTRAN"), codl = f.str("CODL");
    // Asked once with the 'F' prices, as only the existence of lots matters here. The lots are
    // loaded again for each part because their values depend on it.
    const bool hasLots = !lotsOf(rt, number, 'F').empty();
    // Turns one document into one row: builds the input, splits it, passes the errors on and adds
    // the partner's name and fiscal code. A partner that is not found leaves both empty but keeps
    // the row.
    auto row = [&](char part, double total, double base, double vat, int64_t date, const std::string& doc,
                   const std::string& partner) {
      CoteInput in;
      in.part = part;
      in.receipt = xb::trimmed(number);
      in.listCodes = codl;
      in.total = total;
      in.base = base;
      in.vat = vat;
      in.hasLots = hasLots;
      // Expenses are never split by lots, so theirs are not loaded.
      if (hasLots && part != 'C') in.lots = lotsOf(rt, number, part);
      in.facExtN = js.facExtN;
      in.standard = js.standard;
      in.reduced = js.reduced;
      in.tolerance = js.tolerance;
      std::vector<std::string> found;
      JurRow r;
      r.s = tranCoteCalc(in, found);
      for (const std::string& e : found) jurError(rt, e);
      r.date = date;
      r.number = doc;
      partners::PartnerData p;
      if (partners::vfPart(rt, partner, &p)) {
        r.name = std::string(xb::rtrim(p.name));
        r.fiscalCode = xb::trimmed(p.fiscalCode);
      }
      rows.push_back(r);
    };
    const double val = f.num("VAL"), tva = f.num("TVA"), vama = f.num("VALVAMA");
    // A customs document counts only with both a partner and a value.
    const bool customs = !f.trimmed("FURVAMA").empty() && vama != 0;
    const std::string supplier = f.trimmed("TIPFURN") + "-" + f.trimmed("FURNIZOR");
    const std::string supplierDoc = f.trimmed("NRDOC") + "/" + f.trimmed("NRTRAN");
    if (val != 0) {
      // With no currency, VAL includes the VAT, so the base is VAL less TVA. A foreign invoice
      // carries no VAT: without customs it is wholly exempt, and with customs it gets its own row
      // only when facExtN is off, with base 0 because the customs row's base already holds its
      // value.
      if (f.trimmed("MONEDA").empty())
        row('F', val, val - tva, tva, f.date("DATADOC"), supplierDoc, supplier);
      else if (!customs)
        row('F', val, val, 0, f.date("DATADOC"), supplierDoc, supplier);
      else if (!js.facExtN)
        row('F', val, 0, 0, f.date("DATADOC"), supplierDoc, supplier);
    }
    // The customs base adds the invoice. With VAL 10000, VALVAMA 2500 and TVAVAMA 2000 the base is
    // 10500. Under facExtN the total becomes 12500 in this one row; otherwise the supplier's row
    // shows 10000 and this one 2500.
    if (customs)
      row('V', vama, val + vama - f.num("TVAVAMA"), f.num("TVAVAMA"), f.date("DATAVAMA"), f.trimmed("NRVAMA"),
          "F-" + f.trimmed("FURVAMA"));
    if (!f.trimmed("FURCHEL").empty() && f.num("VALCHEL") != 0)
      row('C', f.num("VALCHEL"), f.num("VALCHEL") - f.num("TVACHEL"), f.num("TVACHEL"), f.date("DATACHEL"),
          f.trimmed("NRCHEL"), "F-" + f.trimmed("FURCHEL"));
  }
  t.setOrder(order);
  t.goTo(rec);
  return rows;
}

bool openJournalTables(frame::OpenTables& tables) {
  return tables.use("nomm", "S") && tables.use("icm", "S") && tables.use("lotm", "S") && tables.use("tran", "S");
}

}  // namespace

// Prints the journal: checks access, opens the tables, reads the settings, computes all the rows
// before printing, then lists them and offers the errors. It returns true even when it stops
// early, so the result does not tell whether anything was printed.
bool tranPrJur(Runtime& rt, const std::string& kindIn) {
  const std::string kind(xb::alltrim(kindIn));
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return true;
  frame::OpenTables tables(rt);
  if (!openJournalTables(tables)) return true;
  frame::Window window = receiptsWindow(rt);
  JurSettings js;
  if (!jurSettings(rt, kind, js)) return true;
  const bool quarter = js.quarter;
  const int64_t first = js.first, last = js.last;
  JournalErrors errors(rt, js.toFile, "ERRJC");
  // The column blocks below capture the rows and the cursor by shared pointer, so both live as
  // long as any block does.
  auto rows = std::make_shared<std::vector<JurRow>>();
  {
    // The slot points at a local object, so the former value has to be back before this routine
    // ends; restoring it, rather than clearing it, also keeps an outer journal's list working.
    JurErrorsSlot& slot = rt.state<JurErrorsSlot>();
    JournalErrors* const outer = slot.current;
    slot.current = &errors;
    *rows = journalRows(rt, js, window);
    slot.current = outer;
  }

  static const std::map<std::string, std::string> titles = {{"1", "CU/FARA drept de deducere"},
                                                            {"2", "CU  drept de deducere"},
                                                            {"3", "FARA drept de deducere"},
                                                            {"4", "SPECIALE"}};
  const auto k = titles.find(kind);
  const std::string title =
      "JURNAL PENTRU CUMPARARI - achizitii destinate operatiunilor " + (k == titles.end() ? std::string() : k->second);
  const std::string heading = periodHeading(first, last, quarter);
  auto cursor = std::make_shared<RowCursor>();
  cursor->count = rows->size();
  // The cursor may stand past the last row when a block is evaluated, so the index is held to the
  // last one. An empty journal reads a blank static row, which is safe to return by reference.
  auto at = [rows, cursor]() -> const JurRow& {
    static const JurRow none;
    return rows->empty() ? none : (*rows)[std::min(cursor->at, rows->size() - 1)];
  };
  auto money = [at](double CoteSplit::*m) {
    return [at, m](Runtime&) { return Value::number(at().s.*m, 0, 2); };
  };
  const std::string amount = "9999999999.99";
  const std::string s = xb::trimmed(xb::formatNumber(js.standard, 3, 0)),
                    r = xb::trimmed(xb::formatNumber(js.reduced, 3, 0));
  // The number restarts at the first row, so a second pass over the rows counts from 1 again. It
  // grows at each evaluation, so the block must be evaluated once per row.
  auto counter = std::make_shared<int>(0);
  Value cols = frame::arrayOf(
      {listColumn(rt, {"  0 ", "Nr. ", "crt."}, 4,
                  [counter, cursor](Runtime&) {
                    if (cursor->at == 0) *counter = 0;
                    return str(xb::formatNumber(++*counter, 4, 0));
                  }),
       listColumn(rt, {"  1  ", "Data ", "     "}, 5, [at](Runtime&) { return str(monthDayText(at().date)); }),
       listColumn(rt, {"        2        ", "Documentul      ", "Numar           "}, 17,
                  [at](Runtime&) { return str(at().number); }),
       listColumn(rt, {"           3            ", "Furnizor/prestator", "Denumirea"}, 24,
                  [at](Runtime&) { return str(at().name.substr(0, 24)); }),
       listColumn(rt, {"      4       ", "Codul de      ", "inregistr.    ", "fiscala       "}, 14,
                  [at](Runtime&) { return str(at().fiscalCode); }),
       listColumn(rt, {"      5", "Total document", "(inclusiv TVA)"}, 14, money(&CoteSplit::total), amount),
       listColumn(rt, {"      6", "Cumparari", "scutite de TVA"}, 14, money(&CoteSplit::exempt), amount),
       listColumn(rt, {"      7", "Cumparari cu TVA", "- cota " + s + " %", "Baza de impozitare"}, 14,
                  money(&CoteSplit::stdBase), amount),
       listColumn(rt, {"      8", "", "", "Valoarea TVA"}, 14, money(&CoteSplit::stdVat), amount),
       listColumn(rt, {"      9", "Cumparari cu TVA", "- cota " + r + " %", "Baza de impozitare"}, 14,
                  money(&CoteSplit::redBase), amount),
       listColumn(rt, {"     10", "", "", "Valoarea TVA"}, 14, money(&CoteSplit::redVat), amount)});
  output::NewPrintArgs a{};
  a.name = str("JRNCUMP" + kind);
  // The title carries the period's last month, so a second-quarter journal is named with month 06.
  const std::string lastMonth = xb::dtos(last);
  a.title = str("Jurnal cumparari[" + kind + "]-" + lastMonth.substr(0, 4) + "." + lastMonth.substr(4, 2));
  a.titles = frame::arrayOf({str(title), str(heading), Value()});
  a.columns = cols;
  // The totals are given by column place counted from 1: places 6 to 11 are the amounts headed 5
  // to 10, because the first column is headed 0. Adding or moving a column means changing these
  // numbers.
  a.groups = frame::arrayOf({grandTotal(rt, {6, 7, 8, 9, 10, 11}, 11)});
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(2);
  a.leftEven = Value::integer(2);
  walkRows(rt, a, cursor);
  listRows(rt, a, window.valid() ? window.value() : Value());
  errors.offer("Nr.erori in jurnal cumparari:" + std::to_string(errors.count()) + " Listati erorile ? [DN]",
               "ERRJC" + kind, "Erori jurnal cumparari", {"ERORI", title, heading});
  return true;
}

void registerJournalRoutines(Runtime& rt) {
  // TRAN_JURSF(kind): the current receipt belongs to the journal of the kind.
  rt.registerFunction("TRAN_JURSF", [](Runtime& rt, xb::Args& a) {
    // The routine opens nothing itself; with the receipts closed or at their end the answer is
    // false.
    dbf::Table* t = frame::tableOf(rt, "tran");
    if (!t || t->eof()) return Value::logical(false);
    return Value::logical(jurBelongs(rt, frame::Fields{*t}, xb::trimmed(a.str(0, "1")), receiptsWindow(rt)));
  });
  // TRAN_JURSKP(kind): the journal's rows of the work period, each {date,
  // number, name, fiscal code, total, exempt, standard base, standard VAT,
  // reduced base, reduced VAT}; NIL without the two rates.
  rt.registerFunction("TRAN_JURSKP", [](Runtime& rt, xb::Args& a) {
    frame::OpenTables tables(rt);
    JurSettings js;
    // NIL also comes back when one of the tables cannot be opened. The special base and VAT are
    // not among the values returned, so a receipt with code 'a' shows only its total and exempt
    // amount.
    if (!openJournalTables(tables) || !jurSettings(rt, xb::trimmed(a.str(0, "1")), js)) return Value();
    Value out = Value::newArray();
    for (const JurRow& r : journalRows(rt, js, receiptsWindow(rt))) {
      Value row = frame::arrayOf({Value::date(r.date), str(r.number), str(r.name), str(r.fiscalCode)});
      for (double x : {r.s.total, r.s.exempt, r.s.stdBase, r.s.stdVat, r.s.redBase, r.s.redVat})
        row.arrayPtr()->items.push_back(Value::number(x, 0, 2));
      out.arrayPtr()->items.push_back(row);
    }
    return out;
  });
  // TRAN_JURERR(text): an error of the journal, kept with the journal's
  // errors while one prints, else shown.
  rt.registerFunction("TRAN_JURERR", [](Runtime& rt, xb::Args& a) {
    jurError(rt, a.str(0, ""));
    return Value::logical(true);
  });
  // TRAN_COTECALC(part, total, base, VAT) on the current receipt, at the rates
  // in force at its date: {total, exempt, standard base, standard VAT,
  // reduced base, reduced VAT}; the errors found by reference (argument 5).
  rt.registerFunction("TRAN_COTECALC", [](Runtime& rt, xb::Args& a) {
    dbf::Table* t = frame::tableOf(rt, "tran");
    if (!t || t->eof()) return Value();
    frame::Fields f{*t};
    const std::string section = "JURNAL_CUMPARARI";
    // The rates are those of the receipt's own DATAINT, while the journal uses those of the
    // period's last day; the two can differ when a rate changes within the period.
    const goods::RateInForce S = goods::rateInForce(rt, f.date("DATAINT"), "AS"),
                             R = goods::rateInForce(rt, f.date("DATAINT"), "AR");
    CoteInput in;
    const std::string part = xb::upper(a.str(0, "F"));
    in.part = part.empty() ? 'F' : part[0];
    in.receipt = f.trimmed("NRTRAN");
    in.listCodes = f.str("CODL");
    // An argument that is not a number counts as 0, so a call without VAT takes the exempt branch.
    in.total = a[1].isNumber() ? a[1].asNumber() : 0;
    in.base = a[2].isNumber() ? a[2].asNumber() : 0;
    in.vat = a[3].isNumber() ? a[3].asNumber() : 0;
    in.lots = lotsOf(rt, f.str("NRTRAN"), in.part);
    // hasLots is taken before the expenses' lots are dropped, as in the journal's walk.
    in.hasLots = !in.lots.empty();
    if (in.part == 'C') in.lots.clear();
    in.facExtN = xb::upper(paramText(rt, section, "FAC_EXT", "NU")).rfind("N", 0) == 0;
    in.standard = S.rate;
    in.reduced = R.rate;
    in.tolerance = paramNumber(rt, section, "DIF_NESEMN", 100);
    std::vector<std::string> errors;
    const CoteSplit o = tranCoteCalc(in, errors);
    // Index 4 is the fifth argument. Unless it is passed by reference, the errors are dropped
    // without being shown.
    if (a.isRef(4)) {
      Value e = Value::newArray();
      for (const std::string& x : errors) e.arrayPtr()->items.push_back(str(x));
      a.set(4, e);
    }
    Value out = Value::newArray();
    for (double x : {o.total, o.exempt, o.stdBase, o.stdVat, o.redBase, o.redVat})
      out.arrayPtr()->items.push_back(Value::number(x, 0, 2));
    return out;
  });
}

}  // namespace receipts
