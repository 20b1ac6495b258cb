// The balances of the journals at a date ("Solduri jurnale"): the families
// named in the parameters, their journals' last balances before the date,
// revalued at the day's rate, and the error lines of the parameters.
#include <fstream>
#include <set>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "output/memowin.h"
#include "partners/csch.h"
#include "payments/inc.h"
#include "scripts/tdoclib.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/params.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

double r2(double x) { return xb::roundHalfAway(x, 2); }

// Julian day to "2024.03.15", the form in which order 5 of inc is searched below.
std::string dateKey(int64_t d) {
  const std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

}  // namespace

// Pads short codes to five characters so that the error lines stand in column: "MIC" becomes "MIC"
// and two blanks. A longer code is shown whole.
std::string nrJur5(const std::string& code) {
  const std::string c(xb::rtrim(code));
  return c.size() > 5 ? xb::trimmed(c) : frame::padded(c, 5);
}

// Returns false when a table or a parameter list cannot be read at all. Single wrong entries add a
// line to errors and are skipped, so a true result can come with errors. rows holds the root, then
// the families, then the journals.
bool jurSold(Runtime& rt, int64_t date, std::vector<SoldRow>& rows, std::vector<std::string>& currencies,
             std::vector<std::string>& errors) {
  rows.clear();
  currencies.clear();
  frame::OpenTables tables(rt);
  // A missing csch is tolerated; failing to open one of the other three ends the calculation
  // without an error line.
  for (const char* a : {"inc", "tjur", "dict", "csch"})
    if (!frame::tableOf(rt, a) && !tables.tryUse(a, "S") && std::string(a) != "csch") return false;
  Value pairs = Value::newArray();
  if (!shell::xparamSct(rt, "S_PARAM", "INCASARI/PLATI", pairs)) {
    errors.push_back("*** Citire nereusita sectiune INCASARI/PLATI din Parametri!");
    return false;
  }
  Value journals, monede;
  if (!shell::xparamGv(pairs, "SOLDURI_JURNALE", &journals)) {
    errors.push_back("*** Citire nereusita parametru SOLDURI_JURNALE!");
    return false;
  }
  if (!journals.isArray()) {
    errors.push_back("*** SOLDURI_JURNALE incorect definit in Parametri!");
    return false;
  }
  // An empty list is reported but is not fatal: the result is then the root row alone, with zero
  // sums.
  if (frame::itemsOf(journals).empty()) errors.push_back("*** SOLDURI_JURNALE vid/nedefinit in Parametri!");
  if (!shell::xparamGv(pairs, "SOLDURI_MONEDE", &monede)) {
    errors.push_back("*** Citire nereusita parametru SOLDURI_MONEDE!");
    return false;
  }
  if (!monede.isArray()) {
    errors.push_back("*** SOLDURI_MONEDE incorect definit in Parametri!");
    return false;
  }
  dbf::Table& tj = *frame::tableOf(rt, "tjur");
  dbf::Table& inc = *frame::tableOf(rt, "inc");
  const Value app = rt.getVarOr("Z_APPLCODE");
  auto journalType = [&](const std::string& code, std::string* name) {
    // The lookup is made from several places, so it puts tjur back where it found it.
    KeepPlace keep(tj);
    tj.setOrder(1);
    if (!tj.seek(frame::padded(code, 5)) || tj.deleted() || Fields{tj}.str("NRJUR") != frame::padded(code, 5)) return false;
    // A non-blank Z_APPLCODE restricts the journals to those whose APLIC contains it; a blank or
    // non-text one lifts the restriction.
    if (app.isString() && !xb::alltrim(app.asString()).empty() &&
        Fields{tj}.str("APLIC").find(xb::trimmed(app.asString())) == std::string::npos)
      return false;
    if (name) *name = Fields{tj}.trimmed("DENUM");
    return true;
  };
  std::string rootName;
  // The report goes on without a definition of MI; the root row then has no name.
  if (!journalType("MI", &rootName)) errors.push_back("*** MI    -tip jurnal nedefinit !");
  // The families: text entries, once, defined, under "MI", not under another entry.
  std::vector<std::string> candidates;
  std::set<std::string> seen;
  for (const Value& v : frame::itemsOf(journals)) {
    if (!v.isString()) {
      errors.push_back("*** Tip jurnal incorect in Parametri !");
      continue;
    }
    const std::string code(xb::alltrim(v.asString()));
    // The code is noted before the other checks, so a wrong code given twice is reported once for
    // its fault and once as a repetition.
    if (!seen.insert(code).second) {
      errors.push_back("    " + nrJur5(code) + "-multiplu transmis !");
      continue;
    }
    if (!journalType(code, nullptr)) {
      errors.push_back("*** " + nrJur5(code) + "-tip jurnal nedefinit !");
      continue;
    }
    // Descent is read from the code itself: a journal belongs under another when its code begins
    // with the other's code, as "MIC" begins with "MI".
    if (code.compare(0, 2, "MI") != 0) {
      errors.push_back("*** " + v.asString() + "-nu este descendentul lui MI !");
      continue;
    }
    candidates.push_back(code);
  }
  std::vector<std::string> families;
  // This needs a second pass because a parent may be listed after its child. From "MIC1" and "MIC"
  // only "MIC" stays. The families left do not overlap, so no journal is added into two of them.
  for (const std::string& c : candidates) {
    std::string parent;
    for (const std::string& o : candidates)
      if (o != c && c.compare(0, o.size(), o) == 0) parent = o;
    if (!parent.empty()) {
      errors.push_back("    " + nrJur5(c) + "-este descendentul lui " + parent);
      continue;
    }
    bool has = false;
    // When journalCurrency sets has, the family is kept; otherwise a search in inc for a record
    // whose journal begins with the family's code decides.
    journalCurrency(rt, c, &has);
    KeepPlace keep(inc);
    inc.setOrder(1);
    // A family without any record is left out.
    if (!has && !(inc.seek(frame::padded(c, 5).substr(0, c.size()), true) && Fields{inc}.str("NRJUR").compare(0, c.size(), c) == 0))
      continue;
    families.push_back(c);
  }
  for (const Value& v : frame::itemsOf(monede)) {
    if (!v.isString()) {
      errors.push_back("*** Moneda incorecta in Parametri !");
      continue;
    }
    const std::string cur(xb::alltrim(v.asString()));
    if (!partners::currencyTerm(rt, cur, nullptr)) {
      errors.push_back("*** Moneda nedefinita in dictionar: " + cur);
      continue;
    }
    currencies.push_back(cur);
  }
  // The last-level journals under the families that have records.
  std::vector<SoldRow> journalRows;
  {
    KeepPlace keep(tj);
    tj.setOrder(1);
    Fields f{tj};
    // Under order 1 the codes beginning with "MI" stand together, so the walk ends at the first
    // other code.
    for (tj.seek("MI", true); !tj.eof() && f.str("NRJUR").compare(0, 2, "MI") == 0; tj.skip(1)) {
      if (tj.deleted()) continue;
      const std::string code(xb::rtrim(f.str("NRJUR")));
      bool under = false;
      for (const std::string& fam : families) under = under || code.compare(0, fam.size(), fam) == 0;
      if (!under || !scripts::tjurUnivel(rt, code)) continue;
      bool has = false;
      const std::string cur = journalCurrency(rt, code, &has);
      if (!has) continue;
      SoldRow r;
      r.code = code;
      r.name = f.trimmed("DENUM");
      r.currency = xb::trimmed(cur);
      journalRows.push_back(r);
    }
  }
  // Each journal's balance: backwards by date from the report date.
  for (SoldRow& r : journalRows) {
    KeepPlace keep(inc);
    inc.setOrder(5);
    Fields f{inc};
    // The search aims at the day after the report date and then steps back one record, which lands
    // on the last record dated on or before it, whichever journal it belongs to.
    inc.seek(dateKey(date + 1), true);
    inc.skip(-1);
    if (inc.bof() || inc.eof()) continue;
    // After stepping back, a later date can only mean that the index does not follow the dates.
    // The journal is reported and keeps zero amounts.
    if (f.date("DATA") > date) {
      errors.push_back("*** Indecsii fisierului " + frame::slot(rt, frame::slotOf(rt, "inc")).userName + " distrusi !");
      continue;
    }
    const std::string j = frame::padded(r.code, 5);
    // The walk goes back to the journal's latest "S" record, which carries the balance. A
    // validated record met on the way is newer than that balance and sets after, so the reader
    // knows that the balance does not contain it.
    for (; !inc.bof(); inc.skip(-1)) {
      if (inc.deleted() || f.str("NRJUR") != j) continue;
      if (f.str("TIPIP") != "S") {
        if (hasFlag(f.str("STARE"), 'V')) r.after = "   Da";
        continue;
      }
      r.sheet = f.str("NRFILA");
      r.date = f.date("DATA");
      r.val = f.num("SUMAVAL");
      r.lei = f.num("SUMA");
      if (!r.currency.empty()) {
        // The rate is asked for the report date, not for the balance's date. With val 100, lei 490
        // and a rate of 4.95, revalued is 495 and difference 5.
        r.rate = partners::vfCschD(rt, r.currency, date, &r.rateDate);
        r.revalued = r2(r.val * r.rate);
        r.difference = r2(r.revalued - r.lei);
      } else {
        // A lei journal counts with its own balance, so the revalued sums of the families and the
        // root include it.
        r.revalued = r.lei;
      }
      break;
    }
  }
  // The root, then each family with the sums of its journals.
  SoldRow root;
  root.code = "MI";
  root.name = rootName;
  root.kind = 'R';
  for (const SoldRow& r : journalRows) {
    // The lei amounts alone are summed: val may be in a different currency in each journal and
    // cannot be added up.
    root.lei = r2(root.lei + r.lei);
    root.revalued = r2(root.revalued + r.revalued);
  }
  rows.push_back(root);
  for (const std::string& fam : families) {
    SoldRow r;
    r.code = fam;
    r.kind = 'F';
    journalType(fam, &r.name);
    bool has = false;
    const std::string cur = journalCurrency(rt, fam, &has);
    if (has) r.currency = xb::trimmed(cur);
    for (const SoldRow& j : journalRows)
      if (j.code.compare(0, fam.size(), fam) == 0) {
        r.lei = r2(r.lei + j.lei);
        r.revalued = r2(r.revalued + j.revalued);
      }
    rows.push_back(r);
  }
  rows.insert(rows.end(), journalRows.begin(), journalRows.end());
  return true;
}

