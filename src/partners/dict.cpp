// The dictionary's check, its entity (forms, operations, browse) and its
// listing. A reserved term is never changed or deleted from a screen; a
// term of another application is neither.
#include "partners/dict.h"
#include "frame/fields.h"
#include "partners/fields.h"

#include <algorithm>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/memowin.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "shell/access.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/help.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

// Maintains a dictionary of terms grouped by rubric: it finds terms by key, and supplies the
// forms, browse commands and listing that work on them. Two entities, one for a term and one for a
// rubric with its first term, are built together on first use and kept in DictState, where their
// callbacks refer back to them. The callbacks work on the entity's edit buffer. The rubric form
// leaves its outcome in X_SUBOP, and dictAddRubric then either saves a new rubric or adds this
// application's code to the terms of an existing one.
constexpr size_t kRubric = 12;

// Lives in the runtime's state. Callbacks inside the two entities capture references to them, so
// once built they must stay at the same address; a copy of this struct would still point into the
// first one.
struct DictState {
  frame::Entity term, rubric;
  bool built = false;
  bool fromPick = false;    // the operation runs from a pick list (its refusals are worded so)
  bool secondName = false;  // the browse shows DEN2
};

// Rubric and the counting part of the term.
std::string termKey(dbf::Table& t) {
  // LUNG says how many characters of TERM count. A term "EUR" with LUNG 3 gives a key of 12 + 3 =
  // 15 characters, and a LUNG of 0 leaves the rubric alone.
  const int lung = std::clamp(fieldInt(t, "LUNG"), 0, 30);
  return frame::padded(frame::fieldText(t, "RUB"), kRubric) + frame::fieldText(t, "TERM").substr(0, size_t(lung));
}

dbf::Table* dictTable(Runtime& rt) { return frame::tableOf(rt, "dict"); }

std::string yesNo(bool b) { return b ? "DA" : "NU"; }

}  // namespace

std::string applCode(Runtime& rt) {
  Value v = rt.getVarOr("Z_APPLCODE");
  return xb::trimmed(v);
}

std::string applName(Runtime& rt) {
  Value v = rt.getVarOr("Z_APPLNAME");
  std::string n = xb::trimmed(v);
  return n.empty() ? applCode(rt) : n;
}

bool ofThisApplication(Runtime& rt, dbf::Table& t) {
  const std::string code = applCode(rt);
  // TIP holds the codes of several applications run together, so this is a substring test. An
  // empty code has to be ruled out first, because it would be found in every TIP.
  return !code.empty() && frame::fieldText(t, "TIP").find(code) != std::string::npos;
}

bool addApplication(std::string& tip, const std::string& code, size_t width) {
  if (tip.find(code) != std::string::npos) return true;
  std::string trimmed(xb::rtrim(tip));
  // On a full field the text is left untouched and false is returned. At width 10, "AABBCC" takes
  // "DD" and is padded again to 10, while nine characters already in use have no room for two
  // more. A code that is already there counts as success, so adding it twice is harmless.
  if (trimmed.size() + code.size() > width) return false;
  tip = frame::padded(trimmed + code, int(width));
  return true;
}

bool dictNden(Runtime& rt) {
  dbf::Table* t = dictTable(rt);
  return t && t->fieldIndex("DEN2") >= 0;
}

int dictLden(Runtime& rt) {
  dbf::Table* t = dictTable(rt);
  if (!t) return 0;
  int w = 0;
  // The wider of the two name fields decides, since both names share one form width and one
  // scrolling rule. A field the table lacks is passed over.
  for (const char* n : {"DEN", "DEN2"})
    if (int f = t->fieldIndex(n); f >= 0) w = std::max(w, int(t->field(size_t(f)).length));
  return w;
}

