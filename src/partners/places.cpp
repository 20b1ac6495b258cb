// Localities, counties and countries on the entity pattern. A locality names
// its country and, in Romania, its county: both are related records of its
// saves. A county names its seat, a locality.
#include "frame/fields.h"
#include "frame/filewin.h"
#include "output/countedlist.h"
#include "partners/places.h"

#include <cstdio>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/native.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/report.h"
#include "partners/fields.h"
#include "partners/screens.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Describes the three place tables to the entity framework and answers every window, check, pick
// list and listing from those descriptions. places() fills this state on first use, so the first
// accessor called builds all three. Field checks write looked-up names and versions into shared
// variables such as TARI_DENUM and JUD_NB_UPD. The "-->" fields show the names and the related
// records of a save use the versions, so a check has to run before either is read. Several
// callbacks hold references into this state, so it must stay in place while they are in use.
struct PlacesState {
  frame::Entity loc, jud, tari;
  bool built = false;
};

// Three characters, blank included: country codes are compared at the full width of the key, and
// "RO" without the blank would not be equal.
const std::string kRomania = "RO ";

// A variable that is missing or not numeric counts as 0, so the clock fields then show the time
// unshifted.
int bufInt(Runtime& rt, const std::string& var) {
  Value v = rt.getVarOr(var);
  return v.isNumber() ? int(v.asInt()) : 0;
}

// Name and version of the country and county of a locality's buffer.
void readCountry(Runtime& rt, const std::string& code) {
  // Both start out blank and 0 and both variables are written whatever the look-up answers, so
  // nothing of the record read before stays behind.
  std::string name;
  int version = 0;
  vfTari(rt, code, &name, &version);
  rt.setVar("TARI_DENUM", str(name));
  rt.setVar("TARI_NB_UPD", num(version));
}
// A blank code skips the look-up and still writes an empty name and version 0. The country and
// county checks call it with "" for just that, to clear the county.
void readCounty(Runtime& rt, const std::string& code) {
  std::string name;
  int version = 0;
  if (!xb::alltrim(code).empty()) vfJud(rt, code, &name, &version);
  rt.setVar("JUD_DENUM", str(name));
  rt.setVar("JUD_NB_UPD", num(version));
}

// The key check of the pattern with the record left where it was.
bool keyExists(Runtime& rt, const frame::Entity& e, const std::string& key) {
  dbf::Table& t = frame::entityTable(rt, e);
  // Taken before the seek, which may move the table; goTo then restores the position whether or
  // not the key was found.
  const uint32_t rec = t.recno();
  const bool found = frame::entitySeek(rt, e, key, nullptr, nullptr);
  frame::entityTable(rt, e).goTo(rec);
  return found;
}

// The name or key field: not empty, and new when adding.
std::function<bool(Runtime&, const Value&)> newKey(const frame::Entity& e, int width, const std::string& empty) {
  // Holds the entity by reference and the width and text by value: the entity must outlive the
  // field, and a copy of the entity still checks against the one it was built for.
  return [&e, width, empty](Runtime& rt, const Value& v) {
    const std::string k = xb::trimmed(v);
    if (k.empty()) return frame::refuseField(rt, empty);
    // Only an add looks for a duplicate, since in an edit the record's own key is already in the
    // table and would be found. The value is padded to the key's width first: with width 20,
    // "Iasi" is sought with 16 blanks after it.
    if (currentOp(rt) == 'A' && keyExists(rt, e, frame::padded(v.asString(), width)))
      return frame::refuseField(rt, frame::existsText(e));
    return true;
  };
}

// The refusal runs only when the text is blank, and its result is then the answer of the check.
bool notEmpty(Runtime& rt, const Value& v) {
  return !xb::trimmed(v).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
}

// Both ends are included, and a value that is no number passes as 0. The limit matters to oraCur,
// which corrects the hour by one day at most: hours 0 to 23 shifted by -23 to 23 give -23 to 46,
// which a single step of 24 brings back into the day.
bool offsetValid(Runtime& rt, const Value& v) {
  const double n = v.isNumber() ? v.asNumber() : 0;
  return (n >= -23 && n <= 23) || frame::refuseField(rt, "Decalaj orar eronat !");
}

// The action keeps a reference to the entity, so e must live as long as the command. onRecord is
// cleared because adding does not start from an existing row.
frame::EntityCommand plainAdd(const frame::Entity& e) {
  frame::EntityCommand c{"Adaugare", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }};
  c.onRecord = false;
  return c;
}

frame::EntityCommand listCommand(const std::string& text, std::function<void(Runtime&)> simple,
                                 std::function<void(Runtime&)> complete) {
  frame::EntityCommand c{text};
  c.onRecord = false;
  // With a complete listing the command becomes a choice of two items; without one it runs the
  // simple listing directly, as for the counties, which pass an empty function.
  if (complete) {
    c.items = {{"Simpla  ", simple, {}, false}, {"Completa", complete, {}, false}};
  } else {
    c.action = simple;
  }
  return c;
}

