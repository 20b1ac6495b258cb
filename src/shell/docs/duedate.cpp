// The due-date calculator: a reference date, a number of days and the due
// date, each recomputed from the others as they change; the accepted due
// date is typed into the field that called it.
#include "frame/forms.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "services/dates.h"
#include "shell/docs/docs.h"
#include "shell/formkit.h"
#include "shell/upcalls.h"
#include "xbase/dates.h"

namespace shell::docs {

using xb::make::str;

namespace {

// Edits three linked values held in private variables: the reference CS_REF, the days CS_ZILE and
// the due date CS_SCAD. The field blocks read these variables again at each call, so a change in
// one field reaches the others through them. The due date is first taken from the caller or from
// the configured default, then checked by the form and finally typed ahead. A variable that holds
// no date counts as 0, which stands for "no date" throughout.
int64_t dateVar(Runtime& rt, const char* name) {
  const Value v = rt.getVarOr(name);
  return v.isDate() ? v.asDate() : 0;
}

}  // namespace

int64_t defaultDueDate(Runtime& rt, const std::string& kind, int64_t reference) {
  // The constants belong to the partners' layer.
  const Value days = rt.callUpward(up::COFCT, {str(kind == "F" ? "SCADENTA-C" : "SCADENTA-F")});
  // A missing reference gives 0 and not a date counted from day 0; a constant of 30 puts the due
  // date 30 days after the reference.
  return reference ? reference + (days.isNumber() ? days.asInt() : 0) : 0;
}

int64_t calcScadenta(Runtime& rt, const std::string& kind, int64_t reference, int64_t due, int row, int col) {
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  // Only a missing due date takes the default; one passed in is kept, and the days are derived
  // from it.
  if (!due) due = defaultDueDate(rt, kind, reference);
  rt.declarePrivate("CS_REF", Value::date(reference));
  rt.declarePrivate("CS_SCAD", Value::date(due));
  rt.declarePrivate("CS_ZILE", Value::integer(reference && due ? double(due - reference) : 0));

  con::GetPtr ref = formField(rt, 1, 20, "CS_REF", "@D", true);
  con::GetPtr days = formField(rt, 3, 20, "CS_ZILE", "99999");
  con::GetPtr dueField = formField(rt, 5, 20, "CS_SCAD", "@D", true);
  for (auto& g : {ref, dueField}) g->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| Z_CALENDAR()}"));
  ref->postBlock = frame::nativeBlock(rt, [](Runtime& rt) { return Value::logical(frame::valDate(rt, Value())); });
  days->postBlock = frame::nativeBlock(rt, [](Runtime& rt) {
    const Value v = rt.getVarOr("CS_ZILE");
    // A value that is not a number becomes -1, so the range test refuses it.
    const double n = v.isNumber() ? v.asNumber() : -1;
    return Value::logical((n >= 0 && n <= 99999) || frame::refuseField(rt, "Numar zile eronat !  ESC - abandon"));
  });
  dueField->postBlock = frame::nativeBlock(rt, [](Runtime& rt) {
    if (!frame::valDate(rt, Value())) return Value::logical(false);
    // The date itself is checked first, since the difference means nothing otherwise. A due date
    // equal to the reference passes with 0 days.
    const int64_t d = dateVar(rt, "CS_SCAD") - dateVar(rt, "CS_REF");
    return Value::logical((d >= 0 && d <= 99999) ||
                          frame::refuseField(rt, "Data scadenta inainte de data de referinta !  ESC - abandon"));
  });
  // A new reference or number of days moves the due date; a new due date the days.
  dueField->setCargoAt(con::cargoItem::Initial, frame::nativeBlock(rt, [](Runtime& rt) {
                         const int64_t r = dateVar(rt, "CS_REF");
                         const Value n = rt.getVarOr("CS_ZILE");
                         // Without a reference there is nothing to count from, so the due date
                         // keeps its present value.
                         return r ? Value::date(r + (n.isNumber() ? n.asInt() : 0)) : rt.getVarOr("CS_SCAD");
                       }));
  days->setCargoAt(con::cargoItem::Initial, frame::nativeBlock(rt, [](Runtime& rt) {
                     const int64_t r = dateVar(rt, "CS_REF"), d = dateVar(rt, "CS_SCAD");
                     // The inverse of the block above; with either date missing the days stay as
                     // they are.
                     return r && d ? Value::integer(double(d - r)) : rt.getVarOr("CS_ZILE");
                   }));
  const Value dueItem = dueField->self(), daysItem = days->self();
  // The reference names only the due date as dependent: with 10 days entered, moving the reference
  // by 3 moves the due date by 3 and the days stay 10. The days and the due date name each other.
  ref->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [dueItem](Runtime&) { return dueItem; }));
  days->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [dueItem](Runtime&) { return dueItem; }));
  dueField->setCargoAt(con::cargoItem::Dependents, frame::nativeBlock(rt, [daysItem](Runtime&) { return daysItem; }));

  Value items =
      frame::arrayOf({sayItem(1, 1, str("Data de referinta:")), ref->self(), sayItem(3, 1, str("Numar zile:")),
                      days->self(), sayItem(5, 1, str("Data scadenta:")), dueField->self()});
  if (!runForm(rt, row, col, row + 9, col + 31, "Calculator scadenta", items)) return 0;
  // Read while the private variables still exist; they belong to this call's frame.
  const int64_t chosen = dateVar(rt, "CS_SCAD");
  if (chosen) frame::typeAhead(rt, services::formatDate(chosen, "zzllaa"), {});
  return chosen;
}

}  // namespace shell::docs
