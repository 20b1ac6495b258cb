// The article form: its fields by operation and by the catalogue window's
// view, the price rules, the equivalent article, the checks of the codes it
// names, and the saves, which lock the whole table whenever another
// article's group may change.
#include <algorithm>
#include <set>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/customs/customs.h"
#include "goods/icm/icm.h"
#include "goods/icm/optva.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "goods/upcalls.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "shell/operations/operations.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

// A currency price needs its currency.
constexpr const char* kNoCurrency = "Moneda vida";

// Views are numbered from 1, while the array that holds them starts at 0: view 12 is views[11].
// setNommView and nommEntityOf clamp to this range before indexing.
constexpr int kViews = 12;

// Kept once per runtime and shared by every form of the article. One descriptor is built per view
// because the field statuses differ by view; the prices and the currency below are the baseline
// against which the validators decide whether the user really changed something.
struct NommState {
  frame::Entity views[kViews];
  bool built = false;
  int view = 1;
  // -1 means not asked yet; accept turns it into 1 or 0 on its first run and does not look the
  // command up again.
  int hook = -1;          // the form's user command "VNOMM" exists (decided once)
  // fitNommForm compares it with the width of the table now open and builds the views again when
  // they differ, since labels and columns depend on it.
  int currencyWidth = 0;  // of PVINV when the views were built
  // The prices as the form last showed them: a rule runs when a value differs.
  Prices shown;
  // The code whose rate was last applied, untrimmed as the buffer holds it. The currency's
  // validator fetches a rate only when the typed code differs from this one.
  std::string currency;
};

NommState& nstate(Runtime& rt) { return rt.state<NommState>(); }

using xb::make::textOf;
// A value that is not a number counts as 0, so an empty price field is handled as a zero price.
double numOf(const Value& v) { return v.isNumber() ? v.asNumber() : 0; }

const frame::Entity& cur(Runtime& rt) { return nommEntity(rt); }

frame::Buffer nommBuf(Runtime& rt) { return {rt, cur(rt)}; }
// The second argument counts the digits before the point, as the width passed in showPrices bears
// out: 9 and 2 match the picture 999999999.99, and 2 and 6 below match 99.999999.
Value money(double v) { return Value::number(v, 9, 2); }
Value rateValue(double v) { return Value::number(v, 2, 6); }

// The currency price at the width and decimals of its field.
int currencyDecimals(Runtime& rt) {
  // The size comes from the open table because installations may differ in it; 3 decimals here and
  // a width of 12 below stand in while the table is closed or lacks the field.
  if (xdb::Area* a = frame::areaOf(rt, "nomm")) {
    const int f = a->table->fieldIndex("PVINV");
    if (f >= 0) return a->table->field(size_t(f)).decimals;
  }
  return 3;
}
int currencyWidth(Runtime& rt) {
  if (xdb::Area* a = frame::areaOf(rt, "nomm")) {
    const int f = a->table->fieldIndex("PVINV");
    if (f >= 0) return a->table->field(size_t(f)).length;
  }
  return 12;
}

// Collects the buffer into the structure the price rules work on. The currency is only a flag
// here: with a blank MONEDA currencyPriceEntered returns at once and leaves the lei prices as they
// are.
Prices pricesOf(Runtime& rt) {
  Prices p;
  p.pvinv = nommBuf(rt).num("PVINV");
  p.curs = nommBuf(rt).num("CURS");
  p.pvin = nommBuf(rt).num("PVIN");
  p.pvina = nommBuf(rt).num("PVINA");
  p.tva = nommBuf(rt).num("TVA");
  p.currency = !nommBuf(rt).trimmed("MONEDA").empty();
  return p;
}

// The single place where a rule's result reaches the form: buffer, baseline and screen change
// together. Writing the buffer without the baseline would make the next pass through a field look
// like an edit. The VAT rate is not written back, so a caller that changes it must put it itself.
void showPrices(Runtime& rt, const Prices& p) {
  const int dec = currencyDecimals(rt);
  // The field's length includes the point, hence the extra 1: a length of 12 with 3 decimals
  // leaves 8 digits before the point.
  nommBuf(rt).put("PVINV", Value::number(p.pvinv, currencyWidth(rt) - dec - 1, dec));
  nommBuf(rt).put("CURS", rateValue(p.curs));
  nommBuf(rt).put("PVIN", money(p.pvin));
  nommBuf(rt).put("PVINA", money(p.pvina));
  nstate(rt).shown = p;
  // NOMM_CURS is the buffer variable of "CURS".
  for (const char* f : {"PVINV", "CURS", "PVIN", "PVINA"}) frame::redrawField(rt, cur(rt), f);
}

// The rule of a price field, when its value differs from the one shown.
bool priceRule(Runtime& rt, const char* field, double value, void (*rule)(Prices&)) {
  // Serves as the validator of the four price fields and accepts any value; its work is the
  // recalculation. The rule is passed in because the direction depends on the field: currency
  // price and rate lead to lei, the sale price leads back.
  NommState& s = nstate(rt);
  double before = 0;
  const std::string f = field;
  if (f == "PVINV") before = s.shown.pvinv;
  if (f == "NOMM_CURS") before = s.shown.curs;
  if (f == "PVIN") before = s.shown.pvin;
  if (f == "PVINA") before = s.shown.pvina;
  // Merely passing through a field must not recalculate, because rounding does not always return
  // the same price. A sale price of 10.05 at 19% gives a price of 8.45 without VAT; running the
  // rule of that field again would turn 10.05 into 10.06.
  if (value == before) return true;
  // The other prices come from the buffer, but the field being checked takes the value handed to
  // the validator, so the rule does not depend on the buffer having it already. With 10 in
  // currency, a rate of 4.5 and VAT 20, the lei price becomes 45.00 and the sale price 54.00.
  Prices p = pricesOf(rt);
  if (f == "PVINV") p.pvinv = value;
  if (f == "NOMM_CURS") p.curs = value;
  if (f == "PVIN") p.pvin = value;
  if (f == "PVINA") p.pvina = value;
  rule(p);
  showPrices(rt, p);
  return true;
}

