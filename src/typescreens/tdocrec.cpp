// The operations of the document-type screen on one record: a section
// edited in the memo editor and checked before it is stored with its flag,
// the page format, opening and closing, export and import of a section,
// deletion.
// Every save is the pattern's edit save with the journal as related record.
#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/memoedit.h"
#include "output/memowin.h"
#include "shell/access.h"
#include "typescreens/common.h"
#include "typescreens/tdoc.h"
#include "scripts/tdocbuf.h"
#include "scripts/gcmd.h"
#include "scripts/templates/printform.h"
#include "scripts/templates/templates.h"
#include "services/common.h"
#include "shell/importfile.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

// One row per section: entry name, pull-down group, text, flag position, models, export suffix and
// export kind. The flag position counts from 1 inside TDOC_OK, and 0 means the section has no
// flag. The export kinds end in a blank because importSection joins "DIN FISIER EXTERN" straight
// onto them. The first row is also what sectionNamed falls back on.
const std::vector<TypeSection>& typeSections() {
  static const std::vector<TypeSection> s = {
      {"MACHETA", "MACHETA", "Parametri", 0, "A", "", ""},
      {"TXTLIBER", "MACHETA", "Text liber", 0, "A", "E1", "Text liber "},
      {"INITIALIZARE", "INITIALIZARE", "Formule", 6, "A", "", ""},
      {"VALIDARE", "VALIDARE", "Formule", 2, "A", "V", "Formule de validare "},
      {"PgDescr:", "MODEL", "Format pagina", 0, "AZ", "", ""},
      {"MODEL", "MODEL", "Formular", 4, "AZ", "M1", "Formular "},
      {"FORMULE", "MODEL", "Formule", 3, "AZ", "M2", "Formule de model "},
      {"CONTARE", "CONTARE", "Formule", 5, " A", "C", "Formule de contare "},
  };
  return s;
}

// "AZ" is a range and the other values are lists of single characters. A type without a model
// counts as blank: CONTARE with " A" accepts blank and "A" but refuses "B", while MODEL with "AZ"
// accepts "B" and refuses blank.
bool modelHas(const TypeSection& s, const std::string& modelIn) {
  const char m = modelIn.empty() ? ' ' : modelIn[0];
  const std::string models = s.models;
  if (models == "AZ") return m >= 'A' && m <= 'Z';
  return models.find(m) != std::string::npos;
}

