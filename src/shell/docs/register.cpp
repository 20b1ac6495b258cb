/*
 * Publishes the document routines to scripts under their script names. A registered lambda unpacks
 * its arguments into C++ types, calls the routine and wraps the answer as a script value. Routines
 * with several results write them back into their argument slots and return a logical. The
 * deletion routines are added last by their own function.
 */
#include "frame/forms.h"
#include "frame/records.h"
#include "frame/window.h"
#include "shell/docs/deldolma.h"
#include "shell/docs/docs.h"
#include "xbase/text.h"

namespace shell::docs {

namespace {

using xb::Args;
using xb::make::str;

// Anything that is not a date becomes 0, so NIL or text in a date argument reaches the routines
// below as 0.
int64_t dateArg(Args& a, size_t i) { return a[i].isDate() ? a[i].asDate() : 0; }

Value stringList(const std::vector<std::string>& v) {
  Value out = Value::newArray();
  for (auto& s : v) out.arrayPtr()->items.push_back(str(s));
  return out;
}

}  // namespace

void registerDocumentRoutines(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("CALC_SCADENTA", [](Runtime& rt, Args& a) {
    return Value::date(
        calcScadenta(rt, a.str(0), dateArg(a, 1), dateArg(a, 2), int(a.integer(3, 6)), int(a.integer(4, 24))));
  });
  reg("GETDATATIPL", [](Runtime& rt, Args& a) {
    int64_t date = dateArg(a, 2);
    std::string type = a.str(3);
    // When the form is left, the function returns before the two set calls, so the caller's date
    // and kind stay as they were.
    if (!getDataTipl(rt, a.str(0), a.str(1), date, type)) return Value::logical(false);
    a.set(2, Value::date(date));
    a.set(3, str(type));
    return Value::logical(true);
  });
  reg("VAL_TIPL", [](Runtime& rt, Args& a) {
    // An empty error text accepts the field at once; otherwise refuseField gets the text and its
    // answer is the result.
    const std::string e = tiplError(a.str(0), a.str(1), dateArg(a, 2), dateArg(a, 3));
    return Value::logical(e.empty() || frame::refuseField(rt, e));
  });
  reg("FUNI_CITINT", [](Runtime& rt, Args& a) { return funiCitInt(rt, a.str(0)); });
  reg("PUT_X_INT", [](Runtime& rt, Args& a) {
    putXInt(rt, a[0], a[1], a[2], a.num(3), a.num(4));
    return Value();
  });
  for (auto [name, element] : {std::pair{"CB_INT", ab::Amount}, std::pair{"CB_INTV", ab::Currency}})
    reg(name, [e = element](Runtime& rt, Args& a) {
      // Evaluating the outer block returns the inner one, which keeps the list r, index n and
      // column e and reads r[n][e] when it is evaluated in turn.
      return rt.evalBlock(frame::block(rt, "{|r, n, e| {|| r[n][e]}}"), {a[0], a[1], Value::integer(double(e))});
    });
  reg("BLD_PICT", [](Runtime&, Args& a) { return str(bldPict(int(a.integer(0)), int(a.integer(1)))); });
  reg("GET_CENTRU", [](Runtime& rt, Args& a) { return str(getCentru(rt, a.str(0), a.logical(1))); });
  reg("GET_BONF", [](Runtime& rt, Args& a) { return str(getBonf(rt, a.logical(0))); });
  reg("CENT_HLPKEY", [](Runtime& rt, Args& a) { return centHlpKey(rt, a[0], a[1], a.str(2)); });
  // Every stock location and document type is allowed: the per-station
  // lists belong to a variant this product does not have.
  reg("Z_GESTALLOWED", [](Runtime&, Args&) { return Value::logical(true); });
  reg("Z_TDOCALLOWED", [](Runtime&, Args&) { return Value::logical(true); });
  reg("DOC_TIPINC", [](Runtime& rt, Args& a) {
    PaymentSplit s = initialSplit(a.num(1), a.num(3), a.num(4), a[2]);
    const bool ok = docTipInc(rt, a.str(0), s);
    // The three amounts are written back with two decimals whatever the answer, so a refusal also
    // hands back what s holds.
    a.set(2, Value::number(s.cash, 0, 2));
    a.set(3, Value::number(s.card, 0, 2));
    a.set(4, Value::number(s.voucher, 0, 2));
    return Value::logical(ok);
  });
  reg("DOC_PRINTW", [](Runtime& rt, Args&) { return str(docPrintW(rt)); });
  reg("GET_TRANDOC",
      [](Runtime& rt, Args& a) { return stringList(getTranDoc(rt, a.str(0), a.str(1), a[2], a.str(3))); });
  reg("Z_ESTENREVID", [](Runtime&, Args& a) { return Value::logical(estEnRevid(a.str(0))); });
  reg("Z_VERIFNREVID", [](Runtime&, Args& a) {
    // period and check start from the caller's values, because verifNrEvid leaves them alone when
    // it fails early; a wrong length, for example, changes only the message.
    std::string period = a.str(1), check = a.str(2), message;
    const bool ok = verifNrEvid(a.str(0), period, check, message);
    a.set(1, str(period));
    a.set(2, str(check));
    a.set(3, str(message));
    return Value::logical(ok);
  });
  reg("X_FX", [](Runtime& rt, Args& a) {
    xFx(rt, a.str(0), int(a.integer(1)), a.str(2), a.str(3));
    return Value();
  });
  reg("XGRID_SETPOS", [](Runtime& rt, Args& a) {
    xgridSetPos(rt, a.integer(0), a.str(1), a[2]);
    return Value();
  });
  reg("XGRID_EMPTY", [](Runtime& rt, Args& a) { return Value::logical(xgridEmpty(rt, a.str(0), a[1])); });
  reg("DOLMP", [](Runtime& rt, Args&) { return str(dolmp(rt)); });
  reg("Z_PADI", [](Runtime&, Args& a) { return str(zPadi(a.str(0), a.has(1) ? a.str(1) : " ")); });
  reg("Z_XML2HASH", [](Runtime& rt, Args& a) { return xml2Hash(rt, a.str(0), a[1]); });
  registerDeletion(rt);
}

}  // namespace shell::docs