// ---- localities

void buildLoc(Runtime& rt, PlacesState& s) {
  (void)rt;
  frame::Entity& e = s.loc;
  e.alias = "loc";
  e.prefix = "LOC";
  e.name = "Localitate";
  e.title = "LOCALITATE";
  e.caption = "Localitati";
  // The county and country tables are needed by the field checks, the related records and the
  // listing.
  e.tables = {"jud", "tari", "dict"};
  e.keyField = "DENUM";
  e.logText = "Localitati";
  // LOC_TARAV keeps the country last accepted, against which the country check detects a change.
  // The JUD_ and TARI_ variables hold the names on display and the versions for the save.
  e.extraVars = {"LOC_CS",     "LOC_WMEMO",  "LOC_ORACUR",  "JUD_DENUM",
                 "JUD_NB_UPD", "TARI_DENUM", "TARI_NB_UPD", "LOC_TARAV"};
  e.formWidth = 73;
  e.formHeight = 20;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  frame::EntityField name{"DENUM", 0, 13, "Denumire:", 3, "!XXXXXXXXXXXXXXXXXXX", frame::kKeyField};
  name.valid = newKey(e, 20, "Lipseste denumirea !  ESC - abandon");
  e.fields.push_back(name);
  frame::EntityField tara{"TARA", 2, 9, "Tara:", 3, "@!", frame::kNewField};
  // Works on the code in capitals and padded to three characters. An unknown code is refused
  // before any variable is touched, so the name and version of the last valid country remain.
  tara.valid = [](Runtime& rt, const Value& v) {
    const std::string code = frame::padded(xb::upper(v.isString() ? v.asString() : ""), 3);
    std::string name;
    int version = 0;
    if (!vfTari(rt, code, &name, &version)) return frame::refuseField(rt, "Tara INEXISTENTA !");
    rt.setVar("TARI_DENUM", str(name));
    rt.setVar("TARI_NB_UPD", num(version));
    // Only a real change resets the fields below. Passing through the field again with the same
    // code keeps an offset or county entered by hand. Going from "RO " to "HU " takes the offset
    // of the HU record and blanks the county.
    if (code != frame::varText(rt, "LOC_TARAV")) {
      // Another country: its time offset, and no county outside Romania.
      dbf::Table* t = frame::tableOf(rt, "tari");
      // Reads the current record of the countries, relying on vfTari above having left the table
      // on the row found; another seek in that table must not come between. Without an open table
      // the offset is 0.
      rt.setVar("LOC_DECORA", num(t ? fieldInt(*t, "DECORA") : 0));
      if (code != kRomania) {
        // Two blanks are the width of a county code. The name and version are cleared with it, or
        // the form would show the old county and the save would carry its version.
        rt.setVar("LOC_JUD", str("  "));
        readCounty(rt, "");
      }
      // Stored last, once the offset and county match the new country, so the next check compares
      // with this code.
      rt.setVar("LOC_TARAV", str(code));
    }
    return true;
  };
  tara.f1 = [](Runtime& rt) { hlpTari(rt, Value(), Value(), Value(), Value::logical(true)); };
  // The fields whose content or availability follows from the country: its name, the county and
  // its name, the offset and the clock computed from it.
  tara.dependents = {"TARA_NAME", "JUD", "JUD_NAME", "DECORA", "ORACUR"};
  e.fields.push_back(tara);
  frame::EntityField taraName{"", 2, 13};
  taraName.id = "TARA_NAME";
  // Shows the variable filled by the country check or by readCountry and does no look-up itself.
  // The width of 24 is the four characters of the arrow and a name of 20.
  taraName.shown = [](Runtime& rt) { return str(frame::padded("--> " + frame::varText(rt, "TARI_DENUM"), 24)); };
  e.fields.push_back(taraName);
  frame::EntityField jud{"JUD", 2, 47, "Judetul:", 38, "@!", frame::kNewField};
  jud.statuses = "4334";
  // The county can be entered only for Romania and the time offset only for other countries, so
  // exactly one of the two fields is open for a given country.
  jud.when = [](Runtime& rt) { return frame::varText(rt, "LOC_TARA") == kRomania; };
  jud.valid = [](Runtime& rt, const Value& v) {
    const std::string code = frame::padded(xb::upper(v.isString() ? v.asString() : ""), 2);
    // A county is optional: a blank field is accepted, and the name and version of the previous
    // one are cleared so that neither the form nor the save keeps them.
    if (xb::alltrim(code).empty()) {
      readCounty(rt, "");
      return true;
    }
    std::string name;
    int version = 0;
    if (!vfJud(rt, code, &name, &version)) return frame::refuseField(rt, "Judet INEXISTENT !");
    rt.setVar("JUD_DENUM", str(name));
    rt.setVar("JUD_NB_UPD", num(version));
    return true;
  };
  jud.f1 = [](Runtime& rt) { hlpJud(rt, Value(), Value(), Value(), Value::logical(true)); };
  jud.dependents = {"JUD_NAME"};
  e.fields.push_back(jud);
  frame::EntityField judName{"", 2, 50};
  judName.id = "JUD_NAME";
  judName.shown = [](Runtime& rt) { return str(frame::padded("--> " + frame::varText(rt, "JUD_DENUM"), 20)); };
  e.fields.push_back(judName);
  e.fields.push_back({"CODPOSTAL", 3, 17, "Cod postal:", 3, "", frame::kNewField});
  e.fields.push_back({"PREFIX", 3, 47, "Prefix:", 38, "", frame::kNewField});
  frame::EntityField decora{"DECORA", 5, 17, "Decalaj orar:", 3, "999", "4334"};
  // The opposite of the county's condition. For a Romanian locality the offset stays what the new
  // record or the change of country put there.
  decora.when = [](Runtime& rt) { return frame::varText(rt, "LOC_TARA") != kRomania; };
  decora.valid = offsetValid;
  decora.dependents = {"ORACUR"};
  e.fields.push_back(decora);
  frame::EntityField now{"", 5, 52, "Ora curenta:", 38};
  now.id = "ORACUR";
  // Computed from the offset in the buffer, which is why the field is listed among the dependents
  // of both the country and the offset.
  now.shown = [](Runtime& rt) { return str(oraCur(rt, bufInt(rt, "LOC_DECORA"))); };
  e.fields.push_back(now);
  e.fields.push_back({"", 7, 0, "Observatii:", 3});
  addNotes(e, {10, 18, 7, 50}, 8, 15, 3, "Modificati?", "LOC_OBSL");
  // Below the notes, which give up to four of their last rows when the fields need them.
  e.supplementary = partnerSupplementary(17);
  e.supplementary.growth = 2;
  e.supplementary.yielding = {"OBS_6", "OBS_5", "OBS_4", "OBS_3"};
  // The browse's view of them: the postal code gives way first, then the prefix, the county and the country.
  e.views = {" Denumire            ", "  Campuri suplimentare", {0, 4, 3, 2, 1}};
  e.browseKeys = {userOperationsKey("loc_")};
  e.formKeys = [](Runtime& rt, frame::Window& w, char) { formOperationsKey(rt, w, "loc_"); };
  // The hook already on the entity is kept and called at the end of the new one, not replaced.
  // Whatever sets afterRead must therefore come above this line, or it would overwrite the reading
  // of country and county.
  auto notesRead = e.afterRead;
  e.afterRead = [notesRead](Runtime& rt) {
    readCountry(rt, frame::varText(rt, "LOC_TARA"));
    readCounty(rt, frame::varText(rt, "LOC_JUD"));
    // The stored country counts as already accepted. Otherwise the first pass through an unchanged
    // country field would look like a change and replace the record's own offset.
    rt.setVar("LOC_TARAV", str(frame::varText(rt, "LOC_TARA")));
    if (notesRead) notesRead(rt);
  };
  e.init = [](Runtime& rt, bool copy) {
    // A copy keeps the values of the record it was made from; only a blank new locality gets the
    // defaults, Romania with offset 0 and no notes.
    if (copy) return;
    rt.setVar("LOC_TARA", str(kRomania));
    rt.setVar("LOC_DECORA", num(0));
    rt.setVar("LOC_OBS", str(""));
  };
  // Each entry gives the key of the other record and the variable with the version read for it.
  // The country takes part only outside Romania; the county's key is simply blank when there is
  // none.
  e.related = {{"jud", [](Runtime& rt) { return frame::varText(rt, "LOC_JUD"); }, "JUD_NB_UPD"},
               {"tari", [](Runtime& rt) { return frame::varText(rt, "LOC_TARA"); }, "TARI_NB_UPD",
                [](Runtime& rt) { return frame::varText(rt, "LOC_TARA") != kRomania; }}};
  // Other tables refer to a locality by its name, not by a code, so the name padded to 20
  // characters is the key sought in them.
  auto name20 = [](Runtime& rt) { return frame::padded(frame::varText(rt, "LOC_DENUM"), 20); };
  e.references = {
      {"firm", "Firme", "Firme", 3, name20, {}, "LOCALITATE"},
      {"jud", "Judete", "Judete", 0, name20,
       [](Runtime& rt, dbf::Table& t) {
         // Counties are matched by this test on each record instead of by a key. The name is
         // padded because the field is compared at its full width.
         return frame::fieldText(t, "RES") == frame::padded(frame::varText(rt, "LOC_DENUM"), 20);
       }},
      {"per", "Persoane", "Persoane", 4, name20, {}, "LOCALITATE"},
      {"tel", "Adrese/telefoane", "Adrese/telefoane", 2, name20, {}, "LOCALITATE"},
  };
  using frame::Match;
  e.columns = {{"     Localitate     ", "DENUM", "!XXXXXXXXXXXXXXXXXXX", "C", Match::Begins, 1},
               {"Tara", "TARA", "", "", Match::Begins, 2,
                [](Runtime& rt) { hlpTari(rt, Value(), Value(), Value(), Value::logical(false)); }},
               {"Judet", "JUD", "", "", Match::Begins, -1,
                [](Runtime& rt) { hlpJud(rt, Value(), Value(), Value(), Value::logical(false)); }},
               {"Prefix", "PREFIX", "", "", Match::Begins},
               {"Cod postal", "CODPOSTAL", "", "", Match::Begins}};
  e.print = [](Runtime& rt) {
    // Order 2 is the one by country, in which the localities of a country follow each other, so
    // they can be grouped. The country then stands in the group heading and its column is left
    // out.
    const bool byCountry = frame::browseOrder(rt, "loc") == 2;
    std::vector<output::ListingColumn> cols = {{.heading = "Localitate", .value = "' ' + DENUM", .width = 21}};
    auto countryName = [](Runtime& rt) {
      dbf::Table* t = frame::tableOf(rt, "loc");
      std::string name;
      // A country code with no record prints as question marks, so the row still appears and is
      // counted.
      return str(t && vfTari(rt, frame::fieldText(*t, "TARA"), &name) ? name : std::string("???"));
    };
    if (!byCountry) cols.push_back({.heading = "Tara", .compute = countryName, .width = 20});
    cols.push_back({.heading = "Judet",
                    .compute =
                        [](Runtime& rt) {
                          dbf::Table* t = frame::tableOf(rt, "loc");
                          std::string name;
                          // A blank county is not looked up; the name stays empty and prints as 15
                          // blanks.
                          if (t && !xb::alltrim(frame::fieldText(*t, "JUD")).empty()) vfJud(rt, frame::fieldText(*t, "JUD"), &name);
                          return str(frame::padded(name, 15));
                        },
                    .width = 15});
    cols.push_back({.heading = "Cod postal", .value = "CODPOSTAL", .width = 10});
    cols.push_back({.heading = "Prefix", .value = "PREFIX", .width = 6});
    Value groups;
    if (byCountry) {
      // The group breaks on TARA, and its heading is computed from the current locality at each
      // break. Outside the order by country, groups stays an empty value.
      groups = frame::arrayOf(
          {output::newGroup(frame::nativeBlock(rt,
                                               [](Runtime& rt) {
                                                 dbf::Table* t = frame::tableOf(rt, "loc");
                                                 std::string name = "???", prefix;
                                                 if (t && vfTari(rt, frame::fieldText(*t, "TARA"), &name))
                                                   if (dbf::Table* c = frame::tableOf(rt, "tari"))
                                                     prefix = frame::fieldText(*c, "PREFIX");
                                                 return str(" Tara: " + xb::upper(xb::trimmed(name)) +
                                                            "  Prefix tara: " + prefix);
                                               }),
                            Value(), frame::block(rt, "{|| TARA}"))});
    }
    output::countedList(rt, cols, " TOTAL:", 4, groups);
  };
  // Built at the end because listCommand receives a copy of e.print as it stands here; a listing
  // assigned later would not reach the menu.
  e.commands = {frame::viewCommand(e),
                frame::editCommand(e),
                plainAdd(e),
                frame::deleteCommand(e),
                listCommand("Lista selectiva", e.print, locCompleteList),
                frame::leaveCommand()};
}

