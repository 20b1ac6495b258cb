/*
 * Carries a document type between the current TDOC record and the runtime's TDOC_ variables.
 * Reading copies the fields first, then completeWorkingCopy unpacks the page values from the
 * descriptor and looks up the journal; writing goes the other way, with storedMemo trimming the
 * descriptor before the fields are stored. The runtime variables are the only state the functions
 * share, so completeWorkingCopy needs TDOC_DESCR and TDOC_NRJUR set beforehand.
 */
#include "scripts/tdocbuf.h"

#include "dbf/table.h"
#include "frame/frame.h"
#include "frame/submemo.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts {

namespace {

// The widths give tdocInit its blanks, so an empty working copy has texts of fixed length.
constexpr std::array<std::pair<const char*, int>, 7> kTextFields{
    {{"NRJUR", 5}, {"COD", 5}, {"MODEL", 1}, {"DENUM", 30}, {"EMIT", 3}, {"EXP", 3}, {"DEST", 3}}};

dbf::Table* typeTable(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  const int n = w.areaOfAlias("TDOC");
  xdb::Area* a = n > 0 ? w.area(n) : nullptr;
  if (!a) return nullptr;
  w.prepare(*a);
  return a->table.get();
}

// A variable that holds no string reads as empty text, so callers need no type test.
std::string var(Runtime& rt, const std::string& name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

// A journal that is found also becomes the current record of TJUR, because vfTjur stays on it. The
// blank name and zero version set here are what remains when TJUR is not open.
void readJournal(Runtime& rt) {
  std::string name(30, ' ');
  int version = 0;
  vfTjur(rt, var(rt, "TDOC_NRJUR"), &name, &version);
  rt.setVar("TJUR_DENUM", Value::string(name));
  rt.setVar("TJUR_NB_UPD", Value::integer(version));
}

}  // namespace

// Only the first character of the model counts, and an empty one is taken as blank. CONTARE, for
// example, is dropped for model "B" but kept for a blank model.
bool modelKeeps(const std::string& model, const std::string& section) {
  const std::string m = model.empty() ? " " : model.substr(0, 1);
  if (m == "A") return true;
  // Only the entries a model has no use for go: an installation's own entries stay.
  static const std::vector<const char*> blankDrops = {"MACHETA", "TXTLIBER", "VALIDARE", "PgDescr:", "MODEL", "FORMULE"};
  static const std::vector<const char*> formDrops = {"MACHETA", "TXTLIBER", "VALIDARE", "CONTARE"};
  // Both sides go through subMemoName, so they are compared in the same form.
  const std::string s = frame::subMemoName(section);
  for (const char* drop : m == " " ? blankDrops : formDrops)
    if (s == frame::subMemoName(drop)) return false;
  return true;
}

PageValues workingPage(Runtime& rt) {
  PageValues p;
  for (size_t i = 0; i < kPageVars.size(); ++i) {
    // A variable without a number leaves the default of PageValues in its place.
    Value v = rt.getVarOr(kPageVars[i]);
    if (v.isNumber()) p.v[i] = int(v.asInt());
  }
  return p;
}

void setWorkingPage(Runtime& rt, const PageValues& p) {
  for (size_t i = 0; i < kPageVars.size(); ++i) rt.setVar(kPageVars[i], Value::integer(p.v[i]));
}

bool hasPrintForm(Runtime& rt) {
  return !xb::alltrim(frame::getSubMemo(rt, var(rt, "TDOC_DESCR"), "MODEL")).empty();
}

std::string printFormMissing(const std::string& key) {
  std::string shown;
  // The key is cut every five characters: "AB   12   C" gives AB, 12 and C, shown as "AB 12 C".
  for (size_t at = 0; at < key.size(); at += 5) {
    const std::string part(xb::alltrim(key.substr(at, 5)));
    if (!part.empty()) shown += (shown.empty() ? "" : " ") + part;
  }
  return "Tip document " + shown + " fara formular de listare (Tipuri/Documente, Formular) !";
}

void tdocInit(Runtime& rt) {
  for (auto& [f, w] : kTextFields) rt.setVar(std::string("TDOC_") + f, Value::string(std::string(size_t(w), ' ')));
  rt.setVar("TDOC_OK", Value::string(std::string(10, ' ')));
  rt.setVar("TDOC_DESCH", Value::string("D"));
  rt.setVar("TDOC_DESCR", Value::string(""));
  rt.setVar("TDOC_NB_UPD", Value::integer(0));
  setWorkingPage(rt, PageValues{});
  rt.setVar("TJUR_DENUM", Value::string(std::string(30, ' ')));
  rt.setVar("TJUR_NB_UPD", Value::integer(0));
}

void tdocRead(Runtime& rt) {
  dbf::Table* t = typeTable(rt);
  if (!t) return tdocInit(rt);
  // Equal NB_UPD values before and after the copy mean one consistent record; otherwise the fields
  // are copied again, at most 100 times. Without that field, or at end of file, both values are 0
  // and one pass is enough.
  for (int tries = 0; tries < 100; ++tries) {
    t->goTo(t->recno());
    const int vf = t->fieldIndex("NB_UPD");
    const int before = vf >= 0 && !t->eof() ? int(t->getNumber(size_t(vf))) : 0;
    for (size_t f = 0; f < t->fieldCount(); ++f)
      rt.setVar("TDOC_" + t->field(f).name, t->eof() ? Value() : xdb::fieldValue(*t, f));
    t->goTo(t->recno());
    if ((vf >= 0 && !t->eof() ? int(t->getNumber(size_t(vf))) : 0) == before) break;
  }
  completeWorkingCopy(rt);
}

void completeWorkingCopy(Runtime& rt) {
  Value open = rt.getVarOr("TDOC_DESCH");
  // Only a logical value is converted; a "D" or "N" already in place stays.
  if (open.isLogical()) rt.setVar("TDOC_DESCH", Value::string(open.asBool() ? "D" : "N"));
  setWorkingPage(rt, decodePageValues(frame::getSubMemo(rt, var(rt, "TDOC_DESCR"), "PgDescr:")));
  readJournal(rt);
}

bool storedMemo(Runtime& rt, std::string& memo, const std::string& model) {
  std::vector<frame::SubMemoEntry> kept;
  // Filtering comes before the page values are added, which leaves room for them in the memo.
  for (auto& e : frame::readSubMemo(rt, memo))
    if (modelKeeps(model, e.name)) kept.push_back(e);
  memo = frame::buildSubMemo(kept);
  const std::string m = model.empty() ? " " : model.substr(0, 1);
  if (m == " ") return true;
  return frame::putSubMemo(rt, memo, "PgDescr:", encodePageValues(workingPage(rt)));
}

bool tdocWrite(Runtime& rt) {
  dbf::Table* t = typeTable(rt);
  if (!t) return false;
  std::string memo = var(rt, "TDOC_DESCR");
  const bool fits = storedMemo(rt, memo, var(rt, "TDOC_MODEL"));
  // The message does not stop the write: the fields are still stored, and only the result tells
  // the caller.
  if (!fits) frame::showError(rt, "Depasire lungime sir descriptor");
  rt.setVar("TDOC_DESCR", Value::string(memo));
  for (size_t f = 0; f < t->fieldCount(); ++f) {
    const std::string name = t->field(f).name;
    Value v = rt.getVarOr("TDOC_" + name);
    // Everything except "N" or "n" is stored as true, an empty variable included.
    if (name == "DESCH") v = Value::logical(xb::upper(var(rt, "TDOC_DESCH")) != "N");
    // A nil variable leaves its field as it was.
    if (!v.isNil()) xdb::putFieldValue(rt, *t, f, v);
  }
  return fits;
}

void registerTypeBuffer(Runtime& rt) {
  rt.registerFunction("TDOC_INIT", [](Runtime& rt, xb::Args&) {
    tdocInit(rt);
    return Value();
  });
  rt.registerFunction("TDOC_READ", [](Runtime& rt, xb::Args&) {
    tdocRead(rt);
    return Value();
  });
  rt.registerFunction("TDOC_WRITE", [](Runtime& rt, xb::Args&) { return Value::logical(tdocWrite(rt)); });
}

}  // namespace scripts
