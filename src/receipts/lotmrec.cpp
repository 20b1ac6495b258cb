// The lot form: header rows, the price build-up of the lot's type, VAT and
// sale price, and the rest; its prices wired into the price network.
#include "receipts/lotmrec.h"

#include <map>
#include <memory>
#include <set>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "partners/csch.h"
#include "partners/stockplaces.h"
#include "scripts/gcmd.h"
#include "typescreens/screens.h"
#include "receipts/lotmlib.h"
#include "receipts/tran/tranrec.h"
#include "receipts/xr.h"
#include "shell/access.h"
#include "shell/docs/docs.h"
#include "shell/period.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::num;
using frame::str;
using N = PriceNode;

using frame::tableOf;

// The buffer variable of each node of the price network.
const char* nodeVar(N n) {
  // Fixes which memvar holds each node. Some pairs differ in name: VALLEI is kept in LOTM_VACH and
  // CHELT_PCT in LOTM_ADCACH. lotPricesFromBuffer and lotPricesToBuffer run over all kPriceNodes
  // through this switch, so a node added to the network needs a case here as well.
  switch (n) {
    case N::PACHDOL: return "LOTM_PACHDOL";
    case N::PACH: return "LOTM_PACH";
    case N::VALDOL: return "LOTM_VALDOL";
    case N::VALLEI: return "LOTM_VACH";
    case N::INVAMA_PCT: return "LOTM_INVAMA";
    case N::PINVAMA: return "LOTM_PINVAMA";
    case N::VAMA_PCT: return "LOTM_VAMA";
    case N::PVAMA: return "LOTM_PVAMA";
    case N::ACCR_PCT: return "LOTM_ACCR";
    case N::PACCR: return "LOTM_PACCR";
    case N::TAXE_PCT: return "LOTM_TAXE";
    case N::PTAXE: return "LOTM_PTAXE";
    case N::CHELT_PCT: return "LOTM_ADCACH";
    case N::PCHELT: return "LOTM_PCHELT";
    case N::VCHELT: return "LOTM_VCHELT";
    case N::PINR: return "LOTM_PINR";
    case N::MARKUP_PCT: return "LOTM_ADCVIN";
    case N::MARKUP: return "LOTM_PADVIN";
    case N::PLIV: return "LOTM_PLIV";
    case N::VTVA: return "LOTM_VTVA";
    case N::PVIN: return "LOTM_PVIN";
    case N::PACC: return "LOTM_PACC";
    default: return "";
  }
}

// Handed to the entity as its extra variables. On adding, lotmInit gives 0 to nearly all of those
// still without a text, number or date, and then sets some text ones, so a text variable added
// here needs a line there too.
const std::vector<std::string> kFormVars = {
    "LOTM_MONACH", "LOTM_DATAINT", "LOTM_UM",     "LOTM_FCVLEI", "LOTM_VACH",   "LOTM_VALDOL",  "LOTM_INVAMA",
    "LOTM_VAMA",   "LOTM_ACCR",    "LOTM_TAXE",   "LOTM_ADCACH", "LOTM_VCHELT", "LOTM_ADCVIN",  "LOTM_PADVIN",
    "LOTM_TVA",    "LOTM_VTVA",    "LOTM_PNOM",   "LOTM_PNOMA",  "LOTM_ACC",    "LOTM_PACC",    "LOTM_STOCF",
    "LOTM_VERR",   "LOTM_CS",      "NOMM_DENUM",  "NOMM_NB_UPD", "GEST_DENUM",  "GEST_NB_UPD",  "UM_DENUM",
    "UM_NB_UPD",   "CENTL_DENUM",  "LOTM_TRAN_NB_UPD", "LOTM_TRAN_STARE", "LOTM_FLAGS", "LOTM_FROMBROWSE"};

// The receipt the lots belong to: its record current in tran.
struct Receipt {
  bool found = false;
  std::string number, location, state, currency;
  int64_t date = 0;
  double rate = 0;
  int version = 0;
};
// Relies on tran standing on the lots' receipt; nothing is sought here. At end of file or on a
// deleted record the result has empty values, and only found tells it apart from a real receipt.
Receipt currentReceipt(Runtime& rt) {
  Receipt r;
  dbf::Table* t = tableOf(rt, "tran");
  if (!t || t->eof() || t->deleted()) return r;
  frame::Fields f{*t};
  r.found = true;
  r.number = f.str("NRTRAN");
  r.location = f.str("GEST");
  r.state = f.str("STARE");
  r.currency = f.str("MONEDA");
  r.date = f.date("DATAINT");
  r.rate = partners::cschCalcul(f.num("VALDOL"), f.num("VAL"));
  r.version = int(f.num("NB_UPD"));
  return r;
}

// Looks at the state readReceipt put into the buffer, not at the record, so the editing rules stay
// the same while the form is open.
bool validated(Runtime& rt) { return frame::varText(rt, "LOTM_TRAN_STARE").find('V') != std::string::npos; }
std::string flags(Runtime& rt) { return frame::varText(rt, "LOTM_FLAGS"); }
bool flag(Runtime& rt, char c) { return flags(rt).find(c) != std::string::npos; }

// The article's derived values into the buffer (blank and 0 when missing).
void loadArticle(Runtime& rt, const std::string& code) {
  std::string name;
  int version = 0;
  const bool found = goods::vfNomm(rt, code, &name, &version);
  dbf::Table* n = tableOf(rt, "nomm");
  const bool on = found && n && !n->eof();
  frame::Fields g{*n};
  rt.setVar("NOMM_DENUM", str(on ? g.str("DENUM") : std::string(30, ' ')));
  rt.setVar("NOMM_NB_UPD", num(version));
  rt.setVar("LOTM_UM", str(on ? g.str("UM") : std::string(3, ' ')));
  rt.setVar("LOTM_ACC", num(on ? g.num("ACZ") : 0));
  rt.setVar("LOTM_PNOM", num(on ? g.num("PVIN") : 0));
  rt.setVar("LOTM_PNOMA", num(on ? g.num("PVINA") : 0));
  const Value day = rt.getVarOr("LOTM_DATAINT");
  // The VAT rate depends on the stock type and the receipt's date, so LOTM_TIPGEST and
  // LOTM_DATAINT have to be in the buffer before this is called.
  rt.setVar("LOTM_TVA", num(on ? lotVatRate(rt, frame::varText(rt, "LOTM_TIPGEST"), day.isDate() ? day.asDate() : 0) : 0));
}

