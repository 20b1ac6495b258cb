// The persons on the entity pattern. A person may belong to a firm and names
// a locality: both are related records of its saves. Opened from a firm's
// window it shows that firm's persons, and a new person belongs to the firm.
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/tables.h"
#include "output/countedlist.h"
#include "partners/persons.h"

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "output/report.h"
#include "partners/dict.h"
#include "partners/fields.h"
#include "partners/firm.h"
#include "partners/places.h"
#include "partners/screens.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Passed to the dictionary with its trailing blanks, 12 characters in all, by the form field and
// by the browse column.
const std::string kFunctia = "Functia     ";

// Kept once per runtime. The entity's handlers hold its address and look here for the firm, so
// both must stay in place as long as the entity is used.
struct PerState {
  frame::Entity per;
  bool built = false;
  std::string firm;  // the firm whose persons the window shows ("" all)
};

// A variable that is missing or not a string reads as empty.
std::string var(Runtime& rt, const std::string& name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

// Sets the firm's name and version for the form and the save. A blank or unknown code gives an
// empty name and version 0, so nothing remains from the firm read before.
void readFirm(Runtime& rt, const std::string& code) {
  std::string name;
  int version = 0;
  if (!xb::alltrim(code).empty()) vfFirm(rt, frame::padded(code, 7), &name, &version);
  rt.setVar("FIRM_INITIALE", str(name));
  rt.setVar("FIRM_NB_UPD", num(version));
}

// The firm's telephones as the form shows them.
std::string firmPhones(Runtime& rt) {
  // The look-up is made for its effect on the firm table, whose current record then supplies the
  // numbers. The failing cases return 60 blanks, the same width as the full text: 4 + 1 + 55.
  const std::string code = var(rt, "PER_CODFIRMA");
  if (xb::alltrim(code).empty() || !vfFirm(rt, frame::padded(code, 7))) return std::string(60, ' ');
  dbf::Table* t = frame::tableOf(rt, "firm");
  if (!t) return std::string(60, ' ');
  const std::string prefix = countryPrefix(rt, frame::fieldText(*t, "LOCALITATE"));
  // The fields at their widths, so that each number keeps its place.
  const std::string phones =
      frame::fieldText(*t, "TEL1") + "  " + frame::fieldText(*t, "TEL2") + "  fax: " + frame::fieldText(*t, "FAX");
  return frame::padded(prefix, 4) + "-" + frame::padded(phones, 55);
}

void dictList(Runtime& rt, const std::string& rubric) {
  // Without a dictionary table F1 does nothing.
  if (frame::slotOf(rt, "dict") <= 0) return;
  helpDict(rt, frame::arrayOf(
                   {Value(), Value(), Value(), Value::logical(true), str(rubric), str(""), Value::logical(true)}));
}

// Fills the entity in place. Several handlers capture it by reference, so a copy of the entity
// made later still has handlers that work on this original.
void buildPer(Runtime& rt, PerState& s) {
  frame::Entity& e = s.per;
  e.alias = "per";
  e.prefix = "PER";
  e.name = "Persoana";
  e.title = "PERSOANA";
  e.caption = "Persoane";
  e.tables = {"firm", "jud", "loc", "tari", "dict"};
  e.keyField = "MARCA";
  e.nameField = "NUME";
  e.logText = "Persoane";
  // Variables besides the table's own fields, among them those that readFirm and afterRead fill.
  e.extraVars = {"PER_CS",    "PER_WMEMO",  "FIRM_INITIALE", "FIRM_NB_UPD", "LOC_NB_UPD",
                 "LOC_RECNO", "TARI_DENUM", "PER_FTEL1",     "PER_LOCV"};
  e.formWidth = 80;
  e.formHeight = 23;
  e.access = [](Runtime& rt, const Value& op) { return screenAccess(rt, op); };
  frame::EntityField code{"MARCA", 0, 8, "Marca:", 1, "!XX!X", frame::kKeyField};
  code.valid = [&e](Runtime& rt, const Value& v) {
    if (xb::trimmed(v).empty()) return frame::refuseField(rt, "Marca vida !");
    // A taken code is looked for only while adding; in an edit the record would find itself.
    if (currentOp(rt) == 'A') {
      dbf::Table& t = frame::entityTable(rt, e);
      // The seek moves the table, so the record number is kept and restored whether or not the
      // code was found.
      const uint32_t rec = t.recno();
      const bool taken = frame::entitySeek(rt, e, frame::padded(v.asString(), 5), nullptr, nullptr);
      frame::entityTable(rt, e).goTo(rec);
      if (taken) return frame::refuseField(rt, "Persoana EXISTENTA !");
    }
    return true;
  };
  e.fields.push_back(code);
  frame::EntityField name{"NUME", 0, 47, "Numele si prenumele:", 26, "!" + std::string(29, 'X'), frame::kNewField};
  name.valid = [](Runtime& rt, const Value& v) {
    return !xb::trimmed(v).empty() || frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  e.fields.push_back(name);
  frame::EntityField loc{"LOCALITATE", 2, 14, "Localitatea:", 1, "!XXXXXXXXXXXXXXXXXXX", frame::kNewField};
  loc.valid = localityField("PER");
  loc.f1 = [](Runtime& rt) { hlpLoc(rt, Value(), Value(), Value(), Value::logical(true)); };
  // COUNTRY is the id of the computed field that follows; the two spellings must agree.
  loc.dependents = {"COUNTRY", "CODPOSTAL"};
  e.fields.push_back(loc);
  // No table field stands behind this one: its text is computed from the locality. From column 35
  // its 43 characters end at 77, inside the form's 80.
  frame::EntityField country{"", 2, 35};
  country.id = "COUNTRY";
  country.shown = [](Runtime& rt) { return str(countryLine(rt, var(rt, "PER_LOCALITATE"), 43)); };
  e.fields.push_back(country);
  e.fields.push_back({"ADR1", 3, 14, "Adresa:", 1});
  e.fields.push_back({"ADR2", 4, 14});
  e.fields.push_back({"CODPOSTAL", 3, 70, "Cod postal", 59});
  e.fields.push_back({"TEL", 5, 18, "Telefon acasa:", 1});
  frame::EntityField firm{"CODFIRMA", 7, 8, "Firma:", 1, "@!"};
  // While adding from a firm's window the field is skipped, because init has already put that
  // firm's code there. In an edit it can be changed.
  firm.when = [](Runtime& rt) { return !(currentOp(rt) == 'A' && !rt.state<PerState>().firm.empty()); };
  firm.valid = [](Runtime& rt, const Value& v) {
    const std::string c = v.isString() ? v.asString() : "";
    // A blank code is accepted, as a person need not have a firm; only a filled one must exist.
    if (!xb::alltrim(c).empty() && !vfFirm(rt, frame::padded(c, 7)))
      return frame::refuseField(rt, "Firma INEXISTENTA !");
    // Runs for a blank code too, which clears the name and version. The dependents are shown from
    // these variables.
    readFirm(rt, c);
    return true;
  };
  // The last flag is false, so the list returns the bare code without a type letter.
  firm.f1 = [](Runtime& rt) { hlpFirm(rt, Value(), Value(), Value(), Value::logical(true), false, Value()); };
  firm.dependents = {"FIRM_NAME", "FIRM_PHONES"};
  e.fields.push_back(firm);
  frame::EntityField firmName{"", 7, 16};
  firmName.id = "FIRM_NAME";
  firmName.shown = [](Runtime& rt) { return str(frame::padded("--> " + var(rt, "FIRM_INITIALE"), 38)); };
  e.fields.push_back(firmName);
  frame::EntityField job{"FUNCTIA", 7, 62, "Funct:", 55};
  job.f1 = [](Runtime& rt) { dictList(rt, kFunctia); };
  e.fields.push_back(job);
  frame::EntityField phones{"", 8, 18, "Telefoane firma:", 1};
  phones.id = "FIRM_PHONES";
  phones.shown = [](Runtime& rt) { return str(firmPhones(rt)); };
  e.fields.push_back(phones);
  e.fields.push_back({"TELF1", 9, 18, "Telefoane pers.:", 1});
  e.fields.push_back({"TELF2", 9, 35});
  e.fields.push_back({"TELF3", 9, 52});
  e.fields.push_back({"EMAIL", 10, 18, "E-mail:", 1});
  e.fields.push_back({"", 11, 0, "Observatii:", 1});
  addNotes(e, {14, 19, 7, 50}, 12, 15, 1, "Modificati ?", "PER_OBSL");
  // Below the notes, which give up to four of their last rows when the fields need them.
  e.supplementary = partnerSupplementary(21);
  e.supplementary.yielding = {"OBS_6", "OBS_5", "OBS_4", "OBS_3"};
  // The browse's view of them: the job title gives way first, the name last.
  e.views = {" Nume, localitate, functia", "  Campuri suplimentare    ", {0, 4, 3, 2, 1}, true};
  // Keeps the handler already on the entity, which the assignment below would otherwise drop. It
  // is called last and may be empty.
  auto notesRead = e.afterRead;
  // Loads what a save needs to know of the related records: the versions named in e.related have
  // to belong to the firm and locality of the record just read.
  e.afterRead = [notesRead](Runtime& rt) {
    readFirm(rt, var(rt, "PER_CODFIRMA"));
    // Both stay 0 for a person without a locality.
    int version = 0;
    uint32_t rec = 0;
    if (!xb::alltrim(var(rt, "PER_LOCALITATE")).empty()) vfLoc(rt, var(rt, "PER_LOCALITATE"), &version, &rec);
    rt.setVar("LOC_NB_UPD", num(version));
    rt.setVar("LOC_RECNO", num(rec));
    rt.setVar("PER_LOCV", str(var(rt, "PER_LOCALITATE")));
    if (notesRead) notesRead(rt);
  };
  // A new record gets the next code and empty notes; with copy set, neither is touched here. The
  // firm of the window is put in for both, so it replaces a copied firm.
  e.init = [&e](Runtime& rt, bool copy) {
    if (!copy) {
      frame::Buffer(rt, e).put("MARCA", str(nextCode(rt, e, "MARCA")));
      frame::Buffer(rt, e).put("OBS", str(""));
    }
    const std::string firm = rt.state<PerState>().firm;
    if (!firm.empty()) frame::Buffer(rt, e).put("CODFIRMA", str(firm));
  };
  // Each entry gives the related table, its key padded to full width (7 for a firm, 20 for a
  // locality) and the variable that holds the version read.
  e.related = {{"firm", [](Runtime& rt) { return frame::padded(var(rt, "PER_CODFIRMA"), 7); }, "FIRM_NB_UPD"},
               {"loc", [](Runtime& rt) { return frame::padded(var(rt, "PER_LOCALITATE"), 20); }, "LOC_NB_UPD"}};
  e.references = documentReferences('P', [](Runtime& rt) { return var(rt, "PER_MARCA"); });
  // Makes a test for one field of another table. The code is padded to that field's width, since
  // in a field of 7 characters "12345" is stored as "12345  " and would not compare equal
  // otherwise.
  auto scanned = [](const char* field) {
    return [field](Runtime& rt, dbf::Table& t) {
      return frame::fieldText(t, field) == frame::padded(var(rt, "PER_MARCA"), int(fieldWidth(t, field)));
    };
  };
  e.references.push_back({"dcm", "Documente", "Documente", 0, {}, scanned("PERS")});
  e.references.push_back({"reg", "Registrul de I/E", "Registrul de I/E", 0, {}, scanned("MARCA")});
  using frame::Match;
  // Positions and order numbers are used elsewhere: opPer puts its filter on columns[2], the firm,
  // and selects order 3, while print tests for orders 3 and 4. Moving a column means changing
  // those places and the list in e.views.
  e.columns = {
      {"Marca", "MARCA", "!XX!X", "", Match::Begins, 1},
      {"      Nume si prenume      ", "LEFT(NUME, 27)", "", "", Match::Begins, 2},
      {" Firma ", "CODFIRMA", "", "", Match::Begins, 3,
       [](Runtime& rt) { hlpFirm(rt, Value(), Value(), Value(), Value::logical(false), false, Value()); }},
      {"    Localitatea     ", "LOCALITATE", "", "", Match::Begins, 4},
      {"  Functia      ", "FUNCTIA", "", "", Match::Contains, -1, [](Runtime& rt) { dictList(rt, kFunctia); }}};
  e.startColumn = 2;
  e.browseKeys = {userOperationsKey("per_"), nameOrderKey("      Nume si prenume      ", 2)};
  e.formKeys = [](Runtime& rt, frame::Window& w, char) { formOperationsKey(rt, w, "per_"); };
  e.print = [](Runtime& rt) {
    // The listing follows the order of the browse. In firm or locality order it is grouped by that
    // value, and the column for it is left out because the group heading shows it.
    const int order = frame::browseOrder(rt, "per");
    const bool byFirm = order == 3, byLocality = order == 4;
    std::vector<output::ListingColumn> cols = {{.heading = "Marca", .value = "' ' + MARCA", .width = 6},
                                               {.heading = "Nume si prenume", .value = "NUME", .width = 30}};
    if (!byLocality) cols.push_back({.heading = "Localitatea", .value = "LOCALITATE", .width = 20});
    auto firmName = [](Runtime& rt) {
      dbf::Table* p = frame::tableOf(rt, "per");
      const std::string c = p ? frame::fieldText(*p, "CODFIRMA") : "";
      std::string name;
      if (xb::alltrim(c).empty()) return str(std::string(30, ' '));
      return str(vfFirm(rt, c, &name) ? name : std::string("???"));
    };
    if (!byFirm) cols.push_back({.heading = "Firma", .compute = firmName, .width = 30});
    cols.push_back({.heading = "Functia", .value = "FUNCTIA", .width = 15});
    // Stays Nil in the other orders, which gives a listing without groups.
    Value groups;
    if (byFirm)
      groups = frame::arrayOf({output::newGroup(frame::nativeBlock(rt,
                                                                   [firmName](Runtime& rt) {
                                                                     dbf::Table* p = frame::tableOf(rt, "per");
                                                                     const std::string c =
                                                                         p ? frame::fieldText(*p, "CODFIRMA") : "";
                                                                     return str(xb::trimmed(firmName(rt)) + " - " + c);
                                                                   }),
                                                Value(), frame::block(rt, "{|| CODFIRMA}"))});
    else if (byLocality)
      groups = frame::arrayOf(
          {output::newGroup(frame::nativeBlock(rt,
                                               [](Runtime& rt) {
                                                 dbf::Table* p = frame::tableOf(rt, "per");
                                                 const std::string l = p ? frame::fieldText(*p, "LOCALITATE") : "";
                                                 return str(vfLoc(rt, l) ? xb::upper(l) : std::string("???"));
                                               }),
                            Value(), frame::block(rt, "{|| LOCALITATE}"))});
    output::countedList(rt, cols, " TOTAL:", 5, groups);
  };
  frame::EntityCommand list{"Listare selectiva "};
  list.onRecord = false;
  list.items = {{"Simpla  ", [&e](Runtime& rt) { e.print(rt); }, {}, false}, {"Completa", perCompleteList, {}, false}};
  // Adds through the original entity even from a firm's window; the firm still gets in, as init
  // takes it from PerState.
  frame::EntityCommand add{"Adaugare ", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }};
  add.onRecord = false;
  e.commands = {frame::viewCommand(e, "Vizualizare "),
                frame::editCommand(e, "Modificare "),
                add,
                frame::deleteCommand(e, "Stergere "),
                list,
                frame::leaveCommand()};
  (void)rt;
}

PerState& persons(Runtime& rt) {
  PerState& s = rt.state<PerState>();
  if (!s.built) {
    // Set before the build, so a call that comes back here during it returns the entity instead of
    // building again.
    s.built = true;
    buildPer(rt, s);
  }
  return s;
}

}  // namespace

