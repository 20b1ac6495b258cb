/*
 * Builds an array of descriptors for the fields of the selected file, keeps it in that file's slot
 * and answers questions from it. fieldList has cmpsBldCmpList build the array when the slot holds
 * none; each cmps row is then joined with its cmpf formulas, its column in the file's own table
 * and its index order. descriptorOf and zModCimp read the kept array, so changes to those tables
 * go unseen until forgetDescriptors empties the slot. A failed build leaves the slot nil, and the
 * next request tries again.
 */
#include "userfiles/descriptors.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "frame/tables.h"
#include "userfiles/catalogue.h"
#include "userfiles/formulas.h"
#include "userfiles/slots.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::make::num;
using xb::make::str;

namespace {

// Keeps the blanks of the column, which matter where positions or key widths count; text() is the
// trimmed form. A column the table lacks reads as empty.
std::string raw(dbf::Table& t, const std::string& name) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? t.getString(size_t(f)) : std::string();
}
std::string text(dbf::Table& t, const std::string& name) { return xb::trimmed(raw(t, name)); }
double number(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 ? t.getNumber(size_t(f)) : 0;
}
bool logical(dbf::Table& t, const char* name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && t.getLogical(size_t(f));
}

// The column names of the selected file's table, from its open area or its file.
std::vector<std::string> storedColumns(Runtime& rt) {
  std::vector<std::string> names;
  const int area = slotArea(rt, selectedSlot(rt));
  if (area <= 0) return names;
  auto collect = [&](dbf::Table& t) {
    // Upper case, because descriptor compares these names with the upper-cased result of cmpsFld.
    for (size_t i = 0; i < t.fieldCount(); ++i) names.push_back(xb::upper(t.field(i).name));
  };
  if (xdb::Area* a = xdb::workAreas(rt).area(area)) {
    collect(*a->table);
    return names;
  }
  // When the file cannot be opened the error is swallowed and the list stays empty; the
  // descriptors are still built, with column 0.
  try {
    dbf::Table t(xb::resolvePath(frame::slot(rt, area).name + ".DBF"), dbf::OpenOptions{true, true});
    collect(t);
  } catch (const dbf::Error&) {}
  return names;
}

Value descriptor(Runtime& rt, dbf::Table& t, dbf::Table* cmpf, const std::vector<std::string>& columns,
                 const std::vector<std::string>& orders) {
  Value d = Value::newArray(fieldDesc::Count);
  // The fieldDesc constants count from 0 and setElement from 1, hence the + 1 here and in every
  // read through frame::element below.
  auto set = [&](size_t i, Value v) { frame::setElement(d, i + 1, std::move(v)); };
  const std::string code = text(t, "COMP");
  set(fieldDesc::Code, str(frame::padded(raw(t, "COMP"), 6)));
  set(fieldDesc::Kind, str(raw(t, "TIP")));
  set(fieldDesc::Width, num(number(t, "LGE")));
  set(fieldDesc::Decimals, num(number(t, "LGZ")));
  set(fieldDesc::Condition, str(raw(t, "COND")));
  // The rubric wins over the alias: a row with both gets "D" and the rubric's name, and a row with
  // neither gets a blank kind and an empty name.
  const std::string rubric = text(t, "RUBR"), alias = text(t, "FISN");
  set(fieldDesc::RefKind, str(!rubric.empty() ? "D" : !alias.empty() ? "N" : " "));
  set(fieldDesc::RefName, str(!rubric.empty() ? raw(t, "RUBR") : !alias.empty() ? raw(t, "FISN") : ""));
  ValidationFormula v = bldFVal(rt, raw(t, "FVAL"));
  set(fieldDesc::Valid, v.block);
  set(fieldDesc::ValidOp, str(v.op));
  set(fieldDesc::Init, bldCb(rt, raw(t, "FINI")));
  set(fieldDesc::FileWindows, str(raw(t, "FF")));
  set(fieldDesc::FileTitle, str(text(t, "TF")));
  set(fieldDesc::RecordWindows, str(raw(t, "FG")));
  set(fieldDesc::RecordTitle, str(text(t, "TG")));
  set(fieldDesc::Lists, str(raw(t, "LL")));
  // Relies on the four list titles having consecutive places in fieldDesc, TL1 first.
  for (int i = 0; i < 4; ++i) set(fieldDesc::ListTitle1 + size_t(i), str(text(t, "TL" + std::to_string(i + 1))));
  set(fieldDesc::Formulas, formulaList(rt, cmpf, code));
  // Counted from 1, with 0 for a field that has no column in the table: a match at index 4 is
  // stored as 5.
  int column = 0;
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == xb::upper(cmpsFld(code))) column = int(i) + 1;
  set(fieldDesc::Column, num(column));
  // The first index led by the field decides: a code found at places 2 and 5 gets order 2. Without
  // a match the element is left unset.
  for (size_t n = 0; n < orders.size(); ++n)
    if (!orders[n].empty() && orders[n] == code) {
      set(fieldDesc::Order, num(double(n + 1)));
      break;
    }
  set(fieldDesc::Open, Value::logical(logical(t, "DESCH")));
  set(fieldDesc::Name, str(raw(t, "DENUM")));
  // Gives the column names E1COND to E9COND, then EACOND to EJCOND. The character's position is
  // also the offset from ExportConditions, so the order of this text must not change.
  const std::string exports = "123456789ABCDEFGHIJ";
  for (size_t i = 0; i < exports.size(); ++i) {
    const std::string f = std::string("E") + exports[i] + "COND";
    if (t.fieldIndex(f) >= 0) set(fieldDesc::ExportConditions + i, str(raw(t, f)));
  }
  return d;
}

}  // namespace

