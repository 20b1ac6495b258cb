// The forms of a user file: a record window's fields laid out in two
// columns, and view, edit, add and delete of one record, each update under
// the record version with its log entry, in the journal transaction
// "JUR_" + application code when the window has an update hook.
#include <memory>
#include <optional>

#include "console/getfield.h"
#include "console/keys.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/filterlift.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/memowin.h"
#include "partners/stockplaces.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "shell/mainproc.h"
#include "userfiles/descriptors.h"
#include "userfiles/fielddesc.h"
#include "userfiles/formulas.h"
#include "userfiles/salbuf.h"
#include "userfiles/salcalc.h"
#include "userfiles/salrec.h"
#include "userfiles/salhlp.h"
#include "userfiles/salscr.h"
#include "userfiles/lookups.h"
#include "userfiles/sallib.h"
#include "partners/dict.h"
#include "userfiles/slots.h"
#include "userfiles/salutil.h"
#include "userfiles/tfldefs.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Any letter other than E and A falls through to the deletion wording.
std::string abandonWord(char op) {
  return op == 'E' ? "MODIFICARE ABANDONATA" : op == 'A' ? "ADAUGARE ABANDONATA" : "STERGERE ABANDONATA";
}

// A missing or non-text Z_APPLCODE leaves the bare name "JUR_". The code is trimmed, so a
// blank-padded "AB  " gives "JUR_AB".
std::string journalName(Runtime& rt) {
  const Value appl = rt.getVarOr("Z_APPLCODE");
  return "JUR_" + std::string(appl.isString() ? xb::alltrim(appl.asString()) : "");
}

// The first open memo field the window flags.
Value memoOf(Runtime& rt, int n) {
  // A blank flag means that window n does not show the field. Callers read NIL as "this window has
  // no memo", so a window has at most one memo, the first in field order.
  for (const Value& d : frame::itemsOf(fieldList(rt)))
    if (descOpen(d) && descKind(d) == "M" && descFlag(d, fieldDesc::RecordWindows, n) != ' ') return d;
  return Value();
}

// Whether the current record belongs to the window. A window without a condition admits every
// record; at end of file, or when the condition names a field the table lacks, the answer is no.
// It reads the table itself and not the buffer variables, so the scans in salView and nextInGroup
// can call it on each record without a salRead.
bool conditionHolds(Runtime& rt, const TflDef& def) {
  if (!def.conditional()) return true;
  dbf::Table* t = fileTable(rt);
  if (!t || t->eof()) return false;
  const int f = t->fieldIndex(cmpsFld(xb::upper(xb::trimmed(def.filc))));
  if (f < 0) return false;
  Value want = bldCb(rt, def.filv);
  // A text that does not compile to a block leaves want NIL, which the last line turns into "no".
  // Types are compared before the values, so a number is not matched against text.
  want = want.isBlock() ? rt.evalBlock(want) : Value();
  const Value have = xdb::fieldValue(*t, size_t(f));
  return !want.isNil() && have.type() == want.type() && xb::opEqual(rt, have, want);
}

std::string genderedMissing(const std::string& record);

// The user file of the VAT periods, which a field coded file code + "00"
// names (in that file itself the field is the period being entered).
constexpr const char* kPeriods = "L_";
// For a file coded AB, the field AB00 names a period unless its reference kind is N, which leaves
// it to the ordinary reference rules.
bool namesPeriod(const std::string& code, const std::string& file, const std::string& refKind) {
  return code == file + "00" && refKind != "N" && file != kPeriods;
}

// The own check of an input, by the kind of its field.
std::function<bool(Runtime&, const Value&)> ownCheck(Runtime& rt, const Value& d) {
  // Gives an empty function when the field has no check of its own, which makeInput takes as
  // accepted. The order of the tests is the rule: reserved codes first, then dates, catalogue
  // references and dictionary rubrics. inputHelp tests the reserved codes in the same way, so a
  // change here usually needs its match there.
  const std::string kind = descKind(d), code = descCode(d), file = selectedCode(rt);
  const std::string refKind = descText(d, fieldDesc::RefKind);
  const std::string ref(xb::alltrim(descText(d, fieldDesc::RefName)));
  // Fields "03" and "05" go unchecked unless their reference kind is N; with N they go on to the
  // checks by kind below.
  if ((code == file + "03" || code == file + "05") && refKind != "N") return {};
  // The reserved codes come before the kinds: "00" names a record of the
  // user file L_ (never found without its slot), "04" a section. In L_ itself
  // "00" is the period being entered, not a reference to one.
  if (namesPeriod(code, file, refKind))
    return [](Runtime& rt, const Value& v) {
      // The slot is looked up at each check, not when the form is built. Without one every value
      // is refused, a blank one included, under the default word: "Perioada inexistenta !".
      const int n = salFindex(rt, kPeriods);
      if (n > 0 && vfSalKeep(rt, kPeriods, v, selectedSlot(rt))) return true;
      return frame::refuseField(rt, genderedMissing(n > 0 ? recordTitle(rt, n) : "Perioada"));
    };
  if (code == file + "04" && refKind != "N")
    return [](Runtime& rt, const Value& v) {
      // Without a sections catalogue there is nothing to check the code against.
      if (!v.isString() || xb::alltrim(v.asString()).empty() || frame::slotOf(rt, "sect") <= 0) return true;
      return partners::vfSect(rt, v.asString()) || frame::refuseField(rt, "Sectie INEXISTENTA !");
    };
  if (kind == "D") return [](Runtime& rt, const Value& v) { return frame::valDate(rt, v); };
  if ((kind == "C" || kind == "T") && refKind == "N" && !ref.empty()) {
    const std::string alias = xb::lower(ref);
    // The width travels with the alias because checkReference picks the firm check by it: 15 wide
    // means the fiscal code.
    const int width = descWidth(d);
    return [alias, width](Runtime& rt, const Value& v) { return checkReference(rt, alias, v, width); };
  }
  // A field wider than the rubric's codes holds more than one of them: not checked.
  if ((kind == "C" || kind == "T") && refKind == "D" && !ref.empty() && descWidth(d) <= rubricCodeLength(rt, ref)) {
    // The rubric is captured by copy, as the check runs long after this function has returned.
    return [ref](Runtime& rt, const Value& v) {
      if (!v.isString() || xb::alltrim(v.asString()).empty()) return true;
      return checkDictionary(rt, ref, v) || frame::refuseField(rt, "Termen INEXISTENT !");
    };
  }
  return {};
}

