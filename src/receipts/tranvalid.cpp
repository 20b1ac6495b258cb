// TRAN_VALID: the receipt's formulas run over its lots inside the journal
// transaction; lots and header are written back together or not at all.
#include "receipts/tranvalid.h"

#include <algorithm>
#include <functional>

#include "d394/d394.h"
#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/window.h"
#include "frame/tables.h"
#include "goods/icm/icmlib.h"
#include "receipts/tranpac.h"
#include "receipts/xr.h"
#include "scripts/cnts.h"
#include "scripts/gcmd.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "shell/access.h"
#include "shell/pacexp.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/sgr.h"
#include "shell/tvai.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;

// Rounds to two decimals, halves away from zero: 0.125 gives 0.13 and -0.125 gives -0.13.
double r2(double x) { return xb::roundHalfAway(x, 2); }

// One per runtime, read through validationRunning. The action stays after the run ends; only the
// flag is cleared.
struct ValidationState {
  bool running = false;
  std::string action;
};

using frame::tableOf;

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }
bool hasAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }

// The tolerances of the parameters' section "INTRARI"; false when the
// parameters cannot be read.
struct Tolerances {
  // These values stand when a parameter is missing or of another type.
  double value = 1.0, vat = 0.5;
  bool anaf = true;
};
bool readTolerances(Runtime& rt, Tolerances& t) {
  Value pairs = Value::newArray();
  if (!shell::xparamSct(rt, "S_PARAM", "INTRARI", pairs)) return false;
  Value v;
  if (shell::xparamGv(pairs, "DIF_NESEMN_CMP", &v) && v.isNumber()) t.value = v.asNumber();
  if (shell::xparamGv(pairs, "DIF_NESEMN_TVA", &v) && v.isNumber()) t.vat = v.asNumber();
  // Only DA, in any letter case and with blanks around it, keeps the query on; another text turns
  // it off.
  if (shell::xparamGv(pairs, "VALID_ANAF", &v) && v.isString())
    t.anaf = xb::upper(xb::trimmed(v.asString())) == "DA";
  return true;
}

// What the payments of the receipt say (table inc, order 3).
struct Payments {
  // currencyBlocked stops the run; withVat and withoutVat are compared later with the VAT
  // operation of a validation.
  bool any = false, currencyBlocked = false, withVat = false, withoutVat = false;
};
// Walks the payments whose NRFAC begins with the receipt number and restores the table's order at
// the end. Without the table the result is empty, as if there were no payments.
Payments scanPayments(Runtime& rt, const std::string& number, bool inCurrency) {
  Payments p;
  dbf::Table* inc = tableOf(rt, "inc");
  if (!inc) return p;
  const size_t order = inc->order();
  if (inc->indexCount() >= 3) inc->setOrder(3);
  frame::Fields f{*inc};
  for (inc->seek(number, true); !inc->eof() && f.str("NRFAC").compare(0, number.size(), number) == 0; inc->skip(1)) {
    // Only payments marked V count, and of those only the parts F, V and C.
    if (inc->deleted() || !has(f.str("STARE"), "V")) continue;
    const std::string part = f.trimmed("TIPFACT");
    if (part != "F" && part != "V" && part != "C") continue;
    p.any = true;
    // Only part F of a receipt in foreign currency blocks; parts V and C never do.
    if (part == "F" && inCurrency) p.currencyBlocked = true;
    (f.num("TVAIP") != 0 ? p.withVat : p.withoutVat) = true;
  }
  inc->setOrder(order);
  return p;
}

// Runs a section of the receipt type's validation formulas; false when abandoned.
bool runSection(Runtime& rt, const std::string& key, const char* section, const Value& cache) {
  bool found = false;
  scripts::tpl::RunOutcome r =
      scripts::tpl::runFormulas(rt, key, section, scripts::tpl::Language::Validation, cache, &found);
  return found && !r.abandoned;
}

// The electronic checks of the installation's command "TRA_ES".
bool electronicChecks(Runtime& rt) {
  // An installation without the command, or whose command does not begin, passes the checks.
  if (!scripts::gcmdAvailable(rt, "TRA_ES") || !scripts::gcmdBegin(rt, "TRA_ES")) return true;
  scripts::GcmdScope scope(rt);
  for (const char* section : {"SECTIUNE_EF_VALID", "SECTIUNE_ET_VALID"})
    if (scripts::gcmdExSect(rt, section) && !scripts::gcmdRun(rt, section)) return false;
  return true;
}

