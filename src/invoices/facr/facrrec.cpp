// The line form FACR_GETS: the article and its lot, the quantity, the price
// rows of the template's variant, the centres; each price row runs its rule
// when the value typed into it differs from the one it held.
#include <map>
#include <memory>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/icm/icm.h"
#include "goods/icm/icmlib.h"
#include "goods/icm/optva.h"
#include "goods/nomm/nomm.h"
#include "invoices/facr/facr.h"
#include "partners/dict.h"
#include "partners/stockplaces.h"
#include "receipts/lotmpick.h"
#include "receipts/tran/tranrec.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "shell/docs/docs.h"
#include "shell/operations/operations.h"
#include "xbase/make_value.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
namespace key = con::key;

// Gives the operation as one character, and an empty X_OPER counts as 'V', so the conditions that
// shut the fields for 'V' hold then too. Case matters: 't', the change of VAT type, is a
// lower-case letter beside the capitals 'A', 'E', 'V' and 'D'.
char opOf(Runtime& rt) {
  const std::string o = frame::varText(rt, "X_OPER");
  return o.empty() ? 'V' : o[0];
}

// The buffer variables besides the table's fields.
const std::vector<std::string> kFormVars = {
    "FACR_OBS",    "FACR_STOC",   "FACR_UM",     "FACR_UM2",    "FACR_LPUINI", "FACR_LPULIV",  "FACR_LPUVIN",
    "FACR_TIPL",   "FACR_CENTST", "FACR_PUADLIV", "FACR_ADLIV", "FACR_ADVIN",  "FACR_PUICM",   "FACR_RABAT",
    "FACR_VLIV",   "FACR_VVIN",   "FACR_VRABAT", "FACR_VDOL",   "FACR_DESC2",  "FACR_DESC3",   "FACR_DESC4",
    "FACR_FL",     "FACR_CURS",   "FACR_TIPLOT", "FACR_TIPGEST", "FACR_FAC_NB_UPD", "FACR_FAC_STARE",
    "FACR_RETUR",  "FACR_COPIE",  "FACR_NRRIND", "FACR_ARTNUME", "FACR_CENTNUME", "FACR_FROMOUT"};

// The price rows and the field each rule reads.
const std::map<std::string, LineField> kRuleFields = {
    {"FACR_ADLIV", LineField::ADLIV}, {"FACR_PULIV", LineField::PULIV}, {"FACR_PUVIN", LineField::PUVIN},
    {"FACR_PUINI", LineField::PUINI}, {"FACR_RABAT", LineField::RABAT}, {"FACR_PUDOL", LineField::PUDOL},
    {"FACR_CANT", LineField::CANT}};
// Every value a rule may change, drawn again after one ran.
const std::vector<std::string> kPriceVars = {
    "FACR_ADLIV", "FACR_PUADLIV", "FACR_PULIV", "FACR_VLIV", "FACR_PUVIN", "FACR_VVIN", "FACR_PUINI",
    "FACR_RABAT", "FACR_VRABAT",  "FACR_PUDOL", "FACR_VDOL", "FACR_PUICM", "FACR_ADVIN", "FACR_TVAPOZ",
    "FACR_ICM",   "FACR_CANT"};

// The items of the form that show those values (table fields by their names).
const std::vector<std::string> kPriceItems = {
    "FACR_ADLIV", "FACR_PUADLIV", "PULIV", "FACR_VLIV", "PUVIN",      "FACR_VVIN", "PUINI",    "FACR_RABAT", "FACR_VRABAT",
    "PUDOL",      "FACR_VDOL",    "FACR_PUICM", "FACR_ADVIN", "TVAPOZ", "FACR_ICM", "FACR_LOTICM", "CANT", "ACC"};

// What the form holds between its fields: the values as the rules last
// left them (a rule runs only on a value typed since), the lot and article
// they belong to, and whether the VAT type came from its list.
struct FormState {
  // Keyed by the buffer name with its FACR_ prefix, as in kPriceVars. A name absent here makes the
  // validators run their rule whatever was typed.
  std::map<std::string, double> values;
  // The lot is the store and the receipt joined as they stand in the buffer, blanks included, so
  // it must be compared with a key built the same way, not with trimmed codes.
  std::string article, lot;
  // Set when a list opened for the article has already filled in the store and receipt;
  // articleValid reads it to know that it must not blank them.
  bool lotPickedOnArticle = false;
  bool typeFromList = false;
};
FormState& formState(Runtime& rt) { return rt.state<FormState>(); }
// Must follow each write of calculated prices to the buffer. Without it the next price field would
// find a value that a rule produced, differing from the one held, and take it for one the user
// typed.
void snapshot(Runtime& rt) {
  FormState& s = formState(rt);
  for (const std::string& v : kPriceVars) s.values[v] = frame::varNumber(rt, v);
}