// Which node caused the refresh under way of each node of the form.
struct LotFormState {
  // A node without an entry has not been touched since the form was wired, and its field shows the
  // price as read. kTyped stands for the user; any other value is the node whose change spread
  // here.
  std::map<N, N> cause;
  std::set<N> refreshed;  // recomputed, their check not yet run: not typed
};
LotFormState& formState(Runtime& rt) { return rt.state<LotFormState>(); }

// The price network on the form: each price field recomputes by its formula
// when refreshed and refreshes the dependants the network names for the cause.
void wirePrices(Runtime& rt, frame::Window& form) {
  std::map<std::string, Value> items;
  for (const Value& item : frame::itemsOf(form.items()))
    if (con::GetPtr g = con::getOf(item)) items[xb::upper(g->name)] = item;
  // The items are found by variable name, so a price that the form of this type does not show has
  // none and is left out of the wiring, though its node still travels with the others through the
  // buffer.
  auto itemOf = [items](N n) -> Value {
    auto it = items.find(nodeVar(n));
    return it == items.end() ? Value() : it->second;
  };
  // The state belongs to the runtime and outlives a form. A cause left from the previous lot would
  // make the first drawing recompute stored prices.
  formState(rt).cause.clear();
  formState(rt).refreshed.clear();
  for (int i = 0; i < kPriceNodes; ++i) {
    const N n = N(i);
    Value item = itemOf(n);
    con::GetPtr g = con::getOf(item);
    if (!g) continue;
    // Runs when the field is refreshed. The whole price set is taken from the buffer, node n
    // recomputed by the formula that fits its cause, and the set written back, so the next
    // dependant in the chain works from the new value.
    g->setCargoAt(con::cargoItem::Initial, frame::nativeBlock(rt, [n](Runtime& rt) {
                    auto& c = formState(rt).cause;
                    // Drawn with the form, a price is the lot's as read: only a change recomputes it.
                    if (!c.count(n)) return rt.getVar(nodeVar(n));
                    LotPrices p = lotPricesFromBuffer(rt);
                    recomputePrice(p, n, c[n]);
                    lotPricesToBuffer(rt, p);
                    // Leaves a mark for the field's check below, which would otherwise take the
                    // recomputed value for a typed one and start again from it.
                    formState(rt).refreshed.insert(n);
                    return rt.getVar(nodeVar(n));
                  }));
    Value deps = Value::newArray();
    // Two steps: possibleDependents gives the fields that may follow n, fixed at wiring time; at
    // run time priceDependents picks those that follow for the present cause. A dependant not
    // picked yields nil and is not refreshed.
    for (N d : possibleDependents(n)) {
      Value di = itemOf(d);
      if (!con::getOf(di)) continue;
      deps.arrayPtr()->items.push_back(frame::nativeBlock(rt, [n, d, di](Runtime& rt) -> Value {
        LotPrices p = lotPricesFromBuffer(rt);
        auto& c = formState(rt).cause;
        for (N x : priceDependents(p, n, c.count(n) ? c[n] : kTyped))
          if (x == d) {
            // The cause is recorded before the item is handed back, because the item's refresh
            // reads it to choose the formula.
            c[d] = n;
            return di;
          }
        return Value();
      }));
    }
    if (Value mark = items.count("LOTM_VERR") ? items["LOTM_VERR"] : Value();
        con::getOf(mark) && (n == N::PLIV || n == N::PVIN || n == N::MARKUP_PCT))
      deps.arrayPtr()->items.push_back(frame::nativeBlock(rt, [mark](Runtime&) { return mark; }));
    g->setCargoAt(con::cargoItem::Dependents, deps);
    // A typed value is the cause of its dependants' refresh.
    Value before = g->postBlock;
    // The field's earlier check is wrapped, not replaced: it runs after the network has been
    // updated and its answer is the one returned. Without one the value is accepted.
    g->postBlock = frame::nativeBlock(rt, [n, before](Runtime& rt, xb::Args& a) -> Value {
      // The check of a field the network has just recomputed is no typing.
      if (!formState(rt).refreshed.erase(n)) {
        formState(rt).cause[n] = kTyped;
        LotPrices p = lotPricesFromBuffer(rt);
        // The typed value is taken from the check's argument and put into the set itself; anything
        // but a number counts as 0.
        p[n] = a[0].isNumber() ? a[0].asNumber() : 0;
        if (n == N::PLIV && p.type != 'I' && p.type != 'C') p.pini = p[n];
        // Typing one of these prices settles the disagreement; lotPricesToBuffer then blanks the
        // !!! mark.
        if (n == N::MARKUP_PCT || n == N::PLIV || n == N::PVIN) p.disagree = false;
        lotPricesToBuffer(rt, p);
      }
      if (before.isBlock()) return rt.evalBlock(before, {a[0], a[1], a[2]});
      return Value::logical(true);
    });
  }
  // The quantity refreshes the values.
  if (auto it = items.find("LOTM_STOCI"); it != items.end()) {
    Value deps = Value::newArray();
    // These three values are refreshed after the quantity. The cause has to be set, or their
    // fields would count as untouched and show the old values.
    for (N d : {N::VALDOL, N::VALLEI, N::VCHELT})
      if (Value di = itemOf(d); con::getOf(di))
        deps.arrayPtr()->items.push_back(frame::nativeBlock(rt, [d, di](Runtime& rt) {
          formState(rt).cause[d] = kTyped;
          return di;
        }));
    con::getOf(it->second)->setCargoAt(con::cargoItem::Dependents, deps);
  }
}

// Status strings: view, edit, add, delete.
constexpr const char* kEntered = "4314";    // to be entered when adding, editable after
constexpr const char* kKeyLike = "4414";    // article and location
constexpr const char* kOptional = "4334";   // editable when adding and editing
constexpr const char* kShown = "4444";

