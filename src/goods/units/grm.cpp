// Goods groups: the screen, the form with its default unit (locked with
// the group at a save and checked unchanged), the revenue account, the
// mark-ups where the table has them, the lookup and the pick list.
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

// Both descriptions live here for as long as the runtime state does. Their callbacks hold
// references to them, so they are built in place and must not be copied or moved afterwards.
struct GroupState {
  frame::Entity plain, withMarkups;
  bool built = false;
};

using xb::make::textOf;

// Uses the configured picture if it is a non-empty string, otherwise eleven capitalising
// positions, the width of CONTV.
std::string accountPicture(Runtime& rt) {
  Value p = rt.getVarOr("X_CONTPICTURE");
  return p.isString() && !p.asString().empty() ? p.asString() : std::string(11, '!');
}

// Null when um has no open area, so callers test the result before using it.
xdb::Area* unitArea(Runtime& rt) { return frame::areaOf(rt, "um"); }

// The unit of the buffer: its record and version as read with the form.
bool readUnit(Runtime& rt, const frame::Entity& g, const std::string& code) {
  int version = 0;
  const bool found = unitArea(rt) && frame::entitySeek(rt, unitEntity(rt), code, nullptr, &version);
  // Both variables are written even when the seek fails. Record 0 then tells relLock and relUnlock
  // that there is nothing to lock, and makes relCheck refuse a non-blank unit.
  rt.setVar("GRM_UMVER", num(version));
  rt.setVar("GRM_UMREC", num(found ? unitArea(rt)->table->recno() : 0));
  // Called for its effect, not its result: the seek went to the units, and the form carries on
  // with the groups table.
  frame::entityTable(rt, g);
  return found;
}

// Only for display. Unlike readUnit it leaves GRM_UMVER and GRM_UMREC alone, so repainting the
// form cannot replace the version that relCheck compares. A blank code, a closed um or an unknown
// unit gives an empty text.
std::string unitName(Runtime& rt, const frame::Entity& g) {
  const std::string code(xb::alltrim(frame::Buffer(rt, g).trimmed("UM")));
  if (code.empty() || !unitArea(rt)) return "";
  std::string name;
  const bool found = frame::entitySeek(rt, unitEntity(rt), frame::Buffer(rt, g).value("UM").asString(), &name, nullptr);
  frame::entityTable(rt, g);
  return found ? std::string(xb::rtrim(name)) : "";
}

void unitList(Runtime& rt) { pickUnit(rt, num(6), Value(), Value(), Value::logical(true), false); }
void accountList(Runtime& rt) { rt.callUpward(up::HLP_CONT, {num(6), Value(), Value(), Value::logical(true)}); }

