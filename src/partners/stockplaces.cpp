// Stock locations and sections on the entity pattern. A stock location is
// named by lots and lines besides documents, so those tables too keep it
// from being deleted. A section's description is edited as two halves.
#include "frame/fields.h"
#include "frame/tables.h"
#include "output/countedlist.h"
#include "partners/stockplaces.h"

#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "partners/codes.h"
#include "partners/fields.h"
#include "partners/screens.h"
#include "services/text.h"
#include "xbase/convert.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Describes stock locations and sections as two entities and runs their forms, browses, lookups,
// pick lists and listings from those descriptions. stock() fills both on first use and keeps them
// in the runtime's state; gestEntity and sectEntity hand out references to them, and the public
// functions start from there. The callbacks stored in an entity run later and read the record
// being edited from runtime variables such as GEST_COD or SECT_CIF, not from arguments. The
// commands hold references to their entity, so the pair must stay where it was built.
// registerStockPlaces makes the same functions callable by name.
struct StockState {
  frame::Entity gest, sect;
  bool built = false;
};

// A value that is not a string reads as empty text, so callers can pad or cut the result without a
// type check.
std::string var(Runtime& rt, const std::string& name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

// refuseField is reached only when nothing is left after trimming, and its result then decides
// whether the field is accepted.
bool notEmpty(Runtime& rt, const Value& v) {
  return !xb::trimmed(v).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
}

// The lambda keeps a reference to e, so e must outlive the command; the builders pass the entity
// held in StockState, which also owns the command.
frame::EntityCommand addOne(const frame::Entity& e) {
  frame::EntityCommand c{"Adaugare ", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }};
  c.onRecord = false;
  return c;
}

frame::EntityCommand listOne(const frame::Entity& e, const std::string& text) {
  frame::EntityCommand c{text, [&e](Runtime& rt) { e.print(rt); }};
  c.onRecord = false;
  return c;
}

// False also when the table cannot be had. The form field, the check in accept and the listing
// column all ask here, so they agree on whether the fiscal code exists.
bool sectHasCif(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "sect");
  return t && hasField(*t, "CIF");
}

// The table named by the field GEST of its records, looked for by a scan.
frame::EntityReference scannedByGest(const char* alias, const char* name) {
  // Both sides are brought to four characters before comparing: a code "A1" is compared as "A1"
  // and two blanks. GEST_COD is read when the scan runs, so it is the code of the record then in
  // the form.
  return {alias, name, name, 0, {}, [](Runtime& rt, dbf::Table& t) {
            return frame::fieldText(t, "GEST").substr(0, 4) == frame::padded(var(rt, "GEST_COD"), 4);
          }};
}

void buildGest(Runtime& rt, frame::Entity& e) {
  e.alias = "gest";
  e.prefix = "GEST";
  e.name = "Gestiune";
  e.title = "GESTIUNE";
  e.caption = "Gestiuni";
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.logText = "Gestiuni";
  e.formWidth = 76;
  e.formHeight = 9;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  e.fields.push_back({"COD", 1, 14, "Cod:", 3, "@!", frame::kKeyField});
  frame::EntityField den{"DENUM", 2, 14, "Denumire:", 3, "", frame::kNewField};
  // Set before push_back, which stores a copy; a later change to den would not reach the form.
  den.valid = notEmpty;
  e.fields.push_back(den);
  e.fields.push_back({"DESCR", 3, 14, "Descriere:", 3, "@S58", frame::kNewField});
  e.references = documentReferences('G', [](Runtime& rt) { return var(rt, "GEST_COD"); });
  e.references.push_back(scannedByGest("cnts", "Functii de conturi"));
  e.references.push_back(scannedByGest("facr", "Loturi de iesire"));
  e.references.push_back(scannedByGest("lotm", "Loturi de intrare/stoc"));
  using frame::Match;
  // The description column takes what is left of the screen width, up to 100: 80 columns give 80 -
  // 2 - 5 - 31 - 2 = 40, and 140 or more give 100. The title and the LEFT() expression use the
  // same number, so heading and data stay equally wide. It is measured once, when the entity is
  // built.
  const int room = std::min(100, frame::console(rt).maxcol() + 1 - 2 - 5 - 31 - 2);
  e.columns = {{"Cod ", "COD", "", "", Match::Begins, 1},
               {"           Denumire           ", "DENUM", "", "C", Match::Contains},
               {xb::padCentre("Descriere", size_t(room)), "LEFT(DESCR, " + std::to_string(room) + ")", "", "C",
                Match::Contains}};
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{.heading = "Cod", .value = "' ' + COD", .width = 5},
                         {.heading = "Denumire", .value = "DENUM", .width = 30},
                         {.heading = "Descrire", .value = "DESCR", .width = 100}},
                        " TOTAL:", 4);
  };
  e.commands = {frame::viewCommand(e, "Vizualizare "), frame::editCommand(e, "Modificare "), addOne(e),
                frame::deleteCommand(e, "Stergere "),  listOne(e, "Listare selectiva "),     frame::leaveCommand()};
  // Relies on leaveCommand() being the last element of the list above; a command added after it
  // would get this text instead.
  e.commands.back().text = "Esc-revenire ";
}