// An empty name means the field is not one of the table's: it then gets var as both variable and
// id. With a name, var is not used, and the callers pass an empty string for it.
frame::EntityField priceField(const char* var, const char* name, int row, int col, const char* label, int labelCol,
                              const char* picture, const char* statuses, std::function<bool(Runtime&)> when = {}) {
  frame::EntityField f{name, row, col, label, labelCol, picture, statuses};
  if (!*name) {
    f.var = var;
    f.id = var;
  }
  f.when = std::move(when);
  return f;
}

// The rubric of the lots' cost centres.
std::string lotCentreRubric(Runtime& rt) { return frame::padded(shell::docs::getCentru(rt, "CENTRU_LR", false), 12); }

// Prices that a validated receipt keeps.
bool purchaseEditable(Runtime& rt) { return !validated(rt); }
// Delivery and sale prices: fixed on a validated receipt for retail lots.
bool saleEditable(Runtime& rt) { return !validated(rt) || frame::varText(rt, "LOTM_TIPGEST").rfind("MA", 0) != 0; }

// The hook after a change of article or location: the installation's
// command "RLOTM ", looked up once per run.
struct LotHook {
  // -1 stands for not yet asked, 0 for no such command, 1 for present.
  int available = -1;
  std::string article, location;  // as last checked on the form
};
// Called from the checks of both fields, so it compares with the pair last seen: passing through a
// field without a change does not run the command again. formKeys fills the pair when the form
// opens, so the lot's own values do not count as a change.
void articleOrLocationChecked(Runtime& rt) {
  LotHook& h = rt.state<LotHook>();
  const std::string article = frame::varText(rt, "LOTM_CODMAT"), location = frame::varText(rt, "LOTM_GEST");
  if (article == h.article && location == h.location) return;
  h.article = article;
  h.location = location;
  if (h.available < 0) h.available = scripts::gcmdAvailable(rt, "RLOTM ") ? 1 : 0;
  if (h.available) scripts::gcmdExec(rt, "RLOTM ");
}

// The stock account of the lot's location and group into the buffer.
bool takeStockAccount(Runtime& rt, char type, const std::string& group) {
  // On refusal the field is refused with the lookup's own text, and the type and account already
  // in the buffer stay.
  StockAccount acc;
  std::string refusal;
  if (!getTipCont(rt, frame::varText(rt, "LOTM_GEST"), group, type, &acc, &refusal)) return frame::refuseField(rt, refusal);
  rt.setVar("LOTM_TIPGEST", str(acc.type));
  rt.setVar("LOTM_CONT", str(acc.account));
  return true;
}

// The article's group when the code in the buffer names one.
bool articleGroup(Runtime& rt, std::string* group) {
  if (!goods::vfNomm(rt, frame::varText(rt, "LOTM_CODMAT"), nullptr, nullptr)) return false;
  dbf::Table* n = tableOf(rt, "nomm");
  *group = n && !n->eof() ? frame::Fields{*n}.str("GRUPA") : std::string();
  return true;
}

