/*
 * Checks that the linked chart of accounts can be used and answers lookups in it. contVer opens
 * the chart once, notes which optional columns it has and marks the link ready in the runtime's
 * LinkState; the functions that depend on the link call requireLink, which ends the program when
 * that has not happened. Keys and unit lookups then adapt to whether the chart has units.
 */
#include "accounting/contlib.h"

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "services/text.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace accounting {

namespace {

using xb::Args;

// Kept for the whole runtime: once ready or strict is set, nothing here sets it back.
struct LinkState {
  bool ready = false;
  bool strict = false;  // the link was asked for with the balances ("O")
  std::string capabilities;
};

LinkState& link(Runtime& rt) { return rt.state<LinkState>(); }

using xb::make::textOf;

}  // namespace

bool contVer(Runtime& rt, const std::string& mode) {
  LinkState& s = link(rt);
  if (frame::slotOf(rt, "cont") <= 0) frame::zEnd(rt, 1, "fisier \"cont\" nedefinit !");
  const bool withBalance = mode.find('O') != std::string::npos;
  if (withBalance && frame::slotOf(rt, "cbal") <= 0) frame::zEnd(rt, 1, "fisier \"cbal\" nedefinit !");
  frame::OpenTables tables(rt);
  // The chart is opened only for the time of the check, so what it can do has to be remembered in
  // the link.
  if (!tables.use("cont", "RS")) return false;
  dbf::Table& t = *frame::areaOf(rt, "cont")->table;
  s.capabilities.clear();
  if (t.fieldIndex("UM") >= 0) s.capabilities += "X";
  if (t.fieldIndex("DEST") >= 0) s.capabilities += "I";
  s.ready = true;
  // A later check without "O" does not take back that the link was asked for with the balances.
  s.strict = s.strict || withBalance;
  return true;
}

void requireLink(Runtime& rt, const std::string& caller, bool onlyWhenStrict) {
  LinkState& s = link(rt);
  // A caller that passes onlyWhenStrict may run without any check as long as the link was never
  // asked for with "O".
  if (s.ready || (onlyWhenStrict && !s.strict)) return;
  frame::zEnd(rt, 1, caller + " nu a fost apelat dupa revenire cu succes din z_Contver() !");
}

bool linkWithBalance(Runtime& rt) { return link(rt).strict; }

bool optC(Runtime& rt, const std::string& letter) {
  requireLink(rt, "x_inregum()", false);
  return !letter.empty() && link(rt).capabilities.find(letter) != std::string::npos;
}

bool withUnits(Runtime& rt) { return optC(rt, "X"); }

bool chartHasUnits(Runtime& rt) {
  int n = frame::slotOf(rt, "cont");
  xdb::Area* a = n > 0 ? xdb::workAreas(rt).area(n) : nullptr;
  // The open table is asked first, so this also works before contVer has run.
  if (a) return a->table->fieldIndex("UM") >= 0;
  return link(rt).capabilities.find('X') != std::string::npos;
}

// Account 401 with unit KG gives 11 + 3 = 14 characters in a chart with units, and the 11 of the
// account alone in one without.
std::string accountKey(Runtime& rt, const std::string& account, const std::string& unit) {
  std::string a = frame::padded(account, kAccountWidth);
  if (!chartHasUnits(rt)) return a;
  return a + frame::padded(unit, kUnitWidth);
}

std::string contUm(Runtime& rt, const Value& account, int which) {
  const std::string caller = which == 1 ? "cont_um1()" : "cont_um2()";
  requireLink(rt, caller, true);
  xdb::Area* a = frame::areaOf(rt, "cont");
  if (frame::slotOf(rt, "cont") <= 0 || !a) frame::zEnd(rt, 1, "Fisierul \"cont\" nu este deschis !");
  const std::string blank(kUnitWidth, ' ');
  dbf::Table& t = *a->table;
  const int fc = t.fieldIndex("CONT"), fu = t.fieldIndex("UM");
  if (fc < 0 || fu < 0) return blank;
  // Without an account as text, the one on the chart's current row is used, or blanks past the
  // end.
  std::string code = account.isString() ? frame::padded(account.asString(), kAccountWidth)
                                        : (t.eof() ? std::string(kAccountWidth, ' ') : t.getString(size_t(fc)));
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  std::string unit = blank;
  int seen = 0;
  // Rows of one account stand together in order 1. The value row has a blank unit and is not
  // counted, so which = 2 answers the second row that carries a unit.
  if (t.seek(code)) {
    for (; !t.eof() && t.getString(size_t(fc)) == code; t.skip(1)) {
      if (t.deleted() || xb::alltrim(t.getString(size_t(fu))).empty()) continue;
      if (++seen == which) {
        unit = t.getString(size_t(fu));
        break;
      }
    }
  }
  // The chart may be in use by a list or a form, so its order and record are put back.
  t.setOrder(order);
  t.goTo(rec);
  return unit;
}

void registerChartLookups(Runtime& rt) {
  rt.registerFunction("ZCONTVER", [](Runtime& rt, Args& a) { return Value::logical(contVer(rt, a.str(0))); });
  rt.registerFunction("X_OPTC", [](Runtime& rt, Args& a) { return Value::logical(optC(rt, a.str(0))); });
  rt.registerFunction("X_INREGUM", [](Runtime& rt, Args&) { return Value::logical(withUnits(rt)); });
  rt.registerFunction("X_CONTPICTURE", [](Runtime&, Args&) { return Value::string(std::string(kAccountWidth, '!')); });
  rt.registerFunction("X_CONTINIT", [](Runtime&, Args&) { return Value::string(std::string(kAccountWidth, ' ')); });
  rt.registerFunction("X_UMINIT", [](Runtime&, Args&) { return Value::string(std::string(kUnitWidth, ' ')); });
  rt.registerFunction("X_CONTEMPTY", [](Runtime&, Args& a) {
    return Value::logical(!a[0].isString() || xb::alltrim(a[0].asString()).empty());
  });
  rt.registerFunction("VF_CONT", [](Runtime& rt, Args& a) {
    std::string key = textOf(a[0]);
    // An account given alone means its value row.
    if (key.size() < size_t(kAccountWidth)) key = frame::padded(key, kAccountWidth);
    // Padding over the unit's place makes the key point to the row with the blank unit.
    if (chartHasUnits(rt) && key.size() < size_t(kAccountWidth + kUnitWidth))
      key = frame::padded(key, kAccountWidth + kUnitWidth);
    std::string title;
    int version = 0;
    bool found = frame::entitySeek(rt, chartEntity(rt), key, &title, &version);
    // The title and version go back through the second and third arguments.
    a.set(1, Value::string(title));
    a.set(2, Value::integer(version));
    return Value::logical(found);
  });
  rt.registerFunction("CONT_UM1", [](Runtime& rt, Args& a) { return Value::string(contUm(rt, a[0], 1)); });
  rt.registerFunction("CONT_UM2", [](Runtime& rt, Args& a) { return Value::string(contUm(rt, a[0], 2)); });
  // The accounting product imports new accounts on its own.
  rt.registerFunction("CONT_ADDIMPEX", [](Runtime&, Args&) { return Value::logical(false); });
}

}  // namespace accounting
