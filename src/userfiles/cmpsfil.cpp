/*
 * Maintains the field definitions that the cmps table holds for the selected file: browse, form,
 * deletion, opening and closing, change of code, and moves of window or list flags. describe fills
 * one frame::Entity with inputs, validators, columns and commands; the form edits buffer
 * variables, cmpsDialog saves them through cmpsRecop, and the entity's afterWrite then rebuilds
 * the file's structure or just forgets its descriptors. The entity and the dialog's flags live in
 * one EditorState per Runtime, so entry points callable from outside the browse run describe
 * first, or give up, while the entity's alias is empty. The code change and the reference scan
 * also reach into cmpf and tfl, where formulas and window or list definitions name fields by code.
 * registerFieldEditor puts these operations under names that interpreted code can call.
 */
#include "userfiles/cmpsfil.h"

#include "console/getfield.h"
#include "console/keys.h"
#include "accounting/contrec.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/picklist.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "partners/cf.h"
#include "partners/dict.h"
#include "shell/access.h"
#include "userfiles/cmpf.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/formulas.h"
#include "userfiles/rebuild.h"
#include "userfiles/salutil.h"
#include "userfiles/slots.h"
#include "userfiles/tfllst.h"
#include "xbase/error.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

struct EditorState {
  // An empty alias means describe has not run yet. The validator of COMP keeps a reference to this
  // very object, so it has to stay in place for as long as its inputs can run.
  frame::Entity entity;
  int layout = 1;  // of the browse: 1 every flag column, 2-4 one of them
  bool windowsOnly = false;  // "Atasare cimp la ferestre/liste": only flags and titles
  bool saved = false;        // the dialog under way saved the field
};

EditorState& editor(Runtime& rt) { return rt.state<EditorState>(); }

// A column's buffer variable, or the form's own variable (CMPS_DN, ...) as the
// form's inputs name it.
std::string varOf(Runtime& rt, const char* field) {
  // A name starting with CMPS_ passes through unchanged, while a column such as LGE is turned into
  // its buffer variable. The entity must therefore be described before a column is read or set
  // through here.
  const std::string f(field);
  return f.rfind("CMPS_", 0) == 0 ? f : frame::bufferVar(editor(rt).entity, f);
}
Value value(Runtime& rt, const char* field) { return rt.getVarOr(varOf(rt, field)); }
std::string text(Runtime& rt, const char* field) {
  const Value v = value(rt, field);
  return xb::trimmed(v);
}
void set(Runtime& rt, const char* field, Value v) { rt.setVar(varOf(rt, field), std::move(v)); }
int number(Runtime& rt, const char* field) { return frame::intOf(value(rt, field)); }

bool refuse(Runtime& rt, const std::string& why) { return frame::refuseField(rt, why); }

// Translates and compiles the text without running it, so a formula that compiles can still fail
// on real values. An XbError from either step becomes false; other exceptions pass through.
bool compiles(Runtime& rt, const std::string& t) {
  try {
    rt.compile(translateFormula(rt, t));
    return true;
  } catch (const xb::XbError&) {
    return false;
  }
}

// Blanks pass, and so does an empty string, since a position without a flag is normal. With "XMC"
// allowed, "X M" is accepted and "XT" is refused for its T; the comparison is case-sensitive.
bool onlyOf(const std::string& flags, const std::string& allowed) {
  for (char c : flags)
    if (c != ' ' && allowed.find(c) == std::string::npos) return false;
  return true;
}

// The rubric's code length, 0 when it does not exist; codes, when asked,
// whether its terms are codes (typed in upper case) rather than free text.
int rubricLength(Runtime& rt, const std::string& rubric, bool* codes = nullptr) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("dict", "R")) return 0;
  // The rubric is padded to 12 characters, the width CMPS_REF is kept at. The reads below take the
  // record this lookup leaves current in dict.
  if (!partners::vfDict(rt, frame::padded(rubric, 12), nullptr, nullptr)) return 0;
  xdb::Area* a = frame::areaOf(rt, "dict");
  if (codes && a) {
    const int u = a->table->fieldIndex("UPPER");
    *codes = u >= 0 && a->table->getLogical(size_t(u));
  }
  const int f = a ? a->table->fieldIndex("LUNG") : -1;
  return f >= 0 ? int(a->table->getNumber(size_t(f))) : 0;
}

// CMPS_VERLAT: the width of a field by its kind (and its rubric).
bool widthValid(Runtime& rt, const Value& v) {
  // The kind comes from the buffer while the width is the value under test, so TIP has to be
  // settled before this check means anything. A memo has no limit here, because its LGE is the
  // width of a text window.
  const int w = frame::intOf(v);
  const std::string kind = text(rt, "TIP");
  if (kind == "N") {
    if (w < 1) return refuse(rt, "Latime eronata, latime numere [1-15] cifre !");
    // Too many digits only warns: 15 passes silently, 16 shows the message and is still accepted.
    if (w > 15) frame::showWarning(rt, "Latime numar > 15 caractere !", 2);
  } else if (kind == "T" || kind == "F") {
    if (w < 1 || w > 999) return refuse(rt, "Latime eronata, latime text [1-999] caractere !");
  } else if (kind == "C") {
    if (w < 1 || w > 50) return refuse(rt, "Latime eronata, latime cod [1-50] caractere !");
  } else if (kind == "D") {
    if (w != 10) return refuse(rt, "Latime eronata, latime data calendaristica 10 caractere !");
  }
  // A field tied to a dictionary rubric must also hold its codes. With codes of 6 characters, a C
  // field must be exactly 6 wide, and a T field is refused at 5 but accepted at 8. A length of 0,
  // as for a rubric not found, skips the test.
  if (text(rt, "CMPS_DN") == "D" && (kind == "C" || kind == "T")) {
    const int code = rubricLength(rt, text(rt, "CMPS_REF"));
    if (code > 0 && ((kind == "C" && w != code) || (kind == "T" && w < code)))
      return refuse(rt, std::string("Latime cimp trebuie sa fie cf. dictionarului (") + (kind == "C" ? "=" : ">=") +
                            std::to_string(code) + ") !");
  }
  return true;
}

bool decimalsValid(Runtime& rt, const Value& v) {
  // LGZ means two things. For a memo it is the height of the text window, at least 3; for a number
  // it is the decimals, which must leave two positions of the width free, so a width of 12 takes
  // up to 10 decimals. The other kinds accept only 0.
  const int d = frame::intOf(v), w = number(rt, "LGE");
  const std::string kind = text(rt, "TIP");
  if (kind == "M") return d >= 3 || refuse(rt, "Eroare lungime fereastra text !");
  if (kind == "N") return (d == 0 || d <= w - 2) || refuse(rt, "Numar zecimale eronat !");
  return d == 0 || refuse(rt, "Numar zecimale eronat !");
}

bool kindValid(Runtime& rt, const Value& v) {
  const std::string k = xb::trimmed(v);
  // The length test is needed because find looks for a substring: an empty kind or "ND" would
  // otherwise be found in the list and pass.
  if (k.size() != 1 || std::string("NDCTFM").find(k) == std::string::npos)
    return refuse(rt, "Tastati: N-numar, D-Data, C-cod, T-text, F-formula, M-memo !");
  // The defaults below are applied only when the kind really changes. Without this, walking
  // through the input again would overwrite a width the user had already typed.
  if (k == text(rt, "CMPS_OLDTIP")) return true;
  set(rt, "CMPS_OLDTIP", str(k));
  // A number starts at 12 with no decimals and a memo at a window of 78 by 10, losing its
  // file-window flags and title. A date gets the 10 that widthValid demands; C, T and F keep their
  // width and only have the decimals cleared.
  if (k == "N") {
    set(rt, "LGE", num(12));
    set(rt, "LGZ", num(0));
  } else if (k == "M") {
    set(rt, "LGE", num(78));
    set(rt, "LGZ", num(10));
    set(rt, "FF", str(std::string(20, ' ')));
    set(rt, "TF", str(std::string(50, ' ')));
  } else {
    if (k == "D") set(rt, "LGE", num(10));
    set(rt, "LGZ", num(0));
  }
  return true;
}

// The condition is optional. When given, it must be a field of the same file, of kind C and at
// most 30 wide.
bool conditionValid(Runtime& rt, const Value& v) {
  const std::string c = xb::trimmed(v);
  if (c.empty()) return true;
  const Value d = descriptorOf(rt, c);
  // The first two characters are compared with the selected file's code, so an existing field of
  // another file is refused with the same message as an unknown one.
  if (d.isNil() || c.compare(0, 2, selectedCode(rt)) != 0) return refuse(rt, "Cimp conditie inexistent !");
  if (descKind(d) != "C") return refuse(rt, "Cimp conditie trebuie sa fie de tip C !");
  if (descWidth(d) > 30) return refuse(rt, "Lungime cimp conditie sa fie <= 30 !");
  return true;
}

}  // namespace