namespace {

// The whole descriptor with its sections, taken from the edit variable and not from the table row,
// so the record must have been read into the variables first. A value that is not a string counts
// as an empty descriptor.
std::string memo(Runtime& rt) {
  Value v = rt.getVarOr("TDOC_DESCR");
  return v.isString() ? v.asString() : std::string();
}

// The pattern's edit save with its own log text.
bool save(Runtime& rt, const std::string& logText) {
  // A local copy, so the log text set here belongs to this one save and the next operation starts
  // from the entity's own text.
  frame::Entity e = tdocEntity(rt);
  e.logText = logText;
  // The row shows what was saved (the open flag among its columns) at once.
  const bool saved = frame::entitySaveEdit(rt, e);
  // The refresh needs both a successful save and a browse window; when the entity has no valid
  // one, the save still counts and its result is returned.
  if (frame::Window w = frame::browseWindow(rt, e); saved && w.valid())
    frame::fwRefreshPos(rt, w, frame::entityTable(rt, e).recno(), false);
  return saved;
}

// Changes the variable alone; the flag reaches the table with the next save. Position 4 marked
// faulty on empty flags gives three blanks, "X" and six blanks. Position 0 is a section without a
// flag and leaves the variable as it is.
void setFlag(Runtime& rt, int pos, bool faulty) {
  if (pos <= 0) return;
  // The untrimmed value is used, because the blanks in it hold the places of the good sections.
  // Padding to 10 makes the index below valid even when nothing was stored yet; the highest
  // position in typeSections is 6.
  std::string ok = frame::padded(trimmedVar(rt, "TDOC_OK").empty() ? "" : rt.getVarOr("TDOC_OK").asString(), 10);
  ok[size_t(pos) - 1] = faulty ? 'X' : ' ';
  rt.setVar("TDOC_OK", str(ok));
}

// The reference points into the static table and stays valid after the return. An unknown entry
// gives the first row, whose flag position is 0, so setFlag would then do nothing.
const TypeSection& sectionNamed(const char* entry) {
  for (const TypeSection& s : typeSections())
    if (std::string(s.entry) == entry) return s;
  return typeSections().front();
}

// Checks the new text of a section and sets its flag (and the form's, when
// its definitions changed).
void checkSection(Runtime& rt, const TypeSection& s, const std::string& text) {
  namespace tpl = scripts::tpl;
  // A failed check does not stop the store: the text is kept and its flag becomes "X". MACHETA,
  // TXTLIBER and the page format match no branch and are stored unchecked.
  const std::string entry = s.entry;
  const int tab = 4;
  if (entry == "VALIDARE" || entry == "INITIALIZARE" || entry == "CONTARE") {
    setFlag(rt, s.okPos, !tpl::checkFormulas(rt, text, entry));
  } else if (entry == "MODEL") {
    // The form is checked against the definitions in the descriptor variable, since only the
    // form's own text is new here.
    setFlag(rt, s.okPos, !tpl::checkForm(rt, text, frame::getSubMemo(rt, memo(rt), "FORMULE"), tab));
  } else if (entry == "FORMULE") {
    // New definitions can make an unchanged form right or wrong, so the form is checked again.
    // They are passed as text because storeSection has not yet put them into the descriptor. When
    // the definitions themselves are faulty, the form keeps the flag it had.
    const bool ok = tpl::checkDefinitions(rt, text, 100);
    setFlag(rt, s.okPos, !ok);
    if (ok) {
      const TypeSection& form = sectionNamed("MODEL");
      setFlag(rt, form.okPos, !tpl::checkForm(rt, frame::getSubMemo(rt, memo(rt), "MODEL"), text, tab));
    }
  }
}

// "Modificare/ VALIDARE/ Formule": the free text is named by its own entry,
// not by the group it shares with the parameters in the pull-downs.
std::string editorTitle(const TypeSection& s, bool edit) {
  // The title doubles as the log text of a save, through the shorter storeSection, so a change
  // here changes the log as well. For TXTLIBER it reads "Modificare/ TXTLIBER/ Text liber".
  const std::string named = std::string(s.entry) == "TXTLIBER" ? s.entry : s.group;
  return std::string(edit ? "Modificare" : "Vizualizare") + "/ " + named + "/ " + s.text;
}

// Starting text for an empty CONTARE section. Both lines begin with "//", like the dashed line
// that editSection adds under them.
constexpr const char* kPostingHead =
    "// Jurnal Tip doc Nr.doc Data   Explicatii  ContDB        ContCR         Valoare     Titlu DB    Titlu CR\r\n"
    "// C,5    C,5     C,6    D,8    C,40        C,11          C,11           N15.2       C,50        C,50    \r\n";

// The installation's outside editing of sections, looked up once per process.
struct OutsideEditing {
  // -1 means not asked yet, 0 not available, 1 available.
  int known = -1;
};
bool outsideEditing(Runtime& rt) {
  // A reference into the runtime's state, so the assignment below is what keeps the answer for
  // later calls. A command that becomes available afterwards goes unnoticed.
  int& k = rt.state<OutsideEditing>().known;
  if (k < 0) k = scripts::gcmdAvailable(rt, "TDOC_E") ? 1 : 0;
  return k == 1;
}

std::string textValue(const Value& v) { return v.isString() ? v.asString() : std::string(); }

// The field list of a form's definitions, "{" (or "!" when the name does not
// fit) and the name, padded to the field's length and closed by "}".
Value formFields(Runtime& rt) {
  // Each result row holds the name, the description, the length and the label, in that order;
  // editThroughCommand hands the list on when the section is the form.
  Value defs = scripts::tpl::buildDefinitions(rt, frame::getSubMemo(rt, memo(rt), "FORMULE"));
  Value out = Value::newArray();
  for (const Value& d : frame::itemsOf(defs)) {
    const std::string name(xb::alltrim(textValue(frame::element(d, scripts::tpl::FD_NAME))));
    const int length = fieldLength(textValue(frame::element(d, scripts::tpl::FD_TYPE)), name);
    // The 2 stands for the two braces. SUMA in a field of 6 just fits and becomes "{SUMA}"; in a
    // field of 5 it gets "!" in place of "{".
    std::string label = (int(name.size()) + 2 > length ? "!" : "{") + name;
    if (length <= 15) {
      // The last place is left for "}". The lower bound of 1 matters because fieldLength can
      // return 0, and a negative width would turn into a huge size_t.
      label = frame::padded(label, size_t(std::max(1, length - 1))) + "}";
    } else {
      // Longer fields are not drawn at their true width: the label is cut to 12 characters plus
      // dots, 15 at most, and has no closing brace. The real length still travels in the third
      // element.
      label = label.substr(0, 12) + "...";
    }
    out.arrayPtr()->items.push_back(
        frame::arrayOf({frame::element(d, scripts::tpl::FD_NAME), frame::element(d, scripts::tpl::FD_DESCR),
                        num(length), str(label)}));
  }
  return out;
}

// The installation's notes on the variables a journal's formulas read: "VAR_"
// and the journal's first two letters, beside the journal table.
std::string variablesFile(Runtime& rt) {
  // Without an open journal table the directory is empty and the name is a relative one. The path
  // is joined as it stands, so it has to end with its separator. Journal "MVA" gives "VAR_MV.TXT",
  // shared by the journals that begin with "MV".
  const int slot = frame::slotOf(rt, "tjur");
  const std::string dir = slot > 0 ? frame::slot(rt, slot).path : std::string();
  return dir + "VAR_" + trimmedVar(rt, "TDOC_NRJUR").substr(0, 2) + ".TXT";
}

// True for a regular file only; a directory of that name does not count.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Where the field list stood when it was left.
struct FieldListPlace {
  // Both count from 1. The place is shared by the document types, so it may lie beyond the end of
  // the next list and is clamped before use.
  int current = 1, row = 1;
};

// "Lista de cimpuri": the form's definitions; the chosen one is typed into
// the editor as a placeholder of exactly the field's length.
void fieldList(Runtime& rt, bool edit) {
  frame::NativeScope natives(rt);
  // The rows are held by shared pointer because the column blocks made below keep their own
  // reference to them. The two vectors run in parallel: index i in one belongs to index i in the
  // other.
  auto fields = std::make_shared<std::vector<std::array<std::string, 3>>>();
  auto lengths = std::make_shared<std::vector<int>>();
  Value defs = scripts::tpl::buildDefinitions(rt, frame::getSubMemo(rt, memo(rt), "FORMULE"));
  for (const Value& d : frame::itemsOf(defs)) {
    const std::string name(xb::alltrim(textValue(frame::element(d, scripts::tpl::FD_NAME))));
    const int length = fieldLength(textValue(frame::element(d, scripts::tpl::FD_TYPE)), name);
    char n[16];
    std::snprintf(n, sizeof n, "%7d", length);
    fields->push_back({name, textValue(frame::element(d, scripts::tpl::FD_DESCR)), n});
    lengths->push_back(length);
  }
  // Leaving here also guarantees a count of at least 1 for the clamping of the remembered place
  // further down.
  if (fields->empty()) {
    frame::beepKey(rt);
    return;
  }
  // Builds one column over element "which" of the rows. The list passes a row number counted from
  // 1, and a number outside the rows gives an empty text instead of reading past the vector.
  auto cell = [&](const std::string& heading, size_t which) {
    return frame::newLColumn(rt, str(heading),
                             frame::nativeBlock(rt,
                                                [fields, which](Runtime&, xb::Args& a) {
                                                  const int64_t i = a.integer(0);
                                                  return str(i >= 1 && size_t(i) <= fields->size()
                                                                 ? (*fields)[size_t(i - 1)][which]
                                                                 : std::string());
                                                }),
                             Value());
  };
  Value cols =
      frame::arrayOf({cell(frame::padded("Cod", 10), 0), cell(frame::padded("Denumire", 30), 1), cell("Lg.Cimp", 2)});
  FieldListPlace& place = rt.state<FieldListPlace>();
  const int count = int(fields->size());
  // A place remembered from a longer list is pulled back: position 8 in a list of 3 fields becomes
  // 3.
  Value sel =
      frame::arrayOf({num(std::min(std::max(1, place.current), count)), num(std::max(1, place.row)), num(count)});
  con::Console& c = frame::console(rt);
  // The window grows with the list up to two rows above the console's last one. With a last row of
  // 24, three fields end at row 11 and forty at row 22.
  const int top = 3, bottom = std::min(c.maxrow() - 2, top + count + 5);
  frame::Window w = frame::newListWindow(rt, str(""), num(top), num(std::max(0, c.maxcol() - 58)), num(bottom),
                                         str("Lista de cimpuri"), str("HELP"), cols, sel);
  // The block answers false, which the test after the popup takes as leaving without a choice.
  frame::setKey(w.exitKeys(),
                frame::newKey(con::key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  const Value r = frame::popupWindow(rt, w);
  const int i = w.current();
  // Stored before the answer is looked at, so the list opens at the same place again even after
  // Esc.
  place.current = i;
  const Value& shownRow = frame::element(w.selection(), frame::listSel::Row);
  if (shownRow.isNumber()) place.row = int(shownRow.asInt());
  // When the section is only viewed, the list can be browsed but a choice types nothing.
  if (!edit || !(r.isLogical() && r.asBool()) || i < 1 || i > count) return;
  const std::string& name = (*fields)[size_t(i - 1)][0];
  const int length = (*lengths)[size_t(i - 1)];
  // Handed to the editor as typed text, ahead of the keys still waiting.
  output::MemoEditor* ed = output::runningEditor(rt);
  if (!ed) return;
  // Braces included, the text fills the field: SUMA with length 10 is typed as "{SUMA    }". The
  // loop runs over unsigned char so that characters above 127 do not become negative key codes.
  for (unsigned char ch : "{" + frame::padded(name, size_t(std::max(0, length - 2))) + "}") ed->feed(ch, true);
}

// The section through the installation's command "TDOC_E": true with the new text.
bool editThroughCommand(Runtime& rt, const TypeSection& s, bool edit, std::string& text) {
  // The form needs two things passed, its text and its field list, so its text goes in the third
  // element and the fields in the fourth. For the other sections the third is empty and the fourth
  // is the text. The new text is later read back from the same element.
  const bool form = std::string(s.entry) == "MODEL";
  const std::string vars = variablesFile(rt);
  Value param = frame::arrayOf({str(edit ? "E" : "V"), str(s.entry), str(form ? text : ""),
                                form ? formFields(rt) : str(text), Value::logical(false), str(vars)});
  // TDOC_PARAM is a private variable of this frame, through which the command gets its input and
  // gives its answer. The answer has to be read before the function returns.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("TDOC_PARAM", param);
  if (!scripts::gcmdExec(rt, "TDOC_E")) return false;
  const auto& it = frame::itemsOf(rt.getVarOr("TDOC_PARAM"));
  const Value& done = it.size() > 4 ? it[4] : Value();
  const Value& edited = it.size() > 3 ? it[form ? 2 : 3] : Value();
  // The fifth element starts as false, so a command that never sets it to true counts as
  // abandoned. On each false return the caller's text is left as it was.
  if (!(done.isLogical() && done.asBool()) || !edited.isString()) return false;
  text = edited.asString();
  return true;
}

}  // namespace

// The digits between the type letter and the decimal point: "C10" gives 10 and "N15.2" gives 15. A
// type shorter than two characters gives the name's length plus the two braces. A type without
// digits after its first letter gives 0, so callers must allow for that.
int fieldLength(const std::string& type, const std::string& name) {
  std::string t(xb::alltrim(type));
  if (t.size() < 2) return int(name.size()) + 2;
  const size_t dot = t.find('.');
  return std::atoi(t.substr(1, dot == std::string::npos ? std::string::npos : dot - 1).c_str());
}

void editSection(Runtime& rt, const TypeSection& s, bool edit) {
  const frame::Entity& e = tdocEntity(rt);
  // The print form is changed under the user's password; the other sections need the special one.
  frame::entityTable(rt, e);
  // Asked before the record is read for editing; viewing skips the question.
  if (edit && !shell::accessTest(rt, str("E"), str(s.entry))) return;
  // The buffer comes first, then the read, as in toggleOpen and importSection. It must stay in
  // scope until storeSection has finished, which works on the TDOC_ variables filled here.
  frame::EntityBuffer buffer(rt, e, edit ? 'E' : 'V');
  frame::entityRead(rt, e);
  std::string text = frame::getSubMemo(rt, memo(rt), s.entry);
  // The heading exists only in the editor until the user confirms, so opening an empty section and
  // leaving it stores nothing.
  if (edit && text.empty() && std::string(s.entry) == "CONTARE")
    text = std::string(kPostingHead) + "// " + std::string(100, '-') + "\r\n";
  std::string newText;
  if (outsideEditing(rt)) {
    dbf::Table* t = frame::tableOf(rt, "tdoc");
    const std::string title = editorTitle(s, edit);
    const int how = frame::ui(rt).choose(title,
                                         {"Jurn:     " + (t ? typescreens::text(*t, "NRJUR") : ""),
                                          "Tip:      " + (t ? typescreens::text(*t, "COD") : ""),
                                          "Model:    " + (t ? typescreens::text(*t, "MODEL") : ""),
                                          "Denumire: " + (t ? typescreens::text(*t, "DENUM") : "")},
                                         {" Editor intern ", " Editor extern "}, 1);
    // 0 is leaving without a choice, 2 the installation's command; 1 falls through to the built-in
    // editor below.
    if (how == 0) return;
    if (how == 2) {
      newText = text;
      // The command runs for viewing too, but then its text is dropped and nothing is stored.
      if (!editThroughCommand(rt, s, edit, newText) || !edit) return;
      storeSection(rt, s, newText);
      return;
    }
  }
  con::Console& c = frame::console(rt);
  int lineLength = 254;
  // A form line may be as wide as the page's text: a width of 300 raises the limit to 300, while
  // 132 leaves it at 254.
  if (std::string(s.entry) == "MODEL") lineLength = std::max(254, scripts::workingPage(rt).textWidth());
  Value sel = frame::arrayOf(
      {str(edit ? "E" : "V"), num(4), Value::logical(false), Value::logical(true), num(lineLength), num(999)});
  frame::Window w = output::newMemo(rt, str(""), num(1), num(0), num(c.maxrow() - 1), num(c.maxcol()),
                                    str(trimmedVar(rt, "TDOC_DENUM")), str("GET"), frame::arrayOf({str(text)}), sel);
  frame::NativeScope natives(rt);
  // F1 depends on the section: the form gets its field list, the others the notes on variables.
  // When the notes file does not exist the key is not set at all. The field list opens while the
  // editor is still running, which is how it can type into it.
  if (std::string(s.entry) == "MODEL") {
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F1, "F1         - Lista cimpurilor",
                                              frame::nativeBlock(rt, [edit](Runtime& rt) {
                                                fieldList(rt, edit);
                                                return Value();
                                              })));
  } else if (const std::string vars = variablesFile(rt); fileExists(vars)) {
    frame::setKey(w.funcKeys(), frame::newKey(con::key::F1, "F1         - Variabile de validare, model si contare",
                                              frame::nativeBlock(rt, [vars](Runtime& rt) {
                                                if (output::rundActive(rt))
                                                  output::runRund(rt, vars);
                                                else
                                                  output::viewFile(rt, vars, str(vars), 0, 0, "");
                                                return Value();
                                              })));
  }
  Value r = frame::popupWindow(rt, w);
  if (!edit || !(r.isLogical() && r.asBool())) return;
  // The memo window was given its text as a one-element list, and elements count from 1. Should
  // the element not be a string, the text as it was opened is stored.
  const Value& edited = frame::element(w.items(), 1);
  storeSection(rt, s, edited.isString() ? edited.asString() : text);
}