// The warnings of the supplier's fiscal status (they never stop the run).
void fiscalWarnings(Runtime& rt, frame::Fields& tr, bool final, bool anaf, bool* queried) {
  // Filled by tranInceput, which therefore has to run before this.
  const std::string code = frame::varText(rt, "XR_CODFISF");
  const std::string trimmed(xb::alltrim(code));
  const bool ro = xb::upper(trimmed).rfind("RO", 0) == 0;
  // Stays empty when the service was not asked or gave no checked answer, which keeps the last two
  // warnings quiet.
  std::string payer;
  if (final && anaf) {
    shell::PartnerStatus st;
    const int64_t docDate = tr.date("DATADOC");
    if (!shell::getAnafWsStatus(rt, str(tr.trimmed("TIPFURN") + "-" + tr.str("FURNIZOR")), Value::date(docDate), st))
      frame::showWarning(rt, st.message, 3);
    if (st.checked) {
      *queried = true;
      payer = st.vatPayer;
      const std::string mark = tr.str("TVAIFURN");
      // A mark of & is not compared, and a blank one agrees with N: blank against D warns, blank
      // against N does not.
      if (mark != "&" && !(mark == " " && st.vatOnCollection == "N") && mark != st.vatOnCollection)
        frame::showWarning(rt, "RTVAI document (" + mark + ") # RTVAI ANAF (" + st.vatOnCollection + ") !", 3);
      if (st.active == "N")
        frame::showWarning(rt, "Partener inactiv !", 3);
      else if (st.vatOnCollection == "D" && st.vatPayer == "N")
        frame::showWarning(rt, "Partener cu TVA la incasare dar neplatitor TVA!", 3);
    }
  }
  // Needs no answer from the service, so it is also given on a calculation or a cancellation.
  if (tr.num("TVA") != 0 && !ro) frame::showWarning(rt, "Atentie, TVA#0 si partener fara RO !", 3);
  if (payer == "D" && !ro)
    frame::showWarning(rt, "Partener platitor TVA cu CIF fara RO !", 3);
  else if (payer == "N" && ro)
    frame::showWarning(rt, "Atentie, partenerul neplatitor TVA si CIF cu RO !", 3);
}

}  // namespace

// The two warnings are independent: one counts the lines without a price, the other needs at least
// one valued line under a zero total.
void PricedLines::warn(Runtime& rt, bool totalZero, const std::string& totalWhere) const {
  // The prices come from the type's formulas, changed in its screen.
  if (unpriced > 0)
    frame::showWarning(rt, "Atentie: " + std::to_string(unpriced) + (unpriced == 1 ? " rind" : " rinduri") +
                               " cu pret 0 ! " + kByTheFormulas, 5);
  if (valued > 0 && totalZero) frame::showWarning(rt, "Atentie: total document 0 ! " + totalWhere, 5);
}

