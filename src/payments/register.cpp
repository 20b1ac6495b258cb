// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/records.h"
#include "payments/inc.h"
#include "payments/payments.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

std::string opOf(Runtime& rt) {
  Value v = rt.getVarOr("X_OPER");
  return v.isString() && !v.asString().empty() ? v.asString().substr(0, 1) : "V";
}

}  // namespace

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
  for (auto [name, order] : {std::pair{"VF_INC", 1}, {"VF_INC2", 2}}) {
    const int o = order;
    reg(name, [o](Runtime& rt, Args& a) {
      int version = 0;
      const bool found = vfInc(rt, a.str(0), o, &version);
      a.set(1, str(""));
      a.set(2, Value::integer(version));
      return Value::logical(found);
    });
  }
  reg("INC_VALJUR", [](Runtime& rt, Args& a) {
    return str(incValJur(rt, a.str(0), bufStr(rt, "MONEDA"), bufStr(rt, "TIPDOC")));
  });
  reg("INC_GETFILA", [](Runtime& rt, Args& a) {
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
    IncFormState& s = incFormState(rt);
    s.closed = a.logical(0);
    s.spread = false;
    return Value::logical(incGets(rt, a.logical(2) ? 'A' : opOf(rt)[0]));
  });
  for (auto [name, op] : {std::pair{"INC_VIEW", 'V'}, {"INC_EDIT", 'E'}, {"INC_ADD", 'A'}, {"INC_DELETE", 'D'}}) {
    const char o = op;
    reg(name, [o](Runtime& rt, Args&) {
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
    dbf::Table* t = areaTable(rt, "inc");
    if (t && xdb::workAreas(rt).currentArea() == frame::slotOf(rt, "inc")) incInceput(rt);
    return Value();
  });
  reg("INC_CONTARE", [](Runtime& rt, Args& a) { return Value::logical(incContare(rt, a.str(0))); });
  reg("TJUR_CONT", [](Runtime& rt, Args& a) { return str(tjurCont(rt, a.str(0))); });
  reg("XF_REEVTIP", [](Runtime& rt, Args& a) { return str(reevTip(rt, true, a.logical(0))); });
  reg("XR_REEVTIP", [](Runtime& rt, Args& a) { return str(reevTip(rt, false, a.logical(0))); });
  // The records generated by documents paid in cash.
  registerIncExt(rt);
}

}  // namespace payments