// Tries the current row first, then seeks the rubric and walks its rows. The walk accepts a term
// whose key begins with the one asked for, so a key holding only a rubric finds its first
// undeleted term. On a miss the table goes back to its record, the name becomes blanks as long as
// DEN and the version 0; if the table can't be opened, the name is empty.
bool vfDict(Runtime& rt, const std::string& key, std::string* name, int* version) {
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  const int slot = frame::slotOf(rt, "dict");
  // Has to be read before use() below, which may open the table itself.
  const bool wasOpen = slot > 0 && areas.area(slot);
  frame::OpenTables tables(rt);
  if (slot <= 0 || !tables.use("dict", "S")) {
    areas.selectArea(caller);
    if (name) name->clear();
    if (version) *version = 0;
    return false;
  }
  dbf::Table& t = *areas.area(slot)->table;
  areas.selectArea(slot);
  const uint32_t rec = t.recno();
  // A repeated lookup of the same term ends here without a seek. This test wants the whole key
  // equal, unlike the prefix match in the walk.
  bool found = !t.eof() && !t.deleted() && termKey(t) == key;
  if (!found && t.seek(key.substr(0, std::min(key.size(), kRubric)), false)) {
    const std::string rubric = key.substr(0, std::min(key.size(), kRubric));
    for (; !t.eof(); t.skip(1)) {
      const std::string k = termKey(t);
      // The rows of a rubric stand together in the index, so the first row of another rubric ends
      // the walk.
      if (k.compare(0, rubric.size(), rubric) != 0) break;
      if (!t.deleted() && k.compare(0, key.size(), key) == 0 && k.size() >= key.size()) {
        found = true;
        break;
      }
    }
  }
  if (!found) t.goTo(rec);
  const int den = t.fieldIndex("DEN");
  if (name) *name = found ? frame::fieldText(t, "DEN") : std::string(den >= 0 ? t.field(size_t(den)).length : 0, ' ');
  if (version) *version = found ? fieldInt(t, "NB_UPD") : 0;
  // A caller that had the dictionary open finds it on the term.
  if (wasOpen && found) tables.leaveOn("dict", t.recno());
  tables.close();
  return found;
}

