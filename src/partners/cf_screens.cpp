// The screens of the constants and of the intervals of the functions: the
// constants window, a form per kind, the intervals window of a function
// with its interval form and calculator, the pick list, and the names
// scripts call them by.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/options.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "partners/cf.h"
#include "partners/dict.h"
#include "partners/fields.h"
#include "partners/screens.h"
#include "shell/access.h"
#include "services/ui.h"
#include "xbase/numfmt.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/help.h"
#include "xbase/convert.h"

namespace partners {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Describes the constants (cf) and their intervals (funi) as two entities, built once per runtime,
// and hands copies fitted to the kind at hand to the frame's browse, view, edit, add and delete
// routines. The kind travels in two places that have to agree: the script variable CF_TIP, read by
// the constant's form through kindOf, and CfState::kind, read by the interval forms and the
// calculator. A function is shown as two windows, its form above and its intervals below, both
// following the current cf record. Scripts reach all this through the names set up by
// registerConstants.
constexpr const char* kKinds = "CDOIFP";

// The callbacks built below hold references to these two entities, so they have to stay in place
// as long as any copy of them is in use; a copy's callbacks still point here.
struct CfState {
  frame::Entity cf, funi;
  bool built = false;
  std::string kind;  // of the constant a form shows
};

// A missing or blank CF_TIP counts as a plain constant, "C".
std::string kindOf(Runtime& rt) {
  Value v = rt.getVarOr("CF_TIP");
  std::string k = xb::trimmed(v);
  return k.empty() ? "C" : k;
}

bool isFunction(const std::string& k) { return k == "F" || k == "I" || k == "P"; }

// Fifteen places, right-aligned, so that as text non-negative limits sort in the order of their
// numbers: 1000 becomes eight blanks and "1000.00".
std::string str15(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%15.2f", v);
  return b;
}

// The intervals of the current function in a table window, with the
// interval operations when the function is being edited.
void intervalsWindow(Runtime& rt, bool editing);

// Reads LUNG and UPPER from the first record found for the rubric and puts dict back where it was.
// When the rubric is missing the two outputs keep what the caller gave them, so the result has to
// be tested first.
bool rubricOfWidth(Runtime& rt, const std::string& rubric, int* width, bool* upper) {
  dbf::Table* t = frame::tableOf(rt, "dict");
  if (!t) return false;
  const uint32_t rec = t->recno();
  bool found = t->seek(frame::padded(rubric, 12), false) && frame::fieldText(*t, "RUB") == frame::padded(rubric, 12);
  if (found) {
    *width = int(t->getNumber(size_t(t->fieldIndex("LUNG"))));
    *upper = t->getLogical(size_t(t->fieldIndex("UPPER")));
  }
  t->goTo(rec);
  return found;
}

// Declared ahead because the commands set up in buildCf call both.
void cfOperation(Runtime& rt, char op, const std::string& kind);
void cfView(Runtime& rt);

// A number in the picture its table gives the field, right-aligned in 15.
std::string shown15(Runtime& rt, dbf::Table& t, int area, const char* field, const std::string& kind) {
  // Shorter text is filled on the left; text already wider than 15 is left whole, so no digits are
  // lost.
  std::string v = xb::transformText(rt, xdb::fieldValue(t, size_t(t.fieldIndex(field))), cfFuniPict(rt, area, field, kind));
  return v.size() < 15 ? std::string(15 - v.size(), ' ') + v : v;
}

// One line per interval of the current function: the field in its picture.
std::string intervalLines(Runtime& rt, const char* field) {
  dbf::Table* c = frame::tableOf(rt, "cf");
  dbf::Table* f = frame::tableOf(rt, "funi");
  if (!c || !f || c->eof()) return "";
  const std::string kind(xb::alltrim(frame::fieldText(*c, "TIP")));
  // Constants, and the percentage of a function that is not progressive, give an empty text, which
  // leaves their report cell blank.
  if (!isFunction(kind) || (std::string(field) == "CPRO" && kind != "P")) return "";
  const std::string code = frame::fieldText(*c, "COD");
  const uint32_t rec = f->recno();
  std::string out;
  if (f->seek(code, false))
    for (; !f->eof() && frame::fieldText(*f, "COD") == code; f->skip(1)) {
      // The line break goes between lines and not after the last. Three intervals give three lines
      // in each column, so the limits and amounts of one interval stay level.
      if (!out.empty()) out += "\r\n";
      out += shown15(rt, *f, frame::slotOf(rt, "funi"), field, kind);
    }
  f->goTo(rec);
  return out;
}

// "Lista de constante si functii": each constant with its notes, a
// function with one line per interval, a row of " -" between constants.
void cfPrint(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  auto column = [&](const std::string& h, int width, Value value) {
    // The heading is padded one place beyond the width, which leaves a gap before the next column.
    return output::newColumn(str(frame::padded(h, width + 1)), value, Value(), str(""));
  };
  auto lines = [&](const char* field) {
    return frame::nativeBlock(rt, [field](Runtime& rt) { return str(intervalLines(rt, field)); });
  };
  // One column serves every kind: the number of a constant, the text of a code, or the fixed
  // amounts of a function, one per line.
  Value value = frame::nativeBlock(rt, [](Runtime& rt) {
    dbf::Table* c = frame::tableOf(rt, "cf");
    if (!c || c->eof()) return str("");
    const std::string kind(xb::alltrim(frame::fieldText(*c, "TIP")));
    if (kind == "C") return str(shown15(rt, *c, frame::slotOf(rt, "cf"), "VALOARE", "C"));
    if (kind == "O" || kind == "D") return str(frame::fieldText(*c, "VALCOD"));
    return str(intervalLines(rt, "CFIX"));
  });
  Value cols = frame::arrayOf(
      {output::newColumn(str(frame::padded("Cod", 13)), frame::block(rt, "{|| COD}")),
       output::newColumn(str(frame::padded("Constanta / functie", 52)),
                         frame::block(rt,
                                      "{|| PADR(TRIM(DENUMIRE), 51) + IIF(EMPTY(TLEG), '', PADR('Temei legal: ' + "
                                      "TRIM(TLEG), 51)) + IIF(EMPTY(RARG), '', PADR('Argumentul : ' + TRIM(RARG), 51)) + "
                                      "IIF(EMPTY(RVAL), '', PADR('Valoarea   : ' + TRIM(RVAL), 51))}"),
                         Value(), str(" ")),
       column("Lim. inferioara", 15, lines("ARGI")), column("Lim. superioara", 15, lines("ARGS")),
       column("Cota fixa/ val.", 15, value), column("     Cota %    ", 15, lines("CPRO"))});
  // The separator heads every constant but the first.
  auto seen = std::make_shared<int>(0);
  // Grouping by COD makes each constant a group of its own, and so gives the separator line its
  // place.
  Value key = frame::nativeBlock(rt, [](Runtime& rt) {
    dbf::Table* c = frame::tableOf(rt, "cf");
    return str(c ? frame::fieldText(*c, "COD") : "");
  });
  // The counter is shared through the pointer, so it survives copies of this block; the first call
  // returns nil and draws no line.
  Value line = frame::nativeBlock(rt, [seen](Runtime& rt) {
    if ((*seen)++ == 0) return Value();
    // Pairs are added while they still fit: a width of 7 takes three pairs, 6 characters.
    const int width = output::PrintObject(rt.getVarOr("X_OPRINT")).width();
    std::string text;
    while (int(text.size()) + 2 <= width) text += " -";
    return str(text);
  });
  output::xSelList(rt, cols, frame::arrayOf({output::newGroup(line, Value(), key)}), Value(), Value(), Value(), false);
}

// Fills the constants' entity. Its callbacks capture e by reference and ask kindOf each time they
// run, because a single entity serves all six kinds and is not built again when the kind changes.
void buildCf(Runtime& rt, CfState& s) {
  frame::Entity& e = s.cf;
  e.alias = "cf";
  e.prefix = "CF";
  e.name = "Constanta/functie";
  e.caption = "Constante si functii";
  e.tables = {"funi", "dict"};
  e.keyField = "COD";
  e.logText = "Constante si functii";
  e.askSave = false;
  e.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  e.titleOf = [](Runtime& rt) { return xb::upper(cfNume(kindOf(rt))); };
  e.bufferKey = [&e](Runtime& rt) { return frame::padded(frame::Buffer(rt, e).trimmed("COD"), 12); };
  e.formWidth = 68;
  e.formHeight = 13;
  frame::EntityField cod{"COD", 1, 13, "Cod:", 1, "@!", frame::kKeyField};
  // For a kind D constant the code is itself the name of a dictionary rubric, so beyond being
  // filled in and new it must exist in dict, with terms of at most 15 characters, the room given
  // to VALCOD below.
  cod.valid = [&e](Runtime& rt, const Value& v) {
    const std::string code(xb::alltrim(v.isString() ? v.asString() : ""));
    if (code.empty()) return frame::refuseField(rt, "Cod vid !");
    Value op = rt.getVarOr("X_OPER");
    // Tested while adding and not while editing, when the search would find the very record being
    // edited.
    if (op.isString() && op.asString() == "A") {
      if (frame::entitySeek(rt, e, frame::padded(code, 12), nullptr, nullptr))
        return frame::refuseField(rt, "Constanta/functie EXISTENTA !");
      if (kindOf(rt) == "D") {
        int w = 0;
        bool up = false;
        if (!rubricOfWidth(rt, code, &w, &up)) return frame::refuseField(rt, "Rubrica inexistenta !");
        if (w > 15) return frame::refuseField(rt, "Latime termen asociat > 15 !");
        frame::Buffer(rt, e).put("VALCOD", str(std::string(15, ' ')));
      }
    }
    return true;
  };
  // Help is offered for kind D alone, the one whose code has to be picked from existing rubrics;
  // the block keeps those whose TIP contains the application's code.
  cod.f1 = [](Runtime& rt) {
    if (kindOf(rt) == "D")
      hlpDictR(rt, num(6), num(10), Value(), Value::logical(true),
               frame::block(rt, "{|| '" + applCode(rt) + "' $ TIP}"));
  };
  e.fields.push_back(cod);
  frame::EntityField den{"DENUMIRE", 3, 13, "Denumire:"};
  den.valid = [](Runtime& rt, const Value& v) {
    return !xb::alltrim(v.isString() ? v.asString() : "").empty() ||
           frame::refuseField(rt, "Lipseste denumirea !  ESC - abandon");
  };
  den.picture = "@S54";
  e.fields.push_back(den);
  e.fields.push_back({"TLEG", 5, 33, "Temei legal:"});
  e.fields.push_back({"RVAL", 7, 33, "Ce reprezinta valoarea ?"});
  // The field has no table name and reads into CF_VALUE, because the same place on the form holds
  // a number for kind C and a text for the code kinds. afterRead loads the variable, and valid and
  // accept carry it back to VALOARE or VALCOD.
  frame::EntityField val{"", 9, 13, "Valoare:"};
  val.var = "CF_VALUE";
  val.pictureOf = [](Runtime& rt) {
    if (kindOf(rt) == "C") return cfFuniPict(rt, frame::slotOf(rt, "cf"), "VALOARE", "C");
    return std::string("@!");
  };
  val.valid = [&e](Runtime& rt, const Value& v) {
    if (kindOf(rt) == "C") {
      frame::Buffer(rt, e).put("VALOARE", v);
      return true;
    }
    frame::Buffer(rt, e).put("VALCOD", v);
    if (kindOf(rt) == "D") {
      // The term is checked against the rubric in COD. It is padded to the rubric's width before
      // the search: with width 4, "AB" is looked up as the 12 characters of the rubric followed by
      // "AB  ".
      const std::string rubric = frame::Buffer(rt, e).trimmed("COD");
      int w = 0;
      bool up = false;
      if (!rubricOfWidth(rt, rubric, &w, &up)) return frame::refuseField(rt, "Rubrica inexistenta !");
      const std::string term(xb::rtrim(v.isString() ? v.asString() : ""));
      if (int(term.size()) > w) return frame::refuseField(rt, "Lungime termen > " + std::to_string(w));
      if (!vfDict(rt, frame::padded(rubric, 12) + frame::padded(term, w), nullptr, nullptr))
        return frame::refuseField(rt, "Termen inexistent !");
    }
    return true;
  };
  // The block adds CHR(13) to the trimmed term, so that choosing one also enters it.
  val.f1 = [&e](Runtime& rt) {
    if (kindOf(rt) != "D") return;
    helpDict(rt,
             frame::arrayOf(
                 {num(6), Value(), num(frame::console(rt).maxrow() - 4), frame::block(rt, "{|t| TRIM(t) + CHR(13)}"),
                  str(frame::padded(frame::Buffer(rt, e).trimmed("COD"), 12)), str(""), Value::logical(true)}));
  };
  e.fields.push_back(val);
  e.extraVars = {"CF_VALUE"};
  // CF_VALUE is not tied to a table field, so it has to be filled from the buffer after each read;
  // otherwise the form would show the value of an earlier record.
  e.afterRead = [&e](Runtime& rt) {
    rt.setVar("CF_VALUE",
              kindOf(rt) == "C" ? frame::Buffer(rt, e).value("VALOARE") : frame::Buffer(rt, e).value("VALCOD"));
  };
  // The form has no field for TIP. It comes from the shared state, which therefore has to hold the
  // chosen kind before an add begins.
  e.init = [&e](Runtime& rt, bool) { frame::Buffer(rt, e).put("TIP", str(rt.state<CfState>().kind)); };
  e.accept = [&e](Runtime& rt) {
    // The value field was read into its own variable.
    Value v = rt.getVarOr("CF_VALUE");
    // A value of the wrong type is stored as 0 or as empty text. A function stores nothing here,
    // its values being in funi.
    if (kindOf(rt) == "C")
      frame::Buffer(rt, e).put("VALOARE", v.isNumber() ? v : num(0));
    else if (!isFunction(kindOf(rt)))
      frame::Buffer(rt, e).put("VALCOD", v.isString() ? v : str(""));
    return true;
  };
  e.print = cfPrint;
  using frame::EntityColumn;
  using frame::Match;
  e.columns = {
      {"    Cod     ", "COD", "", "", Match::Begins, 1},
      {"                   Denumire                  ", "LEFT(DENUMIRE, 45)", "", "", Match::Contains},
      {"Tip", "TIP", "", "", Match::Contains, -1,
       [](Runtime& rt) {
         // The filter's choices come from kKinds, each showing the letter with its name and
         // yielding the letter alone, which is what TIP holds.
         Value choices = Value::newArray();
         for (const char* k = kKinds; *k; ++k)
           choices.arrayPtr()->items.push_back(
               frame::arrayOf({str(std::string(1, *k) + "  - " + xb::lower(cfNume(std::string(1, *k)))), Value(),
                               str(std::string(1, *k))}));
         frame::pickFromList(rt, num(8), num(20), choices, str("Tip"), Value());
       }},
      {"    Valoare    ",
       "",
       "",
       "",
       Match::Number,
       -1,
       {},
       "",
       [](Runtime& rt) {
         // Each kind is brought to its own text: a number right-aligned in 15, a code as stored,
         // and for a function twelve blanks and "...", also 15 wide, since it has no single value.
         dbf::Table* t = frame::tableOf(rt, "cf");
         if (!t || t->eof()) return str("");
         const std::string k(xb::alltrim(frame::fieldText(*t, "TIP")));
         if (k == "C") {
           std::string v = xb::transformText(rt, xdb::fieldValue(*t, size_t(t->fieldIndex("VALOARE"))),
                                             cfFuniPict(rt, frame::slotOf(rt, "cf"), "VALOARE", "C"));
           return str(v.size() < 15 ? std::string(15 - v.size(), ' ') + v : v);
         }
         if (k == "O" || k == "D") return str(frame::fieldText(*t, "VALCOD"));
         return str(std::string(12, ' ') + "...");
       }},
  };
  e.startColumn = 2;
  frame::EntityCommand add{"Adaugare"};
  // Adding needs no current record, so it remains available while the table is empty.
  add.onRecord = false;
  for (const char* k = kKinds; *k; ++k) {
    // A string of its own for each pass, captured by value, because the command runs long after
    // this loop has ended.
    std::string kind(1, *k);
    add.items.push_back({cfNume(kind), [kind](Runtime& rt) { cfOperation(rt, 'A', kind); }, {}, false});
  }
  // Edit and delete pass an empty kind, since cfOperation takes it from the record itself.
  e.commands = {{"Vizualizare", cfView},
                {"Modificare", [](Runtime& rt) { cfOperation(rt, 'E', ""); }},
                add,
                {"Stergere", [](Runtime& rt) { cfOperation(rt, 'D', ""); }},
                frame::printCommand(e, "Listare selectiva"),
                frame::leaveCommand()};
  e.references = {};
}

// The fixed amount of a progressive interval offered from the other
// intervals: the function's value at the interval's lower limit.
void proposeFixed(Runtime& rt, const frame::Entity& f) {
  // Treats the other intervals as the whole function and asks for its value at this one's lower
  // limit. If the preceding interval is 0 to 1000 with fixed 0 and 10 percent, a lower limit of
  // 1000 is offered 100. Both limits count for kind P, so a limit shared with the preceding
  // interval is covered.
  dbf::Table* t = frame::tableOf(rt, "funi");
  if (!t) return;
  const Value code = frame::Buffer(rt, f).value("COD");
  const std::string key = frame::padded(code.isString() ? code.asString() : "", 12);
  const Value lower = frame::Buffer(rt, f).value("ARGI");
  const Value op = rt.getVarOr("X_OPER");
  const bool editing = op.isString() && op.asString() == "E";
  const uint32_t rec = t->recno();
  std::vector<Interval> others;
  if (t->seek(key, false))
    for (; !t->eof() && frame::fieldText(*t, "COD") == key; t->skip(1)) {
      // While editing, the stored version of this same interval is left out; it could otherwise
      // cover its own lower limit and simply return the old amount.
      if (t->deleted() || (editing && t->recno() == rec)) continue;
      others.push_back({t->getNumber(size_t(t->fieldIndex("ARGI"))), t->getNumber(size_t(t->fieldIndex("ARGS"))),
                        t->getNumber(size_t(t->fieldIndex("CFIX"))), t->getNumber(size_t(t->fieldIndex("CPRO")))});
    }
  // Put back before anything is shown, so that the edit still stands on its record, whether or not
  // an amount is found.
  t->goTo(rec);
  double value = 0;
  std::string message;
  if (!intervalValue(others, 'P', lower.isNumber() ? lower.asNumber() : 0, &value, &message)) {
    frame::showError(rt, message);
    return;
  }
  const int fixField = t->fieldIndex("CFIX");
  // The amount is written with as many decimals as CFIX can hold, or 2 if the field is not found,
  // so what is accepted matches what is stored.
  const int decimals = fixField >= 0 ? int(t->field(size_t(fixField)).decimals) : 2;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  const std::vector<std::string> lines = {"Cota fixa calculata pe baza",
                                          "  intervalului precedent:  ", xb::padCentre(text, 26),
                                          "        Acceptati ?       "};
  // Accepting hands the text to typeAhead as input for the field and does not write to the buffer,
  // so the user can still change it.
  if (frame::askOptions(rt, "o", "", lines, {"Da", "Nu"}, 1) == 1) frame::typeAhead(rt, text, {});
}

// Fills the intervals' entity. It is built once for all functions, so whatever depends on the kind
// is looked up in CfState when the form is shown.
void buildFuni(Runtime& rt, CfState& s) {
  frame::Entity& f = s.funi;
  f.alias = "funi";
  f.prefix = "FUNI";
  f.name = "Interval";
  f.title = "FUNCTIE PE INTERVAL";
  f.logText = "Functii pe intervale";
  f.formWidth = 70;
  f.formHeight = 13;
  f.access = [](Runtime& rt, const Value& op) { return shell::accessTest(rt, op, Value()); };
  // Code and lower limit together identify an interval: 12 characters of code, then 15 of number.
  // For code "AB" and limit 1000 that is "AB" with ten blanks, then eight blanks and "1000.00".
  f.bufferKey = [&f](Runtime& rt) {
    Value lo = frame::Buffer(rt, f).value("ARGI");
    return frame::padded(frame::Buffer(rt, f).value("COD").asString(), 12) + str15(lo.isNumber() ? lo.asNumber() : 0);
  };
  // Refuses negative numbers and lets zero through. The init callback below relies on this when it
  // uses -1 to mean that no interval was found.
  auto positive = [](Runtime& rt, const Value& v) {
    return !(v.isNumber() && v.asNumber() < 0) || frame::refuseField(rt, "Numarul trebuie sa fie pozitiv !");
  };
  // Returns a function and not a ready picture, because the kind is not yet known when the entity
  // is built.
  auto pict = [](const char* field) {
    return [field](Runtime& rt) { return cfFuniPict(rt, frame::slotOf(rt, "funi"), field, rt.state<CfState>().kind); };
  };
  f.fields = {{"", 1, 0, "Daca argumentul (X) este in intervalul:"}};
  frame::EntityField li{"ARGI", 2, 31, "    limita inferioara (LI):", 1, "", "4314", positive};
  li.pictureOf = pict("ARGI");
  frame::EntityField ls{"ARGS", 3, 31, "    limita superioara (LS):", 1, "", "4314", positive};
  ls.pictureOf = pict("ARGS");
  frame::EntityField cf{"CFIX", 5, 31, "    cota fixa         (CF):", 1, "", "4314"};
  cf.pictureOf = pict("CFIX");
  // Only a progressive function has a fixed amount that follows from the intervals before it.
  cf.f1 = [&f](Runtime& rt) {
    if (rt.state<CfState>().kind == "P") proposeFixed(rt, f);
  };
  f.fields.push_back(li);
  f.fields.push_back(ls);
  f.fields.push_back({"", 4, 1, "Atunci"});
  f.fields.push_back(cf);
  frame::EntityField cp{"CPRO", 6, 31, "    cota procentuala  (CP):", 1, "999.99", "4314"};
  f.fields.push_back(cp);
  f.fields.push_back({"", 6, 0, "%", 38});
  frame::EntityField rule{"", 8, 1, "Valoarea functiei se calculeaza astfel:"};
  f.fields.push_back(rule);
  frame::EntityField how{"", 9, 0, ""};
  // Shows the rule of the current kind. For P the text excludes the lower limit: when two
  // intervals share a limit, the calculation takes the earlier one.
  how.shown = [](Runtime& rt) {
    const std::string k = rt.state<CfState>().kind;
    if (k == "P") return str("    Daca LI < X <= LS, atunci COFCT(cod,X) = CF+(X-LI)*CP/100");
    if (k == "F") return str("    Daca LI <= X < LS, atunci COFCT(cod,X) = CF");
    return str("    Daca LI <= X <= LS, atunci COFCT(cod,X) = CF");
  };
  f.fields.push_back(how);
  // Ties a new interval to the function cf stands on. A copy keeps its other values; a fresh one
  // is continued from the function's last undeleted interval, in the order of the records.
  f.init = [&f](Runtime& rt, bool copy) {
    dbf::Table* c = frame::tableOf(rt, "cf");
    frame::Buffer(rt, f).put("COD", str(c ? frame::fieldText(*c, "COD") : std::string(12, ' ')));
    if (copy) return;
    // The next interval starts where the last one of the function ends.
    dbf::Table* t = frame::tableOf(rt, "funi");
    if (!t || !c) return;
    const std::string code = frame::fieldText(*c, "COD");
    const uint32_t rec = t->recno();
    // The loop overwrites these four on each pass, so they end up holding the last interval; lo
    // still at -1 means that there was none and the form starts empty.
    double lo = -1, hi = 0, fix = 0, pro = 0;
    if (t->seek(code, false))
      for (; !t->eof() && frame::fieldText(*t, "COD") == code; t->skip(1)) {
        if (t->deleted()) continue;
        lo = t->getNumber(size_t(t->fieldIndex("ARGI")));
        hi = t->getNumber(size_t(t->fieldIndex("ARGS")));
        fix = t->getNumber(size_t(t->fieldIndex("CFIX")));
        pro = t->getNumber(size_t(t->fieldIndex("CPRO")));
      }
    t->goTo(rec);
    if (lo < 0) return;
    frame::Buffer(rt, f).put("ARGI", Value::number(hi, 0, 2));
    // The fixed amount is the function's value at the end of the last interval. After 1000 to 2000
    // with fixed 100 and 10 percent, the next one starts at 2000 with 100 + 100 = 200. With a
    // percentage of 0 the amount is carried over unchanged.
    const double step = xb::round2((hi - lo) * pro / 100);
    frame::Buffer(rt, f).put("CFIX", Value::number(fix + step, 0, 2));
  };
}

CfState& built(Runtime& rt) {
  CfState& s = rt.state<CfState>();
  if (!s.built) {
    // Set before the entities are filled, so that a call arriving here meanwhile returns instead
    // of building them twice.
    s.built = true;
    buildCf(rt, s);
    buildFuni(rt, s);
  }
  return s;
}

// The intervals form without the percentage when the function is not progressive.
frame::Entity funiFor(Runtime& rt) {
  // A copy, since the fields removed here must remain in the shared entity for progressive
  // functions.
  frame::Entity f = built(rt).funi;
  if (rt.state<CfState>().kind != "P") {
    // The percent sign is a label of its own without a field name, so it is matched by its text.
    std::erase_if(f.fields, [](const frame::EntityField& x) { return x.name == "CPRO" || x.label == "%"; });
    f.formWidth = 54;
    f.formHeight = 12;
  }
  return f;
}

// "CALCULE" below the form: the function's value for each argument typed.
void calculator(Runtime& rt) {
  dbf::Table* c = frame::tableOf(rt, "cf");
  if (!c) return;
  const std::string code = frame::fieldText(*c, "COD");
  // The argument and the result live in private variables because the window is made anew on each
  // round; the last argument is thus offered again and the result stays in view.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("FUNI_CARG", Value::number(0, 0, 2));
  rt.declarePrivate("FUNI_CVAL", str(""));
  const std::string pic = cfFuniPict(rt, frame::slotOf(rt, "funi"), "ARGI", rt.state<CfState>().kind);
  auto say = [](int row, int col, const Value& v) { return frame::arrayOf({num(row), num(col), v, Value()}); };
  for (;;) {
    con::GetPtr g = con::GetField::make(rt, 0, 11, xb::compileBlock(rt, "{|x| IIF(x == NIL, FUNI_CARG, FUNI_CARG := x)}"),
                                        "FUNI_CARG", pic);
    g->cargo = con::newGetCargo();
    Value items = frame::arrayOf(
        {say(0, 1, str("Argument:")), g->self(), say(1, 1, str("Valoare:")),
         say(1, 11, frame::nativeBlock(rt, [](Runtime& rt) { return rt.getVarOr("FUNI_CVAL"); }))});
    frame::Window w = frame::newGetWindow(rt, str(""), num(6), num(42), num(11), num(77), str("CALCULE"), str("GET"),
                                          items, Value::newArray());
    Value r = frame::popupWindow(rt, w);
    // Any answer other than true from the window ends the calculator.
    if (!(r.isLogical() && r.asBool())) return;
    std::string err;
    // Passing a place for the error keeps coFct from showing it, so it is shown once, here. No
    // decimals are given: the value is not rounded by coFct and gets its form from the picture of
    // CFIX.
    Value v = coFct(rt, str(code), rt.getVarOr("FUNI_CARG"), Value(), &err);
    if (!err.empty()) frame::showError(rt, err);
    rt.setVar("FUNI_CVAL", str(err.empty() ? xb::transformText(rt, v, cfFuniPict(rt, frame::slotOf(rt, "funi"), "CFIX",
                                                                                 rt.state<CfState>().kind))
                                           : ""));
    // The window is drawn again just to show the new result behind the question.
    frame::begWindow(rt, w);
    std::string answer = "D";
    const bool again = frame::askQuestion(rt, "Continuati ? [D,N] : ", "DN", answer) && xb::upper(answer) == "D";
    frame::endWindow(rt, w);
    if (!again) return;
  }
}

// The intervals window of the current function (rows 11 to the last), on
// its first interval; Tab and Shift Tab end it for the form above.
frame::Window intervalsOf(Runtime& rt, bool editing) {
  // Both tables must be open and cf on a record; nothing is tested here, so callers check first.
  // The call also sets the shared kind, on which the interval forms and the calculator opened from
  // this window depend.
  dbf::Table* c = frame::tableOf(rt, "cf");
  dbf::Table* t = frame::tableOf(rt, "funi");
  // Kept with its padding, so the comparison in the first column and the seek below match this
  // function and not others whose codes merely begin alike.
  const std::string code = frame::fieldText(*c, "COD");
  rt.state<CfState>().kind = xb::trimmed(frame::fieldText(*c, "TIP"));
  const std::string kind = rt.state<CfState>().kind;
  xdb::Area& a = *frame::areaOf(rt, "funi");
  auto pic = [&](const char* field) { return cfFuniPict(rt, a.number, field, kind); };
  Value cols = frame::arrayOf(
      {frame::newFColumn(rt, str("Cod functie "), frame::block(rt, "{|| COD}"), str(""), str("N"),
                         frame::block(rt, "{|v, f| LEFT(v, LEN(f)) == f}"), str(code), num(1), Value(), Value()),
       frame::newFColumn(rt, str("Lim. inferioara"), frame::block(rt, "{|| ARGI}"), str(pic("ARGI")), str(""), Value(),
                         Value(), Value(), Value(), Value()),
       frame::newFColumn(rt, str("Lim. superioara"), frame::block(rt, "{|| ARGS}"), str(pic("ARGS")), str(""), Value(),
                         Value(), Value(), Value(), Value()),
       frame::newFColumn(rt, str("   Cota fixa   "), frame::block(rt, "{|| CFIX}"), str(pic("CFIX")), str(""), Value(),
                         Value(), Value(), Value(), Value())});
  // Functions that are not progressive have no percentage to show.
  if (kind == "P")
    cols.arrayPtr()->items.push_back(frame::newFColumn(rt, str("     Cota %    "), frame::block(rt, "{|| CPRO}"),
                                                       str("999999999999.99"), str(""), Value(), Value(), Value(),
                                                       Value(), Value()));
  con::Console& con = frame::console(rt);
  Value sel = frame::arrayOf({num(a.number), num(2), num(1), Value()});
  frame::Window w = frame::newFileWindow(rt, str(""), num(11), num(0), num(con.maxrow() - 1), num(con.maxcol()),
                                         str(code), str("FILE"), cols, sel);
  // Each exit key gives the window its result: true for Enter and the two Tab keys, false for Esc.
  frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Revenire", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Esc, "Esc        - Revenire", frame::block(rt, "{|| .F.}")));
  frame::setKey(w.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la fereastra de sus", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::ShiftTab, "Shift Tab  - Salt la fereastra de sus", frame::block(rt, "{|| .T.}")));
  // Wraps an interval operation for use as a key's action. An operation that needs a record beeps
  // when there is none.
  auto op = [&rt, w](std::function<void(Runtime&)> fn, bool needRecord) {
    return frame::nativeBlock(rt, [w, fn, needRecord](Runtime& rt) {
      dbf::Table* t = frame::tableOf(rt, "funi");
      if (needRecord && (!t || t->eof())) {
        frame::beepKey(rt);
        return Value();
      }
      fn(rt);
      // The operation may leave another area selected. The window reads from funi, so that is
      // selected again before it is placed on the record reached, or on 0 at the end of the table.
      xdb::workAreas(rt).selectArea(frame::slotOf(rt, "funi"));
      frame::fwRefreshPos(rt, w, t && !t->eof() ? t->recno() : 0, false);
      return Value();
    });
  };
  // F10 depends on the mode: it calculates while viewing and opens the operations menu while
  // editing.
  if (!editing) {
    frame::setKey(w.funcKeys(), frame::newKey(key::F10, "F10        - Calcule", op(calculator, false)));
  } else {
    auto ops = [](const std::string& m, const std::string& a) { return [m, a](Runtime& rt) { opFuni(rt, m, a); }; };
    // Each Alt key, and the same command in the F10 menu.
    Value menu = Value::newArray();
    // One text serves both places. The menu takes what follows the first "- ", so "Alt V      -
    // Vizualizare functie pe interval" appears there without the key; a new help text has to
    // contain that mark.
    auto offer = [&](int code, const std::string& help, Value action) {
      frame::setKey(w.funcKeys(), frame::newKey(code, help, action));
      menu.arrayPtr()->items.push_back(
          frame::newPullCommand(str(help.substr(help.find("- ") + 2)), action, Value(), Value()));
    };
    offer(key::alt_char('V'), "Alt V      - Vizualizare functie pe interval", op(ops("V", ""), true));
    offer(key::alt_char('M'), "Alt M      - Modificare functie pe interval", op(ops("E", ""), true));
    // The second argument of opFuni tells the two kinds of adding apart: "o" begins with a copy of
    // the current interval, "r" with a fresh one.
    offer(key::alt_char('A'), "Alt A      - Adaugare functie pe interval", op(ops("A", "r"), false));
    offer(key::alt_char('C'), "Alt C      - Copiere functie pe interval", op(ops("A", "o"), true));
    offer(key::alt_char('S'), "Alt S      - Stergere functie pe interval", op(ops("D", ""), true));
    frame::setKey(w.funcKeys(),
                  frame::newKey('A', "A          - Adaugare functie pe interval", op(ops("A", "r"), false)));
    frame::setKey(w.funcKeys(), frame::newKey('a', "", op(ops("A", "r"), false)));
    frame::setKey(w.funcKeys(), frame::newKey(key::F10, frame::kOperationsMenuHelp, frame::operationsMenu(rt, menu)));
  }
  // A function without intervals leaves the table at its end, and the window is then started on 0.
  t->seek(code, false);
  frame::fwStartAt(w, t->eof() ? 0 : t->recno());
  return w;
}

void intervalsWindow(Runtime& rt, bool editing) {
  dbf::Table* c = frame::tableOf(rt, "cf");
  if (!c || !frame::tableOf(rt, "funi") || c->eof()) return;
  // Everything intervalsOf dereferences has been tested by now: both tables are open and cf is on
  // a record.
  frame::NativeScope scope(rt);
  auto& areas = xdb::workAreas(rt);
  const int area = areas.currentArea();
  frame::Window w = intervalsOf(rt, editing);
  Runtime::PrivateFrame privates(rt);
  // X_WFILE names the current window to the operations. Being private, it hides the constants' own
  // window until this function returns.
  rt.declarePrivate("X_WFILE", w.value());
  frame::popupWindow(rt, w);
  // The caller may be showing constants and needs its own area selected again.
  areas.selectArea(area);
}

// The form of a kind: a function has no value, and says what its argument is.
frame::Entity cfFor(Runtime& rt, const std::string& kind) {
  // Works on a copy; kinds with a value of their own use it as it is.
  frame::Entity e = built(rt).cf;
  if (!isFunction(kind)) return e;
  std::erase_if(e.fields, [](const frame::EntityField& f) { return f.var == "CF_VALUE"; });
  // Rows 1 to 10 across the screen: the intervals window takes the rest.
  for (auto& f : e.fields) {
    // A function's form is packed into rows 1 to 5, without the blank rows between fields that the
    // form of a constant has.
    if (f.name == "COD") f.col = 19, f.row = 1;
    if (f.name == "DENUMIRE") f.row = 2;
    if (f.name == "TLEG") f.col = 39, f.row = 3;
    if (f.name == "RVAL") f.col = 39, f.row = 5;
  }
  // Read in the order of the rows: the argument before the value.
  auto value = std::find_if(e.fields.begin(), e.fields.end(), [](const frame::EntityField& f) { return f.name == "RVAL"; });
  // Put in just before RVAL, which is still there because the removal above concerns CF_VALUE
  // alone.
  e.fields.insert(value, {"RARG", 4, 39, "Ce reprezinta argumentul ?"});
  e.formWidth = 0;
  // Starting at row 1 with a height of 10, the form ends above row 11, where intervalsOf starts
  // its window.
  e.formHeight = 10;
  e.formTop = 1;
  return e;
}

// The form of a constant being edited or added. Enter on the last field,
// Ctrl W, Tab and Shift Tab save it and leave the form once saved (a save
// refused keeps the form); a function's form stands over its intervals,
// Tab going between the two. A function just added stays open for editing
// and its first interval is asked for at once.
bool cfDialog(Runtime& rt, const frame::Entity& e, char op) {
  const bool function = isFunction(rt.state<CfState>().kind);
  bool saved = false;
  char now = op;
  // The copy has an accept that also saves. The entity's own accept runs first, since it moves
  // CF_VALUE into the buffer; a refusal from either step keeps the form open and leaves saved
  // unchanged.
  frame::Entity fe = e;
  fe.accept = [&e, &now, &saved](Runtime& rt) {
    if (e.accept && !e.accept(rt)) return false;
    // now is captured by reference. Once a function has been added it changes to 'E', so the next
    // save updates that record and does not add a second one.
    if (!(now == 'E' ? frame::entitySaveEdit(rt, e) : frame::entitySaveAdd(rt, e))) return false;
    saved = true;
    return true;
  };
  Value yes = frame::block(rt, "{|| .T.}"), no = frame::block(rt, "{|| .F.}");
  // Over the intervals, Enter and Ctrl W end the dialog; Tab goes below.
  auto formOf = [&](char o, bool over) {
    frame::Window w = frame::entityForm(rt, fe, o);
    // The same keys need opposite results in the two settings: alone, true closes the form after
    // saving; above the intervals, false ends the pair while true moves to the other window.
    const Value end = over ? no : yes;
    frame::setKey(w.exitKeys(), frame::newKey(key::Enter, "Enter      - Terminare (numai pe ultimul cimp)", end));
    frame::setKey(w.exitKeys(), frame::newKey(key::CtrlW, "Ctrl W     - Terminare", end));
    frame::setKey(w.exitKeys(), frame::newKey(key::Tab, "Tab        - Salt la fereastra de intervale", yes));
    frame::setKey(w.exitKeys(),
                  frame::newKey(key::ShiftTab, "Shift Tab  - Salt la fereastra de intervale", yes));
    return w;
  };
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("Z_DOCOPEL", str("wget"));
  int start = 1;
  // A constant of any kind being added, and a plain one being edited, use the form by itself.
  // Intervals need a saved function to belong to, so their window waits until the add has
  // succeeded.
  if (now == 'A' || !function) {
    frame::popupWindow(rt, formOf(now, false));
    if (!saved || !function) return saved;
    now = 'E';
    // Kept in step with now, because the check of COD reads X_OPER and would refuse the code just
    // saved as already existing.
    rt.setVar("X_OPER", str("E"));
    start = 2;
  }
  auto& areas = xdb::workAreas(rt);
  const int area = areas.currentArea();
  // Made after the save, since intervalsOf takes the code and the kind from the cf record, which
  // by now is the new function.
  frame::Window form = formOf('E', true), intervals = intervalsOf(rt, true);
  rt.declarePrivate("X_WFILE", intervals.value());
  if (start == 2) {
    // The first interval, asked for over the two windows.
    frame::begWindow(rt, form);
    frame::begWindow(rt, intervals);
    // Both windows are drawn first so that the interval form appears over them; the adding goes on
    // until the user leaves that form.
    opFuni(rt, "A", "r");
    frame::endWindow(rt, intervals);
    frame::endWindow(rt, form);
    areas.selectArea(area);
  }
  // A function just added starts in the second window, its intervals; one being edited starts in
  // its form.
  frame::multiWindow(rt, frame::arrayOf({form.value(), intervals.value()}), frame::Window(), start, Value());
  areas.selectArea(area);
  return saved;
}

// The view from the browse: each record in its own kind's form, PgDn and
// PgUp moving the browse itself, so that it stays on the record reached
// (a function's intervals take those keys for themselves).
void cfView(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "cf");
  if (!t || t->eof()) return;
  Runtime::PrivateFrame p(rt);
  // Set before cfFor is called, and again in the dialog for each record, because moving through
  // the browse can pass from one kind to another.
  rt.declarePrivate("CF_TIP", str(xb::trimmed(frame::fieldText(*t, "TIP"))));
  frame::Entity e = cfFor(rt, kindOf(rt));
  e.dialog = [](Runtime& rt, char, int* k) {
    dbf::Table& t = frame::entityTable(rt, cfEntity(rt));
    rt.state<CfState>().kind = xb::trimmed(frame::fieldText(t, "TIP"));
    rt.setVar("CF_TIP", str(rt.state<CfState>().kind));
    const frame::Entity f = cfFor(rt, rt.state<CfState>().kind);
    frame::entityRead(rt, f);
    frame::Window form = frame::entityForm(rt, f, 'V');
    frame::begWindow(rt, form);
    if (isFunction(rt.state<CfState>().kind)) {
      // A function waits in its intervals window and hands back no key, which is why k becomes 0;
      // other kinds wait for a key here and pass it on to the view.
      intervalsWindow(rt, false);
      *k = 0;
    } else {
      *k = frame::zInkey(rt, 0.0);
    }
    frame::endWindow(rt, form);
    return false;
  };
  frame::entityView(rt, e);
}

void cfOperation(Runtime& rt, char op, const std::string& kindIn) {
  dbf::Table* t = frame::tableOf(rt, "cf");
  // For an add the kind comes from the menu; otherwise the current record decides, whatever was
  // passed in.
  const std::string kind = op == 'A' ? kindIn : t ? xb::trimmed(frame::fieldText(*t, "TIP")) : "C";
  rt.state<CfState>().kind = kind;
  frame::Entity e = cfFor(rt, kind);
  if (op == 'E' || op == 'A') {
    // The pattern's checks, buffer and filter handling, with the form's own
    // dialog, which saves as its keys say (the pattern's save is not run).
    bool saved = false;
    // The dialog is replaced in a copy, while e keeps the entity's own behaviour for the saves
    // that cfDialog makes with it.
    frame::Entity d = e;
    d.dialog = [&e, &saved](Runtime& rt, char o, int*) {
      saved = cfDialog(rt, e, o);
      return false;
    };
    if (op == 'E')
      frame::entityEdit(rt, d);
    else
      frame::entityAdd(rt, d, false);
    dbf::Table& c = frame::entityTable(rt, e);
    // The browse is moved to the record only after a save, and only if there is a browse: the
    // operation can also run without one.
    if (frame::Window b = frame::browseWindow(rt, e); saved && b.valid())
      frame::fwRefreshPos(rt, b, c.eof() ? 0 : c.recno(), false);
    return;
  }
  if (op == 'D') {
    // The buffer has to exist before entityRead fills it and the form shows it, and it lasts until
    // the deletion is over.
    frame::EntityBuffer buffer(rt, e, 'D');
    if (!t || t->eof() || (e.access && !e.access(rt, str("D")))) return;
    frame::entityRead(rt, e);
    frame::Window w = frame::entityForm(rt, e, 'D');
    frame::begWindow(rt, w);
    std::string answer = "D";
    const bool yes = frame::askQuestion(rt, "Stergeti ? [D,N] : ", "DN", answer) && xb::upper(answer) == "D";
    frame::endWindow(rt, w);
    if (!yes) return;
    // Taken while the record is still current; the callback below uses its own copy, whatever
    // position the table has by then.
    const std::string code = frame::fieldText(*t, "COD");
    // The function's intervals go with it, under a lock of the whole table
    // taken first: a constant is never deleted without them.
    auto& areas = xdb::workAreas(rt);
    const int caller = areas.currentArea();
    dbf::Table* f = frame::tableOf(rt, "funi");
    if (!f) return;
    // filLock is given no table and works on the selected area, so funi is selected for the call
    // and the caller's area straight after it, before either outcome is acted on.
    areas.selectArea(frame::slotOf(rt, "funi"));
    const bool locked = frame::filLock(rt, Value());
    areas.selectArea(caller);
    if (!locked) return;
    // The intervals are deleted in a callback handed to the save, so both deletions form one
    // operation. A function without intervals deletes nothing there; for a plain constant the
    // search normally finds none.
    frame::entitySaveDelete(rt, e, [code](Runtime& rt) {
      dbf::Table* f = frame::tableOf(rt, "funi");
      if (f->seek(code, false))
        for (; !f->eof() && frame::fieldText(*f, "COD") == code; f->skip(1)) f->deleteRecord();
      f->commit();
    });
    // The lock is released whatever the result of the save, which is not looked at.
    f->unlockAll();
    areas.selectArea(caller);
    frame::Window b(rt.getVarOr("X_WFILE"));
    if (b.valid()) frame::fwRefreshPos(rt, b, t->eof() ? 0 : t->recno(), false);
  }
}

// CF_RECOP: the save of the constant's form for the operation under way.
bool cfRecop(Runtime& rt, char op) {
  // Follows the same order as the dialog, accept and then save; operations other than edit and add
  // save nothing and give false.
  frame::Entity e = cfFor(rt, kindOf(rt));
  if (e.accept && !e.accept(rt)) return false;
  if (op == 'E') return frame::entitySaveEdit(rt, e);
  if (op == 'A') return frame::entitySaveAdd(rt, e);
  return false;
}

}  // namespace

