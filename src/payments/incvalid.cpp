// INC_VALID: a receipt or payment validated or cancelled with its paid
// document, inside the journal transaction. Cancelling takes back exactly
// what validation added, so that a document's paid amounts are always the
// sum of its validated records' deltas.
#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "payments/inc.h"
#include "receipts/xr.h"
#include "scripts/prg_exec.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "services/numbers.h"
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

std::string dmy(int64_t d) {
  int y = 0, m = 0, dd = 0;
  xb::ymdFromJulian(d, y, m, dd);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", dd, m, y);
  return buf;
}

// A template without the section counts as a failure, just like one that abandons the operation.
bool runSection(Runtime& rt, const std::string& key, const char* section, const Value& cache) {
  bool found = false;
  scripts::tpl::RunOutcome r =
      scripts::tpl::runFormulas(rt, key, section, scripts::tpl::Language::Validation, cache, &found);
  return found && !r.abandoned;
}

// The REEV_TIP settings already read, kept with the runtime. An empty text means not read yet.
struct ReevCache {
  std::string clients, suppliers;
};

// What a validation or cancellation writes, computed before anything is.
struct Plan {
  bool cancel = false;
  std::string state;
  // Signed changes to the paid document, negative on a cancellation. The sums below are what the
  // receipt or payment itself keeps, so that a later cancellation can take back the same amounts;
  // on a cancellation they stay 0.
  double dVal = 0, dLei = 0, dRev = 0, dPrv = 0;
  double sumaFac = 0, sumaRev = 0, sumaRev2 = 0, sumaPrv2 = 0, tvaip = 0;
  // The paid document's fields and their new values.
  std::vector<std::pair<const char*, double>> doc;
};

// The settled lei value of a currency amount on a document whose open
// currency and lei are given; paid in full, it is the open lei exactly when
// it agrees to the decimals given.
double settledValue(double delta, double openVal, double openLei, int snapDecimals) {
  // Without this exit a zero amount on a document with nothing open would go on to divide by zero
  // open currency.
  if (delta == 0) return 0;
  // The payment takes its proportional share of the open lei: 100 out of 300 open, worth 1485 lei,
  // settles 495.
  double settled = services::safeDiv(delta * openLei, openVal, 2);
  if (r2(openVal - delta) == 0 &&
      xb::roundHalfAway(settled, snapDecimals) == xb::roundHalfAway(openLei, snapDecimals))
    settled = openLei;
  return settled;
}

}  // namespace

// The receipts' stamp with its first character replaced, so tranStamp must return at least one
// character.
std::string incStamp(Runtime& rt, const std::string& journal, const std::string& sheet) {
  std::string s = receipts::tranStamp(rt, journal, sheet);
  s[0] = 'I';
  return s;
}

// Tells whether a value goes beyond a limit, in the limit's own direction: 120 exceeds 100, and
// -120 exceeds -100 while -80 does not. Reaching the limit exactly is not exceeding it.
bool depCumVal(double value, double limit) {
  return limit >= 0 ? r2(value) > r2(limit) : r2(value) < r2(limit);
}

// Works on the running total: the share of the VAT that matches everything paid so far, less what
// is already due. With total 1190, VAT 190 and two payments of 595, each brings 95. Rounding
// differences do not pile up, because the payment that completes the total brings exactly what is
// missing.
double calcTvaip(const std::string& state, const std::string& optva, bool flag, double total, double paidBefore,
                 double vat, double vatDue, double amount) {
  if (!hasFlag(state, 'V') || !hasFlag(optva, 'z') || !flag) return 0;
  // Beyond the total the share would exceed the VAT itself, so just the remainder is taken.
  if (depCumVal(paidBefore + amount, total)) return r2(vat - vatDue);
  if (r2(vat) == r2(vatDue)) return 0;
  return r2(services::safeDiv(paidBefore + amount, total) * vat - vatDue);
}

// "2" is returned only for a parameter whose text is exactly 2; a missing section or any other
// value gives "1", and that default is kept as well. A reset forgets the kept value and returns
// "1" without reading, so the next plain call reads the parameters again.
std::string reevTip(Runtime& rt, bool clients, bool reset) {
  ReevCache& c = rt.state<ReevCache>();
  std::string& kept = clients ? c.clients : c.suppliers;
  if (reset) {
    kept.clear();
    return "1";
  }
  if (kept.empty()) {
    kept = "1";
    Value pairs = Value::newArray();
    Value v;
    if (shell::xparamSct(rt, "S_PARAM", clients ? "FISE_CLIENTI" : "FISE_FURNIZORI", pairs) &&
        shell::xparamGv(pairs, "REEV_TIP", &v) && v.isString() && xb::alltrim(v.asString()) == "2")
      kept = "2";
  }
  return kept;
}