// ---- counties

void buildJud(Runtime&, PlacesState& s) {
  frame::Entity& e = s.jud;
  e.alias = "jud";
  e.prefix = "JUD";
  e.name = "Judet";
  e.existing = "EXISTENT";
  e.title = "JUDET";
  e.caption = "Judete";
  e.tables = {"loc", "tari"};
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.logText = "Judete";
  e.extraVars = {"LOC_NB_UPD"};
  e.formWidth = 41;
  e.formHeight = 10;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  frame::EntityField cod{"COD", 1, 14, "Cod judet:", 2, "@!", frame::kKeyField};
  // The key is two characters wide, as vfJud pads it; the two widths must agree, or the duplicate
  // check and the look-ups would search for different keys.
  cod.valid = newKey(e, 2, "Cod vid !");
  e.fields.push_back(cod);
  frame::EntityField den{"DENUM", 2, 14, "Denumire:", 2, "", frame::kNewField};
  den.valid = notEmpty;
  e.fields.push_back(den);
  frame::EntityField res{"RES", 3, 14, "Resedinta:", 2, "!XXXXXXXXXXXXXXXXXXX", frame::kNewField};
  // The seat may be left empty, which sets version 0. A name that is entered must exist among the
  // localities, and the version found is kept for the related record of the save.
  res.valid = [](Runtime& rt, const Value& v) {
    if (xb::trimmed(v).empty()) {
      rt.setVar("LOC_NB_UPD", num(0));
      return true;
    }
    int version = 0;
    if (!vfLoc(rt, v.asString(), &version)) return frame::refuseField(rt, "Localitate INEXISTENTA !");
    rt.setVar("LOC_NB_UPD", num(version));
    return true;
  };
  res.f1 = [](Runtime& rt) { hlpLoc(rt, Value(), Value(), Value(), Value::logical(true)); };
  // A seat not entered yet: added from the list, or the county saved without one.
  res.info = "F1-lista de valori (Alt A-adaugare localitate), camp gol-fara resedinta, Esc-abandon";
  e.fields.push_back(res);
  e.afterRead = [](Runtime& rt) {
    int version = 0;
    // A county without a seat is not looked up, and version 0 replaces the one left by the record
    // read before.
    if (!xb::trimmed(rt.getVarOr("JUD_RES")).empty()) vfLoc(rt, frame::varText(rt, "JUD_RES"), &version);
    rt.setVar("LOC_NB_UPD", num(version));
  };
  e.related = {{"loc", [](Runtime& rt) { return frame::padded(frame::varText(rt, "JUD_RES"), 20); }, "LOC_NB_UPD"}};
  // A locality belongs to this county when its JUD field equals the code padded to two characters;
  // the test runs on the records, as no key is given.
  e.references = {{"loc", "Localitati", "Localitati", 0, {}, [](Runtime& rt, dbf::Table& t) {
                     return frame::fieldText(t, "JUD") == frame::padded(frame::varText(rt, "JUD_COD"), 2);
                   }}};
  using frame::Match;
  e.columns = {{"Cod", "COD", "@!", "", Match::Begins, 1},
               {"     Judet     ", "DENUM", "", "", Match::Contains},
               {"     Resedinta      ", "RES", "", "", Match::Begins, -1,
                [](Runtime& rt) { hlpLoc(rt, Value(), Value(), Value(), Value::logical(false)); }}};
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{.heading = "Cod", .value = "COD", .width = 3},
                         {.heading = "Judet", .value = "DENUM", .width = 15},
                         {.heading = "Resedinta", .value = "RES", .width = 20}},
                        " TOTAL:", 3);
  };
  e.commands = {frame::viewCommand(e),
                frame::editCommand(e),
                plainAdd(e),
                frame::deleteCommand(e),
                listCommand("Listare selectiva", e.print, {}),
                frame::leaveCommand()};
}