// Both return the runtime's shared entity; code that wants to change columns or fields has to work
// on a copy, as hlpCf does.
const frame::Entity& cfEntity(Runtime& rt) { return built(rt).cf; }
const frame::Entity& funiEntity(Runtime& rt) { return built(rt).funi; }

// Expects CfState::kind to be set already, as intervalsOf does for its window, because funiFor
// chooses the fields by it. With no function current it does nothing and still returns true. In a
// run of adds only the first interval is a copy; the following ones get the proposals of the init
// callback.
bool opFuni(Runtime& rt, const std::string& modeIn, const std::string& arg) {
  const std::string mode = xb::upper(modeIn);
  frame::Entity f = funiFor(rt);
  dbf::Table* c = frame::tableOf(rt, "cf");
  if (!c || c->eof()) return true;
  if (mode == "V") {
    frame::entityView(rt, f);
  } else if (mode == "E") {
    frame::entityEdit(rt, f);
  } else if (mode == "D") {
    frame::entityDelete(rt, f);
  } else if (mode == "A") {
    // Intervals are added one after the other until the form is left.
    bool copy = xb::lower(arg) == "o";
    while (frame::entityAdd(rt, f, copy)) copy = false;
  }
  return true;
}

// Mode "V" shows the record cf already stands on; any other mode, the empty one of CF_ALL
// included, opens the browse from the first record.
bool opCf(Runtime& rt, const std::string& modeIn) {
  const frame::Entity& e = cfEntity(rt);
  const std::string mode = xb::upper(modeIn);
  return frame::entityOpen(rt, e, [&](Runtime& rt) {
    if (mode == "V") {
      dbf::Table& t = frame::entityTable(rt, e);
      if (t.eof()) return;
      rt.state<CfState>().kind = xb::trimmed(frame::fieldText(t, "TIP"));
      Runtime::PrivateFrame p(rt);
      rt.declarePrivate("CF_TIP", str(rt.state<CfState>().kind));
      // The value field of the form shows this variable, so it is filled here with the number or
      // the text that fits the kind.
      rt.declarePrivate("CF_VALUE", rt.state<CfState>().kind == "C"
                                        ? xdb::fieldValue(t, size_t(t.fieldIndex("VALOARE")))
                                        : str(frame::fieldText(t, "VALCOD")));
      if (!isFunction(rt.state<CfState>().kind)) {
        frame::entityView(rt, e);
        return;
      }
      // A function: its form over its intervals, where F10 calculates.
      const frame::Entity f = cfFor(rt, rt.state<CfState>().kind);
      // The buffer comes before the read that fills it and stays until both windows are closed.
      frame::EntityBuffer buffer(rt, f, 'V');
      frame::entityRead(rt, f);
      frame::Window form = frame::entityForm(rt, f, 'V');
      frame::begWindow(rt, form);
      intervalsWindow(rt, false);
      frame::endWindow(rt, form);
      return;
    }
    frame::entityTable(rt, e).goTop();
    frame::entityBrowse(rt, e);
  });
}