// The rate of the form for the prices read from the record.
void readRate(Runtime& rt) {
  // The rate is derived from the two stored prices instead of being read. The baseline is then set
  // to the same values, so that moving through an untouched article triggers no rule and fetches
  // no new rate.
  Prices p = pricesOf(rt);
  p.curs = partners::cschCalcul(p.pvinv, p.pvin);
  nommBuf(rt).put("CURS", rateValue(p.curs));
  nstate(rt).shown = p;
  nstate(rt).currency = nommBuf(rt).str("MONEDA");
}

// ---- looked-up names of the form

void readGroup(Runtime& rt) {
  // Reads the code from the buffer, so a validator must put the typed value there before calling.
  // The name left in GRM_DENUM is also the answer: it is empty when the code is blank or unknown.
  // The version is kept for the check of related records at saving.
  std::string name;
  int version = 0;
  const std::string code = nommBuf(rt).str("GRUPA");
  const bool found = !xb::alltrim(code).empty() && frame::entityLookup(rt, groupEntity(rt), code, &name, &version);
  rt.setVar("GRM_DENUM", str(found ? std::string(xb::rtrim(name)) : ""));
  rt.setVar("GRM_NB_UPD", num(found ? version : 0));
  // The result is dropped: the call is made for its effect on the article's table, after a lookup
  // in another one. The same call follows other such detours in this form.
  frame::entityTable(rt, cur(rt));
}

// Works as readGroup does, but here a blank code has a consequence: it leaves UM_DENUM empty, and
// the unit's validator then refuses the field, so an article cannot go without a unit.
void readUnit(Runtime& rt) {
  std::string name;
  int version = 0;
  const std::string code = nommBuf(rt).str("UM");
  const bool found = !xb::alltrim(code).empty() && frame::entityLookup(rt, unitEntity(rt), code, &name, &version);
  rt.setVar("UM_DENUM", str(found ? std::string(xb::rtrim(name)) : ""));
  rt.setVar("UM_NB_UPD", num(found ? version : 0));
  frame::entityTable(rt, cur(rt));
}

// The equivalent article: another of the group, else the article itself.
void readEquivalent(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  const std::string group = nommBuf(rt).str("COD_ECH");
  const std::string own = nommBuf(rt).str("COD");
  // The article's own code is the default and means no equivalent; the validator, lockWhole,
  // relCheck and saveCheck all compare with it. The record number and version are emptied too, so
  // nothing remains from the article read before.
  nommBuf(rt).put("ART_ECH", str(frame::padded(own, 15)));
  rt.setVar("NOMMR_RECNO", Value());
  rt.setVar("NOMMR_NB_UPD", Value());
  if (xb::alltrim(group).empty() || t.eof()) return;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  // Order 5 runs by group, so the members stand together and the scan stops at the first row of
  // another group. The first live row other than the article itself wins. Without that order no
  // search is made and the form shows the article's own code.
  if (t.indexCount() >= 5) {
    t.setOrder(5);
    if (t.seek(group, false))
      for (; !t.eof() && frame::fieldText(t, "COD_ECH") == group; t.skip(1))
        if (!t.deleted() && t.recno() != rec) {
          nommBuf(rt).put("ART_ECH", str(frame::fieldText(t, "COD")));
          rt.setVar("NOMMR_RECNO", num(t.recno()));
          rt.setVar("NOMMR_NB_UPD", num(t.getNumber(size_t(t.fieldIndex("NB_UPD")))));
          break;
        }
  }
  // Both the order and the row are put back, because the callers go on working with the article's
  // row as the current one.
  t.setOrder(order);
  t.goTo(rec);
}

// The current VAT type of the code with a blank level: its rate.
bool currentVatType(Runtime& rt, const std::string& code, double* rate, std::string* level) {
  // Uses the table if it is already open, else tries to open it; failing that, the type counts as
  // not found. Order and row are restored at the end, since another window may be standing on the
  // table.
  xdb::Area* a = frame::areaOf(rt, "icm");
  frame::OpenTables tables(rt);
  if (!a) {
    if (!tables.tryUse("icm", "S")) return false;
    a = frame::areaOf(rt, "icm");
  }
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  // The key is compared at the full six characters, so a type that merely begins with the code
  // does not match.
  const std::string type = frame::padded(code, 6);
  bool found = false;
  if (t.indexCount() >= 1) t.setOrder(1);
  if (t.seek(type, false))
    for (; !t.eof() && frame::fieldText(t, "ICMPOZ") == type; t.skip(1)) {
      // Deleted rows and rows not marked CRT are passed over. The scan does not stop at the first
      // hit, so with several current rows the last one gives both rate and level. The level is
      // handed back untested: the VAT type's validator refuses one that is not blank.
      if (t.deleted() || !t.getLogical(size_t(t.fieldIndex("CRT")))) continue;
      found = true;
      if (rate) *rate = t.getNumber(size_t(t.fieldIndex("ICM")));
      if (level) *level = frame::fieldText(t, "NIVEL");
    }
  t.setOrder(order);
  t.goTo(rec);
  return found;
}

}  // namespace