// ---- countries

void buildTari(Runtime&, PlacesState& s) {
  frame::Entity& e = s.tari;
  e.alias = "tari";
  e.prefix = "TARI";
  e.name = "Tara";
  e.title = "TARA";
  e.caption = "Tari";
  e.keyField = "COD";
  e.nameField = "DENUM";
  e.logText = "Tari";
  e.extraVars = {"TARI_WMEMO", "TARI_ORACUR"};
  e.formWidth = 73;
  e.formHeight = 19;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  frame::EntityField cod{"COD", 0, 17, "Cod:", 2, "@!", frame::kKeyField};
  // Three characters, the width vfTari pads to and that of kRomania.
  cod.valid = newKey(e, 3, "Cod vid !");
  e.fields.push_back(cod);
  frame::EntityField den{"DENUM", 1, 17, "Denumire:", 2, "!XXXXXXXXXXXXXXXXXXX", frame::kNewField};
  den.valid = notEmpty;
  e.fields.push_back(den);
  e.fields.push_back({"PREFIX", 2, 17, "Prefix:", 2, "", frame::kNewField});
  frame::EntityField decora{"DECORA", 3, 17, "Decalaj orar:", 2, "999", frame::kNewField};
  // The same limits as for a locality, because the country check of a locality copies this offset
  // into its own field.
  decora.valid = offsetValid;
  decora.dependents = {"ORACUR"};
  e.fields.push_back(decora);
  frame::EntityField now{"", 3, 42, "Ora curenta:", 28};
  now.id = "ORACUR";
  now.shown = [](Runtime& rt) { return str(oraCur(rt, bufInt(rt, "TARI_DECORA"))); };
  e.fields.push_back(now);
  e.fields.push_back({"", 5, 0, "Observatii:", 2});
  addNotes(e, {7, 18, 8, 50}, 6, 15, 2, "Modificati?", "TARI_OBSL");
  e.init = [](Runtime& rt, bool copy) {
    // Only the notes are set for a new country; a copy keeps those of its source.
    if (!copy) rt.setVar("TARI_OBS", str(""));
  };
  // Localities are the only records checked here. They are found in their order 2 by the country
  // code padded to three characters.
  e.references = {{"loc",
                   "Localitati",
                   "Localitati",
                   2,
                   [](Runtime& rt) { return frame::padded(frame::varText(rt, "TARI_COD"), 3); },
                   {},
                   "TARA"}};
  using frame::Match;
  e.columns = {{" Cod ", "COD", "", "", Match::Begins, 1},
               {"        Tara        ", "DENUM", "", "", Match::Contains},
               {" Prefix ", "PREFIX", "", "", Match::Begins},
               {"Decalaj orar", "DECORA", "", "", Match::Number}};
  e.print = [](Runtime& rt) {
    output::countedList(rt,
                        {{.heading = "Cod", .value = "COD", .width = 3},
                         {.heading = "Tara", .value = "DENUM", .width = 20},
                         {.heading = "Prefix", .value = "PREFIX", .width = 6},
                         {.heading = "Decalaj orar", .value = "TRANSFORM(DECORA, '@Z 999')", .width = 12}},
                        " TOTAL:", 3);
  };
  e.commands = {frame::viewCommand(e),
                frame::editCommand(e),
                plainAdd(e),
                frame::deleteCommand(e),
                listCommand("Lista selectiva", e.print, tariCompleteList),
                frame::leaveCommand()};
}