// Returns the refusal text, or "" when the rubric fits the kind. width is read and possibly
// written, so it must not be null; it changes only on acceptance and only when the width is not
// reserved.
std::string rubricRefusal(Runtime& rt, const std::string& kind, const std::string& rubric, bool reservedWidth,
                          int* width) {
  bool codes = false;
  const int code = rubricLength(rt, rubric, &codes);
  if (code <= 0) return "Rubrica inexistenta !";
  // A C field needs a rubric whose terms are codes; a T field may also take one with free text.
  if (kind == "C" && !codes) return "Rubrica trebuie sa fie de tip cod !";
  if (reservedWidth) {
    // The width stays: only a rubric whose codes it takes.
    if ((kind == "C" && code != *width) || (kind == "T" && code > *width))
      return std::string("Cimp cu lungime rezervata. Se admit rubrici cu latimea ") + (kind == "C" ? "=" : ">=") +
             std::to_string(*width) + " !";
    return "";
  }
  // A code field, or a text field narrower than the codes, takes their width.
  if (kind == "C" || (kind == "T" && *width < code)) *width = code;
  return "";
}

namespace {

// What the reference may be depends on CMPS_DN: blank wants an empty reference, N wants a table
// known to the catalogue by its lower-case name, and otherwise it is taken as a dictionary rubric.
// Accepting a rubric also writes LGE, which is why describe lists LGE as a dependent of this
// input.
bool referenceValid(Runtime& rt, const Value& v) {
  const std::string ref = xb::trimmed(v);
  const std::string dn = text(rt, "CMPS_DN");
  if (dn.empty()) return ref.empty() || refuse(rt, "Fisier/Rubrica nu este vid !");
  if (dn == "N") return frame::slotOf(rt, xb::lower(ref)) > 0 || refuse(rt, "Fisier nomenclator inexistent !");
  const std::string kind = text(rt, "TIP");
  const Value reserved = value(rt, "REZL");
  int width = number(rt, "LGE");
  const std::string why = rubricRefusal(rt, kind, ref, reserved.isLogical() && reserved.asBool(), &width);
  if (!why.empty()) return refuse(rt, why);
  set(rt, "LGE", num(width));
  return true;
}

// A validation formula is a fragment meant to be joined to another condition, so it must begin or
// end with a logical operator. The missing side is filled with .T. to compile it: ".AND. X>0" is
// tested as ".T. .AND. X>0". A text with no operator at either end is refused without being
// compiled.
bool validationValid(Runtime& rt, const Value& v) {
  const std::string t = xb::trimmed(v);
  if (t.empty()) return true;
  const std::string up = xb::upper(t);
  auto ends = [&](const std::string& s) { return up.size() >= s.size() && up.compare(up.size() - s.size(), s.size(), s) == 0; };
  bool ok = false;
  if (up.rfind(".AND.", 0) == 0 || up.rfind(".OR.", 0) == 0)
    ok = compiles(rt, ".T. " + t);
  else if (ends("AND.") || ends(".OR."))
    ok = compiles(rt, t + " .T.");
  return ok || refuse(rt, "Formula eronata !");
}

// F1 of a title: the name, split into lines of at most n characters at " ;.,-".
std::vector<std::string> splitName(const std::string& nameIn, size_t n) {
  // Gives exactly four lines, padded with empty ones; what does not fit in four is dropped. n must
  // be at least 1, or nothing would be taken from the name. For n = 10, "Cont debitor principal"
  // gives "Cont", "debitor", "principal" and "".
  std::string name(xb::alltrim(nameIn));
  std::vector<std::string> out;
  while (!name.empty() && out.size() < 4) {
    if (name.size() <= n) {
      out.push_back(name);
      break;
    }
    size_t cut = std::string::npos;
    // The last separator among the first n characters wins, which makes the line as long as
    // possible.
    for (size_t i = 0; i < n && i < name.size(); ++i)
      if (std::string(" ;.,-").find(name[i]) != std::string::npos) cut = i;
    // The separator stays with the line it ends, so a comma or full stop is kept and a blank is
    // trimmed off afterwards. Without a separator the word is cut hard at n characters.
    const size_t take = cut == std::string::npos ? n : cut + 1;
    out.push_back(xb::trimmed(name.substr(0, take)));
    name = xb::trimmed(name.substr(take));
  }
  while (out.size() < 4) out.push_back("");
  return out;
}

void fromName(Runtime& rt, const char* field) {
  set(rt, field, str(std::string(xb::rtrim(text(rt, "DENUM")))));
  // The variable is set in either case; the redraw is needed only when the input exists in the
  // form now open.
  if (con::GetPtr g = frame::entityGet(rt, editor(rt).entity, field)) {
    frame::redrawField(rt, editor(rt).entity, field);
    (void)g;
  }
}

void listTitlesFromName(Runtime& rt) {
  // The lines are as long as the column is wide, held between 1 and 20: an LGE of 0 gives 1 and an
  // LGE of 50 gives 20. The lower bound keeps splitName advancing.
  const size_t n = size_t(std::max(1, std::min(number(rt, "LGE"), 20)));
  const auto lines = splitName(text(rt, "DENUM"), n);
  const char* f[] = {"TL1", "TL2", "TL3", "TL4"};
  for (int i = 0; i < 4; ++i) {
    set(rt, f[i], str(lines[size_t(i)]));
    frame::redrawField(rt, editor(rt).entity, f[i]);
  }
}

// Set as the entry condition of the inputs other than flags and titles, so the same form serves
// both the full edit and the one that only attaches a field to windows and lists.
bool notWindowsOnly(Runtime& rt) { return !editor(rt).windowsOnly; }

// The structure follows the field rows; every user of the descriptors reads them again.
void afterChange(Runtime& rt) {
  cmpsSalStr(rt);
  forgetDescriptors(rt, selectedSlot(rt));
}

dbf::Table* cmpsTable(Runtime& rt) { return frame::tableOf(rt, "cmps"); }

// Declared ahead because describe puts it among the commands, while its own body needs describe.
void deleteField(Runtime& rt);

// The form's title: the operation and the file, then whether the field is open.
std::string formTitle(Runtime& rt, char op) {
  const Value open = value(rt, "DESCH");
  const std::string t = "     " + frame::formTitleWord(op) + "CIMP / " + slotTitle(rt, selectedSlot(rt));
  // Padding to 68 keeps the state mark in the same place for ordinary titles; a longer title is
  // not cut, and the mark follows it. A DESCH that is not logical is shown as open.
  return frame::padded(t, std::max<size_t>(68, t.size())) + (open.isLogical() && !open.asBool() ? "[Inchis]" : "[Deschis]");
}

// CMPS_RECOP: the field saved from the form (an add's first save makes the
// rest of the dialog an edit); false when refused, the user told.
bool cmpsRecop(Runtime& rt, char& op) {
  // op is the caller's own variable and may change from 'A' to 'E' here. A refused save returns
  // before the buffer, op or the saved flag is touched.
  frame::Entity& e = editor(rt).entity;
  const bool ok = op == 'A' ? frame::entitySaveAdd(rt, e) : frame::entitySaveEdit(rt, e);
  if (!ok) return false;
  if (op == 'A') {
    // Both the caller's op and X_OPER have to change together. Otherwise the next save of the same
    // dialog would add a second row, and the input of COMP would find the field's own code already
    // taken.
    op = 'E';
    rt.setVar("X_OPER", str("E"));
  }
  // The buffer follows the record written: its version, and the values a rebuild compares.
  if (dbf::Table* t = cmpsTable(rt))
    if (const int v = t->fieldIndex("NB_UPD"); v >= 0) set(rt, "NB_UPD", num(int(t->getNumber(size_t(v)))));
  set(rt, "CMPS_OLDLGE", num(number(rt, "LGE")));
  set(rt, "CMPS_OLDLGZ", num(number(rt, "LGZ")));
  set(rt, "CMPS_OLDTIP", str(text(rt, "TIP")));
  // The dialog's own answer is always false, so callers learn from this flag that something was
  // written.
  editor(rt).saved = true;
  if (frame::Window b = frame::browseWindow(rt, e); b.valid())
    if (dbf::Table* t = cmpsTable(rt)) frame::fwRefreshPos(rt, b, t->recno(), false);
  return true;
}

// The field form over the field's formula window, Tab going from one to the
// other: leaving the form saves it. Everything is saved here, so the
// pattern's own save never runs (the answer is false).
bool cmpsDialog(Runtime& rt, char op, int* lastKey) {
  // Runs form and formulas as a pair until one of them is left for good. lastKey is written only
  // on leaving the formula window, so a caller that passes it should give it a starting value.
  frame::Entity& e = editor(rt).entity;
  const bool editable = op == 'E' || op == 'A';
  // The answers of the form's exit keys. Enter and Ctrl W answer true, which saves and ends the
  // dialog; Tab and the clicks answer false and are recognised below by the key itself.
  Value no = frame::block(rt, "{|| .F.}"), yes = frame::block(rt, "{|| .T.}");
  auto& areas = xdb::workAreas(rt);
  // Puts the caller's work area back on every way out. It is declared before the lock and the
  // privates, so it is destroyed after them.
  struct Back {
    xdb::WorkAreas& areas;
    int caller;
    ~Back() { areas.selectArea(caller); }
  } back{areas, areas.currentArea()};
  // An edit or add holds the field rows whole while its form is open: taken
  // before anything is typed, so that a refused lock loses nothing.
  dbf::Table* fields = cmpsTable(rt);
  // The lock is taken only when the table is not locked already, and only a lock taken here is
  // released here; one held by a caller outlasts the dialog.
  const bool ownLock = editable && fields && !fields->tableLocked();
  if (ownLock) {
    areas.selectArea(frame::slotOf(rt, "cmps"));
    if (!frame::filLock(rt, Value())) return false;
  }
  struct Release {
    dbf::Table* t;
    bool on;
    ~Release() {
      if (on) t->unlockAll();
    }
  } release{fields, ownLock};
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("CMPS_COMP", str(text(rt, "COMP")));
  rt.declarePrivate("CMPF_WINDOW", Value());
  // The window to begin in, by its place in the array given to multiWindow: 1 is the form, 2 the
  // formulas. A view begins in the formulas.
  int start = editable ? 1 : 2;
  for (;;) {
    // Set again on each turn, because after an add or a refused save the code in the buffer may
    // differ from the one the dialog began with. The windows are rebuilt as well, so title and
    // mode follow the last save.
    rt.setVar("CMPS_COMP", str(text(rt, "COMP")));
    frame::Window form = frame::entityForm(rt, e, op);
    form.set(frame::winItem::Title, str(formTitle(rt, op)));
    if (editable) {
      frame::setKey(form.exitKeys(), frame::newKey(key::Enter, "Enter      - Terminare (numai pe ultimul cimp)", yes));
      frame::setKey(form.exitKeys(), frame::newKey(key::CtrlW, "Ctrl W     - Terminare", yes));
      frame::setKey(form.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la fereastra de formule", no));
      frame::setKey(form.exitKeys(), frame::newKey(key::ShiftTab, "Shift Tab  - Salt la fereastra de formule", no));
      // A click saves too, then the formulas take the keys.
      frame::setKey(form.exitKeys(), frame::newKey(key::LeftDown, "", no));
      frame::setKey(form.exitKeys(), frame::newKey(key::LeftDouble, "", no));
    } else {
      form.set(frame::winItem::Type, str(form.type() + "I"));
    }
    // The formulas can be changed only in a full edit or add, not while just flags and titles are
    // open.
    frame::Window formulas(cmpfFormulaWindow(rt, editable && !editor(rt).windowsOnly));
    rt.setVar("CMPF_WINDOW", formulas.value());
    const Value r = frame::multiWindow(rt, frame::arrayOf({form.value(), formulas.value()}), frame::Window(), start,
                                       Value());
    if (start == 1) {
      const int k = form.lastKey();
      // Moving to the formulas saves the field first; they belong to its code, so an added field
      // needs its row before they are edited. If the save is refused, the loop opens the form
      // again on the values still in the buffer.
      if (k == key::Tab || k == key::ShiftTab || k == key::LeftDown || k == key::LeftDouble) {
        start = cmpsRecop(rt, op) ? 2 : 1;
        continue;
      }
      // A refused save keeps the user in the form instead of losing what was typed.
      if (r.isLogical() && r.asBool()) {
        if (cmpsRecop(rt, op)) return false;
        continue;
      }
      // Leaving by another key drops the changes since the last save. Saves made earlier by Tab or
      // a click remain.
      return false;
    }
    const int k = formulas.lastKey();
    if (lastKey) *lastKey = k;
    if ((k == key::Tab || k == key::ShiftTab) && editable) {
      start = 1;
      continue;
    }
    // When only viewing, Tab has no form to go to, so the formula window opens again.
    if (k == key::Tab || k == key::ShiftTab) continue;
    return false;
  }
}

}  // namespace

// Returns "" when the code starts with the file's code, else the message to show. For file "AB",
// both "AB12" and a bare "AB" pass, and "XAB1" does not.
std::string fieldCodeRefusal(const std::string& file, const std::string& comp) {
  return comp.rfind(file, 0) == 0 ? "" : "Codul cimpului incepe cu " + file + " !";
}

namespace {

// Fills the entity from nothing for one file. The file's code and title are copied into the texts
// and callbacks at this moment, which is why opCmps runs it again at each opening.
void describe(Runtime& rt, frame::Entity& e, const std::string& code) {
  using frame::EntityField;
  const std::string fileTitle = slotTitle(rt, selectedSlot(rt));
  e = frame::Entity{};
  e.alias = "cmps";
  e.prefix = "CMPS";
  e.name = "Cimp";
  e.existing = "EXISTENT";
  e.emptyKeyText = "Cimp vid!";
  e.title = "CIMP / " + fileTitle;
  e.caption = "Cimpuri / " + fileTitle;
  e.keyField = "COMP";
  e.nameField = "DENUM";
  e.tables = {"cmpf", "tfl", "dict", "cf"};
  // Variables that belong to the form and have no column of the same name. stored turns CMPS_DN
  // and CMPS_REF into RUBR and FISN; the others remember earlier values so that a change can be
  // noticed.
  e.extraVars = {"CMPS_DN", "CMPS_REF", "CMPS_OLDTIP", "CMPS_OLDLGE", "CMPS_OLDLGZ", "CMPS_LASTCOND"};
  e.formTop = 1;
  e.formHeight = 16;
  e.formWidth = 0;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  auto when = notWindowsOnly;
  e.fields = {
      {"COMP", 0, 17, "Cimp          :", 1, code + "!!!!", frame::kKeyField,
       [code, &e](Runtime& rt, const Value& v) {
         const std::string comp = v.isString() ? v.asString() : "";
         // The bare file code is a code of its own (the field that closes a record to editing).
         if (xb::alltrim(comp).empty()) return frame::refuseField(rt, e.emptyKeyText);
         const std::string why = fieldCodeRefusal(code, comp);
         if (!why.empty()) return frame::refuseField(rt, why);
         // Duplicates are looked for only while adding; in an edit the field's own row would count
         // as one. The key is compared upper-cased and padded to 6, as the table keeps it.
         const bool adding = rt.getVarOr("X_OPER", str("")).asString() == "A";
         return !adding || !frame::entityKeyTaken(rt, e, frame::padded(xb::upper(comp), 6)) ||
                frame::refuseField(rt, frame::existsText(e));
       }},
      {"DENUM", 0, 47, "Denumire cimp      :", 26, "@x", "4334"},
      {"TIP", 1, 17, "Tip           :", 1, "!", "4434", kindValid},
      {"LGE", 1, 47, "", 26, "999", "4334", widthValid},
      {"LGZ", 1, 70, "", 55, "99", "4334", decimalsValid},
      {"COND", 2, 17, "Cimp conditie :", 1, "@!", "4334",
       [](Runtime& rt, const Value& v) {
         if (!conditionValid(rt, v)) return false;
         // The formula of every value follows the width of a new condition field.
         const std::string c = xb::trimmed(v);
         // Acts only in an edit, because the first save of an add has to create the field before
         // its formulas can follow a condition. Comparing with CMPS_LASTCOND keeps a second pass
         // through the input from reworking them. This runs as soon as the input is accepted, not
         // when the form is saved.
         if (rt.getVarOr("X_OPER", str("")).asString() == "E" && c != text(rt, "CMPS_LASTCOND")) {
           cmpfFollowCondition(rt, text(rt, "COMP"), c);
           set(rt, "CMPS_LASTCOND", str(c));
           // The formula window below shows the condition value just changed.
           if (frame::Window fw(rt.getVarOr("CMPF_WINDOW")); fw.valid())
             if (xdb::Area* a = frame::areaOf(rt, "cmpf"); a && a->table)
               frame::fwRefreshPos(rt, fw, a->table->recno(), false);
         }
         return true;
       }},
      {"", 2, 47, "Dictionar/Nomenclat:", 26, "!", "4334",
       [](Runtime& rt, const Value& v) {
         const std::string dn = xb::trimmed(v);
         const std::string kind = text(rt, "TIP");
         if (dn.empty()) return true;
         // A link to the dictionary or to a catalogue makes sense only for kinds C and T; blank
         // was accepted above for the others.
         if ((dn != "D" && dn != "N") || (kind != "C" && kind != "T")) return refuse(rt, "Eroare, tastati: D sau N !");
         return true;
       },
       {}, "CMPS_DN"},
      {"", 2, 65, "", 55, "@X", "4334", referenceValid, {}, "CMPS_REF"},
      {"FVAL", 3, 26, "Formula validare       :", 1, "@S50", "4334", validationValid},
      {"FINI", 4, 26, "Formula initializare   :", 1, "@S50", "4334",
       [](Runtime& rt, const Value& v) {
         const std::string t = xb::trimmed(v);
         // Unlike the validation formula, an initial value has to be a complete expression by
         // itself.
         return t.empty() || compiles(rt, t) || refuse(rt, "Formula eronata !");
       }},
      {"", 5, 26, "12345678901234567890", 26},
      {"FF", 6, 26, "Fereastra fisier       :", 1, "@!", "4334",
       [](Runtime& rt, const Value& v) {
         // The position in the text is the number of the window: "X  X" marks windows 1 and 4. The
         // row of digits above the inputs is the ruler for it, and cmpsOper relies on the same
         // numbering.
         return onlyOf(v.isString() ? v.asString() : "", "X") || refuse(rt, "Marcati ferestrele in care apare cu X !");
       }},
      {"TF", 6, 57, "Titlu:", 50, "@S20", "4334", {}, [](Runtime& rt) { fromName(rt, "TF"); }},
      {"FG", 7, 26, "Fereastra articol      :", 1, "@!", "4334",
       [](Runtime& rt, const Value& v) {
         return onlyOf(v.isString() ? v.asString() : "", "XMC") ||
                refuse(rt, "Marcati ferestrele in care apare cu: X, M sau C !");
       }},
      {"TG", 7, 57, "Titlu:", 50, "@S20", "4334", {}, [](Runtime& rt) { fromName(rt, "TG"); }},
      {"LL", 8, 26, "Lista                  :", 1, "@!", "4334",
       [](Runtime& rt, const Value& v) {
         return onlyOf(v.isString() ? v.asString() : "", "XTU12=") ||
                refuse(rt, "Marcati listele in care apare cu: X, =, T, U, 1 sau 2 !");
       }},
      {"TL1", 8, 57, "Titlu:", 50, "@S20", "4334", {}, listTitlesFromName},
      {"TL2", 9, 57, "", 50, "@S20", "4334", {}, listTitlesFromName},
      {"TL3", 10, 57, "", 50, "@S20", "4334", {}, listTitlesFromName},
      {"TL4", 11, 57, "", 50, "@S20", "4334", {}, listTitlesFromName},
      {"", 9, 26, "12345678901234567890", 26},
  };
  // The width and decimals labels of a memo name its text window.
  EntityField widthLabel{"", 1, 26};
  // The id is what the dependents of TIP name below, so that the label is drawn again when the
  // kind changes. The same holds for the other two labels.
  widthLabel.id = "CMPS_LLGE";
  widthLabel.shown = [](Runtime& rt) { return str(text(rt, "TIP") == "M" ? "Latime text        :" : "Latime cimp        :"); };
  EntityField decimalsLabel{"", 1, 55};
  decimalsLabel.id = "CMPS_LLGZ";
  decimalsLabel.shown = [](Runtime& rt) { return str(text(rt, "TIP") == "M" ? "Lung.fer.text:" : "     Zecimale:"); };
  // The reference input names a rubric or, for a catalogue, its table.
  EntityField referenceLabel{"", 2, 55};
  referenceLabel.id = "CMPS_LREF";
  referenceLabel.shown = [](Runtime& rt) { return str(text(rt, "CMPS_DN") == "N" ? "Fisier  :" : "Rubrica :"); };
  e.fields.insert(e.fields.begin() + 3, widthLabel);
  // The first insertion has already shifted what follows by one: the width label went in at 3,
  // moving LGE to 4 and LGZ to 5, so 5 puts this label just before LGZ.
  e.fields.insert(e.fields.begin() + 5, decimalsLabel);
  for (size_t i = 0; i < e.fields.size(); ++i)
    if (e.fields[i].var == "CMPS_REF") {
      e.fields.insert(e.fields.begin() + long(i), referenceLabel);
      // The loop must stop here. The insertion pushes the matched input to the next index, where
      // it would match again and receive another label.
      break;
    }
  for (EntityField& f : e.fields) {
    if (f.var == "CMPS_DN") f.info = "D-rubrica de dictonar, N-nomenclator";
    if (f.name == "FF") f.info = "X-vizualizare in fereastra";
    if (f.name == "FG") f.info = "X-vizualizare, M-modificare, C-copiere si modificare";
    if (f.name == "LL") f.info = "X-listare, =-cheie centralizare, T,U- totalizare, 1,2-coloane extras";
    if (f.name == "TF" || f.name == "TG" || f.name.rfind("TL", 0) == 0) f.info = "F1-completare cimp cf. denumirii";
  }
  // F1 on a flag input marks a definition of its kind chosen from the list.
  for (EntityField& f : e.fields)
    if (f.name == "FF" || f.name == "FG" || f.name == "LL") {
      // The same order numbers that cmpsOper maps back to columns: 2 for FF, 3 for FG and 5 for
      // LL. The two places have to agree.
      const std::string ord = f.name == "FF" ? "2" : f.name == "FG" ? "3" : "5";
      f.f1 = [ord](Runtime& rt) { hlpTfl(rt, Value(), Value(), Value(), true, ord); };
    }
  for (EntityField& f : e.fields)
    if (f.name != "FF" && f.name != "TF" && f.name != "FG" && f.name != "TG" && f.name != "LL" &&
        f.name.rfind("TL", 0) != 0)
      f.when = when;
  // TIP is still at index 2, because the labels were inserted after it. Listed are the inputs
  // kindValid resets and the two labels whose words depend on the kind.
  e.fields[2].dependents = {"LGE", "LGZ", "FF", "TF", "CMPS_LLGE", "CMPS_LLGZ"};
  for (EntityField& f : e.fields) {
    // referenceValid may have changed the width, so it has to be shown again.
    if (f.var == "CMPS_REF") f.dependents = {"LGE"};
    if (f.var == "CMPS_DN") f.dependents = {"CMPS_LREF"};
  }
  // layoutColumns picks these by position: 0 to 2 are shown in every layout, 3 to 5 are the flag
  // columns and 6 comes last. A column added or moved here has to be followed there and in the
  // loop below.
  e.columns = {
      {"Fisier", "LEFT(COMP, 2)", "", "NL", frame::Match::Begins, 1, {}, code},
      {" Cimp ", "COMP", "", "", frame::Match::Begins, 1},
      {"           Denumire           ", "DENUM", "", "", frame::Match::Contains},
      // The flag columns show their left part; the filter is a window or list number.
      {" F.fisier ", "FF", "@!", "", frame::Match::Flag},
      {"F.articol ", "FG", "@!", "", frame::Match::Flag},
      {"     Liste     ", "LL", "@!", "", frame::Match::Flag},
      {"Ds", "IIF(DESCH, 'D', 'N')", "", "", frame::Match::Begins, -1, {}, "D"},
  };
  for (size_t i = 3; i < 6; ++i) {
    const std::string ord = i == 3 ? "2" : i == 4 ? "3" : "5";
    e.columns[i].f1 = [ord](Runtime& rt) { hlpTfl(rt, Value(), Value(), Value(), false, ord); };
  }
  e.startColumn = 2;
  e.afterRead = [](Runtime& rt) {
    // The record keeps the reference in two columns and the form shows it as a kind and a name. A
    // filled RUBR gives D and takes precedence, a filled FISN gives N, and with neither both
    // inputs are blank.
    const std::string rubric = text(rt, "RUBR"), alias = text(rt, "FISN");
    set(rt, "CMPS_DN", str(!rubric.empty() ? "D" : !alias.empty() ? "N" : " "));
    set(rt, "CMPS_REF", str(frame::padded(!rubric.empty() ? rubric : alias, 12)));
    set(rt, "CMPS_OLDTIP", str(text(rt, "TIP")));
    set(rt, "CMPS_LASTCOND", str(text(rt, "COND")));
    set(rt, "CMPS_OLDLGE", num(number(rt, "LGE")));
    set(rt, "CMPS_OLDLGZ", num(number(rt, "LGZ")));
  };
  // A new field starts as an open number of width 12 under the bare file code; a copy keeps the
  // values of its source. In both cases the reserved marks and the reference are cleared, so a
  // copy of a reserved field is an ordinary one.
  e.init = [code](Runtime& rt, bool copy) {
    if (!copy) {
      set(rt, "COMP", str(frame::padded(code, 6)));
      set(rt, "TIP", str("N"));
      set(rt, "LGE", num(12));
      set(rt, "LGZ", num(0));
      set(rt, "DESCH", Value::logical(true));
    }
    set(rt, "REZ", Value::logical(false));
    set(rt, "REZL", Value::logical(false));
    set(rt, "CMPS_DN", str(" "));
    set(rt, "CMPS_REF", str(std::string(12, ' ')));
    set(rt, "CMPS_OLDTIP", str(text(rt, "TIP")));
  };
  e.stored = [](Runtime& rt, const std::string& field, const Value& v) {
    // The reverse of afterRead: one of the two columns gets the reference and the other is
    // emptied, so switching from D to N leaves no old rubric behind. FISN is kept in lower case,
    // the form in which referenceValid looks it up.
    const std::string dn = text(rt, "CMPS_DN"), ref = text(rt, "CMPS_REF");
    if (field == "RUBR") return str(dn == "D" ? ref : "");
    if (field == "FISN") return str(dn == "N" ? xb::lower(ref) : "");
    return v;
  };
  e.lockWhole = [](Runtime&, char) { return true; };
  e.dialog = [](Runtime& rt, char op, int* lastKey) { return cmpsDialog(rt, op, lastKey); };
  e.afterWrite = [](Runtime& rt, dbf::Table&) {
    const std::string op = rt.getVarOr("X_OPER", str("")).asString();
    // Compares with the size last saved. cmpsRecop renews the CMPS_OLD values only after the save,
    // and doing so earlier would hide the change from this test. For a memo the two numbers
    // describe its text window, so the file's column is not affected.
    const bool resized = text(rt, "TIP") != "M" && (number(rt, "LGE") != number(rt, "CMPS_OLDLGE") ||
                                                    number(rt, "LGZ") != number(rt, "CMPS_OLDLGZ"));
    // The new row is committed first: the rebuild reads the field rows.
    if (dbf::Table* t = cmpsTable(rt)) t->commit();
    // Rebuilding the file is needed only for a new or resized column. A change of title, flags or
    // formula just makes the descriptors be read again.
    if (op == "A" || resized)
      afterChange(rt);
    else
      forgetDescriptors(rt, selectedSlot(rt));
  };
  auto editFields = [](bool windowsOnly) {
    return [windowsOnly](Runtime& rt) {
      // The flag lives in the shared state because both the entry conditions and cmpsDialog read
      // it. It is cleared afterwards so that the next full edit is not restricted.
      editor(rt).windowsOnly = windowsOnly;
      frame::entityEdit(rt, editor(rt).entity);
      editor(rt).windowsOnly = false;
    };
  };
  // Narrow screens take the bar's short texts.
  const int columns = frame::console(rt).maxcol() + 1;
  frame::EntityCommand leave = frame::leaveCommand();
  // The texts shorten in two steps: a screen of 85 columns shortens only this one, while one of 80
  // also takes the short "Vizualiz." and "Modific.".
  if (columns <= 88) leave.text = "Esc";
  // The commands look the entity up through editor(rt) when they run. The browse works on a copy
  // with fewer or narrower columns, while edits and adds use the full one.
  e.commands = {
      frame::viewCommand(e, columns <= 83 ? "Vizualiz." : "Vizualizare"),
      {columns <= 83 ? "Modific." : "Modificare",
       {},
       {{"Cimp", editFields(false)},
        {"Atasare cimp la ferestre/liste", editFields(true)},
        {"Cod cimp", [](Runtime& rt) { cmpsChngFldn(rt); }}}},
      {"Adaugare",
       {},
       {{"Creare ", [](Runtime& rt) { frame::entityAdd(rt, editor(rt).entity, false); }, {}, false},
        {"Copiere", [](Runtime& rt) { frame::entityAdd(rt, editor(rt).entity, true); }}}},
      {"Stergere", deleteField},
      {"Desch/inch", [](Runtime& rt) { cmpsDesch(rt); }},
      {"Listare sel.",
       {},
       {{"Descriere completa", [](Runtime& rt) { cmpsPrint(rt, false); }},
        {"Formule de calcul", [](Runtime& rt) { cmpsPrint(rt, true); }}}},
      leave,
  };
}

bool hasFormulas(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("cmpf", "R")) return false;
  dbf::Table* t = frame::areaOf(rt, "cmpf")->table.get();
  t->setOrder(t->indexCount() >= 1 ? 1 : 0);
  t->setDeletedHidden(true);
  // Deleted rows are hidden and the code is padded to 6, the width of the key, so a shorter code
  // is not taken for the beginning of a longer one.
  return t->seek(frame::padded(code, 6));
}

// Asks and then deletes the current row of cmps. The cheap refusals, formulas of its own and the
// reserved mark, come before the question; the search for references reads whole tables and so
// waits for the user's yes.
void deleteField(Runtime& rt) {
  if (editor(rt).entity.alias.empty()) describe(rt, editor(rt).entity, selectedCode(rt));
  frame::Entity& e = editor(rt).entity;
  dbf::Table* t = cmpsTable(rt);
  if (!t || t->eof()) return;
  // The buffer variables must exist before entityRead fills them and before formTitle and the
  // tests below read them.
  frame::EntityBuffer buffer(rt, e, 'D');
  if (!e.access(rt, str("D"))) return;
  frame::entityRead(rt, e);
  const std::string code = text(rt, "COMP");
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("CMPS_COMP", str(code));
  // The form over the field's formulas, both shown while the deletion is asked.
  frame::Window w = frame::entityForm(rt, e, 'D');
  w.set(frame::winItem::Title, str(formTitle(rt, 'D')));
  frame::Window formulas(cmpfFormulaWindow(rt, false));
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cmps"));
  frame::begWindow(rt, formulas);
  frame::begWindow(rt, w);
  // Closes the windows in the reverse of the order they were opened, on each of the returns below.
  struct End {
    Runtime& rt;
    frame::Window w, formulas;
    ~End() {
      frame::endWindow(rt, w);
      frame::endWindow(rt, formulas);
    }
  } end{rt, w, formulas};
  if (hasFormulas(rt, code)) {
    frame::showError(rt, "Cimp cu formule de calcul si/sau export. STERGERE ABANDONATA !");
    return;
  }
  if (value(rt, "REZ").isLogical() && value(rt, "REZ").asBool()) {
    frame::showError(rt, "Cimp rezervat. STERGERE ABANDONATA !");
    return;
  }
  std::string answer = "D";
  // The answer offered is D, so accepting the question as it stands deletes the field.
  if (!frame::askQuestion(rt, "Stergeti ? [D,N] : ", "DN", answer) || xb::upper(answer) != "D") return;
  if (const std::string where = cmpsReferit(rt, code); !where.empty()) {
    frame::showError(rt, where);
    return;
  }
  // The structure is rebuilt only when the row is really gone; a refused deletion leaves file and
  // descriptors as they were.
  if (frame::entitySaveDelete(rt, e)) afterChange(rt);
}

// The column of a closed field emptied in every record of the file.
bool emptyColumn(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  // The file is opened for exclusive use, because its records are rewritten without record locks.
  // When that fails the answer is false and cmpsDesch leaves the field open.
  if (!tables.use(xb::lower(selectedCode(rt)), "E")) return false;
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  if (!a) return false;
  dbf::Table& t = *a->table;
  const int f = t.fieldIndex(cmpsFld(code));
  // A field without a column has nothing to empty, which counts as success.
  if (f < 0) return true;
  // Deleted records are emptied too, and the walk goes by record number from 1 to the last, so no
  // index order or hidden row can leave an old value behind.
  t.setDeletedHidden(false);
  for (uint32_t r = 1; r <= t.lastRec(); ++r) {
    t.goTo(r);
    switch (t.field(size_t(f)).type) {
      case dbf::FieldType::Numeric:
        t.putNumber(size_t(f), 0);
        break;
      case dbf::FieldType::Date:
        xdb::putFieldValue(rt, t, size_t(f), Value::date(0));
        break;
      case dbf::FieldType::Memo:
        xdb::putFieldValue(rt, t, size_t(f), str(""));
        break;
      default:
        // Text columns are filled with blanks to their full length, which is how an empty value is
        // stored in a fixed-width record.
        t.putString(size_t(f), std::string(t.field(size_t(f)).length, ' '));
    }
  }
  t.commit();
  return true;
}

// Whether a text names the code as a whole identifier.
bool names(const std::string& text, const std::string& code) { return cmpsFldIncl(xb::upper(text), code); }

}  // namespace

