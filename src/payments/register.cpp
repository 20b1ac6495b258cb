// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "payments/incimp.h"
#include "payments/increp.h"
#include "payments/payments.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// The first letter of X_OPER, so "EDIT" gives "E". A value that is not a string, or an empty one,
// gives "V". The result is one character long, so INC_GETS can take its [0] as the operation.
std::string opOf(Runtime& rt) {
  Value v = rt.getVarOr("X_OPER");
  return v.isString() && !v.asString().empty() ? v.asString().substr(0, 1) : "V";
}

// The outcome of the latest JUR_SOLD, kept in the runtime's state between script calls. XPARINTE,
// YESMON and NOMON answer from it and not from a new computation, so JUR_SOLD has to run before
// them, and again once the journals have changed.
struct LastSold {
  std::vector<SoldRow> rows;
  std::vector<std::string> currencies;
};

// Scripts get a row as a plain array and read it by position, so a new element belongs at the end.
// The row's kind is not among the elements: JUR_SOLD expresses it by the list it puts the row in.
Value rowValue(const SoldRow& r) {
  return frame::arrayOf({str(r.code), str(r.name), str(r.sheet), Value::date(r.date), str(r.currency),
                         Value::number(r.val, 12, 2), Value::number(r.lei, 12, 2), Value::number(r.rate, 3, 6),
                         Value::date(r.rateDate), Value::number(r.revalued, 12, 2), Value::number(r.difference, 12, 2),
                         str(r.after)});
}

// Looks at journal rows (kind 'J') only, so a family with the same code is not taken for a
// journal. Trailing blanks of the argument are dropped: "AB   " finds the row "AB". The pointer
// leads into the shared rows and must not be kept past the next JUR_SOLD, which refills them.
// Without a match it is null, and the callers then answer 0.
const SoldRow* soldRow(Runtime& rt, const std::string& code) {
  for (const SoldRow& r : rt.state<LastSold>().rows)
    if (r.kind == 'J' && r.code == std::string(xb::rtrim(code))) return &r;
  return nullptr;
}

}  // namespace