PlacesState& places(Runtime& rt) {
  PlacesState& s = rt.state<PlacesState>();
  if (!s.built) {
    // Set before the builders run, so a call of places() from within one of them would return the
    // state at hand instead of building again without end.
    s.built = true;
    buildLoc(rt, s);
    buildJud(rt, s);
    buildTari(rt, s);
  }
  return s;
}

// The open routines: "V" views the current record, "A" adds, anything else browses.
bool opPlace(Runtime& rt, const frame::Entity& e, const std::string& modeIn) {
  const std::string mode = xb::upper(modeIn);
  // A caller on one of the records opens the browse there.
  dbf::Table* before = frame::tableOf(rt, e.alias);
  // Noted before entityOpen, which may open the table itself. A table not open yet, or standing
  // past its end, gives no row to start on, and the browse then begins at the top.
  const bool positioned = before && !before->eof();
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V") {
      frame::entityView(rt, e);
    } else if (mode == "A") {
      // The new record is kept as the current one only when the add went through; an abandoned add
      // skips this.
      if (frame::entityAdd(rt, e, false)) frame::entityKeepRecord(rt, e);
    } else {
      if (!positioned) frame::entityTable(rt, e).goTop();
      frame::entityBrowse(rt, e);
    }
  });
}

// The operations of a place's pick list, by their help texts: the view
// always; the edit and the add, where the list has them, when it was called
// from a form field and the user may write the table; F10 the same.
struct PlaceOps {
  // An empty edit or add text leaves that operation out of the list and out of its F10 menu; view
  // and menu are always used.
  std::string view, edit, add, menu;
  bool leaveOnChoice = false;  // the caller's open table lands on the choice
  // Counted from 1. Lists that show a code first pass 2 to open on the name.
  int nameColumn = 1;
};