bool hlpCf(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  frame::Entity e = cfEntity(rt);
  // The list on the right is complete before the assignment takes place, so the Tip column can be
  // taken from the old columns while they are being replaced.
  e.columns = {
      {"    Cod     ", "COD", "", "", frame::Match::Begins, 1},
      {"                    Denumire                      ", "LEFT(DENUMIRE, 50)", "", "", frame::Match::Contains},
      e.columns[2]};
  frame::PickList p = frame::entityPickList(rt, e, top, left, bottom, enterMode);
  p.columns[2].f1 = e.columns[2].f1;  // the kinds, as in the browse
  p.title = "Constante si functii";
  p.position = [](dbf::Table& t) { t.goTop(); };
  // Lets the user look at a constant, or a function with its intervals, without leaving the list.
  p.keys.push_back(
      {key::alt_char('V'), "Alt V      - Vizualizare constanta/functie", [](Runtime& rt) { opCf(rt, "V"); }});
  if (enterMode.isNil()) {
    // Inside a formula the code goes in at the cursor, nothing cleared.
    p.typeChoice = false;
    // The trimmed code is sent as keys, so it arrives in the text being edited as if typed there.
    p.chosen = [&rt](dbf::Table& t) {
      services::putKeys(rt, frame::arrayOf({str(xb::trimmed(frame::fieldText(t, "COD")))}));
    };
  }
  return frame::pickFrom(rt, p);
}