namespace {

// ---- the entity

std::string ruleOf(int width) { return std::string(size_t(std::max(0, width)), '\xC4'); }

// Returns true when the operation may go ahead and false once a refusal has been shown, despite
// what the name suggests. Only edit and delete are checked. The reserved flag is tested before the
// application, so a reserved term of another application is reported as reserved.
bool reservedRefused(Runtime& rt, char op) {
  dbf::Table* t = dictTable(rt);
  if (!t || (op != 'E' && op != 'D')) return true;
  DictState& s = rt.state<DictState>();
  const std::string rubric(xb::alltrim(frame::fieldText(*t, "RUB")));
  if (fieldBool(*t, "REZ")) {
    if (s.fromPick)
      frame::showError(rt,
                       rubric + (op == 'E' ? " rezervat. Modificare interzisa !" : " rezervat. Stergere interzisa !"));
    else
      frame::showError(rt, op == 'E' ? "Rezervat de programator. Modificare abandonata !"
                                     : "Rezervat de programator. Stergere abandonata !");
    return false;
  }
  if (!ofThisApplication(rt, *t)) {
    frame::showError(rt, "Termenul nu este de tip " + applName(rt) + "." +
                             (op == 'E' ? " MODIFICARE ABANDONATA !" : " STERGERE ABANDONATA !"));
    return false;
  }
  return true;
}

int lungOf(Runtime& rt, const frame::Entity& e) {
  Value v = frame::Buffer(rt, e).value("LUNG");
  // Without a number in the buffer the full width of 30 is used. The lower bound of 1 keeps the
  // input picture built from this width from being empty.
  return std::clamp(v.isNumber() ? int(v.asInt()) : 30, 1, 30);
}
bool upperOf(Runtime& rt, const frame::Entity& e) {
  Value v = frame::Buffer(rt, e).value("UPPER");
  return v.isLogical() && v.asBool();
}

// The term cut or padded to the rubric's width, upper case for a code rubric.
std::string fitTerm(Runtime& rt, const frame::Entity& e, std::string term) {
  // With LUNG 3, "euro" becomes "eur", or "EUR" in a code rubric; a shorter term is padded to 3.
  term = frame::padded(term.substr(0, std::min(term.size(), size_t(lungOf(rt, e)))), lungOf(rt, e));
  return upperOf(rt, e) ? xb::upper(term) : term;
}

// Always 12 + 30 = 42 characters. Unlike termKey, it holds the whole TERM field and not only the
// part that LUNG counts.
std::string bufferKeyOf(Runtime& rt, const frame::Entity& e) {
  Value r = frame::Buffer(rt, e).value("RUB"), t = frame::Buffer(rt, e).value("TERM");
  return frame::padded(r.isString() ? r.asString() : "", kRubric) + frame::padded(t.isString() ? t.asString() : "", 30);
}

bool termExists(Runtime& rt, const frame::Entity& e) {
  dbf::Table* t = dictTable(rt);
  if (!t) return false;
  const uint32_t rec = t->recno();
  const std::string key = bufferKeyOf(rt, e);
  bool found = t->seek(key, false);
  // The seek may land on a deleted row while a live one with the same key follows, so deleted rows
  // are skipped as long as the key still matches.
  while (found && t->deleted()) {
    t->skip(1);
    found = !t->eof() && t->currentKey().compare(0, key.size(), key) == 0;
  }
  // Put back whether or not the term was found, because callers still rely on the record the table
  // was on.
  t->goTo(rec);
  return found;
}

// Names: each in the width left on the form, scrolling when longer.
std::string namePicture(Runtime& rt, int formWidth) {
  // A form width of 76 leaves 60 columns: a name field of 80 gets "@S60" and scrolls, while one of
  // 40 needs no picture.
  const int room = formWidth - 16, len = dictLden(rt);
  return len > room ? "@S" + std::to_string(std::max(room, 1)) : "";
}

// Serves both the term form and the rubric form, which differ in the starting row and width. The
// callbacks capture the entity by reference, so it must outlive its fields.
void addTermFields(Runtime& rt, frame::Entity& e, int row, bool second, int width) {
  frame::EntityField term{"TERM", row, 13, "Termen    :"};
  term.statuses = "4414";
  // Worked out from the buffer on demand, because in the rubric form the width and kind are
  // themselves editable. Width 3 gives "!!!" for a code rubric and "XXX" for a text one.
  term.pictureOf = [&e](Runtime& rt) { return std::string(size_t(lungOf(rt, e)), upperOf(rt, e) ? '!' : 'X'); };
  term.valid = [&e](Runtime& rt, const Value& v) {
    Value x = rt.getVarOr("X_OPER");
    // The duplicate check is for adding only; on an edit the term's own row would be found and
    // refused.
    if (x.isString() && x.asString() == "A") {
      // Has to come before termExists, which builds its key from the buffer and not from the value
      // passed in.
      frame::Buffer(rt, e).put("TERM", str(frame::padded(fitTerm(rt, e, v.isString() ? v.asString() : ""), 30)));
      if (termExists(rt, e)) return frame::refuseField(rt, "Termen existent !");
    }
    return true;
  };
  e.fields.push_back(term);
  const std::string pic = namePicture(rt, width);
  // F1 on a name: the character table, for letters the keyboard lacks.
  auto chars = [](Runtime& rt) { output::asciiHelp(rt); };
  frame::EntityField den{"DEN", row + 1, 13, second ? "Denumire 1:" : "Denumire  :", 1, pic, "4314"};
  den.f1 = chars;
  e.fields.push_back(den);
  if (second) {
    frame::EntityField den2{"DEN2", row + 2, 13, "         2:", 1, pic, "4314"};
    den2.f1 = chars;
    e.fields.push_back(den2);
  }
  // The second name takes one more row, so the number and the two read-only answers below it move
  // down with it.
  const int r = row + (second ? 3 : 2);
  e.fields.push_back({"ORD", r, 13, "Nr.ordine :", 1, "!!!", "4314"});
  frame::EntityField rez{"", r + 2, 13, "Rezervat  :"};
  rez.shown = [&e](Runtime& rt) {
    Value v = frame::Buffer(rt, e).value("REZ");
    return str(yesNo(v.isLogical() && v.asBool()));
  };
  e.fields.push_back(rez);
  frame::EntityField app{"", r + 3, 13, frame::padded("Tip " + applName(rt), 10) + ":"};
  app.shown = [&e](Runtime& rt) {
    Value v = frame::Buffer(rt, e).value("TIP");
    return str(yesNo(v.isString() && v.asString().find(applCode(rt)) != std::string::npos));
  };
  e.fields.push_back(app);
}

// The listing: every term of the window's selection.
void dictPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  const bool second = dictNden(rt);
  const std::string app = applName(rt);
  // Each column as wide as its heading, one blank after it; a long text wraps in it.
  auto col = [&](const std::string& heading, int width, const std::string& expr, bool wrap = false) {
    return output::newColumn(str(frame::padded(heading, width + 1)), frame::block(rt, "{|| " + expr + "}"), Value(),
                             wrap ? str(" ") : Value());
  };
  // The first name is padded to 41, the width of the column, so DEN2 starts a new line under it
  // when the 81 characters wrap.
  const std::string names = second ? "PADR(LEFT(DEN, 40), 41) + LEFT(DEN2, 40)" : "LEFT(DEN, 40)";
  Value cols =
      frame::arrayOf({col("Rubrica", 13, "' ' + RUB"), col("Ord", 3, "ORD"),
                      col("Termen", 30, "LEFT(TERM, MAX(LUNG, 1))"), col("Denumire", 40, names, second),
                      col("Latime", 6, "STR(LUNG, 6)"), col(" Tip", 4, "IIF(UPPER, ' Cod', ' Text')"),
                      col(app, int(std::max<size_t>(app.size(), 2)), "IIF('" + applCode(rt) + "' $ TIP, 'Da', 'Nu')"),
                      col("Rezervat", 8, "IIF(REZ, 'Da', 'Nu')")});
  output::xSelList(rt, cols, Value(), Value(), Value(), Value(), false);
}

}  // namespace