void buildSect(Runtime& rt, frame::Entity& e) {
  e.alias = "sect";
  e.prefix = "SECT";
  e.name = "Sectie";
  e.title = "SECTIE";
  e.caption = "Sectii";
  e.tables = {"dict"};
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.logText = "Sectii";
  // SECT_DESC1 and SECT_DESC2 hold the halves of DESCR during editing. The two form rows without a
  // field name are bound to them, afterRead fills them and afterWrite joins them again.
  e.extraVars = {"SECT_CS", "SECT_DESC1", "SECT_DESC2", "SECT_PCIF", "SECT_CIF"};
  e.formWidth = 73;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  // The form is laid out when the table is open: the fiscal code is optional.
  e.fields.push_back({"COD", 1, 20, "Cod:", 2, "@!", frame::kKeyField});
  frame::EntityField den{"DENUM", 2, 20, "Denumire:", 2, "", frame::kNewField};
  den.valid = notEmpty;
  e.fields.push_back(den);
  frame::EntityField cif{"CIF", 4, 20, "Cod id.fiscala:", 2, "@!", "4334"};
  cif.when = sectHasCif;
  // Only tidies the code and pads it to 15, and accepts whatever was typed; whether the code is
  // valid is asked later, in accept, for the whole form.
  cif.valid = [](Runtime& rt, const Value& v) {
    rt.setVar("SECT_CIF", str(frame::padded(withoutBlanks(v.isString() ? v.asString() : ""), 15)));
    return true;
  };
  e.fields.push_back(cif);
  e.fields.push_back({"", 5, 20, "Descriere:", 2, "", "4334", {}, {}, "SECT_DESC1"});
  e.fields.push_back({"", 6, 20, "", 2, "", "4334", {}, {}, "SECT_DESC2"});
  frame::EntityField ruler{"", 7, 20};
  // Five runs of ten digits make 50 characters, the length of one description half, so the ruler
  // numbers the positions in the rows above it.
  ruler.shown = [](Runtime&) {
    std::string r;
    for (int i = 0; i < 5; ++i) r += "1234567890";
    return str(r);
  };
  e.fields.push_back(ruler);
  e.formHeight = 13;
  // Two rows below the ruler.
  e.supplementary = partnerSupplementary(9);
  // The browse's view of them: the description gives way first, then the name.
  e.views = {" Cod, denumire", "  Campuri suplimentare", {0, 2, 1}, true};
  e.afterRead = [](Runtime& rt) {
    // Padding to 100 comes first because substr(50, 50) throws when the text is shorter than 50
    // characters.
    const std::string d = frame::padded(var(rt, "SECT_DESCR"), 100);
    rt.setVar("SECT_DESC1", str(d.substr(0, 50)));
    rt.setVar("SECT_DESC2", str(d.substr(50, 50)));
  };
  e.afterWrite = [](Runtime& rt, dbf::Table& t) {
    const int f = t.fieldIndex("DESCR");
    // The first half must be padded to exactly 50, otherwise the second would move left and be cut
    // elsewhere at the next read: "abc" is stored with 47 blanks before the second half starts. A
    // table without DESCR is left alone.
    if (f >= 0)
      t.putString(size_t(f), frame::padded(var(rt, "SECT_DESC1"), 50) + frame::padded(var(rt, "SECT_DESC2"), 50));
  };
  // True lets the form be accepted. A table without the CIF field or a blank code passes
  // unchecked, so the fiscal code is never required.
  e.accept = [](Runtime& rt) {
    if (!sectHasCif(rt)) return true;
    const std::string code(xb::alltrim(var(rt, "SECT_CIF")));
    if (code.empty()) return true;
    // Thirteen characters starting with a digit go to valCnp, everything else to valCif; "RO" with
    // eleven digits is also thirteen long but goes to valCif because of its first letter. An empty
    // message means the code passed.
    const std::string m = code.size() == 13 && std::isdigit(static_cast<unsigned char>(code[0]))
                              ? valCnp(code, "", 0, "", rt.settings.epoch)
                              : valCif(code).message;
    if (m.empty()) return true;
    frame::beepKey(rt);
    std::string answer = "D";
    // A bad code is a warning, not a bar: only the answer "D" sends the user back to the CIF
    // field. "N", or a question left without an answer, accepts the code as typed.
    if (!(frame::askQuestion(rt, m + ", corectati ? [D,N]:", "DN", answer) && xb::upper(answer) == "D")) return true;
    frame::resumeAt(rt, "CIF");
    return false;
  };
  e.references = documentReferences('S', [](Runtime& rt) { return var(rt, "SECT_COD"); });
  using frame::Match;
  e.columns = {{"Cod ", "COD", "", "", Match::Begins, 1},
               {"           Denumire           ", "DENUM", "", "C", Match::Contains},
               {"                Descriere               ", "LEFT(DESCR, 40)", "", "C", Match::Contains}};
  e.print = [](Runtime& rt) {
    std::vector<output::ListingColumn> cols = {{.heading = "Cod", .value = "COD", .width = 4},
                                               {.heading = "Denumire", .value = "DENUM", .width = 30}};
    // Built step by step so that the fiscal code can stand between name and description only when
    // the table has it; naming a field that is absent would break the listing expression.
    if (sectHasCif(rt)) cols.push_back({.heading = "Cod fiscal", .value = "CIF", .width = 15});
    cols.push_back({.heading = "Descriere", .value = "TRIM(DESCR)", .width = 100});
    output::countedList(rt, cols, " TOTAL:", 4);
  };
  e.commands = {frame::viewCommand(e, "Vizualizare "), frame::editCommand(e, "Modificare "), addOne(e),
                frame::deleteCommand(e, "Stergere "),  listOne(e, "Listare selectiva "),     frame::leaveCommand()};
}