// enterLocation: a lot added to a receipt without a location, whose own
// location is entered on the form.
void describeLot(Runtime& rt, frame::Entity& e, char type, bool adding, bool enterLocation, bool expenses,
                 bool lotCentre) {
  // Runs once for each key of lotEntityOf and its result is kept. The parameters may therefore
  // shape rows and labels, but anything that changes from lot to lot, such as state, flags or
  // location, must be read from the buffer inside the lambdas. A value captured here would hold
  // for later lots too.
  e.alias = "lotm";
  e.prefix = "LOTM";
  e.name = "Lot";
  e.existing = "EXISTENT";
  e.title = "LOT DE INTRARE/STOC";
  e.caption = "Loturi de intrare/stoc";
  e.logText = "Loturi de intrare/stoc";
  e.tables = {"nomm", "tran", "um", "grm", "gest", "cnts", "dict", "csch", "icm"};
  e.extraVars = kFormVars;
  e.formWidth = 80;
  e.formHeight = 22;
  e.askSave = false;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  // Receipt, article, location: the order in which vfLotm is given its key in the checks below.
  // The reference to facr is built article, location, receipt instead.
  e.bufferKey = [](Runtime& rt) {
    return frame::varText(rt, "LOTM_NRTRAN") + frame::varText(rt, "LOTM_CODMAT") + frame::varText(rt, "LOTM_GEST");
  };
  // The receipt record: locked at each save and unchanged since it was read.
  e.related = {{"tran", [](Runtime& rt) { return frame::varText(rt, "LOTM_NRTRAN"); }, "LOTM_TRAN_NB_UPD",
                [](Runtime& rt) { return !rt.getVarOr("LOTM_FROMBROWSE").isLogical() || !rt.getVar("LOTM_FROMBROWSE").asBool(); }}};
  e.references = {{"facr", "Loturi de iesire", "Loturi de iesire", 2,
                   [](Runtime& rt) { return frame::varText(rt, "LOTM_CODMAT") + frame::varText(rt, "LOTM_GEST") + frame::varText(rt, "LOTM_NRTRAN"); },
                   {},
                   ""}};
  // Works out the prices that follow from the stored ones, then the remaining stock: 10 in and 4
  // out give LOTM_STOCF 6.
  e.afterRead = [](Runtime& rt) {
    LotPrices p = lotPricesFromBuffer(rt);
    derivePrices(p);
    lotPricesToBuffer(rt, p);
    rt.setVar("LOTM_STOCF", num(xb::roundHalfAway(frame::varNumber(rt, "LOTM_STOCI") - frame::varNumber(rt, "LOTM_IESIRI"), 3)));
  };

  const bool bought = type == 'I' || type == 'C';
  std::vector<frame::EntityField>& f = e.fields;
  auto say = [](int row, int col, const char* text) { return frame::EntityField{"", row, col, text, col}; };
  // Header rows: the location shown above the article, or entered below it.
  const int codeRow = enterLocation ? 0 : 1, packRow = codeRow + 1, locationRow = enterLocation ? 2 : 0;
  frame::EntityField code = priceField("", "CODMAT", codeRow, 14, "Cod articol:", 1, "@!", kKeyLike);
  code.f1 = [](Runtime& rt) { goods::hlpNomm(rt, Value(), Value(), Value(), Value::logical(true), ""); };
  // The article and duplicate tests come first and change no lot values. Then the account is
  // taken, since it sets LOTM_TIPGEST, which loadArticle needs for the VAT rate; the derived
  // values follow, and the installation's command comes last and finds them in the buffer.
  code.valid = [type](Runtime& rt, const Value& v) {
    const std::string c = v.isString() ? v.asString() : std::string();
    std::string name;
    if (!goods::vfNomm(rt, c, &name, nullptr)) return frame::refuseField(rt, "Articol INEXISTENT !");
    if (vfLotm(rt, frame::varText(rt, "LOTM_NRTRAN") + c + frame::varText(rt, "LOTM_GEST")))
      return frame::refuseField(rt, "Lot EXISTENT !");
    dbf::Table* n = tableOf(rt, "nomm");
    const std::string group = n ? frame::Fields{*n}.str("GRUPA") : std::string();
    // With no location yet there is no account to look up; the location's own check does it later.
    if (!xb::alltrim(frame::varText(rt, "LOTM_GEST")).empty() && !takeStockAccount(rt, type, group)) return false;
    rt.setVar("LOTM_GRUPA", str(group));
    loadArticle(rt, c);
    // An import starts from the catalogue's customs duty and excise rates, which are taken again
    // whenever the article passes this check.
    if (type == 'I' && n) {
      rt.setVar("LOTM_VAMA", num(frame::Fields{*n}.num("VAMA")));
      rt.setVar("LOTM_ACCR", num(frame::Fields{*n}.num("ACZ")));
    }
    articleOrLocationChecked(rt);
    return true;
  };
  code.dependents = {"NOMM_DENUM", "LOTM_UM", "LOTM_TVA", "LOTM_PNOM", "LOTM_PNOMA", "LOTM_VAMA", "LOTM_ACCR", "LOTM_ACC"};
  f.push_back(code);
  f.push_back(priceField("NOMM_DENUM", "", codeRow, 32, "- ", 30, "", kShown));
  if (type != 'S') {
    f.push_back(priceField("", "UMAMB", packRow, 13, "Ambalat in:", 1, "@!", "4334",
                           [](Runtime& rt) { return flag(rt, 'u'); }));
    f.push_back(priceField("", "FCTCV", packRow, 19, "=", 17, "999999.999", "4334",
                           [](Runtime& rt) { return flag(rt, 'u'); }));
  }
  if (enterLocation) {
    frame::EntityField location = priceField("", "GEST", locationRow, 12, "Gestiunea:", 1, "@!", kKeyLike);
    location.f1 = [](Runtime& rt) {
      std::string group;
      articleGroup(rt, &group);
      typescreens::hlpCnts(rt, Value(), Value(), Value(), Value::logical(true), frame::varText(rt, "LOTM_GEST"), group);
    };
    // Mirrors the article's check for the other half of the lot's key. Without a valid article
    // articleGroup gives false, the account is left alone and the article's check takes it, so
    // either field may be filled in first.
    location.valid = [type](Runtime& rt, const Value&) {
      std::string name;
      if (!partners::vfGest(rt, frame::varText(rt, "LOTM_GEST"), &name)) return frame::refuseField(rt, "Gestiune INEXISTENTA !");
      rt.setVar("GEST_DENUM", str(name));
      if (vfLotm(rt, frame::varText(rt, "LOTM_NRTRAN") + frame::varText(rt, "LOTM_CODMAT") + frame::varText(rt, "LOTM_GEST")))
        return frame::refuseField(rt, "Lot EXISTENT !");
      std::string group;
      if (articleGroup(rt, &group) && !takeStockAccount(rt, type, group)) return false;
      articleOrLocationChecked(rt);
      return true;
    };
    location.dependents = {"GEST_DENUM"};
    f.push_back(location);
  } else {
    f.push_back(priceField("", "GEST", locationRow, 12, "Gestiunea:", 1, "@!", kShown));
  }
  // The location's name in the 26 columns before the receipt's number.
  frame::EntityField locationName = priceField("GEST_DENUM", "", locationRow, 18, "", 1, "", kShown);
  locationName.shown = [](Runtime& rt) { return str(frame::padded(frame::varText(rt, "GEST_DENUM"), 26).substr(0, 26)); };
  f.push_back(locationName);
  f.push_back(priceField("", "NRTRAN", locationRow, 56, "Nr.recep:", 46, "", kShown));
  f.push_back(priceField("LOTM_DATAINT", "", locationRow, 67, "din", 63, "", kShown));
  f.push_back(priceField("LOTM_UM", "", 3, 5, "UM:", 1, "", kShown));
  frame::EntityField qty = priceField("", "STOCI", 3, 18, "Intrat:", 10, "99999999.999", kEntered, purchaseEditable);
  f.push_back(qty);
  // A lot being added has nothing out yet.
  if (!adding) {
    f.push_back(priceField("", "IESIRI", 3, 40, "Iesit:", 33, "99999999.999", kShown));
    f.push_back(priceField("LOTM_STOCF", "", 3, 60, "Stoc:", 54, "99999999.999", kShown));
  }

  // The build-up of the type.
  int row = 5;
  // row is raised after a line is placed, so the rows below shift with the type. For a type C lot
  // with expenses the purchase price stands on row 5, the expenses on 6, the registration price on
  // 7, the delivery price on 10, the VAT on 11, the sale price on 12 and the expiry on 14.
  const char* money = "999999999.99";
  // An import takes five rows: the purchase price in currency times the rate, then customs price,
  // duty, excise and non-deductible VAT, each as a percentage and its amount. Of these four
  // amounts only the customs price can be typed; the others are shown.
  if (type == 'I') {
    f.push_back(say(4, 1, "Pret la receptie:"));
    f.push_back(say(4, 50, "Valoare:"));
    f.push_back(priceField("", "PACHDOL", row, 1, "", 1, "9999999.9999", kEntered, purchaseEditable));
    f.push_back(priceField("LOTM_MONACH", "", row, 14, "", 1, "", kShown));
    f.push_back(priceField("LOTM_FCVLEI", "", row, 20, "x", 18, "99.999999", kShown));
    f.push_back(priceField("", "PACH", row, 32, "=", 30, money, kOptional, purchaseEditable));
    f.push_back(priceField("LOTM_VALDOL", "", row, 50, "", 1, money, kShown));
    f.push_back(priceField("LOTM_MONACH", "", row, 63, "", 1, "", kShown));
    ++row;
    f.push_back(priceField("LOTM_INVAMA", "", row, 22, "VAMA: Pret in vama:", 1, "999.99", kOptional, purchaseEditable));
    f.push_back(priceField("", "PINVAMA", row, 34, "%  =", 29, money, kOptional, purchaseEditable));
    ++row;
    f.push_back(priceField("LOTM_VAMA", "", row, 22, "      Taxe vamale:", 1, "999.99", kOptional, purchaseEditable));
    f.push_back(priceField("", "PVAMA", row, 34, "%  =", 29, money, kShown));
    ++row;
    f.push_back(priceField("LOTM_ACCR", "", row, 22, "      Accize:", 1, "999.99", kOptional, purchaseEditable));
    f.push_back(priceField("", "PACCR", row, 34, "%  =", 29, money, kShown));
    ++row;
    f.push_back(priceField("LOTM_TAXE", "", row, 22, "      TVA nededuct:", 1, "999.99", kOptional, purchaseEditable));
    f.push_back(priceField("", "PTAXE", row, 34, "%  =", 29, money, kShown));
    ++row;
  } else if (type == 'C') {
    f.push_back(say(4, 1, "Pret la receptie:"));
    f.push_back(say(4, 50, "Valoare:"));
    f.push_back(priceField("", "PACH", row, 34, "Pret cumparare", 1, money, kEntered, purchaseEditable));
    f.push_back(priceField("LOTM_VACH", "", row, 50, "", 1, money, kShown));
    ++row;
  } else {
    f.push_back(say(4, 1, type == 'P' ? "Cost complet / Pret complet prestabilit:" : ""));
    f.push_back(say(4, 50, "Valoare:"));
    f.push_back(priceField("", "PACH", row, 34, type == 'P' ? "Cost/pret de productie" : "Cost / Pret prestabilit", 1,
                           money, kEntered, purchaseEditable));
    f.push_back(priceField("LOTM_VACH", "", row, 50, "", 1, money, kShown));
    ++row;
  }
  if (type == 'P') {
    f.push_back(priceField("", "PCHELT", row, 34, "Cost/pret de desfacere", 1, money, kOptional, purchaseEditable));
    ++row;
  } else if (bought && expenses) {
    // The expenses row only for a template with an expenses part.
    f.push_back(say(row, 1, "Cheltuieli"));
    if (type == 'C')
      f.push_back(priceField("LOTM_ADCACH", "", row, 22, "", 1, "999.99", kOptional, purchaseEditable));
    f.push_back(priceField("", "PCHELT", row, 34, type == 'C' ? "%  =" : "", 29, money, kOptional, purchaseEditable));
    f.push_back(priceField("LOTM_VCHELT", "", row, 50, "", 1, money, kShown));
    ++row;
  }
  f.push_back(priceField("", "PINR", row, 34, "Pret de inregistrare", 1, money, kShown));
  ++row;
  f.push_back(priceField("LOTM_PNOM", "", row, 34, "Pret nomenclator:", 1, money, kShown));
  ++row;
  // Markup, delivery and sale price share one rule, saleEditable, so they open and close for
  // typing together.
  f.push_back(priceField("LOTM_ADCVIN", "", row, 22,
                         bought ? "Adaos comercial:" : type == 'P' ? "Marja producator:" : "Marja executant:", 1, "999",
                         kOptional, saleEditable));
  f.push_back(priceField("LOTM_PADVIN", "", row, 34, "%  =", 29, money, kShown));
  ++row;
  f.push_back(priceField("", "PLIV", row, 34,
                         bought           ? (type == 'I' ? "Pret de livrare (=importator)" : "Pret de livrare")
                         : type == 'P'    ? "Pret de livrare (=producator)"
                                          : "Pret livrare (=tarif executant)",
                         1, money, kOptional, saleEditable));
  ++row;
  if (type == 'P') {
    f.push_back(priceField("LOTM_ACC", "", row, 22, "Din care accize:", 1, "999", kShown));
    f.push_back(priceField("LOTM_PACC", "", row, 34, "%  =", 29, money, kShown));
    ++row;
  }
  f.push_back(priceField("LOTM_TVA", "", row, 22, "T.V.A.:", 1, "999", kShown));
  f.push_back(priceField("LOTM_VTVA", "", row, 34, "%  =", 29, money, kShown));
  ++row;
  // The mark stands just before the sale price: !!! when the two prices disagree, blanks
  // otherwise.
  f.push_back(priceField("LOTM_VERR", "", row, 17, "Pret de vinzare", 1, "XXX", kShown));
  f.push_back(priceField("", "PVIN", row, 34, "", 1, money, kOptional, saleEditable));
  f.push_back(priceField("LOTM_PNOMA", "", row, 50, "", 1, money, kShown));
  ++row;
  f.push_back(priceField("", "CIST", row, 34, "Cistig realizat/lot", 1, money, kShown));
  ++row;
  // Expiry and notes: with the flag, or when the lot is changed from the lots browse.
  auto notesEditable = [](Runtime& rt) {
    const Value b = rt.getVarOr("LOTM_FROMBROWSE");
    return flag(rt, 'o') || (b.isLogical() && b.asBool());
  };
  f.push_back(priceField("", "DATAEXP", row, 16, "Data expirare:", 1, "", "4334", notesEditable));
  f.push_back(priceField("", "OBS", row, 40, "Observatii:", 28, "", "4334", notesEditable));
  ++row;
  if (lotCentre) {
    // The archived period keeps the centres its postings were made with.
    frame::EntityField centre = priceField("", "CENTLOT", row, 14, "Centru lot:", 1, "@!", "4334", [](Runtime& rt) {
      const Value day = rt.getVarOr("LOTM_DATAINT");
      const Value archived = shell::lPerArhiva(rt, day.isDate() ? day.asDate() : 0);
      return !(archived.isLogical() && archived.asBool());
    });
    // A term of the lots' centre rubric; its list opens on the centre last chosen.
    centre.valid = [](Runtime& rt, const Value& v) {
      return centreTermValid(rt, lotCentreRubric(rt), v.isString() ? v.asString() : std::string());
    };
    centre.f1 = [](Runtime& rt) { centreTermList(rt, lotCentreRubric(rt), frame::varText(rt, "LOTM_CENTLOT")); };
    centre.dependents = {"LOTM_CENTDEN"};
    f.push_back(centre);
    frame::EntityField centreName = priceField("LOTM_CENTDEN", "", row, 26, "", 1, "", kShown);
    centreName.shown = [](Runtime& rt) {
      const std::string name = centreTermName(rt, lotCentreRubric(rt), frame::varText(rt, "LOTM_CENTLOT"));
      return str(frame::padded(name.empty() ? "" : "--> " + name, 44));
    };
    f.push_back(centreName);
  }
  // Replaces the height set above, now that the rows are known. The type C lot with expenses ends
  // with row at 15, so the form is 19 high and the supplementary fields begin on row 16.
  e.formHeight = row + 4;
  // The installation's fields after the lot's own, with the flag "p".
  e.supplementary.row = row + 1;
  e.supplementary.shown = [](Runtime& rt, char) { return flag(rt, 'p'); };
  // Runs for each form opened, since the wiring belongs to the form's own items while the
  // description is shared between forms.
  e.formKeys = [](Runtime& rt, frame::Window& form, char) {
    rt.state<LotHook>().article = frame::varText(rt, "LOTM_CODMAT");
    rt.state<LotHook>().location = frame::varText(rt, "LOTM_GEST");
    wirePrices(rt, form);
  };
  // No lot is added without its location and, but for services, its stock account.
  e.accept = [type, enterLocation](Runtime& rt) {
    if (frame::varText(rt, "X_OPER") != "A") return true;
    const bool noLocation = xb::alltrim(frame::varText(rt, "LOTM_GEST")).empty();
    if (noLocation)
      frame::showError(rt, "Gestiune INEXISTENTA !");
    else if (type != 'S' && xb::alltrim(frame::varText(rt, "LOTM_CONT")).empty())
      frame::showError(rt, noStockAccountText(frame::varText(rt, "LOTM_GEST"), frame::varText(rt, "LOTM_GRUPA")));
    else
      return true;
    // The cursor goes back to the field whose check supplies what is missing: the location where
    // it is entered, otherwise the article.
    frame::resumeAt(rt, enterLocation ? "GEST" : "CODMAT");
    return false;
  };
}