void storeSection(Runtime& rt, const TypeSection& s, const std::string& newText) {
  storeSection(rt, s, newText, editorTitle(s, true));
}

// Works on the variables of a record already read into an open edit buffer. The check comes first
// because it sets the flags that the save writes along with the text; when the text does not fit,
// the return before save leaves both unwritten.
void storeSection(Runtime& rt, const TypeSection& s, const std::string& newText, const std::string& logText) {
  frame::ui(rt).showBottom("Asteptati");
  checkSection(rt, s, newText);
  frame::ui(rt).restoreBottom();
  // The section is put into a local copy, so a refusal leaves the variable's descriptor untouched.
  std::string m = memo(rt);
  if (!frame::putSubMemo(rt, m, s.entry, newText)) {
    // The old text stays, and its flag with it.
    frame::showError(rt, "Depasire lungime sir descriptor !");
    return;
  }
  rt.setVar("TDOC_DESCR", str(m));
  save(rt, logText);
}

// Uses the document type's entity with its fields replaced by those of the page. The changes are
// made to a local copy and do not touch the full form.
void editPageFormat(Runtime& rt, bool edit) {
  frame::Entity e = tdocEntity(rt);
  e.fields.clear();
  auto field = [&e](const char* var, int row, int col, const char* label, int labelCol, int lo, int hi) {
    frame::EntityField f{"", row, col, label, labelCol, "999", "4334"};
    f.var = var;
    f.info = "Shift F1-ajutor, F1-formate de pagina, Esc-abandon";
    f.f1 = [](Runtime& rt) { output::helpFormat(rt, "V"); };
    // A value that is not a number is read as -1, which lies below the lower limit of each field
    // here and is refused.
    f.valid = [lo, hi](Runtime& rt, const Value& v) {
      const double n = v.isNumber() ? v.asNumber() : -1;
      return (n >= lo && n <= hi) ||
             frame::refuseField(rt, "Valoare eronata: " + std::to_string(lo) + " - " + std::to_string(hi) + " !");
    };
    // These names are the ids given to the computed fields below; the two have to match for the
    // margins to follow the typed values.
    f.dependents = {"JOS", "DRI", "DRP"};
    e.fields.push_back(f);
  };
  auto computed = [&e](const char* id, int row, int col, const char* label, int labelCol,
                       std::function<int(const scripts::PageValues&)> fn) {
    frame::EntityField f{"", row, col, label, labelCol};
    f.id = id;
    // As wide as the values typed beside them, so the right column stays in the box.
    f.shown = [fn](Runtime& rt) {
      const std::string n = std::to_string(fn(scripts::workingPage(rt)));
      return str(std::string(n.size() < 3 ? 3 - n.size() : 0, ' ') + n);
    };
    e.fields.push_back(f);
  };
  field("TDOC_NREX", 1, 22, "Numar exemplare:", 2, 1, 999);
  field("TDOC_LUPG", 3, 22, "Pagina:  - lungime:", 2, 1, 999);
  field("TDOC_LAPG", 3, 38, "- latime:", 28, 1, 999);
  field("TDOC_LUTXT", 4, 22, "Text:    - lungime:", 2, 1, 999);
  field("TDOC_LATXT", 4, 38, "- latime:", 28, 1, 999);
  field("TDOC_MSUS", 6, 22, "Margini: - sus:", 2, 0, 99);
  field("TDOC_MSTI", 7, 22, "- stinga:", 11, 0, 99);
  field("TDOC_MSTP", 7, 38, "", 28, 0, 99);
  // Page length less top margin less text length: with 72, 4 and 60 the bottom margin is 8. The
  // accept step repeats these three formulas, so both places must change together.
  computed("JOS", 8, 22, "         - jos:", 2, [](const scripts::PageValues& p) { return p.v[0] - p.v[4] - p.v[2]; });
  computed("DRI", 9, 22, "- dreapta:", 11, [](const scripts::PageValues& p) { return p.v[1] - p.v[6] - p.v[3]; });
  computed("DRP", 9, 38, "", 28, [](const scripts::PageValues& p) { return p.v[1] - p.v[7] - p.v[3]; });
  e.formHeight = 12;
  e.formWidth = 50;
  // The comma expression shows the message and still returns false, which keeps the form from
  // being accepted. Equality passes and gives a margin of 0. After both checks the three derived
  // margins cannot be negative, and they are written back into the working page.
  e.accept = [](Runtime& rt) {
    scripts::PageValues p = scripts::workingPage(rt);
    if (p.v[0] < p.v[2] + p.v[4]) return frame::showError(rt, "Lungime Pagina < Margine Sus + Lungime Text"), false;
    if (p.v[1] < p.v[3] + p.v[6] || p.v[1] < p.v[3] + p.v[7])
      return frame::showError(rt, "Latime Pagina < Marginea Stinga + Latime Text"), false;
    p.v[5] = p.v[0] - p.v[4] - p.v[2];
    p.v[8] = p.v[1] - p.v[6] - p.v[3];
    p.v[9] = p.v[1] - p.v[7] - p.v[3];
    scripts::setWorkingPage(rt, p);
    return true;
  };
  // The page format belongs to the print form: no special password.
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, str("format pagina")); };
  if (edit)
    frame::entityEdit(rt, e);
  else
    frame::entityView(rt, e);
}