// A pick list over the entity with the columns given, opened on the name column.
bool pickPlace(Runtime& rt, const frame::Entity& base, std::vector<frame::EntityColumn> columns, const Value& top,
               const Value& left, const Value& bottom, const Value& enterMode, const PlaceOps& ops,
               const std::string& hlpSection = "") {
  // A copy, since the columns are replaced and the shared description must keep its own for the
  // browse. The key actions below refer to this copy, which is sound because pickFrom ends before
  // the function returns; the list must not be kept beyond that.
  frame::Entity e = base;
  e.columns = std::move(columns);
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  if (!hlpSection.empty()) pickHlpColumns(rt, p, hlpSection);
  p.leaveOnChoice = ops.leaveOnChoice;
  p.startColumn = ops.nameColumn;
  p.mode = "S";
  p.keys.push_back({con::key::alt_char('V'), ops.view, [&e](Runtime& rt) { frame::entityView(rt, e); }});
  // Without an active form field, or without the right to write the table, only the view is
  // offered, even if the caller gave texts for edit and add.
  const bool writes = con::readState(rt).active != nullptr && frame::tableWritable(rt, e.alias);
  // Grows in step with the keys, so the F10 menu offers the same operations as the Alt keys. The
  // edit is "E" here although its key is Alt M.
  std::string letters = "V";
  if (writes && !ops.edit.empty()) {
    p.keys.push_back({con::key::alt_char('M'), ops.edit, [&e](Runtime& rt) { frame::entityEdit(rt, e); }});
    letters += "E";
  }
  if (writes && !ops.add.empty()) {
    // The place added is the one the field wanted: it is chosen at once, as
    // Enter on its row would, and typed into the field.
    p.keys.push_back({con::key::alt_char('A'), ops.add,
                      [&e](Runtime& rt) {
                        // Enter is pushed only after a successful add; when the add is abandoned,
                        // nothing is chosen.
                        if (frame::entityAdd(rt, e, false)) frame::console(rt).push_key(con::key::Enter);
                      },
                      true, false});
    letters += "A";
  }
  pickOperations(rt, p, e, letters, ops.menu);
  return frame::pickFrom(rt, p);
}

}  // namespace