// The family a journal belongs to: its code for 'C', otherwise "code-name", and an empty text when
// no family covers it. Families do not overlap, so the first match is the one.
std::string xParinte(const std::vector<SoldRow>& rows, const std::string& journal, char what) {
  for (const SoldRow& r : rows)
    if (r.kind == 'F' && journal.compare(0, r.code.size(), r.code) == 0)
      return what == 'C' ? r.code : r.code + "-" + r.name;
  return "";
}

double yesMon(const SoldRow& r, const std::string& currency) { return r.currency == currency ? r.val : 0; }

// The counterpart of yesMon, for currencies that have no place of their own in the list. With EUR
// and USD listed, a balance of 50 GBP gives 50 here and 0 in yesMon for both. Lei journals give 0.
double noMon(const SoldRow& r, const std::vector<std::string>& currencies) {
  if (r.currency.empty()) return 0;
  for (const std::string& c : currencies)
    if (c == r.currency) return 0;
  return r.val;
}

void incSold(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  if (!shell::accessTest(rt, str("P"), Value())) return;
  int64_t date = shell::dataCurenta(rt);
  // A cancelled question and an empty date both end the report quietly.
  if (!shell::getData(rt, "SOLDURI JURNALE", "La data: XXXXXXXX", date) || !date) return;
  std::vector<SoldRow> rows;
  std::vector<std::string> currencies, errors;
  const bool ok = jurSold(rt, date, rows, currencies, errors);
  if (!errors.empty()) {
    std::string station = frame::statId();
    const std::string file = services::joinPath(services::tempDir(rt), "SLDJRN" + station + ".TXT");
    {
      // The inner block closes the stream before the viewer opens the file. Binary mode keeps the
      // line ends exactly as written.
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out << "SOLDURI JURNALE - LISTA DE ERORI:\r\n";
      for (const std::string& e : errors) out << e << "\r\n";
    }
    output::viewFile(rt, file, Value(), 80, 60, "L");
  }
  // Tested after the error list is shown, so the user learns why no report follows.
  if (!ok) return;
  incSoldList(rt, date, rows, currencies);
}

}  // namespace payments