namespace {

// Gathered lot by lot in formulasAndLots. The sums feed the difference warnings there, and the
// article codes are used by tranValid after the update is done.
struct RunTotals {
  PricedLines priced;
  double linesValue = 0, linesVat = 0;
  int lines = 0;
  std::vector<std::string> noNaturalCode;  // up to six articles without a product code for non-VAT payers
};

// After a final validation: a natural person's document wants the product
// codes for non-VAT payers of its articles.
void naturalPersonWarning(Runtime& rt, const std::string& supplier, int64_t docDate,
                          const std::vector<std::string>& codes) {
  d394::PartnerClass c;
  // A document without a date is judged at the current date of the program.
  if (!d394::tipPart394(rt, supplier, Value(), docDate ? docDate : shell::dataCurenta(rt), c)) {
    frame::showWarning(rt, c.error, 3);
    return;
  }
  if (c.klass != "2" || c.subType == "J" || codes.empty()) return;
  std::string listed;
  // Five codes are shown; a sixth is collected only so that the dots can tell there are more.
  for (size_t i = 0; i < codes.size() && i < 5; ++i) listed += " " + std::string(xb::rtrim(codes[i]));
  if (codes.size() > 5) listed += " ...";
  const std::string line = codes.size() == 1 ? "Articol cu Cod produs PF necompletat:" + listed
                                             : "Articole cu Cod prod.neplat.TVA necompletate:" + listed;
  // A single button: the message informs and the answer is not used.
  frame::ui(rt).choose("", {"", "Partener persoana fizica (PF)", "", line}, {" Continuare "}, 1);
}

// Steps inside the transaction: the formulas over the header and every lot,
// each lot written back with its new version. False with the message.
bool formulasAndLots(Runtime& rt, const std::string& action, const std::string& key, const Value& cache,
                     const Payments& pay, const Tolerances& tol, RunTotals& tot, std::string& error) {
  // The three tables are dereferenced unchecked: tranValid has opened them before the update
  // starts.
  dbf::Table& tran = *tableOf(rt, "tran");
  dbf::Table& lots = *tableOf(rt, "lotm");
  dbf::Table& goods = *tableOf(rt, "nomm");
  frame::Fields tr{tran}, lf{lots}, gf{goods};
  const std::string number = tr.str("NRTRAN");
  const std::string flags = recordTypeFlags(rt);
  const int64_t dataint = tr.date("DATAINT"), datadoc = tr.date("DATADOC");

  // Prepare the run's variables from the location and the first lot.
  scripts::AccountSet acc;
  // The location's account type is only a first value; the first lot's own type and account
  // replace it below when that lot exists.
  scripts::cntsGetCont(rt, tr.str("GEST"), "", &acc);
  rt.setVar("XR_TIPM", str(xb::trimmed(acc.values[0])));
  const size_t lotOrder = lots.order();
  // Gives lotm its former order back on every return, the early failures included.
  struct Back {
    dbf::Table& t;
    size_t order;
    ~Back() { t.setOrder(order); }
  } back{lots, lotOrder};
  if (lots.indexCount() >= 4) lots.setOrder(4);
  if (lots.seek(number) && !lots.deleted()) {
    rt.setVar("XR_TIPM", str(lf.trimmed("TIPGEST")));
    rt.setVar("XR_CONTM", str(lf.str("CONT")));
  }
  for (const char* v : {"XR_ETMASA", "XR_ETVLIV", "XR_TOTINR", "XR_TOTCONT"}) rt.setVar(v, num(0));
  // Starts as the action asked for. The formulas may change it, and its final content decides the
  // result and the state stored in the header.
  rt.setVar("XR_STAREREC", str(action));
  rt.setVar("XR_CODLISTA", str(tr.str("CODL")));
  // Emptied so that no value is left over from before the run.
  for (const char* v : {"XR_CONTI", "XR_CONTID", "XR_CONTE", "XR_CONTED", "XR_GESTI", "XR_GESTID", "XR_GESTE",
                        "XR_GESTED"})
    rt.setVar(v, Value());
  // Set before the formulas; writeHeader stores it for a validation or a cancellation, not for a
  // calculation.
  rt.setVar("XR_UPD_ID", str(tranStamp(rt, tr.str("NRJUR"), number)));
  rt.setVar("XPLAFURN", num(tr.num("PLA")));

  // Called before the formulas run and before the header is changed, as is done for each lot in
  // the loop.
  frame::writeTransaction(rt, "tran", tran.recno(), "E");
  if (!runSection(rt, key, "#INCEPUT", cache)) return false;

  // From 1 July 2024 on, by DATAINT, mass and value are summed for every lot; for an earlier date
  // only where XR_RISCET is true.
  const bool recent = dataint >= xb::julianFromYmd(2024, 7, 1);
  double etMasa = 0, etVliv = 0;
  // The article lookup by code in the loop relies on this order.
  if (goods.indexCount() >= 1) goods.setOrder(1);
  for (bool at = lots.seek(number); at && !lots.eof() && lf.str("NRTRAN") == number; lots.skip(1)) {
    if (lots.deleted()) continue;
    const std::string code = lf.str("CODMAT");
    // One missing article fails the whole receipt, including the lots already written in this run.
    if (!goods.seek(code) || goods.deleted()) {
      error = "Articolul " + xb::trimmed(code) + " nu exista !";
      return false;
    }
    // Comes after the article is found, since the line's variables are made with goods standing on
    // it.
    tranRind(rt, true);
    const uint32_t rec = lots.recno();
    frame::writeTransaction(rt, "lotm", rec, "E");
    if (!runSection(rt, key, "#RIND", cache)) return false;
    // The formulas may have moved lotm; without this the results could be written to another lot,
    // and the skip would go on from there.
    lots.goTo(rec);
    const double vcmp = frame::varNumber(rt, "XR_VCMP");
    // Rounded after each addition, so that binary remainders do not build up over many lots.
    tot.linesValue = r2(tot.linesValue + vcmp);
    ++tot.lines;
    goods::RateInForce vat = goods::rateInForce(rt, datadoc, gf.str("TVAPOZ"));
    // The rate in force at the document date wins over the article's own. A line of 200.00 at 19
    // percent adds 38.00.
    tot.linesVat = r2(tot.linesVat + r2(vcmp * (vat.found ? vat.rate : gf.num("TVA")) / 100));
    // Pairs of lot field and formula variable. A price the formulas are to store needs its pair
    // here.
    static const std::pair<const char*, const char*> back[] = {
        {"CENTLOT", "XR_CENTLOT"}, {"PACH", "XR_PUCMP"},     {"PACHDOL", "XR_PUCMPVAL"}, {"PINVAMA", "XR_PUINVAMA"},
        {"PVAMA", "XR_PUVAMA"},    {"PTAXE", "XR_PUTVA"},    {"PACCR", "XR_PUACZ"},      {"PCHELT", "XR_PUCHELT"},
        {"PINR", "XR_PUINR"},      {"PINI", "XR_PUINIT"},    {"PLIV", "XR_PULIVCAT"},    {"PVIN", "XR_PUVINZCAT"},
        {"PCONT", "XR_PUCONT"},    {"CONT", "XR_CONTM"}};
    // The value's own type chooses how it is put; a variable that is neither text nor number
    // leaves the field as it was.
    for (auto [field, var] : back) {
      Value v = rt.getVarOr(var);
      if (v.isString()) lf.put(field, v.asString());
      else if (v.isNumber()) lf.put(field, v.asNumber());
    }
    // Every write raises the version, which lets others notice that the lot has changed.
    lf.put("NB_UPD", double(frame::nextNbUpd(lf.num("NB_UPD"))));
    lots.commit();
    // Read from the fields after the write, so the price counted is the one stored. The larger of
    // the two absolute prices is used: a lot with PINR 0 and PACH 5 passes 5.
    tot.priced.line(lf.num("STOCI"), std::max(std::abs(lf.num("PINR")), std::abs(lf.num("PACH"))), lf.num("PCONT"));
    if (gf.trimmed("PROD_TX0").empty() && tot.noNaturalCode.size() < 6) tot.noNaturalCode.push_back(code);
    frame::crashpoint::pass();
    if (recent || (rt.getVarOr("XR_RISCET").isLogical() && rt.getVar("XR_RISCET").asBool())) {
      // The lot's own gross mass is preferred; when it is zero the article's unit mass times the
      // quantity is taken, so 0.25 times 12 gives 3.
      const double mass = lf.num("MASA_BRUT") != 0 ? lf.num("MASA_BRUT")
                                                    : xb::roundHalfAway(gf.num("MASAB") * lf.num("STOCI"), 6);
      etMasa = xb::roundHalfAway(etMasa + mass, 6);
      etVliv = r2(etVliv + frame::varNumber(rt, "XR_VINR"));
    }
  }
  // Set before tranSfirsit and the closing section, so that its formulas can use the sums.
  rt.setVar("XR_ETMASA", num(etMasa));
  rt.setVar("XR_ETVLIV", num(etVliv));

  tranSfirsit(rt);
  if (!runSection(rt, key, "#SFIRSIT", cache)) return false;
  if (!electronicChecks(rt)) return false;

  if (has(flags, "c") && tot.lines > 0) {
    // With a total of 1190.00, VAT of 190.00 and lines of 998.50 the difference is 1.50, which
    // warns at the default tolerance of 1.00; lines of 999.50 leave 0.50 and stay quiet. A
    // difference equal to the tolerance warns too.
    const double diff = r2(frame::varNumber(rt, "XR_TOT") - frame::varNumber(rt, "XR_TOTTVA") - tot.linesValue);
    if (std::abs(diff) >= tol.value)
      frame::showWarning(rt, "Diferenta valoare cumparare document-rinduri = " + xb::formatNumber(diff, 10, 2), 5);
  }
  // The receipt's total is the supplier's, entered in its header.
  if (action != kCancel)
    tot.priced.warn(rt, frame::varNumber(rt, "XR_TOT") == 0 && frame::varNumber(rt, "XPLAFURN") == 0,
                    "Completati Total document furnizor");

  const std::string optva = frame::varText(rt, "XR_OPTVA");
  // The VAT comparison is made only for operations containing z or x. Like the value check it
  // warns and does not fail the run.
  if (has(flags, "t") && hasAny(optva, "zx") && tot.lines > 0) {
    const double diff = r2(frame::varNumber(rt, "XR_TOTTVA") - tot.linesVat);
    if (std::abs(diff) >= tol.vat)
      frame::showWarning(rt, "Diferenta valoare TVA document-rinduri = " + xb::formatNumber(diff, 10, 2), 5);
  }

  // These rules bind a validation only; a calculation or cancellation goes straight to the
  // formulas' veto. The first rule broken gives the message.
  if (action == kValidate) {
    const bool iz = has(optva, "Iz");
    const std::string codl = frame::varText(rt, "XR_CODLISTA");
    if (iz && !hasAny(codl, "FT")) error = "Operatia TVA la plata, documentul trebuie sa fie platibil  !";
    else if (iz && !xb::alltrim(frame::varText(rt, "XR_CODFVAMA")).empty())
      error = "Operatie TVA la plata, vama nu este permis  !";
    else if (iz && !xb::alltrim(frame::varText(rt, "XR_CODFCHELT")).empty())
      error = "Operatie Tva la plata, cheltuieli nu este permis !";
    else if (!iz && pay.withVat)
      error = "Factura a fost cu TVA la plata, anulati platile aferente !";
    else if (iz && pay.withoutVat)
      error = "Factura a fost fara TVA la plata, anulati platile aferente !";
    if (!error.empty()) return false;
    // The operation stored in the record, which may differ from optva, the one the formulas left
    // in XR_OPTVA. The stored one decides whether to check, the other is what gets checked.
    const std::string stored = tr.str("OPTVA");
    std::vector<std::string> allowed;
    for (const Value& v : frame::itemsOf(rt.getVarOr("XR_LOPTVA")))
      if (v.isString()) allowed.push_back(v.asString());
    // A blank operation where every allowed one has a code is checked as well.
    const bool blankRefused = xb::alltrim(stored).empty() && !allowed.empty() &&
                              std::none_of(allowed.begin(), allowed.end(),
                                           [](const std::string& a) { return xb::alltrim(a).empty(); });
    // With flag J the check runs for a stored operation containing Ix or Iz, or for a blank one
    // that the list does not allow.
    if (has(flags, "J") && (has(stored, "Ix") || has(stored, "Iz") || blankRefused)) {
      std::string message;
      // An empty status means it could not be found; the run then fails with the message given.
      const std::string status = shell::getSTvaiSoc(rt, dataint, &message);
      if (status.empty()) {
        error = message;
        return false;
      }
      Value mark = str(frame::varText(rt, "XR_TVAIFURN"));
      Value list = Value::newArray();
      for (const std::string& c : shell::getLOpTva(rt, "MR", status, mark, allowed, "V"))
        list.arrayPtr()->items.push_back(str(c));
      // The allowed list is narrowed to the codes that fit the company's status and the supplier's
      // mark.
      rt.setVar("XR_LOPTVA", list);
      std::string why;
      std::optional<bool> ok = shell::valOpTvai(rt, "MR", status, mark, str(optva), "V", &why);
      // Only an explicit no refuses. A missing verdict passes, and a reason that comes without a
      // refusal is shown as a warning.
      if (ok.has_value() && !*ok) {
        error = why.empty() ? std::string("Operatie TVA nepermisa !") : why;
        return false;
      }
      if (!why.empty()) frame::showWarning(rt, why, 2);
    }
  }
  // The formulas' veto: a validation or calculation left blank, a cancellation left marked.
  const bool blank = xb::alltrim(frame::varText(rt, "XR_STAREREC")).empty();
  // A veto returns false with error still empty, so no message is added here.
  return action == kCancel ? blank : !blank;
}

// Copies the run's variables into the current tran record and commits it. The caller must have put
// tran back on the receipt, since no record is sought here.
void writeHeader(Runtime& rt, const std::string& action) {
  dbf::Table& tran = *tableOf(rt, "tran");
  frame::Fields f{tran};
  // A variable that is not text leaves the field untouched; number below follows the same rule for
  // numbers.
  auto text = [&](const char* field, const char* var) {
    Value v = rt.getVarOr(var);
    if (v.isString()) f.put(field, v.asString());
  };
  auto number = [&](const char* field, const char* var) {
    Value v = rt.getVarOr(var);
    if (v.isNumber()) f.put(field, v.asNumber());
  };
  // Has no such test: the date field is written every time with what varDate returns.
  auto day = [&](const char* field, const char* var) { f.putDate(field, frame::varDate(rt, var)); };
  text("TVAIFURN", "XR_TVAIFURN");
  text("CODL", "XR_CODLISTA");
  text("OPTVA", "XR_OPTVA");
  text("NRCMD", "XR_NRCMD");
  text("CENTDOC", "XR_CENTDOC");
  number("VAL", "XR_TOT");
  number("TVANED", "XR_TVANEDED");
  number("PLA", "XPLAFURN");
  number("VALVAMA", "XR_TOTVAMA");
  text("CONT", "XR_CONTFURN");
  text("CONTVAMA", "XR_CONTVAMA");
  text("CONTCHEL", "XR_CONTCHEL");
  day("FDSCAD", "XR_DATAFSCAD");
  day("VDSCAD", "XR_DATAVSCAD");
  day("CDSCAD", "XR_DATACSCAD");
  // Only a validation stores a state, the one left by the formulas. A calculation blanks it like a
  // cancellation, so a validated receipt that is calculated again loses its mark.
  if (action == kValidate) {
    f.put("STARE", frame::padded(frame::varText(rt, "XR_STAREREC"), 3));
    f.put("ET_TIP", frame::varText(rt, "XR_ETTIP"));
  } else {
    f.put("STARE", "   ");
    f.put("ET_TIP", "  ");
  }
  number("ETMASA", "XR_ETMASA");
  number("ETVLIV", "XR_ETVLIV");
  // A calculation keeps the stamp already in the record.
  if (action != kCalculate) text("UPD_ID", "XR_UPD_ID");
  // The raised version makes a buffer read before this update fail the comparison in tranValid.
  f.put("NB_UPD", double(frame::nextNbUpd(f.num("NB_UPD"))));
  tran.commit();
}

}  // namespace