bool dictIncludeRubric(Runtime& rt, const std::string& rubric);
bool dictAddRubric(Runtime& rt);

// The first call builds both entities and later calls return the same one. Texts and widths taken
// here, such as the application name and the form width, therefore stay as they were at that first
// call.
const frame::Entity& dictEntity(Runtime& rt) {
  DictState& s = rt.state<DictState>();
  if (s.built) return s.term;
  s.built = true;
  const bool second = dictNden(rt);
  con::Console& c = frame::console(rt);
  // The form is as wide as the longest name plus 17, but leaves four screen columns free. On 80
  // columns a name of 40 gives 57, and a name of 80 is held to 76.
  const int width = std::min(17 + dictLden(rt), c.maxcol() + 1 - 4);
  frame::Entity& e = s.term;
  e.alias = "dict";
  e.prefix = "DICT";
  e.name = "Termen";
  e.title = "TERMEN";
  e.caption = second ? "Dictionar / Denumire 1" : "Dictionar";
  e.extraVars = {"DICT_CDTXT", "X_SUBOP"};
  e.formWidth = width;
  e.formHeight = second ? 12 : 11;
  e.logText = "Dictionar";
  e.nameField = "DEN";
  e.titleOf = [](Runtime& rt) {
    Value v = rt.getVarOr("DICT_RUB");
    return v.isString() ? xb::trimmed(v.asString()) : std::string("DICTIONAR");
  };
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.allowed = [](Runtime& rt, char op) { return reservedRefused(rt, op); };
  e.bufferKey = [&e](Runtime& rt) { return bufferKeyOf(rt, e); };
  e.init = [&e](Runtime& rt, bool copy) {
    if (!copy) {
      // A new term of the current rubric: its rubric, width, kind and applications.
      dbf::Table* t = dictTable(rt);
      // The record the table stands on serves as the model. At the end of the table there is none,
      // so the rubric is blank, the width 30, the kind text, and TIP holds just this application's
      // code.
      const bool have = t && !t->eof();
      frame::Buffer(rt, e).put("RUB", str(frame::padded(have ? frame::fieldText(*t, "RUB") : "", kRubric)));
      frame::Buffer(rt, e).put("LUNG", num(have ? fieldInt(*t, "LUNG") : 30));
      frame::Buffer(rt, e).put("UPPER", Value::logical(have && fieldBool(*t, "UPPER")));
      frame::Buffer(rt, e).put("TIP", str(frame::padded(have ? frame::fieldText(*t, "TIP") : applCode(rt), 10)));
    } else {
      frame::Buffer(rt, e).put("TERM", str(frame::padded(fitTerm(rt, e, frame::Buffer(rt, e).trimmed("TERM")), 30)));
    }
    // Done for a copy as well, so copying a reserved term gives one that is not reserved.
    frame::Buffer(rt, e).put("REZ", Value::logical(false));
    rt.setVar("DICT_CDTXT", str(upperOf(rt, e) ? "C" : "T"));
  };
  addTermFields(rt, e, 1, second, width);
  e.print = [](Runtime& rt) { dictPrint(rt); };

  // The rubric form: the rubric's properties above the first term.
  frame::Entity& r = s.rubric;
  // Takes over the settings and callbacks made so far. The fields are cleared below because those
  // of the term form refer to the other entity and sit on other rows.
  r = e;
  r.title = "RUBRICA";
  r.titleOf = {};
  r.formWidth = std::min(std::max(width, 17 + 16), c.maxcol() + 1 - 4);
  r.formHeight = second ? 17 : 16;
  r.fields.clear();
  frame::EntityField rub{"RUB", 1, 13, "Rubrica   :", 1, "", "4444"};
  rub.statuses = "4414";
  // A blank name is refused, and so is a rubric in which this application already has a term. A
  // rubric held only by other applications ends the form and turns the operation into an
  // inclusion. An unknown name passes and becomes a new rubric.
  rub.valid = [&r](Runtime& rt, const Value& v) {
    const std::string name = frame::padded(v.isString() ? v.asString() : "", kRubric);
    if (xb::alltrim(name).empty()) return frame::refuseField(rt, "Rubrica vida !");
    dbf::Table* t = dictTable(rt);
    if (!t) return true;
    const uint32_t rec = t->recno();
    bool found = false, ours = false;
    int lung = 0;
    bool upper = false;
    if (t->seek(name, false))
      for (; !t->eof() && frame::fieldText(*t, "RUB") == name; t->skip(1)) {
        if (t->deleted()) continue;
        // Width and kind come from the first undeleted row of the rubric, while the search for
        // this application goes on through the rest.
        if (!found) {
          lung = fieldInt(*t, "LUNG");
          upper = fieldBool(*t, "UPPER");
        }
        found = true;
        ours = ours || ofThisApplication(rt, *t);
      }
    t->goTo(rec);
    if (ours) return frame::refuseField(rt, "Rubrica existenta !");
    if (found) {
      // Another application's rubric: its properties, and the form ends to offer it.
      frame::Buffer(rt, r).put("LUNG", num(lung));
      frame::Buffer(rt, r).put("UPPER", Value::logical(upper));
      rt.setVar("DICT_CDTXT", str(upper ? "C" : "T"));
      rt.setVar("X_SUBOP", str("I"));
      // Ends the form from within the field check; dictAddRubric learns why from X_SUBOP.
      con::readState(rt).killRead = true;
    }
    return true;
  };
  // F1: the rubrics this application does not hold yet.
  rub.f1 = [](Runtime& rt) {
    hlpDictR(rt, num(6), num(10), Value(), Value::logical(true), frame::block(rt, "{|| !('" + applCode(rt) + "' $ TIP)}"));
  };
  r.fields.push_back(rub);
  frame::EntityField kind{"", 2, 13, "Tip [C,T] :", 1, "!", "4414"};
  kind.var = "DICT_CDTXT";
  kind.valid = [&r](Runtime& rt, const Value& v) {
    const std::string k = v.isString() ? xb::upper(xb::trimmed(v.asString())) : "";
    if (k != "C" && k != "T") return frame::refuseField(rt, "Tastati: C-cod, T-text !");
    // Keeps UPPER in step with the letter typed, so the term's picture and fitting follow it. A
    // term already typed is raised to upper case at once.
    frame::Buffer(rt, r).put("UPPER", Value::logical(k == "C"));
    if (k == "C") frame::Buffer(rt, r).put("TERM", str(xb::upper(frame::Buffer(rt, r).value("TERM").asString())));
    return true;
  };
  r.fields.push_back(kind);
  frame::EntityField lung{"LUNG", 3, 13, "Latime    :", 1, "99", "4414"};
  lung.valid = [&r](Runtime& rt, const Value& v) {
    const int n = v.isNumber() ? int(v.asInt()) : 0;
    if (n < 1 || n > 30) return frame::refuseField(rt, "Eroare interval: 1 - 30,  ESC - abandon");
    // A term typed before the width was changed is cut again: "EURO" at width 3 becomes "EUR",
    // padded back to the 30 of the buffer.
    frame::Buffer(rt, r).put("TERM",
                             str(frame::padded(fitTerm(rt, r, frame::Buffer(rt, r).value("TERM").asString()), 30)));
    return true;
  };
  r.fields.push_back(lung);
  frame::EntityField rule{"", 4, 0, ""};
  rule.shown = [w = r.formWidth](Runtime&) { return str(ruleOf(w - 2)); };
  r.fields.push_back(rule);
  addTermFields(rt, r, 6, second, r.formWidth);
  r.init = [&r](Runtime& rt, bool) {
    frame::Buffer(rt, r).put("RUB", str(std::string(kRubric, ' ')));
    frame::Buffer(rt, r).put("LUNG", num(30));
    frame::Buffer(rt, r).put("UPPER", Value::logical(false));
    frame::Buffer(rt, r).put("TIP", str(frame::padded(applCode(rt), 10)));
    frame::Buffer(rt, r).put("REZ", Value::logical(false));
    rt.setVar("DICT_CDTXT", str("T"));
    rt.setVar("X_SUBOP", str("R"));
  };

  // The browse.
  using frame::EntityColumn;
  using frame::Match;
  // The columns and their separators inside the window frame.
  const int nameWidth = std::max(8, c.maxcol() + 1 - 2 - (13 + 31 + 4 + 2) - 1);
  e.columns = {
      {"RUB", "RUB", "", "N", Match::Begins, 1},
      {"   Rubrica  ", "RUB", "", "", Match::Begins, -1,
       [](Runtime& rt) {
         // Only this application's rubrics while the window shows only its terms.
         frame::Window w(rt.getVarOr("X_WFILE"));
         const Value& tcol = frame::element(w.items(), 6);
         // Element 6 is the "T" column, counted from one. Its filter value "D" means the window is
         // limited to this application's terms.
         const bool ours = frame::element(tcol, frame::fileWinCol::Filter).isString() &&
                           frame::element(tcol, frame::fileWinCol::Filter).asString() == "D";
         Value filter = ours ? frame::block(rt, "{|| '" + applCode(rt) + "' $ TIP}") : Value();
         hlpDictR(rt, num(6), num(10), Value(), Value::logical(false), filter);
       }},
      {"           Termen             ", "TERM"},
      {frame::padded("Denumire 1", nameWidth),
       "",
       "",
       "",
       Match::Contains,
       -1,
       {},
       "",
       [](Runtime& rt) {
         // Looks at secondName on each call, so switching between the names needs no change to the
         // column itself.
         dbf::Table* t = dictTable(rt);
         return str(t ? frame::fieldText(*t, rt.state<DictState>().secondName && dictNden(rt) ? "DEN2" : "DEN") : "");
       }},
      {"Ord", "ORD"},
      {"T", "IIF('" + applCode(rt) + "' $ TIP, 'D', 'N')", "", "", Match::Begins, -1,
       [](Runtime& rt) {
         frame::Window w(rt.getVarOr("X_WFILE"));
         frame::pickLogical(rt, num(12), num(50), frame::element(w.items(), 6), str("Tip " + applName(rt) + " ?"));
       },
       "D"},
  };
  if (!second) e.columns[3].heading = frame::padded("Denumire", nameWidth);
  e.startColumn = 3;
  frame::EntityCommand view{"Fereastra"};
  view.onRecord = false;
  auto choose = [&e](bool two) {
    return [&e, two](Runtime& rt) {
      rt.state<DictState>().secondName = two;
      frame::Window w(rt.getVarOr("X_WFILE"));
      // Element 4, counted from one, is the same column as e.columns[3]. The new heading is padded
      // to the old one's length so that the column keeps its width.
      frame::setElement(frame::element(w.items(), 4), frame::fileWinCol::Heading,
                        str(frame::padded(two ? "Denumire 2" : "Denumire 1", int(e.columns[3].heading.size()))));
      w.set(frame::winItem::Stable, Value::logical(false));
    };
  };
  view.items = {{"01 Denumire 1", choose(false), {}, false}, {"02 Denumire 2", choose(true), {}, false}};
  frame::EntityCommand add{"Adaugare"};
  add.onRecord = false;
  add.items = {{"Termen", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, {}, false},
               {"Rubrica", [](Runtime& rt) { dictAddRubric(rt); }, {}, false},
               {ruleOf(21)},
               {"Adaugare prin copiere", [&e](Runtime& rt) { frame::entityAdd(rt, e, true); }}};
  e.commands.clear();
  if (second) e.commands.push_back(view);
  e.commands.push_back(frame::viewCommand(e));
  e.commands.push_back(frame::editCommand(e));
  e.commands.push_back(add);
  e.commands.push_back(frame::deleteCommand(e));
  e.commands.push_back(frame::printCommand(e, second ? "Listare sel." : "Listare selectiva"));
  e.commands.push_back(frame::leaveCommand());
  // The rubric entity was copied before the columns and commands were filled in, so they are
  // handed over here.
  r.columns = e.columns;
  r.commands = e.commands;
  return e;
}

