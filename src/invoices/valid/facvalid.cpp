// FAC_VALID: the document type's formulas run over the header and every
// line inside the journal transaction; lines, lots, the returned invoice and
// the header are written together or not at all.
#include "invoices/valid/facvalid.h"

#include <algorithm>

#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "partners/cf.h"
#include "partners/partref.h"
#include "receipts/tranvalid.h"
#include "receipts/xr.h"
#include "scripts/gcmd.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/formkit.h"
#include "scripts/prg_exec.h"
#include "shell/params.h"
#include "shell/period.h"
#include "shell/sgr.h"
#include "shell/tvai.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::Fields;

// These codes keep the padding of the five-character NRJUR, since they are compared with it
// unpadded and serve as the first part of the key of fac order 5.
constexpr const char* kInvoiceJournal = "MVF  ";
constexpr const char* kReturnJournal = "MVR  ";
// Below this a stock after the output counts as negative: rounding of the
// quantities' third decimal never stops a validation.
constexpr double kNegativeStock = -0.0009;

// Halves go away from zero on both sides: 0.125 gives 0.13 and -0.125 gives -0.13.
double r2(double x) { return xb::roundHalfAway(x, 2); }

using frame::tableOf;

bool has(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }
bool hasAny(const std::string& s, const char* chars) { return s.find_first_of(chars) != std::string::npos; }
// An exempt operation class: the lower-case letters of the VAT operation.
bool exempt(const std::string& optva) { return hasAny(optva, "bdtifn"); }

// What the receipts of the invoice say (table inc, order 3, number + " ").
struct Receipts {
  bool any = false, withVat = false, withoutVat = false;
};
// Collects validated receipts whose NRFAC+TIPFACT equals the number plus one blank. Both VAT flags
// can be set together when receipts of the two kinds exist; without an open inc table all three
// stay false, as if there were no receipts.
Receipts scanReceipts(Runtime& rt, const std::string& number) {
  Receipts r;
  dbf::Table* inc = tableOf(rt, "inc");
  if (!inc) return r;
  const size_t order = inc->order();
  // With fewer than three indexes the current order stays in use.
  if (inc->indexCount() >= 3) inc->setOrder(3);
  Fields f{*inc};
  const std::string key = number + " ";
  for (bool at = inc->seek(key); at && !inc->eof() && f.str("NRFAC") + f.str("TIPFACT") == key; inc->skip(1)) {
    if (inc->deleted() || !has(f.str("STARE"), "V")) continue;
    r.any = true;
    (f.num("TVAIP") != 0 ? r.withVat : r.withoutVat) = true;
  }
  inc->setOrder(order);
  return r;
}

// A run of a formula section; false when abandoned.
bool runSection(Runtime& rt, const std::string& key, const char* section, const Value& cache) {
  // Abandonment is the one outcome treated as failure here; callers pass the false straight up,
  // which fails the update.
  scripts::tpl::RunOutcome r = scripts::tpl::runFormulas(rt, key, section, scripts::tpl::Language::Validation, cache);
  return !r.abandoned;
}
bool typeHasSections(Runtime& rt, const std::string& key, scripts::tpl::Language l, const Value& cache) {
  for (const char* s : {"#INCEPUT", "#RIND", "#SFIRSIT"})
    if (scripts::tpl::formulaExists(rt, key, s, l, cache, nullptr)) return true;
  return false;
}

// The electronic checks of the installation's command "FAC_ES", each section
// in a command opened for it.
bool electronicChecks(Runtime& rt) {
  // An installation without the command passes, and so does one where the command cannot be begun.
  // A missing section is skipped; a section that exists and returns false stops the validation.
  if (!scripts::gcmdAvailable(rt, "FAC_ES")) return true;
  for (const char* section : {"SECTIUNE_EF_VALID", "SECTIUNE_ET_VALID"}) {
    if (!scripts::gcmdBegin(rt, "FAC_ES")) return true;
    scripts::GcmdScope scope(rt);
    if (scripts::gcmdExSect(rt, section) && !scripts::gcmdRun(rt, section)) return false;
  }
  return true;
}

// The line variant of the template flags: VAT ("a", "l", "t", "v") and
// currency ("E") lines have a sale price of their own.
bool ownSalePrice(const std::string& flags) {
  // A leading 'r' is dropped and then just the first letter left decides: "rv" is judged as "v"
  // and gives true, while "r" alone leaves nothing and gives false.
  std::string f = flags;
  if (!f.empty() && f[0] == 'r') f.erase(0, 1);
  return !f.empty() && std::string("altvE").find(f[0]) != std::string::npos;
}

// The sale price of the line moved to delivery price plus VAT, with the
// mark-up and the sale value that follow it.
void setSalePrice(Runtime& rt, double price) {
  // For a price of 119, an XF_PUINIT of 80 and a quantity of 10, the mark-up is (119-80)*100/80 =
  // 48.75 and the sale value 1190. An initial price of 0 gives a mark-up of 0 in place of a
  // division by zero.
  rt.setVar("XF_PUVINZ", num(price));
  const double init = frame::varNumber(rt, "XF_PUINIT");
  rt.setVar("XF_ADCOMV", num(init == 0 ? 0 : r2((price - init) * 100 / init)));
  rt.setVar("XF_VVINZ", num(r2(frame::varNumber(rt, "XF_CANTIT") * price)));
}

