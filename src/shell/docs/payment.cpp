// How a document is paid at the desk: the total split into cash, card and
// vouchers with the change to give back; and where a document is printed.
#include <algorithm>

#include "console/keys.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/frame.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "shell/docs/docs.h"
#include "shell/formkit.h"
#include "xbase/numfmt.h"
#include "xbase/picture.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell::docs {

using xb::make::str;

namespace {

// Collects the answers of two small forms, the payment split and the print destination, through
// private variables that the field blocks read again when they run. For a payment, the caller's
// split seeds the variables, the blocks check each amount and refresh the change shown, and the
// split is written back only when the form ends. Sums are rounded to 2 decimals before they are
// compared, so that binary residue does not count as money owed or as change.
double r2(double v) { return xb::roundHalfAway(v, 2); }
double numVar(Runtime& rt, const char* name) {
  const Value v = rt.getVarOr(name);
  return v.isNumber() ? v.asNumber() : 0;
}
// Fills the members in their declared order; the change is left 0, and a caller that needs it sets
// it with changeOf.
PaymentSplit splitOfVars(Runtime& rt) {
  return {numVar(rt, "DT_TOTAL"), numVar(rt, "DT_NUM"), numVar(rt, "DT_CARD"), numVar(rt, "DT_TICH"), 0};
}
const char* kLine = "\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4";

}  // namespace

// For a total of 100 paid with 90 in cash and 30 by card, the remainder is -20 and the change 20.
// An underpaid split also gives 0, so 0 does not prove that the total is covered.
double changeOf(const PaymentSplit& s) {
  const double left = r2(s.total - s.cash - s.card - s.voucher);
  return left < 0 ? -left : 0;
}

PaymentSplit initialSplit(double total, double card, double voucher, const Value& cash) {
  PaymentSplit s;
  s.total = r2(total);
  s.card = r2(card);
  s.voucher = r2(voucher);
  // A given cash amount is kept even when it does not match the total. Otherwise 100 with 30 by
  // card and 20 in vouchers gives 50 in cash; if card and vouchers exceed the total, cash is 0 and
  // the excess shows as change.
  if (cash.isNumber()) {
    s.cash = r2(cash.asNumber());
  } else {
    const double left = r2(s.total - s.card - s.voucher);
    s.cash = left > 0 ? left : 0;
  }
  s.rest = changeOf(s);
  return s;
}

bool docTipInc(Runtime& rt, const std::string& titleIn, PaymentSplit& split) {
  // Nothing to collect: the answer is true with no window, and the split stays as the caller
  // passed it.
  if (r2(split.total) <= 0) return true;
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  rt.declarePrivate("DT_TOTAL", Value::number(split.total, 0, 2));
  rt.declarePrivate("DT_NUM", Value::number(split.cash, 0, 2));
  rt.declarePrivate("DT_CARD", Value::number(split.card, 0, 2));
  rt.declarePrivate("DT_TICH", Value::number(split.voucher, 0, 2));
  const std::string picture = "999999999.99";
  const std::string title = titleIn.empty() ? "Tipuri de incasare" : titleIn;
  // The frame widens with a long title but is at least 25 columns.
  const int width = std::max(int(title.size()) + 4, 25);

  // Below the title, 13 rows leave nine inside the frame: the seven lines
  // run from the second of them.
  Value rest = sayItem(
      7, 1, frame::nativeBlock(rt, [picture](Runtime& rt) {
        // Computed from the variables at each evaluation, so the line follows the amounts typed.
        return str("Rest   : " + xb::transform(Value::number(changeOf(splitOfVars(rt)), 0, 2), picture, rt.settings));
      }));
  // The same item that stands in the form's list is named as dependent of the three amounts.
  Value restDep = frame::nativeBlock(rt, [rest](Runtime&) { return rest; });
  auto amount = [&](int row, const char* var) {
    con::GetPtr g = formField(rt, row, 10, var, picture);
    g->setCargoAt(con::cargoItem::Dependents, restDep);
    return g;
  };
  con::GetPtr cash = amount(3, "DT_NUM"), card = amount(4, "DT_CARD"), voucher = amount(5, "DT_TICH");
  auto inRange = [](Runtime& rt, const char* var) {
    // The upper bound is the largest amount the picture can show.
    const double v = numVar(rt, var);
    return (v >= 0 && v <= 999999999.99) || frame::refuseField(rt, "Suma eronata !  ESC - abandon");
  };
  cash->postBlock = frame::nativeBlock(rt, [inRange](Runtime& rt) { return Value::logical(inRange(rt, "DT_NUM")); });
  for (auto [g, var] : {std::pair{card, "DT_CARD"}, std::pair{voucher, "DT_TICH"}}) {
    // Card and vouchers that already pay more than the total are not typed over.
    g->preBlock = frame::nativeBlock(rt, [](Runtime& rt) {
      const PaymentSplit s = splitOfVars(rt);
      return Value::logical(r2(s.card + s.voucher) <= s.total);
    });
    // The name is copied into the block, which runs after this loop has ended.
    g->postBlock = frame::nativeBlock(rt, [inRange, v = var](Runtime& rt) {
      if (!inRange(rt, v)) return Value::logical(false);
      const PaymentSplit s = splitOfVars(rt);
      // Cash is left out of this sum, because only cash may exceed the total and give change. Cash
      // is not recomputed here: with 100 in cash for a total of 100, typing 30 by card shows 30 as
      // change until the cash is lowered.
      return Value::logical(r2(s.card + s.voucher) <= s.total ||
                            frame::refuseField(rt, "Suma card + tichet > total de plata!"));
    });
  }
  Value items = frame::arrayOf(
      {sayItem(1, 1, str("Total  : " + xb::transform(Value::number(split.total, 0, 2), picture, rt.settings))),
       sayItem(2, 1, str(kLine)), sayItem(3, 1, str("Numerar:")), cash->self(), sayItem(4, 1, str("Card   :")),
       card->self(), sayItem(5, 1, str("Tichet :")), voucher->self(), sayItem(6, 1, str(kLine)), rest});
  const int top = frame::wTop(rt, 13), left = frame::wLeft(rt, width);
  // The variables are declared outside the loop, so a refused split comes back with the amounts as
  // typed.
  for (;;) {
    if (!runForm(rt, top, left, top + 12, left + width - 1, title, items)) {
      // Esc clears the amounts but keeps the total.
      split = {split.total, 0, 0, 0, 0};
      return false;
    }
    const PaymentSplit s = splitOfVars(rt);
    // Only a shortfall is refused: 50 in cash and 30 by card for 100 leaves 20 and reopens the
    // form, while an excess passes as change.
    if (r2(s.total - s.cash - s.card - s.voucher) > 0) {
      frame::showError(rt, "Nu a fost incasata toata suma !");
      continue;
    }
    split = s;
    split.rest = changeOf(s);
    return true;
  }
}

