// XR_PLATAFURN: the supplier payment a validation generates, and its
// cancellation, made by the cash journals.
#include "frame/docupdate.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "receipts/tranvalid.h"
#include "receipts/xr.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;

// Upward: the cash journals' routines that add and cancel a payment of a document.
constexpr const char* kIncAddExt = "INC_ADDEXT";
constexpr const char* kIncAnuExt = "INC_ANUEXT";

}  // namespace

// The answer is NIL when no validation runs or it only calculates, true when the cash routine
// accepts the payment, and false after an error message. XPLAFURN changes only in the accepted
// case.
Value xrPlataFurn(Runtime& rt, xb::Args& a) {
  std::string action;
  if (!validationRunning(rt, &action) || action == kCalculate) return Value();
  const double amount = a.num(6);
  const bool cancel = action == kCancel;
  const char* routine = cancel ? kIncAnuExt : kIncAddExt;
  const std::string failText = cancel ? " ! Anulare nereusita" : " ! Validare nereusita";
  if (!rt.hasFunction(routine)) {
    frame::showError(rt, "Plata: operatia " + std::string(routine) + " nu este disponibila" + failText);
    rt.setVar("XR_STAREREC", str(cancel ? "V  " : "   "));
    return Value::logical(false);
  }
  xb::Values args;
  // Six leading places are filled whatever the caller passed, with NIL for missing ones, so that
  // the eight values added below land at places 7 to 14. The caller's seventh argument, the
  // amount, goes last among them.
  for (size_t i = 0; i < 6; ++i) args.push_back(i < a.count() ? a.raw()[i] : Value());
  std::string number = a.str(4);
  number.resize(20, ' ');
  // A number passed by reference goes on as it came, unpadded; a plain one goes as a text of 20
  // characters.
  args[4] = a.isRef(4) ? a.raw()[4] : str(number);
  if (!a[5].isDate() || a[5].asDate() == 0) args[5] = rt.getVarOr("XR_DATAFURN");
  std::string docDate;
  if (Value d = rt.getVarOr("XR_DATAFURN"); d.isDate()) docDate = rt.evalText("DTOC(XR_DATAFURN)").asString();
  for (const Value& v : std::initializer_list<Value>{rt.getVarOr("XR_NRREC"), str("F"),
                  str(xb::trimmed(frame::varText(rt, "XR_DOCFURN")) + "-" + docDate),
                  str(frame::varText(rt, "XR_TIPFURN").substr(0, 1)), rt.getVarOr("XR_CODFURN"), rt.getVarOr("XR_FURNIZOR"),
                  rt.getVarOr("XR_CONTFURN"), num(amount)})
    args.push_back(v);
  // The 15th argument, by reference, brings a refusal's reason back.
  std::string why;
  if (!frame::callCashRoutine(rt, routine, std::move(args), Value(), &why)) {
    frame::showError(rt, "Plata: " + why + failText);
    rt.setVar("XR_STAREREC", str(cancel ? "V  " : "   "));
    return Value::logical(false);
  }
  Value paid = rt.getVarOr("XPLAFURN");
  const double before = paid.isNumber() ? paid.asNumber() : 0;
  // Starting from 100, a payment of 25.5 gives 125.5 when validated and 74.5 when cancelled; a
  // total that is not a number counts as 0.
  rt.setVar("XPLAFURN", num(xb::roundHalfAway(cancel ? before - amount : before + amount, 2)));
  return Value::logical(true);
}

}  // namespace receipts