const frame::Entity& locEntity(Runtime& rt) { return places(rt).loc; }
const frame::Entity& judEntity(Runtime& rt) { return places(rt).jud; }
const frame::Entity& tariEntity(Runtime& rt) { return places(rt).tari; }

// No name is asked back, because the name is itself the key. Padding to 20 lets callers pass it
// trimmed or at full width.
bool vfLoc(Runtime& rt, const std::string& name, int* version, uint32_t* recno) {
  return frame::entityLookup(rt, locEntity(rt), frame::padded(name, 20), nullptr, version, recno);
}
bool vfJud(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, judEntity(rt), frame::padded(code, 2), name, version);
}
// Padded to three characters, so "RO" and "RO " find the same country.
bool vfTari(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, tariEntity(rt), frame::padded(code, 3), name, version);
}

// The clock gives seconds since midnight. At 23:30 these are 84600, hour 23 and minute 30; an
// offset of 2 makes hour 25, corrected to 1, and the result is " 1:30". At 01:15 an offset of -3
// gives -2, corrected to 22. Offsets must lie within -23 and 23, as only one day is added or taken
// off.
std::string oraCur(Runtime& rt, int offset) {
  const double now = rt.clock().seconds();
  int hour = int(now / 3600) + offset;
  const int minute = int(now / 60) % 60;
  if (hour < 0) hour += 24;
  if (hour >= 24) hour -= 24;
  char b[16];
  std::snprintf(b, sizeof b, "%2d:%02d", hour, minute);
  return b;
}

std::string countryLine(Runtime& rt, const std::string& locality, int width) {
  std::string line;
  frame::OpenTables tables(rt);
  // The order counts: a blank name opens nothing, and the locality is sought only once its table
  // is open. If a step fails the line stays empty and the caller gets blanks of the full width.
  if (!xb::alltrim(locality).empty() && tables.tryUse("loc", "S") && vfLoc(rt, locality)) {
    tables.tryUse("tari", "S");
    tables.tryUse("jud", "S");
    dbf::Table& l = *frame::tableOf(rt, "loc");
    const std::string county = frame::fieldText(l, "JUD"), prefix(xb::alltrim(frame::fieldText(l, "PREFIX")));
    std::string name;
    if (vfTari(rt, frame::fieldText(l, "TARA"), &name)) {
      line = xb::trimmed(name);
      // Read from the row vfTari has just found, so it has to follow that look-up directly.
      const std::string p(xb::alltrim(frame::fieldText(*frame::tableOf(rt, "tari"), "PREFIX")));
      if (!p.empty()) line += " (" + p + ")";
    }
    std::string countyName;
    const bool withCounty = !xb::alltrim(county).empty() && vfJud(rt, county, &countyName);
    if (withCounty) line += "/" + xb::trimmed(countyName);
    // With country Romania (40), county Iasi and locality prefix 232 the line reads "Romania
    // (40)/Iasi (232)". Without a county the slash is added here instead, as in "Ungaria (36)/
    // (1)", so the locality's prefix always stands after it.
    if (!prefix.empty()) line += std::string(withCounty ? "" : "/") + " (" + prefix + ")";
  }
  return frame::padded(line, width);
}

std::string countryPrefix(Runtime& rt, const std::string& locality) {
  frame::OpenTables tables(rt);
  // The conditions run from left to right: both tables are opened before the locality is sought,
  // and the locality is found before its country code is read. The first failure gives an empty
  // prefix.
  if (xb::alltrim(locality).empty() || !tables.tryUse("loc", "S") || !tables.tryUse("tari", "S") ||
      !vfLoc(rt, locality) || !vfTari(rt, frame::fieldText(*frame::tableOf(rt, "loc"), "TARA")))
    return "";
  return xb::trimmed(frame::fieldText(*frame::tableOf(rt, "tari"), "PREFIX"));
}

bool opLoc(Runtime& rt, const std::string& mode) { return opPlace(rt, locEntity(rt), mode); }
bool opJud(Runtime& rt, const std::string& mode) { return opPlace(rt, judEntity(rt), mode); }
bool opTari(Runtime& rt, const std::string& mode) { return opPlace(rt, tariEntity(rt), mode); }