void toggleOpen(Runtime& rt) {
  if (!typeUsable(rt)) return;
  const frame::Entity& e = tdocEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'E');
  frame::entityRead(rt, e);
  // Anything except "N" counts as open, an empty value too, so the first switch on a type without
  // a mark closes it.
  const bool open = xb::upper(trimmedVar(rt, "TDOC_DESCH")) != "N";
  rt.setVar("TDOC_DESCH", str(open ? "N" : "D"));
  save(rt, open ? "Inchidere" : "Deschidere");
}

// Export and import share this name, so an exported section is what the import offers by default.
// Code "FAC" with model "A" and section VALIDARE gives "FAC__AV.TXT": the code is filled or cut to
// 5 characters, and a blank model becomes "_".
std::string exchangeFile(Runtime& rt, dbf::Table& t, const TypeSection& s) {
  std::string code(xb::alltrim(text(t, "COD")));
  code.resize(5, '_');
  for (char& ch : code)
    if (ch == ' ') ch = '_';
  std::string model = text(t, "MODEL");
  if (model.empty() || model == " ") model = "_";
  return services::joinPath(services::tempDir(rt), code + model + s.exportSuffix + ".TXT");
}

void exportSection(Runtime& rt, const TypeSection& s) {
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t || t->eof()) return;
  const std::string file = exchangeFile(rt, *t, s);
  // Read from the table row itself, so no edit buffer is needed here.
  const std::string body = frame::getSubMemo(rt, t->getMemo(size_t(t->fieldIndex("DESCR"))), s.entry);
  // Lines right-trimmed; the last one keeps its line end only when the text had it.
  std::string out;
  size_t pos = 0;
  while (pos < body.size()) {
    // "A  " CR LF "B " comes out as "A" CR LF "B". When the text ends in CR LF, pos reaches the
    // size after the last line and the loop stops without adding another one.
    size_t end = body.find("\r\n", pos);
    const bool last = end == std::string::npos;
    out += std::string(xb::rtrim(body.substr(pos, last ? std::string::npos : end - pos)));
    if (last) break;
    out += "\r\n";
    pos = end + 2;
  }
  // Binary mode keeps CR LF as written; text mode on Windows would turn it into CR CR LF.
  std::ofstream f(file, std::ios::binary | std::ios::trunc);
  f << out;
  if (!f) {
    frame::showError(rt, "Eroare la scrierea fisierului " + file + " !");
    return;
  }
  // The two log calls form one entry and run under the log's lock. If the lock is not obtained,
  // the export stands without an entry.
  if (frame::logLock(rt)) {
    frame::zLog(rt, "<", Value(), str(std::string("Export ") + s.exportKind));
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  frame::showWarning(rt, "Export in " + file, 1);
}