// True for "~" and " ~~ ", false for "~1" and for a blank condition.
bool isEveryValue(const std::string& condition) {
  const std::string c(xb::alltrim(condition));
  return !c.empty() && c.find_first_not_of('~') == std::string::npos;
}

// A blank value satisfies every entry. Otherwise only the value's own length is compared: entry
// "1" is padded to match value "1 ", while entry "10" fails against it yet would match a value
// passed as "1". Callers should therefore pass the value at its full width.
bool conditionApplies(const std::string& entry, const std::string& value) {
  if (isEveryValue(entry) || xb::alltrim(value).empty()) return true;
  // The non-exact comparison keeps the value's trailing blanks: "1 " is not "10".
  return frame::padded(entry, int(std::max(entry.size(), value.size()))).compare(0, value.size(), value) == 0;
}

Value formulaList(Runtime& rt, dbf::Table* cmpf, const std::string& code) {
  Value list = Value::newArray();
  if (!cmpf) return list;
  // Six characters of code and two blanks, so only rows whose FEXP is blank are taken: "AB1" seeks
  // "AB1" followed by five blanks.
  const std::string key = frame::padded(code, 6) + "  ";
  cmpf->setOrder(cmpf->indexCount() >= 1 ? 1 : 0);
  if (!cmpf->seek(key)) return list;
  std::vector<Value> everyValue;
  for (; !cmpf->eof() && raw(*cmpf, "COMP") + raw(*cmpf, "FEXP") == key; cmpf->skip(1)) {
    // Deleted rows are not hidden on this table here, so they are skipped by hand; the skip in the
    // loop header still moves on.
    if (cmpf->deleted()) continue;
    const std::string cond = raw(*cmpf, "TIPF");
    Value entry = frame::arrayOf({str(cond), compileFormula(rt, raw(*cmpf, "FCALC"))});
    // The formula of every value comes after those of a value, whatever the
    // byte order: letters of the code page sort after "~".
    if (isEveryValue(cond))
      everyValue.push_back(entry);
    else
      list.arrayPtr()->items.push_back(entry);
  }
  for (Value& e : everyValue) list.arrayPtr()->items.push_back(e);
  return list;
}

std::vector<std::string> bldIndOrd(Runtime& rt) {
  // Eight places, one for each index in turn. A key that does not start with a field of this file
  // leaves its place empty instead of shifting the later ones, since descriptor turns the place
  // into the order number.
  std::vector<std::string> out(8);
  const std::string code = selectedCode(rt);
  if (code.empty()) return out;
  const std::vector<std::string> keys = catalogueKeys(rt, xb::lower(code));
  for (size_t n = 0; n < keys.size() && n < 8; ++n) {
    std::string k;
    for (char c : xb::upper(keys[n]))
      if (c != ' ') k += c;
    if ((k.find("AA.LL.ZZ") != std::string::npos) && k.rfind("Z_DTOC(", 0) == 0) k = k.substr(7);
    // The wrapper's opening is cut so that the key starts with its field: for file "AB",
    // "DESCEND(SAB01)" becomes "SAB01)", and cmpsId receives "AB01)".
    if (k.rfind("DESCEND(", 0) == 0) k = k.substr(8);
    if (k.rfind("S" + code, 0) == 0) out[n] = cmpsId(rt, k.substr(1));
  }
  return out;
}