const frame::Entity& dictRubricEntity(Runtime& rt) {
  // Called for its effect: it builds the rubric entity if nothing has yet.
  dictEntity(rt);
  return rt.state<DictState>().rubric;
}

// Adds this application's code to every term of another application's rubric.
bool dictIncludeRubric(Runtime& rt, const std::string& rubricIn) {
  dbf::Table* tp = dictTable(rt);
  if (!tp) return false;
  dbf::Table& t = *tp;
  const std::string rubric = frame::padded(rubricIn, kRubric);
  const std::string app = applName(rt), code = applCode(rt);
  // filLock is given no table, so the dictionary's area must be the selected one.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "dict"));
  if (!frame::filLock(rt, Value())) return false;
  const int tipField = t.fieldIndex("TIP");
  const size_t width = tipField >= 0 ? t.field(size_t(tipField)).length : 10;
  // The first pass only tries each TIP on a copy and notes the record numbers. One term without
  // room stops the whole inclusion before anything is written, so a rubric is not left half
  // included.
  std::vector<uint32_t> terms;
  std::string full;
  if (t.seek(rubric, false))
    for (; !t.eof() && frame::fieldText(t, "RUB") == rubric; t.skip(1)) {
      if (t.deleted()) continue;
      std::string tip = frame::fieldText(t, "TIP");
      if (!addApplication(tip, code, width)) full = std::string(xb::rtrim(frame::fieldText(t, "TERM")));
      terms.push_back(t.recno());
    }
  std::string problem;
  // The tests run in this order so that the log is locked only when nothing else stands in the
  // way; on a problem there is then no log lock to release. The list can be empty if the rubric's
  // rows went away after the form saw them.
  if (terms.empty())
    problem = "Modificari de alt utilizator. Rubrica nu poate fi inclusa in " + app;
  else if (!full.empty())
    problem = "Campul TIP al termenului " + full + " este plin. Rubrica nu poate fi inclusa in " + app;
  else if (!frame::logLock(rt))
    problem = frame::kLogLocked;
  if (problem.empty()) {
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "dict"));
    t.goTo(terms.front());
    frame::zLog(rt, "<", Value(), str("Dictionar"));
    // The records were collected under the same file lock, and the first pass showed that each TIP
    // has room, so the result of addApplication needs no second check.
    for (uint32_t n : terms) {
      t.goTo(n);
      std::string tip = frame::fieldText(t, "TIP");
      addApplication(tip, code, width);
      t.putString(size_t(tipField), tip);
    }
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  t.unlockAll();
  t.commit();
  if (!problem.empty()) frame::showError(rt, problem);
  return problem.empty();
}