// Each routine is a thin adapter: it takes the script's arguments by zero-based position, calls
// the typed function and wraps the answer in a Value. Further results go back through a.set, so
// the positions used here are part of the interface scripts rely on.
void registerPayments(xb::Runtime& rt) {
  using xb::Args;
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // The journal screen and the sheet model.
  reg("OP_INC", [](Runtime& rt, Args& a) { return Value::logical(opInc(rt, a.str(0))); });
  reg("INC_ALL", [](Runtime& rt, Args&) {
    incAll(rt);
    return Value::logical(true);
  });
  reg("INC_INCH", [](Runtime& rt, Args&) {
    incInch(rt);
    return Value::logical(true);
  });
  reg("INC_EXSOLD", [](Runtime& rt, Args& a) { return Value::logical(incExSold(rt, a.str(0), a.str(1))); });
  reg("INC_EXURMSOLD", [](Runtime& rt, Args& a) { return Value::logical(incExUrmSold(rt, a.str(0), a.str(1))); });
  // Both names share one body and differ only in the order number handed to vfInc.
  for (auto [name, order] : {std::pair{"VF_INC", 1}, {"VF_INC2", 2}}) {
    // A structured binding cannot be captured by a lambda before C++20, so a plain copy is
    // captured instead, by value because the routine outlives the loop.
    const int o = order;
    reg(name, [o](Runtime& rt, Args& a) {
      // Stays 0 unless vfInc fills it in, and goes back as the third argument whether or not the
      // record was found.
      int version = 0;
      const bool found = vfInc(rt, a.str(0), o, &version);
      a.set(1, str(""));
      a.set(2, Value::integer(version));
      return Value::logical(found);
    });
  }
  // Only the journal comes from the script. The currency and the document type are read from the
  // record buffer, so the buffer must already hold the record being checked.
  reg("INC_VALJUR", [](Runtime& rt, Args& a) {
    return str(incValJur(rt, a.str(0), incBuf(rt).str("MONEDA"), incBuf(rt).str("TIPDOC")));
  });
  reg("INC_GETFILA", [](Runtime& rt, Args& a) {
    // The second argument goes both in and out. The call works on a copy that is written back only
    // on success, so a failed call leaves the script's variable as it was.
    std::string sheet = a.str(1);
    const bool ok = incGetFila(rt, a.str(0), sheet);
    if (ok) a.set(1, str(sheet));
    return Value::logical(ok);
  });
  reg("HLP_INC", [](Runtime& rt, Args& a) {
    return Value::logical(hlpInc(rt, a[0], a[1], a[2], a.str(3), a.logical(4)));
  });
  reg("HLP_OBS2FAC", [](Runtime& rt, Args& a) { return Value::logical(hlpObs2Fac(rt, a.str(0), int(a.integer(1)))); });
  reg("INC_SUM", [](Runtime& rt, Args&) {
    incSum(rt);
    return Value();
  });
  // The journal balances.
  reg("INC_SOLD", [](Runtime& rt, Args&) {
    incSold(rt);
    return Value::logical(true);
  });
  reg("JUR_SOLD", [](Runtime& rt, Args& a) {
    // A reference, so jurSold writes straight into the shared state. Whatever it leaves there is
    // what the later routines see, even when it answers false.
    LastSold& last = rt.state<LastSold>();
    std::vector<std::string> errors;
    // An argument that is not a date is passed as day 0.
    const bool ok = jurSold(rt, a[0].isDate() ? a[0].asDate() : 0, last.rows, last.currencies, errors);
    Value root = Value::newArray(), families = Value::newArray(), journals = Value::newArray();
    // Splits the rows by kind and keeps their order: 'R' to the root list, 'F' to the families,
    // any other kind to the journals. Kinds R, F, J, J give lists of 1, 1 and 2 rows. The three
    // lists are returned even when empty, so scripts can index them by position.
    for (const SoldRow& r : last.rows)
      (r.kind == 'R' ? root : r.kind == 'F' ? families : journals).arrayPtr()->items.push_back(rowValue(r));
    a.set(1, frame::arrayOf({root, families, journals}));
    Value cur = Value::newArray(), err = Value::newArray();
    for (const std::string& c : last.currencies) cur.arrayPtr()->items.push_back(str(c));
    for (const std::string& e : errors) err.arrayPtr()->items.push_back(str(e));
    a.set(2, cur);
    a.set(3, err);
    return Value::logical(ok);
  });
  reg("NRJUR5", [](Runtime&, Args& a) { return str(nrJur5(a.str(0))); });
  reg("XPARINTE", [](Runtime& rt, Args& a) {
    // The second argument defaults to "C", and only its first letter counts.
    const std::string family = xParinte(rt.state<LastSold>().rows, a.str(0), a.str(1, "C")[0]);
    if (family.empty()) frame::zEnd(rt, 1, "la tiparire");
    return str(family);
  });
  reg("YESMON", [](Runtime& rt, Args& a) {
    const SoldRow* r = soldRow(rt, a.str(0));
    return Value::number(r ? yesMon(*r, xb::trimmed(a.str(1))) : 0, 12, 2);
  });
  reg("NOMON", [](Runtime& rt, Args& a) {
    const SoldRow* r = soldRow(rt, a.str(0));
    // The currency list must come from the same run as the row, which is why both are taken from
    // the shared state.
    return Value::number(r ? noMon(*r, rt.state<LastSold>().currencies) : 0, 12, 2);
  });
  // The record, its buffer and its commands.
  reg("INC_READ", [](Runtime& rt, Args&) {
    incRead(rt);
    return Value();
  });
  reg("INC_INIT", [](Runtime& rt, Args& a) {
    incInit(rt, a.str(0), a.str(1));
    return Value();
  });
  reg("INC_WRITE", [](Runtime& rt, Args&) {
    incWrite(rt);
    return Value();
  });
  reg("INC_GETS", [](Runtime& rt, Args& a) {
    // The form state outlives a single call, so both flags are set before the form opens;
    // otherwise a spread left from the previous form would carry over. A true third argument
    // forces an addition, else X_OPER decides.
    IncFormState& s = incFormState(rt);
    s.closed = a.logical(0);
    s.spread = false;
    return Value::logical(incGets(rt, a.logical(2) ? 'A' : opOf(rt)[0]));
  });
  for (auto [name, op] : {std::pair{"INC_VIEW", 'V'}, {"INC_EDIT", 'E'}, {"INC_ADD", 'A'}, {"INC_DELETE", 'D'}}) {
    // Copied for the same reason as the order number of VF_INC: each routine needs its own
    // captured letter.
    const char o = op;
    reg(name, [o](Runtime& rt, Args&) {
      // Built before any command runs and destroyed when the routine returns, so the whole command
      // works inside this buffer. Only viewing reads the record here; the other three commands are
      // called without that step.
      frame::EntityBuffer buffer(rt, incEntity(rt), o);
      if (o == 'V') {
        incRead(rt);
        incGets(rt, 'V');
      } else if (o == 'E') {
        incEdit(rt);
      } else if (o == 'D') {
        incDelete(rt);
      } else {
        incAddCommand(rt);
      }
      return Value::logical(true);
    });
  }
  reg("INC_DENUM", [](Runtime&, Args& a) { return str(incDenum(a.str(0), a.str(1), a.str(2), a.str(3))); });
  reg("INC_LOBSFAC", [](Runtime& rt, Args& a) {
    int length = 0;
    bool upper = false;
    const bool exists = incLobsFac(rt, a.str(0), &length, &upper);
    a.set(1, num(length));
    a.set(2, Value::logical(upper));
    return Value::logical(exists);
  });
  reg("INC_UNRDOC", [](Runtime& rt, Args& a) { return Value::logical(incUnrDoc(rt, a.logical(0), a.str(1))); });
  reg("DIP", [](Runtime&, Args& a) { return Value::logical(dip(a.num(0), a.str(1))); });
  reg("VALEDIT", [](Runtime& rt, Args&) { return str(valEdit(rt)); });
  reg("VALADD", [](Runtime& rt, Args& a) { return str(valAdd(rt, a.logical(0))); });
  // Validation and the receipt context of the formulas.
  reg("INC_VALID", [](Runtime& rt, Args& a) {
    incValid(rt, a.str(0, kValidate));
    return Value::logical(true);
  });
  reg("CALC_TVAIP", [](Runtime&, Args& a) {
    // The amount goes back through the ninth argument; the return value is true whatever the
    // amount.
    const double v = calcTvaip(a.str(0), a.str(1), a.logical(2), a.num(3), a.num(4), a.num(5), a.num(6), a.num(7));
    a.set(8, Value::number(v, 12, 2));
    return Value::logical(true);
  });
  reg("DEPCUMVAL", [](Runtime&, Args& a) { return Value::logical(depCumVal(a.num(0), a.num(1))); });
  reg("INC_INITIALIZARE", [](Runtime& rt, Args&) { return Value::logical(incInitializare(rt)); });
  reg("INC_INCEPUT", [](Runtime& rt, Args&) {
    incInceput(rt);
    return Value();
  });
  reg("INC_SFIRSIT", [](Runtime&, Args&) { return Value(); });
  reg("XI_VARIABILE", [](Runtime& rt, Args&) {
    dbf::Table* t = frame::tableOf(rt, "inc");
    // The variables are reloaded only while inc is the selected work area. A formula evaluated on
    // another table thus keeps the XI_ values it already has.
    if (t && xdb::workAreas(rt).currentArea() == frame::slotOf(rt, "inc")) incInceput(rt);
    return Value();
  });
  reg("INC_CONTARE", [](Runtime& rt, Args& a) { return Value::logical(incContare(rt, a.str(0))); });
  reg("TJUR_CONT", [](Runtime& rt, Args& a) { return str(tjurCont(rt, a.str(0))); });
  reg("XF_REEVTIP", [](Runtime& rt, Args& a) { return str(reevTip(rt, true, a.logical(0))); });
  reg("XR_REEVTIP", [](Runtime& rt, Args& a) { return str(reevTip(rt, false, a.logical(0))); });
  // The records generated by documents paid in cash.
  registerIncExt(rt);
  // Receipts and payments as packages.
  registerIncPackages(rt);
  // The prints of the journal screen.
  reg("INC_PMODEL", [](Runtime& rt, Args& a) { return Value::logical(incPModel(rt, a.str(0), a.str(1))); });
  reg("INC_PRINTD", [](Runtime& rt, Args&) { return Value::logical(incPrintD(rt)); });
  reg("INC_PRINTOINC", [](Runtime& rt, Args& a) {
    // A print object given by the script takes precedence over X_OPRINT.
    incPrintOInc(rt, a.has(0) ? a[0] : rt.getVarOr("X_OPRINT"));
    return Value();
  });
  reg("INC_2STR", [](Runtime& rt, Args& a) {
    bool valid = false;
    std::string text = inc2Str(rt, &valid);
    // The flag is optional: it is written back only when the caller passed a variable by
    // reference.
    if (a.isRef(0)) a.set(0, Value::logical(valid));
    return str(text);
  });
  reg("INC_PFILA", [](Runtime& rt, Args& a) { return Value::logical(incPFila(rt, a.str(0, "1"))); });
  reg("GET_PFILAP", [](Runtime& rt, Args& a) {
    std::string journal = a.str(0);
    // Only a zero-length argument falls back to X_JUR; one made of blanks is used as it stands.
    // The form falls back to the journal when TDOC_NRJUR is blank. With the argument "AB" and a
    // blank TDOC_NRJUR, both values passed on are "AB   ".
    if (journal.empty()) journal = xb::make::textOf(rt.getVarOr("X_JUR"));
    const std::string form(xb::alltrim(xb::make::textOf(rt.getVarOr("TDOC_NRJUR"))));
    return Value::logical(getPFilaP(rt, frame::padded(journal, 5), frame::padded(form.empty() ? journal : form, 5)));
  });
  // Inside a sheet print: its type is the working copy's, its print X_OPRINT.
  auto sheetKey = [](Runtime& rt) {
    return frame::padded(xb::make::textOf(rt.getVarOr("TDOC_NRJUR")), 5) + frame::padded(xb::make::textOf(rt.getVarOr("TDOC_COD")), 5) +
           frame::padded(xb::make::textOf(rt.getVarOr("TDOC_MODEL")), 1);
  };
  reg("INC_PFILAS", [sheetKey](Runtime& rt, Args& a) {
    const std::string key = sheetKey(rt);
    incPFilaS(rt, rt.getVarOr("X_OPRINT"), key.substr(0, 5), key, frame::padded(a.str(0), 6), frame::padded(a.str(1), 6));
    return Value();
  });
  reg("INC_PFILA2", [sheetKey](Runtime& rt, Args&) {
    // The current record is the sheet's first.
    dbf::Table* t = frame::tableOf(rt, "inc");
    // At the end of the table there is no first record to print from, so the call is refused
    // before the position is noted.
    if (!t || t->eof()) return Value::logical(false);
    // Noted before sheetRecords and the print get the table, since both may move it.
    const uint32_t first = t->recno();
    const SheetRecords r = sheetRecords(*t);
    std::string missing;
    const bool ok = incPFila2(rt, rt.getVarOr("X_OPRINT"), sheetKey(rt), first, r.records, r.balance, &missing);
    // Puts the table back on the sheet's first record whether the print succeeded or not, so the
    // script goes on from where it called.
    t->goTo(first);
    return Value::logical(ok);
  });
  reg("INC_PRINTREG", [](Runtime& rt, Args&) { return Value::logical(incPrintReg(rt)); });
  reg("INC_RSKP", [](Runtime& rt, Args&) {
    incRSkp(rt);
    return Value();
  });
  reg("INC_PRINTBOR", [](Runtime& rt, Args&) { return Value::logical(incPrintBor(rt)); });
  reg("INC_PRINT", [](Runtime& rt, Args& a) { return Value::logical(incPrint(rt, a.str(0))); });
  reg("INC_REPO", [](Runtime& rt, Args&) { return Value::logical(incRepo(rt)); });
  // The allocation of an amount over open invoices and the journal sums.
  registerIncRep(rt);
  registerIncSum(rt);
}

}  // namespace payments