// The fields of the lines are editable: a new line not copied, or an edited one
// of a document neither validated nor a return of an invoice with lines.
bool othersEditable(Runtime& rt) {
  // For an edit the tests are the letter V anywhere in FACR_FAC_STARE and the FACR_COPIE mark;
  // FACR_RETUR is read for a new line. Operations other than 'A' and 'E' get false, 't' included.
  const char op = opOf(rt);
  if (op == 'A') return !frame::varLogical(rt, "FACR_COPIE") && !frame::varLogical(rt, "FACR_RETUR");
  if (op != 'E') return false;
  return frame::varText(rt, "FACR_FAC_STARE").find('V') == std::string::npos && !frame::varLogical(rt, "FACR_COPIE");
}
// The quantity: while the document is not validated, outside the VAT type's change.
bool notValidated(Runtime& rt) {
  return frame::varText(rt, "FACR_FAC_STARE").find('V') == std::string::npos && opOf(rt) != 't';
}
// The centres are fixed once the document's date is archived.
bool centresOpen(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  Value archive = rt.getVarOr("DATAARHIVA");
  // The archive date itself counts as closed: with DATAARHIVA at 31 March, a document of 31 March
  // is shut and one of 1 April is open. If DATAARHIVA holds no date, the centres stay open.
  return !(archive.isDate() && h.date <= archive.asDate());
}

frame::EntityField fieldOf(const char* name, int row, int col, const char* label, int labelCol, const std::string& picture,
                           const char* statuses, std::function<bool(Runtime&)> when = {}) {
  frame::EntityField f{name, row, col, label, labelCol, picture, statuses};
  f.when = std::move(when);
  return f;
}
// Builds an item on a buffer variable rather than a table field: the name stays empty, and the id
// repeats the variable so that the dependents lists can point at it.
frame::EntityField varOf(const char* var, int row, int col, const char* label, int labelCol, const std::string& picture,
                         const char* statuses = frame::kDisplayField, std::function<bool(Runtime&)> when = {}) {
  frame::EntityField f{"", row, col, label, labelCol, picture, statuses};
  f.var = var;
  f.id = var;
  f.when = std::move(when);
  return f;
}
frame::EntityField textOf(const std::string& id, int row, int col, std::function<Value(Runtime&)> fn) {
  frame::EntityField f{"", row, col};
  f.id = id;
  f.shown = std::move(fn);
  return f;
}

// A price field whose typed value runs its row's rule.
frame::EntityField priceOf(const char* field, const char* var, int row, int col, const char* label, int labelCol,
                           const std::string& picture, std::function<bool(Runtime&)> when) {
  // Give either the field or the variable and leave the other an empty string; the first character
  // of the field decides which kind of item is built.
  frame::EntityField f = *field ? fieldOf(field, row, col, label, labelCol, picture, "4334", std::move(when))
                                : varOf(var, row, col, label, labelCol, picture, "4334", std::move(when));
  // PULIV becomes FACR_PULIV, while a variable such as FACR_ADLIV already has its prefix. This
  // name is looked up in kRuleFields with at(), which throws when it is missing, so a new price
  // row needs its entry there and in kPriceVars.
  const std::string bufferName = *field ? std::string("FACR_") + field : std::string(var);
  f.valid = [bufferName](Runtime& rt, const Value& v) {
    FormState& s = formState(rt);
    const double typed = v.isNumber() ? v.asNumber() : 0;
    // Suppose the row held 10. Typing 12 runs the rule and the snapshot then holds the new values;
    // passing over the field again with 12 returns here. Without this test, merely walking through
    // the form would run every row's rule and recalculate the others.
    if (s.values.count(bufferName) && s.values[bufferName] == typed) return true;
    // The typed number is not handed to the rule: the prices are read from the buffer, and the
    // LineField says which of them the user has just set, so that the others follow from it.
    LinePrices p = pricesFromBuffer(rt);
    priceTyped(p, bufferFlags(rt), kRuleFields.at(bufferName));
    pricesToBuffer(rt, p);
    snapshot(rt);
    return true;
  };
  // The items of the form go by PULIV, not FACR_PULIV, so the field is left out of its own
  // dependents by its item name; bufferName would not match for a table field.
  const std::string own = *field ? std::string(field) : std::string(var);
  for (const std::string& d : kPriceItems)
    if (d != own) f.dependents.push_back(d);
  return f;
}

// The article field: its pick lists, the lot list of a typed article, F3 for its equivalents.
void articleF1(Runtime& rt) {
  // With nothing typed it opens the list of articles; with a code typed it opens the lots of that
  // code, so that one choice settles both article and lot.
  const LineFlags f = bufferFlags(rt);
  const std::string code = xb::trimmed(frame::callerText(rt));
  if (code.empty()) {
    goods::hlpNomm(rt, Value(), Value(), Value(), Value::logical(true),
                   f.has('m') ? "v" : f.kind == LineFlags::Currency ? "" : "l");
    return;
  }
  receipts::LotChoice c;
  if (receipts::hlpLotmf(rt, Value(), Value(), Value(), code, f.has('m') ? "v" : "l", &c, false)) {
    // The store and receipt are in the buffer and the mark is set before the article is typed
    // ahead with Enter. That Enter brings on articleValid, which would otherwise blank the lot
    // just chosen.
    rt.setVar("FACR_GEST", str(c.location));
    rt.setVar("FACR_NRTRAN", str(c.receipt));
    formState(rt).lotPickedOnArticle = true;
    frame::typeAhead(rt, xb::trimmed(c.article), {key::Enter});
  }
}

