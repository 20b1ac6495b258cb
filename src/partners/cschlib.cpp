// The rate in force, the implied rate and the currency terms.
#include <algorithm>
#include <cmath>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

// Finds the exchange rate in force for a currency on a day, derives an implied rate, and reads the
// currency terms of the dictionary. A rate lookup seeks a key of padded currency plus complemented
// date, then walks forward to the first usable row. The public term functions share one scan of
// the dictionary, sorted by ORD. Once a table is open, both scans end by selecting again the work
// area that was current on entry.
std::string descendDate(int64_t day) {
  std::string s = xb::dtos(day);
  // Each byte is replaced by 256 minus itself: '0' (48) becomes 208 and '9' (57) becomes 199.
  // Later days therefore sort before earlier ones in an ascending index.
  for (char& c : s) c = char((256 - (unsigned char)c) & 0xFF);
  return s;
}

std::string cschKey(const std::string& currency, int64_t day) {
  return frame::padded(xb::upper(currency), 3) + descendDate(day);
}

namespace {

// The latest row of the currency dated on or before the day whose rate
// field is not zero; the table stays on it, or goes back to its record.
double rateInForce(Runtime& rt, const std::string& currency, int64_t day, const char* field, int64_t* rateDate) {
  if (rateDate) *rateDate = 0;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  const int slot = frame::slotOf(rt, "csch");
  if (slot <= 0 || (!areas.area(slot) && !tables.tryUse("csch", "S"))) return 0;
  dbf::Table& t = *areas.area(slot)->table;
  areas.selectArea(slot);
  frame::KeepPlace place(t);
  t.setOrder(1);
  const std::string cur = frame::padded(xb::upper(currency), 3);
  const size_t fm = size_t(t.fieldIndex("MONEDA")), fr = size_t(t.fieldIndex(field)),
               fd = size_t(t.fieldIndex("DATAC"));
  double rate = 0;
  // With rows dated 10 and 5 March and a day of 7 March, the soft seek passes the 10th and lands
  // on the 5th. Rows with a zero rate are stepped over towards older days until the currency
  // changes.
  t.seek(cschKey(cur, day), true);
  for (; !t.eof() && t.getString(fm) == cur; t.skip(1)) {
    const double v = t.getNumber(fr);
    if (v != 0) {
      rate = v;
      if (rateDate) *rateDate = xb::dateFromDtos(t.getString(fd));
      place.stay = true;
      break;
    }
  }
  areas.selectArea(caller);
  return rate;
}

}  // namespace

double vfCschD(Runtime& rt, const std::string& currency, int64_t day, int64_t* rateDate) {
  return rateInForce(rt, currency, day, "CURS", rateDate);
}

double vfCschRev(Runtime& rt, const std::string& currency, int64_t day, int64_t* rateDate) {
  return rateInForce(rt, currency, day, "CURSREV", rateDate);
}

double cschCalcul(double currency, double lei) {
  if (currency == 0) return 0;
  // Rounds to six decimals: 100 lei for 3 units give 33.333333.
  return std::round(lei / currency * 1e6) / 1e6;
}

namespace {

struct Term {
  std::string code, ord;
};

std::vector<Term> currencyTerms(Runtime& rt) {
  std::vector<Term> out;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const int slot = frame::slotOf(rt, "dict");
  frame::OpenTables tables(rt);
  if (slot <= 0 || (!areas.area(slot) && !tables.tryUse("dict", "S"))) return out;
  dbf::Table& t = *areas.area(slot)->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  t.setOrder(1);
  const size_t fr = size_t(t.fieldIndex("RUB")), ft = size_t(t.fieldIndex("TERM")), fl = size_t(t.fieldIndex("LUNG")),
               fo = size_t(t.fieldIndex("ORD"));
  const std::string rubric = kCurrencyRubric;
  if (t.seek(rubric, false))
    for (; !t.eof() && t.getString(fr) == rubric; t.skip(1)) {
      if (t.deleted()) continue;
      // A width of 0 still keeps one character, and a width of 3 keeps "EUR" out of a longer
      // padded term.
      const int width = std::max(1, int(t.getNumber(fl)));
      std::string code = t.getString(ft).substr(0, size_t(width));
      if (xb::alltrim(code).empty()) continue;
      out.push_back({code, t.getString(fo)});
    }
  t.setOrder(order);
  t.goTo(rec);
  areas.selectArea(caller);
  // ORD is compared as text, so "10" comes before "2"; equal values keep their index order.
  std::stable_sort(out.begin(), out.end(), [](const Term& a, const Term& b) { return a.ord < b.ord; });
  return out;
}

}  // namespace

std::vector<std::string> cschListMonede(Runtime& rt) {
  std::vector<std::string> out;
  for (auto& t : currencyTerms(rt)) out.push_back(t.code);
  return out;
}

bool currencyTerm(Runtime& rt, const std::string& code, std::string* ord) {
  // Trailing blanks and lower case in the argument do not matter: "eur " finds the term "EUR".
  const std::string c(xb::rtrim(xb::upper(code)));
  if (c.empty()) return false;
  for (auto& t : currencyTerms(rt))
    if (std::string(xb::rtrim(t.code)) == c) {
      if (ord) *ord = t.ord;
      return true;
    }
  return false;
}

}  // namespace partners
