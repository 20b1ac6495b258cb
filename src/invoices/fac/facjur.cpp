// The sales journal (the VAT register of sales): the output documents of
// the month or quarter whose list codes hold the journal's kind, their
// lines' bases and VAT put into the register's classes by VAT type.
#include <cmath>
#include <map>
#include <memory>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "goods/icm/icmlib.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/faclst.h"
#include "output/report.h"
#include "partners/partref.h"
#include "receipts/listrows.h"
#include "frame/fields.h"
#include "receipts/tran/tranlst.h"
#include "shell/access.h"
#include "shell/params.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using frame::str;
using receipts::amountText;
using frame::Fields;
using receipts::listColumn;
using receipts::round2;

namespace {

// List codes sit side by side in one string, so a document can carry several at once and only
// presence counts, not position.
bool has(const std::string& codes, char c) { return codes.find(c) != std::string::npos; }

}  // namespace

// Splits one document into the register's classes, from its lines when it has any and otherwise
// from its header amounts. A doubtful case is still put into some class, with a message appended
// to errors. When there are lines, the last step puts any gap into exempt1, so the classes without
// bVat add up to d.total. S and R are percentages, tol is an amount of money.
SaleSplit classifySale(const SaleDoc& d, double S, double R, double tol, std::vector<std::string>& errors) {
  SaleSplit o;
  o.total = d.total;
  const bool a = has(d.listCodes, 'a'), b = has(d.listCodes, 'b'), s = has(d.listCodes, 's');
  // A filled currency field steers zero-VAT amounts into exempt2 instead of exempt3, both for a
  // document without lines and for a line of unknown type.
  const bool currency = !xb::trimmed(d.currency).empty();
  const std::string who = xb::trimmed(d.type) + xb::trimmed(d.number);
  // Each addition is rounded at once, so binary fractions cannot pile up over many lines and upset
  // the exact comparison with d.total at the end.
  auto add = [](double& to, double v) { to = round2(to + v); };
  if (d.lines.empty()) {
    // Without lines the rate has to be found from the header. With S = 19, R = 9 and tol = 10, a
    // total of 1090 with VAT 90 gives net 1000; the standard rate expects 190, which is 100 off,
    // while the reduced rate expects 90 and fits. The standard rate is tried first, so it wins on
    // small amounts where both fit within tol.
    const double net = round2(d.total - d.vat);
    // The order of the tests decides the class: 's' comes first and takes the total with its VAT,
    // then zero VAT, then 'a', and only after these are the rates tried.
    if (s)
      add(o.special2, d.total);
    else if (d.vat == 0 && currency)
      add(o.exempt2, d.total);
    else if (d.vat == 0)
      add(o.exempt3, d.total);
    else if (a)
      add(o.aBase, net), add(o.aVat, d.vat);
    else if (std::fabs(net * S / 100 - d.vat) <= tol)
      add(o.stdBase, net), add(o.stdVat, d.vat);
    else if (std::fabs(net * R / 100 - d.vat) <= tol)
      add(o.redBase, net), add(o.redVat, d.vat);
    else {
      // Neither rate explains the VAT, so the document is reported and its amounts are still kept,
      // under the standard rate.
      errors.push_back(who + " fara rinduri: diferenta semnificativa baza/val.TVA");
      add(o.stdBase, net), add(o.stdVat, d.vat);
    }
    return o;
  }
  double linesVat = 0;
  for (const SaleLine& l : d.lines) {
    const std::string type(xb::rtrim(l.vatType));
    // Counted for each line whatever class it ends in, because the header VAT is compared with the
    // whole sum after the loop.
    add(linesVat, l.vat);
    const bool taxed = type == "AS" || type == "AR";
    // Tested before the single types, so an 'a' document has both rates gathered in aBase and
    // aVat, and its lines add nothing to bVat.
    if (taxed && a) {
      add(o.aBase, l.base), add(o.aVat, l.vat);
    } else if (type == "AS") {
      add(o.stdBase, l.base), add(o.stdVat, l.vat);
      // bVat repeats VAT that stdVat already holds. It is a side figure and stays out of the sum
      // below, where it would count the same VAT twice.
      if (b) add(o.bVat, l.vat);
    } else if (type == "AR") {
      add(o.redBase, l.base), add(o.redVat, l.vat);
      if (b) add(o.bVat, l.vat);
    } else if (type == "C3") {
      add(o.exempt3, l.base);
    } else if (type == "C2") {
      add(o.exempt2, l.base);
    } else if (type == "C1") {
      add(o.exempt1, l.base);
    } else if (type == "B" && !s) {
      // Type B is accepted only without 's', and B1, B2, B3, BR and BS only with it. The opposite
      // pairing falls through to the last branch and is reported.
      add(o.exempt2, l.base);
    } else if ((type == "B3" || type == "B1") && s) {
      add(o.special3, l.base);
    } else if ((type == "B2" || type == "BR" || type == "BS") && s) {
      add(o.special2, l.base);
    } else {
      errors.push_back(who + " lotul:" + std::string(xb::rtrim(l.article)) + " pozitia TVA " + type + " eronata");
      // The line goes where the document's letters and its rate say; on a
      // special-regime document the whole total goes, and the totals check
      // below then shows the difference.
      if (s)
        add(o.special2, d.total);
      else if (l.rate == 0 && currency)
        add(o.exempt2, l.base);
      else if (l.rate == 0)
        add(o.exempt3, l.base);
      else if (a)
        add(o.aBase, l.base), add(o.aVat, l.vat);
      else if (l.rate == R)
        add(o.redBase, l.base), add(o.redVat, l.vat);
      else
        add(o.stdBase, l.base), add(o.stdVat, l.vat);
    }
  }
  // This check only reports. The classes keep the lines' VAT, and a difference of up to tol passes
  // without a message.
  if (std::fabs(linesVat - d.vat) > tol)
    errors.push_back(who + " TVA/doc: " + amountText(d.vat) + " # suma TVA/rinduri: " + amountText(linesVat));
  const double sum = round2(o.exempt1 + o.exempt2 + o.exempt3 + o.special2 + o.special3 + o.stdBase + o.stdVat +
                            o.redBase + o.redVat + o.aBase + o.aVat);
  // Here there is no tolerance: a total of 119.00 against classes of 118.98 is reported and 0.02
  // goes to exempt1. A negative difference lowers exempt1 in the same way.
  if (round2(d.total - sum) != 0) {
    errors.push_back(who + " total doc: " + amountText(d.total) + " # baze+TVA: " + amountText(sum));
    add(o.exempt1, round2(d.total - sum));
  }
  return o;
}