// The totals form; false on Esc or when not saved.
bool totalsForm(Runtime& rt, bool currency, bool vatDoc) {
  // The edited totals stay in the XF_ variables, from where the closing formulas and writeHeader
  // take them. vatDoc picks which pair of tax and excise variables is shown, the same choice
  // formulasAndLines makes when it zeroes them.
  Runtime::PrivateFrame privates(rt);
  const char* taxVar = vatDoc ? "XF_TOTTVA" : "XF_TOTICM";
  const char* exciseVar = vatDoc ? "XF_TOTACZ" : "XF_TOTACC";
  // Missing totals read as 0 in the form.
  for (const char* v : {"XF_TOTLIVVAL", "XF_TOTLIV", "XF_TOTVINZ", "XF_TOTCONT", taxVar, exciseVar})
    if (!rt.getVarOr(v).isNumber()) rt.setVar(v, num(0));
  const std::string pic = "999999999.99";
  Value readOnly = frame::block(rt, "{|| .F.}");
  std::vector<Value> items;
  int row = 1;
  // Each call adds a label and a field on the next row and hands back the field, so that the
  // caller can attach its validation to it.
  auto add = [&](const std::string& label, const char* var, bool editable) {
    items.push_back(shell::sayItem(row, 2, str(label)));
    con::GetPtr g = shell::formField(rt, row, 28, var, pic);
    // The totals come summed: each is valid as it stands, so that Ctrl-W
    // (or Enter on the last field) ends the form; the shown ones are skipped.
    g->setCargoAt(con::cargoItem::Status, num(editable ? con::kGetValid : con::kGetSkipped));
    if (!editable) g->preBlock = readOnly;
    items.push_back(g->self());
    ++row;
    return g;
  };
  if (currency) {
    con::GetPtr inCurrency = add("Total livrare in valuta:", "XF_TOTLIVVAL", true);
    con::GetPtr inLei = add("Total livrare in lei:", "XF_TOTLIV", false);
    // The lei total is derived from the currency one: 100 at a rate of 4.95 gives 495.00. The sale
    // total gets the same amount, since this layout has no row for entering it.
    inCurrency->postBlock = frame::nativeBlock(rt, [](Runtime& rt) {
      const double lei = r2(frame::varNumber(rt, "XF_TOTLIVVAL") * frame::varNumber(rt, "XF_CURSSCH"));
      rt.setVar("XF_TOTLIV", num(lei));
      rt.setVar("XF_TOTVINZ", num(lei));
      return Value::logical(true);
    });
    const Value leiItem = inLei->self();
    // Names the lei field as dependent on the currency field, because its value changes when the
    // other is edited.
    inCurrency->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [leiItem](Runtime&) { return leiItem; }));
    add("Total accize:", exciseVar, false);
    add(vatDoc ? "Total TVA:" : "Total ICM:", taxVar, false);
  } else {
    add("Total livrare:", "XF_TOTLIV", true);
    add("Total accize:", exciseVar, true);
    add(vatDoc ? "Total TVA:" : "Total ICM:", taxVar, true);
    add("Total vinzare:", "XF_TOTVINZ", true);
  }
  add("Total valoare contabila:", "XF_TOTCONT", true);
  Value list = Value::newArray();
  for (Value& v : items) list.arrayPtr()->items.push_back(v);
  if (!shell::runForm(rt, 8, 17, 16, 62, "", list)) return false;
  std::string answer = "D";
  return frame::askQuestion(rt, "Salvati ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D";
}

// The run's outcome across its steps.
struct Run {
  // action is the state asked for and stored the one found on the record; comparing the two tells
  // what has to be taken back and what added. key begins as the document's own type key but may
  // become that of the returned invoice, so it serves for formulas and not for identifying the
  // document.
  std::string action, stored, key, flags, number, journal, failure;
  bool vatDoc = false, currency = false, import = false, anafAnswered = false, anafPayer = false;
  Receipts receipts;
  receipts::PricedLines priced;
  Value cache = Value::newArray();
  // The header's record number. Formulas and lookups move fac, so the steps return here before
  // they read or write the header.
  uint32_t facRec = 0;
  // The first text wins. An empty text leaves the place free, so a refusal typed by the user
  // produces no message of its own.
  void fail(const std::string& text) {
    if (failure.empty()) failure = text;
  }
};

// The returned invoice of a return takes the amount the return settles.
bool settleReturnedInvoice(Runtime& rt, Run& run, std::string& error) {
  // Expects fac on the return's record. It sets the two amounts that writeHeader later stores on
  // the return, then corrects the paid amounts of the invoice named in NRSEC and comes back to the
  // return.
  dbf::Table& fac = *tableOf(rt, "fac");
  Fields f{fac};
  const std::string ref = f.str("NRSEC");
  // Read before the seek, because f follows the current record and will show the invoice's amounts
  // afterwards.
  const double storedCur = f.num("DOLPLA"), storedLei = f.num("VALPLA");
  const bool cancelling = run.action == kCancel;
  rt.setVar("XVALINC", num(cancelling ? 0 : frame::varNumber(rt, "XF_TOTFACVAL")));
  rt.setVar("XTOTINC", num(cancelling ? 0 : frame::varNumber(rt, "XF_TOTFAC")));
  // A plain calculation sets the variables but leaves the invoice untouched.
  if (run.action == kCompute) return true;
  const size_t order = fac.order();
  fac.setOrder(5);
  const bool found = fac.seek(std::string(kInvoiceJournal) + ref) && !fac.deleted();
  fac.setOrder(order);
  if (!found) {
    fac.goTo(run.facRec);
    error = "Factura referita: " + ref + " NU EXISTA !";
    return false;
  }
  const uint32_t rec = fac.recno();
  frame::writeTransaction(rt, "fac", rec, "E");
  double cur = f.num("DOLPLA"), lei = f.num("VALPLA");
  // A return validated earlier is first taken back and then applied with its new total. With 500
  // on the invoice, 100 stored on the return and a new total of 80, the result is 500+100-80=520;
  // cancelling the same return gives 600.
  if (has(run.stored, "V")) cur += storedCur, lei += storedLei;
  if (has(run.action, "V")) cur -= frame::varNumber(rt, "XF_TOTFACVAL"), lei -= frame::varNumber(rt, "XF_TOTFAC");
  f.put("DOLPLA", r2(cur));
  f.put("VALPLA", r2(lei));
  // The invoice gets its own number in NRSEC, so fac order 4 lists it next to its returns, which
  // hold that same number.
  f.put("NRSEC", f.str("NRFAC"));
  // The counter moves with each write; a screen holding the former FAC_NB_UPD is then refused by
  // facValidate.
  f.put("NB_UPD", double(frame::nextNbUpd(f.num("NB_UPD"))));
  fac.commit();
  frame::crashpoint::pass();
  fac.goTo(run.facRec);
  return true;
}