bool articleValid(Runtime& rt, const Value& v) {
  const std::string code = v.isString() ? v.asString() : std::string();
  std::string name;
  if (!goods::vfNomm(rt, code, &name, nullptr)) {
    acceptArticle(rt);
    return frame::refuseField(rt, "Articol INEXISTENT !");
  }
  // The name is written before the test for an unchanged code, so it is refreshed even when the
  // rest of the check is skipped.
  rt.setVar("FACR_ARTNUME", str("--> " + xb::trimmed(name)));
  FormState& s = formState(rt);
  // The same article again leaves lot and prices alone; going on from here would clear a lot
  // already chosen.
  if (s.article == code) return true;
  s.article = code;
  if (frame::varLogical(rt, "FACR_RETUR")) {
    // A return line starts again from the article alone.
    facrInit(rt);
    // The mark and the code are put back after facrInit because the rest of the line depends on
    // them: lotValid and lotList follow the path of a return by FACR_RETUR, and the lots are
    // looked up by FACR_CODMAT.
    rt.setVar("FACR_RETUR", Value::logical(true));
    rt.setVar("FACR_CODMAT", str(code));
  }
  acceptArticle(rt);
  if (!s.lotPickedOnArticle) {
    // A lot belongs to one article, so a new code blanks the store, four characters, and the
    // receipt, six. The key kept in the state becomes that blank pair, and lotValid then sees
    // nothing changed.
    rt.setVar("FACR_GEST", str(std::string(4, ' ')));
    rt.setVar("FACR_NRTRAN", str(std::string(6, ' ')));
    // Cleared, not chosen: the store's check waits for the user.
    s.lot = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_NRTRAN");
  }
  // The mark serves one change of article; left standing, it would keep the old lot under the next
  // code.
  s.lotPickedOnArticle = false;
  if (bufferFlags(rt).has('o')) runFacrd(rt, "A");
  // Taken last, so that whatever acceptArticle and runFacrd left in the price values counts as
  // held and not as typed.
  snapshot(rt);
  return true;
}

// The lot of the store and receipt typed or chosen, when they changed.
bool lotValid(Runtime& rt, bool receiptField) {
  // Serves both lot fields, and receiptField tells which one asks. From the store an empty receipt
  // is let through, so that the user can go on to fill it in; from the receipt field the pair is
  // checked as it stands.
  FormState& s = formState(rt);
  const std::string key = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_NRTRAN");
  if (frame::varLogical(rt, "FACR_RETUR")) {
    if (xb::trimmed(frame::varText(rt, "FACR_NRTRAN")).empty() && !receiptField) return true;
    if (key == s.lot) return true;
    // On a refusal the held lot keeps its old key, so the same pair is checked again the next time
    // instead of passing as unchanged.
    const std::string problem = pickReturnedLine(rt, false);
    if (!problem.empty()) return frame::refuseField(rt, problem);
    s.lot = key;
    snapshot(rt);
    return true;
  }
  // Unchanged since chosen (or cleared with the article): nothing to check again.
  if (key == s.lot) return true;
  if (!partners::vfGest(rt, frame::varText(rt, "FACR_GEST"))) return frame::refuseField(rt, "Gestiune INEXISTENTA !");
  // Returns without storing the key. With store "01" and no receipt the held key stays as it was,
  // so when receipt "000012" is typed the pair still differs and goes on to chooseLot.
  if (!receiptField && xb::trimmed(frame::varText(rt, "FACR_NRTRAN")).empty()) return true;
  const std::string problem = chooseLot(rt);
  if (!problem.empty()) {
    // The refusal cleared the lot: whatever is typed next is read again.
    s.lot.clear();
    return frame::refuseField(rt, problem);
  }
  // The key kept here is what the form's accept test compares with the buffer, so a new line
  // cannot be saved with a pair changed after it was checked.
  s.lot = key;
  snapshot(rt);
  return true;
}

// On a return the choice is among the lines that pickReturnedLine offers. Otherwise the receipt
// goes straight into the buffer and the store is typed ahead with Enter, so that the store's own
// check finds both halves in place.
void lotList(Runtime& rt) {
  if (frame::varLogical(rt, "FACR_RETUR")) {
    pickReturnedLine(rt, true);
    return;
  }
  receipts::LotChoice c;
  if (receipts::hlpLotmf(rt, Value(), Value(), Value(), frame::varText(rt, "FACR_CODMAT"), bufferFlags(rt).has('m') ? "v" : "l",
                         &c, false)) {
    rt.setVar("FACR_NRTRAN", str(c.receipt));
    frame::typeAhead(rt, xb::trimmed(c.location), {key::Enter});
  }
}