// Fills one variant of the description. Several callbacks capture `e` by reference, so the object
// passed in must outlive every use of them.
void build(Runtime& rt, frame::Entity& e, bool markups) {
  (void)rt;
  e.alias = "grm";
  e.prefix = "GRM";
  e.name = "Grupa";
  e.keyName = "Grupa de articole";
  e.title = "GRUPA DE ARTICOLE";
  e.caption = "Grupe de articole";
  e.pickWhat = "grupa de articole";
  e.logText = "Grupe de articole";
  e.tables = {"um", "cont"};
  e.extraVars = {"GRM_UMVER", "GRM_UMREC"};
  e.keyField = "COD";
  e.nameField = "DENUM";
  // The two mark-up fields sit on rows 6 and 7, hence the taller form.
  e.formHeight = markups ? 12 : 9;
  e.formWidth = 60;
  catalogueAccess(e);
  frame::EntityField name{"DENUM", 2, 14, "Denumire:", 1, "!XXXXXXXXXXXXXXXXXXXXXXXXXXXXX"};
  name.valid = [](Runtime& rt, const Value& v) {
    return !xb::alltrim(textOf(v)).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  frame::EntityField unit{"UM", 3, 14, "Unit.masura:", 1, "@!"};
  unit.valid = [&e](Runtime& rt, const Value& v) {
    // A group's unit must exist: a blank names none.
    const std::string code = textOf(v);
    // readUnit stands first so that it runs for a blank code too and the stored record and version
    // follow what was typed. With the tests swapped, a blank would leave those of the previous
    // unit.
    return (readUnit(rt, e, code) && !xb::alltrim(code).empty()) ||
           frame::refuseField(rt, "Unitate de masura INEXISTENTA !");
  };
  unit.f1 = unitList;
  // Names the display-only field below by its id, so that the unit's name follows a change of
  // code.
  unit.dependents = {"GRM_UMNAME"};
  frame::EntityField unitShown{"", 3, 19};
  unitShown.id = "GRM_UMNAME";
  unitShown.shown = [&e](Runtime& rt) {
    const std::string n = unitName(rt, e);
    // The arrow takes 4 characters and DENUM 30, so 34 covers the longest name and a shorter one
    // wipes what was shown before.
    return str(frame::padded(n.empty() ? "" : "--> " + n, 34));
  };
  frame::EntityField account{"CONTV", 4, 14, "Cont venit:"};
  account.pictureOf = accountPicture;
  account.f1 = accountList;
  e.fields = {{"COD", 1, 14, "Cod grupa:", 1, "@!", frame::kKeyField}, name, unit, unitShown, account};
  if (markups) {
    e.fields.push_back({"ADCG", 6, 24, "Adaos com.cu ridicata:         %", 1, "999.9"});
    e.fields.push_back({"ADCD", 7, 24, "Adaos com.cu amanuntul:        %", 1, "999.9"});
  }
  // Records the unit's version at the moment the group is read; relCheck later measures against
  // it.
  e.afterRead = [&e](Runtime& rt) { readUnit(rt, e, frame::Buffer(rt, e).str("UM")); };
  // The unit is locked with the group and must be as the form read it.
  e.relLock = [](Runtime& rt) {
    const int rec = frame::intOf(rt.getVarOr("GRM_UMREC"));
    xdb::Area* a = unitArea(rt);
    // With no unit recorded there is nothing to lock, and that counts as success; whether the unit
    // is acceptable is left to relCheck.
    if (rec <= 0 || !a) return true;
    auto& areas = xdb::workAreas(rt);
    const int caller = areas.currentArea();
    // recLock is given no area and works on the selected one, so the units area is selected for
    // the call and the caller's is restored whether or not the lock was obtained.
    areas.selectArea(a->number);
    a->table->goTo(uint32_t(rec));
    const bool locked = frame::recLock(rt, Value());
    areas.selectArea(caller);
    return locked;
  };
  e.relCheck = [&e](Runtime& rt) {
    const int rec = frame::intOf(rt.getVarOr("GRM_UMREC"));
    xdb::Area* a = unitArea(rt);
    // A group with a blank unit passes, as it depends on no record. A non-blank code without a
    // recorded unit fails on the next test.
    if (xb::alltrim(frame::Buffer(rt, e).trimmed("UM")).empty()) return true;
    if (rec <= 0 || !a) return false;
    dbf::Table& t = *a->table;
    t.goTo(uint32_t(rec));
    const int ver = t.fieldIndex("NB_UPD");
    // The unit must still exist, undeleted, with the same version and code. If the form read
    // NB_UPD 4 and the record now has 5, the check fails.
    return !t.eof() && !t.deleted() && ver >= 0 &&
           int(t.getNumber(size_t(ver))) == frame::intOf(rt.getVarOr("GRM_UMVER")) &&
           xb::rtrim(t.getString(size_t(t.fieldIndex("COD")))) == xb::rtrim(frame::Buffer(rt, e).str("UM"));
  };
  e.relUnlock = [](Runtime& rt) {
    const int rec = frame::intOf(rt.getVarOr("GRM_UMREC"));
    // Unlocks by record number directly on the table, so no area has to be selected.
    if (xdb::Area* a = unitArea(rt); a && rec > 0) a->table->unlockRecord(uint32_t(rec));
  };
  using frame::Match;
  e.columns = {{" Cod  ", "COD", "", "", Match::Begins, 1},
               {"           Denumire           ", "DENUM", "", "", Match::Contains},
               {"U.M", "UM", "", "", Match::Begins, -1, [](Runtime& rt) { unitList(rt); }},
               {"Cont venit ", "CONTV", "", "", Match::Begins, -1, [](Runtime& rt) { accountList(rt); }}};
  if (markups) {
    e.columns.push_back({"Adc.ridicata", "ADCG", "@Z 999.9 %", "", Match::Number});
    e.columns.push_back({"Adc.amanunt", "ADCD", "@Z 999.9 %", "", Match::Number});
  }
  catalogueCommands(e, {"Vizualizare ", "Modificare ", "Adaugare ", "Stergere ", "Listare selectiva ", "Esc-revenire"},
                    false);
  // `markups` is captured by value because the parameter is gone by the time the listing is
  // printed.
  e.print = [markups](Runtime& rt) {
    // No gap between columns: each heading carries the blank after it.
    std::vector<ListingColumn> cols = {{" Cod  ", "COD"}, {"Denumire                      ", "DENUM"}, {"U.M ", "UM"}};
    if (markups) {
      cols.push_back({"Ad.com.ridicata ", "ADCG", "@Z 999.9 %"});
      cols.push_back({"Ad.com.amanunt ", "ADCD", "@Z 999.9 %"});
    }
    cols.push_back({"Cont venit ", "CONTV"});
    output::countedList(rt, cols, " TOTAL:");
  };
  // Names the tables and fields that hold a group's code: GRUPA in nomm and in cnts.
  e.references = {usedIn(e, "nomm", "Nomenclatorul de articole", "Nomenclatorul de articole", {"GRUPA"}),
                  usedIn(e, "cnts", "Functii de conturi", "Functii de conturi", {"GRUPA"})};
}

// Builds both variants on first use and hands back the same state afterwards.
GroupState& built(Runtime& rt) {
  GroupState& s = rt.state<GroupState>();
  if (!s.built) {
    s.built = true;
    build(rt, s.plain, false);
    build(rt, s.withMarkups, true);
  }
  return s;
}

// Looks at the actual table, through its open area if there is one and otherwise by opening it
// shared for the test. ADCG alone decides, so ADCD has to come with it. A table that cannot be
// opened counts as having no mark-ups.
bool tableHasMarkups(Runtime& rt) {
  if (xdb::Area* a = frame::areaOf(rt, "grm")) return a->table->fieldIndex("ADCG") >= 0;
  frame::OpenTables tables(rt);
  if (!tables.tryUse("grm", "S")) return false;
  xdb::Area* a = frame::areaOf(rt, "grm");
  return a && a->table->fieldIndex("ADCG") >= 0;
}

bool openGroups(Runtime& rt, const std::string& mode, const std::string& arg) {
  // The revenue accounts belong to the linked chart, which must answer first where it is configured.
  if (frame::slotOf(rt, "cont") > 0) {
    Value r = rt.callUpward(up::ZCONTVER);
    // Only a logical false stops the screen, and the routine still answers true. Any other reply,
    // even one that is not logical, lets the catalogue open.
    if (r.isLogical() && !r.asBool()) return true;
  }
  return runCatalogue(rt, groupEntity(rt), mode, arg);
}

}  // namespace

