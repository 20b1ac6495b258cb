// The template functions the formulas call on an output document: the
// weighted average cost, the line rates, the interval table, the keys and
// the name of the VAT operation.
#include <cctype>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/valid/xf.h"
#include "partners/dict.h"
#include "frame/fields.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::Fields;

using frame::tableOf;

// A table put back on its order and record when the scope ends.
struct Kept {
  // The pointer is borrowed, and a null one makes the guard do nothing.
  dbf::Table* t;
  size_t order = 0;
  uint32_t rec = 0;
  explicit Kept(dbf::Table* table) : t(table) {
    if (t) order = t->order(), rec = t->recno();
  }
  ~Kept() {
    // The order is set first, so that going back to the saved record is the last move made.
    if (t) t->setOrder(order), t->goTo(rec);
  }
};

// A condition on the record of an area: a text, a block or nothing (true).
bool holds(Runtime& rt, const Value& condition, int area) {
  if (condition.isNil() || (condition.isString() && xb::alltrim(condition.asString()).empty())) return true;
  auto& w = xdb::workAreas(rt);
  const int caller = w.currentArea();
  // The condition is evaluated with this area selected, so that its field names are looked up
  // there; the caller's area is selected again afterwards.
  w.selectArea(area);
  Value r = condition.isBlock() ? rt.evalBlock(condition) : rt.evalText(condition.asString());
  w.selectArea(caller);
  // A result that is not logical counts as a condition not met.
  return r.isLogical() && r.asBool();
}

// Holds the rates of one document at a time, in the runtime's state; asking for another document
// replaces them.
struct RatesCache {
  std::string document;
  Value rates;
};

}  // namespace

// Divides the received value less the issued value by the received quantity less the issued one.
// Lots of 10 at 5 and 10 at 7 with 5 issued at 6 give (50 + 70 - 30) / 15 = 6.
Value xfCalcCmp(Runtime& rt, xb::Args& a) {
  if (!a[0].isString()) {
    frame::showError(rt, "Eroare argument sCodmat in functia xF_CalcCmp() !");
    return num(0);
  }
  std::string key = a.str(0);
  // The key has fixed widths, 15 characters for CODMAT and 4 for GEST. Without a store it stays a
  // prefix of 15 and so matches the code in every store.
  key.resize(15, ' ');
  if (a[1].isString() && !xb::alltrim(a[1].asString()).empty()) {
    std::string store = a.str(1);
    store.resize(4, ' ');
    key += store;
  }
  const int64_t d1 = a[2].isDate() ? a[2].asDate() : 0, d2 = a[3].isDate() ? a[3].asDate() : 0;
  const int decimals = int(a.integer(4, 2));
  const Value conditions = a[5];
  const Value lotCondition = conditions.isArray() ? frame::element(conditions, 1) : Value();
  const Value lineCondition = conditions.isArray() ? frame::element(conditions, 2) : Value();
  // Limits: 0 none; lines skipped altogether with only the second date.
  int64_t receiptLimit = 0, lineLimit = 0;
  bool lines = true;
  // With both dates the issues stop at the first and the receipts at the later of the two; with
  // only the first, both stop there.
  if (d1 && d2) lineLimit = d1, receiptLimit = std::max(d1, d2);
  else if (d2) receiptLimit = d2, lines = false;
  else if (d1) lineLimit = receiptLimit = d1;

  frame::OpenTables tables(rt);
  auto& w = xdb::workAreas(rt);
  const int caller = w.currentArea();
  for (const char* alias : {"lotm", "tran", "facr", "fac"})
    if (!tableOf(rt, alias) && !tables.tryUse(alias, "S")) {
      w.selectArea(caller);
      return num(0);
    }
  w.selectArea(caller);
  dbf::Table &lots = *tableOf(rt, "lotm"), &tran = *tableOf(rt, "tran"), &facr = *tableOf(rt, "facr"),
             &fac = *tableOf(rt, "fac");
  // From here on every return, the early ones included, puts the four tables back where they
  // stood.
  Kept k1{&lots}, k2{&tran}, k3{&facr}, k4{&fac};
  double value = 0, quantity = 0;
  Fields lf{lots}, tf{tran}, rf{facr}, ff{fac};
  lots.setOrder(3);
  tran.setOrder(1);
  // The walk starts at the first match and ends at the first row whose CODMAT and GEST no longer
  // begin with the key, so it needs the order that keeps such rows together.
  for (bool at = lots.seek(key); at && !lots.eof() && lf.str("CODMAT").append(lf.str("GEST")).compare(0, key.size(), key) == 0;
       lots.skip(1)) {
    if (lots.deleted()) continue;
    const std::string number = lf.str("NRTRAN");
    // A lot without its receipt gives up the whole calculation with 0, since an average over the
    // remaining lots would be misleading.
    if (!tran.seek(number) || tran.deleted()) {
      frame::showError(rt, "Receptie:" + number + " absenta !");
      return num(0);
    }
    if (tf.str("STARE").find('V') == std::string::npos) continue;
    // The limit day itself still counts.
    if (receiptLimit && tf.date("DATAINT") > receiptLimit) continue;
    if (!holds(rt, lotCondition, frame::slotOf(rt, "lotm"))) continue;
    value += lf.num("PCONT") * lf.num("STOCI");
    quantity += lf.num("STOCI");
  }
  if (lines) {
    facr.setOrder(2);
    fac.setOrder(1);
    for (bool at = facr.seek(key);
         at && !facr.eof() && rf.str("CODMAT").append(rf.str("GEST")).compare(0, key.size(), key) == 0; facr.skip(1)) {
      if (facr.deleted()) continue;
      const std::string doc = rf.str("TIP") + rf.str("NRFAC");
      if (!fac.seek(doc) || fac.deleted()) {
        frame::showError(rt, "Doc.iesire:" + doc + " absent !");
        return num(0);
      }
      if (ff.str("STARE").find('V') == std::string::npos) continue;
      if (lineLimit && ff.date("DATAFAC") > lineLimit) continue;
      if (!holds(rt, lineCondition, frame::slotOf(rt, "facr"))) continue;
      // Issues are taken out at their own cost PUCONT, so value and quantity shrink together and
      // the quotient is the cost of what remains.
      value -= rf.num("PUCONT") * rf.num("CANT");
      quantity -= rf.num("CANT");
    }
  }
  // A net quantity of nothing gives 0, as every division by zero does here.
  if (xb::roundHalfAway(quantity, 3) == 0) return num(0);
  return num(xb::roundHalfAway(value / quantity, decimals));
}