// The lot forms described so far, by type, form (0 a lot kept, 1 a lot
// added, 2 added with its own location) and the template letters that add
// rows ("H" expenses, "2" the lot's centre). Each stays where it is.
struct LotForms {
  std::map<std::string, std::unique_ptr<frame::Entity>> described;
};

const frame::Entity& lotEntityOf(Runtime& rt, char type, int form) {
  // The template comes from TRAN_FL when the receipt's screen has set it, otherwise from
  // recordTypeFlags. Type C for a lot being added, with expenses and no centre, gives the key C1H
  // followed by a blank.
  const std::string fl = rt.isVariable("TRAN_FL") ? frame::varText(rt, "TRAN_FL") : recordTypeFlags(rt);
  const bool expenses = fl.find('H') != std::string::npos, centre = fl.find('2') != std::string::npos;
  const std::string key = {type, char('0' + form), expenses ? 'H' : ' ', centre ? '2' : ' '};
  std::unique_ptr<frame::Entity>& e = rt.state<LotForms>().described[key];
  // Described on first use. The reference returned stays valid because the map owns the entity by
  // pointer and nothing here removes it.
  if (!e) {
    e = std::make_unique<frame::Entity>();
    describeLot(rt, *e, type, form > 0, form == 2, expenses, centre);
  }
  return *e;
}

