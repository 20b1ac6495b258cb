// XF_INCASARE: the receipt attached to an invoice, created or cancelled by
// the cash journals while a validation runs, read while it prints.
#include "frame/docupdate.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "invoices/valid/xf.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;

// Upward: the cash journals' routines of a document's attached receipt.
constexpr const char* kIncAddExt = "INC_ADDEXT";
constexpr const char* kIncAnuExt = "INC_ANUEXT";
constexpr const char* kIncCitExt = "INC_CITEXT";

}  // namespace

// Arguments: journal, sheet, date, document type, document number, document
// date, amount, error text (all but journal and type by reference).
Value xfIncasare(Runtime& rt, xb::Args& a) {
  std::string action;
  const bool validating = facValidationRunning(rt, &action);
  xb::Values args;
  for (size_t i = 0; i < 6; ++i) args.push_back(i < a.count() ? a.raw()[i] : Value());
  std::string number = a.str(4);
  number.resize(20, ' ');
  if (a.isRef(4)) a.set(4, str(number));
  args[4] = a.isRef(4) ? a.raw()[4] : str(number);
  if (!a[5].isDate() || a[5].asDate() == 0) {
    if (a.isRef(5)) a.set(5, rt.getVarOr("XF_DATAFAC"));
    args[5] = a.isRef(5) ? a.raw()[5] : rt.getVarOr("XF_DATAFAC");
  }
  const double amount = a.num(6);
  auto setError = [&](const std::string& text) {
    if (a.isRef(7)) a.set(7, str(text));
  };

  if (!validating) {
    if (!facPrinting(rt) || !rt.hasFunction(kIncCitExt)) return Value::logical(false);
    args.push_back(rt.getVarOr("XF_NRFAC"));
    args.push_back(str(" "));
    // The arguments passed by reference receive what the receipt holds.
    return Value::logical(frame::cashAccepted(rt.callUpward(kIncCitExt, args)));
  }
  if (action == kCompute) return Value::logical(false);
  const bool cancel = action == kCancel;
  const char* routine = cancel ? kIncAnuExt : kIncAddExt;
  const std::string failText = cancel ? " ! Anulare nereusita" : " ! Validare nereusita";
  // A failure takes the validation back through the state the formulas leave.
  auto refuse = [&](const std::string& why) {
    setError(why);
    frame::showError(rt, "Incasare: " + why + failText);
    rt.setVar("XF_STAREFAC", str(cancel ? kFinal : kCancel));
    return Value::logical(false);
  };
  if (!rt.hasFunction(routine)) return refuse("operatia " + std::string(routine) + " nu este disponibila");
  std::string date;
  if (rt.getVarOr("XF_DATAFAC").isDate()) date = rt.evalText("DTOC(XF_DATAFAC)").asString();
  const std::string remark = xb::trimmed(frame::varText(rt, "XF_NRREGSP")) + "-" + date;
  const Value errorArg = a.count() > 7 ? a[7] : Value();
  for (const Value& v :
       std::initializer_list<Value>{rt.getVarOr("XF_NRFAC"), str(" "), str(remark),
                                    str(frame::varText(rt, "XF_TIPCLIENT").substr(0, 1)), rt.getVarOr("XF_CODCLIENT"),
                                    rt.getVarOr("XF_CLIENT"), rt.getVarOr("XF_CONTCLIENT"), num(amount)})
    args.push_back(v);
  // The 15th argument, by reference, brings a refusal's reason back.
  std::string why;
  if (!frame::callCashRoutine(rt, routine, std::move(args), errorArg, &why)) return refuse(why);
  Value collected = rt.getVarOr("XTOTINC");
  const double before = collected.isNumber() ? collected.asNumber() : 0;
  rt.setVar("XTOTINC", num(xb::roundHalfAway(cancel ? before - amount : before + amount, 2)));
  return Value::logical(true);
}

}  // namespace invoices