void importSection(Runtime& rt, const TypeSection& s) {
  dbf::Table* t = frame::tableOf(rt, "tdoc");
  if (!t || t->eof()) return;
  const std::string kind = s.exportKind;
  std::optional<std::string> read =
      shell::xReadExtFile(rt, "IMPORT " + xb::upper(kind) + "DIN FISIER EXTERN", exchangeFile(rt, *t, s), false);
  if (!read) return;
  // A file written elsewhere may end its lines with LF alone; the memo keeps CR LF.
  std::string body;
  body.reserve(read->size());
  // A CR is added only where LF has none before it: "a" LF "b" CR LF becomes "a" CR LF "b" CR LF.
  // The first character has no predecessor and is tested separately. Ctrl-Z characters at the end,
  // the DOS end-of-file mark, are then dropped.
  for (size_t i = 0; i < read->size(); ++i) {
    const char ch = (*read)[i];
    if (ch == '\n' && (i == 0 || (*read)[i - 1] != '\r')) body += '\r';
    body += ch;
  }
  while (!body.empty() && body.back() == '\x1a') body.pop_back();
  // The record is opened for editing after the file has been read, so a cancelled import never
  // touches it. From here on the text takes the same path as an edited one, check and flag
  // included.
  const frame::Entity& e = tdocEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'E');
  frame::entityRead(rt, e);
  storeSection(rt, s, body, "Import " + kind);
}