// Returns "" when nothing refers to the code, otherwise a message naming the first place found.
// The tables are searched in the order cmps, cmpf, tfl, and a hit in one spares the rest.
std::string cmpsReferit(Runtime& rt, const std::string& codeIn) {
  const std::string code(xb::alltrim(codeIn));
  frame::OpenTables tables(rt);
  auto scan = [&](const char* alias, const std::function<std::string(dbf::Table&)>& check) -> std::string {
    xdb::Area* a = frame::areaOf(rt, alias);
    // A table already open is used where it stands; otherwise it is opened for reading, for the
    // length of this call.
    if (!a && tables.tryUse(alias, "R")) a = frame::areaOf(rt, alias);
    if (!a) return "";
    dbf::Table& t = *a->table;
    const uint32_t rec = t.recno();
    std::string found;
    for (t.goTop(); !t.eof() && found.empty(); t.skip(1))
      if (!t.deleted()) found = check(t);
    // Callers stand on a row of cmps and go on to use it, so the position is put back. The range
    // test leaves out an end-of-file position, which has no record to return to.
    if (rec >= 1 && rec <= t.lastRec()) t.goTo(rec);
    return found;
  };
  frame::ui(rt).showBottom("Se verifica daca este referit in descrierile de cimpuri.");
  std::string where = scan("cmps", [&](dbf::Table& t) -> std::string {
    const std::string other(xb::alltrim(frame::Fields{t}.str("COMP")));
    // A field's own row does not count: its formulas may name the field itself without standing in
    // the way of deleting it.
    if (other == code) return "";
    std::vector<std::string> conditions = {"COND"};
    // Together with the literal "E" these give the names E1COND to E9COND and EACOND to EJCOND. A
    // table lacking some of them is fine, since absent columns are passed over.
    for (const char* c : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
      conditions.push_back(std::string("E") + c + "COND");
    for (const std::string& c : conditions)
      if (t.fieldIndex(c) >= 0 && xb::alltrim(frame::Fields{t}.str(c.c_str())) == code)
        return code + " referit din descrierea cimpului " + other;
    if (names(frame::Fields{t}.str("FINI"), code) || names(frame::Fields{t}.str("FVAL"), code))
      return code + " referit din descrierea cimpului " + other;
    return "";
  });
  if (where.empty()) {
    frame::ui(rt).showBottom("Se verifica daca este referit in formule.");
    where = scan("cmpf", [&](dbf::Table& t) -> std::string {
      const std::string field(xb::alltrim(frame::Fields{t}.str("COMP")));
      // Formulas attached to the field itself count as well, not only those of other fields that
      // mention it.
      if (field == code || names(frame::Fields{t}.str("FCALC"), code))
        return code + " referit din formulele asociate de cimpul " + field;
      return "";
    });
  }
  if (where.empty()) {
    frame::ui(rt).showBottom("Se verifica daca este referit in operatii/ferestre/liste");
    where = scan("tfl", [&](dbf::Table& t) -> std::string {
      bool hit = false;
      // These columns hold expressions, so the code is looked for as an identifier inside them;
      // those on the next line hold a single code and are compared whole.
      for (const char* f : {"OPER1", "OPER2", "OPER3", "OPER4", "OPER5", "FILV", "FILT"}) hit = hit || names(frame::Fields{t}.str(f), code);
      for (const char* f : {"FILC", "GR1", "GR2", "GR3"}) hit = hit || xb::alltrim(frame::Fields{t}.str(f)) == code;
      return hit ? code + " referit din " + xb::trimmed(frame::Fields{t}.str("TIP")) + " " + frame::Fields{t}.str("NR") : "";
    });
  }
  frame::ui(rt).restoreBottom();
  return where;
}

// Turns the DESCH mark of the current field the other way. Closing also empties the field's column
// in the file's records, and opening it again does not bring the values back.
bool cmpsDesch(Runtime& rt) {
  if (editor(rt).entity.alias.empty()) describe(rt, editor(rt).entity, selectedCode(rt));
  frame::Entity& e = editor(rt).entity;
  dbf::Table* t = cmpsTable(rt);
  if (!t || t->eof()) return false;
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cmps"));
  if (!e.access(rt, str("E"))) return false;
  if (!frame::filLock(rt, Value())) return false;
  struct Unlock {
    dbf::Table* t;
    ~Unlock() {
      t->unlockAll();
      t->commit();
    }
  } unlock{t};
  const int f = t->fieldIndex("DESCH");
  const bool open = t->getLogical(size_t(f));
  const std::string code(xb::alltrim(frame::Fields{*t}.str("COMP")));
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  // The operation is logged with "<" before the data is touched and with ">" once it is finished,
  // so a closing that stops at emptyColumn leaves the first entry without its pair.
  frame::zLog(rt, "<", Value(), str((open ? "Inchidere cimp " : "Deschidere cimp ") + code));
  frame::logUnlock(rt);
  // The data comes before the mark: if the column cannot be emptied, the field remains open. An
  // opening skips this step.
  if (open && !emptyColumn(rt, code)) return false;
  // Opening the user file may have changed the current work area, so cmps is selected again.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cmps"));
  t->putLogical(size_t(f), !open);
  // The row's version moves on with the change, as with any other write to it.
  if (const int v = t->fieldIndex("NB_UPD"); v >= 0) t->putNumber(size_t(v), frame::nextNbUpd(t->getNumber(size_t(v))));
  t->commit();
  if (frame::logLock(rt, "R")) {
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  forgetDescriptors(rt, selectedSlot(rt));
  return true;
}

namespace {

// Every row of a table through fn, the table locked whole; false when the lock cannot be had.
bool rewriteAll(Runtime& rt, frame::OpenTables& tables, const char* alias,
                const std::function<void(dbf::Table&)>& fn) {
  if (!tables.use(alias, "S")) return false;
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, alias));
  if (!frame::filLock(rt, Value())) return false;
  dbf::Table& t = *frame::areaOf(rt, alias)->table;
  // Deleted rows are rewritten too. Order 0 walks the table in its physical order, which matters
  // because fn may change an indexed column: in index order a changed row would move, and rows
  // could be met twice or missed.
  t.setDeletedHidden(false);
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) fn(t);
  t.commit();
  // The lock is kept on success, for the caller to release after its last table.
  return true;
}