namespace {

// Reads one setting as text. A number comes back with two decimals, so 10 becomes "10.00" and the
// caller converts it again. A missing section or key, or a value of another type, gives def, but a
// blank text that is present gives an empty string.
std::string paramText(Runtime& rt, const std::string& key, const std::string& def) {
  Value pairs = Value::newArray(), v;
  if (!shell::xparamSct(rt, "S_PARAM", "JURNAL_VINZARI", pairs) || !shell::xparamGv(pairs, key, &v)) return def;
  if (v.isNumber()) return xb::trimmed(xb::formatNumber(v.asNumber(), 15, 2));
  return v.isString() ? xb::trimmed(v.asString()) : def;
}

struct JurRow {
  std::string type, number, name, fiscalCode, text;
  int64_t date = 0;
  SaleSplit s;
};

// Reads the document's lines through the first index of facr. An unopened table or one without an
// index gives an empty list, which classifySale then handles from the header amounts.
std::vector<SaleLine> linesOf(Runtime& rt, const std::string& type, const std::string& number) {
  std::vector<SaleLine> out;
  dbf::Table* t = frame::tableOf(rt, "facr");
  if (!t || t->indexCount() < 1) return out;
  const size_t order = t->order();
  const uint32_t rec = t->recno();
  t->setOrder(1);
  // The key is built from the fields at their full width, so callers must pass type and number
  // untrimmed or the comparison in the loop fails.
  const std::string key = type + number;
  Fields f{*t};
  for (bool ok = t->seek(key, true); ok && !t->eof() && f.str("TIP") + f.str("NRFAC") == key; t->skip(1)) {
    if (t->deleted()) continue;
    // The values must follow the member order of SaleLine: VAT type, article, base, VAT, rate.
    out.push_back({f.str("TVAPOZ"), f.str("CODMAT"), f.num("VBAZA"), f.num("VTVA"), f.num("ICM")});
  }
  t->setOrder(order);
  t->goTo(rec);
  return out;
}

}  // namespace

