// Routines of the output-document validation and template context.
#include "invoices/parts.h"
#include "invoices/valid/facvalid.h"
#include "invoices/valid/xf.h"
#include "receipts/xr.h"

namespace invoices {

// Each entry adapts an interpreter call to a C++ function: arguments are read by position from 0,
// and the result is wrapped in a Value.
void registerFacValidation(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // A missing action means the final validation. The stock choice is passed on as a raw Value
  // because facValidate tells true, false and NIL apart.
  reg("FAC_VALID", [](Runtime& rt, xb::Args& a) { return Value::logical(facValidate(rt, a.str(0, kFinal), a[1])); });
  reg("FAC_INITIALIZARE", [](Runtime& rt, xb::Args&) { return Value::logical(facInitializare(rt)); });
  reg("FAC_LOTMFILT", [](Runtime& rt, xb::Args&) { return Value::logical(facLotmFilt(rt)); });
  reg("FAC_TERMINARE", [](Runtime& rt, xb::Args&) { return Value::logical(facTerminare(rt)); });
  reg("FAC_INCEPUT", [](Runtime& rt, xb::Args&) {
    facInceput(rt);
    return Value();
  });
  reg("FAC_RIND", [](Runtime& rt, xb::Args& a) {
    // Called without arguments, the article counts as found and the deposit-return suffix stays
    // off.
    facRind(rt, a.logical(0, true), a.logical(1, false));
    return Value();
  });
  // Does nothing and returns NIL, so a call to this name still resolves.
  reg("FAC_SFIRSIT", [](Runtime&, xb::Args&) { return Value(); });
  reg("XF_VARIABILE", [](Runtime& rt, xb::Args&) {
    xfVariabile(rt);
    return Value();
  });
  reg("XF_INCASARE", [](Runtime& rt, xb::Args& a) { return xfIncasare(rt, a); });
  reg("XF_CALCCMP", [](Runtime& rt, xb::Args& a) { return xfCalcCmp(rt, a); });
  // The receipts helpers serve both document kinds by taking the name of the variable to read.
  reg("XF_CANTAMB", [](Runtime& rt, xb::Args&) { return Value::string(receipts::xrCantAmb(rt, "XF_CANTIT")); });
  reg("XF_UMAMB", [](Runtime& rt, xb::Args&) { return Value::string(receipts::xrUmAmb(rt, "XF_UM")); });
  reg("XF_COTETVA", [](Runtime& rt, xb::Args&) { return xfCoteTva(rt); });
  reg("XF_FCTINT", [](Runtime&, xb::Args& a) { return xfFctInt(a[0], a[1]); });
  reg("XF_CHEIE", [](Runtime& rt, xb::Args& a) { return xfCheie(rt, int(a.integer(0, 1)), false); });
  reg("XF_GRCHEIE", [](Runtime& rt, xb::Args& a) { return xfCheie(rt, int(a.integer(0, 1)), true); });
  // The account function's arguments pass through unchanged.
  reg("XF_CONT", [](Runtime& rt, xb::Args& a) { return Value::logical(receipts::xrCont(rt, a)); });
  reg("XF_DENOPTVA", [](Runtime& rt, xb::Args& a) {
    // An explicit argument wins over the XF_OPTVA that facInceput filled; anything but a string
    // becomes "".
    Value op = a.has(0) ? a[0] : rt.getVarOr("XF_OPTVA");
    return Value::string(xfDenOpTva(rt, op.isString() ? op.asString() : ""));
  });
  reg("FAC_CONTARE", [](Runtime& rt, xb::Args& a) { return Value::logical(facContare(rt, a.str(0))); });
}

// The stock choice stays NIL, so a negative stock is asked about.
bool facValid(Runtime& rt, const std::string& action) { return facValidate(rt, action); }

}  // namespace invoices