StockState& stock(Runtime& rt) {
  StockState& s = rt.state<StockState>();
  if (!s.built) {
    // Set before the builders run, so a call that comes back into stock() meanwhile gets the
    // partly filled state instead of recursing without end.
    s.built = true;
    buildGest(rt, s.gest);
    buildSect(rt, s.sect);
  }
  return s;
}

// The mode is compared as a whole after upper-casing: "v" views, while an empty text or "VX" falls
// through to the browse. The result is that of entityOpen.
bool opStock(Runtime& rt, const frame::Entity& e, const std::string& modeIn) {
  const std::string mode = xb::upper(modeIn);
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V")
      frame::entityView(rt, e);
    else if (mode == "E")
      frame::entityEdit(rt, e);
    else if (mode == "D")
      frame::entityDelete(rt, e);
    else if (mode == "A") {
      // The new record is kept as the current one only when the add reports success.
      if (frame::entityAdd(rt, e, false)) frame::entityKeepRecord(rt, e);
    } else {
      frame::entityTable(rt, e).goTop();
      frame::entityBrowse(rt, e);
    }
  });
}

// The pick list: its only operation is the view of the record (Alt V, also on F10).
bool pickStock(Runtime& rt, const frame::Entity& base, const std::string& what, const Value& top, const Value& left,
               const Value& bottom, const Value& enterMode, const std::string& typed,
               const std::string& hlpSection = "", bool clear = true) {
  // A copy, because the columns are replaced below and the shared entity must keep its own for the
  // browse. They have to be set before entityPickList, which is given this copy.
  frame::Entity e = base;
  using frame::Match;
  e.columns = {{"Cod ", "COD", "", "", Match::Dot, 1},
               {"           Denumire           ", "DENUM", "", "", Match::Contains}};
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode, typed);
  if (!hlpSection.empty()) pickHlpColumns(rt, p, hlpSection);
  p.clear = clear;
  // The key's action refers to the local copy e, so the pick list must finish inside this
  // function; p may not be stored or returned.
  p.keys.push_back({con::key::alt_char('V'), "Alt V      - Vizualizare " + what,
                    [&e](Runtime& rt, const Value&) { frame::entityView(rt, e); }});
  return frame::pickFrom(rt, p);
}

}  // namespace

