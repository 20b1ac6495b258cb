// Units of measure: the screen, the form with its UN/ECE code, the
// lookups by code and by UN/ECE code, and the pick lists.
#include "console/getfield.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/catalogue.h"
#include "goods/units/units.h"
#include "goods/upcalls.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

using xb::make::textOf;

// The UN/ECE codes are the records of the user-defined file U5; without
// that part of the program the code is taken as typed.
bool eceCodeKnown(Runtime& rt, const std::string& code) {
  if (!rt.hasFunction(up::VF_SAL)) return true;
  Value r = rt.callUpward(up::VF_SAL, {str("U5"), str(code)});
  // Anything but a logical true counts as an unknown code.
  return r.isLogical() && r.asBool();
}

void eceList(Runtime& rt) { rt.callUpward(up::HLP_SAL, {str("U5"), num(6), Value(), Value(), Value::logical(true)}); }

// Run through describedOnce in unitEntity; callers get the description from there and do not call
// this themselves.
void build(Runtime& rt, frame::Entity& e) {
  (void)rt;
  e.alias = "um";
  e.prefix = "UM";
  e.name = "Unitate de masura";
  e.title = "UNITATE DE MASURA";
  e.caption = "Unitati de masura";
  e.pickWhat = "unitate de masura";
  e.logText = "Unitati de masura";
  e.tables = {"u5", "tfl"};
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.formHeight = 8;
  e.formWidth = 50;
  catalogueAccess(e);
  frame::EntityField ece{"CODN", 2, 13, "Cod UN/ECE:", 1, "@!"};
  ece.valid = [](Runtime& rt, const Value& v) {
    const std::string code(xb::alltrim(textOf(v)));
    // The code is optional: a blank passes without a lookup. A typed one is trimmed first, so "KG
    // " is looked up as "KG", and the refusal message appears only when the lookup fails.
    return code.empty() || eceCodeKnown(rt, code) || frame::refuseField(rt, "Cod eronat");
  };
  ece.f1 = eceList;
  frame::EntityField name{"DENUM", 3, 13, "Denumire:", 1, "!XXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};
  name.valid = [](Runtime& rt, const Value& v) {
    return !xb::alltrim(textOf(v)).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  e.fields = {{"COD", 1, 13, "Cod:", 1, "@!", frame::kKeyField}, ece, name};
  using frame::Match;
  e.columns = {{"Cod", "COD", "", "", Match::Begins, 1},
               {"Cod UN/ECE", "CODN", "", "", Match::Begins, -1, [](Runtime& rt) { eceList(rt); }},
               {"           Denumire           ", "DENUM", "", "", Match::Contains}};
  catalogueCommands(e, {"Vizualizare ", "Modificare ", "Adaugare ", "Stergere ", "Listare selectiva ", "Esc-revenire"},
                    false);
  e.print = [](Runtime& rt) {
    output::countedList(rt, {{"Cod ", "COD"}, {"Num. ", "CODN"}, {"Denumire                      ", "DENUM"}},
                        "TOTAL:");
  };
  // Units are referred to by the UM field of the articles and of the goods groups.
  e.references = {usedIn(e, "nomm", "Nomenclator marfuri", "Nomenclator marfuri", {"UM"}),
                  usedIn(e, "grm", "Grupe de articole", "Grupe de articole", {"UM"})};
}

}  // namespace

// One list serves both lookups. With byEce the list gives back CODN instead of the unit's own
// code, and starts near the text the caller already holds.
bool pickUnit(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
              bool byEce) {
  frame::PickList p = frame::entityPickList(rt, unitEntity(rt), top, left, bottom, enterMode);
  p.columns = {{"Cod", "COD", "", frame::kPrefixMatch, num(1)},
               {"UN/ECE", "CODN", "", frame::kPrefixMatch, byEce ? num(2) : Value()},
               {"           Denumire           ", "DENUM", "", "{|v, f| f $ UPPER(v)}"}};
  if (byEce) {
    p.codeField = "CODN";
    const std::string from = frame::callerText(rt);
    // `from` is captured by value, since the list calls this later, from pickFrom.
    p.position = [from](dbf::Table& t) {
      // Without the second index the list keeps its usual position.
      if (t.indexCount() < 2) return;
      t.setOrder(2);
      // Trailing blanks are cut so that a partly filled field, such as "K  ", seeks by "K" alone.
      // A blank field leaves the list where order 2 puts it.
      if (!xb::alltrim(from).empty()) t.seek(std::string(xb::rtrim(from)), true);
    };
  }
  return frame::pickFrom(rt, p);
}

const frame::Entity& unitEntity(Runtime& rt) { return frame::describedOnce<build>(rt); }

// Finds a unit by its UN/ECE code by reading through the table, so it needs no index. The outputs
// are cleared first: after a failure the name is empty and the version 0. Either pointer may be
// null.
bool unitByEce(Runtime& rt, const std::string& code, std::string* name, int* version) {
  if (name) name->clear();
  if (version) *version = 0;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("um", "S")) return false;
  dbf::Table& t = frame::entityTable(rt, unitEntity(rt));
  const int codn = t.fieldIndex("CODN"), den = t.fieldIndex("DENUM"), ver = t.fieldIndex("NB_UPD");
  if (codn < 0) return false;
  // Field values come back at full width, so the code is padded to match: "KG" becomes "KG " for
  // the three characters of CODN.
  const std::string want = frame::padded(code, int(t.field(size_t(codn)).length));
  const size_t order = t.order();
  // Order 0 is record order, so if several units share a code the earliest undeleted record wins.
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || t.getString(size_t(codn)) != want) continue;
    if (name && den >= 0) *name = t.getString(size_t(den));
    if (version && ver >= 0) *version = int(t.getNumber(size_t(ver)));
    // The record number is taken before the order is restored, then handed to leaveOn so that um
    // stays on the unit found.
    const uint32_t rec = t.recno();
    t.setOrder(order);
    tables.leaveOn("um", rec);
    return true;
  }
  // The not-found path must restore the caller's order as well.
  t.setOrder(order);
  return false;
}