// For columns holding expressions: the code is replaced within the text. An absent column is
// ignored, and the row is written only when the text really changed.
void replaceIn(dbf::Table& t, const char* field, const std::string& from, const std::string& to) {
  const int f = t.fieldIndex(field);
  if (f < 0) return;
  const std::string was = t.getString(size_t(f));
  const std::string now = cmpsTran(was, from, to);
  if (now != was) t.putString(size_t(f), now);
}

// For columns holding one code: the whole trimmed value has to equal the old code.
void renameIn(dbf::Table& t, const char* field, const std::string& from, const std::string& to) {
  const int f = t.fieldIndex(field);
  if (f >= 0 && xb::alltrim(t.getString(size_t(f))) == from) t.putString(size_t(f), to);
}

// A new code of the file's fields: the file code and up to four more, not taken.
bool newCodeFree(Runtime& rt, const std::string& code) {
  // For file "AB", "AB" alone is too short, "AB12" is accepted if no field has it, and "AB12345"
  // is too long. The code must arrive trimmed and upper-cased.
  return code.size() > 2 && code.size() <= 6 && code.compare(0, 2, selectedCode(rt)) == 0 &&
         descriptorOf(rt, code).isNil();
}

// The code-change window: the field, what the change does, the old code and
// the new one, refused as it is typed when taken; "" when left.
std::string askNewCode(Runtime& rt, const std::string& oldCode, const std::string& name) {
  const std::string file = selectedCode(rt);
  Runtime::PrivateFrame privates(rt);
  // The input starts with the file's code, and its picture is that code followed by four
  // upper-casing positions, so the user types only the rest.
  rt.declarePrivate("CMPS_CODNOU", str(frame::padded(file, 6)));
  con::GetPtr g = con::GetField::make(
      rt, 9, 13, frame::block(rt, "{|x| IIF(x == NIL, CMPS_CODNOU, CMPS_CODNOU := x)}"), "CMPS_CODNOU", file + "!!!!");
  g->cargo = con::newGetCargo();
  g->setCargoAt(con::cargoItem::Status, num(1));
  g->setCargoAt(con::cargoItem::F1Action, frame::block(rt, "{|| HLP_CMPS(NIL, NIL, NIL, .F., '" + file + "')}"));
  g->postBlock = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    const std::string c = a[0].isString() ? xb::upper(xb::trimmed(a[0].asString())) : "";
    // The same message covers a bad length or a foreign file code, because newCodeFree answers for
    // those as well.
    return Value::logical(newCodeFree(rt, c) || frame::refuseField(rt, "Cod componenta existent !"));
  });
  Value items = Value::newArray();
  auto say = [&](int row, int col, const std::string& text) {
    items.arrayPtr()->items.push_back(frame::arrayOf({num(row), num(col), str(text), Value()}));
  };
  // The ten rows under the title's line.
  say(0, 2, "Cimpul: " + oldCode + " --> " + name);
  say(2, 2, "Vechiul cod referit in formulele din descrierile de cimpuri,");
  say(3, 2, "formule de calcul si operatii/ferestre/liste, va fi inlocuit");
  say(4, 2, "cu cel nou.");
  say(6, 2, "ATENTIE ! Operatie critica, in caz de incident restaurati !");
  say(8, 2, "Cod vechi:");
  say(8, 13, oldCode);
  say(9, 2, "Cod nou:");
  items.arrayPtr()->items.push_back(g->self());
  frame::Window w = frame::newGetWindow(rt, str(""), num(5), num(8), num(18), num(73), str("MODIFICARE COD CIMP"),
                                        str("GET"), items, Value::newArray());
  const Value r = frame::popupWindow(rt, w);
  // Only a logical true counts as confirmed; leaving the window in another way gives "", which the
  // caller takes as giving up.
  if (!(r.isLogical() && r.asBool())) return "";
  const Value typed = rt.getVar("CMPS_CODNOU");
  return typed.isString() ? xb::upper(xb::trimmed(typed.asString())) : "";
}

}  // namespace