// Eleven blanks, the same width whatever is lacking, stand for a missing table, journal or CONT
// field.
std::string tjurCont(Runtime& rt, const std::string& journal) {
  dbf::Table* t = frame::tableOf(rt, "tjur");
  frame::OpenTables tables(rt);
  if (!t && tables.tryUse("tjur", "S")) t = frame::tableOf(rt, "tjur");
  if (!t) return std::string(11, ' ');
  const size_t order = t->order();
  if (t->indexCount() >= 1) t->setOrder(1);
  const uint32_t rec = t->recno();
  const bool found = t->seek(frame::padded(journal, 5)) && !t->deleted();
  const std::string account = found && Fields{*t}.has("CONT") ? Fields{*t}.str("CONT") : std::string(11, ' ');
  // The order is put back in both cases, the record only when the journal is not found. After a
  // success tjur stays on the journal's record.
  if (!found) t->goTo(rec);
  t->setOrder(order);
  return account;
}

bool incInitializare(Runtime& rt) {
  frame::OpenTables tables(rt);
  if (!frame::tableOf(rt, "tdoc")) tables.tryUse("tdoc", "S");
  if (!frame::tableOf(rt, "tjur")) tables.tryUse("tjur", "S");
  const std::string key = frame::padded(incBuf(rt).str("NRJUR"), 5) + frame::padded(incBuf(rt).str("TIPDOC"), 5) +
                          frame::padded(incBuf(rt).str("MODEL"), 1);
  // The type is checked with the record's own MODEL, while the formulas below are taken under
  // model "A".
  if (!scripts::srTdoc(rt, key)) {
    frame::showError(rt, "Tip document inexistent ! Validare/anulare interzisa");
    return false;
  }
  bool found = false;
  scripts::tpl::runFormulas(
      rt, frame::padded(incBuf(rt).str("NRJUR"), 5) + frame::padded(incBuf(rt).str("TIPDOC"), 5) + "A", "#INCEPUT",
      scripts::tpl::Language::Initialisation, Value(), &found);
  // The result tells whether the section exists, not how its formulas ended.
  return found;
}