std::string docPrintW(Runtime& rt) {
  const Value dest = rt.getVarOr("PRT_DEST");
  // A destination already set to "P" answers at once, without a window.
  if (dest.isString() && dest.asString() == "P") return "IMPRIMANTA";
  Runtime::PrivateFrame privates(rt);
  frame::NativeScope natives(rt);
  // Ten blanks, the length of "IMPRIMANTA", the longer of the two answers.
  rt.declarePrivate("DP_DEST", str(std::string(10, ' ')));
  // The document is the current output document, when its table is open.
  std::string type, number;
  auto& areas = xdb::workAreas(rt);
  // With no such table open, or at its end, type and number stay empty and the title shows
  // neither.
  if (xdb::Area* a = areas.area(areas.areaOfAlias("fac")); a && !a->table->eof()) {
    dbf::Table& t = *a->table;
    if (int f = t.fieldIndex("TIP"); f >= 0) type = xb::alltrim(t.getString(size_t(f)));
    if (int f = t.fieldIndex("NRFAC"); f >= 0) number = xb::alltrim(t.getString(size_t(f)));
  }
  con::GetPtr g = formField(rt, 2, 14, "DP_DEST", "@!", true);
  g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [](Runtime& rt) {
                  static const char* const kDest[] = {"IMPRIMANTA", "ECRAN"};
                  Value commands = Value::newArray();
                  for (const char* d : kDest)
                    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(d), Value(), Value(), Value()));
                  frame::Window p = frame::newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str(""),
                                                           str("HELP"), commands, frame::arrayOf({xb::make::num(1)}));
                  // Enter closes the menu with a true result, which the test below needs before it
                  // types anything.
                  frame::setKey(p.exitKeys(), frame::newKey(con::key::Enter, "Enter      - Selectare optiune",
                                                            frame::block(rt, "{|| .T.}")));
                  const Value r = frame::pulldownWindow(rt, p);
                  // The choice is typed into the field followed by Enter, so it passes the same
                  // check as a destination typed by hand.
                  if (r.isLogical() && r.asBool())
                    frame::typeAhead(rt, kDest[p.current() == 2 ? 1 : 0], {con::key::Enter});
                  return Value();
                }));
  g->postBlock = frame::nativeBlock(rt, [](Runtime& rt) {
    // Trimmed because the variable starts as blanks; an empty field is refused, which leaves Esc
    // as the way out without a choice.
    const std::string v(xb::alltrim(rt.getVarOr("DP_DEST", str("")).asString()));
    return Value::logical(v == "IMPRIMANTA" || v == "ECRAN" || frame::refuseField(rt, "Destinatie eronata !"));
  });
  Value items = frame::arrayOf({sayItem(2, 2, str("Destinatie: ")), g->self()});
  // The list of destinations opens at once.
  frame::console(rt).push_key(con::key::F1);
  const int top = frame::wTop(rt, 7), left = frame::wLeft(rt, 40);
  if (!runForm(rt, top, left, top + 6, left + 39, " Listare Factura/iesire: " + type + " " + number + " ", items))
    return "";
  return xb::trimmed(rt.getVarOr("DP_DEST", str("")).asString());
}

}  // namespace shell::docs