// action may be null. After a run it still gives that run's action, so the returned flag must be
// looked at first.
bool validationRunning(Runtime& rt, std::string* action) {
  ValidationState& s = rt.state<ValidationState>();
  if (action) *action = s.action;
  return s.running;
}

// Runs the type's initialisation formulas, which work on a fresh XR_LOPTVA. The result is false
// when the type is missing or has no #INCEPUT section for initialisation.
bool tranInitializare(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "tran");
  frame::OpenTables tables(rt);
  tables.tryUse("tdoc", "S");
  tables.tryUse("tjur", "S");
  const std::string key =
      t ? frame::Fields{*t}.str("NRJUR") + frame::Fields{*t}.str("TIPDCM") + frame::Fields{*t}.str("MODEL") : "";
  // The buffer of a receipt being entered names its type when the record does not yet.
  std::string k = key;
  // The buffer counts only when all three variables exist. The journal is padded to five
  // characters because the key is the plain joining of its parts.
  if (rt.isVariable("TRAN_NRJUR") && rt.isVariable("TRAN_TIPDCM") && rt.isVariable("TRAN_MODEL"))
    k = frame::padded(frame::varText(rt, "TRAN_NRJUR"), 5) + frame::varText(rt, "TRAN_TIPDCM") + frame::varText(rt, "TRAN_MODEL");
  if (!scripts::srTdoc(rt, k)) {
    frame::showError(rt, "Tip document inexistent ! Validare/anulare interzisa");
    return false;
  }
  // Declared only when absent, so that a caller's own variable receives the list.
  if (!rt.isVariable("XR_LOPTVA")) rt.declarePrivate("XR_LOPTVA");
  rt.setVar("XR_LOPTVA", Value::newArray());
  bool found = false;
  scripts::tpl::runFormulas(rt, k, "#INCEPUT", scripts::tpl::Language::Initialisation, Value(), &found);
  return found;
}