// Binds the names scripts use to the functions above, turning arguments passed by reference into
// their output parameters.
void registerConstants(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("COFCT", [](Runtime& rt, xb::Args& a) {
    std::string err;
    // Given a fourth argument by reference, the error is stored there; otherwise report shows or
    // collects it. The variable is left alone on success, so a script has to clear it beforehand.
    const bool store = a.isRef(3);
    Value v = coFct(rt, a[0], a[1], a[2], store ? &err : nullptr);
    if (store && !err.empty()) a.set(3, str(err));
    return v;
  });
  reg("CODICT", [](Runtime& rt, xb::Args& a) {
    std::string name, err;
    const bool store = a.isRef(2);
    Value v = coDict(rt, a[0], &name, store ? &err : nullptr);
    // The name is written back after every call and is empty when no term was found, unlike the
    // error, which is stored only when there is one.
    a.set(1, str(name));
    if (store && !err.empty()) a.set(2, str(err));
    return v;
  });
  reg("FUNI_DIRCALC", [](Runtime& rt, xb::Args& a) {
    double v = 0;
    std::string msg;
    const bool ok = funiDirCalc(rt, a[0], a.str(1), a[2], &v, &msg);
    // Value and message are both written back each time: on failure the value is 0, on success the
    // message is empty.
    a.set(3, num(v));
    a.set(4, str(msg));
    return Value::logical(ok);
  });
  reg("FUNI_INVCALC", [](Runtime& rt, xb::Args& a) {
    double diff = 0, arg = 0;
    std::string msg;
    const bool ok = funiInvCalc(rt, a[0], a[1], &diff, &arg, &msg);
    // The difference comes before the argument here, as in funiInvCalc.
    a.set(2, num(diff));
    a.set(3, num(arg));
    a.set(4, str(msg));
    return Value::logical(ok);
  });
  reg("CALC_FLD", [](Runtime& rt, xb::Args& a) { return str(calcFld(rt, a[0])); });
  // cfNume knows capital letters alone, so the script's letter is raised first.
  reg("CF_NUME", [](Runtime&, xb::Args& a) { return str(cfNume(xb::upper(a.str(0)))); });
  reg("CF_FUNI_PICT", [](Runtime& rt, xb::Args& a) {
    // Without an area there is no field to describe, and an empty picture is returned.
    if (!a.has(0)) return str("");
    return str(cfFuniPict(rt, int(a.integer(0)), a.str(1), a.str(2)));
  });
  auto vf = [](const char* alias) {
    return [alias](Runtime& rt, xb::Args& a) {
      frame::Entity e = std::string(alias) == "cf" ? cfEntity(rt) : funiEntity(rt);
      // A search needs the table open; if it is not, the result is false and the script's other
      // arguments stay as they were.
      if (frame::slotOf(rt, alias) <= 0 || !frame::areaOf(rt, alias))
        return Value::logical(false);
      int version = 0;
      const bool found = frame::entitySeek(rt, e, a.str(0), nullptr, &version);
      a.set(1, str(""));
      // Receives what entitySeek reports, or the initial 0 if it sets nothing.
      a.set(2, num(version));
      return Value::logical(found);
    };
  };
  reg("VF_CF", vf("cf"));
  reg("VF_FUNI", vf("funi"));
  reg("HLP_CF", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpCf(rt, a[0], a[1], a[2], a[3])); });
  reg("OP_CF", [](Runtime& rt, xb::Args& a) { return Value::logical(opCf(rt, a.str(0))); });
  reg("OP_FUNI", [](Runtime& rt, xb::Args& a) { return Value::logical(opFuni(rt, a.str(0), a.str(1))); });
  reg("CF_ALL", [](Runtime& rt, xb::Args&) { return Value::logical(opCf(rt, "")); });
  // The forms of the operation under way (X_OPER), and the save of the constant's form.
  auto operation = [](Runtime& rt) {
    // A blank or missing X_OPER counts as viewing; of a longer text the first letter decides.
    const std::string op = xb::upper(xb::trimmed(rt.getVarOr("X_OPER")));
    return op.empty() ? 'V' : op[0];
  };
  // In edit and add the form's keys save the record, as in the window.
  reg("CF_GETS", [operation](Runtime& rt, xb::Args&) {
    const char op = operation(rt);
    // Brings the shared state in line with CF_TIP, because cfDialog takes the kind from the state
    // and the form takes it from the variable.
    rt.state<CfState>().kind = kindOf(rt);
    const frame::Entity e = cfFor(rt, kindOf(rt));
    if (op == 'E' || op == 'A') return Value::logical(cfDialog(rt, e, op));
    return Value::logical(frame::runEntityForm(rt, e, op));
  });
  reg("FUNI_GETS", [operation](Runtime& rt, xb::Args&) {
    return Value::logical(frame::runEntityForm(rt, funiFor(rt), operation(rt)));
  });
  reg("CF_RECOP", [operation](Runtime& rt, xb::Args&) { return Value::logical(cfRecop(rt, operation(rt))); });
  // The intervals window and the calculator of the current function (inside the constants window).
  reg("FUNI_WFILE", [](Runtime& rt, xb::Args& a) {
    // Tested here so that the script learns from a false result that no window was shown;
    // intervalsWindow itself would return without a word.
    dbf::Table* c = frame::tableOf(rt, "cf");
    if (!c || c->eof() || !frame::tableOf(rt, "funi")) return Value::logical(false);
    intervalsWindow(rt, a.logical(0));
    return Value::logical(true);
  });
  reg("FUNI_CALC", [](Runtime& rt, xb::Args&) {
    // calculator tests cf alone, so the current record and the presence of funi, whose pictures it
    // uses, are checked before the call.
    dbf::Table* c = frame::tableOf(rt, "cf");
    if (!c || c->eof() || !frame::tableOf(rt, "funi")) return Value::logical(false);
    calculator(rt);
    return Value::logical(true);
  });
}

}  // namespace partners