// Entering an empty store: the installation's lot search, else the lot list at once.
bool storeWhen(Runtime& rt) {
  // This condition also acts: asking it for a new line with a blank store opens a search. It must
  // not be called merely to learn whether the field is open. Operations other than 'A' keep the
  // store closed.
  if (opOf(rt) != 'A') return false;
  if (xb::trimmed(frame::varText(rt, "FACR_GEST")).empty()) {
    if (bufferFlags(rt).has('g') && scripts::gcmdAvailable(rt, "FACRL_")) scripts::gcmdExec(rt, "FACRL_", "CAUTA_LOT");
    else lotList(rt);
  }
  // The field opens whatever the search brought, so a user who left the list without choosing can
  // still type the store.
  return true;
}

// The VAT type of the "t" operation: only through its list.
void vatTypeF1(Runtime& rt) {
  // The mark is set before the list opens, because vatTypeValid is what reads it, on the next
  // check of the field.
  formState(rt).typeFromList = true;
  LineHeader h = currentHeader(rt);
  goods::pickTypes(rt, Value(), Value(), Value(), Value::logical(true), num(3), true, Value::date(h.date));
}
bool vatTypeValid(Runtime& rt, const Value& v) {
  FormState& s = formState(rt);
  const std::string type = v.isString() ? v.asString() : std::string();
  const bool fromList = s.typeFromList;
  // Spent before any return, so one visit to the list covers one check; a different type typed
  // later is refused until the list is opened again.
  s.typeFromList = false;
  if (opOf(rt) != 't') return true;
  // FACR_TVAPOZ_LAST holds the type the form opened with or the last one accepted. A type equal to
  // it passes without the list, which lets the user walk over the field.
  const std::string before = frame::varText(rt, "FACR_TVAPOZ_LAST");
  if (type == before) return true;
  if (!fromList) return frame::refuseField(rt, "TipTVA este modificabil doar prin fereastra de ajutor !");
  std::string level;
  if (!goods::vfIcm(rt, type, nullptr, nullptr, &level)) return frame::refuseField(rt, "TipTVA inexistent !");
  // Level "C" marks a chapter of the list, as the message says, and a chapter cannot be put on a
  // line.
  if (xb::trimmed(level) == "C") return frame::refuseField(rt, "Ati ales un capitol !");
  LineHeader h = currentHeader(rt);
  // The rate is the one in force on the document's date, not today's, so a change on an older
  // document uses the rate of its time. When none is found the prices are calculated with 0.
  goods::RateInForce r = goods::rateInForce(rt, h.date, type);
  LinePrices p = pricesFromBuffer(rt);
  vatTypeChosen(p, type, r.found ? r.rate : 0, exemptClass(goods::optvaPart('a', h.optva)));
  pricesToBuffer(rt, p);
  // Written after the prices, on success alone: a refused type is still compared with the one
  // accepted before it.
  rt.setVar("FACR_TVAPOZ_LAST", str(type));
  snapshot(rt);
  return true;
}