namespace {

// What the validation of one receipt or payment works on.
struct IncCase {
  IncCase(dbf::Table* t, uint32_t r, bool isReceipt, bool isPaid, std::string paidNumber, const char* alias)
      : incT(t), rec(r), receipt(isReceipt), paid(isPaid), number(std::move(paidNumber)), docAlias(alias) {}
  dbf::Table* incT;
  uint32_t rec;
  // paid means that the record names a paid document. When it does not, doc stays null and the
  // record alone is updated.
  bool receipt, paid;
  std::string number;
  const char* docAlias;
  // Read by the checks.
  int64_t date = 0;
  std::string journal, type, currency, part;
  // typeO sends a receipt's amount to VALPRV2, typeR sends a currency amount to the revaluation
  // fields, and typeT keeps the VAT entered on the record and waives the match of currencies.
  bool typeT = false, typeO = false, typeR = false;
  dbf::Table* doc = nullptr;  // the paid document
};

// The checks of one receipt or payment before its validation (or cancellation): the
// refusal, or "" when it may go on; what they read is kept in k.
std::string caseRefusal(Runtime& rt, IncCase& k, Fields& f, const Value& month, const std::string& requested) {
  // f reads the table's current record, so the table must stand on rec before any check.
  k.incT->goTo(k.rec);
  // The buffer read with the record must still describe it.
  if (k.incT->deleted() ||
      (rt.isVariable("INC_STARE") && frame::padded(incBuf(rt).str("STARE"), 3) != f.str("STARE")) ||
      (rt.isVariable("INC_NB_UPD") && int(incBuf(rt).num("NB_UPD")) != int(f.num("NB_UPD")))) {
    return "Modificari de alt utilizator ! Validare/invalidare ABANDONATA";
  }
  k.date = f.date("DATA");
  Value archived = shell::lPerArhiva(rt, k.date);
  if (archived.isLogical() && archived.asBool()) {
    return "Data <= data arhiva. Validare/invalidare interzisa";
  }
  {
    int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
    xb::ymdFromJulian(k.date, y1, m1, d1);
    xb::ymdFromJulian(month.asDate(), y2, m2, d2);
    // An empty date is refused too. month must already be a valid date, which incValid checks
    // before calling.
    if (!k.date || y1 != y2 || m1 != m2) {
      return "Data nu este in Luna Curenta, F6 - modificare luna curenta";
    }
  }
  k.journal = f.str("NRJUR");
  k.type = f.str("TIPDOC");
  if (!scripts::srTdoc(rt, k.journal + k.type + frame::padded(f.str("MODEL"), 1))) {
    return "Tip document inexistent ! Validare/anulare interzisa";
  }
  // A validation twice, or a cancellation of what was never validated, would count twice.
  const bool validated = hasFlag(f.str("STARE"), 'V');
  // A blank request asks for a cancellation, which needs a validated record; any other request
  // needs one not yet validated. Whichever test fails, validated alone tells which message
  // applies.
  if (xb::alltrim(requested).empty() ? !validated : validated) {
    return validated ? "Inregistrare deja validata !" : "Inregistrare nevalidata !";
  }
  const std::string flags = typeFlags(rt, k.journal, k.type);
  k.typeT = hasFlag(flags, 'T');
  k.typeO = hasFlag(flags, 'O');
  k.typeR = hasFlag(flags, 'R');
  k.currency = xb::trimmed(f.str("MONEDA"));
  k.part = xb::trimmed(f.str("TIPFACT"));
  k.doc = k.paid ? frame::tableOf(rt, k.docAlias) : nullptr;
  if (k.paid) {
    if (k.receipt) {
      if (!seekInvoice(rt, k.number)) {
        return "Factura INEXISTENTA !";
      }
      Fields d{*k.doc};
      if (xb::trimmed(d.str("MONEDA")) != k.currency && !k.typeT && !k.typeO) {
        return "Moneda facturii # moneda incasarii";
      }
      // An early date gives a warning and does not stop the validation.
      if (k.date < d.date("DATAFAC"))
        frame::showWarning(rt, "Data incasare (" + dmy(k.date) + ") < Data factura (" + dmy(d.date("DATAFAC")) + ")", 2);
    } else {
      if (!seekGoodsReceipt(rt, k.number)) {
        return "Receptie INEXISTENTA !";
      }
      Fields d{*k.doc};
      // The parts "V" and "C" are paid in lei whatever the currency of the goods receipt, so for
      // them the payment's own currency must be blank.
      const bool sameCurrency = k.part == "V" || k.part == "C" ? k.currency.empty()
                                                           : xb::trimmed(d.str("MONEDA")) == k.currency;
      if (!sameCurrency && !k.typeT) {
        return "Moneda facturii # moneda platii";
      }
      // The refusal concerns validation alone, so a payment already validated in this way can
      // still be cancelled.
      if ((k.part == "V" || k.part == "C") && hasFlag(d.str("OPTVA"), 'z') && !xb::alltrim(requested).empty()) {
        return "TVA la plata, Vama si Cheltuieli interzis. VALIDARE ABANDONATA !";
      }
      if (k.date < d.date("DATAINT"))
        frame::showWarning(rt, "Data incasare (" + dmy(k.date) + ") < Data receptie (" + dmy(d.date("DATAINT")) + ")", 2);
    }
  }
  if (k.paid && !k.currency.empty()) {
    // selfR and the key are read before the walk, because f follows the table's current record.
    const bool selfR = hasFlag(f.str("CODL"), 'R');
    KeepPlace keep(*k.incT);
    k.incT->setOrder(3);
    const std::string key = frame::padded(k.number, 6) + frame::padded(f.str("TIPFACT"), 1);
    for (k.incT->seek(key, true); !k.incT->eof() && f.str("NRFAC") + frame::padded(f.str("TIPFACT"), 1) == key; k.incT->skip(1)) {
      // "Later" is judged by the record number, not by the date. A later validated revaluation
      // blocks any change to this record, and a revaluation is itself blocked by any later
      // validated record of the same document.
      if (k.incT->deleted() || k.incT->recno() <= k.rec || !hasFlag(f.str("STARE"), 'V')) continue;
      if (hasFlag(f.str("CODL"), 'R')) {
        return "Exista document reevaluare ulterior. Validare/anulare interzisa";
      }
      if (selfR) {
        return "Exista document incasare/plata ulterior. Validare/anulare interzisa";
      }
    }
  }
  return "";
}

// The paid document's fields a validation (or cancellation) changes, into plan; false with
// error when the VAT due would go beyond what the document allows.
bool planDocument(Runtime& rt, const IncCase& k, Fields& f, Plan& plan, bool method2, std::string& error) {
  Fields d{*k.doc};
  // Collects new absolute values, not differences, read from the document's current record. A
  // field may be entered once: a second entry would start again from the old value and replace the
  // first when written.
  auto field = [&](const char* name, double delta) { plan.doc.push_back({name, r2(d.num(name) + delta)}); };
  const bool inCurrency = !k.currency.empty();
  // The VAT due by the amount, added to (or taken back from) the document's.
  auto vat = [&](const char* dueField, double limit, double total, double paidBefore, double amount) -> bool {
    double due = d.num(dueField);
    // A cancellation takes back the VAT stored on the record and does not work it out again, since
    // other payments may have changed the document since.
    if (plan.cancel) {
      field(dueField, -plan.tvaip);
      return true;
    }
    if (k.typeT) {
      // The VAT entered on the record is accepted up to the document's limit: with 150 due and a
      // limit of 190, entering 50 is refused.
      if (depCumVal(due + plan.tvaip, limit)) {
        error = "Depasire TVA exigibil !";
        return false;
      }
    } else if (k.receipt && !inCurrency && d.date("DSCADTVA") && k.date > d.date("DSCADTVA") &&
               shell::dataCurenta(rt) < xb::julianFromYmd(2014, 1, 1)) {
      // A lei receipt dated after the document's DSCADTVA adds no VAT while the program's current
      // date is before 1 January 2014.
      plan.tvaip = 0;
    } else {
      plan.tvaip = calcTvaip(plan.state, d.str("OPTVA"), true, total, paidBefore, limit, due, amount);
    }
    field(dueField, plan.tvaip);
    return true;
  };
  if (k.receipt) {
    if (k.typeO) {
      field("VALPRV2", plan.dPrv);
    } else if (inCurrency && k.typeR) {
      field(method2 ? "VALREV2" : "VALREV", plan.dRev);
    } else if (inCurrency) {
      // On a cancellation dLei already holds the stored amount. On a validation it is the share of
      // the open lei: with 600 of currency open, worth 3000 lei, a receipt of 300 settles 1500.
      if (!plan.cancel)
        plan.dLei = settledValue(plan.dVal, r2(d.num("DOLINC") - d.num("DOLPLA")),
                                 r2(d.num("VALINC") + d.num("VALREV") - d.num("VALPLA")), 2);
      // For a currency document the paid share is measured in currency, so a change in the rate
      // does not shift the VAT.
      if (!vat("TVAI", d.num("VALICM"), d.num("DOLINC"), d.num("DOLPLA"), f.num("SUMAVAL"))) return false;
      field("VALPLA", plan.dLei);
      field("DOLPLA", plan.dVal);
    } else {
      if (!vat("TVAI", d.num("VALICM"), d.num("VALINC"), d.num("VALPLA"), f.num("SUMA"))) return false;
      field("VALPLA", plan.dLei);
    }
  } else if (k.part == "V") {
    // The parts "V" and "C" each have a paid field of their own and touch neither the goods
    // receipt's main paid amount nor its VAT.
    field("PLAVAMA", plan.dLei);
  } else if (k.part == "C") {
    field("PLACHEL", plan.dLei);
  } else if (inCurrency && k.typeR) {
    field(method2 ? "VALREV2" : "VALREV", plan.dRev);
  } else if (inCurrency) {
    // Like a currency receipt, except that a payment in full takes over the open lei as soon as
    // both agree to the whole leu, not to the cent.
    if (!plan.cancel)
      plan.dLei = settledValue(plan.dVal, r2(d.num("VALDOL") - d.num("PLADOL")),
                               r2(d.num("VAL") + d.num("VALREV") - d.num("PLA")), 0);
    // The limit is the VAT left after TVANED is taken off.
    if (!vat("TVAP", r2(d.num("TVA") - d.num("TVANED")), d.num("VALDOL"), d.num("PLADOL"), f.num("SUMAVAL")))
      return false;
    field("PLA", plan.dLei);
    field("PLADOL", plan.dVal);
  } else {
    if (!vat("TVAP", r2(d.num("TVA") - d.num("TVANED")), d.num("VAL"), d.num("PLA"), f.num("SUMA"))) return false;
    field("PLA", plan.dLei);
  }
  // Set last, because the currency branches replace dLei by the settled value. This is the amount
  // a later cancellation takes back.
  plan.sumaFac = plan.cancel ? 0 : plan.dLei;
  return true;
}

}  // namespace