// Gives the current field a new code and carries it through the file's structure and data, the
// field rows, the formulas and the window or list definitions. With newIn empty the user is asked
// for the code and for confirmation; with a code given there are no questions.
bool cmpsChngFldn(Runtime& rt, const std::string& newIn) {
  if (editor(rt).entity.alias.empty()) describe(rt, editor(rt).entity, selectedCode(rt));
  dbf::Table* t = cmpsTable(rt);
  if (!t || t->eof()) return false;
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cmps"));
  if (!editor(rt).entity.access(rt, str("E"))) return false;
  const std::string oldCode(xb::alltrim(frame::Fields{*t}.str("COMP")));
  if (t->getLogical(size_t(t->fieldIndex("REZ")))) {
    frame::showError(rt, "Cimp rezervat. Codul nu poate fi modificat !");
    return false;
  }
  // A column used in an index key expression cannot change its name, since those expressions are
  // not among the texts rewritten below.
  if (cmpsIsIKey(rt, cmpsFld(oldCode))) {
    frame::showError(rt, "Cimp referit din expresiile cheilor de index !");
    return false;
  }
  // Kind, width and decimals are taken from the old row now, so that the new column is made like
  // the old one. The code stays empty until the new one is known.
  const ExtraColumn extra{"", xb::trimmed(frame::Fields{*t}.str("TIP")), int(t->getNumber(size_t(t->fieldIndex("LGE")))),
                          int(t->getNumber(size_t(t->fieldIndex("LGZ"))))};
  // The row is remembered by number, because the rebuild reads the field rows and may leave the
  // table elsewhere.
  const uint32_t row = t->recno();
  std::string newCode = xb::upper(xb::trimmed(newIn));
  if (newCode.empty()) {
    newCode = askNewCode(rt, oldCode, xb::trimmed(frame::Fields{*t}.str("DENUM")));
    if (newCode.empty()) return false;
    // The answer offered here is N, so the operation has to be chosen deliberately.
    std::string answer = "N";
    if (!frame::askQuestion(rt, "Modificati ? [D/N] : ", "DN", answer) || xb::upper(answer) != "D") return false;
  } else if (!newCodeFree(rt, newCode)) {
    frame::showError(rt, "Cod componenta existent !");
    return false;
  }
  frame::OpenTables tables(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  // The three tables are opened and locked before the first write, so a table in use elsewhere
  // stops the operation while nothing has been changed yet.
  for (const char* alias : {"cmps", "cmpf", "tfl"}) {
    if (!tables.use(alias, "S")) return false;
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, alias));
    if (!frame::filLock(rt, Value())) return false;
  }
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  frame::ui(rt).showBottom("Asteptati !");
  frame::zLog(rt, "<", Value(), str("Modificare cod cimp (" + oldCode + " --> " + newCode + ")"));
  frame::logUnlock(rt);
  forgetDescriptors(rt, 0);
  // The new column beside the old, the values copied, the row renamed, the old column gone.
  ExtraColumn added = extra;
  added.code = newCode;
  // At this point cmps still has the old code, so the new column has to be passed in addition. If
  // the rebuild fails, no row has been renamed.
  if (!cmpsSalStr(rt, &added)) return false;
  {
    // The exclusive use of the file is confined to this block, which ends before the next rebuild.
    frame::OpenTables file(rt);
    if (!file.use(xb::lower(selectedCode(rt)), "E")) return false;
    dbf::Table& u = *xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)))->table;
    const int from = u.fieldIndex(cmpsFld(oldCode)), to = u.fieldIndex(cmpsFld(newCode));
    // Deleted records get their value copied too, so that one recalled later is complete.
    u.setDeletedHidden(false);
    // Without the old or the new column there is nothing to copy, and the change goes on with the
    // rows alone.
    if (from >= 0 && to >= 0)
      for (uint32_t r = 1; r <= u.lastRec(); ++r) {
        u.goTo(r);
        xdb::putFieldValue(rt, u, size_t(to), xdb::fieldValue(u, size_t(from)));
      }
    u.commit();
  }
  dbf::Table& c = *cmpsTable(rt);
  c.goTo(row);
  c.putString(size_t(c.fieldIndex("COMP")), newCode);
  c.commit();
  // Now the field rows name only the new code, so this second rebuild keeps the new column and
  // drops the old one.
  cmpsSalStr(rt);
  // Columns that hold one code are renamed whole and expressions are searched inside, in the same
  // groups that cmpsReferit tells apart. The rows of every file are visited, since a formula may
  // name a field of another one.
  rewriteAll(rt, tables, "cmps", [&](dbf::Table& r) {
    renameIn(r, "COND", oldCode, newCode);
    for (const char* e : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J"})
      renameIn(r, (std::string("E") + e + "COND").c_str(), oldCode, newCode);
    replaceIn(r, "FINI", oldCode, newCode);
    replaceIn(r, "FVAL", oldCode, newCode);
  });
  rewriteAll(rt, tables, "cmpf", [&](dbf::Table& r) {
    renameIn(r, "COMP", oldCode, newCode);
    replaceIn(r, "FCALC", oldCode, newCode);
  });
  rewriteAll(rt, tables, "tfl", [&](dbf::Table& r) {
    for (const char* f : {"OPER1", "OPER2", "OPER3", "OPER4", "OPER5", "OPER6", "FILV", "FILT"})
      replaceIn(r, f, oldCode, newCode);
    for (const char* f : {"FILC", "GR1", "GR2", "GR3"}) renameIn(r, f, oldCode, newCode);
  });
  forgetDescriptors(rt, 0);
  if (frame::logLock(rt, "R")) {
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  // The locks taken at the start are released only here, after the last table is consistent again.
  for (const char* alias : {"cmps", "cmpf", "tfl"})
    if (xdb::Area* a = frame::areaOf(rt, alias)) a->table->unlockAll();
  frame::ui(rt).restoreBottom();
  return true;
}

// Moves, copies or clears one window or list position in the flags of the file's fields. With from
// 2 and to 5, the flags "XM   " become "X   M" for action M and "XM  M" for C; another action
// clears the position and gives "X    ".
bool cmpsOper(Runtime& rt, const std::string& action, const std::string& order, int from, int to) {
  const char* column = order == "2" ? "FF" : order == "3" ? "FG" : order == "5" ? "LL" : nullptr;
  const std::string code = selectedCode(rt);
  if (!column || code.empty() || from < 1) return false;
  frame::OpenTables tables(rt);
  if (!tables.use("cmps", "S")) return false;
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cmps"));
  if (!frame::filLock(rt, Value())) return false;
  dbf::Table& t = *cmpsTable(rt);
  const int f = t.fieldIndex(column);
  t.setOrder(t.indexCount() >= 1 ? 1 : 0);
  if (t.seek(code))
    for (; !t.eof() && frame::Fields{t}.str("COMP").compare(0, 2, code) == 0; t.skip(1)) {
      std::string flags = t.getString(size_t(f));
      // Positions count from 1 outside and from 0 in the text. A to below 1 is taken as 1, which
      // keeps the unsigned subtraction from wrapping round.
      const size_t a = size_t(from - 1), b = size_t(std::max(1, to) - 1);
      if (a >= flags.size()) continue;
      const char was = flags[a];
      const std::string act = xb::upper(action);
      // The source character is saved above before either position is written. A target beyond the
      // column's width is not written.
      if ((act == "M" || act == "C") && b < flags.size()) flags[b] = was;
      if (act != "C") flags[a] = ' ';
      t.putString(size_t(f), flags);
    }
  t.commit();
  t.unlockAll();
  forgetDescriptors(rt, selectedSlot(rt));
  return true;
}

// The browse's columns in a layout: 1 all of them, the flag columns as wide
// as the screen lets them (20 at most); 2, 3 and 4 one flag column whole.
std::vector<frame::EntityColumn> layoutColumns(Runtime& rt, const std::vector<frame::EntityColumn>& all, int layout) {
  // all: Fisier, Cimp, Denumire, the three flag columns, Ds.
  static const char* const headings[] = {"F.fisier", "F.articol", "Liste"};
  // Takes the columns by the positions describe gave them and changes only copies, so the full set
  // remains available for the next layout.
  const int screen = frame::console(rt).maxcol() + 1;
  int widths[3] = {20, 20, 15};
  if (layout == 1) {
    const int fixed = int(all[1].heading.size() + all[2].heading.size() + all[6].heading.size()) + 7;
    // Takes one character at a time from the three columns in turn until the row fits or the next
    // one is down to 2. If fixed comes to 45 on a screen of 80, the widths 20, 20 and 15 become
    // 13, 13 and 9.
    for (int i = 0; fixed + widths[0] + widths[1] + widths[2] > screen && widths[i % 3] > 2; ++i) --widths[i % 3];
  }
  std::vector<frame::EntityColumn> out{all[0], all[1], all[2]};
  for (int i = 0; i < 3; ++i) {
    // Layout 2 keeps FF, 3 keeps FG and 4 keeps LL.
    if (layout != 1 && layout != i + 2) continue;
    frame::EntityColumn c = all[size_t(3 + i)];
    c.heading = centred(headings[i], widths[i]);
    out.push_back(c);
  }
  out.push_back(all[6]);
  return out;
}

bool opCmps(Runtime& rt) {
  const std::string code = selectedCode(rt);
  // With no file selected there is nothing to show, and that is not treated as a failure.
  if (code.empty()) return true;
  EditorState& s = editor(rt);
  describe(rt, s.entity, code);
  const frame::Entity& e = s.entity;
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    // The layouts under "Fereastra": the browse opens again in the one chosen.
    for (;;) {
      // Each turn starts from a fresh copy of the full entity. Changing the entity itself would
      // lose the columns a layout leaves out and add the layouts command once more per turn.
      frame::Entity b = e;
      b.columns = layoutColumns(rt, e.columns, s.layout);
      int chosen = 0;
      b.commands.insert(b.commands.begin(),
                        frame::viewsCommand("Fereastra", {"  Denumire", "  Denumire+f.fisier", "  Denumire+f.articol ",
                                                          "  Denumire+liste"},
                                            s.layout, &chosen));
      frame::entityBrowse(rt, b);
      // chosen stays 0 when the browse is left without picking a layout, which ends the loop, as
      // does picking the current one. The layout is kept in the state for the next opening.
      if (!chosen || chosen == s.layout) break;
      s.layout = chosen;
    }
  });
}

