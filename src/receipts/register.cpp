// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "frame/records.h"
#include "receipts/lotmlib.h"
#include "receipts/receipts.h"
#include "receipts/tranvalid.h"
#include "receipts/xr.h"

namespace receipts {

void registerXr(Runtime& rt) {
  rt.registerFunction("TRAN_INCEPUT", [](Runtime& rt, xb::Args&) {
    tranInceput(rt);
    return Value();
  });
  rt.registerFunction("TRAN_RIND", [](Runtime& rt, xb::Args& a) {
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
  rt.registerFunction("XR_PLATAFURN", [](Runtime& rt, xb::Args& a) { return xrPlataFurn(rt, a); });
  rt.registerFunction("XR_CONT", [](Runtime& rt, xb::Args& a) { return Value::logical(xrCont(rt, a)); });
  rt.registerFunction("XR_UMAMB", [](Runtime& rt, xb::Args&) { return Value::string(xrUmAmb(rt)); });
  rt.registerFunction("XR_CANTAMB", [](Runtime& rt, xb::Args&) { return Value::string(xrCantAmb(rt)); });
}

void registerReceipts(xb::Runtime& rt) {
  // Receipt headers.

  // Receipt validation.
  registerXr(rt);
  rt.registerFunction("TRAN_VALID", [](Runtime& rt, xb::Args& a) {
    return Value::logical(tranValid(rt, a.str(0, "V  ")));
  });
  rt.registerFunction("TRAN_INITIALIZARE",
                      [](Runtime& rt, xb::Args&) { return Value::logical(tranInitializare(rt)); });

  // Stock lots.
  rt.registerFunction("VF_LOTM", [](Runtime& rt, xb::Args& a) {
    std::string name;
    int version = 0;
    const bool found = vfLotm(rt, a.str(0), &name, &version);
    a.set(1, Value::string(name));
    a.set(2, Value::integer(version));
    return Value::logical(found);
  });
  rt.registerFunction("LOTM_CRRIND", [](Runtime& rt, xb::Args&) { return Value::string(lotmCrrind(rt)); });
  rt.registerFunction("LOTM_PRET",
                      [](Runtime& rt, xb::Args& a) { return lotmPret(rt, a[0], a[1], a[2], a[3]); });
}

}  // namespace receipts