// A term of the rubric; a two-character term with sub-codes is not a product code.
std::string productCodeProblem(Runtime& rt, const std::string& rubric, const std::string& code) {
  const std::string c(xb::rtrim(code));
  if (xb::alltrim(c).empty()) return "";
  const std::string what =
      !rubric.empty() && rubric.back() == 'I' ? "Cod produs taxare inversa " : "Cod produs neplatitor TVA ";
  const std::string rub = frame::padded(rubric, 12);
  if (!termOf(rt, rub, c, nullptr)) return what + " INEXISTENT !";
  std::string name;
  // Only two-character codes are tested for sub-codes. The rubric already fills its 12 characters,
  // so for code 21 the key looked up is 394-PROD-TXI21- and a hit means a more detailed code must
  // be chosen.
  if (c.size() == 2 && partners::vfDict(rt, rub + c + "-", &name, nullptr)) return what + "cu descendenti !";
  return "";
}

namespace {

// Lenient by design of its tests: a blank code, a program without the VF_SAL routine and an answer
// that is not logical all pass. Only a logical false refuses the code.
bool userFileCode(Runtime& rt, const char* file, const std::string& code) {
  if (xb::alltrim(code).empty() || !rt.hasFunction(up::VF_SAL)) return true;
  Value r = rt.callUpward(up::VF_SAL, {str(file), str(code)});
  return !r.isLogical() || r.asBool();
}

// ---- the fields

enum class Role { Code, Descriptive, Tax, Currency, Lei, Shown };

// The view decides only the second character of the statuses. In view 2, for example, the
// descriptive fields get 4414 and the currency fields 4434, while the lei prices keep 4334. The
// third character matters to nommAdd, which looks for 1 there, so the string must keep its four
// places.
std::string statusesOf(Role r, int view) {
  static const std::set<int> currencyViews = {1, 4, 5, 6}, readOnlyViews = {2, 3, 4, 5};
  switch (r) {
    case Role::Code:
      return frame::kKeyField;
    case Role::Descriptive:
      return readOnlyViews.count(view) ? "4414" : "4314";
    case Role::Tax:
      return readOnlyViews.count(view) ? "4434" : "4334";
    case Role::Currency:
      return currencyViews.count(view) ? "4334" : "4434";
    case Role::Lei:
      return "4334";
    case Role::Shown:
      return frame::kDisplayField;
  }
  return "4334";
}

// Its result is returned as the validator's own, which is why the validators can be written as a
// condition or else a refusal.
bool refuse(Runtime& rt, const std::string& text) { return frame::refuseField(rt, text); }

// Fills one view's descriptor: texts, tables, fields with their validators, then the hooks the
// form calls around reading, locking and saving. The lambdas take the runtime as an argument and
// find the current view through cur, so they hold no reference to the entity being built.
void build(Runtime& rt, frame::Entity& e, int view) {
  e.alias = "nomm";
  e.prefix = "NOMM";
  e.name = "Articol";
  e.existing = "EXISTENT";
  e.title = "ARTICOL";
  e.caption = "Nomenclator articole";
  e.pickWhat = "articol";
  e.logText = "Nomenclator articole";
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.tables = {"grm", "um", "acc", "icm", "vama", "csch", "dict", "u3", "u4", "u5", "tfl"};
  // The NOMM_ names are also reached through the buffer without their prefix: NEWECH put by
  // saveCheck is the NOMM_NEWECH that nommWrech reads. Renaming one means changing both spellings.
  e.extraVars = {"NOMM_CS",   "NOMM_CURS",  "NOMM_NIVEL", "NOMM_ART_ECH", "NOMMR_RECNO", "NOMMR_NB_UPD",
                 "GRM_DENUM", "GRM_NB_UPD", "UM_DENUM",   "UM_NB_UPD",    "NOMM_NEWECH"};
  e.formWidth = 80;
  e.formHeight = 20;
  // The installation's own fields, one a row from row 16, the form a row taller for each.
  e.supplementary.row = 16;
  // Set back explicitly because fitNommForm runs this routine again over an entity that is already
  // filled.
  e.supplementary.growth = 0;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  auto field = [view](const char* name, int row, int col, const char* label, int labelCol, const char* picture,
                      Role role) {
    frame::EntityField f{name, row, col, label, labelCol, picture, statusesOf(role, view)};
    return f;
  };
  // A field without a name is only a text on the form, such as the percent signs and units between
  // the entries.
  auto say = [](int row, int col, const char* text) { return frame::EntityField{"", row, col, text, col}; };

  frame::EntityField code = field("COD", 0, 6, "Cod:", 1, "@!", Role::Code);
  code.f1 = [](Runtime& rt) { pickGroup(rt, num(6), Value(), Value(), Value::logical(true)); };

  // The equivalent is not a column of the table, hence the empty name with a variable and an id of
  // its own. What is stored is the group number in COD_ECH; the validator turns the typed article
  // into that group.
  frame::EntityField equivalent = field("", 0, 60, "Cod articol echiv:", 41, "@!", Role::Descriptive);
  equivalent.var = "NOMM_ART_ECH";
  equivalent.id = "ART_ECH";
  equivalent.f1 = [](Runtime& rt) { hlpNomm(rt, num(6), Value(), Value(), Value::logical(true), ""); };
  equivalent.info = "Shift F1-ajutor, F1-lista de valori, F3-coduri echivalente, Esc-abandon";
  equivalent.valid = [](Runtime& rt, const Value& v) {
    const std::string code(xb::rtrim(textOf(v)));
    const std::string own(xb::rtrim(nommBuf(rt).str("COD")));
    // Blanking the field takes the article out of its group. Only the buffer changes here;
    // nommWrech compares it with the stored group at saving and clears the group of a last
    // remaining member.
    if (xb::alltrim(code).empty()) {
      nommBuf(rt).put("COD_ECH", str(std::string(kGroupWidth, ' ')));
      rt.setVar("NOMMR_RECNO", Value());
      rt.setVar("NOMMR_NB_UPD", Value());
      return true;
    }
    // The own code is accepted only as the untouched default. Typed over a real equivalent it is
    // refused, since leaving a group is done by blanking the field.
    if (code == own) {
      // The form shows the article's own code while it has no group.
      if (nommBuf(rt).trimmed("COD_ECH").empty() && rt.getVarOr("NOMMR_RECNO").isNil()) return true;
      return refuse(rt, "Cod articol = Cod Articol echivalent");
    }
    dbf::Table& t = frame::entityTable(rt, cur(rt));
    const uint32_t rec = t.recno();
    const size_t order = t.order();
    if (t.indexCount() >= 1) t.setOrder(1);
    const bool found = t.seek(frame::padded(code, 15), false) && !t.deleted();
    if (found) {
      // The row and its version are remembered so that relCheck can tell at saving whether the
      // other article has changed meanwhile, and so that nommWrech can find it.
      rt.setVar("NOMMR_RECNO", num(t.recno()));
      rt.setVar("NOMMR_NB_UPD", num(t.getNumber(size_t(t.fieldIndex("NB_UPD")))));
      // The article joins the group of the one it names. If that one has none, COD_ECH stays
      // blank, which is the sign for saveCheck to take a new number and for nommWrech to give it
      // to both.
      nommBuf(rt).put("COD_ECH", str(frame::fieldText(t, "COD_ECH")));
    }
    t.setOrder(order);
    t.goTo(rec);
    return found || refuse(rt, "Articol echivalent inexistent");
  };

  frame::EntityField name = field("DENUM", 1, 11, "Denumire:", 1, "!XXXXXXXXXXXXXXXXXXXXXXXXXXXXX", Role::Descriptive);
  name.valid = [](Runtime& rt, const Value& v) {
    return !xb::alltrim(textOf(v)).empty() || refuse(rt, "Lipseste denumirea !  ESC - abandon");
  };
  frame::EntityField barcode = field("BARCOD", 1, 60, "Barcod:", 52, "@!", Role::Descriptive);
  frame::EntityField descr = field("DESCR", 2, 12, "Descriere:", 1, "", Role::Descriptive);
  // The field shows 60 characters and scrolls, while the picture is as long as the table's column,
  // so longer descriptions can be typed in full.
  descr.pictureOf = [](Runtime& rt) {
    int width = 60;
    if (xdb::Area* a = frame::areaOf(rt, "nomm"))
      if (int f = a->table->fieldIndex("DESCR"); f >= 0) width = a->table->field(size_t(f)).length;
    return "@xS60 " + std::string(size_t(width), 'X');
  };

  frame::EntityField group = field("GRUPA", 3, 8, "Grupa:", 1, "@!", Role::Descriptive);
  group.valid = [](Runtime& rt, const Value& v) {
    if (xb::alltrim(textOf(v)).empty()) {
      readGroup(rt);
      return true;
    }
    // readGroup takes its code from the buffer, so the typed value goes there first; without this
    // line the old group would be looked up.
    nommBuf(rt).put("GRUPA", v);
    readGroup(rt);
    return !textOf(rt.getVarOr("GRM_DENUM")).empty() || refuse(rt, "Grupa de articole INEXISTENTA !");
  };
  group.f1 = [](Runtime& rt) { pickGroup(rt, num(6), Value(), Value(), Value::logical(true)); };
  // Names the id of the text field below, so that the group's name follows when the code changes.
  group.dependents = {"GRM_SHOWN"};
  frame::EntityField groupShown{"", 3, 16};
  groupShown.id = "GRM_SHOWN";
  groupShown.shown = [](Runtime& rt) {
    const std::string n = textOf(rt.getVarOr("GRM_DENUM"));
    return str(frame::padded(n.empty() ? "" : "--> " + n, 34));
  };

  frame::EntityField unit = field("UM", 4, 20, "Unitate de masura:", 1, "@!", Role::Descriptive);
  unit.valid = [](Runtime& rt, const Value& v) {
    nommBuf(rt).put("UM", v);
    readUnit(rt);
    return !textOf(rt.getVarOr("UM_DENUM")).empty() || refuse(rt, "Unitate de masura INEXISTENTA !");
  };
  unit.f1 = [](Runtime& rt) { pickUnit(rt, num(6), Value(), Value(), Value::logical(true), false); };
  unit.dependents = {"UM_SHOWN"};
  frame::EntityField unitShown{"", 4, 25};
  unitShown.id = "UM_SHOWN";
  unitShown.shown = [](Runtime& rt) {
    const std::string n = textOf(rt.getVarOr("UM_DENUM"));
    return str(frame::padded(n.empty() ? "" : "--> " + n, 34));
  };
  frame::EntityField packages = field("NRSGR", 4, 70, "Nr.SGR:", 62, "999", Role::Descriptive);

  frame::EntityField vatType = field("TVAPOZ", 5, 10, "Tip TVA:", 1, "@!", Role::Descriptive);
  vatType.valid = [](Runtime& rt, const Value& v) {
    double rate = 0;
    std::string level;
    // The type must have a current row and a blank level; the level tells apart the rows that
    // cannot be used on an article.
    if (!currentVatType(rt, textOf(v), &rate, &level) || !xb::alltrim(level).empty())
      return refuse(rt, "TipTVA inexistent !");
    nommBuf(rt).put("NIVEL", str(level));
    // The sale price moves only when the rate really changes, and the new rate is put before
    // pricesOf reads it. A price of 100.00 going from 19 to 21 takes the sale price from 119.00 to
    // 121.00; the price without VAT stays.
    if (rate != nommBuf(rt).num("TVA")) {
      nommBuf(rt).put("TVA", Value::number(rate, 3, 0));
      Prices p = pricesOf(rt);
      vatRateChanged(p);
      showPrices(rt, p);
    }
    return true;
  };
  vatType.f1 = [](Runtime& rt) {
    pickTypes(rt, num(6), Value(), Value(), Value::logical(true), Value(), true, Value());
  };
  vatType.dependents = {"TVA"};
  frame::EntityField vat = field("TVA", 5, 30, "Cota TVA:", 20, "999", Role::Shown);

  // A currency price wider than 12 takes the room of the long labels.
  const bool wide = currencyWidth(rt) > 12;
  frame::EntityField currencyPrice =
      field("PVINV", 7, wide ? 13 : 22, wide ? "PU livrare:" : "Pret unitar livrare:", 1, "", Role::Currency);
  // Asked for while the form is in use, so it follows the table's column: a width of 12 with 3
  // decimals gives eight nines, the point and three nines. Without decimals the point is left out
  // too.
  currencyPrice.pictureOf = [](Runtime& rt) {
    const int w = currencyWidth(rt), d = currencyDecimals(rt);
    return std::string(size_t(w - d - (d ? 1 : 0)), '9') + (d ? "." + std::string(size_t(d), '9') : "");
  };
  currencyPrice.valid = [](Runtime& rt, const Value& v) {
    return priceRule(rt, "PVINV", numOf(v), currencyPriceEntered);
  };
  frame::EntityField currency = field("MONEDA", 7, 36, "", 1, "@!", Role::Currency);
  currency.valid = [](Runtime& rt, const Value& v) {
    const std::string code = textOf(v);
    NommState& s = nstate(rt);
    if (xb::alltrim(code).empty()) {
      // The price was typed in lei into the currency price: say where it goes.
      if (nommBuf(rt).num("PVINV") != 0) return refuse(rt, kNoCurrency);
      // Without a currency the rate is 0, and the baseline gets the same 0, else the rate field
      // would see a change and run its rule.
      nommBuf(rt).put("CURS", rateValue(0));
      s.shown.curs = 0;
      s.currency = code;
      frame::redrawField(rt, cur(rt), "CURS");
      return true;
    }
    if (!partners::currencyTerm(rt, code, nullptr)) return refuse(rt, "Moneda INEXISTENTA !");
    frame::entityTable(rt, cur(rt));
    // The day's rate is fetched only for a new currency. Otherwise passing through the field would
    // replace a rate the user typed by hand.
    if (code != s.currency) {
      s.currency = code;
      Value day = rt.getVarOr("DATACURENTA");
      const double rate = partners::vfCschD(rt, code, day.isDate() ? day.asDate() : 0, nullptr);
      frame::entityTable(rt, cur(rt));
      // Must come before pricesOf, which sets the currency flag from MONEDA. With the field still
      // blank currencyPriceEntered would do nothing and the lei prices would keep their old
      // values.
      nommBuf(rt).put("MONEDA", v);
      Prices p = pricesOf(rt);
      p.curs = rate;
      currencyPriceEntered(p);
      showPrices(rt, p);
    }
    return true;
  };
  currency.f1 = [](Runtime& rt) { nommDictList(rt, partners::kCurrencyRubric); };
  frame::EntityField rate = field("", 7, 42, "x", 40, "99.999999", Role::Currency);
  rate.var = "NOMM_CURS";
  rate.id = "NOMM_CURS";
  rate.valid = [](Runtime& rt, const Value& v) { return priceRule(rt, "NOMM_CURS", numOf(v), currencyPriceEntered); };
  rate.f1 = [](Runtime& rt) {
    // The currency's rates from the work date back; the chosen one is typed in.
    const std::string currency(xb::rtrim(xb::upper(nommBuf(rt).str("MONEDA"))));
    const Value day = rt.getVarOr("DATACURENTA");
    partners::hlpCsch(rt, num(6), Value(), Value(), partners::cschRateTyper(rt), str(currency),
                      str(partners::cschKey(currency, day.isDate() ? day.asDate() : 0)), false);
  };
  frame::EntityField lei = field("PVIN", 7, 54, "=", 52, "999999999.99", Role::Lei);
  // Here the currency price stays and the rate is derived again from the two prices. The sale
  // price's rule below also ends in the rate, but first works the VAT out: 60.00 at 20% gives
  // 50.00.
  lei.valid = [](Runtime& rt, const Value& v) { return priceRule(rt, "PVIN", numOf(v), leiPriceEntered); };
  frame::EntityField sale =
      field("PVINA", 8, 54, wide ? "PU vinzare:" : "Pret unitar vanzare:", 1, "999999999.99", Role::Lei);
  sale.valid = [](Runtime& rt, const Value& v) { return priceRule(rt, "PVINA", numOf(v), salePriceEntered); };

  frame::EntityField customs = field("VAMAPOZ", 10, 15, "Pozitia VAMA:", 1, "@!", Role::Tax);
  customs.f1 = [](Runtime& rt) { pickCustoms(rt, num(6), Value(), Value(), Value::logical(true)); };
  frame::EntityField duty = field("VAMA", 10, 33, "Taxa:", 27, "999.9", Role::Tax);
  frame::EntityField excise = field("ACZPOZ", 10, 59, "Pozitia ACCIZA:", 43, "@!", Role::Tax);
  excise.valid = [](Runtime& rt, const Value& v) {
    // A blank position is allowed and sets the excise to 0, so the rate of an earlier position
    // does not linger.
    if (xb::alltrim(textOf(v)).empty()) {
      nommBuf(rt).put("ACZ", Value::number(0, 3, 0));
      return true;
    }
    std::string name;
    if (!frame::entityLookup(rt, exciseEntity(rt), textOf(v), &name, nullptr))
      return refuse(rt, "Pozitie acciza INEXISTENTA !");
    // Reads the row on which the lookup left the table, so nothing may move it in between. The
    // rate is taken as text and converted; a text that does not start with a number gives 0.
    dbf::Table& t = *frame::areaOf(rt, "acc")->table;
    nommBuf(rt).put("ACZ", Value::number(std::atof(xb::trimmed(frame::fieldText(t, "ACC")).c_str()), 3, 0));
    frame::entityTable(rt, cur(rt));
    return true;
  };
  excise.f1 = [](Runtime& rt) {
    frame::entityPick(rt, exciseEntity(rt), num(6), Value(), Value(), Value::logical(true));
  };
  excise.dependents = {"ACZ"};
  frame::EntityField exciseRate = field("ACZ", 10, 71, "Cota:", 65, "999", Role::Shown);

  // Makes a validator for one rubric. The lambda keeps the bare pointer, not a copy of the text,
  // so it must be given a literal or another string that outlives the form.
  auto productCode = [](const char* rubric) {
    return [rubric](Runtime& rt, const Value& v) {
      const std::string problem = productCodeProblem(rt, rubric, textOf(v));
      frame::entityTable(rt, cur(rt));
      return problem.empty() || refuse(rt, problem);
    };
  };
  frame::EntityField reverse = field("PROD_TXI", 11, 28, "Cod produs taxare inversa:", 1, "@!", Role::Tax);
  reverse.valid = productCode("394-PROD-TXI");
  reverse.f1 = [](Runtime& rt) { nommDictList(rt, "394-PROD-TXI"); };
  frame::EntityField nonPayer = field("PROD_TX0", 11, 58, "Cod produs PF:", 43, "@!", Role::Tax);
  nonPayer.valid = productCode("394-PROD-TX0");
  nonPayer.f1 = [](Runtime& rt) { nommDictList(rt, "394-PROD-TX0"); };
  auto userCode = [](const char* file) {
    return [file](Runtime& rt, const Value& v) {
      const bool ok = userFileCode(rt, file, textOf(v));
      frame::entityTable(rt, cur(rt));
      return ok || refuse(rt, "Cod eronat");
    };
  };
  auto userList = [](const char* file) {
    return [file](Runtime& rt) {
      rt.callUpward(up::HLP_SAL, {str(file), num(6), Value(), Value(), Value::logical(true)});
    };
  };
  frame::EntityField nc = field("NC", 12, 17, "Cod produs NC:", 1, "@!", Role::Tax);
  nc.valid = userCode("U3");
  nc.f1 = userList("U3");
  frame::EntityField cpv = field("CPV", 12, 59, "Cod produs CPV:", 43, "@!", Role::Tax);
  cpv.valid = userCode("U4");
  cpv.f1 = userList("U4");
  frame::EntityField caen = field("CAEN_ACT", 13, 22, "Cod CAEN activitate:", 1, "@!", Role::Tax);
  caen.valid = [](Runtime& rt, const Value& v) {
    const std::string c(xb::rtrim(textOf(v)));
    const bool ok = xb::alltrim(c).empty() || termOf(rt, frame::padded("394-CAEN-ACT", 12), c, nullptr);
    frame::entityTable(rt, cur(rt));
    return ok || refuse(rt, "Cod CAEN activitate INEXISTENTA !");
  };
  caen.f1 = [](Runtime& rt) { nommDictList(rt, "394-CAEN-ACT"); };

  // The fields are copied into the entity here, so whatever is set on the local variables after
  // this point has no effect on the form.
  e.fields = {code,
              equivalent,
              name,
              barcode,
              descr,
              group,
              groupShown,
              unit,
              unitShown,
              packages,
              vatType,
              vat,
              say(5, 34, "%"),
              currencyPrice,
              currency,
              rate,
              lei,
              say(7, 67, "lei"),
              sale,
              say(8, 67, "lei"),
              customs,
              duty,
              say(10, 39, "%"),
              excise,
              exciseRate,
              reverse,
              nonPayer,
              nc,
              cpv,
              caen,
              field("MASAN", 15, 13, "Masa neta :", 1, "999999.999999", Role::Tax),
              say(15, 27, "kg"),
              field("MASAB", 15, 55, "Masa bruta:", 43, "999999.999999", Role::Tax),
              say(15, 69, "kg")};

  // A copy keeps the VAT type and rate of its source. A new article starts with type AS, padded to
  // the six characters of its key, and with rate 0 when no current row of that type exists.
  e.init = [](Runtime& rt, bool copy) {
    if (copy) return;
    nommBuf(rt).put("TVAPOZ", str("AS    "));
    double rate = 0;
    nommBuf(rt).put("TVA", Value::number(currentVatType(rt, "AS", &rate, nullptr) ? rate : 0, 3, 0));
    frame::entityTable(rt, cur(rt));
  };
  // F3 on the equivalent article lists the article's group.
  e.formKeys = [](Runtime& rt, frame::Window& form, char) {
    // The key is set for the whole form, so the handler looks at the active entry and only beeps
    // when it is another one.
    frame::setKey(form.funcKeys(), frame::newKey(con::key::F3, "", frame::nativeBlock(rt, [](Runtime& rt) {
                                                   const con::GetPtr g = con::readState(rt).active;
                                                   if (!g || xb::upper(g->name) != "NOMM_ART_ECH") {
                                                     frame::beepKey(rt);
                                                   } else {
                                                     hlpNommE(rt, num(6), Value(), Value(), Value::logical(true));
                                                     frame::entityTable(rt, cur(rt));
                                                   }
                                                   return Value();
                                                 })));
  };
  // A view steps by PgDn and PgUp or their zones; F10 runs the form's user
  // operations and shows the article again.
  e.viewKey = [](Runtime& rt, const frame::Window& form, bool stepping) {
    // F10 is served inside the loop, so the caller receives only the keys that leave or step the
    // view.
    for (;;) {
      const int k = shell::ops::readVwk(rt, form.value(), stepping ? Value::logical(true) : Value());
      if (k != con::key::F10) return k;
      frame::entityViewAction(rt, cur(rt), form, [&rt] { shell::ops::xExecieF10(rt, "A", "nomm", Value()); });
    }
  };
  // readEquivalent comes first because it takes the table's current row as the article to leave
  // out of the search; the lookups after it go to other tables.
  e.afterRead = [](Runtime& rt) {
    readEquivalent(rt);
    readGroup(rt);
    readUnit(rt);
    readRate(rt);
    frame::entityTable(rt, cur(rt));
  };
  // The user command "VNOMM" may refuse the form's values.
  e.accept = [](Runtime& rt) {
    NommState& s = nstate(rt);
    // The command is looked for once and the answer kept for the rest of the run.
    if (s.hook < 0) s.hook = scripts::gcmdListed(rt, "VNOMM") ? 1 : 0;
    if (!s.hook) return true;
    Runtime::PrivateFrame privates(rt);
    // The script answers through this private variable. It is preset to true, so a script that
    // never touches it accepts the form; a failed run or an answer that is not logical refuses it.
    rt.declarePrivate("XRETURN", Value::logical(true));
    const bool ok = scripts::gcmdExec(rt, "VNOMM");
    Value x = rt.getVarOr("XRETURN");
    frame::entityTable(rt, cur(rt));
    return ok && x.isLogical() && x.asBool();
  };
  e.related = {{"grm", [](Runtime& rt) { return nommBuf(rt).str("GRUPA"); }, "GRM_NB_UPD"}};
  // The whole table is locked when another article's group may change.
  e.lockWhole = [](Runtime& rt, char op) {
    dbf::Table& t = frame::entityTable(rt, cur(rt));
    // While adding, the table's current row is not the article being written, so its group says
    // nothing and is ignored.
    const bool stored = op != 'A' && !xb::alltrim(frame::fieldText(t, "COD_ECH")).empty();
    if (op == 'D') return stored;
    const std::string equivalent(xb::rtrim(nommBuf(rt).str("ART_ECH")));
    // True when the article has or joins a group, or names an equivalent that has none yet. An
    // article without a group that shows its own code needs no lock on the whole table.
    const bool named = !nommBuf(rt).trimmed("COD_ECH").empty() ||
                       (!equivalent.empty() && equivalent != std::string(xb::rtrim(nommBuf(rt).str("COD"))));
    return stored || named;
  };
  // The equivalent article must be as the form found it.
  e.relCheck = [](Runtime& rt) {
    const int rec = frame::intOf(rt.getVarOr("NOMMR_RECNO"));
    const std::string equivalent(xb::rtrim(nommBuf(rt).str("ART_ECH")));
    // Nothing to check when no other article was found or chosen. Otherwise a row that has been
    // deleted, or whose version has moved since the form read it, makes the check fail.
    if (rec <= 0 || equivalent.empty() || equivalent == std::string(xb::rtrim(nommBuf(rt).str("COD")))) return true;
    dbf::Table& t = frame::entityTable(rt, cur(rt));
    const uint32_t here = t.recno();
    t.goTo(uint32_t(rec));
    const bool same = !t.eof() && !t.deleted() &&
                      int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))) == frame::intOf(rt.getVarOr("NOMMR_NB_UPD"));
    t.goTo(here);
    return same;
  };
  // A new group number is taken under the lock, before anything is written;
  // when the numbers have run out only a renumbering helps.
  e.saveCheckEnds = true;
  e.saveCheck = [](Runtime& rt) {
    // Cleared first, so that a number taken for an earlier save cannot reach nommWrech again.
    nommBuf(rt).put("NEWECH", str(""));
    const std::string equivalent(xb::rtrim(nommBuf(rt).str("ART_ECH")));
    // A number is needed only when another article is named and neither has a group; a group taken
    // over by the equivalent's validator is kept.
    if (equivalent.empty() || equivalent == std::string(xb::rtrim(nommBuf(rt).str("COD"))) ||
        !nommBuf(rt).trimmed("COD_ECH").empty())
      return std::string();
    // The highest number in use plus one: after 41 comes 42. The empty answer means the next
    // number no longer fits the field, and the text returned stops the save.
    const std::string n = nextGroupNumber(rt);
    if (n.empty()) return std::string("Executati Reordonare coduri echivalente din zDOLMU !");
    nommBuf(rt).put("NEWECH", str(n));
    return std::string();
  };
  // Has to run before the record is written: nommWrech finds out whether the article leaves its
  // group by comparing the group still stored with the one in the buffer.
  e.beforeWrite = [](Runtime& rt, char op) { nommWrech(rt, op); };
  frame::EntityReference lots{"lotm", "Loturi de intrare/stoc", "loturi de intrare/stoc", 3};
  // The code is padded to 15 here and in the comparison below, because CODMAT is compared at full
  // length and a trimmed code would match nothing shorter than the field.
  lots.key = [](Runtime& rt) { return frame::padded(nommBuf(rt).str("COD"), 15); };
  lots.orderKey = "CODMAT";
  lots.matches = [](Runtime& rt, dbf::Table& t) {
    return frame::fieldText(t, "CODMAT") == frame::padded(nommBuf(rt).str("COD"), 15);
  };
  e.references = {lots};
}

