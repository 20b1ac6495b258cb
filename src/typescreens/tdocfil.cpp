// The browse of document types with its pull-downs built for the current
// record: a model shows only the sections it keeps.
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "typescreens/common.h"
#include "output/countedlist.h"
#include "typescreens/screens.h"
#include "typescreens/tdoc.h"
#include "scripts/gcmd.h"
#include "scripts/tdocbuf.h"
#include "scripts/tdoclib.h"
#include "shell/access.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

constexpr const char* kPartnerRubric = "Tip partener";

// Gives the 11-character key that the lookup and the entity's bufferKey share: journal and code
// padded to 5 each, then the model. Journal "CV", code "FACT" and model "A" give "CV   FACT A"; a
// blank model stays as a blank in the eleventh place, so the width does not change.
std::string key(Runtime& rt) {
  return frame::padded(trimmedVar(rt, "TDOC_NRJUR"), 5) + frame::padded(trimmedVar(rt, "TDOC_COD"), 5) +
         frame::padded(trimmedVar(rt, "TDOC_MODEL"), 1);
}

constexpr const char* kTaken = "Tip document EXISTENT !";

// A key field refused only because the key was taken is valid again once
// another key field made the key free (its own checks passed before).
void clearTakenRefusals(Runtime& rt, const frame::Entity& e) {
  // The text of the refusal tells why a field is invalid: one refused for another reason, such as
  // a journal that does not exist, keeps its refusal. The field with the focus is skipped because
  // its own validation is still running and answers through freeKey's result.
  for (const char* f : {"NRJUR", "COD", "MODEL"}) {
    const con::GetPtr g = frame::entityGet(rt, e, f);
    if (!g || g->hasFocus() || g->status() != con::kGetInvalid || g->errorText() != kTaken) continue;
    g->setErrorText("");
    frame::setGetStatus(rt, g, con::kGetValid, false, false);
  }
}

// With all three key fields given, a key that exists is refused from any of them.
bool freeKey(Runtime& rt, const frame::Entity& e) {
  // Only an add can collide with an existing key, so other operations pass. A blank model is a
  // real model and is therefore not a reason to wait; only a blank journal or code leaves the key
  // incomplete.
  if (operation(rt) != 'A' || trimmedVar(rt, "TDOC_NRJUR").empty() || trimmedVar(rt, "TDOC_COD").empty()) return true;
  dbf::Table& t = frame::entityTable(rt, e);
  const uint32_t rec = t.recno();
  const bool taken = scripts::vfTdoc(rt, key(rt));
  // The record is put back before the answer is used, so a refusal leaves the table where it was
  // just as an acceptance does.
  frame::entityTable(rt, e).goTo(rec);
  // The text must be kTaken itself, since clearTakenRefusals recognises these refusals by
  // comparing it.
  if (taken) return frame::refuseField(rt, kTaken);
  clearTakenRefusals(rt, e);
  return true;
}

// A blank partner type is accepted, so the three partner fields are optional; anything else must
// be a term of the rubric in the dictionary.
bool partnerType(Runtime& rt, const Value& v) {
  const std::string c = xb::trimmed(v);
  return c.empty() || dictionaryTerm(rt, frame::padded(kPartnerRubric, 12), c) ||
         frame::refuseField(rt, "Tip partener INEXISTENT in DICTIONAR !");
}

frame::EntityField partnerField(const char* name, int row, const char* label) {
  frame::EntityField f{name, row, 15, label, 2, "@!", "4334", partnerType};
  // The F1 list is opened on the same padded rubric that partnerType checks, so the two must
  // change together.
  f.f1 = [](Runtime& rt) { dictionaryList(rt, frame::padded(kPartnerRubric, 12)); };
  return f;
}