// Builds one input of the form. The field's code is written into the source of a get/set block:
// for AB01 it reads {|x| IIF(x == NIL, AB01, AB01 := x)}, so a call with NIL reads the variable
// and a call with a value assigns it. The input thus edits the buffer variable, and the table
// changes only in salSave.
con::GetPtr makeInput(Runtime& rt, const Value& d, int row, int col, int width, bool editable, char op) {
  const std::string code = descCode(d);
  con::GetPtr g = con::GetField::make(rt, row, col, frame::block(rt, "{|x| IIF(x == NIL, " + code + ", " + code +
                                                                         " := x)}"),
                                      code, salPicture(rt, d, "3", width));
  g->cargo = con::newGetCargo();
  g->setCargoAt(con::cargoItem::Info, rt.getVarOr("Z_MESF1ESC", str("")));
  // Being closed to entry is tested first, so a closed input has status 4 even when adding.
  g->setCargoAt(con::cargoItem::Status, num(!editable ? 4 : op == 'A' ? 1 : 3));
  if (Value f1 = inputHelp(rt, d); f1.isBlock()) g->setCargoAt(con::cargoItem::F1Action, f1);
  // The screen's own element: the F2 action.
  if (Value f2 = helpWindowsChooser(rt, d, true); f2.isBlock()) g->setCargoAt(con::cargoItem::Screen, f2);
  // The check is settled now, while the descriptor and the selected file are at hand. The block
  // below keeps copies of all it needs, since it runs later, each time the input is left.
  auto own = ownCheck(rt, d);
  const Value formula = descItem(d, fieldDesc::Valid);
  const std::string opText = descText(d, fieldDesc::ValidOp);
  g->postBlock = frame::nativeBlock(rt, [own, formula, opText, code, op](Runtime& rt, xb::Args& a) {
    // The value is copied before salCalc1 runs, so the checks see what was passed to the block and
    // not what a formula may since have put in the variable.
    const Value v = a[0];
    // The record follows the input just left before its checks.
    if (op == 'A')
      salCalc1(rt, 'C', code);
    else
      salCalc1(rt, 'R');
    // The form shows the record as computed (its fields drawn again, not
    // the window: a new creation would move them by the window's origin).
    if (frame::Window w = frame::activeWindow(rt); w.valid())
      for (const Value& item : frame::itemsOf(w.items()))
        if (con::GetPtr g = con::getOf(item)) {
          // The input with focus works on its own edit buffer, which has to be reloaded from the
          // variable first, or the display would show the text from before the calculation.
          if (g->hasFocus()) g->updateBuffer();
          g->display();
        }
    // The own check is passed as a function and not as a result, so that valGet decides whether it
    // runs at all and in which order.
    return Value::logical(valGet(rt, [&] { return !own || own(rt, v); }, opText, formula));
  });
  return g;
}

}  // namespace

// Joins the field's own check with its validation formula. In op the tilde stands for the formula:
// ".AND.~" runs the own check first, "~.AND." the formula first. The second side is skipped when
// the first decides, so with "~.OR." a true formula means the own check, with any refusal message
// of its own, is not run. Without a formula, or with an op not listed, the own check alone counts.
bool valGet(Runtime& rt, const std::function<bool()>& own, const std::string& op, const Value& formula) {
  if (!formula.isBlock() || op.empty()) return own();
  auto f = [&] { return isTrue(rt.evalBlock(formula)); };
  if (op == ".AND.~") return own() && f();
  if (op == ".OR.~") return own() || f();
  if (op == "~.AND.") return f() && own();
  if (op == "~.OR.") return f() || own();
  return own();
}

// Builds the form of window n without showing it; callers run it themselves. Each field yields
// three items in a row: its title, a colon and the input. The inputs work on the buffer variables,
// so the caller fills these first with salRead or salInit.
frame::Window salGets(Runtime& rt, int n, const std::string& title, const std::string& layout, char op) {
  con::Console& c = frame::console(rt);
  const int width = c.maxcol() + 1, lastRow = c.maxrow();
  const Value memo = memoOf(rt, n);
  const int memoHeight = memo.isNil() ? 0 : descDecimals(memo);
  // On a screen of 25 rows, lastRow is 24: without a memo the bottom is 23 and a column holds 19
  // fields; a memo 6 high moves the bottom to 17 and leaves 13. However high the memo, the form
  // keeps at least five rows and a column at least one field.
  const int top = 1, bottom = std::max(top + 4, lastRow - memoHeight - 1);
  // The rows between the title's line and the bottom border.
  const int perColumn = std::max(1, bottom - top - 3);
  std::vector<Value> fields;
  for (const Value& d : frame::itemsOf(fieldList(rt)))
    if (descOpen(d) && descKind(d) != "M" && descFlag(d, fieldDesc::RecordWindows, n) != ' ') fields.push_back(d);
  // At 80 columns half is 40: an input gets 15 columns when there are two columns and 55 when
  // there is one. The 25 taken off covers the 22 from the title to the input and the border.
  const int half = (width + 1) / 2;
  const bool mixed = xb::alltrim(layout) == "m";
  // The mixed layout counts as one column here, so that its left inputs get the full width; it may
  // still open a right column below.
  const bool oneColumn = int(fields.size()) <= perColumn || mixed;
  const bool troubleshooting = shell::troubleshooting(rt);
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  // Mixed: the left column's inputs take the screen's width; the right
  // column begins below the last of them that reaches past the middle.
  int row = 0, column = 0, belowWide = 0;
  for (const Value& d : fields) {
    // A full left column moves on to the right one; when that is full too, the remaining fields
    // are left out of the form. With 19 rows to a column at most 38 fields appear. In the mixed
    // layout a wide input on the last left row leaves no room on the right, and the loop ends
    // there.
    if (row >= perColumn) {
      if (column == 1) break;
      column = 1;
      row = mixed ? belowWide : 0;
      if (row >= perColumn) break;
    }
    const int inputWidth = oneColumn && column == 0 ? width - 25 : half - 25;
    // At 80 columns an input wider than 15 reaches past the middle. With such inputs in rows 0 and
    // 4 belowWide ends as 5, and the right column starts in row 5, where nothing from the left can
    // cover it.
    if (mixed && column == 0 && std::min(inputWidth, descWidth(d)) > half - 25) belowWide = row + 1;
    const int left = column == 0 ? 1 : half;
    it.push_back(frame::arrayOf({num(row), num(left), str(descText(d, fieldDesc::RecordTitle)), Value()}));
    it.push_back(frame::arrayOf({num(row), num(left + 20), str(":"), Value()}));
    const char flag = descFlag(d, fieldDesc::RecordWindows, n);
    // The window's flag opens the input and each test after it can only close it again: formula
    // fields open only while troubleshooting, nothing opens for view or delete, and field "05" can
    // be entered only while adding.
    bool editable = flag == 'M' || flag == 'C';
    if (descKind(d) == "F" && !troubleshooting) editable = false;
    if (op == 'V' || op == 'D') editable = false;
    if (descCode(d) == selectedCode(rt) + "05" && op != 'A') editable = false;
    it.push_back(makeInput(rt, d, row, left + 22, std::min(inputWidth, std::max(1, descWidth(d))), editable, op)->self());
    ++row;
  }
  const std::string recordTitleText = xb::upper(recordTitle(rt, selectedSlot(rt)));
  frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(0), num(bottom), num(width - 1),
                                        str(frame::formTitleWord(op) + recordTitleText + " / " + title), str("GET"), items,
                                        Value::newArray());
  frame::setKey(w.funcKeys(), frame::newKey(key::F10, "F10        - Operatii", frame::nativeBlock(rt, [](Runtime& rt) {
                                              salFormF10(rt);
                                              return Value();
                                            })));
  bool f2 = false;
  // F2 is put among the form's keys only when at least one input has a chooser, so the key list
  // does not offer help that no field gives.
  for (const Value& item : frame::itemsOf(items))
    if (con::GetPtr g = con::getOf(item)) f2 = f2 || g->cargoAt(con::cargoItem::Screen).isBlock();
  if (f2)
    frame::setKey(w.funcKeys(), frame::newKey(key::F2, "F2         - Ajutor suplimentar", frame::nativeBlock(rt, [](Runtime& rt) {
                                                // One key serves the whole form, so the input in use
                                                // is looked up when F2 is pressed. An input without
                                                // a chooser answers with a beep.
                                                con::GetPtr g = con::readState(rt).active;
                                                const Value a = g ? g->cargoAt(con::cargoItem::Screen) : Value();
                                                if (a.isBlock())
                                                  rt.evalBlock(a);
                                                else
                                                  frame::beepKey(rt);
                                                return Value();
                                              })));
  return w;
}