// Lists fields to choose from, those of one file or, with an empty code, of all files. A nil enter
// means the chosen code is typed at the cursor; a logical one is handed on to the pick list.
bool hlpCmps(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enter,
             const std::string& code) {
  frame::PickList p;
  p.alias = "cmps";
  p.top = top;
  p.left = left;
  p.bottom = bottom;
  const int cat = frame::slotOf(rt, "cmps");
  if (cat <= 0) return false;
  const int n = salFindex(rt, code);
  p.title = frame::slot(rt, cat).userName + (n > 0 ? " / " + slotTitle(rt, n) : "");
  if (!code.empty()) p.columns.push_back({"Fisier", "LEFT(COMP, 2)", "", frame::kPrefixMatch, num(1), code, "NL"});
  p.columns.push_back({" Cimp ", "COMP", "", frame::kPrefixMatch, num(1)});
  p.columns.push_back({"           Denumire           ", "DENUM", "", "{|v, f| f $ UPPER(v)}"});
  p.columns.push_back({"T", "TIP"});
  p.columns.push_back({"Ds", "IIF(DESCH, 'D', 'N')"});
  p.codeField = "COMP";
  p.order = 1;
  // If the caller's text names a field, the list opens at that field, looked up by its code padded
  // to 6.
  const std::string at = cmpsId(rt, frame::callerText(rt));
  if (!at.empty()) {
    const std::string key = frame::padded(at, 6);
    p.position = [key](dbf::Table& t) { t.seek(key, true); };
  }
  if (enter.isNil()) {
    // Into a formula: the code typed where the cursor stands.
    p.typeChoice = false;
    p.chosen = [&rt](dbf::Table& t) {
      const std::string c(xb::alltrim(frame::Fields{t}.str("COMP")));
      con::Console& keys = frame::console(rt);
      // Keys still waiting are discarded first, so that they cannot mix with the code queued next.
      keys.clear_typeahead();
      keys.keyboard(c);
    };
  } else {
    p.enter = enter.isLogical() && enter.asBool();
  }
  return frame::pickFrom(rt, p);
}