// A blank request cancels, any other validates. The checks come first, then the update's body
// works out the plan and writeHeader stores it in both records. Inside a caller's transaction no
// locks are taken here, and a failure also abandons that transaction.
bool incValid(Runtime& rt, const std::string& requestedIn) {
  // Padded to the width of STARE, with which states are compared and stored.
  const std::string requested = frame::padded(requestedIn, 3);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  if (!shell::accessTest(rt, str("E"), Value())) return false;
  frame::UpdateProgress progress(rt);
  const bool callerTransaction = frame::inTransaction(rt);
  std::string failure;
  auto finish = [&](bool done) {
    if (!failure.empty()) {
      frame::showError(rt, failure);
      if (callerTransaction) scripts::abandon(rt, "", "A");
    }
    return done;
  };
  Value month = rt.getVarOr("DATADOLMA");
  if (!month.isDate() || month.asDate() == 0) {
    failure = "Luna curenta nu este definita !";
    return finish(false);
  }
  dbf::Table* incT = frame::tableOf(rt, "inc");
  if (!incT || incT->eof()) return false;
  const uint32_t rec = incT->recno();
  Fields f{*incT};
  const bool receipt = f.str("TIPIP") == "I";
  const std::string number = f.str("NRFAC");
  const bool paid = !xb::alltrim(number).empty();
  const char* docAlias = receipt ? "fac" : "tran";

  frame::OpenTables tables(rt);
  // Opens just those tables that have a slot and are not open yet.
  for (const char* a : {"tdoc", "tjur", "fac", "tran", "csch", "firm", "per", "loc", "jud", "dict"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
  frame::UpdateLocks locks(rt);
  if (!callerTransaction) {
    if (paid) {
      if (!frame::tableOf(rt, docAlias)) {
        failure = receipt ? "Factura INEXISTENTA !" : "Receptie INEXISTENTA !";
        return finish(false);
      }
      // The document's table is locked before inc. Without a paid document inc alone is locked.
      if (!locks.lock(docAlias)) return false;
    }
    if (!locks.lock("inc")) return false;
  }
  IncCase k{incT, rec, receipt, paid, number, docAlias};
  failure = caseRefusal(rt, k, f, month, requested);
  if (!failure.empty()) return finish(false);
  const std::string &journal = k.journal, &type = k.type;
  const bool typeT = k.typeT, typeO = k.typeO, typeR = k.typeR;
  dbf::Table* doc = k.doc;
  // The paid document is sought again, so that doc stands on it when its record number is taken.
  // The body and the writing return to it by that number.
  if (doc && receipt) seekInvoice(rt, number);
  if (doc && !receipt) seekGoodsReceipt(rt, number);
  incT->goTo(rec);
  const uint32_t docRec = doc ? doc->recno() : 0;
  // Receipts follow the clients' setting, payments the suppliers'.
  const bool method2 = reevTip(rt, receipt, false) == "2";

  declareXi(rt);
  Plan plan;
  Value cache = Value::newArray();
  frame::DocumentUpdate u;
  u.busyText = "Validare/Invalidare ABANDONATA";
  u.body = [&](Runtime& rt, std::string& error) {
    incT->goTo(rec);
    if (doc) doc->goTo(docRec);
    incInceput(rt);
    // The templates find the requested state here and may change or blank it. What they leave is
    // read back after #SFIRSIT and becomes the state that is written.
    rt.setVar("XI_STAREIP", str(requested));
    rt.setVar("XI_CODLISTA", str(typeT ? "T" : ""));
    frame::writeTransaction(rt, "inc", rec, "E");
    if (doc) frame::writeTransaction(rt, docAlias, docRec, "E");
    const std::string key = journal + type + "A";
    frame::selectAlias(rt, "inc");
    if (!runSection(rt, key, "#INCEPUT", cache)) return false;
    if (hasFlag(requested, 'V') || hasFlag(f.str("STARE"), 'V'))
      frame::bottomMessage(rt, frame::kInfo,
                           std::string("Se actualizeaza ") + (receipt ? "factura." : "receptia.") + " Asteptati !",
                           std::nullopt);
    frame::selectAlias(rt, "inc");
    incT->goTo(rec);
    if (!runSection(rt, key, "#SFIRSIT", cache)) return false;
    // The templates may have moved the tables, and f and the document's fields must again read the
    // right records.
    incT->goTo(rec);
    if (doc) doc->goTo(docRec);
    const std::string state = frame::padded(frame::varText(rt, "XI_STAREIP"), 3);
    // The templates refused by leaving no state.
    if (!xb::alltrim(requested).empty() && xb::alltrim(state).empty()) return false;
    // Decided by the state the templates left, not by the request.
    plan.cancel = xb::alltrim(state).empty();
    plan.state = state;
    // The stored VAT serves a cancellation and the types that keep an entered VAT; in the other
    // cases planDocument may replace it.
    plan.tvaip = f.num("TVAIP");
    if (plan.cancel) {
      // The stored amounts are negated: a SUMAFAC of 495 gives -495, whatever the document's open
      // amount is worth by now.
      plan.dVal = -f.num("SUMAVAL");
      plan.dLei = -f.num("SUMAFAC");
      plan.dRev = -(method2 ? f.num("SUMAREV2") : f.num("SUMAREV"));
      plan.dPrv = -f.num("SUMAPRV2");
    } else {
      const double suma = frame::varNumber(rt, "XI_SUMA");
      plan.dVal = frame::varNumber(rt, "XI_SUMAVAL");
      // Amounts of types R and O go to fields of their own, so they must not count as lei paid.
      plan.dLei = typeR || typeO ? 0 : suma;
      plan.dRev = typeR ? suma : 0;
      plan.dPrv = typeO ? suma : 0;
      (method2 ? plan.sumaRev2 : plan.sumaRev) = plan.dRev;
      plan.sumaPrv2 = plan.dPrv;
    }
    if (!doc) {
      plan.sumaFac = plan.cancel ? 0 : plan.dLei;
      return true;
    }
    return planDocument(rt, k, f, plan, method2, error);
  };
  u.logText = [&](Runtime&) {
    return std::string(plan.cancel ? "Invalidare" : "Validare") + " incasare/plata";
  };
  u.writeHeader = [&](Runtime& rt) {
    // One stamp is written to both records, so they carry the same UPD_ID for the same change.
    const std::string stamp = incStamp(rt, journal, f.str("NRFILA"));
    incT->goTo(rec);
    f.put("STARE", plan.state);
    f.put("SUMAFAC", plan.sumaFac);
    f.put("SUMAREV", plan.sumaRev);
    f.put("SUMAREV2", plan.sumaRev2);
    f.put("SUMAPRV2", plan.sumaPrv2);
    f.put("TVAIP", plan.tvaip);
    f.put("CENTDOC", frame::varText(rt, "XI_CENTDOC"));
    f.put("CONTCR", frame::varText(rt, "XI_CONTCRSP"));
    f.put("CODL", frame::varText(rt, "XI_CODLISTA"));
    f.put("UPD_ID", stamp);
    // Raising the counter lets caseRefusal notice, at another station, that a buffer read earlier
    // is out of date.
    f.put("NB_UPD", double(frame::nextNbUpd(f.num("NB_UPD"))));
    incT->commit();
    frame::crashpoint::pass();
    if (doc) {
      doc->goTo(docRec);
      Fields d{*doc};
      // The values were fixed in the plan, so nothing is calculated between the two commits.
      for (auto& [name, value] : plan.doc) d.put(name, value);
      d.put("UPD_ID", stamp);
      d.put("NB_UPD", double(frame::nextNbUpd(d.num("NB_UPD"))));
      doc->commit();
      frame::crashpoint::pass();
    }
    frame::selectAlias(rt, "inc");
  };
  frame::selectAlias(rt, "inc");
  std::string error;
  const frame::UpdateOutcome outcome = frame::runDocumentUpdate(rt, u, !callerTransaction, &error);
  incT->goTo(rec);
  if (outcome == frame::UpdateOutcome::Done) {
    // The buffer follows the record, so that the screen can go on.
    if (rt.isVariable("INC_STARE")) incBuf(rt).put("STARE", str(f.str("STARE")));
    // Without this the next change from the same screen would compare an old counter with the new
    // one and be refused as another user's.
    if (rt.isVariable("INC_NB_UPD")) incBuf(rt).put("NB_UPD", num(f.num("NB_UPD")));
    return true;
  }
  failure = error;
  // finish abandons the caller's transaction only when there is a failure text, so one is supplied
  // here.
  if (callerTransaction && failure.empty()) failure = "Validare/invalidare ABANDONATA";
  return finish(false);
}

}  // namespace payments