// The price rows of the flags, from the row given; the next free row back.
int priceRows(std::vector<frame::EntityField>& f, const LineFlags& fl, const LineHeader& h, int row) {
  // Lays the rows out one under another, and a row whose flag is missing takes no space. For the
  // Vat kind with flags a, l and v, starting at row 12: margin 12, delivery 13, sale 14, initial
  // price 15, and 16 is returned.
  const char* money = "999999999.99";
  auto editable = [](Runtime& rt) { return othersEditable(rt); };
  // The flags are captured by value because the condition lives on in the entity after describe
  // has returned. An edit passes without othersEditable, so the initial price can stay open where
  // the other prices are closed, provided initialEditable allows it.
  auto initial = [fl](Runtime& rt) { return fl.initialEditable() && opOf(rt) != 'V' && opOf(rt) != 'D' && (opOf(rt) == 'E' || othersEditable(rt)); };
  auto valueOf = [&](const char* var, int r) { f.push_back(varOf(var, r, 60, "Valoare:", 51, money)); };
  switch (fl.kind) {
    case LineFlags::Vat:
      if (fl.has('a')) {
        f.push_back(priceOf("", "FACR_ADLIV", row, 22, "ADAOS:       Cota:", 1, "999.99", editable));
        f.push_back(varOf("FACR_PUADLIV", row, 38, "%  PU:", 29, money));
        ++row;
      }
      if (fl.has('l')) {
        f.push_back(priceOf("PULIV", "", row, 38, "LIVRARE:              PU:", 1, money, editable));
        valueOf("FACR_VLIV", row++);
      }
      // Needs both the flag and a document with VAT, which is one reason why the VAT mark is part
      // of the key in facrEntity.
      if (fl.has('t') && h.vat) {
        frame::EntityField t = fieldOf("TVAPOZ", row, 10, "TVA: tip:", 1, "!!!", "4334",
                                       [](Runtime& rt) { return opOf(rt) == 't'; });
        t.f1 = vatTypeF1;
        t.valid = vatTypeValid;
        for (const char* d : {"FACR_ICM", "FACR_PUICM", "PUVIN", "FACR_VVIN", "FACR_ADVIN"}) t.dependents.push_back(d);
        f.push_back(t);
        f.push_back(varOf("FACR_ICM", row, 22, "Cota:", 16, "999"));
        f.push_back(varOf("FACR_PUICM", row, 38, "%  PU:", 29, money));
        ++row;
      }
      if (fl.has('v')) {
        f.push_back(priceOf("PUVIN", "", row, 38, "VINZARE:              PU:", 1, money, editable));
        valueOf("FACR_VVIN", row++);
      }
      f.push_back(priceOf("PUINI", "", row, 38, "RIDICATA:             PU:", 1, money, initial));
      ++row;
      break;
    // The variant decides which price comes before the discount, and the flags add the other one
    // after it. Variant V with flags R and L, from row 12: initial price 12, sale 13, discount 14,
    // delivery 15, and 16 is returned.
    case LineFlags::Discount: {
      f.push_back(priceOf("PUINI", "", row, 38, "RIDICATA:             PU:", 1, money, initial));
      ++row;
      // Works on the row by reference and moves it on, so the order of the calls below is the
      // order on the screen.
      auto delivery = [&] {
        f.push_back(varOf("FACR_ADLIV", row, 22, "LIVRARE:        AdC:", 1, "999.99"));
        f.push_back(priceOf("PULIV", "", row, 38, "%  PU:", 29, money, editable));
        valueOf("FACR_VLIV", row++);
      };
      auto sale = [&] {
        f.push_back(varOf("FACR_ADVIN", row, 22, "VINZARE:        AdC:", 1, "999.99"));
        f.push_back(priceOf("PUVIN", "", row, 38, "%  PU:", 29, money, editable));
        valueOf("FACR_VVIN", row++);
      };
      if (fl.variant == 'L') delivery();
      if (fl.variant == 'V') sale();
      // Variant A has this row even without the R flag, and uses the same FACR_RABAT under the
      // label of a margin.
      if (fl.has('R') || fl.variant == 'A') {
        f.push_back(priceOf("", "FACR_RABAT", row, 22, fl.variant == 'A' ? "ADAOS:" : "RABAT:", 1, "999.99", editable));
        f.push_back(varOf("FACR_VRABAT", row, 60, "%         Valoare:", 29, money));
        ++row;
      }
      if (fl.variant == 'V' && fl.has('L')) delivery();
      if ((fl.variant == 'L' || fl.variant == 'A') && fl.has('V')) sale();
      break;
    }
    case LineFlags::Currency: {
      f.push_back(priceOf("PUINI", "", row, 38, "RIDICATA:             PU:", 1, money, initial));
      ++row;
      // The currency is written into the label when the entity is built, so entities must be kept
      // apart by currency.
      const std::string label = "LIVRARE/" + xb::trimmed(h.currency) + ":";
      frame::EntityField dol = priceOf("PUDOL", "", row, 38, "PU:", 34, "", editable);
      f.push_back({"", row, 1, label, 1});
      f.push_back(dol);
      valueOf("FACR_VDOL", row++);
      f.push_back(varOf("FACR_ADLIV", row, 22, "LIVRARE/LEI:   AdC:", 1, "999.99"));
      // For display here: the price in currency is what the user types, and the price in lei is
      // drawn again as its dependent.
      f.push_back(fieldOf("PULIV", row, 38, "%  PU:", 29, money, frame::kDisplayField));
      valueOf("FACR_VLIV", row++);
      break;
    }
    case LineFlags::Accounting:
      f.push_back(fieldOf("PULIV", row, 38, "CONTABIL:             PU:", 1, money, frame::kDisplayField));
      valueOf("FACR_VLIV", row++);
      break;
  }
  return row;
}

// The entities of one template's flags, of a return line and of the document's currency and VAT.
struct Entities {
  std::map<std::string, std::unique_ptr<frame::Entity>> byKey;
};