// The VAT-on-collection rules of a final or proforma validation.
bool collectionRules(Runtime& rt, Run& run, std::string& error) {
  // A text in error means refusal; the warnings shown on the way do not stop the validation.
  const std::string optva = frame::varText(rt, "XF_OPTVA"), codl = frame::varText(rt, "XF_CODLISTA");
  const bool iz = has(optva, "Iz");
  if (iz && !hasAny(codl, "FT")) error = "Operatia TVA la incasare, documentul trebuie sa fie incasabil !";
  else if (!iz && run.receipts.withVat)
    error = "Factura a fost cu TVA la incasare, anulati incasarile/fact.retur aferente !";
  else if (iz && run.receipts.withoutVat)
    error = "Factura a fost fara TVA la incasare, anulati incasarile aferente !";
  if (!error.empty()) return false;
  // Compared just when the tax authority's status was obtained; otherwise anafPayer would still be
  // its initial false and say nothing about the partner.
  if (run.anafAnswered) {
    const std::string code(xb::alltrim(frame::varText(rt, "XF_CODFISC")));
    const bool ro = xb::upper(code).rfind("RO", 0) == 0;
    if (run.anafPayer && !ro) frame::showWarning(rt, "Atentie, partenerul platitor TVA cu CIF fara RO !", 3);
    else if (!run.anafPayer && ro) frame::showWarning(rt, "Partenerul neplatitor TVA si CIF cu RO !", 3);
  }
  std::vector<std::string> allowed;
  for (const Value& v : frame::itemsOf(rt.getVarOr("XF_LOPTVA")))
    if (v.isString()) allowed.push_back(v.asString());
  const bool emptyAllowed =
      std::any_of(allowed.begin(), allowed.end(), [](const std::string& c) { return xb::alltrim(c).empty(); });
  // Looked at are operations containing Ix or Iz, and a blank one that the list does not allow.
  // With an empty XF_LOPTVA a blank operation is therefore checked; if the list holds a blank
  // entry it passes.
  const bool checked = has(optva, "Ix") || iz || (xb::alltrim(optva).empty() && !emptyAllowed);
  // The template's J flag is needed as well; without it the operation is accepted at this point.
  if (!has(run.flags, "J") || !checked) return true;
  std::string message;
  const int64_t date = rt.getVarOr("XF_DATAFAC").isDate() ? rt.getVar("XF_DATAFAC").asDate() : 0;
  const std::string status = shell::getSTvaiSoc(rt, date, &message);
  if (status.empty()) {
    error = message;
    return false;
  }
  Value mark = str(frame::varText(rt, "XF_TVAICLIENT"));
  Value list = Value::newArray();
  for (const std::string& c : shell::getLOpTva(rt, "MV", status, mark, allowed, "V"))
    list.arrayPtr()->items.push_back(str(c));
  // The narrowed list replaces the one the initialisation left in XF_LOPTVA. The entries in
  // allowed were copied beforehand, so the replacement does not affect this check.
  rt.setVar("XF_LOPTVA", list);
  std::string why;
  // Three answers are possible: false refuses, true accepts, and no value also accepts. In the
  // last two cases a text in why is shown as a warning.
  std::optional<bool> ok = shell::valOpTvai(rt, "MV", status, mark, str(optva), "V", &why);
  if (ok.has_value() && !*ok) {
    error = why.empty() ? std::string("Operatie TVA nepermisa !") : why;
    return false;
  }
  if (!why.empty()) frame::showWarning(rt, why, 2);
  return true;
}

// After the lines: the totals form, the closing formulas, the electronic
// checks and the settlement rules.
bool closingSteps(Runtime& rt, Run& run, std::string& error) {
  // A package import, a batch run or a run without a terminal has nobody to confirm the
  // totals: they stand as summed.
  if (run.action != kCancel && !run.import && !frame::batchMode(rt) && frame::consoleInstalled(rt) &&
      !totalsForm(rt, run.currency, run.vatDoc))
    return false;
  frame::bottomMessage(rt, frame::kInfo, "Se actualizeaza fisierul de facturi. Asteptati !", std::nullopt);
  // Runs after the totals form so that the closing formulas work with the confirmed totals, and
  // runs for a cancellation too.
  if (!runSection(rt, run.key, "#SFIRSIT", run.cache)) return false;
  if (run.action != kCancel) run.priced.warn(rt, frame::varNumber(rt, "XF_TOTFAC") == 0);
  frame::selectAlias(rt, "fac");
  if (!electronicChecks(rt)) return false;
  // The formulas and checks may have moved fac, and the settlement below reads the return's fields
  // from the current record.
  tableOf(rt, "fac")->goTo(run.facRec);
  // A return with F in XF_CODLISTA is settled against its invoice, for a cancellation as well, and
  // does not pass through the collection rules.
  if (run.journal == kReturnJournal && has(frame::varText(rt, "XF_CODLISTA"), "F")) return settleReturnedInvoice(rt, run, error);
  if (run.action == kFinal || run.action == kProforma) return collectionRules(rt, run, error);
  return true;
}