// Gives the UN/ECE code for a unit's own code. In contrast to unitByEce it puts back both order
// and record, so a caller in the middle of the units table keeps its place. A blank, unknown or
// deleted unit gives an empty text; a code found comes back at field width, not trimmed.
std::string unitEceOf(Runtime& rt, const std::string& unit) {
  frame::OpenTables tables(rt);
  if (xb::alltrim(unit).empty() || !tables.tryUse("um", "S")) return "";
  dbf::Table& t = frame::entityTable(rt, unitEntity(rt));
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  // Order 1 is the index on COD, which the seek below relies on.
  if (t.indexCount() >= 1) t.setOrder(1);
  std::string ece;
  if (t.seek(unit, false) && !t.deleted() && t.fieldIndex("CODN") >= 0)
    ece = t.getString(size_t(t.fieldIndex("CODN")));
  t.setOrder(order);
  // The record is restored after the order, as the seek has moved the table.
  t.goTo(rec);
  return ece;
}

void registerUnits(Runtime& rt) {
  registerCatalogue(rt, "UM", unitEntity);
  rt.registerFunction("VF_UM", frame::entityLookupRoutine(unitEntity));
  // Wraps unitByEce, whose name and version outputs fit the shared lookup routine.
  rt.registerFunction("VF_UMECE", frame::lookupRoutine(unitByEce));
  rt.registerFunction(
      "HLP_UM", [](Runtime& rt, xb::Args& a) { return Value::logical(pickUnit(rt, a[0], a[1], a[2], a[3], false)); });
  rt.registerFunction(
      "HLP_UMECE", [](Runtime& rt, xb::Args& a) { return Value::logical(pickUnit(rt, a[0], a[1], a[2], a[3], true)); });
}

}  // namespace goods