// A pull-down of the items at the bar's command, run until a choice or Esc.
void runItems(Runtime& rt, const std::string& title, int left,
              const std::vector<std::pair<std::string, std::function<void(Runtime&)>>>& items) {
  // Each item becomes a command whose block runs the action and returns true. The list is used
  // twice: by the commands here, and directly at the end when Enter closes the window on a choice.
  Value cmds = Value::newArray();
  size_t width = 0;
  for (auto& [text, fn] : items) {
    // The block needs a copy of its own, because fn is only a reference into items.
    auto action = fn;
    cmds.arrayPtr()->items.push_back(frame::newPullCommand(str(text),
                                                           frame::nativeBlock(rt,
                                                                              [action](Runtime& rt) {
                                                                                action(rt);
                                                                                return Value::logical(true);
                                                                              }),
                                                           Value(), Value()));
    // The longest text sets the right edge: with left 2 and a longest text of 20 characters the
    // window ends at column 25. The bottom follows the number of items, so 3 items take rows 5 to
    // 9 with the frame.
    width = std::max(width, text.size());
  }
  // Hung under the bar's command, as the bar's own pull-downs are.
  constexpr int kTop = 5;
  // Items are shown after a blank: the window holds the longest whole, with a blank after it too.
  frame::Window w = frame::newPulldownMenu(rt, str("O"), num(kTop), num(left), num(kTop + int(items.size()) + 1),
                                           num(left + int(width) + 3), str(title), Value(), cmds, Value());
  // Enter is an exit key whose block yields true; that logical true is what the test after the
  // window looks for before it runs an item.
  frame::setKey(w.exitKeys(),
                frame::newKey(con::key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  // Enter ends the pull-down on its choice, which then runs; the window is
  // drawn first and taken away after.
  Value r = frame::pulldownWindow(rt, w);
  // The window counts its rows from 1 and the vector from 0, hence the range check and the
  // subtraction below.
  const int chosen = w.current();
  if (r.isLogical() && r.asBool() && chosen >= 1 && chosen <= int(items.size())) items[size_t(chosen - 1)].second(rt);
}

// The mark before a section: "?" when its place in OK holds 'X', otherwise character 254. With
// okPos 3, an OK of "  X" gives "?". A section without a flag (okPos 0), or an OK too short to
// reach the place, counts as not faulty.
std::string flagOf(Runtime& rt, const TypeSection& s) {
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  const std::string ok = t ? text(*t, "OK") : "";
  const bool faulty = s.okPos > 0 && size_t(s.okPos) <= ok.size() && ok[size_t(s.okPos) - 1] == 'X';
  return faulty ? "?" : std::string(1, char(254));
}

// The section items of the current record's model.
void sectionMenu(Runtime& rt, bool edit) {
  // typeUsable has already beeped when it answers false, so the menu just does not open.
  if (!typeUsable(rt)) return;
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  const std::string model = t ? text(*t, "MODEL") : " ";
  const frame::Entity& e = tdocEntity(rt);
  std::vector<std::pair<std::string, std::function<void(Runtime&)>>> items;
  // The two leading blanks take the place of the flag and its blank, so that this text lines up
  // with the flagged sections below.
  items.push_back({"  Tip document", [&e, edit](Runtime& rt) {
                     if (edit)
                       frame::entityEdit(rt, e);
                     else
                       frame::entityView(rt, e);
                   }});
  for (const TypeSection& s : typeSections()) {
    if (!modelHas(s, model)) continue;
    const std::string label = frame::padded(s.group, 13) + s.text;
    // The page format has its own editor instead of the section editor, and is listed without a
    // flag.
    if (std::string(s.entry) == "PgDescr:") {
      items.push_back({"  " + label, [edit](Runtime& rt) { editPageFormat(rt, edit); }});
      continue;
    }
    // The section is captured by reference, so it must be an element of the list typeSections()
    // returns and not a local copy.
    items.push_back({flagOf(rt, s) + " " + label, [&s, edit](Runtime& rt) { editSection(rt, s, edit); }});
  }
  runItems(rt, edit ? "Modificare" : "Vizualizare", edit ? 10 : 2, items);
}

// The export or import pull-down: first the whole table through the
// installation's command, then the sections the current record's model keeps.
void exchangeMenu(Runtime& rt, bool out) {
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  // Without a current record only the whole-table item is offered, which lets an empty table still
  // be imported. On a record of another application's journal nothing opens, not even that item.
  const bool onRecord = t && !t->eof();
  if (onRecord && !typeUsable(rt)) return;
  const std::string model = onRecord ? text(*t, "MODEL") : " ";
  const char* command = out ? "TDOCDE" : "TDOCDI";
  std::vector<std::pair<std::string, std::function<void(Runtime&)>>> items;
  items.push_back({"Tabela tipuri de documente", [command](Runtime& rt) { scripts::gcmdExec(rt, command); }});
  // An empty exportSuffix keeps a section out of both menus, the import as well as the export.
  if (onRecord)
    for (const TypeSection& s : typeSections())
      if (*s.exportSuffix && modelHas(s, model))
        items.push_back({frame::padded(s.group, 13) + s.text, [&s, out](Runtime& rt) {
                           if (out)
                             exportSection(rt, s);
                           else
                             importSection(rt, s);
                         }});
  runItems(rt, out ? "Export" : "Import", out ? 30 : 37, items);
}

// The journal of the current record belongs to this application.
std::string ofThisApplication(Runtime& rt, bool accounting) {
  // Answers " " without a current type, "N" when the journal table is not open, otherwise "D" or
  // "N" by the journal's APLIC. The browse computes its columns with it and typeUsable accepts
  // only its "D".
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t || t->eof()) return " ";
  std::string journal(xb::alltrim(text(*t, "NRJUR")));
  dbf::Table* j = frame::tableOf(rt, "tjur");
  if (!j) return "N";
  // The journal table's record and order are saved and put back around the search, because this
  // runs for the rows of the browse and must not disturb whoever else is using the table.
  const uint32_t rec = j->recno();
  const size_t order = j->order();
  if (j->indexCount() >= 1) j->setOrder(1);
  const bool found = j->seek(frame::padded(journal, 5), false);
  const std::string aplic = found ? text(*j, "APLIC") : "";
  j->setOrder(order);
  j->goTo(rec);
  // With accounting set, the test is made for code "C" instead of the running application's own
  // code.
  return usedBy(aplic, accounting ? "C" : applCode(rt)) ? "D" : "N";
}

// Fills the description that the generic browse and form work from: fields with their checks,
// columns, commands and the hooks around reading and storing. The lambdas that take &e keep
// pointing at this entity, so it must stay at the same address for as long as they can run.
void build(Runtime& rt, frame::Entity& e) {
  e.alias = "tdoc";
  e.prefix = "TDOC";
  e.name = "Tip document";
  e.existing = "EXISTENT";
  e.title = "TIP DOCUMENT";
  e.caption = "Tipuri de documente";
  e.tables = {"apl", "tjur", "dict"};
  e.keyField = "NRJUR";
  e.nameField = "DENUM";
  e.logText = "Tipuri de documente";
  e.extraVars = {"TJUR_DENUM", "TJUR_NB_UPD", "TDOC_LUPG", "TDOC_LAPG", "TDOC_LUTXT", "TDOC_LATXT", "TDOC_MSUS",
                 "TDOC_MJOS",  "TDOC_MSTI",   "TDOC_MSTP", "TDOC_MDRI", "TDOC_MDRP",  "TDOC_NREX"};
  e.formWidth = 60;
  e.formHeight = 12;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.bufferKey = key;
  frame::EntityField journal{"NRJUR", 1, 15, "Jurnal:", 2, "@!", frame::kKeyField};
  // The check reads the journal record on which the lookup stopped, so the table is put back only
  // after the comparison with NRJUR. That comparison accepts the lookup only when the record
  // carries exactly the code typed.
  journal.valid = [&e](Runtime& rt, const Value& v) {
    const std::string c = xb::trimmed(v);
    std::string name;
    int version = 0;
    dbf::Table* j = frame::tableOf(rt, "tjur");
    const uint32_t rec = j ? j->recno() : 0;
    const bool exists = !c.empty() && scripts::vfTjur(rt, frame::padded(c, 5), &name, &version) && j &&
                        xb::trimmed(text(*j, "NRJUR")) == c;
    if (j) j->goTo(rec);
    if (!exists) return frame::refuseField(rt, "Tip jurnal INEXISTENT !");
    // The variables are set before freeKey, because key() reads TDOC_NRJUR and not the value being
    // checked. The name goes to the display field beside the code, and the version to the variable
    // that e.related names for the journal.
    rt.setVar("TJUR_DENUM", str(name));
    rt.setVar("TJUR_NB_UPD", num(version));
    rt.setVar("TDOC_NRJUR", v);
    return freeKey(rt, e);
  };
  journal.f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  // Ties the name field to this one: its text comes from TJUR_DENUM, which changes only when a
  // journal is accepted.
  journal.dependents = {"TJUR_NAME"};
  e.fields.push_back(journal);
  frame::EntityField journalName{"", 1, 22};
  journalName.id = "TJUR_NAME";
  journalName.shown = [](Runtime& rt) { return str(frame::padded(trimmedVar(rt, "TJUR_DENUM"), 30)); };
  e.fields.push_back(journalName);
  frame::EntityField code{"COD", 2, 15, "Tip document:", 2, "@!", frame::kKeyField};
  // The code is stored before the key test for the same reason as the journal, so that key() sees
  // the new value.
  code.valid = [&e](Runtime& rt, const Value& v) {
    if (!v.isString() || xb::alltrim(v.asString()).empty()) return frame::refuseField(rt, "Tip document vid !");
    rt.setVar("TDOC_COD", v);
    return freeKey(rt, e);
  };
  e.fields.push_back(code);
  frame::EntityField model{"MODEL", 3, 15, "Cod model:", 2, "!", frame::kKeyField};
  // Only the first character counts: a blank or a letter from A to Z passes, while "5" is refused.
  // An empty value is treated as the blank model.
  model.valid = [&e](Runtime& rt, const Value& v) {
    const std::string m = v.isString() ? v.asString().substr(0, 1) : " ";
    if (!(m.empty() || m == " " || (m[0] >= 'A' && m[0] <= 'Z')))
      return frame::refuseField(rt, "Cod model eronat. Introduceti ' ' sau 'A' ... 'Z'");
    rt.setVar("TDOC_MODEL", v);
    return freeKey(rt, e);
  };
  e.fields.push_back(model);
  frame::EntityField name{"DENUM", 4, 15, "Denumire:", 2, "", frame::kNewField};
  name.valid = [](Runtime& rt, const Value& v) {
    return !(v.isString() && xb::alltrim(v.asString()).empty()) ||
           frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  e.fields.push_back(name);
  e.fields.push_back(partnerField("EMIT", 6, "Emitent:"));
  e.fields.push_back(partnerField("EXP", 7, "Expeditor:"));
  e.fields.push_back(partnerField("DEST", 8, "Destinatar:"));
  e.afterRead = [](Runtime& rt) { scripts::completeWorkingCopy(rt); };
  // A copy keeps the values taken from the source record and only resets TDOC_NB_UPD to 0; a plain
  // add starts from tdocInit.
  e.init = [](Runtime& rt, bool copy) {
    if (copy) {
      rt.setVar("TDOC_NB_UPD", num(0));
      return;
    }
    scripts::tdocInit(rt);
  };
  // The open flag is typed "D"/"N"; the memo keeps what the model uses.
  e.stored = [](Runtime& rt, const std::string& field, const Value& v) -> Value {
    // Only an "N", in either case, closes the type; a blank or a value that is not a string is
    // stored as open.
    if (xb::upper(field) == "DESCH") return Value::logical(!(v.isString() && xb::upper(v.asString()) == "N"));
    // The model comes from the form's variable, so a model changed in the same edit decides what
    // the memo keeps.
    if (xb::upper(field) == "DESCR") {
      std::string memo = v.isString() ? v.asString() : "";
      if (!scripts::storedMemo(rt, memo, trimmedVar(rt, "TDOC_MODEL")))
        frame::showError(rt, "Depasire lungime sir descriptor");
      return str(memo);
    }
    return v;
  };
  // The journal is found by the same 5-character code that its validation uses, and TJUR_NB_UPD
  // holds the value noted there.
  e.related = {{"tjur", [](Runtime& rt) { return frame::padded(trimmedVar(rt, "TDOC_NRJUR"), 5); }, "TJUR_NB_UPD"}};
  // An add does not touch the current record, so it is allowed wherever the browse stands; the
  // other operations need a usable type, and typeUsable beeps for them.
  e.allowed = [](Runtime& rt, char op) { return op == 'A' || typeUsable(rt); };
  using frame::EntityColumn;
  using frame::Match;
  EntityColumn jcol{"Jurn.", "NRJUR", "", "", Match::Begins, 1};
  jcol.f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  e.columns = {jcol,
               {" Tip ", "COD", "", "", Match::Begins},
               {"Model", "MODEL", "", "", Match::Dot},
               {frame::padded("Denumire", 30), "DENUM", "", "", Match::Contains}};
  EntityColumn mine{applName(rt), "", "", "", Match::Begins};
  mine.compute = [](Runtime& rt) { return str(ofThisApplication(rt, false)); };
  // The browse opens filtered to "D", that is, to the types whose journal belongs to this
  // application.
  mine.filter = "D";
  e.columns.push_back(mine);
  // For the application with code "C" this column would repeat the previous one, so it is left
  // out.
  if (applCode(rt) != "C") {
    EntityColumn acc{"ZPLOK", "", "", "", Match::Begins};
    acc.compute = [](Runtime& rt) { return str(ofThisApplication(rt, true)); };
    e.columns.push_back(acc);
  }
  e.columns.push_back({"Exp", "EXP", "", "", Match::Begins});
  e.columns.push_back({"Dest", "DEST", "", "", Match::Begins});
  e.columns.push_back({"Desch", "IF(DESCH, 'D', 'N')", "", "", Match::Begins});
  e.print = [](Runtime& rt) {
    // Each column as wide as its field, a blank after it.
    auto col = [](const char* heading, const char* field, int width) {
      output::ListingColumn c{heading, field};
      c.width = width;
      return c;
    };
    output::countedList(
        rt, {col("Jurn.", "NRJUR", 5), col(" Tip ", "COD", 5), col("Model", "MODEL", 5), col("Denumire", "DENUM", 30)},
        " TOTAL:", 5);
  };
  frame::EntityCommand view{"Vizual.", [](Runtime& rt) { sectionMenu(rt, false); }};
  frame::EntityCommand modify{"Modif.", [](Runtime& rt) { sectionMenu(rt, true); }};
  frame::EntityCommand exportCmd{"Export", [](Runtime& rt) { exchangeMenu(rt, true); }};
  // These commands also run when the browse has no record; exchangeMenu then cuts its list down
  // itself.
  exportCmd.onRecord = false;
  frame::EntityCommand importCmd{"Import", [](Runtime& rt) { exchangeMenu(rt, false); }};
  importCmd.onRecord = false;
  frame::EntityCommand open{"Desch/inch", [](Runtime& rt) { toggleOpen(rt); }};
  frame::EntityCommand del{"Stergere", [](Runtime& rt) { deleteType(rt); }};
  frame::EntityCommand list{"Listare"};
  list.onRecord = false;
  // Only the first listing needs a current record; the false at the end of the other two lets them
  // run without one.
  list.items = {{"Tip document", [](Runtime& rt) { listType(rt); }},
                {"Cuprins selectiv", [&e](Runtime& rt) { e.print(rt); }, {}, false},
                {"Contare selectiv", [](Runtime& rt) { listPostingFormulas(rt); }, {}, false}};
  frame::EntityCommand leave = frame::leaveCommand();
  leave.text = "Esc-revenire";
  // A copy starts from the current record: a record of another application's journal only beeps.
  frame::EntityCommand add = frame::addCommand(e);
  // Relies on the second item of the standard add command being the copy; a change in the order of
  // those items must be followed here.
  add.items[1].action = [&e](Runtime& rt) {
    if (typeUsable(rt)) frame::entityAdd(rt, e, true);
  };
  e.commands = {view, modify, add, exportCmd, importCmd, open, del, list, leave};
}

}  // namespace

const frame::Entity& tdocEntity(Runtime& rt) { return frame::describedOnce<build>(rt); }

// Needs a current type whose journal answers "D"; a " " or "N" beeps. Callers simply return on
// false and add no message of their own.
bool typeUsable(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (t && !t->eof() && ofThisApplication(rt, false) == "D") return true;
  frame::beepKey(rt);
  return false;
}

bool opTdoc(Runtime& rt) {
  const frame::Entity& e = tdocEntity(rt);
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    dbf::Table& t = frame::entityTable(rt, e);
    // Order 2 is chosen only when the table has at least two indexes; otherwise the browse starts
    // at the top of the order already set.
    if (t.indexCount() >= 2) t.setOrder(2);
    t.goTop();
    frame::entityBrowse(rt, e);
  });
}

}  // namespace typescreens