// The variant is chosen anew at each call, so the answer follows the table in use.
const frame::Entity& groupEntity(Runtime& rt) {
  GroupState& s = built(rt);
  return tableHasMarkups(rt) ? s.withMarkups : s.plain;
}

bool pickGroup(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::PickList p = frame::entityPickList(rt, groupEntity(rt), top, left, bottom, enterMode);
  // In the name column `$` tests for a substring against the capitalised name: AP finds Lapte. The
  // typed text itself is not capitalised here.
  p.columns = {{" Cod  ", "COD", "", frame::kPrefixMatch, num(1)},
               {"           Denumire           ", "DENUM", "", "{|v, f| f $ UPPER(v)}"}};
  return frame::pickFrom(rt, p);
}

void registerGroups(Runtime& rt) {
  rt.registerFunction("OP_GRM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(openGroups(rt, a.str(0), a.str(1))); });
  // The function is passed, not its result, so the choice between the two variants is made when a
  // routine runs and not at registration.
  registerCatalogue(rt, "GRM", groupEntity, false);
  rt.registerFunction("VF_GRM", frame::entityLookupRoutine(groupEntity));
  rt.registerFunction("HLP_GRM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(pickGroup(rt, a[0], a[1], a[2], a[3])); });
}

}  // namespace goods
