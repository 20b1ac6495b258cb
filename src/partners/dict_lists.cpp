// The dictionary's open routine, the term pick list of one rubric and the
// list of rubrics, and the names scripts call them by.
#include <algorithm>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "partners/dict.h"
#include "partners/fields.h"
#include "services/ui.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/convert.h"

namespace partners {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

// Runs the dictionary's lists and operations for scripts and form fields. A call enters through a
// registered name and, unless it is the term list or the rubric list, goes through opDict, which
// opens the table, sets the application's filter and hands over to the entity routines. The two
// lists open the table through DictScope, show a popup window and pass the choice back as
// keystrokes queued for the calling field. The operation keys inside the term list run the same
// entity routines with the pick flag raised. The table must be open before dict() is called,
// because that helper dereferences the work area unchecked.
void setDictFromPick(Runtime& rt, bool on);
bool dictAddRubric(Runtime& rt);

namespace {

// Width to which helpDict pads a rubric, so that a term appended to it starts at the same place in
// the search key as in the index: "Moneda" becomes 6 letters and 6 blanks, then the term.
constexpr size_t kRubric = 12;

// Also makes the dictionary's work area the current one. Callers use it again after a popup or an
// operation for that reason, since those may have left another area selected. The table must
// already be open.
dbf::Table& dict(Runtime& rt) {
  auto& areas = xdb::workAreas(rt);
  areas.selectArea(frame::slotOf(rt, "dict"));
  return *areas.current()->table;
}

// The dictionary opened for one of its lists: when the list ends its
// actions are released and the caller's tables and work area come back.
struct DictScope {
  // Members are destroyed in reverse order: the native blocks are released first, then the tables
  // go back to the caller.
  frame::OpenTables tables;
  frame::NativeScope natives;
  dbf::Table* table = nullptr;  // null when the dictionary cannot be opened
  uint32_t rec = 0;             // its record before the list
  // Leaves table null when the dictionary is not catalogued or cannot be opened, so a caller must
  // test it before anything else. The record number is taken before the list moves, to have a
  // place to return to when nothing is chosen.
  explicit DictScope(Runtime& rt) : tables(rt), natives(rt) {
    if (frame::slotOf(rt, "dict") <= 0 || !tables.use("dict", "S")) return;
    table = &dict(rt);
    rec = table->recno();
  }
};

// Holds the pick flag up while one operation runs; the destructor lowers it on each way out,
// exceptions included.
struct PickFlag {
  Runtime& rt;
  explicit PickFlag(Runtime& r) : rt(r) { setDictFromPick(rt, true); }
  ~PickFlag() { setDictFromPick(rt, false); }
};

// The value the calling field holds.
std::string callerValue(Runtime& rt) {
  // The text is returned with its blanks. No active field, or one that does not hold a string,
  // gives an empty text.
  if (con::GetPtr g = con::readState(rt).active) {
    Value v = g->varGet();
    if (v.isString()) return v.asString();
  }
  return "";
}

// Wraps an operation as a key block. The window and the function are captured by value because the
// block runs after this call has returned. After the operation the dictionary is selected again
// and the window is told the record now current, or 0 at the end of the table.
Value keyAction(Runtime& rt, const frame::Window& w, const std::function<void(Runtime&)>& fn) {
  return frame::nativeBlock(rt, [w, fn](Runtime& rt) {
    fn(rt);
    dbf::Table& t = dict(rt);
    frame::fwRefreshPos(rt, w, t.eof() ? 0 : t.recno(), false);
    return Value();
  });
}

// Gives each operation two ways in, its Alt key and an item of the F10 menu, both running the same
// guarded action. The rubric serves only the warning shown when the list is empty; what is the
// noun put after each label. The actions hold a reference to the entity, so it has to outlive the
// window.
void addOperationKeys(Runtime& rt, const frame::Window& w, const std::string& what, const std::string& rubric) {
  const frame::Entity& e = dictEntity(rt);
  auto empty = [](Runtime& rt) { return dict(rt).eof(); };
  struct Op {
    char letter;
    const char* label;
    std::function<void(Runtime&)> run;
    bool needsRecord;
  };
  std::vector<Op> ops = {
      {'V', "Alt V      - Vizualizare ", [&e](Runtime& rt) { frame::entityView(rt, e); }, true},
      {'M', "Alt M      - Modificare  ", [&e](Runtime& rt) { frame::entityEdit(rt, e); }, true},
      {'A', "Alt A      - Adaugare ", [&e](Runtime& rt) { frame::entityAdd(rt, e, false); }, true},
      {'C', "Alt C      - Copiere ", [&e](Runtime& rt) { frame::entityAdd(rt, e, true); }, true},
      {'S', "Alt S      - Stergere    ", [&e](Runtime& rt) { frame::entityDelete(rt, e); }, true},
  };
  Value menu = Value::newArray();
  // A new term takes its rubric's width and kind from a term of it: an empty
  // rubric has none to give, and is made through the dictionary's rubric add.
  const std::string noTerms = xb::trimmed(rubric) +
                              " fara termeni: se adauga din Dictionar, Adaugare - Rubrica !";
  for (auto& op : ops) {
    // The function and the flag are copied out of the loop variable, because ops is gone by the
    // time a key is pressed.
    auto run = op.run;
    const bool adds = op.letter == 'A' || op.letter == 'C';
    // The test for an empty list is made when the key is pressed, not when the window is built,
    // since an earlier operation may have removed or added terms. With no record the user hears a
    // beep, and for the two adds also reads why they are refused.
    auto guarded = [run, empty, adds, noTerms](Runtime& rt) {
      if (empty(rt)) {
        frame::beepKey(rt);
        if (adds) frame::showWarning(rt, noTerms, 0);
        return;
      }
      PickFlag flag(rt);
      run(rt);
    };
    frame::setKey(w.funcKeys(),
                  frame::newKey(key::alt_char(op.letter), std::string(op.label) + what, keyAction(rt, w, guarded)));
    // The key part of each label is 13 characters long, so "Alt M      - Modificare  " leaves
    // "Modificare", and the menu item reads "Modificare termen". A new label must keep that width
    // or the menu text is cut in the wrong place.
    std::string name = std::string(op.label).substr(13);
    menu.arrayPtr()->items.push_back(frame::newPullCommand(str(std::string(xb::rtrim(name)) + " " + what),
                                                           keyAction(rt, w, guarded), Value(), Value()));
  }
  // Set after the loop, when the menu holds its items.
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, frame::kOperationsMenuHelp, frame::operationsMenu(rt, menu)));
}

}  // namespace