// Step by step inside the transaction; false when the run failed.
bool formulasAndLines(Runtime& rt, Run& run, const Value& stockChoice, std::string& error) {
  // Runs the opening section, each line with its lot, and then the closing steps, all on the
  // variables declared by declareXf. Returning false fails the update; an empty error then means
  // that there is no message to show. fac, facr and lotm must be open, while nomm is handled as
  // optional.
  dbf::Table& fac = *tableOf(rt, "fac");
  dbf::Table& facr = *tableOf(rt, "facr");
  dbf::Table& lots = *tableOf(rt, "lotm");
  dbf::Table* goods = tableOf(rt, "nomm");
  Fields hf{fac}, rf{facr}, lf{lots};
  const std::string& action = run.action;
  const bool cancelling = action == kCancel;
  // These two decide the stock movement: stored V takes the old output back, requested V adds the
  // new one, and a revalidation does both.
  const bool storedFinal = has(run.stored, "V"), requestFinal = has(action, "V");
  const std::string doc = hf.str("TIP") + hf.str("NRFAC");

  // header context
  rt.setVar("XF_OPTVA", str(hf.str("OPTVA")));
  rt.setVar("XF_UPD_ID", str(receipts::tranStamp(rt, run.journal, run.number, 'V')));
  const size_t lineOrder = facr.order();
  struct Back {
    dbf::Table& t;
    size_t order;
    ~Back() { t.setOrder(order); }
  } back{facr, lineOrder};
  facr.setOrder(4);
  const bool anyLine = facr.seek(doc) && !facr.deleted();
  const std::string optva = hf.str("OPTVA");
  rt.setVar("XF_TIPTVA", str(anyLine ? rf.str("TVAPOZ") : std::string()));
  // ICM holds the rate applied at the last run and TVAN the rate now wanted. With ICM 9 and TVAN
  // 19 a cancellation works with 9 and a validation with 19, or with 0 when the operation is
  // exempt.
  rt.setVar("XF_TVA", num(!anyLine             ? 0
                          : cancelling         ? rf.num("ICM")
                          : exempt(optva)      ? 0
                                               : rf.num("TVAN")));
  fac.goTo(run.facRec);
  // facInceput comes between saving and setting again, so the values chosen above are the ones the
  // formulas see.
  const Value tipTva = rt.getVar("XF_TIPTVA"), tva = rt.getVar("XF_TVA");
  facInceput(rt);
  rt.setVar("XF_TIPTVA", tipTva);
  rt.setVar("XF_TVA", tva);
  rt.setVar("XF_LSTOCNEG", stockChoice);
  // Zeroed before the opening section because the totals are built up anew in each run; leftovers
  // would be counted twice.
  for (const char* v : {"XF_TOTFAC", "XF_TOTFACVAL", "XF_TOTVINZ", "XF_TOTLIV", "XF_TOTLIVVAL", "XF_TOTCONT",
                        "XF_TOTRABAT", "XF_ETVLIV", "XF_ETMASA"})
    rt.setVar(v, num(0));
  rt.setVar(run.vatDoc ? "XF_TOTTVA" : "XF_TOTICM", num(0));
  rt.setVar(run.vatDoc ? "XF_TOTACZ" : "XF_TOTACC", num(0));
  // Starts as the requested state and is read again after the run, when u.body takes it as the
  // formulas' consent or veto.
  rt.setVar("XF_STAREFAC", str(action));
  rt.setVar("XF_CODLISTA", str(hf.str("CODL")));
  // The paid amounts start from the record, so a document that settles nothing gets its own values
  // back in writeHeader.
  rt.setVar("XVALINC", num(hf.num("DOLPLA")));
  rt.setVar("XTOTINC", num(hf.num("VALPLA")));
  for (const char* v : {"XF_CONTI", "XF_CONTID", "XF_CONTE", "XF_CONTED", "XF_GESTI", "XF_GESTID", "XF_GESTE",
                        "XF_GESTED"})
    rt.setVar(v, Value());
  frame::writeTransaction(rt, "fac", run.facRec, "E");
  if (!runSection(rt, run.key, "#INCEPUT", run.cache)) return false;

  // the lines
  const bool movesLots = storedFinal || requestFinal;
  // Lots are touched if either the old or the new state is final. Otherwise the lines are still
  // calculated, but no lot is logged or written.
  if (movesLots) frame::bottomMessage(rt, frame::kInfo, "Se actualizeaza loturile de stoc. Asteptati !", std::nullopt);
  const size_t lotOrder = lots.order();
  struct LotBack {
    dbf::Table& t;
    size_t order;
    ~LotBack() { t.setOrder(order); }
  } lotBack{lots, lotOrder};
  lots.setOrder(1);
  if (goods && goods->indexCount() >= 1) goods->setOrder(1);
  const bool salePrice = ownSalePrice(run.flags);
  bool failed = false;
  for (bool at = facr.seek(doc); at && !facr.eof() && rf.str("TIP") + rf.str("NRFAC") == doc; facr.skip(1)) {
    if (facr.deleted()) continue;
    const uint32_t lineRec = facr.recno();
    const std::string code = rf.str("CODMAT"), store = rf.str("GEST"), receipt = rf.str("NRTRAN");
    // A missing or deleted lot ends the run at once, since the line's cost and stock cannot be
    // worked out without it.
    if (!lots.seek(receipt + code + store) || lots.deleted()) {
      error = "Lotul de stoc " + receipt + " - " + xb::trimmed(code) + " - " + store + " nu exista !";
      return false;
    }
    const uint32_t lotRec = lots.recno();
    const bool known = goods && goods->seek(code) && !goods->deleted();
    // An unknown article moves nomm past its last record, so that the previous line's article is
    // not read for this one.
    if (goods && !known) goods->goTo(goods->lastRec() + 1);
    // The largest price known for the line, taken now because PULIV is overwritten further down.
    // run.priced gets it next to the calculated price and gives its warnings in closingSteps.
    const double entered = std::max({std::abs(rf.num("PULIV")), std::abs(lf.num("PLIV")), std::abs(lf.num("PCONT"))});
    facRind(rt, known);
    if (!cancelling) {
      const std::string lineOptva = frame::varText(rt, "XF_OPTVA");
      // An exempt operation has rate 0, so the sale price equals the delivery price.
      if (exempt(lineOptva)) {
        rt.setVar("XF_TVA", num(0));
        if (salePrice) setSalePrice(rt, frame::varNumber(rt, "XF_PULIV"));
      } else if (rf.num("TVAN") != rf.num("ICM")) {
        // Reached when the wanted rate differs from the one last applied. A delivery price of 100
        // at 19 gives a sale price of 119; with equal rates the values from facRind stand.
        rt.setVar("XF_TVA", num(rf.num("TVAN")));
        if (salePrice) setSalePrice(rt, r2(frame::varNumber(rt, "XF_PULIV") * (100 + rf.num("TVAN")) / 100));
      }
    }
    if (run.vatDoc) {
      // Set before the line's formulas, which can use or replace them: a base of 250.00 at 19
      // gives a VAT of 47.50. The line is later written from the variables and not from these
      // locals.
      const double base = r2(frame::varNumber(rt, "XF_VLIV"));
      rt.setVar("XF_VBAZATVA", num(base));
      rt.setVar("XF_VTVA", num(r2(base * frame::varNumber(rt, "XF_TVA") / 100)));
    } else {
      rt.setVar("XF_VICM", num(r2(frame::varNumber(rt, "XF_VINIT") * frame::varNumber(rt, "XF_ICM") / 100)));
    }
    // Line and lot are entered in the journal before the formulas run and before their fields are
    // written.
    frame::writeTransaction(rt, "facr", lineRec, "E");
    if (movesLots) frame::writeTransaction(rt, "lotm", lotRec, "E");
    if (!runSection(rt, run.key, "#RIND", run.cache)) return false;
    // Formulas may leave either table elsewhere; the puts below would then land on the wrong line
    // or lot.
    facr.goTo(lineRec);
    lots.goTo(lotRec);
    // the line back from the context
    auto text = [&](const char* field, const char* var) {
      // A variable that holds no text leaves the field as it was, whereas the numeric helper below
      // writes in each case.
      Value v = rt.getVarOr(var);
      if (v.isString()) rf.put(field, v.asString());
    };
    auto number = [&](const char* field, const char* var) { rf.put(field, frame::varNumber(rt, var)); };
    text("DESCR", "XF_DESCRM");
    for (const char* o : {"OBS1", "OBS2", "OBS3"})
      if (rf.has(o)) text(o, (std::string("XF_") + o).c_str());
    text("GRUPA", "XF_CODGR");
    text("CENTLOT", "XF_CENTLOT");
    run.priced.line(rf.num("CANT"), entered, frame::varNumber(rt, "XF_PULIV"));
    number("PUCONT", "XF_PUCONT");
    number("PUINI", "XF_PUINIT");
    number("PUVIN", "XF_PUVINZ");
    number("PULIV", "XF_PULIV");
    number("PUDOL", "XF_PULIVVAL");
    // Stores the rate really applied, which the next run compares with TVAN and a cancellation
    // reads back.
    number("ICM", run.vatDoc ? "XF_TVA" : "XF_ICM");
    // Documents without VAT get a blank position and zero base and tax, so nothing remains from an
    // earlier calculation with VAT.
    rf.put("TVAPOZ", run.vatDoc ? frame::padded(frame::varText(rt, "XF_TIPTVA"), 3) : std::string("   "));
    rf.put("VBAZA", run.vatDoc ? frame::varNumber(rt, "XF_VBAZATVA") : 0.0);
    rf.put("VTVA", run.vatDoc ? frame::varNumber(rt, "XF_VTVA") : 0.0);
    number("ACC", run.vatDoc ? "XF_ACZ" : "XF_ACC");
    rf.put("NB_UPD", double(frame::nextNbUpd(rf.num("NB_UPD"))));
    facr.commit();
    frame::crashpoint::pass();
    // the stock
    const double q = rf.num("CANT"), cost = frame::varNumber(rt, "XF_VCIST");
    double outputs = lf.num("IESIRI"), cist = lf.num("CIST");
    // For a line of 3 on a lot with outputs of 10, a first final validation gives 13, a
    // revalidation 10-3+3=10 and a cancellation 7.
    if (storedFinal) outputs -= q, cist -= cost;
    if (requestFinal) outputs += q, cist += cost;
    outputs = xb::roundHalfAway(outputs, 3);
    // Rounded to the third decimal before the test: a stock of 10 with outputs of 10.001 gives
    // -0.001 and counts as negative, while a smaller residue becomes 0.
    const double after = xb::roundHalfAway(lf.num("STOCI") - outputs, 3);
    const bool accept = stockChoice.isLogical() && stockChoice.asBool();
    // A lot whose STOCI is 0 is exempt from this test, and a stockChoice of true switches it off
    // for the whole run.
    if (!accept && after < kNegativeStock && lf.num("STOCI") != 0) {
      const std::string head = "Marfa:" + xb::trimmed(code) + " stoc negativ:" + xb::formatNumber(after, 12, 3);
      // A logical choice, here false, was made beforehand, so the line fails with a message. Any
      // other value means the question is put to the user, lot by lot.
      if (stockChoice.isLogical()) {
        frame::beepWarning(rt);
        run.fail(head + " ABANDON !");
        // The failure is just noted and the loop goes on; the function returns false after the
        // last line, which fails the whole update.
        failed = true;
      } else {
        std::string answer = "D";
        if (!frame::askQuestion(rt, head + " Acceptati ? [D,N] :", "DN", answer) || xb::upper(answer) != "D") {
          run.fail("");
          failed = true;
        }
      }
    }
    // outputs already combines the part taken back and the part added, so the lot is written once
    // per line.
    if (movesLots) {
      lf.put("IESIRI", outputs);
      lf.put("CIST", r2(cist));
      lf.put("NB_UPD", double(frame::nextNbUpd(lf.num("NB_UPD"))));
      lots.commit();
      frame::crashpoint::pass();
    }
  }
  if (failed) {
    error = run.failure;
    return false;
  }
  fac.goTo(run.facRec);
  frame::selectAlias(rt, "fac");
  return closingSteps(rt, run, error);
}