// Runs once for each key of facrEntity, and the result is used again for other lines. Of the
// header, only what that key holds, the flags, the VAT mark and the currency, may be fixed here;
// the operation, the date or the state of the document must be read inside the functions, when
// they are called.
void describe(Runtime& rt, frame::Entity& e, const LineHeader& h) {
  const LineFlags fl = lineFlags(h.flags);
  e.alias = "facr";
  e.prefix = "FACR";
  e.name = "Lot de iesire";
  e.existing = "EXISTENT";
  e.title = "LOT DE IESIRE";
  e.titleOf = [](Runtime& rt) {
    return std::string("LOT DE IESIRE") + (frame::varLogical(rt, "FACR_RETUR") ? " - RETUR" : "");
  };
  e.caption = "Loturi de iesire";
  e.logText = "Loturi de iesire";
  e.tables = {"fac", "nomm", "gest", "tran", "lotm", "grm", "dict", "icm"};
  e.extraVars = kFormVars;
  e.extraVars.push_back("FACR_TVAPOZ_LAST");
  e.formWidth = 80;
  e.formTop = 0;
  e.askSave = false;
  e.uniqueKey = false;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  // The same pair finds the header row in the relation below, so it names the document and not the
  // line: the lines of one document share it.
  e.bufferKey = [](Runtime& rt) { return frame::varText(rt, "FACR_TIP") + frame::varText(rt, "FACR_NRFAC"); };
  e.afterRead = facrAfterRead;
  // The header's row: locked at an edit's or deletion's save and unchanged since it was read.
  e.related = {{"fac", [](Runtime& rt) { return frame::varText(rt, "FACR_TIP") + frame::varText(rt, "FACR_NRFAC"); }, "FACR_FAC_NB_UPD",
                [](Runtime& rt) { return opOf(rt) != 'A'; }}};

  std::vector<frame::EntityField>& f = e.fields;
  f.push_back(fieldOf("NRFAC", 0, 10, "FACTURA:", 1, "", frame::kDisplayField));
  // Sixteen blanks cover the twelve characters of the label and four more, so a number drawn for a
  // new line does not stay on the screen under another operation.
  f.push_back(textOf("FACR_NRRIND", 0, 40, [](Runtime& rt) {
    return str(opOf(rt) == 'A' ? "Numar rind: " + frame::varText(rt, "FACR_NRRIND") : std::string(16, ' '));
  }));
  frame::EntityField code = fieldOf("CODMAT", 1, 10, "ARTICOL:", 1, "@!", "4414");
  code.f1 = articleF1;
  code.valid = articleValid;
  // Store and receipt are listed because articleValid may blank them, and the prices because a new
  // article may change them; an item left out would go on showing its old value.
  code.dependents = {"FACR_ARTNUME", "DESCR", "GRUPA", "GEST", "NRTRAN", "FACR_UM2", "FACR_DESC2", "FACR_DESC3",
                     "FACR_DESC4"};
  for (const std::string& d : kPriceItems) code.dependents.push_back(d);
  code.info = "F1 - articole / loturi   F3 - Articole echivalente";
  f.push_back(code);
  f.push_back(varOf("FACR_ARTNUME", 1, 27, "", 1, "", frame::kDisplayField));
  f.push_back(fieldOf("DESCR", 2, 1, "", 1, "@S66 " + std::string(80, 'X'), "4334", othersEditable));
  int row = 3;
  // The same flag makes articleValid call runFacrd; here it gives the three further description
  // lines a row each. They are padded to 66 so that a shorter text wipes out a longer one.
  if (fl.has('o')) {
    for (const char* d : {"FACR_DESC2", "FACR_DESC3", "FACR_DESC4"}) {
      const std::string var = d;
      f.push_back(textOf(var, row++, 1, [var](Runtime& rt) { return str(frame::padded(frame::varText(rt, var), 66)); }));
    }
  }
  remarkFields(rt, f, row, othersEditable);
  // Keeps three rows for the remark fields; the number must agree with what remarkFields lays out.
  row += 3;
  // The flag here is a capital O, distinct from the small o of the description lines. The
  // condition asks for neither a validated document nor a copied line, unlike othersEditable.
  f.push_back(fieldOf("GRUPA", row, 8, "Grupa:", 1, "@!", "4334",
                      [fl](Runtime& rt) { return fl.has('O') && opOf(rt) != 'V' && opOf(rt) != 'D'; }));
  f.push_back(varOf("FACR_CENTST", row, 52, "Centru stoc:", 39, ""));
  ++row;
  frame::EntityField store = fieldOf("GEST", row, 21, "LOT:     Gestiunea:", 1, "@!", "4414", storeWhen);
  store.valid = [](Runtime& rt, const Value&) { return lotValid(rt, false); };
  store.f1 = lotList;
  frame::EntityField receipt = fieldOf("NRTRAN", row, 37, "Receptie:", 27, "", "4414");
  receipt.valid = [](Runtime& rt, const Value&) { return lotValid(rt, true); };
  receipt.f1 = lotList;
  // Done before the two are pushed, since push_back copies them. Each lists both lot fields,
  // itself included, because checking the lot can change or clear the pair.
  for (frame::EntityField* x : {&store, &receipt}) {
    for (const char* d : {"GEST", "NRTRAN", "FACR_TIPL", "FACR_STOC", "FACR_UM", "FACR_LPUINI", "FACR_LPULIV",
                          "FACR_LPUVIN", "FACR_CENTST", "DESCR", "GRUPA"})
      x->dependents.push_back(d);
    for (const std::string& d : kPriceItems) x->dependents.push_back(d);
  }
  f.push_back(store);
  f.push_back(receipt);
  f.push_back(varOf("FACR_TIPL", row, 50, "Tip:", 45, ""));
  ++row;
  f.push_back(varOf("FACR_STOC", row, 7, "Stoc:", 1, "99999999.999"));
  f.push_back(varOf("FACR_UM", row, 25, "UM:", 21, ""));
  ++row;
  f.push_back(varOf("FACR_LPUINI", row, 7, "PRid:", 1, "999999999.99"));
  // One lot price is shown, the delivery price if the template has a delivery row under either
  // letter, otherwise the sale price.
  const bool deliveryShown = fl.has('l') || fl.has('L');
  f.push_back(varOf(deliveryShown ? "FACR_LPULIV" : "FACR_LPUVIN", row, 24, deliveryShown ? "PL:" : "PV:", 21,
                    "999999999.99"));
  {
    // The rate shown again on the VAT type's row: this one has its own name to be drawn by.
    frame::EntityField rate = varOf("FACR_ICM", row, 42, h.vat ? "TVA:   %" : "ICM:   %", 38, "999");
    // FACR_ICM may appear twice on the form. With a second id, kPriceItems can name both places
    // and both are drawn again when the rate changes.
    rate.id = "FACR_LOTICM";
    f.push_back(rate);
  }
  f.push_back(fieldOf("ACC", row, 57, "Acc:    %", 52, "999", frame::kDisplayField));
  ++row;
  frame::EntityField qty = fieldOf("CANT", row, 12, "CANTITATE:", 1, "99999999.999", "4314", notValidated);
  // Guards against an unchanged value as priceOf does, but calls quantityChanged in place of a
  // price rule. The snapshot covers FACR_CANT too, so the comparison holds for the next visit.
  qty.valid = [](Runtime& rt, const Value& v) {
    FormState& s = formState(rt);
    const double typed = v.isNumber() ? v.asNumber() : 0;
    if (s.values.count("FACR_CANT") && s.values["FACR_CANT"] == typed) return true;
    LinePrices p = pricesFromBuffer(rt);
    quantityChanged(p, bufferFlags(rt));
    pricesToBuffer(rt, p);
    snapshot(rt);
    return true;
  };
  for (const std::string& d : kPriceItems)
    if (d != "CANT") qty.dependents.push_back(d);
  f.push_back(qty);
  f.push_back(varOf("FACR_UM2", row, 26, "", 1, ""));
  ++row;
  row = priceRows(f, fl, h, row);
  if (fl.has('c')) {
    frame::EntityField c = fieldOf("CENT", row, 14, "CENTRU GEST:", 1, "@!", "4334", centresOpen);
    c.valid = [](Runtime& rt, const Value& v) {
      const std::string code = v.isString() ? v.asString() : std::string();
      std::string name;
      // An empty centre is allowed; its name is blanked, or that of the former centre would stay
      // beside the empty field.
      if (xb::trimmed(code).empty()) {
        rt.setVar("FACR_CENTNUME", str(""));
        return true;
      }
      if (!partners::vfGest(rt, code, &name)) return frame::refuseField(rt, "Centru INEXISTENT !");
      rt.setVar("FACR_CENTNUME", str("--> " + xb::trimmed(name)));
      return true;
    };
    c.dependents = {"FACR_CENTNUME"};
    f.push_back(c);
    f.push_back(varOf("FACR_CENTNUME", row, 20, "", 1, ""));
    ++row;
  }
  if (fl.has('2')) {
    frame::EntityField c = fieldOf("CENTLOT", row, 14, "CENTRU LOT:", 1, "@!", "4334", centresOpen);
    c.valid = [](Runtime& rt, const Value& v) {
      const std::string code = xb::trimmed(v);
      if (code.empty()) return true;
      // The rubric is read at each check rather than when the entity is built, because the entity
      // outlives the form and would keep an old setting.
      const std::string rubric = frame::padded(shell::docs::getCentru(rt, "CENTRU_LV", false), 12);
      if (!goods::termOf(rt, rubric, code, nullptr)) return frame::refuseField(rt, "Termen INEXISTENT !");
      shell::docs::centHlpKey(rt, str(rubric), str(code), "s");  // the next list opens on it
      return true;
    };
    c.f1 = [](Runtime& rt) {
      const std::string rubric = frame::padded(shell::docs::getCentru(rt, "CENTRU_LV", false), 12);
      receipts::centreTermList(rt, rubric, frame::varText(rt, "FACR_CENTLOT"));
    };
    f.push_back(c);
    ++row;
  }
  if (fl.has('p')) {
    e.supplementary.row = row;
    e.supplementary.shown = [](Runtime&, char) { return true; };
  }
  // Set after the optional rows, when the last row is known; a row added below this line would not
  // be counted in the height.
  e.formHeight = row + 4;
  // A new line needs its lot.
  e.accept = [](Runtime& rt) {
    if (opOf(rt) != 'A') return true;
    const std::string lot = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_NRTRAN");
    // The receipt must be filled in and the pair must equal the key last checked. The first test
    // is needed because a change of article stores the blank pair, which would satisfy the second
    // by itself.
    if (!xb::trimmed(frame::varText(rt, "FACR_NRTRAN")).empty() && formState(rt).lot == lot) return true;
    frame::showError(rt, xb::trimmed(frame::varText(rt, "FACR_GEST")).empty() ? "Gestiune INEXISTENTA !" : "Lot de stoc INEXISTENT !");
    frame::resumeAt(rt, "GEST");
    return false;
  };
  // Prepares the form for the line in the buffer. The state belongs to the runtime and outlasts a
  // form, so it is emptied first, then filled from this line.
  e.formKeys = [](Runtime& rt, frame::Window& form, char op) {
    FormState& s = formState(rt);
    s = FormState{};
    // Taking the loaded article and lot as already checked lets the user pass over both fields of
    // an existing line without blanking the lot or choosing it again.
    s.article = frame::varText(rt, "FACR_CODMAT");
    s.lot = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_NRTRAN");
    // The starting point for vatTypeValid; without it the type already on the line would look
    // changed and be refused for not coming from the list.
    rt.setVar("FACR_TVAPOZ_LAST", str(frame::varText(rt, "FACR_TVAPOZ")));
    std::string name;
    if (goods::vfNomm(rt, frame::varText(rt, "FACR_CODMAT"), &name, nullptr) && !xb::trimmed(frame::varText(rt, "FACR_CODMAT")).empty())
      rt.setVar("FACR_ARTNUME", str("--> " + xb::trimmed(name)));
    else
      rt.setVar("FACR_ARTNUME", str(""));
    // A centre already on the line shows its name, as one typed does.
    std::string centre;
    const std::string cent = xb::trimmed(frame::varText(rt, "FACR_CENT"));
    rt.setVar("FACR_CENTNUME",
              str(!cent.empty() && partners::vfGest(rt, cent, &centre) ? "--> " + xb::trimmed(centre) : std::string()));
    snapshot(rt);
    // Comes after the snapshot, so a price value altered in here would differ from the one held
    // and count as typed.
    newLineForm(rt);
    // F10: the installation's operations on a line.
    frame::setKey(form.funcKeys(),
                  frame::newKey(key::F10, "F10        - Operatii",
                                frame::operationsMenu(rt, shell::ops::userCommandItems(rt, "A", "facr", false))));
    // F3 on the form: the stocks of the article and its equivalents, which may fill the lot.
    if (op == 'A' || op == 'E') {
      frame::setKey(form.funcKeys(), frame::newKey(key::F3, "F3         - Articole echivalente",
                                                   frame::nativeBlock(rt, [](Runtime& rt) {
                                                     receipts::LotChoice c;
                                                     const std::string at = frame::varText(rt, "FACR_GEST") + frame::varText(rt, "FACR_CODMAT");
                                                     // Looks for the text of the field the cursor is in,
                                                     // and for the article of the line when that text is
                                                     // blank.
                                                     if (receipts::hlpLotme(rt, Value(), Value(), Value(),
                                                                            xb::trimmed(frame::callerText(rt)).empty()
                                                                                ? frame::varText(rt, "FACR_CODMAT")
                                                                                : frame::callerText(rt),
                                                                            at, true, true, &c)) {
                                                       // Fills in the lot without accepting it: the held
                                                       // key stays as it was, so lotValid still sees a
                                                       // change and chooseLot runs before the line can be
                                                       // saved.
                                                       rt.setVar("FACR_GEST", str(c.location));
                                                       rt.setVar("FACR_NRTRAN", str(c.receipt));
                                                       formState(rt).lotPickedOnArticle = true;
                                                     }
                                                     return Value();
                                                   })));
    }
  };
}

}  // namespace

// Gives the form's description for the current document, building it at the first request and
// keeping it in the runtime's state. The reference stays good because nothing here removes an
// entry.
const frame::Entity& facrEntity(Runtime& rt) {
  LineHeader h = currentHeader(rt);
  // Flags held in the buffer go before those of the header, and must be taken before the key is
  // built, or the form would be laid out for the wrong template.
  if (rt.isVariable("FACR_FL")) h.flags = frame::varText(rt, "FACR_FL");
  // Flags "alv" on a document with VAT in EUR give "alv|T|EUR", and without VAT "alv|-|EUR".
  // Anything more that describe takes from the header must be added here, or one document would
  // get the form of another.
  const std::string k = h.flags + "|" + (h.vat ? "T" : "-") + "|" + xb::trimmed(h.currency);
  auto& all = rt.state<Entities>().byKey;
  auto it = all.find(k);
  if (it == all.end()) {
    auto e = std::make_unique<frame::Entity>();
    describe(rt, *e, h);
    it = all.emplace(k, std::move(e)).first;
  }
  return *it->second;
}

bool facrGets(Runtime& rt, char op) { return frame::runEntityForm(rt, facrEntity(rt), op); }

}  // namespace invoices