// Finds the rubric, puts the cursor on the term already in the field, shows the list and queues
// the chosen term as keystrokes. The result is true only when a term was chosen; a call without an
// enter block can only look.
bool helpDict(Runtime& rt, const Value& arg) {
  auto at = [&](size_t i) { return frame::element(arg, i); };
  const std::string rubric = frame::padded(at(5).isString() ? at(5).asString() : "", kRubric);
  DictScope open(rt);
  if (!open.table) return false;
  frame::OpenTables& tables = open.tables;
  dbf::Table& t = *open.table;
  const uint32_t rec = open.rec;
  std::string term = at(6).isString() ? at(6).asString() : "";
  // Without a term in the arguments the list starts from what the calling field holds.
  if (xb::alltrim(term).empty()) term = callerValue(rt);
  int lung = 30;
  // The first term of the rubric gives the width for the whole list. It is held between 1 and 30,
  // so a LUNG of 0 shows one character; a missing field or an unknown rubric gives 30.
  if (t.seek(rubric, false)) {
    int f = t.fieldIndex("LUNG");
    lung = std::clamp(f >= 0 ? int(t.getNumber(size_t(f))) : 30, 1, 30);
  }
  // A soft seek lets a partly typed term land on the nearest following one. When it fails, the
  // cursor goes to the rubric's first term.
  if (!xb::alltrim(term).empty() && !t.seek(rubric + std::string(xb::rtrim(term)), true)) t.seek(rubric, false);
  // The soft seek can run past the last term into the next rubric or to the end of the table; this
  // brings the cursor back to the rubric asked for.
  if (t.eof() || frame::fieldText(t, "RUB") != rubric) t.seek(rubric, false);
  const std::string head(xb::alltrim(rubric));
  // The column must also hold its heading: a rubric "Tip firma" with terms of 3 characters takes
  // 9.
  const int termWidth = std::max(lung, int(head.size()));
  con::Console& c = frame::console(rt);
  const int denLen = [&] {
    int f = t.fieldIndex("DEN");
    return f >= 0 ? int(t.field(size_t(f)).length) : 30;
  }();
  // The name takes its field's length or what the screen leaves, but no less than 8. With 80
  // columns, a term width of 30 and a 30 character DEN, 40 are left and 30 are used; with 40
  // columns nothing is left and 8 are used.
  const int denWidth = std::max(8, std::min(denLen, c.maxcol() + 1 - termWidth - 4 - 4 - 2));
  // The first column's test, preset with the rubric, is what keeps the other rubrics out of the
  // list. Terms and names are raised to upper case before they are compared, so a filter text must
  // be in upper case to match; a term matches from its beginning, a name anywhere. The widths are
  // written into the block text because the blocks are made from source.
  Value cols = frame::arrayOf(
      {frame::newFColumn(rt, str("RUB"), frame::block(rt, "{|| RUB}"), str(""), str("N"),
                         frame::block(rt, "{|v, f| LEFT(v, LEN(f)) == f}"), str(rubric), num(1), Value(), Value()),
       frame::newFColumn(rt, str(xb::padCentre(head, size_t(std::max(0, termWidth)))),
                         frame::block(rt, "{|| LEFT(TERM, " + std::to_string(termWidth) + ")}"), str(""), str(""),
                         frame::block(rt, "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"), str(""), Value(), Value(), Value()),
       frame::newFColumn(rt, str(frame::padded("Denumire", denWidth)),
                         frame::block(rt, "{|| LEFT(DEN, " + std::to_string(denWidth) + ")}"), str(""), str(""),
                         frame::block(rt, "{|v, f| f $ UPPER(v)}"), str(""), Value(), Value(), Value()),
       frame::newFColumn(rt, str("Ord"), frame::block(rt, "{|| ORD}"), str(""), str(""),
                         frame::block(rt, "{|v, f| LEFT(UPPER(v), LEN(f)) == f}"), str(""), Value(), Value(),
                         Value())});
  Value sel = frame::arrayOf({num(frame::slotOf(rt, "dict")), num(2), num(1), Value()});
  const Value top = at(1).isNumber() ? at(1) : num(5);
  const Value bottom = at(3).isNumber() ? at(3) : num(19);
  frame::Window w = frame::newFileWindow(rt, str("O"), top, at(2).isNumber() ? at(2) : Value(), bottom, Value(),
                                         str(head), str("HELP"), cols, sel);
  // At the end of the table the window is given 0 in place of a record number.
  frame::fwStartAt(w, t.eof() ? 0 : t.recno());
  // A form field's caller may give its enter mode as .T. instead of a block:
  // the term is then typed with its Enter.
  const Value given = at(4);
  const Value enter = given.isLogical() && given.asBool() ? frame::block(rt, "{|t| TRIM(t) + CHR(13)}") : given;
  // Enter closes the list only when there is a block to turn the term into keystrokes; otherwise
  // Esc is the one exit key set here.
  if (enter.isBlock())
    frame::setKey(w.exitKeys(),
                  frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  addOperationKeys(rt, w, "termen", rubric);
  Value r = frame::popupWindow(rt, w);
  // The operation keys may have changed the area or the record, so the table is selected afresh
  // before the choice is judged.
  dbf::Table& tt = dict(rt);
  const bool chosen = enter.isBlock() && r.isLogical() && r.asBool() && !tt.eof();
  if (chosen) {
    int f = tt.fieldIndex("LUNG");
    // The width is read again from the chosen record, because a term may have been edited or added
    // while the list was open. With LUNG 3 the field text is cut to its first 3 characters before
    // the block gets it.
    const int l = std::clamp(f >= 0 ? int(tt.getNumber(size_t(f))) : 30, 1, 30);
    Value typed = rt.evalBlock(enter, {str(frame::fieldText(tt, "TERM").substr(0, size_t(l)))});
    Value keys = Value::newArray();
    // The clearing key goes in ahead of the term, so that the old contents are erased before the
    // new ones are typed.
    if (frame::element(arg, 7).isLogical() && frame::element(arg, 7).asBool())
      keys.arrayPtr()->items.push_back(num(key::ClearField));
    if (typed.isString()) keys.arrayPtr()->items.push_back(typed);
    services::putKeys(rt, keys);
    // Must come before the close: it asks for the dictionary to stay on the chosen term when the
    // tables are given back.
    tables.leaveOn("dict", tt.recno());
  } else {
    tt.goTo(rec);
  }
  tables.close();
  return chosen;
}

// Collects one row for each rubric by walking the table, then shows the rows as a list in memory.
// Only neighbouring records are compared, so the table's order must keep the terms of a rubric
// together.
bool hlpDictR(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
              const Value& filter) {
  DictScope open(rt);
  if (!open.table) return false;
  dbf::Table& t = *open.table;
  const uint32_t rec = open.rec;
  struct Row {
    std::string rub;
    int lung;
    bool upper;
  };
  // Shared between this function and the column and key blocks, which hold their own reference to
  // the rows.
  auto rows = std::make_shared<std::vector<Row>>();
  std::string last = "\x01";
  for (t.goTop(); !t.eof(); t.skip(1)) {
    const std::string rub = frame::fieldText(t, "RUB");
    if (rub == last && !rows->empty()) continue;
    // The filter is evaluated on the current term and last changes only when a term passes. A
    // rubric is therefore listed as soon as one of its terms passes, and that term supplies the
    // width and the kind.
    if (filter.isBlock()) {
      Value ok = rt.evalBlock(filter);
      if (!(ok.isLogical() && ok.asBool())) continue;
    }
    if (!rows->empty() && rows->back().rub == rub) continue;
    last = rub;
    int f = t.fieldIndex("LUNG"), u = t.fieldIndex("UPPER");
    rows->push_back({rub, f >= 0 ? int(t.getNumber(size_t(f))) : 0, u >= 0 && t.getLogical(size_t(u))});
  }
  t.goTo(rec);
  auto cell = [&](const char* heading, std::function<std::string(const Row&)> fn) {
    return frame::newLColumn(
        rt, str(heading),
        frame::nativeBlock(rt,
                           [rows, fn](Runtime&, xb::Args& a) {
                             // List positions count from 1 and the vector from 0. An empty list
                             // asks for position 0, which yields an empty text.
                             const int64_t i = a.integer(0);
                             return str(i >= 1 && size_t(i) <= rows->size() ? fn((*rows)[size_t(i - 1)]) : "");
                           }),
        Value());
  };
  Value cols =
      frame::arrayOf({cell("   Rubrica  ", [](const Row& r) { return r.rub; }),
                      cell("Latime",
                           [](const Row& r) {
                             char b[16];
                             // Right-aligned under the six letters of the heading: a width of 10
                             // becomes four blanks and "10".
                             std::snprintf(b, sizeof b, "%6d", r.lung);
                             return std::string(b);
                           }),
                      cell("Cod/Text", [](const Row& r) { return std::string(r.upper ? "Cod     " : "Text    "); })});
  Value sel = frame::arrayOf({num(rows->empty() ? 0 : 1), num(1), num(double(rows->size()))});
  frame::Window w = frame::newListWindow(rt, str(""), top.isNumber() ? top : num(6), left, bottom, str("Rubrici"),
                                         str("HELP"), cols, sel);
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  const int lt = left.isNumber() ? int(left.asInt()) : 20, tp = top.isNumber() ? int(top.asInt()) : 6;
  // Opens the terms of the rubric under the cursor 3 rows lower and 14 columns further right, so a
  // list at 6, 20 gives one at 9, 34. No enter block is passed, so nothing is typed into the
  // calling field from there.
  Value viewTerms = frame::nativeBlock(rt, [rows, w, lt, tp](Runtime& rt) {
    const int i = w.current();
    if (i < 1 || size_t(i) > rows->size()) return Value();
    helpDict(rt, frame::arrayOf({num(tp + 3), num(lt + 14), Value(), Value(), str((*rows)[size_t(i - 1)].rub)}));
    return Value();
  });
  frame::setKey(w.funcKeys(), frame::newKey(key::alt_char('V'), "Alt V      - Vizualizare termeni", viewTerms));
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, frame::kOperationsMenuHelp,
                                            frame::operationsMenu(
                                                rt, frame::arrayOf({frame::newPullCommand(
                                                        str("Vizualizare termeni"), viewTerms, Value(), Value())}))));
  Value r = frame::popupWindow(rt, w);
  const int i = w.current();
  const bool chosen = r.isLogical() && r.asBool() && i >= 1 && size_t(i) <= rows->size();
  if (chosen) {
    Value keys = frame::arrayOf({num(key::ClearField), str((*rows)[size_t(i - 1)].rub)});
    // With CONFIRM on, a filled field still waits for Enter, so one is queued unless the caller
    // passed .F. With CONFIRM off a filled field is left by itself, and an extra Enter would act
    // on the next one.
    if (!(enterMode.isLogical() && !enterMode.asBool()) && rt.settings.confirm)
      keys.arrayPtr()->items.push_back(num(key::Enter));
    services::putKeys(rt, keys);
  }
  open.tables.close();
  return chosen;
}