// The header written inside the log entry.
void writeHeader(Runtime& rt, const Run& run) {
  // Relies on the variables left by the body: confirmed totals, settled amounts and whatever the
  // formulas changed. It must therefore run after formulasAndLines and inside the same private
  // scope.
  dbf::Table& fac = *tableOf(rt, "fac");
  fac.goTo(run.facRec);
  Fields f{fac};
  auto text = [&](const char* field, const char* var) {
    Value v = rt.getVarOr(var);
    if (v.isString()) f.put(field, v.asString());
  };
  auto number = [&](const char* field, const char* var) { f.put(field, frame::varNumber(rt, var)); };
  const std::string& action = run.action;
  const int64_t date = f.date("DATAFAC");
  f.putDate("DSCAD", rt.getVarOr("XF_DATASCAD").isDate() ? rt.getVar("XF_DATASCAD").asDate() : 0);
  // Stays 0, meaning no date, unless the validation is final. The document's date is then used,
  // except for an Iz operation dated before 1 January 2014, where a term in days is added; 31
  // December 2013 still falls under that rule.
  int64_t vatDue = 0;
  if (action == kFinal) {
    vatDue = date;
    if (date < xb::julianFromYmd(2014, 1, 1) && has(frame::varText(rt, "XF_OPTVA"), "Iz")) {
      std::string err;
      Value days = partners::coFct(rt, str("SCADENTA-TVA"), Value(), Value(), &err);
      // The calendar is loaded on first need. If it cannot be loaded, a built-in one stands in, so
      // a due date is still obtained.
      std::optional<services::HolidayCalendar> cal = services::loadedCalendar(rt);
      if (!cal && services::loadCalendar(rt)) cal = services::loadedCalendar(rt);
      vatDue = services::dueDate(date, days.isNumber() ? int(days.asNumber()) : 0,
                                 cal ? *cal : services::HolidayCalendar{{6, 7}, {}});
    }
  }
  f.putDate("DSCADTVA", vatDue);
  text("TVAIBENEF", "XF_TVAICLIENT");
  text("CONT", "XF_CONTCLIENT");
  number("VALINC", "XF_TOTFAC");
  number("DOLINC", "XF_TOTFACVAL");
  number("VALVIN", "XF_TOTVINZ");
  number("VALLIV", "XF_TOTLIV");
  number("DOLLIV", "XF_TOTLIVVAL");
  // Mind the pairing: XTOTINC carries the lei amount into VALPLA and XVALINC the currency amount
  // into DOLPLA, the same way formulasAndLines first filled them.
  number("VALPLA", "XTOTINC");
  if (f.has("INCCURS")) number("INCCURS", "XF_INCCURS");
  number("DOLPLA", "XVALINC");
  number("VALINR", "XF_TOTCONT");
  number("VALICM", run.vatDoc ? "XF_TOTTVA" : "XF_TOTICM");
  number("VALACC", run.vatDoc ? "XF_TOTACZ" : "XF_TOTACC");
  text("CODL", "XF_CODLISTA");
  text("OPTVA", "XF_OPTVA");
  text("NRCMD", "XF_NRCMD");
  text("CENTDOC", "XF_CENTDOC");
  // A final validation keeps both document types, a proforma keeps ET_TIP alone, and a
  // cancellation or calculation clears them together with the state. A calculation thus leaves the
  // document unvalidated.
  if (action == kFinal) {
    f.put("STARE", action);
    text("EF_TIP", "XF_EFTIP");
    text("ET_TIP", "XF_ETTIP");
  } else if (action == kProforma) {
    f.put("STARE", action);
    f.put("EF_TIP", "  ");
    text("ET_TIP", "XF_ETTIP");
  } else {
    f.put("STARE", "   ");
    f.put("EF_TIP", "  ");
    f.put("ET_TIP", "  ");
  }
  number("ETMASA", "XF_ETMASA");
  number("ETVLIV", "XF_ETVLIV");
  // A calculation leaves the stamp of the last validation or cancellation in place.
  if (action != kCompute) text("UPD_ID", "XF_UPD_ID");
  f.put("NB_UPD", double(frame::nextNbUpd(f.num("NB_UPD"))));
  fac.commit();
}