// Gathers all rows first, then prints them, then offers the error list. Each exit returns true,
// also when access is refused, a table does not open or a rate is undefined, so the result does
// not tell whether a journal was printed.
bool facPrJur(Runtime& rt, const std::string& kindIn) {
  const std::string kind(xb::alltrim(kindIn));
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return true;
  frame::OpenTables tables(rt);
  if (!tables.use("icm", "S") || !tables.use("facr", "S") || !tables.use("fac", "S")) return true;
  frame::Window window = receipts::tableWindow(rt, "fac");
  const bool quarter = xb::upper(paramText(rt, "PERIOADA", "L")).rfind("T", 0) == 0;
  const bool narrow = xb::upper(paramText(rt, "LATIME_A4", "")).rfind("DA", 0) == 0;
  const std::string tolText = paramText(rt, "DIF_NESEMN", "");
  // A blank setting means 10. Text that does not start with a number becomes 0 through atof, which
  // leaves room for no difference.
  const double tolerance = tolText.empty() ? 10 : std::atof(tolText.c_str());
  const bool toFile = xb::upper(paramText(rt, "LISTA_ERR", "NU")).rfind("D", 0) == 0;
  int64_t first = 0, last = 0;
  receipts::journalPeriod(shell::dataCurenta(rt), quarter, &first, &last);
  // The rates in force on the last day serve the whole period, so in a quarterly journal the first
  // month's documents are measured against them too.
  const goods::RateInForce S = goods::rateInForce(rt, last, "AS"), R = goods::rateInForce(rt, last, "AR");
  if (!S.found || !R.found) {
    frame::showError(rt, "Cota redusa AR sau cota standard AS nedefinita !");
    return true;
  }
  auto rows = std::make_shared<std::vector<JurRow>>();
  receipts::JournalErrors errors(rt, toFile, "ERRJV");
  {
    dbf::Table& t = *frame::tableOf(rt, "fac");
    const size_t order = t.order();
    const uint32_t rec = t.recno();
    Fields f{t};
    t.setOrder(2);
    frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
    // The soft seek uses only year and month, so a period from 1 March 2024 starts at "2024.03".
    // The walk relies on order 2 running by date: earlier days are skipped and the first later day
    // ends it.
    for (t.seek(dateKey(first).substr(0, 7), true); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      const int64_t day = f.date("DATAFAC");
      if (day > last) break;
      if (day < first) continue;
      if (f.str("STARE").find_first_of("VP") == std::string::npos || f.str("CODL").find(kind) == std::string::npos)
        continue;
      if (window.valid() && !frame::fwFilter(rt, window, false)) continue;
      SaleDoc d;
      d.type = f.str("TIP");
      d.number = f.str("NRFAC");
      d.listCodes = f.str("CODL");
      d.currency = f.str("MONEDA");
      d.total = f.num("VALINC");
      d.vat = f.num("VALICM");
      d.lines = linesOf(rt, d.type, d.number);
      std::vector<std::string> found;
      JurRow r;
      r.s = classifySale(d, S.rate, R.rate, tolerance, found);
      for (const std::string& e : found) errors.add(e);
      r.type = f.trimmed("TIP");
      r.number = f.trimmed("NRFAC");
      // The special-regime field holds the series (3) then the number (12).
      if (!narrow) {
        // Padding to 15 keeps both substr calls within the string for a short field. A series ABC
        // with number 000123 adds "/ABC-000123" to the document number.
        const std::string rs = frame::padded(f.str("NRRS"), 15);
        r.number += "/" + xb::trimmed(rs.substr(0, 3)) + "-" + xb::trimmed(rs.substr(3));
      }
      r.date = day;
      const std::string memo = t.getMemo(size_t(t.fieldIndex("TXTLIB")));
      // Only the memo's first line is kept; without a line break find_first_of gives npos and the
      // whole memo is taken.
      r.text = memo.substr(0, memo.find_first_of("\r\n"));
      partners::PartnerData p;
      // A partner that is not found leaves name and fiscal code empty, but the document still gets
      // its row.
      if (partners::vfPart(rt, f.trimmed("TIPBENEF") + "-" + f.trimmed("CODBENEF"), &p)) {
        r.name = std::string(xb::rtrim(p.name));
        r.fiscalCode = xb::trimmed(p.fiscalCode);
      }
      rows->push_back(r);
    }
    t.setOrder(order);
    t.goTo(rec);
  }

  static const std::map<std::string, std::string> titles = {
      {"1", "JURNAL PENTRU VINZARI"},
      {"2", "Borderou cuprinzind livrari si/sau prestatii pentru care nu se emite factura fiscala"},
      {"4", "JURNAL PENTRU VINZARI - OPERATII SPECIALE"}};
  const auto k = titles.find(kind);
  const std::string title = k == titles.end() ? std::string("JURNAL PENTRU VINZARI") : k->second;
  const std::string heading = receipts::periodHeading(first, last, quarter);
  auto cursor = std::make_shared<receipts::RowCursor>();
  cursor->count = rows->size();
  // The index is clamped to the last row, and an empty journal yields a blank row, so a column
  // evaluated past the end still has something to read.
  auto at = [rows, cursor]() -> const JurRow& {
    static const JurRow none;
    return rows->empty() ? none : (*rows)[std::min(cursor->at, rows->size() - 1)];
  };
  auto money = [at](double SaleSplit::*m) { return [at, m](Runtime&) { return Value::number(at().s.*m, 0, 2); }; };
  auto sum = [at](double SaleSplit::*x, double SaleSplit::*y) {
    return [at, x, y](Runtime&) { return Value::number(round2(at().s.*x + at().s.*y), 0, 2); };
  };
  const std::string amount = "9999999999.99";
  const std::string s = xb::trimmed(xb::formatNumber(S.rate, 3, 0));
  const std::string r = xb::trimmed(xb::formatNumber(R.rate, 3, 0));
  auto counter = std::make_shared<int>(0);
  Value count = listColumn(rt, {"Nr. ", "crt."}, 4, [counter, cursor](Runtime&) {
    // The number grows each time the column is evaluated, so it starts again at row 0 in case the
    // rows are walked more than once.
    if (cursor->at == 0) *counter = 0;
    return str(xb::formatNumber(++*counter, 4, 0));
  });
  Value cols = Value::newArray();
  auto& c = cols.arrayPtr()->items;
  std::vector<size_t> summed;
  auto taxed = [&] {
    c.push_back(listColumn(rt, {"Livrari cu TVA", "A " + s + "%", "Baza impozabila"}, 14, money(&SaleSplit::stdBase), amount));
    c.push_back(listColumn(rt, {"", "", "TVA"}, 14, money(&SaleSplit::stdVat), amount));
    c.push_back(listColumn(rt, {"Livrari cu TVA", "A " + r + "%", "Baza impozabila"}, 14, money(&SaleSplit::redBase), amount));
    c.push_back(listColumn(rt, {"", "", "TVA"}, 14, money(&SaleSplit::redVat), amount));
    // Column numbers for the totals start at 1, so after the four pushes the last four columns are
    // size - 3 to size. They have to be noted before another column is added.
    for (size_t i = c.size() - 3; i <= c.size(); ++i) summed.push_back(i);
  };
  c.push_back(count);
  if (kind == "2") {
    c.push_back(listColumn(rt, {"Tip", ""}, 5, [at](Runtime&) { return str(at().type); }));
    c.push_back(listColumn(rt, {"Numar", ""}, 6, [at](Runtime&) { return str(at().number); }));
    c.push_back(listColumn(rt, {"Data", ""}, 8, [at](Runtime&) { return str(receipts::shortDayText(at().date)); }));
    c.push_back(listColumn(rt, {"Explicatii", ""}, 40, [at](Runtime&) { return str(at().text.substr(0, 40)); }));
    taxed();
  } else {
    c.push_back(listColumn(rt, {"Data", ""}, 5, [at](Runtime&) { return str(receipts::monthDayText(at().date)); }));
    c.push_back(listColumn(rt, {"Numar", narrow ? "doc." : "document"}, narrow ? 6 : 30, [at](Runtime&) { return str(at().number); }));
    c.push_back(listColumn(rt, {"Beneficiar", "Denumirea"}, 24, [at](Runtime&) { return str(at().name.substr(0, 24)); }));
    c.push_back(listColumn(rt, {"Codul de", "inregistrare"}, 14, [at](Runtime&) { return str(at().fiscalCode); }));
    c.push_back(listColumn(rt, {"Total document", "(inclusiv TVA)"}, 14, money(&SaleSplit::total), amount));
    c.push_back(listColumn(rt, {"Scutite cu", "drept de", "deducere"}, 14, sum(&SaleSplit::special2, &SaleSplit::exempt2), amount));
    c.push_back(listColumn(rt, {"Scutite fara", "drept de", "deducere"}, 14, sum(&SaleSplit::special3, &SaleSplit::exempt3), amount));
    for (size_t i = c.size() - 2; i <= c.size(); ++i) summed.push_back(i);
    taxed();
  }
  output::NewPrintArgs a{};
  a.name = str("JRNVINZ" + kind);
  // The title carries the period's last month, so 20240331 gives "2024.03", for a quarter as well.
  const std::string lastMonth = xb::dtos(last);
  a.title = str("Jurnal vinzari[" + kind + "]-" + lastMonth.substr(0, 4) + "." + lastMonth.substr(4, 2));
  a.titles = frame::arrayOf({str(title), str(heading), Value()});
  a.columns = cols;
  a.groups = frame::arrayOf({receipts::grandTotal(rt, summed, c.size())});
  a.pageLen = Value::integer(0);
  a.leftOdd = Value::integer(10);
  a.leftEven = Value::integer(10);
  receipts::walkRows(rt, a, cursor);
  receipts::listRows(rt, a, window.valid() ? window.value() : Value());
  errors.offer("Nr.erori in jurnal vinzari:" + xb::formatNumber(errors.count(), 4, 0) + " Listati erorile ? [DN]",
               "ERRJV" + kind, "Erori jurnal vinzari", {"ERORI", title, heading});
  return true;
}

}  // namespace invoices