// Mode "H" alone uses arg and returns whether a term was chosen. The other modes return true even
// when the dictionary is missing, cannot be opened or is refused to the user, so true does not
// mean that something was changed.
bool opDict(Runtime& rt, const std::string& modeIn, const Value& arg, const std::string& copy) {
  const std::string mode = xb::upper(xb::trimmed(modeIn));
  if (mode == "H") return helpDict(rt, arg);
  if (frame::slotOf(rt, "dict") <= 0) return true;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  frame::OpenTables tables(rt);
  Runtime::PrivateFrame privates(rt);
  // The private variable lasts until the frame object goes out of scope, so the entity routines
  // below run with it set.
  rt.declarePrivate("Z_DOCUTIL", str("dict"));
  if (!tables.use("dict", "S")) {
    areas.selectArea(caller);
    return true;
  }
  const frame::Entity& e = dictEntity(rt);
  dbf::Table& t = dict(rt);
  if (e.access && !e.access(rt, Value())) return true;
  frame::NativeScope scope(rt);
  // One-term operations see only undeleted terms whose TIP contains this application's code. The
  // browse, called with an empty mode, gets no such filter and starts from the first term.
  if (!mode.empty()) {
    xdb::Area& a = *frame::areaOf(rt, "dict");
    const std::string f = "'" + applCode(rt) + "' $ TIP .AND. !DELETED()";
    areas.setFilter(a, frame::block(rt, "{|| " + f + "}"), f);
  }
  if (mode == "V") {
    frame::entityView(rt, e);
  } else if (mode == "E") {
    frame::entityEdit(rt, e);
  } else if (mode == "D") {
    frame::entityDelete(rt, e);
  } else if (mode == "A") {
    // After a successful add the dictionary is left on the new term, so that the caller finds it
    // there. A copy text of "o", in either case, starts from the current term.
    if (frame::entityAdd(rt, e, xb::lower(copy) == "o")) tables.leaveOn("dict", t.recno());
  } else {
    t.goTop();
    frame::entityBrowse(rt, e);
  }
  return true;
}