const frame::Entity& perEntity(Runtime& rt) { return persons(rt).per; }

// vfPart reads the person's address from the table after this call, so the look-up has to leave it
// on the record found.
bool vfPer(Runtime& rt, const std::string& code, std::string* name, int* version) {
  return frame::entityLookup(rt, perEntity(rt), code, name, version);
}

// The mode is taken in either case: "v" views, "e" edits, "a" adds, and the rest browse. "firm"
// browses too, limited to the firm on which the firm table stands; without such a record it shows
// all persons.
bool opPer(Runtime& rt, const std::string& modeIn, const std::string& arg) {
  const frame::Entity& base = perEntity(rt);
  const std::string mode = xb::lower(modeIn);
  PerState& s = persons(rt);
  // From a firm's window: its code and name, its persons only.
  std::string firm, firmName;
  if (mode == "firm")
    if (dbf::Table* f = frame::tableOf(rt, "firm"); f && !f->eof()) {
      firm = frame::fieldText(*f, "COD");
      firmName = xb::trimmed(frame::fieldText(*f, "INITIALE"));
    }
  // Puts the former firm back on every way out, exceptions included. Windows can nest: from the
  // persons of firm 0000123 a person may be viewed, which sets the firm to "" meanwhile, and the
  // outer window must find 0000123 again.
  struct Scope {
    PerState& s;
    std::string before;
    ~Scope() { s.firm = before; }
  } scope{s, s.firm};
  // Set in the other modes too, to an empty string, so that a nested call does not take over the
  // outer window's firm.
  s.firm = firm;
  // A copy, so that caption, filter and keys can change without touching the shared entity. It is
  // declared outside the block because e points to it until the end.
  frame::Entity fromFirm;
  const frame::Entity* e = &base;
  if (!firm.empty()) {
    fromFirm = base;
    fromFirm.caption = base.caption + " / " + firmName;
    // Trailing blanks are dropped because the column matches by beginning. The index relies on the
    // order of the columns in buildPer.
    fromFirm.columns[2].filter = std::string(xb::rtrim(firm));
    // Opened from a firm the window runs in firm order: no Ins there.
    std::erase_if(fromFirm.browseKeys, [](const frame::PickKey& k) { return k.key == con::key::Ins; });
    e = &fromFirm;
  }
  // The locals are captured by reference, so this function has to run before opPer returns.
  return frame::entityOpen(rt, *e, [&](Runtime& rt) {
    if (mode == "v") {
      frame::entityView(rt, *e);
    } else if (mode == "e") {
      frame::entityEdit(rt, *e);
    } else if (mode == "a") {
      // The record is kept only when the add succeeded.
      if (frame::entityAdd(rt, *e, xb::lower(arg) == "o")) frame::entityKeepRecord(rt, *e);
    } else {
      dbf::Table& t = frame::entityTable(rt, *e);
      // Order 3 is the firm order, hence the test that at least three indexes exist. With fewer,
      // the column filter alone limits the window.
      if (!firm.empty() && t.indexCount() >= 3) {
        t.setOrder(3);
        // A firm without persons is not found, and the browse then starts from the top.
        if (!t.seek(firm, false)) t.goTop();
      } else {
        t.goTop();
      }
      frame::entityBrowse(rt, *e);
    }
  });
}