// Shows a menu of the help lists that can serve a formula and runs the chosen one. Each letter of
// topics adds one entry, in the order given; unknown letters add nothing.
bool hlpFormule(Runtime& rt, const Value& top, const Value& left, const std::string& topics) {
  struct Topic {
    std::string text;
    std::function<void(Runtime&)> run;
  };
  std::vector<Topic> entries;
  // The letter t adds no entry of its own; it makes the list of fields cover all files instead of
  // the selected one.
  const bool all = topics.find('t') != std::string::npos;
  for (char c : topics) {
    if (c == 'c')
      entries.push_back({"Cimpuri", [all](Runtime& rt) {
                           hlpCmps(rt, Value(), Value(), Value(), Value(), all ? "" : selectedCode(rt));
                         }});
    if (c == 'f')
      entries.push_back({"Constante/functii - utilizator",
                         [](Runtime& rt) { partners::hlpCf(rt, Value(), Value(), Value(), Value()); }});
    // The entry appears only where the catalogue has this table.
    if (c == 'p' && frame::slotOf(rt, "cont") > 0)
      entries.push_back(
          {"Plan de cont", [](Runtime& rt) { accounting::hlpCont(rt, Value(), Value(), Value(), Value()); }});
    if (c == 'a')
      entries.push_back({"                  - predefinite", [](Runtime& rt) {
                           const int cat = frame::slotOf(rt, "cmps");
                           const std::string table = xb::resolvePath(frame::slot(rt, cat).name + ".DBF");
                           // The help text lies in the folder of the cmps table: "data/CMPS.DBF"
                           // gives "data/FORMULE.HLP". For a path with no slash rfind gives npos,
                           // which plus 1 is 0, so the bare file name remains.
                           const std::string file = table.substr(0, table.rfind('/') + 1) + "FORMULE.HLP";
                           output::viewFile(rt, file, str("Constante/functii predefinite (FORMULE.HLP)"), 78, 0, "");
                         }});
    // The list of n8 is the installation's own routine, when it has one: called by name.
    if (c == 'n' && frame::slotOf(rt, "n8") > 0 && rt.hasFunction("HLP_N8"))
      entries.push_back({frame::slot(rt, frame::slotOf(rt, "n8")).userName, [](Runtime& rt) { rt.call("HLP_N8", {}); }});
  }
  if (entries.empty()) return true;
  Value commands = Value::newArray();
  for (const Topic& t : entries) {
    // The function is copied into the block, which therefore does not depend on the list of
    // entries staying alive.
    auto run = t.run;
    commands.arrayPtr()->items.push_back(frame::newPullCommand(str(t.text), frame::nativeBlock(rt, [run](Runtime& rt) {
                                                                 run(rt);
                                                                 return Value::logical(true);
                                                               }),
                                                               Value(), Value()));
  }
  frame::Window w = frame::newPulldownMenu(rt, str(""), top, left, Value(), Value(), str("Ajutor formule"), str("HELP"),
                                           commands, Value());
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter       - Executare operatie", frame::block(rt, "{|| .T.}")));
  frame::runChosenCommand(rt, w, frame::popupWindow(rt, w));
  return true;
}