// Arguments reach the functions by position, so the indexes below are part of what scripts rely
// on: DICT_ADD, for instance, reads the copy mark from its second argument.
void registerDictionary(Runtime& rt) {
  rt.registerFunction("VF_DICT", frame::lookupRoutine(vfDict));
  rt.registerFunction("OP_DICT",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(opDict(rt, a.str(0), a[1], a.str(2))); });
  rt.registerFunction("HELP_DICT", [](Runtime& rt, xb::Args& a) { return Value::logical(helpDict(rt, a[0])); });
  rt.registerFunction(
      "HLP_DICTR", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpDictR(rt, a[0], a[1], a[2], a[3], a[4])); });
  rt.registerFunction("DICT_ADDR", [](Runtime& rt, xb::Args&) { return Value::logical(dictAddRubric(rt)); });
  rt.registerFunction("DICT_PRINT", [](Runtime& rt, xb::Args&) {
    dictEntity(rt).print(rt);
    return Value::logical(true);
  });
  rt.registerFunction("DICT_ALL", [](Runtime& rt, xb::Args&) { return Value::logical(opDict(rt, "", Value(), "")); });
  rt.registerFunction("DICT_NDEN", [](Runtime& rt, xb::Args&) { return Value::logical(dictNden(rt)); });
  rt.registerFunction("DICT_LDEN", [](Runtime& rt, xb::Args&) { return num(dictLden(rt)); });
  // The record routines on the buffer of the operation under way; the form
  // is the rubric's for a mode holding "R".
  frame::registerEntityRoutines(rt, "DICT", dictEntity, false);
  rt.registerFunction("DICT_GETS", [](Runtime& rt, xb::Args& a) {
    const bool rubric = xb::upper(a.str(0)).find('R') != std::string::npos;
    const Value op = rt.getVarOr("X_OPER");
    // Without an operation under way the form opens for viewing.
    const char letter = op.isString() && !op.asString().empty() ? op.asString()[0] : 'V';
    return Value::logical(frame::runEntityForm(rt, rubric ? dictRubricEntity(rt) : dictEntity(rt), letter));
  });
  // The defaults of a new rubric, and of a new term (lCopy: a copied one).
  rt.registerFunction("DICT_INITR", [](Runtime& rt, xb::Args&) {
    const frame::Entity& r = dictRubricEntity(rt);
    if (r.init) r.init(rt, false);
    return Value();
  });
  rt.registerFunction("DICT_INITT", [](Runtime& rt, xb::Args& a) {
    const frame::Entity& e = dictEntity(rt);
    if (e.init) e.init(rt, a.logical(0));
    return Value();
  });

  // The one-record operations on the dictionary's current term.
  auto op = [](const char* name, std::function<bool(Runtime&, xb::Args&)> fn) {
    return std::make_pair(std::string(name), std::move(fn));
  };
  for (auto& [name, fn] : {
           op("DICT_VIEW", [](Runtime&rt, xb::Args&) { return opDict(rt, "V", Value(), ""); }),
           op("DICT_EDIT", [](Runtime&rt, xb::Args&) { return opDict(rt, "E", Value(), ""); }),
           op("DICT_ADD", [](Runtime&rt, xb::Args&a) { return opDict(rt, "A", Value(), a.str(1)); }),
           op("DICT_DELETE", [](Runtime&rt, xb::Args&) { return opDict(rt, "D", Value(), ""); }),
           op("X_F10OP",
              [](Runtime&rt, xb::Args&a) {
                // The menu letter "O" stands for an add that copies, so it becomes mode "A" with
                // the mark "o"; other letters pass through as modes.
                const std::string l = xb::upper(a.str(0));
                return opDict(rt, l == "O" ? "A" : l, Value(), l == "O" ? "o" : "");
              }),
       }) {
    // The list belongs to the loop, while the registered function stays behind, so it needs a copy
    // of its own.
    auto f = fn;
    rt.registerFunction(name, [f](Runtime& rt, xb::Args& a) { return Value::logical(f(rt, a)); });
  }
}

}  // namespace partners