// The tax authority's word on the partner, as warnings.
void partnerStatus(Runtime& rt, Run& run, Fields& hf) {
  // The question is asked unless the parameter VALID_ANAF is a text other than DA, so a missing
  // parameter means yes. No answer here blocks the validation; a failed query is shown as a
  // warning.
  Value pairs = Value::newArray();
  bool ask = true;
  if (shell::xparamSct(rt, "S_PARAM", "IESIRI", pairs)) {
    Value v;
    if (shell::xparamGv(pairs, "VALID_ANAF", &v) && v.isString())
      ask = xb::upper(xb::trimmed(v.asString())) == "DA";
  }
  if (!ask) return;
  shell::PartnerStatus st;
  const std::string ref = hf.trimmed("TIPBENEF") + "-" + hf.str("CODBENEF");
  if (!shell::getAnafWsStatus(rt, str(ref), Value::date(hf.date("DATAFAC")), st)) frame::showWarning(rt, st.message, 3);
  if (!st.checked) return;
  // Kept for later: collectionRules compares the payer flag with the fiscal code, and the log text
  // mentions the consultation.
  run.anafAnswered = true;
  run.anafPayer = st.vatPayer == "D";
  if (st.active == "N") frame::showWarning(rt, "Partener inactiv !", 3);
  else if (st.vatOnCollection == "D" && st.vatPayer == "N")
    frame::showWarning(rt, "Partener cu TVA la incasare dar neplatitor TVA!", 3);
}

}  // namespace