// Checks access, parameters, tables and locks, then the receipt itself, and only then runs the
// update. It returns true even when refused: success is told through succeeded alone. Inside an
// import a failed update leaves by an exception instead.
bool tranValid(Runtime& rt, const std::string& actionIn, bool* succeeded) {
  if (succeeded) *succeeded = false;
  // Padded to three characters, the width of STARE, before it is compared with the action
  // constants.
  const std::string action = frame::padded(actionIn, 3);
  // The XR_ variables and the other privates of the run live in this frame and end with it.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  if (!shell::accessTest(rt, str("E"), Value())) return true;
  frame::KeepBottom bottom(rt);
  frame::bottomMessage(rt, frame::kInfo, "Asteptati !", std::nullopt);
  Tolerances tol;
  // Parameters that cannot be read stop the run without a word of its own:
  // the reader has said what it could.
  if (!readTolerances(rt, tol)) return true;
  // Inside a package import whatever its journaling: the import holds the
  // locks; without its transaction the update still runs in one of its own.
  const bool import = frame::inTransaction(rt) || tranImportRunning(rt);
  if (!import && !frame::varDate(rt, "DATADOLMA")) {
    frame::showError(rt, "Luna curenta nu este definita !");
    return true;
  }
  dbf::Table* tranT = tableOf(rt, "tran");
  if (!tranT || tranT->eof()) return true;
  const uint32_t tranRec = tranT->recno();
  // For a receipt whose state is not V, the installation's command REC_SG may stop the run by
  // returning false.
  if (xb::alltrim(frame::Fields{*tranT}.str("STARE")) != "V" && shell::sgrOn(rt) &&
      scripts::gcmdAvailable(rt, "REC_SG") && !scripts::gcmdExec(rt, "REC_SG"))
    return true;

  frame::OpenTables tables(rt);
  // Articles and lots are required. The tables in the loop that follows are optional and their
  // failure is passed over.
  if (!tables.use("nomm", "S") || !tables.use("lotm", "S")) return true;
  for (const char* a : {"tdoc", "tjur", "cnts", "firm", "per", "gest", "loc", "jud", "icm"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
  // When this table cannot be opened it is not locked either, and the payment rules find nothing
  // to object to.
  const bool withInc = frame::slotOf(rt, "inc") > 0 && tables.tryUse("inc", "S");
  frame::UpdateLocks locks(rt);
  if (!import) {
    // Taken in this fixed order, tran first; a lock refused ends the run before anything is
    // changed.
    for (const char* a : {"tran", "lotm", "inc"}) {
      if (std::string(a) == "inc" && !withInc) continue;
      if (!locks.lock(a)) return true;
    }
  }
  // Back on the receipt after the tables are opened and the locks taken, so the checks below read
  // the record under lock.
  tranT->goTo(tranRec);
  frame::Fields tr{*tranT};
  const std::string key = tr.str("NRJUR") + tr.str("TIPDCM") + tr.str("MODEL");
  std::string failure;
  // Shows the failure, if there is one, and gives the result common to all refusals.
  auto finish = [&]() {
    if (!failure.empty()) frame::showError(rt, failure);
    return true;
  };
  if (!scripts::srTdoc(rt, key)) {
    failure = "Tip document inexistent ! Validare/anulare interzisa";
    return finish();
  }
  // The buffer read with the receipt must still describe the record.
  if (tranT->deleted() || (rt.isVariable("TRAN_STARE") && frame::padded(frame::varText(rt, "TRAN_STARE"), 3) != tr.str("STARE")) ||
      (rt.isVariable("TRAN_NB_UPD") && int(frame::varNumber(rt, "TRAN_NB_UPD")) != int(tr.num("NB_UPD")))) {
    failure = "Modificari de alt utilizator ! VALIDARE/ANULARE ABANDONATA";
    return finish();
  }
  const int64_t dataint = tr.date("DATAINT");
  Value archived = shell::lPerArhiva(rt, dataint);
  if (archived.isLogical() && archived.asBool()) {
    failure = "Data <= data arhiva. Validare/anulare interzisa";
    return finish();
  }
  // The receipt's year and month must be those of the current month: 15 March passes while March
  // of that year is current and is refused once April is. An import is exempt, and a missing date
  // is refused.
  if (!import) {
    const int64_t month = frame::varDate(rt, "DATADOLMA");
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    xb::ymdFromJulian(dataint, y1, m1, d1);
    xb::ymdFromJulian(month, y2, m2, d2);
    if (!dataint || y1 != y2 || m1 != m2) {
      failure = "Data nu este in Luna Curenta, F6 - modificare luna curenta";
      return finish();
    }
  }
  const std::string number = tr.str("NRTRAN");
  // A filled MONEDA marks a receipt in foreign currency, for which validated F payments forbid the
  // run.
  Payments pay = scanPayments(rt, number, !xb::alltrim(tr.str("MONEDA")).empty());
  if (pay.currencyBlocked) {
    failure = "Exista plati in valuta. Validare/anulare interzisa";
    return finish();
  }
  if (pay.any) frame::showWarning(rt, "Exista plati validate", 2);

  declareXr(rt);
  // Fills the variables just declared; fiscalWarnings and the formulas both read them.
  tranInceput(rt, true);
  bool queried = false;
  // Done before runDocumentUpdate, so a run outside an import does not wait for the fiscal service
  // inside its transaction.
  fiscalWarnings(rt, tr, action == kValidate, tol.anaf, &queried);

  ValidationState& state = rt.state<ValidationState>();
  // Clears the flag on every way out, the exception thrown to an import included.
  struct Running {
    ValidationState& s;
    ~Running() { s.running = false; }
  } running{state};
  state.running = true;
  state.action = action;

  // One cache serves all sections of the run.
  Value cache = Value::newArray();
  RunTotals totals;
  frame::DocumentUpdate u;
  u.body = [&](Runtime& rt, std::string& error) {
    const bool ok = formulasAndLots(rt, action, key, cache, pay, tol, totals, error);
    // The formulas and the lot walk may leave tran and the selected area elsewhere; both are put
    // back whatever the result.
    tranT->goTo(tranRec);
    frame::selectAlias(rt, "tran");
    return ok;
  };
  // Reads XR_STAREREC when it is called, not here, so the text can follow what the formulas
  // decided: with a V it is a final validation, without one a proforma.
  u.logText = [&](Runtime& rt) {
    std::string t = action == kCancel      ? "Anulare"
                    : action == kCalculate ? "Calcul"
                    : has(frame::varText(rt, "XR_STAREREC"), "V") ? "Validare finala"
                                                        : "Validare proforma";
    if (queried) t += " -cu consultare stare pe ANAF";
    return t;
  };
  u.writeHeader = [&](Runtime& rt) {
    tranT->goTo(tranRec);
    writeHeader(rt, action);
  };
  std::string error;
  // A transaction of its own is asked for only when none is open; inside a journaled import the
  // update joins the one there.
  frame::UpdateOutcome outcome = frame::runDocumentUpdate(rt, u, !frame::inTransaction(rt), &error);
  tranT->goTo(tranRec);
  if (outcome == frame::UpdateOutcome::Done) {
    if (succeeded) *succeeded = true;
    // The buffer follows the record, so that the receipt's screen can go on.
    if (rt.isVariable("TRAN_STARE")) rt.setVar("TRAN_STARE", str(tr.str("STARE")));
    // Without the new version in the buffer, the next validation from the same screen would be
    // refused as another user's change.
    if (rt.isVariable("TRAN_NB_UPD")) rt.setVar("TRAN_NB_UPD", num(tr.num("NB_UPD")));
  } else if (import && outcome == frame::UpdateOutcome::Failed) {
    // The import abandons and rolls back its own transaction.
    if (!error.empty()) shell::pacWriteFld(rt, "PAC_ERRMSG", str(error));
    // Unwinds to the import past the rest of this function; the guards above still release what
    // they hold.
    throw xb::BreakException{frame::arrayOf({str(""), Value::logical(true)})};
  }
  // Empty after a success or a silent veto, and then finish shows nothing.
  failure = error;
  finish();
  // Asked only once the update is done and the state holds a V, so this message can no longer stop
  // the validation.
  if (outcome == frame::UpdateOutcome::Done && has(frame::varText(rt, "XR_STAREREC"), "V"))
    naturalPersonWarning(rt, tr.trimmed("TIPFURN") + "-" + tr.str("FURNIZOR"), tr.date("DATADOC"),
                         totals.noNaturalCode);
  return true;
}

}  // namespace receipts