const frame::Entity& gestEntity(Runtime& rt) { return stock(rt).gest; }
const frame::Entity& sectEntity(Runtime& rt) { return stock(rt).sect; }

bool vfGest(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, gestEntity(rt), code, name, version);
}
bool vfSect(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, sectEntity(rt), code, name, version);
}

bool opGest(Runtime& rt, const std::string& mode) { return opStock(rt, gestEntity(rt), mode); }
bool opSect(Runtime& rt, const std::string& mode) { return opStock(rt, sectEntity(rt), mode); }

bool hlpGest(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode, bool clear) {
  // Partner mode passes "G-" as the typed text, as hlpSect passes "S-"; otherwise it is empty. The
  // empty section name leaves out the extra columns that sections get through "SECTII".
  return pickStock(rt, gestEntity(rt), "gestiune", top, left, bottom, enterMode, partnerMode ? "G-" : "", "", clear);
}
bool hlpSect(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             bool partnerMode) {
  return pickStock(rt, sectEntity(rt), "sectie", top, left, bottom, enterMode, partnerMode ? "S-" : "", "SECTII");
}

void registerStockPlaces(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_GEST", [](Runtime& rt, xb::Args& a) { return Value::logical(opGest(rt, a.str(0))); });
  reg("OP_SECT", [](Runtime& rt, xb::Args& a) { return Value::logical(opSect(rt, a.str(0))); });
  reg("VF_GEST", frame::lookupRoutine(vfGest));
  reg("VF_SECT", frame::lookupRoutine(vfSect));
  reg("HLP_GEST", [](Runtime& rt, xb::Args& a) {
    // The two flags have opposite defaults. Partner mode is on only for a logical true, while
    // clear is off only for a logical false, so a value of another type gives partnerMode = false
    // and clear = true.
    return Value::logical(
        hlpGest(rt, a[0], a[1], a[2], a[3], a[4].isLogical() && a[4].asBool(), !(a[5].isLogical() && !a[5].asBool())));
  });
  reg("HLP_SECT", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpSect(rt, a[0], a[1], a[2], a[3], a[4].isLogical() && a[4].asBool()));
  });
  using EntityOf = const frame::Entity& (*)(Runtime&);
  // The accessors are handed over rather than the entities, so each can be fetched from the
  // runtime that makes the call.
  const std::pair<const char*, EntityOf> entities[] = {{"GEST", gestEntity}, {"SECT", sectEntity}};
  for (auto& [prefix, entity] : entities) {
    frame::registerEntityRoutines(rt, prefix, entity);
    frame::registerEntityOperations(rt, prefix, entity);
  }
  reg("GEST_PRINT", [](Runtime& rt, xb::Args&) {
    gestEntity(rt).print(rt);
    return Value();
  });
  reg("SECT_PRINT", [](Runtime& rt, xb::Args&) {
    sectEntity(rt).print(rt);
    return Value();
  });
}

}  // namespace partners
