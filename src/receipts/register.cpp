// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "frame/records.h"
#include "receipts/lotmall.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmlib.h"
#include "receipts/lotmpick.h"
#include "receipts/lotmrec.h"
#include "receipts/lotmtransf.h"
#include "receipts/receipts.h"
#include "receipts/tran/tran.h"
#include "receipts/tran/tranlst.h"
#include "receipts/trancontare.h"
#include "receipts/tranpac.h"
#include "receipts/tranprint.h"
#include "receipts/tranvalid.h"
#include "receipts/xr.h"

namespace receipts {

// Thin wrappers between script calls and C++ functions; a routine with no result of its own
// returns an empty Value.
void registerXr(Runtime& rt) {
  rt.registerFunction("TRAN_INCEPUT", [](Runtime& rt, xb::Args&) {
    tranInceput(rt);
    return Value();
  });
  rt.registerFunction("TRAN_RIND", [](Runtime& rt, xb::Args& a) {
    // Called without an argument, it passes true.
    tranRind(rt, a.logical(0, true));
    return Value();
  });
  rt.registerFunction("TRAN_SFIRSIT", [](Runtime& rt, xb::Args&) {
    tranSfirsit(rt);
    return Value();
  });
  rt.registerFunction("XR_VARIABILE", [](Runtime& rt, xb::Args&) {
    xrVariabile(rt);
    return Value();
  });
  // This routine and XR_CONT receive the argument list itself and read from it what they need.
  rt.registerFunction("XR_PLATAFURN", [](Runtime& rt, xb::Args& a) { return xrPlataFurn(rt, a); });
  rt.registerFunction("XR_CONT", [](Runtime& rt, xb::Args& a) { return Value::logical(xrCont(rt, a)); });
  rt.registerFunction("XR_UMAMB", [](Runtime& rt, xb::Args&) { return Value::string(xrUmAmb(rt)); });
  rt.registerFunction("XR_CANTAMB", [](Runtime& rt, xb::Args&) { return Value::string(xrCantAmb(rt)); });
}

// The single entry point for the subsystem's names: parts with a register function of their own
// are called, the remaining routines are bound here directly. A script finds a routine only by the
// text given here, so renaming the C++ function does not affect scripts but changing the text
// does.
void registerReceipts(xb::Runtime& rt) {
  // Receipt headers.
  registerTranLib(rt);
  registerTranVat(rt);
  registerTranScreens(rt);
  registerTranPicks(rt);

  // Receipt validation.
  registerXr(rt);
  rt.registerFunction("TRAN_VALID", [](Runtime& rt, xb::Args& a) {
    // Without an argument the call passes "V" padded to three characters.
    return Value::logical(tranValid(rt, a.str(0, "V  ")));
  });
  rt.registerFunction("TRAN_INITIALIZARE",
                      [](Runtime& rt, xb::Args&) { return Value::logical(tranInitializare(rt)); });

  // Printing and posting.
  registerTranPrint(rt);
  registerTranContare(rt);
  registerTranPackages(rt);
  registerTranLists(rt);
  registerTranListSteps(rt);

  // Stock lots.
  rt.registerFunction("VF_LOTM", [](Runtime& rt, xb::Args& a) {
    // The script gets the name and version back through its second and third arguments. Both are
    // set also when nothing is found, as an empty text and 0 unless vfLotm filled them.
    std::string name;
    int version = 0;
    const bool found = vfLotm(rt, a.str(0), &name, &version);
    a.set(1, Value::string(name));
    a.set(2, Value::integer(version));
    return Value::logical(found);
  });
  rt.registerFunction("GETTIPCONT", [](Runtime& rt, xb::Args& a) {
    // the buffer's location and article group; the type and account into the buffer
    StockAccount acc;
    std::string refusal;
    // Read with getVarOr so that the routine can be called with no lot buffer in scope. The type
    // is the first letter of LOTM_TIP, or 'C' when that is absent or empty.
    Value t = rt.getVarOr("LOTM_TIP"), g = rt.getVarOr("LOTM_GEST"), gr = rt.getVarOr("LOTM_GRUPA");
    const char type = t.isString() && !t.asString().empty() ? t.asString()[0] : 'C';
    // An argument given by the script goes before the buffer's value, the first for the location
    // and the second for the group. The refusal text is not passed on; the script sees only the
    // logical result.
    const bool ok = getTipCont(rt, a.has(0) ? a.str(0) : (g.isString() ? g.asString() : ""),
                               a.has(1) ? a.str(1) : (gr.isString() ? gr.asString() : ""), type, &acc, &refusal);
    // The buffer is updated whatever the result, but only where the variables exist; none are
    // created.
    if (rt.isVariable("LOTM_TIPGEST")) rt.setVar("LOTM_TIPGEST", Value::string(acc.type));
    if (rt.isVariable("LOTM_CONT")) rt.setVar("LOTM_CONT", Value::string(acc.account));
    return Value::logical(ok);
  });
  rt.registerFunction("TRAN_FL", [](Runtime& rt, xb::Args&) {
    // The variable of the same name wins while it holds a text; otherwise the flags are worked out
    // by recordTypeFlags.
    if (rt.isVariable("TRAN_FL") && rt.getVar("TRAN_FL").isString()) return rt.getVar("TRAN_FL");
    return Value::string(recordTypeFlags(rt));
  });
  rt.registerFunction("LOTM_WFILE", [](Runtime& rt, xb::Args& a) { return lotmWFile(rt, int(a.integer(0, 10))).value(); });
  rt.registerFunction("OP_LOTM", [](Runtime& rt, xb::Args& a) {
    // The second argument falls back on "I" when the script leaves it out.
    return Value::logical(opLotm(rt, a.str(0), a.str(1, "I")));
  });
  rt.registerFunction("LOTM_INIT", [](Runtime& rt, xb::Args&) {
    lotmInit(rt);
    return Value();
  });
  rt.registerFunction("LOTM_READ", [](Runtime& rt, xb::Args&) {
    lotmRead(rt);
    return Value();
  });
  rt.registerFunction("LOTM_WRITE", [](Runtime& rt, xb::Args&) {
    lotmWrite(rt);
    return Value();
  });
  rt.registerFunction("LOTM_GETS", [](Runtime& rt, xb::Args&) {
    // The first letter of X_OPER selects both the entity and the mode of the form, so "E" opens
    // the edit form of the current lot. With the variable absent, empty or not a text, the form
    // opens as 'V'.
    Value op = rt.getVarOr("X_OPER");
    const char o = op.isString() && !op.asString().empty() ? op.asString()[0] : 'V';
    return frame::entityForm(rt, lotEntityFor(rt, o), o).value();
  });
  rt.registerFunction("LOTM_VIEW", [](Runtime& rt, xb::Args&) { return Value::logical(lotmView(rt)); });
  rt.registerFunction("LOTM_ADD", [](Runtime& rt, xb::Args&) { return Value::logical(lotmAdd(rt)); });
  rt.registerFunction("LOTM_EDIT", [](Runtime& rt, xb::Args& a) { return Value::logical(lotmEdit(rt, a.logical(0))); });
  rt.registerFunction("LOTM_DELETE", [](Runtime& rt, xb::Args&) { return Value::logical(lotmDelete(rt)); });
  rt.registerFunction("LOTM_DELETEA", [](Runtime& rt, xb::Args&) { return Value::logical(lotmDeleteAll(rt)); });
  rt.registerFunction("LOTM_CRRIND", [](Runtime& rt, xb::Args&) { return Value::string(lotmCrrind(rt)); });
  registerLotPicks(rt);
  registerLotTransfer(rt);
  registerLotBrowse(rt);
  registerLotListings(rt);
  rt.registerFunction("LOTM_PRET",
                      [](Runtime& rt, xb::Args& a) { return lotmPret(rt, a[0], a[1], a[2], a[3]); });
}

}  // namespace receipts