namespace {

bool deleteDialog(Runtime& rt, const frame::Entity& e) {
  const bool yes = askDelete(rt, e);
  // The search through the documents is made for model "A" alone; for other models the user's
  // answer decides.
  if (!yes || trimmedVar(rt, "TDOC_MODEL") != "A") return yes;
  const std::string journal = trimmedVar(rt, "TDOC_NRJUR"), code = trimmedVar(rt, "TDOC_COD");
  struct Check {
    const char* prefix;
    const char* alias;
    const char* typeField;
    const char* progress;
    const char* refusal;
  } checks[] = {
      {"MR", "tran", "TIPDCM", "Receptii", "Tip document existent in Receptii STERGERE ABANDONATA !"},
      {"MV", "fac", "TIP", "Facturi/Iesiri", "Tip document existent in Facturi/Iesiri STERGERE ABANDONATA !"},
      {"MI", "inc", "TIPDOC", "Incasari/plati", "Tip document existent in Incasari/plati. STERGERE ABANDONATA !"},
  };
  // The searches may leave another work area selected, so the current one is put back on both ways
  // out, before the refusal is shown.
  const int area = xdb::workAreas(rt).currentArea();
  for (const Check& k : checks) {
    // Tests the beginning of the journal code: "MV1" is looked for in "fac" and nowhere else. A
    // journal with none of the three prefixes is deleted without a search.
    if (journal.rfind(k.prefix, 0) != 0) continue;
    // Output documents are looked for in every journal; the others in the type's journal and below.
    const std::string within = std::string(k.alias) == "fac" ? "" : journal;
    if (usedByDocuments(rt, k.alias, within, k.progress, k.typeField, code)) {
      xdb::workAreas(rt).selectArea(area);
      frame::showError(rt, k.refusal);
      return false;
    }
  }
  xdb::workAreas(rt).selectArea(area);
  return true;
}

}  // namespace

bool deleteType(Runtime& rt) {
  if (!typeUsable(rt)) return false;
  const frame::Entity& e = tdocEntity(rt);
  // The dialog is replaced on a copy, so the shared entity keeps its own. The lambda refers to e,
  // which outlives the entityDelete call that uses it.
  frame::Entity d = e;
  d.dialog = [&e](Runtime& rt, char, int*) { return deleteDialog(rt, e); };
  return frame::entityDelete(rt, d);
}

}  // namespace typescreens