// The receipt's reading for the operation: its version, state and template.
bool readReceipt(Runtime& rt) {
  // Needs the LOTM_ variables in place, from an EntityBuffer or from the privates of
  // lotmDeleteAll. With no receipt it returns false and leaves them as they were.
  Receipt r = currentReceipt(rt);
  if (!r.found) return false;
  // The header's buffer, when the receipt's screen holds one, is the version read.
  rt.setVar("LOTM_TRAN_NB_UPD", num(rt.isVariable("TRAN_NB_UPD") ? frame::varNumber(rt, "TRAN_NB_UPD") : r.version));
  rt.setVar("LOTM_TRAN_STARE", str(r.state));
  rt.setVar("LOTM_FLAGS", str(rt.isVariable("TRAN_FL") ? frame::varText(rt, "TRAN_FL") : recordTypeFlags(rt)));
  rt.setVar("LOTM_DATAINT", Value::date(r.date));
  return true;
}

// The receipt is as it was read: not deleted, same version.
bool receiptUnchanged(Runtime& rt) {
  // Compares the record as it is now with the version readReceipt stored, so it has meaning only
  // after that call.
  Receipt r = currentReceipt(rt);
  return r.found && r.version == int(frame::varNumber(rt, "LOTM_TRAN_NB_UPD"));
}

}  // namespace

const frame::Entity& lotEntity(Runtime& rt, char type, bool adding, bool enterLocation) {
  // Letters other than I, P and S are described as C. enterLocation outranks adding: it picks form
  // 2, which is a form for adding as well.
  const char t = std::string("IPS").find(type) != std::string::npos ? type : 'C';
  return lotEntityOf(rt, t, enterLocation ? 2 : adding ? 1 : 0);
}

const frame::Entity& lotEntityFor(Runtime& rt, char op) {
  const Receipt r = currentReceipt(rt);
  // The location is entered on the form only when adding to an existing receipt whose own location
  // is blank. With no receipt found the plain adding form is used.
  return lotEntity(rt, lotTypeFor(rt, op), op == 'A', op == 'A' && r.found && xb::alltrim(r.location).empty());
}