void registerFieldEditor(Runtime& rt) {
  using xb::Args;
  // Builds the shared body of the view, edit and add functions. It describes the entity only when
  // that has not been done, and with no file selected it answers true without doing anything.
  auto run = [](const std::string& mode) {
    return [mode](Runtime& rt, Args& a) {
      const std::string code = selectedCode(rt);
      if (code.empty()) return Value::logical(true);
      EditorState& s = editor(rt);
      if (s.entity.alias.empty()) describe(rt, s.entity, code);
      // Only an edit takes the restriction to flags and titles, from its first argument; for an
      // add the first argument is passed on to entityRun instead.
      if (mode == "E") s.windowsOnly = a.logical(0);
      s.saved = false;
      const bool r = frame::entityRun(rt, s.entity, mode, mode == "A" ? a.str(0) : "");
      s.windowsOnly = false;
      // cmpsDialog answers false even after a save, so the saved flag is needed to tell success.
      return Value::logical(r || s.saved);
    };
  };
  rt.registerFunction("OP_CMPS", [](Runtime& rt, Args&) { return Value::logical(opCmps(rt)); });
  rt.registerFunction("CMPS_ALL", [](Runtime& rt, Args&) { return Value::logical(opCmps(rt)); });
  rt.registerFunction("CMPS_VIEW", run("V"));
  rt.registerFunction("CMPS_EDIT", run("E"));
  rt.registerFunction("CMPS_ADD", run("A"));
  rt.registerFunction("CMPS_DELETE", [](Runtime& rt, Args&) {
    deleteField(rt);
    return Value::logical(true);
  });
  rt.registerFunction("CMPS_DESCH", [](Runtime& rt, Args&) { return Value::logical(cmpsDesch(rt)); });
  // On the buffer of the field operation under way.
  rt.registerFunction("CMPS_VERLAT", [](Runtime& rt, Args& a) {
    if (editor(rt).entity.alias.empty()) describe(rt, editor(rt).entity, selectedCode(rt));
    // Without an argument the width in the buffer is checked.
    return Value::logical(widthValid(rt, a.has(0) ? a[0] : value(rt, "LGE")));
  });
  rt.registerFunction("CMPS_RECOP", [](Runtime& rt, Args&) {
    // An entity not yet described has no field operation under way, so there is nothing to save.
    if (editor(rt).entity.alias.empty()) return Value::logical(false);
    const std::string m = xb::make::textOf(rt.getVarOr("X_OPER"));
    char op = m == "A" ? 'A' : 'E';
    // The local op is lost on return, but cmpsRecop also sets X_OPER, from which the next call
    // takes its mode.
    return Value::logical(cmpsRecop(rt, op));
  });
  rt.registerFunction("CMPS_GETS", [](Runtime& rt, Args& a) {
    if (editor(rt).entity.alias.empty()) return Value::logical(false);
    // The mode is the first letter of the argument, or of X_OPER when no argument is given, and V
    // when both are missing.
    const std::string m = xb::upper(a.str(0, xb::make::textOf(rt.getVarOr("X_OPER", str("V")))));
    editor(rt).saved = false;
    cmpsDialog(rt, m.empty() ? 'V' : m[0], nullptr);
    return Value::logical(editor(rt).saved);
  });
  rt.registerFunction("CMPS_OPER", [](Runtime& rt, Args& a) {
    return Value::logical(cmpsOper(rt, a.str(0), a.str(1), int(a.integer(2)), int(a.integer(3))));
  });
  rt.registerFunction("CMPS_CHNGFLDN", [](Runtime& rt, Args& a) { return Value::logical(cmpsChngFldn(rt, a.str(0))); });
  rt.registerFunction("CMPS_REFERIT", [](Runtime& rt, Args& a) { return str(cmpsReferit(rt, a.str(0))); });
  rt.registerFunction("HLP_CMPS", [](Runtime& rt, Args& a) {
    // An omitted fourth argument counts as true, while an explicit NIL asks for the code to be
    // typed into the input. Counting the arguments is what tells the two apart.
    return Value::logical(hlpCmps(rt, a[0], a[1], a[2], a.count() > 3 ? a[3] : Value::logical(true), a.str(4)));
  });
  rt.registerFunction("HLP_FORMULE",
                      [](Runtime& rt, Args& a) { return Value::logical(hlpFormule(rt, a[0], a[1], a.str(2, "c"))); });
}

}  // namespace userfiles