// Passes an empty arg, so an add started this way calls entityAdd with false.
bool opPer(Runtime& rt, const std::string& mode) { return opPer(rt, mode, ""); }

bool hlpPer(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
            bool partnerMode) {
  // A copy, because the pick list has columns of its own and the browse must keep the shared ones.
  frame::Entity e = perEntity(rt);
  using frame::Match;
  e.columns = {{"Marca", "MARCA", "", "", Match::Dot, 1},
               {"       Nume si prenume        ", "NUME", "", "", Match::Begins, 2}};
  if (hlpColShown(rt, "PERSOANE", "firma")) e.columns.push_back({" Firma ", "CODFIRMA", "", "", Match::Begins});
  if (hlpColShown(rt, "PERSOANE", "localitatea"))
    e.columns.push_back({"    Localitatea     ", "LOCALITATE", "", "", Match::Begins});
  e.pickWhat = "persoana";
  // In partner mode the choice comes back as a reference, "P-12345"; otherwise as "12345".
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode, partnerMode ? "P-" : "");
  // Name order, the number given to the name column above.
  p.order = 2;
  pickHlpColumns(rt, p, "PERSOANE");
  p.keys.push_back(nameOrderKey("       Nume si prenume        ", 2));
  pickOperations(rt, p, e, "VEA", "F10        - Meniu ");
  return frame::pickFrom(rt, p);
}

void registerPersons(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("OP_PER", [](Runtime& rt, xb::Args& a) { return Value::logical(opPer(rt, a.str(0), a.str(1))); });
  reg("VF_PER", frame::lookupRoutine(vfPer));
  // A fifth argument that is absent or not logical counts as false, so a script gets the bare code
  // unless it asks for the reference.
  reg("HLP_PER", [](Runtime& rt, xb::Args& a) {
    return Value::logical(hlpPer(rt, a[0], a[1], a[2], a[3], a[4].isLogical() && a[4].asBool()));
  });
  frame::registerEntityRoutines(rt, "PER", perEntity);
  frame::registerEntityOperations(rt, "PER", perEntity);
  reg("PER_PRINT", [](Runtime& rt, xb::Args& a) {
    // Only 2 gives the complete list; another number gives the simple one.
    if (a.integer(0, 1) == 2)
      perCompleteList(rt);
    else
      perEntity(rt).print(rt);
    return Value();
  });
}

}  // namespace partners