namespace {

struct Reference {
  const char* alias;  // padded to 4 as the descriptor keeps it, trimmed here
  const char* pick;
  const char* check;
  const char* message;
};

// The catalogues a reference field may name: their pick lists and code checks.
const Reference kReferences[] = {
    {"sect", "HLP_SECT", "VF_SECT", "Sectie inexistenta !"},
    {"gest", "HLP_GEST", "VF_GEST", "Gestiune inexistenta !"},
    {"firm", "HLP_FIRM", "VF_FIRM", "Firma inexistenta !"},
    {"loc", "HLP_LOC", "VF_LOC", "Localitate inexistenta !"},
    {"jud", "HLP_JUD", "VF_JUD", "Judet inexistent !"},
    {"tari", "HLP_TARI", "VF_TARI", "Tara inexistenta !"},
    {"clas", "HLP_CLAS", "VF_CLAS", "Cod clasificare inexistent !"},
    {"cor", "HLP_COR", "VF_COR", "Cod ocupatie inexistenta !"},
    {"cont", "HLP_CONT", "VF_CONT", "Cont inexistent !"},
    {"nomm", "HLP_NOMM", "VF_NOMM", "Articol inexistent !"},
    {"grm", "HLP_GRM", "VF_GRM", "Grupa de articol inexistenta !"},
    {"icm", "HLP_ICM", "VF_ICM", "Cota T.V.A. inexistenta !"},
    {"per", "HLP_PER", "VF_PER", "Persoana inexistenta !"},
};

// A firm field 15 wide holds the fiscal code: its list and check are those
// by fiscal code.
const Reference kFiscalCode{"firm", "HLP_FIRC", "VF_FIRC", "Firma inexistenta !"};

// The fiscal code entry has to be tried before the table, whose own "firm" entry would match
// first: firm at width 15 gives VF_FIRC, at any other width VF_FIRM. Null means that the alias
// names no catalogue known here.
const Reference* referenceOf(const std::string& alias, int width) {
  if (alias == kFiscalCode.alias && width == 15) return &kFiscalCode;
  for (const Reference& r : kReferences)
    if (alias == r.alias) return &r;
  return nullptr;
}

// Makes the Romanian adjective agree with the noun by its last letter: "Perioada" gives "Perioada
// inexistenta !", "Contract" gives "Contract inexistent !". The cast to unsigned char is needed
// because tolower is undefined for negative values, which accented letters may have.
std::string genderedMissing(const std::string& record) {
  const char last = record.empty() ? ' ' : char(std::tolower(static_cast<unsigned char>(record.back())));
  return record + (last == 'a' || last == 'e' ? " inexistenta !" : " inexistent !");
}

}  // namespace

// Blank values pass, as a reference may be left empty. A user file with the alias as its code
// comes before the built-in catalogue of the same name; referenceHelp looks in the same order, so
// the list offered and the check made concern the same records.
bool checkReference(Runtime& rt, const std::string& aliasIn, const Value& v, int width) {
  const std::string alias(xb::alltrim(aliasIn));
  if (!v.isString() || xb::alltrim(v.asString()).empty()) return true;
  if (const int n = salFindex(rt, xb::upper(alias)); n > 0) {
    const int caller = selectedSlot(rt);
    const bool found = vfSalKeep(rt, xb::upper(alias), v, caller);
    return found || frame::refuseField(rt, genderedMissing(recordTitle(rt, n)));
  }
  const Reference* r = referenceOf(alias, width);
  // An alias without an entry, or whose check function is not registered, is accepted: there is
  // nothing to test the code against.
  if (!r || !rt.hasFunction(r->check)) return true;
  const Value found = rt.call(r->check, {v});
  return isTrue(found) || frame::refuseField(rt, r->message);
}

// The value must be text, which ownCheck tests before calling. The search key is the rubric padded
// to 12 followed by the term without trailing blanks, so rubric "CUL" puts nine blanks before the
// term. A dictionary that cannot be opened accepts the value and does not block the form.
bool checkDictionary(Runtime& rt, const std::string& rubric, const Value& v) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("dict", "R")) return true;
  return partners::vfDict(rt, frame::padded(rubric, 12) + std::string(xb::rtrim(v.asString())), nullptr, nullptr);
}

namespace {

// The pick list of a reference or a dictionary field, NIL for other fields.
Value referenceHelp(Runtime& rt, const Value& d) {
  const std::string refKind = descText(d, fieldDesc::RefKind);
  const std::string ref(xb::alltrim(descText(d, fieldDesc::RefName)));
  if (ref.empty()) return Value();
  if (refKind == "D")
    return frame::nativeBlock(rt, [ref](Runtime& rt) {
      frame::OpenTables tables(rt);
      if (!tables.tryUse("dict", "R")) return Value();
      // Cleared first: a shorter term must not keep the tail of the one it replaces.
      partners::helpDict(rt, frame::arrayOf({Value(), Value(), Value(), Value::logical(true), str(ref), str(""),
                                             Value::logical(true)}));
      return Value();
    });
  if (refKind != "N") return Value();
  const std::string alias = xb::lower(ref);
  // Whether the alias is a user file is decided when the help is built, but its window definitions
  // are read when the key is pressed. The loop does not stop at a match, so the last definition
  // for the code gives the window number; with none, NIL is passed on.
  if (salFindex(rt, xb::upper(alias)) > 0) {
    const std::string code = xb::upper(alias);
    return frame::nativeBlock(rt, [code](Runtime& rt) {
      Value windows = readHlpDefinitions(rt, false);
      Value nr;
      for (const Value& w : frame::itemsOf(windows))
        if (xb::upper(xb::trimmed(frame::element(w, 1).asString())) == code) nr = frame::element(w, 2);
      hlpSal(rt, code, Value(), Value(), Value(), Value(), nr.isNumber() ? str(windowNr(int(nr.asInt()))) : Value(),
             false);
      return Value();
    });
  }
  // The same lookup by alias and width as in checkReference, so a firm field 15 wide gets both the
  // list and the check by fiscal code.
  const Reference* r = referenceOf(alias, descWidth(d));
  if (!r) return Value();
  const std::string pick = r->pick;
  return frame::nativeBlock(rt, [pick](Runtime& rt) {
    // A pick list that is not registered makes the key do nothing.
    if (rt.hasFunction(pick)) rt.call(pick, {});
    return Value();
  });
}

}  // namespace