// Builds all views on first use. If the table is not open by then, the width taken is the default
// 12, and fitNommForm corrects the views later.
NommState& built(Runtime& rt) {
  NommState& s = nstate(rt);
  if (!s.built) {
    s.built = true;
    s.currencyWidth = currencyWidth(rt);
    for (int v = 1; v <= kViews; ++v) build(rt, s.views[v - 1], v);
  }
  return s;
}

}  // namespace

// Views and commands of the catalogue window are added by its open routine.
frame::Entity& nommEntityOf(Runtime& rt, int view) {
  NommState& s = built(rt);
  // A view of 0 or less means the current one; anything above the last is clamped, so 15 gives
  // view 12. The reference leads to the shared descriptor, and a change made through it lasts.
  return s.views[std::clamp(view <= 0 ? s.view : view, 1, kViews) - 1];
}

const frame::Entity& nommEntity(Runtime& rt, int view) { return nommEntityOf(rt, view); }

void fitNommForm(Runtime& rt) {
  NommState& s = built(rt);
  // With the table closed the width would only be the default, so the views stay as they are. The
  // same width needs no new build either.
  if (!frame::areaOf(rt, "nomm") || currencyWidth(rt) == s.currencyWidth) return;
  s.currencyWidth = currencyWidth(rt);
  // Replaces the fields of every view. It must not run during nommAdd, which holds pointers to
  // them until the add is over.
  for (int v = 1; v <= kViews; ++v) build(rt, s.views[v - 1], v);
}