char lotTypeFor(Runtime& rt, char op) {
  // A stored lot goes by its own TIP; the template decides for a lot being added or one with an
  // unknown TIP. Whatever remains unknown becomes C, so the result is one of I, C, P and S.
  if (op != 'A') {
    dbf::Table* l = tableOf(rt, "lotm");
    if (l && !l->eof()) {
      const std::string t = frame::Fields{*l}.str("TIP");
      if (!t.empty() && std::string("ICPS").find(t[0]) != std::string::npos) return t[0];
    }
  }
  const std::string fl = rt.isVariable("TRAN_FL") ? frame::varText(rt, "TRAN_FL") : recordTypeFlags(rt);
  return !fl.empty() && std::string("ICPS").find(fl[0]) != std::string::npos ? fl[0] : 'C';
}

LotPrices lotPricesFromBuffer(Runtime& rt) {
  LotPrices p;
  const std::string t = frame::varText(rt, "LOTM_TIP");
  p.type = t.empty() || t[0] == ' ' ? 'C' : t[0];
  p.rate = frame::varNumber(rt, "LOTM_FCVLEI");
  p.vatRate = frame::varNumber(rt, "LOTM_TVA");
  p.exciseRate = frame::varNumber(rt, "LOTM_ACC");
  p.quantity = frame::varNumber(rt, "LOTM_STOCI");
  p.expenses = flag(rt, 'H');
  p.pini = frame::varNumber(rt, "LOTM_PINI");
  // The mark is where the disagreement is kept between two calls, so the text tested here and the
  // one lotPricesToBuffer writes must be the same.
  p.disagree = frame::varText(rt, "LOTM_VERR") == "!!!";
  for (int i = 0; i < kPriceNodes; ++i) p.v[size_t(i)] = frame::varNumber(rt, nodeVar(N(i)));
  return p;
}

void lotPricesToBuffer(Runtime& rt, const LotPrices& p) {
  for (int i = 0; i < kPriceNodes; ++i) rt.setVar(nodeVar(N(i)), num(p.v[size_t(i)]));
  rt.setVar("LOTM_PINI", num(p.pini));
  rt.setVar("LOTM_VERR", str(p.disagree ? "!!!" : "   "));
}

void lotmInit(Runtime& rt) {
  const frame::Entity& e = lotEntityFor(rt, 'A');
  // entityInit comes first because it sets up the buffer's values, over which the receipt's own
  // location, number, currency and rate are then laid.
  frame::entityInit(rt, e, false);
  Receipt r = currentReceipt(rt);
  const std::string fl = frame::varText(rt, "LOTM_FLAGS");
  const char type = lotTypeFor(rt, 'A');
  rt.setVar("LOTM_GEST", str(r.location));
  rt.setVar("LOTM_NRTRAN", str(r.number));
  rt.setVar("LOTM_TIP", str(std::string(1, type)));
  rt.setVar("LOTM_MONEDA", str(r.currency));
  rt.setVar("LOTM_MONACH", str(r.currency));
  rt.setVar("LOTM_FCVLEI", Value::number(r.rate, 0, 6));
  rt.setVar("LOTM_INVAMA", num(type == 'I' ? 100 : 0));
  // 0 goes into text variables too when they are unset, which is why LOTM_VERR, NOMM_DENUM,
  // LOTM_UM and GEST_DENUM are set to text after this loop. LOTM_CS and LOTM_FROMBROWSE are left
  // out.
  for (const std::string& v : kFormVars)
    if (!rt.getVarOr(v).isString() && !rt.getVarOr(v).isNumber() && !rt.getVarOr(v).isDate() && v != "LOTM_CS" &&
        v != "LOTM_FROMBROWSE")
      rt.setVar(v, num(0));
  rt.setVar("LOTM_VERR", str("   "));
  rt.setVar("NOMM_DENUM", str(std::string(30, ' ')));
  rt.setVar("LOTM_UM", str("   "));
  std::string name;
  if (!xb::alltrim(r.location).empty()) partners::vfGest(rt, r.location, &name);
  rt.setVar("GEST_DENUM", str(name));
  rt.setVar("LOTM_DATAINT", Value::date(r.date));
  (void)fl;
}

void lotmRead(Runtime& rt) {
  const frame::Entity& e = lotEntity(rt, lotTypeFor(rt, 'V'));
  frame::entityRead(rt, e);
  Receipt r = currentReceipt(rt);
  // The receipt's date and rate go in before loadArticle and afterRead, which work from them: the
  // VAT rate is looked up by the date, and the price set carries the rate.
  rt.setVar("LOTM_DATAINT", Value::date(r.date));
  rt.setVar("LOTM_MONACH", str(r.found && !xb::alltrim(r.currency).empty() ? r.currency : frame::varText(rt, "LOTM_MONEDA")));
  // A receipt without a currency has no rate to lend; the lot's own is then worked out from its
  // two purchase prices, and its own MONEDA is shown.
  const double lotRate = partners::cschCalcul(frame::varNumber(rt, "LOTM_PACHDOL"), frame::varNumber(rt, "LOTM_PACH"));
  rt.setVar("LOTM_FCVLEI",
            Value::number(r.found && !xb::alltrim(r.currency).empty() ? r.rate : lotRate, 0, 6));
  loadArticle(rt, frame::varText(rt, "LOTM_CODMAT"));
  std::string name;
  partners::vfGest(rt, frame::varText(rt, "LOTM_GEST"), &name);
  rt.setVar("GEST_DENUM", str(name));
  if (e.afterRead) e.afterRead(rt);
}

void lotmWrite(Runtime& rt) {
  frame::entityWrite(rt, lotEntity(rt, lotTypeFor(rt, 'E')));
}

bool lotmView(Runtime& rt) {
  frame::EntityBuffer buffer(rt, lotEntity(rt, lotTypeFor(rt, 'V')), 'V');
  readReceipt(rt);
  dbf::Table* l = tableOf(rt, "lotm");
  if (!l || l->eof() || l->deleted() || !currentReceipt(rt).found) {
    frame::showError(rt, "Modificari de alt Utilizator. VIZUALIZARE NEPERMISA !");
    return false;
  }
  const frame::Entity& e = lotEntity(rt, lotTypeFor(rt, 'V'));
  lotmRead(rt);
  // A form with nothing to enter is shown until a key.
  xb::Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  frame::Window w = frame::entityForm(rt, e, 'V');
  frame::begWindow(rt, w);
  frame::zInkey(rt, 0.0);
  frame::endWindow(rt, w);
  return true;
}