// The return value is true on each path, refusals included; success is reported through succeeded
// alone. Checks come first, then the formulas, lines and header as one document update.
// stockChoice is true to accept negative stock, false to refuse it, and anything else to ask.
bool facValidate(Runtime& rt, const std::string& actionIn, const Value& stockChoice, bool* succeeded) {
  if (succeeded) *succeeded = false;
  Run run;
  run.action = frame::padded(actionIn, 3);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  if (!shell::accessTest(rt, str("E"), Value())) return true;
  frame::UpdateProgress progress(rt);
  // A transaction already open belongs to the caller. The routine then takes no locks, shows no
  // totals form and opens no transaction of its own. This must be read before the update starts
  // one.
  run.import = frame::inTransaction(rt);
  if (!frame::varDate(rt, "DATADOLMA")) {
    frame::showError(rt, "Luna curenta nu este definita !");
    return true;
  }
  dbf::Table* facT = tableOf(rt, "fac");
  if (!facT || facT->eof()) return true;
  run.facRec = facT->recno();
  if (!has(Fields{*facT}.str("STARE"), "V") && shell::sgrOn(rt) && scripts::gcmdAvailable(rt, "FAC_SG") &&
      !scripts::gcmdExec(rt, "FAC_SG"))
    return true;
  run.journal = Fields{*facT}.str("NRJUR");
  const bool invoice = run.journal == kInvoiceJournal;

  frame::OpenTables tables(rt);
  if (!tables.use("facr", "S") || !tables.use("lotm", "S") || !tables.use("nomm", "S")) return true;
  for (const char* a : {"tran", "tdoc", "tjur", "cnts", "firm", "per", "grm", "loc", "tari", "jud", "csch", "u3"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
  // Receipts matter for invoices alone, and an installation may lack the table; withInc also keeps
  // it out of the locking below.
  const bool withInc = invoice && frame::slotOf(rt, "inc") > 0 && (tableOf(rt, "inc") || tables.tryUse("inc", "S"));
  frame::UpdateLocks locks(rt);
  if (!run.import) {
    for (const char* a : {"fac", "lotm", "facr", "inc"}) {
      if (std::string(a) == "inc" && !withInc) continue;
      if (!locks.lock(a)) return true;
    }
  }
  // The header is read again with the locks taken, and the tests that follow rely on that reading.
  facT->goTo(run.facRec);
  Fields hf{*facT};
  auto refuse = [&](const std::string& text) {
    frame::showError(rt, text);
    return true;
  };
  run.key = hf.str("NRJUR") + hf.str("TIP") + hf.str("MODEL");
  if (!scripts::srTdoc(rt, run.key)) return refuse("Tip document inexistent ! Validare/anulare interzisa");
  run.stored = hf.str("STARE");
  // The buffer read with the document must still describe the record.
  if (facT->deleted() || (rt.isVariable("FAC_STARE") && frame::padded(frame::varText(rt, "FAC_STARE"), 3) != run.stored) ||
      (rt.isVariable("FAC_NB_UPD") && int(frame::varNumber(rt, "FAC_NB_UPD")) != int(hf.num("NB_UPD"))))
    return refuse("Modificari de alt utilizator ! VALIDARE/ANULARE ABANDONATA");
  const int64_t date = hf.date("DATAFAC");
  Value archived = shell::lPerArhiva(rt, date);
  if (archived.isLogical() && archived.asBool()) return refuse("Data <= data arhiva. Validare/anulare interzisa");
  {
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    xb::ymdFromJulian(date, y1, m1, d1);
    xb::ymdFromJulian(rt.getVar("DATADOLMA").asDate(), y2, m2, d2);
    // Year and month must both equal those of DATADOLMA, and an empty date is refused. The day
    // plays no part.
    if (!date || y1 != y2 || m1 != m2) return refuse("Data nu este in Luna Curenta, F6 - modificare luna curenta");
  }
  run.flags = facTypeFlags(rt);
  facT->goTo(run.facRec);
  run.vatDoc = hf.has("FACTVA") && facT->getLogical(size_t(facT->fieldIndex("FACTVA")));
  // The totals form's currency layout is the template's ("E"), not the currency field's.
  run.currency = has(run.flags, "E");
  run.number = hf.str("NRFAC");
  const bool validating = run.action == kFinal || run.action == kProforma;
  if (validating) {
    std::string message;
    if (shell::getSTvaiSoc(rt, date, &message).empty()) return refuse(message);
    partnerStatus(rt, run, hf);
    facT->goTo(run.facRec);
  }
  if (invoice) {
    // Receipts on an invoice in currency forbid the operation; on one without a currency they give
    // a warning, and collectionRules looks later at their VAT.
    run.receipts = scanReceipts(rt, run.number);
    if (run.receipts.any && !hf.trimmed("MONEDA").empty())
      return refuse("Exista incasari. Validare/anulare interzisa");
    if (run.receipts.any) frame::showWarning(rt, "Exista incasari validate", 2);
  }
  std::string formulaKey = run.key;
  if (run.journal == kReturnJournal) {
    const std::string ref = hf.str("NRSEC");
    const size_t order = facT->order();
    facT->setOrder(5);
    const bool found = facT->seek(std::string(kInvoiceJournal) + ref) && !facT->deleted();
    // rf and hf look at the same table and follow its current record, so what is needed from the
    // invoice is copied into locals before fac goes back to the return.
    Fields rf{*facT};
    const bool revalued = found && (rf.num("VALREV") != 0 || rf.num("VALREV2") != 0);
    const bool onCollection = found && has(rf.str("OPTVA"), "Iz");
    const std::string invoiceKey = found ? rf.str("NRJUR") + rf.str("TIP") + rf.str("MODEL") : "";
    facT->setOrder(order);
    facT->goTo(run.facRec);
    if (!found) return refuse("Factura de referinta absenta. Validare/anulare interzisa");
    if (revalued) return refuse("Factura de referinta reevaluata. Validare/anulare interzisa");
    // For an invoice with VAT on collection a new validation is refused, but a cancellation or
    // calculation is let through with a warning.
    if (onCollection) {
      if (validating) return refuse("Factura cu TVA la incasare nu admite retur !");
      frame::showWarning(rt, "Factura cu TVA la incasare nu admite retur !", 2);
    }
    // The return's own formulas take precedence; the invoice's key is used when the return's type
    // has none of the three sections.
    if (!typeHasSections(rt, run.key, scripts::tpl::Language::Validation, run.cache)) formulaKey = invoiceKey;
    facT->goTo(run.facRec);
  }
  if (invoice) {
    const size_t order = facT->order();
    facT->setOrder(4);
    bool attached = false;
    Fields rf{*facT};
    // Order 4 also lists the invoice itself once a return has been settled on it, hence the test
    // on the journal. A return without V in its state does not block.
    for (bool at = facT->seek(run.number); at && !facT->eof() && rf.str("NRSEC") == run.number; facT->skip(1))
      if (!facT->deleted() && rf.str("NRJUR") == kReturnJournal && has(rf.str("STARE"), "V")) attached = true;
    facT->setOrder(order);
    facT->goTo(run.facRec);
    if (attached) return refuse("Factura de retur atasata. Validare/anulare interzisa");
  }
  // Replaced this late because the type lookup and the template flags above must use the
  // document's own key.
  run.key = formulaKey;

  declareXf(rt);
  // Running clears the mark on each way out from here, including an exception.
  setFacValidationRunning(rt, true, run.action);
  struct Running {
    Runtime& rt;
    ~Running() { setFacValidationRunning(rt, false, ""); }
  } running{rt};

  frame::DocumentUpdate u;
  u.body = [&](Runtime& rt, std::string& error) {
    bool ok = formulasAndLines(rt, run, stockChoice, error);
    facT->goTo(run.facRec);
    frame::selectAlias(rt, "fac");
    // The formulas' veto: a state requested left blank, a cancellation left marked.
    const bool blank = xb::alltrim(frame::varText(rt, "XF_STAREFAC")).empty();
    // The body's success is overturned when XF_STAREFAC disagrees with the action: a cancellation
    // must end with it blank, each other action with it filled.
    if (ok && (run.action == kCancel ? !blank : blank)) ok = false;
    return ok;
  };
  u.logText = [&](Runtime&) {
    std::string t = run.action == kCancel    ? "Anulare"
                    : run.action == kCompute ? "Calcul"
                    : run.action == kFinal   ? "Validare finala"
                                             : "Validare proforma";
    if (run.anafAnswered && validating) t += " -cu consultare stare pe ANAF";
    return t;
  };
  u.writeHeader = [&](Runtime& rt) { writeHeader(rt, run); };
  std::string error;
  // The third argument is false inside the caller's transaction, so that the update does not
  // manage a second one.
  frame::UpdateOutcome outcome = frame::runDocumentUpdate(rt, u, !run.import, &error);
  facT->goTo(run.facRec);
  if (outcome == frame::UpdateOutcome::Done) {
    if (succeeded) *succeeded = true;
    // The buffer follows the record, so that the document's screen can go on.
    if (rt.isVariable("FAC_STARE")) rt.setVar("FAC_STARE", str(hf.str("STARE")));
    if (rt.isVariable("FAC_NB_UPD")) rt.setVar("FAC_NB_UPD", num(hf.num("NB_UPD")));
  } else if (run.import && outcome == frame::UpdateOutcome::Failed) {
    // The caller's script abandons and rolls back its own transaction.
    if (!error.empty()) frame::showError(rt, error);
    // A failure inside the caller's transaction has to be passed on, since the true returned here
    // would not show it.
    scripts::abandon(rt, "", "A", false);
    return true;
  }
  if (!error.empty()) frame::showError(rt, error);
  return true;
}

}  // namespace invoices