bool hlpLoc(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  using frame::Match;
  std::vector<frame::EntityColumn> columns = {
      {"     Localitate     ", "DENUM", "!XXXXXXXXXXXXXXXXXXX", "", Match::Dot, 1},
      {"Tara", "TARA", "", "", Match::Begins}};
  // The county column depends on the settings of the pick list and is added last, so the name
  // stays in column 1, where the list opens.
  if (hlpColShown(rt, "LOCALITATI", "judet")) columns.push_back({"Judet", "JUD", "", "", Match::Begins});
  // The only one of the three lists with both edit and add, and the only one that leaves the
  // caller's table on the chosen row.
  return pickPlace(rt, locEntity(rt), std::move(columns), top, left, bottom, enterMode,
                   {"Alt V      - Vizualizare localitate", "Alt M      - Modificare localitate",
                    "Alt A      - Adaugare localitate", "F10        - Meniu ", true},
                   "LOCALITATI");
}
bool hlpJud(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  using frame::Match;
  // The empty texts leave out edit and add, so counties can only be viewed from here; the list
  // opens on the name, column 2.
  return pickPlace(
      rt, judEntity(rt), {{"Cod", "COD", "", "", Match::Dot, 1}, {"     Judet     ", "DENUM", "", "", Match::Contains}},
      top, left, bottom, enterMode, {"Alt V      - Vizualizare judet", "", "", "F10        - Meniu de operatii", false, 2});
}
bool hlpTari(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  using frame::Match;
  // Countries can be added from the list but not edited; it too opens on the name in column 2.
  return pickPlace(rt, tariEntity(rt),
                   {{"Cod", "COD", "", "", Match::Dot, 1}, {"        Tara        ", "DENUM", "", "", Match::Contains}},
                   top, left, bottom, enterMode,
                   {"Alt V      - Vizualizare ", "", "Alt A      - Adaugare ", "F10        - Meniu ", false, 2});
}

void registerPlaces(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_LOC", [](Runtime& rt, xb::Args& a) { return Value::logical(opLoc(rt, a.str(0))); });
  reg("OP_JUD", [](Runtime& rt, xb::Args& a) { return Value::logical(opJud(rt, a.str(0))); });
  reg("OP_TARI", [](Runtime& rt, xb::Args& a) { return Value::logical(opTari(rt, a.str(0))); });
  // Wrapped by hand because vfLoc has a record number and no name to return, unlike the two
  // look-ups below. Argument 1 is set to an empty text, 2 to the version and 3 to the record
  // number, whether or not the locality was found.
  reg("VF_LOC", [](Runtime& rt, xb::Args& a) {
    int version = 0;
    uint32_t rec = 0;
    const bool found = vfLoc(rt, a.str(0), &version, &rec);
    a.set(1, str(""));
    a.set(2, num(version));
    a.set(3, num(rec));
    return Value::logical(found);
  });
  reg("VF_JUD", frame::lookupRoutine(vfJud));
  reg("VF_TARI", frame::lookupRoutine(vfTari));
  reg("HLP_LOC", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpLoc(rt, a[0], a[1], a[2], a[3])); });
  reg("HLP_JUD", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpJud(rt, a[0], a[1], a[2], a[3])); });
  reg("HLP_TARI", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpTari(rt, a[0], a[1], a[2], a[3])); });
  reg("ORACUR", [](Runtime& rt, xb::Args& a) { return str(oraCur(rt, int(a.integer(0, 0)))); });
  using EntityOf = const frame::Entity& (*)(Runtime&);
  // Pairs each prefix with its accessor function, not with the entity, so filling this table does
  // not build the descriptions.
  const std::pair<const char*, EntityOf> entities[] = {{"LOC", locEntity}, {"JUD", judEntity}, {"TARI", tariEntity}};
  for (auto& [prefix, entity] : entities) {
    frame::registerEntityRoutines(rt, prefix, entity);
    frame::registerEntityOperations(rt, prefix, entity);
  }
  // The listings by name: localities and countries simple (1) or complete (2).
  reg("LOC_PRINT", [](Runtime& rt, xb::Args& a) {
    // Only 2 selects the complete list; any other number gives the simple one.
    if (a.integer(0, 1) == 2)
      locCompleteList(rt);
    else
      locEntity(rt).print(rt);
    return Value();
  });
  // Takes no choice of listing, as counties have only the simple one.
  reg("JUD_PRINT", [](Runtime& rt, xb::Args&) {
    judEntity(rt).print(rt);
    return Value();
  });
  reg("TARI_PRINT", [](Runtime& rt, xb::Args& a) {
    if (a.integer(0, 1) == 2)
      tariCompleteList(rt);
    else
      tariEntity(rt).print(rt);
    return Value();
  });
}

}  // namespace partners