int nommView(Runtime& rt) { return built(rt).view; }
// Unlike nommEntityOf, 0 does not mean the current view here: it is clamped to view 1.
void setNommView(Runtime& rt, int view) { built(rt).view = std::clamp(view, 1, kViews); }

void nommInit(Runtime& rt, bool copy) { frame::entityInit(rt, nommEntity(rt), copy); }
void nommRead(Runtime& rt) { frame::entityRead(rt, nommEntity(rt)); }
void nommWrite(Runtime& rt) { frame::entityWrite(rt, nommEntity(rt)); }

void nommViewOp(Runtime& rt) { frame::entityView(rt, nommEntity(rt)); }
bool nommEdit(Runtime& rt) { return frame::entityEdit(rt, nommEntity(rt)); }
bool nommDelete(Runtime& rt) { return frame::entityDelete(rt, nommEntity(rt)); }

bool nommAdd(Runtime& rt, bool copy) {
  // A copy leaves the descriptive fields merely editable; a new article must pass them.
  frame::Entity& e = nommEntityOf(rt, 0);
  // Remembers which statuses to put back, since the descriptor belongs to the shared state and
  // serves the next forms too.
  std::vector<std::pair<frame::EntityField*, char>> changed;
  for (frame::EntityField& f : e.fields)
    if (f.statuses.size() == 4 && f.statuses[2] == '1' && xb::upper(f.name) != "COD") {
      // The third character is the one changed for a copy: 4314 becomes 4334. The original is
      // recorded before the change, and for a new article the statuses stay as built.
      changed.push_back({&f, f.statuses[2]});
      if (copy) f.statuses[2] = '3';
    }
  // Restores in its destructor, so the statuses come back on every way out, an exception included.
  // It is declared after the list it refers to and is therefore destroyed before it.
  struct Restore {
    std::vector<std::pair<frame::EntityField*, char>>& v;
    ~Restore() {
      for (auto& [f, c] : v) f->statuses[2] = c;
    }
  } restore{changed};
  return frame::entityAdd(rt, e, copy);
}

}  // namespace goods