// Gives a block only when the field refers to a user file with at least two named help windows
// visible to the user; with fewer there is nothing to choose. The NIL result matters to callers:
// makeInput then sets no F2 action, and SAL_HLPFM and SAL_HLPFME beep.
Value helpWindowsChooser(Runtime& rt, const Value& d, bool fromForm) {
  if (descText(d, fieldDesc::RefKind) != "N") return Value();
  const std::string code = xb::upper(xb::trimmed(descText(d, fieldDesc::RefName)));
  if (code.empty() || salFindex(rt, code) <= 0) return Value();
  std::vector<TflDef> windows;
  for (const TflDef& w : tflRows(rt, code, "2"))
    if (w.helpWindow() && w.named() && tflVisible(rt, w)) windows.push_back(w);
  if (windows.size() < 2) return Value();
  // The list of windows is copied into the block, and the menu is built from it in the same order,
  // so the menu position, counted from 1, minus 1 is the index in the list.
  return frame::nativeBlock(rt, [code, windows, fromForm](Runtime& rt) {
    Value commands = Value::newArray();
    for (const TflDef& w : windows)
      commands.arrayPtr()->items.push_back(frame::newPullCommand(str(w.name()), Value(), Value(), Value()));
    frame::Window p = frame::newPulldownMenu(rt, str("O"), Value(), Value(), Value(), Value(), str("Ferestre de ajutor"),
                                             str("HELP"), commands, frame::arrayOf({num(1)}));
    frame::setKey(p.exitKeys(),
                  frame::newKey(key::Enter, "Enter      - Lansare fereastra de ajutor", frame::block(rt, "{|| .T.}")));
    const Value r = frame::pulldownWindow(rt, p);
    // Only Enter, whose block returns true, counts as a choice. The range test guards the index
    // below when the menu ends without a valid position.
    if (!(r.isLogical() && r.asBool()) || p.current() < 1 || size_t(p.current()) > windows.size()) return Value();
    const Value nr = str(windows[size_t(p.current() - 1)].nr);
    // The list positions on the value as after an F1.
    if (frame::Window a = frame::activeWindow(rt); a.valid()) a.set(frame::winItem::LastKey, num(key::F1));
    if (fromForm)
      hlpSalXX(rt, code, nr);
    else
      hlpSal(rt, code, Value(), Value(), Value(), Value(), nr, false);
    return Value();
  });
}

// The help that goes with ownCheck: the same reserved codes in the same order, then the reference
// or dictionary list, and only then a helper by the field's kind. A date field with a reference
// therefore gets the reference's list and not the calendar.
Value inputHelp(Runtime& rt, const Value& d) {
  const std::string kind = descKind(d), code = descCode(d), file = selectedCode(rt);
  if ((code == file + "03" || code == file + "05") && descText(d, fieldDesc::RefKind) != "N") return Value();
  if (namesPeriod(code, file, descText(d, fieldDesc::RefKind)))
    return frame::nativeBlock(rt, [](Runtime& rt) {
      if (salFindex(rt, kPeriods) > 0) hlpSalXX(rt, kPeriods, Value());
      return Value();
    });
  // TYPE gives "UI" for a call to a function that exists but is not evaluated, so the list opens
  // only where HLP_SECT is present and the key otherwise does nothing.
  if (code == file + "04" && descText(d, fieldDesc::RefKind) != "N")
    return frame::block(rt, "{|| IIF(TYPE('HLP_SECT()') == 'UI', HLP_SECT(), NIL)}");
  if (Value r = referenceHelp(rt, d); !r.isNil()) return r;
  if (kind == "D") return frame::block(rt, "{|| Z_CALENDAR()}");
  if (kind == "F") return frame::block(rt, "{|| HLP_FORMULE(NIL, NIL, 'ctfap')}");
  if (kind == "T") return frame::block(rt, "{|| Z_ASCII_HELP()}");
  return Value();
}

// A shorter choice than inputHelp: the reserved codes have no special treatment here, and of the
// helpers by kind only the calendar is offered.
Value columnHelp(Runtime& rt, const Value& d) {
  if (Value r = referenceHelp(rt, d); !r.isNil()) return r;
  if (descKind(d) == "D") return frame::block(rt, "{|| Z_CALENDAR()}");
  return Value();
}

// ---- the save of one record

namespace {

// The version noted in the buffer, 0 when the variable is absent or not a number. salSave compares
// it with the version stored in the record.
int bufferVersion(Runtime& rt) {
  const Value v = rt.getVarOr("SAL_NB_UPD");
  return v.isNumber() ? int(v.asInt()) : 0;
}

}  // namespace