bool cmpsBldCmpList(Runtime& rt) {
  // Having no selected file counts as success, as does a list already built; fieldList tests for
  // the first case itself.
  const int n = selectedSlot(rt);
  if (n <= 0 || !slotElement(rt, n, slotRec::Fields).isNil()) return true;
  const std::string code = selectedCode(rt);
  // A message window while the rows are read (none without a screen).
  frame::FrameUi& ui = frame::ui(rt);
  frame::Window shown;
  if (frame::consoleInstalled(rt)) {
    shown = frame::newMessage(rt, "", " Incarcare descrieri ", {"Asteptati !"});
    frame::begWindow(rt, shown);
  } else {
    ui.showBottom("Incarcare descrieri. Asteptati !");
  }
  // Takes the message away on every return, failures included. Being declared before tables, it is
  // destroyed after it.
  struct Bottom {
    Runtime& rt;
    frame::FrameUi& ui;
    frame::Window w;
    ~Bottom() {
      ui.restoreBottom();
      if (w.valid()) frame::endWindow(rt, w);
    }
  } bottom{rt, ui, shown};
  auto& areas = xdb::workAreas(rt);
  frame::OpenTables tables(rt);
  if (!tables.use("cmps", "S") || !tables.use("cmpf", "S")) return false;
  dbf::Table* cmps = frame::tableOf(rt, "cmps");
  dbf::Table* cmpf = frame::tableOf(rt, "cmpf");
  if (!cmps) return false;
  // The whole table is locked while it is read, so that a field editor's
  // change is seen whole; a lock that cannot be had is reported, and the
  // list stays unbuilt rather than empty.
  areas.selectArea(frame::slotOf(rt, "cmps"));
  // A lock the caller already holds is neither taken again nor released at the end.
  const bool heldBefore = cmps->tableLocked();
  if (!heldBefore && !frame::filLock(rt, Value())) {
    frame::showError(rt, "Descrierile de cimpuri nu pot fi blocate. Reveniti mai tirziu !");
    return false;
  }
  // Worked out once for the whole file, then shared by all its rows.
  const std::vector<std::string> columns = storedColumns(rt);
  const std::vector<std::string> orders = bldIndOrd(rt);
  Value list = Value::newArray();
  cmps->setOrder(cmps->indexCount() >= 1 ? 1 : 0);
  cmps->setDeletedHidden(true);
  // The file code is the first two characters of COMP, so the seek finds the first field and the
  // loop stops at the next file's. With no match an empty array is stored, which is not nil and so
  // counts as built.
  if (cmps->seek(code))
    for (; !cmps->eof() && raw(*cmps, "COMP").compare(0, 2, code) == 0; cmps->skip(1))
      list.arrayPtr()->items.push_back(descriptor(rt, *cmps, cmpf, columns, orders));
  if (!heldBefore) cmps->unlockAll();
  setSlotElement(rt, n, slotRec::Fields, list);
  return true;
}

// Nil means no file is selected or the build failed; a file without fields gives an empty array.
Value fieldList(Runtime& rt) {
  const int n = selectedSlot(rt);
  if (n <= 0) return Value();
  if (!cmpsBldCmpList(rt)) return Value();
  return slotElement(rt, n, slotRec::Fields);
}

Value descriptorOf(Runtime& rt, const std::string& code) {
  // Brought to the six-character form stored in the descriptor: "ab01" looks for "AB01" and two
  // blanks.
  const std::string key = frame::padded(xb::upper(code), 6);
  for (const Value& d : frame::itemsOf(fieldList(rt))) {
    const Value& c = frame::element(d, fieldDesc::Code + 1);
    if (c.isString() && c.asString() == key) return d;
  }
  return Value();
}

// Slot 0 empties the lists of all files. Nil is the state cmpsBldCmpList takes as not yet built.
void forgetDescriptors(Runtime& rt, int slot) {
  for (int n = 1; n <= slotCount(rt); ++n)
    if (slot == 0 || n == slot) setSlotElement(rt, n, slotRec::Fields, Value());
}

// Holds only for a known field that is open and has an "M" somewhere in its record window flags;
// an unknown code gives false.
bool zModCimp(Runtime& rt, const std::string& code) {
  Value d = descriptorOf(rt, code);
  if (d.isNil()) return false;
  const Value& open = frame::element(d, fieldDesc::Open + 1);
  const Value& flags = frame::element(d, fieldDesc::RecordWindows + 1);
  return open.isLogical() && open.asBool() && flags.isString() && flags.asString().find('M') != std::string::npos;
}

}  // namespace userfiles