bool dictAddRubric(Runtime& rt) {
  const frame::Entity& e = dictEntity(rt);
  const frame::Entity& r = rt.state<DictState>().rubric;
  (void)e;
  // Set up before entityInit and the form, both of which work on the buffered fields.
  frame::EntityBuffer buffer(rt, r, 'A');
  if (r.access && !r.access(rt, str("A"))) return false;
  frame::entityInit(rt, r, false);
  const bool accepted = frame::runEntityForm(rt, r, 'A');
  // Looked at before accepted, because an inclusion cuts the form short and does not depend on how
  // the form ended.
  Value sub = rt.getVarOr("X_SUBOP");
  if (sub.isString() && sub.asString() == "I") {
    const std::string rubric = frame::Buffer(rt, r).value("RUB").asString();
    std::string answer = "D";
    if (frame::askQuestion(rt, "Includeti rubrica in " + applName(rt) + "? [D/N] : ", "DN", answer) &&
        xb::upper(answer) == "D" && dictIncludeRubric(rt, rubric)) {
      // Its terms pass the window's filter now: repaint it on the first of them.
      dbf::Table& t = frame::entityTable(rt, r);
      frame::Window w(rt.getVarOr("X_WFILE"));
      if (w.valid() && w.kind() == 'f' && t.seek(frame::padded(rubric, 12), true))
        frame::fwRefreshPos(rt, w, t.recno(), false);
      return true;
    }
    return false;
  }
  if (!accepted) return false;
  std::string answer = "D";
  if (!frame::askQuestion(rt, "Salvati ? [D/N] : ", "DN", answer) || xb::upper(answer) != "D") return false;
  // The kind is taken once more from the form's letter, so the saved UPPER agrees with it
  // whichever fields the user passed through.
  frame::Buffer(rt, r).put("UPPER", Value::logical(xb::upper(rt.getVar("DICT_CDTXT").asString()) == "C"));
  const bool saved = frame::entitySaveAdd(rt, r);
  if (saved) {
    frame::Window w(rt.getVarOr("X_WFILE"));
    if (w.valid() && w.kind() == 'f') frame::fwRefreshPos(rt, w, frame::entityTable(rt, r).recno(), false);
  }
  return saved;
}

// Changes only the wording of the refusal for reserved terms. The flag stays in the runtime's
// state until it is set again, so a pick list has to switch it off when its operation ends.
void setDictFromPick(Runtime& rt, bool on) { rt.state<DictState>().fromPick = on; }

}  // namespace partners