// Collects the distinct ICM values of the current document's lines, in the sequence in which order
// 4 meets them.
Value xfCoteTva(Runtime& rt) {
  dbf::Table* fac = tableOf(rt, "fac");
  dbf::Table* facr = tableOf(rt, "facr");
  if (!fac || fac->eof() || !facr) return Value::newArray();
  const std::string doc = Fields{*fac}.str("TIP") + Fields{*fac}.str("NRFAC");
  RatesCache& c = rt.state<RatesCache>();
  // The document key alone decides: while it stays the same, facr is not read again.
  if (c.document == doc && c.rates.isArray()) return c.rates;
  Kept kept{facr};
  Value rates = Value::newArray();
  std::vector<double> seen;
  Fields f{*facr};
  facr->setOrder(4);
  for (bool at = facr->seek(doc); at && !facr->eof() && f.str("TIP") + f.str("NRFAC") == doc; facr->skip(1)) {
    if (facr->deleted()) continue;
    const double rate = f.num("ICM");
    if (std::find(seen.begin(), seen.end(), rate) != seen.end()) continue;
    seen.push_back(rate);
    rates.arrayPtr()->items.push_back(num(rate));
  }
  c.document = doc;
  c.rates = rates;
  return rates;
}

// Gives the second element of the first row whose limit is not below the value, so the rows must
// rise by limit. With rows {10, 1} and {20, 2}, 10 gives 1, 10.5 gives 2 and 25 gives 0.
Value xfFctInt(const Value& value, const Value& table) {
  const double v = value.isNumber() ? value.asNumber() : 0;
  for (const Value& row : frame::itemsOf(table)) {
    const Value& limit = frame::element(row, 1);
    if (limit.isNumber() && limit.asNumber() >= v) return frame::element(row, 2);
  }
  return num(0);
}

// Evaluates the key expression of the current area's order, counted from 1, on the current record;
// an order that does not exist gives nil.
Value xfCheie(Runtime& rt, int order, bool group) {
  xdb::Area* a = xdb::workAreas(rt).current();
  if (!a || order < 1 || size_t(order) > a->keys.size() || !a->keys[size_t(order - 1)]) return Value();
  const std::string text = a->keys[size_t(order - 1)]->text;
  Value v = rt.evalText(text);
  // Both the expression and its result must hold the separator, so slashes that come only from the
  // data do not cut the key. "A1//0005" gives "A1".
  if (group && v.isString() && text.find("//") != std::string::npos) {
    const std::string s = v.asString();
    const size_t cut = s.find("//");
    if (cut != std::string::npos) return frame::str(s.substr(0, cut));
  }
  return v;
}

std::string xfDenOpTva(Runtime& rt, const std::string& operation) {
  std::string upper, lower;
  for (char c : operation) {
    if (std::isupper(static_cast<unsigned char>(c))) upper += c;
    else if (std::islower(static_cast<unsigned char>(c))) lower += c;
  }
  // Capitals go before small letters and other characters are dropped, so "aB1" looks up "Ba". A
  // shorter code is padded to two characters, a longer one is not cut.
  std::string code = upper + lower;
  code.resize(std::max<size_t>(code.size(), 2), ' ');
  std::string name;
  if (!partners::vfDict(rt, frame::padded("Oper.TVA-den", 12) + code, &name, nullptr)) return "";
  return xb::trimmed(name);
}

}  // namespace invoices