// Writes the buffer as one operation and returns true only when it was stored. The order is fixed:
// locks and transaction, the record added or its version checked, the opening log entry, hook "<",
// the write, hook ">", the closing entry, the commit, then the release. An update hook on the
// window is what turns the transaction on; without one there is no rollback, and the paths below
// undo by hand what they must.
bool salSave(Runtime& rt, char op, int n, const std::string& title) {
  const std::string code = selectedCode(rt), alias = xb::lower(code);
  std::optional<TflDef> def = tflFind(rt, code + "3" + windowNr(n));
  const Value hook = def ? compileFormula(rt, def->oper[0]) : Value();
  const bool inTx = hook.isBlock();
  const std::string journal = journalName(rt);
  dbf::Table* t = fileTable(rt);
  if (!t) return false;
  // Noted now because later steps can move the record pointer; everything below goes back to this
  // number.
  const uint32_t rec = t->recno();
  // A deletion takes its record lock before the transaction begins. If the transaction then cannot
  // start, that lock is freed by hand, as release does not exist yet.
  if (op == 'D' && !frame::recLock(rt, Value())) return false;
  if (inTx && !isTrue(frame::begTransaction(rt, journal))) {
    if (op == 'D') fileTable(rt)->unlockRecord(rec);
    frame::showError(rt, "Tranzactia " + journal + " neterminata ! " + abandonWord(op));
    return false;
  }
  bool locked = false, related = false, logged = false;
  uint32_t added = 0;
  // Everything taken is given back on every way out, the transaction ended
  // or rolled back.
  auto release = [&](bool rollback) {
    // The flags tell how far the save got, so release can be called from any point after them and
    // gives back only what was taken.
    if (logged) frame::logUnlock(rt);
    if (related) salRelUnlock(rt);
    if (dbf::Table* tt = fileTable(rt)) {
      tt->unlockAll();
      tt->commit();
    }
    // Only a transaction still open is ended or rolled back. A rollback that fails goes to zEnd
    // and is not reported as an ordinary refusal, since the files may then be half restored.
    if (inTx && frame::inTransaction(rt)) {
      if (!rollback) {
        frame::endTransaction(rt);
      } else if (!isTrue(frame::rollbackTransaction(rt, journal))) {
        frame::zEnd(rt, 1, "Eroare restaurare tranzactie: " + journal + " !");
      }
    }
  };
  if (op == 'E') locked = frame::recLock(rt, Value());
  if (op == 'D') locked = true;
  // The related files are locked only once the record is held, and the result is kept in related
  // so that release knows about it. An addition has no record to lock yet.
  if ((op != 'A' && !locked) || !(related = salRelLock(rt))) {
    release(true);
    return false;
  }
  if (!(logged = frame::logLock(rt))) {
    release(true);
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  t = fileTable(rt);
  if (op == 'A') {
    bool ok = false;
    // Inside a transaction the new record is added through the journal under a file lock, so that
    // a rollback can take it back; otherwise a plain append is enough.
    if (inTx) {
      ok = frame::filLock(rt, Value()) && frame::addRecJournaled(rt, alias);
    } else {
      ok = frame::addRec(rt, Value());
    }
    if (!ok) {
      release(true);
      return false;
    }
    added = t->recno();
  } else {
    t->goTo(rec);
    // The check comes after the lock, so no other user can change the record between the test and
    // the write. If the buffer was read at version 4 and the record now holds 5, someone has saved
    // in between, and the operation is abandoned so as not to overwrite that work.
    if (t->deleted() || storedVersion(*t) != bufferVersion(rt)) {
      release(true);
      frame::showError(rt, op == 'E' ? frame::kEditAbandoned : frame::kDeleteAbandoned);
      return false;
    }
  }
  const uint32_t at = op == 'A' ? added : rec;
  // Nothing is written without its log entry. A record already added outside a transaction has to
  // be deleted by hand here; inside one the rollback removes it.
  if (!frame::zLog(rt, "<", Value(), str(title))) {
    if (op == 'A' && !inTx) {
      fileTable(rt)->goTo(at);
      fileTable(rt)->deleteRecord();
    }
    release(true);
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  // X_SUBOPER is set even when there is no hook. Only a logical false from the hook refuses the
  // save; any other result, NIL included, lets it go on. The pointer is put back afterwards
  // because the hook's formulas may have moved it.
  auto runHook = [&](const char* sub) {
    rt.setVar("X_SUBOPER", str(sub));
    if (!inTx) return true;
    const Value r = rt.evalBlock(hook);
    fileTable(rt)->goTo(at);
    return !r.isLogical() || r.asBool();
  };
  // A refusal can come only from a hook, and a hook implies a transaction, so the rollback also
  // takes back a record just added.
  if (!runHook("<")) {
    release(true);
    return false;
  }
  // The journal must have the record before it is changed or deleted, or there would be nothing to
  // restore. An added record was journaled when it was appended.
  if (inTx && op != 'A') frame::writeTransaction(rt, alias, at, op == 'E' ? "E" : "D");
  t = fileTable(rt);
  t->goTo(at);
  if (op == 'D')
    t->deleteRecord();
  else
    salWrite(rt);
  frame::crashpoint::pass();
  // The closing hook runs with the record already written and can still refuse; the rollback then
  // restores the earlier state.
  if (!runHook(">")) {
    release(true);
    return false;
  }
  frame::zLog(rt, ">");
  // The changes are committed before release ends the transaction and drops the locks, so others
  // do not get at the files before the save is complete.
  commitAll(rt);
  rt.setVar("X_SUBOPER", str(""));
  // A message the hook left is for a save that failed.
  if (rt.isVariable("X_MESERR")) rt.setVar("X_MESERR", str(""));
  release(false);
  // Leaves the pointer on the saved record, which the callers pass to fwRefreshPos to place the
  // browse.
  fileTable(rt)->goTo(at);
  return true;
}

// ---- the operations

namespace {

// The private variables of one form, which last as long as this object. Hooks and scripts read
// them by name, so it has to exist before the form is built or the record saved.
struct OpVars {
  Runtime::PrivateFrame privates;
  OpVars(Runtime& rt, char op, int n) : privates(rt) {
    rt.declarePrivate("X_OPER", str(std::string(1, op)));
    rt.declarePrivate("X_SUBOPER", str(""));
    rt.declarePrivate("X_MESERR", str(""));
    rt.declarePrivate("Z_DOCOPEL", str("wget"));
    // NRFER is the log's: two blanks again when the form is done.
    if (!rt.isVariable("NRFER")) rt.declarePublic("NRFER", str("  "));
    rt.setVar("NRFER", str(windowNr(n)));
  }
};

// Must be declared after OpVars. Objects are destroyed in reverse order, so this one still finds
// X_MESERR before the privates go, and a message left by a failed hook is shown on every way out
// of the operation.
struct EndOfOp {
  Runtime& rt;
  ~EndOfOp() {
    const Value m = rt.getVarOr("X_MESERR");
    if (m.isString() && !xb::alltrim(m.asString()).empty()) frame::showError(rt, xb::trimmed(m.asString()));
    rt.setVar("NRFER", str("  "));
  }
};

// The dereference relies on zEnd not coming back when the window is not defined.
TflDef needWindow(Runtime& rt, int n) {
  std::optional<TflDef> def = tflFind(rt, selectedCode(rt) + "3" + windowNr(n));
  if (!def) frame::zEnd(rt, 1, "fereastra de articol nedefinita: " + windowNr(n));
  return *def;
}

// The answer starts as "D", so confirming the question unchanged means yes. Leaving the question
// counts as no.
bool askYes(Runtime& rt, const std::string& q) {
  std::string answer = "D";
  return frame::askQuestion(rt, q, "DN", answer) && xb::upper(answer) == "D";
}

// Runs the script attached to the window, if there is one. Its code is the file's code, "A" and
// the window number, padded to 6; it runs after the buffer is filled and before the form is built,
// so the form shows what the script has set.
void xAction(Runtime& rt, int n) {
  std::string code = selectedCode(rt) + "A" + windowNr(n);
  code = frame::padded(code, 6);
  if (scripts::gcmdAvailable(rt, code)) scripts::gcmdExec(rt, code);
}

// X_READ: the form, accepted (true) unless left or the record then carries
// an error ("**"): the record's messages are shown one by one, and an error
// ends the edit with nothing saved; with a memo window, the two run together
// (Tab goes from one to the other).
bool xRead(Runtime& rt, const frame::Window& form, const frame::Window& memo = {}) {
  noFormulaInit(rt, int(frame::itemsOf(fieldList(rt)).size()));
  const Value r = memo.valid() ? frame::multiWindow(rt, frame::arrayOf({form.value(), memo.value()}), frame::Window(),
                                                    1, Value())
                               : frame::popupWindow(rt, form);
  if (!isTrue(r)) return false;
  bool errors = false;
  const std::string all = mesajEroare(rt, true);
  // Messages are parted by semicolons, the last with or without one. "**Cod gresit;Stoc mic" shows
  // the first as an error and the second as a warning, and the form is refused. The loop goes on
  // after an error so that the user sees every message; empty parts are skipped.
  for (size_t p = 0; p < all.size();) {
    size_t e = all.find(';', p);
    if (e == std::string::npos) e = all.size();
    const std::string m = all.substr(p, e - p);
    if (m.rfind("**", 0) == 0) {
      errors = true;
      frame::showError(rt, m);
    } else if (!m.empty()) {
      frame::showWarning(rt, m, 0);
    }
    p = e + 1;
  }
  return !errors;
}

// The memo window of descriptor d: below the form at its own height, or
// over the whole screen; it carries the field's form title when it is at
// least 8 rows high or full-screen.
frame::Window memoWindow(Runtime& rt, const Value& d, bool editable, bool full) {
  con::Console& c = frame::console(rt);
  // At least three rows. On a screen of 25 rows a memo 6 high takes rows 18 to 23, just below the
  // form, which salGets ends at row 17.
  const int height = std::max(3, descDecimals(d));
  const Value text = rt.getVarOr(descCode(d), str(""));
  return output::newMemo(rt, str(""), num(full ? 0 : c.maxrow() - height), num(0), num(c.maxrow() - 1),
                         num(c.maxcol()), str(height >= 8 || full ? descText(d, fieldDesc::RecordTitle) : ""),
                         str("GET"), frame::arrayOf({text.isString() ? text : str("")}),
                         frame::arrayOf({str(editable ? "E" : "V")}));
}

// The memo of the window in its own window, below the form: edited when
// editable (true when its text was accepted), else shown until a key.
bool runMemo(Runtime& rt, int n, char op) {
  const Value d = memoOf(rt, n);
  if (d.isNil()) return true;
  const char flag = descFlag(d, fieldDesc::RecordWindows, n);
  const bool editable = (op == 'E' || op == 'A') && (flag == 'M' || flag == 'C');
  frame::Window w = memoWindow(rt, d, editable, false);
  const Value r = output::runMemo(rt, w);
  // A result that is not text leaves the variable as it was.
  if (editable && r.isString()) rt.setVar(descCode(d), r);
  return true;
}

// The form with the window's memo beside it, edited together; the memo's
// text goes into its variable when the form is accepted.
bool readForm(Runtime& rt, const frame::Window& form, int n) {
  const Value d = memoOf(rt, n);
  if (d.isNil()) return xRead(rt, form);
  const char flag = descFlag(d, fieldDesc::RecordWindows, n);
  const bool editable = flag == 'M' || flag == 'C';
  frame::Window memo = memoWindow(rt, d, editable, false);
  if (editable)
    frame::setKey(memo.exitKeys(),
                  frame::newKey(key::CtrlW, "Ctrl W     - Terminare cu salvare", frame::block(rt, "{|| .T.}")));
  // The memo's text is copied only after the form is accepted, so leaving the form keeps the
  // variable's earlier text.
  if (!xRead(rt, form, memo)) return false;
  const Value& edited = frame::element(memo.items(), 1);
  if (editable && edited.isString()) rt.setVar(descCode(d), edited);
  return true;
}

// Viewing or deleting: the form (nothing in it to enter) and the memo, viewed,
// run together; F6 makes the memo full-screen and back. For a deletion Enter
// ends it with the question: true when answered yes.
bool viewWithMemo(Runtime& rt, frame::Window form, int n, char op) {
  const Value d = memoOf(rt, n);
  form.set(frame::winItem::Type, str(form.type() + "I"));
  // Shared with the block of the Enter key, which is how the answer gets out of the window run.
  // For a view no such block is set, and the result stays false.
  auto yes = std::make_shared<bool>(false);
  // Each F6 ends the run and builds the memo again at the other size; any other way out ends the
  // loop.
  for (bool full = false;; full = !full) {
    frame::Window memo = memoWindow(rt, d, false, full);
    frame::setKey(memo.exitKeys(), frame::newKey(key::F6, "F6         - Marire/micsorare fereastra",
                                                 frame::block(rt, "{|| .T.}")));
    if (op == 'D')
      frame::setKey(memo.exitKeys(), frame::newKey(key::Enter, "Enter      - Terminare",
                                                   frame::nativeBlock(rt, [yes](Runtime& rt) {
                                                     *yes = askYes(rt, "Stergeti ? [D/N] : ");
                                                     // True ends the windows whatever the answer; the
                                                     // answer itself travels in yes.
                                                     return Value::logical(true);
                                                   })));
    frame::multiWindow(rt, frame::arrayOf({form.value(), memo.value()}), frame::Window(), 2, Value());
    if (memo.lastKey() != key::F6) return *yes;
  }
}

// An edit or add not accepted is logged as a view, when views are.
void logViewPair(Runtime& rt, const std::string& title) {
  if (!frame::logVpState(rt) || !frame::logActive(rt, "V")) return;
  // The nested privates hide the operation's own X_OPER, "E" or "A", while the pair is logged, and
  // give it back at the end.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("V"));
  if (frame::logLock(rt) && frame::zLog(rt, "<", Value(), str(title))) {
    frame::logUnlock(rt);
    if (frame::logLock(rt, "R")) frame::zLog(rt, ">");
  }
  frame::logUnlock(rt);
}

// True when the browse in X_WFILE shows the work area of the selected file. Only then may the form
// page through records or move the browse; a form started from elsewhere leaves that window alone.
bool fromBrowse(Runtime& rt) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  return w.valid() && frame::intOf(frame::element(w.selection(), 1)) == slotArea(rt, selectedSlot(rt));
}

// Asks for the additional "SV" right when the window shows a formula field or its definition has
// the option N; other windows need only the right for the operation letter.
bool accessFor(Runtime& rt, char op, const TflDef& def, int n) {
  bool formulas = false;
  for (const Value& d : frame::itemsOf(fieldList(rt)))
    if (descKind(d) == "F" && descFlag(d, fieldDesc::RecordWindows, n) != ' ') formulas = true;
  fileTable(rt);
  return shell::accessTest(rt, str(std::string(1, op)), formulas || def.has('N') ? str("SV") : Value());
}

// The next record after the current one that the window's condition (and
// the FILT value noted) admits; false, back where it was, when none.
bool nextInGroup(Runtime& rt, const TflDef& def, const Value& filt) {
  // The whole rest of the file is scanned, so records of one group need not lie together.
  dbf::Table* t = fileTable(rt);
  const uint32_t start = t->recno();
  for (t->skip(1); !t->eof(); t->skip(1)) {
    if (!conditionHolds(rt, def)) continue;
    if (!filt.isNil()) {
      const Value b = bldCb(rt, translateFormula(rt, def.filt));
      // The group formula works on the buffer variables, so the candidate record is read into them
      // first. The buffer is therefore overwritten even by records that do not match.
      salRead(rt);
      const Value now = b.isBlock() ? rt.evalBlock(b) : Value();
      if (now.type() != filt.type() || !xb::opExactEqual(rt, now, filt)) continue;
    }
    return true;
  }
  t->goTo(start);
  return false;
}

}  // namespace

// Returns true also when access is refused or there is no record. Each turn of the loop shows one
// record, and only PgDn or PgUp from a browse leads to another turn.
bool salView(Runtime& rt, int n, const std::string& titleIn) {
  SalBuffer buffer(rt);
  OpVars vars(rt, 'V', n);
  EndOfOp end{rt};
  if (!shell::accessTest(rt, str("V"), Value())) return true;
  const TflDef def = needWindow(rt, n);
  const std::string title = titleIn.empty() ? def.name() : titleIn;
  const bool browse = fromBrowse(rt);
  const std::string bottom = frame::saveBottom(rt);
  for (;;) {
    dbf::Table* t = fileTable(rt);
    if (!t || t->eof()) break;
    salRead(rt);
    xAction(rt, n);
    frame::Window w = salGets(rt, n, title, def.tipl, 'V');
    const bool logView = frame::logActive(rt, "V");
    // The log is locked only to write each entry and freed while the user reads, so an open view
    // does not keep others from logging. If the opening entry cannot be written, the record is not
    // shown.
    if (logView && (!frame::logLock(rt) || !frame::zLog(rt, "<", Value(), str(title)))) {
      frame::logUnlock(rt);
      break;
    }
    if (logView) frame::logUnlock(rt);
    // Stays 0 when the window has a memo, as the keys are then handled in viewWithMemo; such a
    // view ends after one record.
    int k = 0;
    if (!memoOf(rt, n).isNil()) {
      viewWithMemo(rt, w, n, 'V');
    } else {
      frame::begWindow(rt, w);
      frame::bottomLine(rt, browse ? "PgDn,PgUp - pagina urmatoare/precedenta, ESC - revenire" : "Apasati o tasta !",
                        frame::paletteItem::Help);
      k = frame::zInkey(rt, 0.0);
      frame::endWindow(rt, w);
    }
    if (logView && frame::logLock(rt, "R")) {
      frame::zLog(rt, ">");
      frame::logUnlock(rt);
    }
    if (!browse || (k != key::PgDn && k != key::PgUp)) break;
    const uint32_t here = fileTable(rt)->recno();
    bool moved = false;
    // Moves in the direction of the key until a record meets the window's condition. If either end
    // comes first, the pointer goes back to the record shown and the view ends.
    for (fileTable(rt)->skip(k == key::PgDn ? 1 : -1); !fileTable(rt)->eof() && !fileTable(rt)->bof();
         fileTable(rt)->skip(k == key::PgDn ? 1 : -1))
      if (conditionHolds(rt, def)) {
        moved = true;
        break;
      }
    if (!moved) {
      fileTable(rt)->goTo(here);
      break;
    }
    frame::Window bw(rt.getVarOr("X_WFILE"));
    frame::fwRefreshPos(rt, bw, fileTable(rt)->recno(), false);
  }
  frame::restoreBottom(rt, bottom);
  return true;
}

bool salEdit(Runtime& rt, int mode, int n, const std::string& titleIn) {
  SalBuffer buffer(rt);
  OpVars vars(rt, 'E', n);
  EndOfOp end{rt};
  const TflDef def = needWindow(rt, n);
  const std::string title = titleIn.empty() ? def.name() : titleIn;
  if (!accessFor(rt, 'E', def, n)) return true;
  if (!fileTable(rt) || fileTable(rt)->eof()) return true;
  salRead(rt);
  // The group's value is taken once, from the record the edit began with, before the user can
  // change it. In mode 2 every later record is compared with this value.
  const Value filtBlock = bldCb(rt, translateFormula(rt, def.filt));
  const Value filt = filtBlock.isBlock() ? rt.evalBlock(filtBlock) : Value();
  for (;;) {
    xAction(rt, n);
    frame::Window w = salGets(rt, n, title, def.tipl, 'E');
    bool accepted = readForm(rt, w, n);
    // The option # in the definition saves without the question.
    if (accepted && !def.has('#')) accepted = askYes(rt, "Salvati ? [D/N] : ");
    if (!accepted) {
      logViewPair(rt, title);
      break;
    }
    salSave(rt, 'E', n, title);
    if (frame::Window bw(rt.getVarOr("X_WFILE")); bw.valid() && fromBrowse(rt))
      frame::fwRefreshPos(rt, bw, fileTable(rt)->recno(), false);
    // Only mode 2 goes on to a further record, which nextInGroup has made current, so the buffer
    // is filled from it here.
    if (mode != 2 || !nextInGroup(rt, def, filt)) break;
    salRead(rt);
  }
  return true;
}

bool salAdd(Runtime& rt, int mode, int n, const std::string& titleIn) {
  SalBuffer buffer(rt);
  OpVars vars(rt, 'A', n);
  EndOfOp end{rt};
  rt.declarePrivate("NRORD", num(1));
  const TflDef def = needWindow(rt, n);
  const std::string title = titleIn.empty() ? def.name() : titleIn;
  if (!accessFor(rt, 'A', def, n)) return true;
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = areas.area(slotArea(rt, selectedSlot(rt)));
  if (!a) return true;
  // A new record need not pass the browse's filter: it is put back afterwards.
  rt.declarePrivate("X_FILT", str(a->filterText));
  frame::FilterLifted lifted(rt, *a);
  Value condition;
  if (def.conditional()) {
    const Value b = bldCb(rt, def.filv);
    condition = b.isBlock() ? rt.evalBlock(b) : Value();
  }
  // Every round starts from a fresh buffer; from the second on salCopy then brings values over, so
  // salInit has to come first.
  for (bool first = true;; first = false) {
    salInit(rt);
    if (!first) salCopy(rt, n);
    if (!condition.isNil()) {
      const std::string field = xb::upper(xb::trimmed(def.filc));
      const Value d = descriptorOf(rt, field);
      Value v = condition;
      // Padded to the field's width so that the variable has the stored form: "A" in a field 3
      // wide becomes "A" and two blanks. This is set after salCopy, so the window's condition
      // prevails over a value brought over.
      if (v.isString() && (descKind(d) == "C" || descKind(d) == "T"))
        v = str(frame::padded(v.asString(), descWidth(d)));
      rt.setVar(field, v);
    }
    xAction(rt, n);
    frame::Window w = salGets(rt, n, title, def.tipl, 'A');
    bool accepted = readForm(rt, w, n);
    if (accepted && !def.has('#')) accepted = askYes(rt, "Salvati ? [D/N] : ");
    if (!accepted) {
      logViewPair(rt, title);
      break;
    }
    const bool saved = salSave(rt, 'A', n, title);
    if (saved)
      if (frame::Window bw(rt.getVarOr("X_WFILE")); bw.valid() && fromBrowse(rt))
        frame::fwRefreshPos(rt, bw, fileTable(rt)->recno(), false);
    // Mode 2 offers another new record, but only after a successful save.
    if (mode != 2 || !saved) break;
  }
  return true;
}

bool salDelete(Runtime& rt, int n, const std::string& titleIn) {
  SalBuffer buffer(rt);
  OpVars vars(rt, 'D', n);
  EndOfOp end{rt};
  const TflDef def = needWindow(rt, n);
  const std::string title = titleIn.empty() ? def.name() : titleIn;
  if (!accessFor(rt, 'D', def, n)) return true;
  if (!fileTable(rt) || fileTable(rt)->eof()) return true;
  salRead(rt);
  xAction(rt, n);
  frame::Window w = salGets(rt, n, title, def.tipl, 'D');
  bool yes = false;
  if (!memoOf(rt, n).isNil()) {
    yes = viewWithMemo(rt, w, n, 'D');
  } else {
    frame::begWindow(rt, w);
    yes = askYes(rt, "Stergeti ? [D/N] : ");
    // The window stays open behind the question so that the user sees the record about to be
    // deleted.
    frame::endWindow(rt, w);
  }
  if (yes && salSave(rt, 'D', n, title))
    if (frame::Window bw(rt.getVarOr("X_WFILE")); bw.valid() && fromBrowse(rt)) {
      // The browse is moved off the deleted record first, and is then placed on the record
      // reached.
      frame::fwSkip(rt, bw, 1, false);
      frame::fwRefreshPos(rt, bw, fileTable(rt)->recno(), false);
    }
  if (dbf::Table* t = fileTable(rt)) t->unlockAll();
  return true;
}

// ---- related files (slot element 6)

namespace {

// Kept in the state of the runtime, so that salRelUnlock, also when called from a formula, finds
// what salRelLock has taken.
struct RelLocks {
  std::vector<int> areas;
};

}  // namespace

// Locks the related files all or none: when one fails, those already locked are freed and the
// answer is false. Codes that are not text and files without an open area are passed over. The
// list is cleared first, so each call has to be matched by salRelUnlock before the next.
bool salRelLock(Runtime& rt) {
  RelLocks& held = rt.state<RelLocks>();
  held.areas.clear();
  // Index 5 counts from 0 and so is the sixth element of the slot.
  const Value related = slotElement(rt, selectedSlot(rt), 5);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  for (const Value& c : frame::itemsOf(related)) {
    if (!c.isString()) continue;
    const int n = salFindex(rt, xb::upper(xb::trimmed(c.asString())));
    xdb::Area* a = n > 0 ? areas.area(slotArea(rt, n)) : nullptr;
    if (!a) continue;
    // filLock is given no area and works on the current one, hence the switch. The caller's area
    // is selected again on both ways out.
    areas.selectArea(a->number);
    if (!frame::filLock(rt, Value())) {
      areas.selectArea(caller);
      salRelUnlock(rt);
      return false;
    }
    held.areas.push_back(a->number);
  }
  areas.selectArea(caller);
  return true;
}

void salRelUnlock(Runtime& rt) {
  RelLocks& held = rt.state<RelLocks>();
  for (int n : held.areas)
    if (xdb::Area* a = xdb::workAreas(rt).area(n)) a->table->unlockAll();
  held.areas.clear();
}

// Makes the forms callable by name from formulas and scripts. Window numbers and modes default to
// 1 when left out, and an empty title lets the form take the definition's own name.
void registerForms(Runtime& rt) {
  using xb::Args;
  auto title = [](Args& a, size_t i) { return a.str(i); };
  rt.registerFunction("SAL_VIEW", [title](Runtime& rt, Args& a) {
    return Value::logical(salView(rt, int(a.integer(0, 1)), title(a, 1)));
  });
  rt.registerFunction("SAL_EDIT", [title](Runtime& rt, Args& a) {
    return Value::logical(salEdit(rt, int(a.integer(0, 1)), int(a.integer(1, 1)), title(a, 2)));
  });
  rt.registerFunction("SAL_ADD", [title](Runtime& rt, Args& a) {
    return Value::logical(salAdd(rt, int(a.integer(0, 1)), int(a.integer(1, 1)), title(a, 2)));
  });
  rt.registerFunction("SAL_DELETE", [title](Runtime& rt, Args& a) {
    return Value::logical(salDelete(rt, int(a.integer(0, 1)), title(a, 1)));
  });
  rt.registerFunction("SAL_GETS", [](Runtime& rt, Args& a) {
    const std::string op = rt.getVarOr("X_OPER", str("V")).asString();
    return salGets(rt, int(a.integer(0, 1)), a.str(1), a.str(2), op.empty() ? 'V' : op[0]).value();
  });
  rt.registerFunction("SAL_MEMO", [](Runtime& rt, Args& a) {
    const std::string m = xb::upper(a.str(0));
    const Value nr = rt.getVarOr("NRFER");
    // NRFER holds the window number as text while a form runs. Without the variable window 1 is
    // taken, while blank text gives 0, since atoi finds no digits.
    return Value::logical(runMemo(rt, nr.isString() ? std::atoi(nr.asString().c_str()) : 1, m.empty() ? 'V' : m[0]));
  });
  rt.registerFunction("X_ACTION", [](Runtime& rt, Args&) {
    const Value nr = rt.getVarOr("NRFER");
    xAction(rt, nr.isString() ? std::atoi(nr.asString().c_str()) : 1);
    return Value();
  });
  rt.registerFunction("X_READ", [](Runtime& rt, Args& a) {
    return Value::logical(frame::Window::isWindow(a[0]) && xRead(rt, frame::Window(a[0])));
  });
  rt.registerFunction("VAL_GET", [](Runtime& rt, Args& a) {
    // The own check arrives here already evaluated, so the order in the operator can only spare
    // the formula, not the check.
    const bool own = a.logical(0);
    return Value::logical(valGet(rt, [own] { return own; }, a.str(1), a[2]));
  });
  // The own checks of number and date inputs, for forms that formulas build.
  rt.registerFunction("SAL_VALN", [](Runtime& rt, Args& a) {
    return Value::logical(a[0].isNumber());
  });
  rt.registerFunction("SAL_VALD", [](Runtime& rt, Args& a) { return Value::logical(frame::valDate(rt, a[0])); });
  // GET_NRC_P_MEMO(n) -> {memo field of window n or NIL, other flagged fields, flagged "F" fields}.
  rt.registerFunction("GET_NRC_P_MEMO", [](Runtime& rt, Args& a) {
    const int n = int(a.integer(0, 1));
    const Value memo = memoOf(rt, n);
    int others = 0, formulas = 0;
    for (const Value& d : frame::itemsOf(fieldList(rt))) {
      // The same test as in salGets, so the count agrees with the fields a form would take before
      // any are cut for lack of rows.
      if (!descOpen(d) || descFlag(d, fieldDesc::RecordWindows, n) == ' ' || descKind(d) == "M") continue;
      ++others;
      if (descKind(d) == "F") ++formulas;
    }
    return frame::arrayOf({memo.isNil() ? Value() : str(descCode(memo)), num(others), num(formulas)});
  });
  rt.registerFunction("SAL_RELLOCK", [](Runtime& rt, Args&) { return Value::logical(salRelLock(rt)); });
  rt.registerFunction("SAL_RELUNLOCK", [](Runtime& rt, Args&) {
    salRelUnlock(rt);
    return Value::logical(true);
  });
  rt.registerFunction("SAL_HLPGN", [](Runtime& rt, Args& a) {
    const Value d = frame::element(fieldList(rt), size_t(a.integer(0)));
    const Value b = inputHelp(rt, d);
    return b.isBlock() ? rt.evalBlock(b) : Value();
  });
  rt.registerFunction("SAL_HLPF", [](Runtime& rt, Args& a) {
    const Value d = frame::element(fieldList(rt), size_t(a.integer(0)));
    const Value b = columnHelp(rt, d);
    return b.isBlock() ? rt.evalBlock(b) : Value();
  });
  // The two names differ only in the flag: SAL_HLPFME opens the chosen window through hlpSalXX, as
  // a form does, and SAL_HLPFM through hlpSal.
  for (const auto& [name, fromForm] : {std::pair{"SAL_HLPFM", false}, std::pair{"SAL_HLPFME", true}})
    rt.registerFunction(name, [fromForm = fromForm](Runtime& rt, Args& a) {
      const Value b = helpWindowsChooser(rt, frame::element(fieldList(rt), size_t(a.integer(0))), fromForm);
      if (b.isBlock()) return rt.evalBlock(b);
      frame::beepKey(rt);
      return Value();
    });
  rt.registerFunction("VF_SAL_XX", [](Runtime& rt, Args& a) {
    return Value::logical(vfSalKeep(rt, xb::upper(a.str(0)), a[1], selectedSlot(rt)));
  });
}

}  // namespace userfiles