bool lotmAdd(Runtime& rt) {
  const frame::Entity& e = lotEntityFor(rt, 'A');
  bool added = false;
  for (;;) {
    // Each lot gets a new buffer, so nothing typed for the previous one carries over. The loop
    // ends when the form is left or a save fails, and the result tells whether at least one lot
    // was added.
    frame::EntityBuffer buffer(rt, e, 'A');
    // When the receipt's screen holds TRAN_NB_UPD, this compares the version read there with the
    // record now. Otherwise readReceipt has just taken the version from the record, and what is
    // tested is that the receipt still exists.
    if (!readReceipt(rt) || !receiptUnchanged(rt)) {
      frame::showError(rt, "Modificari de alt Utilizator. ADAUGARE NEPERMISA !");
      return added;
    }
    lotmInit(rt);
    if (!frame::runEntityForm(rt, e, 'A')) return added;
    if (!frame::entitySaveAdd(rt, e)) return added;
    added = true;
  }
}

bool lotmEdit(Runtime& rt, bool fromBrowse) {
  const frame::Entity& e = lotEntity(rt, lotTypeFor(rt, 'E'));
  frame::EntityBuffer buffer(rt, e, 'E');
  // Set before the form opens: it makes expiry and notes editable and lifts the receipt's version
  // test, here and at the save.
  rt.setVar("LOTM_FROMBROWSE", Value::logical(fromBrowse));
  readReceipt(rt);
  dbf::Table* l = tableOf(rt, "lotm");
  if (!l || l->eof() || l->deleted() || (!fromBrowse && !receiptUnchanged(rt))) {
    frame::showError(rt, "Modificari de alt Utilizator. MODIFICARE NEPERMISA !");
    return false;
  }
  lotmRead(rt);
  if (!frame::runEntityForm(rt, e, 'E')) return false;
  return frame::entitySaveEdit(rt, e);
}

bool lotmDelete(Runtime& rt) {
  const frame::Entity& e = lotEntity(rt, lotTypeFor(rt, 'D'));
  frame::EntityBuffer buffer(rt, e, 'D');
  readReceipt(rt);
  dbf::Table* l = tableOf(rt, "lotm");
  if (!l || l->eof() || l->deleted() || !receiptUnchanged(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. STERGERE NEPERMISA !");
    return false;
  }
  lotmRead(rt);
  return frame::entityDelete(rt, e);
}

bool lotmDeleteAll(Runtime& rt) {
  const int choice = frame::ui(rt).choose("Stergere toate", {"Stergeti toate randurile documentului de intrare ?"},
                                          {" Stergere toate ", " Abandon "}, 2);
  if (choice != 1) return false;
  // No EntityBuffer is made here, so the variables readReceipt fills are declared by hand as
  // privates; they end with this function.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("D"));
  rt.declarePrivate("LOTM_TRAN_NB_UPD");
  rt.declarePrivate("LOTM_TRAN_STARE");
  rt.declarePrivate("LOTM_FLAGS");
  rt.declarePrivate("LOTM_DATAINT");
  if (!readReceipt(rt)) return false;
  frame::OpenTables tables(rt);
  const bool withOutputs = frame::slotOf(rt, "facr") > 0 && tables.tryUse("facr", "S");
  auto& w = xdb::workAreas(rt);
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* tran = tableOf(rt, "tran");
  if (!lots || !tran) return false;
  std::vector<dbf::Table*> held;
  // Unlocks on each way out. It is declared after tables and so destroyed before it: the locks are
  // released while the tables are still open.
  struct Release {
    std::vector<dbf::Table*>& t;
    ~Release() {
      for (dbf::Table* x : t) x->unlockAll();
    }
  } release{held};
  if (withOutputs) {
    w.selectArea(frame::slotOf(rt, "facr"));
    if (!frame::filLock(rt, Value())) return false;
    held.push_back(tableOf(rt, "facr"));
  }
  w.selectArea(frame::slotOf(rt, "lotm"));
  if (!frame::filLock(rt, Value())) return false;
  held.push_back(lots);
  w.selectArea(frame::slotOf(rt, "tran"));
  if (!frame::recLock(rt, Value())) return false;
  held.push_back(tran);
  // Tested only now that the receipt's record is locked, so its version cannot change between the
  // test and the deletions.
  if (!receiptUnchanged(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. STERGERE NEPERMISA !");
    return false;
  }
  const std::string number = frame::Fields{*tran}.str("NRTRAN");
  // The record numbers are collected first, so that neither the check in facr nor the deletions
  // disturb the walk along the index.
  std::vector<uint32_t> records;
  const size_t order = lots->order();
  if (lots->indexCount() >= 1) lots->setOrder(1);
  frame::Fields lf{*lots};
  for (lots->seek(number, true); !lots->eof() && lf.str("NRTRAN") == number; lots->skip(1))
    if (!lots->deleted()) records.push_back(lots->recno());
  lots->setOrder(order);
  if (dbf::Table* facr = withOutputs ? tableOf(rt, "facr") : nullptr) {
    // All lots are looked up before the first is deleted, so one lot with an output stops the
    // operation with nothing removed. The key runs article, location, receipt.
    const size_t o = facr->order();
    if (facr->indexCount() >= 2) facr->setOrder(2);
    for (uint32_t rec : records) {
      lots->goTo(rec);
      const std::string key = lf.str("CODMAT") + lf.str("GEST") + lf.str("NRTRAN");
      if (facr->seek(key) && !facr->deleted()) {
        facr->setOrder(o);
        frame::showError(rt, "Lot existent in Loturi de iesire. STERGERE ABANDONATA !");
        return false;
      }
    }
    facr->setOrder(o);
  }
  for (uint32_t rec : records) {
    lots->goTo(rec);
    // The log calls get no table, so the lot's area must be the selected one. Each lot has its own
    // entry, opened before the record is deleted and closed after the commit.
    w.selectArea(frame::slotOf(rt, "lotm"));
    if (!frame::logLock(rt)) {
      frame::showError(rt, frame::kLogLocked);
      return false;
    }
    frame::zLog(rt, "<", Value(), str("Loturi de intrare/stoc"));
    lots->deleteRecord();
    lots->commit();
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  return true;
}

}  // namespace receipts
