/*
 * Keeps the application's table slots in seven parallel public arrays and fills them from one or
 * two FILES.DBF tables. Loading copies the rows into plain structs, closes the table, resolves
 * paths, then appends or redefines slots and points a fil_ variable at them. Run-time changes go
 * to the same arrays by 1-based slot number, so the arrays must stay equal in length. A reload
 * needs clearCatalogue first, because a slot variable that already holds a number wins over a row
 * of the main catalogue. The remaining functions are helpers over work areas, environment
 * variables and the open apl table, registered for scripts at the end.
 */
#include "frame/catalogue.h"

#include <cstdlib>

#include "frame/fields.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/tables.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// The values index kCatalogueArrays, so both must keep the same order; clearCatalogue and newAlias
// also walk them as plain numbers from 0 or 1 to 6.
enum Arr { A_PATHS, A_NAMES, A_USERS, A_INDEXES, A_KEYS, A_MODES, A_LOGKEYS };

// Looks the array up by name on each call, because scripts reach the same public variable; a value
// that is not an array is replaced by a new empty one. The reference lives as long as the variable
// holds that array, so do not keep it across code that may reassign the variable.
xb::ArrayData& arr(Runtime& rt, Arr which) {
  Value v = rt.getVarOr(kCatalogueArrays[which]);
  if (!v.isArray()) {
    v = Value::newArray();
    rt.declarePublic(kCatalogueArrays[which], v);
  }
  return *v.arrayPtr();
}

// Nil and other non-string values read as empty text, so a damaged array element does not stop the
// caller.
std::string str(const Value& v) { return v.isString() ? v.asString() : std::string(); }

// The result has eight elements whatever the input: two files give two names and six empty
// strings, and files past the eighth are dropped.
Value indexArray(const std::vector<std::string>& files) {
  Value a = Value::newArray(8);
  for (size_t i = 0; i < 8; ++i) a.arrayPtr()->items[i] = Value::string(i < files.size() ? files[i] : "");
  return a;
}

// A slot number outside the array is ignored without an error; callers that must know check n
// themselves.
void setItem(Runtime& rt, Arr which, int n, Value v) {
  auto& a = arr(rt, which);
  if (n >= 1 && size_t(n) <= a.items.size()) a.items[size_t(n - 1)] = std::move(v);
}

// Pushes one element onto each of the seven arrays and returns the new length as the slot number,
// which is right only while the arrays are equally long. The access mode starts as "W".
int appendSlot(Runtime& rt, const std::string& path, const std::string& name, const std::string& user,
               const std::vector<std::string>& indexes, const std::string& key, Value logKey = {}) {
  arr(rt, A_PATHS).items.push_back(Value::string(path));
  arr(rt, A_NAMES).items.push_back(Value::string(name));
  arr(rt, A_USERS).items.push_back(Value::string(user));
  arr(rt, A_INDEXES).items.push_back(indexArray(indexes));
  arr(rt, A_KEYS).items.push_back(Value::string(key));
  arr(rt, A_MODES).items.push_back(Value::string("W"));
  arr(rt, A_LOGKEYS).items.push_back(std::move(logKey));
  return catalogueSize(rt);
}

// Overwrites the whole slot but keeps its number: the access mode goes back to "W" and the log key
// to nil, whatever they were.
void redefineSlot(Runtime& rt, int n, const std::string& path, const std::string& name, const std::string& user,
                  const std::vector<std::string>& indexes, const std::string& key) {
  setItem(rt, A_PATHS, n, Value::string(path));
  setItem(rt, A_NAMES, n, Value::string(name));
  setItem(rt, A_USERS, n, Value::string(user));
  setItem(rt, A_INDEXES, n, indexArray(indexes));
  setItem(rt, A_KEYS, n, Value::string(key));
  setItem(rt, A_MODES, n, Value::string("W"));
  setItem(rt, A_LOGKEYS, n, Value());
}

// One catalogue row as the loader reads it.
struct Row {
  // The texts are trimmed copies, so the table can be closed before the rows are used.
  std::string alias, name, path, user;
  std::vector<std::string> indexFiles;  // up to the first empty
  std::string key;
};

// Rows visible to the application, in natural order.
std::vector<Row> readRows(Runtime& rt, dbf::Table& t, bool skipFil0) {
  std::vector<Row> rows;
  std::string code = str(rt.getVarOr("Z_APPLCODE"));
  // Record order matters here: it decides which of two rows with the same alias comes first.
  t.setOrder(0);
  t.setDeletedHidden(true);
  const Fields row{t};
  for (t.goTop(); !t.eof(); t.skip(1)) {
    std::string open = row.trimmed("OPEN");
    // An empty OPEN admits every application. Otherwise the code must occur somewhere in it: code
    // "AB" passes with "XXABYY", and with no code set such a row is skipped.
    if (!open.empty() && (code.empty() || open.find(code) == std::string::npos)) continue;
    Row r;
    r.alias = row.trimmed("ALIAS");
    // The local catalogue is opened through slot fil0, so a fil0 row inside it must not redefine
    // that slot.
    if (skipFil0 && xb::upperEquals(r.alias, "fil0")) continue;
    r.name = row.trimmed("NAME");
    r.path = row.trimmed("PATH");
    r.user = row.trimmed("USER");
    for (int i = 1; i <= 8; ++i) {
      std::string f = row.trimmed(("INDF" + std::to_string(i)).c_str());
      // A gap ends the list: with INDF1 and INDF3 filled and INDF2 empty, just INDF1 is taken.
      if (f.empty()) break;
      r.indexFiles.push_back(f);
    }
    r.key = row.trimmed("INDK1");
    rows.push_back(std::move(r));
  }
  return rows;
}

// A prn row is a device unless its path starts with two dots and a separator. "LPT1" is a device;
// "../PRT/" is a directory. A bare ".." is too short for the test and counts as a device.
bool isPrinterDevice(const Row& r) {
  if (!xb::startsWithNoCase(r.alias, "prn")) return false;
  return !(r.path.size() >= 3 && r.path[0] == '.' && r.path[1] == '.' && isPathSep(r.path[2]));
}

// Path, name and index files of a row relative to a directory.
void placeRow(Runtime& rt, const Row& r, const std::string& base, std::string& path, std::string& name,
              std::vector<std::string>& indexes) {
  std::string dir = addPath(osPath(rt, r.path), base, true);
  // A device name must not be joined to a directory, so the base is left out of both path and
  // name.
  if (isPrinterDevice(r)) {
    path = osPath(rt, r.path);
    name = r.name;
  } else {
    path = dir;
    name = addPath(r.name, dir);
  }
  indexes.clear();
  for (auto& f : r.indexFiles) indexes.push_back(addPath(f, dir));
}

// Row aliases come in whatever case the table holds and the library slots are spelled in capitals,
// so this relies on variable names ignoring case.
std::string slotVar(const std::string& alias) { return "fil_" + alias; }

// Slot variables set by the loader, so that a reload can empty them.
struct CatalogueState {
  // Holds whole variable names, such as fil_comp. newAlias adds to it too, so a reload also
  // empties aliases made at run time.
  std::vector<std::string> slotVars;
  std::vector<int> printDirs;
};

CatalogueState& catState(Runtime& rt) { return rt.state<CatalogueState>(); }

// Use this instead of a bare setSlotVar when a slot is handed out: a variable not recorded here
// keeps its old number after clearCatalogue, unless it is a library slot.
void assignSlot(Runtime& rt, const std::string& var, int n) {
  setSlotVar(rt, var, Value::integer(n));
  catState(rt).slotVars.push_back(var);
}

// Opens a catalogue file in a work area of its own, read-only and shared.
// A station holding it exclusively is waited for as any table is.
std::unique_ptr<dbf::Table> openCatalogueFile(Runtime& rt, const std::string& dir, const std::string& userName) {
  std::string path = xb::resolvePath(addPath("FILES.DBF", dir));
  std::unique_ptr<dbf::Table> t;
  bool opened = retriedOpen(rt, Value(), "Incerc sa deschid PARTAJAT fisierul " + userName, [&] {
    try {
      t = std::make_unique<dbf::Table>(path, dbf::OpenOptions{true, true});
      return true;
    } catch (const dbf::Error& e) {
      // Returning false asks for another try, which helps just when another station holds the
      // table; other errors end the program at once.
      if (e.code() == dbf::ErrorCode::InUse) return false;
      zEnd(rt, 1, "Acces nereusit la FILES.DBF");
    }
  });
  if (!opened) zEnd(rt, 1, "Acces nereusit la FILES.DBF");
  return t;
}

}  // namespace

// Filled in the order of the main catalogue's rows; local rows and newAlias do not add to it.
std::vector<int> printDirectorySlots(Runtime& rt) { return catState(rt).printDirs; }

int catalogueSize(Runtime& rt) { return int(arr(rt, A_PATHS).items.size()); }

// Returns a copy, so changing it does not change the catalogue. An n of 0, which slotOf gives for
// an unknown alias, yields a Slot with empty members.
Slot slot(Runtime& rt, int n) {
  Slot s;
  if (n < 1 || n > catalogueSize(rt)) return s;
  size_t i = size_t(n - 1);
  // Scripts can resize the arrays separately, so the index is checked against the array being read
  // and not just against the paths.
  auto get = [&](Arr a) -> Value {
    auto& v = arr(rt, a).items;
    return i < v.size() ? v[i] : Value();
  };
  s.path = str(get(A_PATHS));
  s.name = str(get(A_NAMES));
  s.userName = str(get(A_USERS));
  if (Value ix = get(A_INDEXES); ix.isArray())
    for (auto& f : ix.arrayPtr()->items) {
      if (!f.isString() || xb::alltrim(f.asString()).empty()) break;
      s.indexes.push_back(f.asString());
    }
  s.key = str(get(A_KEYS));
  s.accessMode = str(get(A_MODES));
  s.logKey = get(A_LOGKEYS);
  return s;
}

namespace {
// The entry's element of each array.
constexpr Arr kEntryOrder[] = {A_PATHS, A_NAMES, A_USERS, A_INDEXES, A_MODES, A_KEYS, A_LOGKEYS};

// The entry comes from a script and may be a reference, too short or no array; a missing element
// reads as nil.
Value entryItem(const Value& entry, size_t i) {
  const xb::ArrayData* a = entry.deref().arrayPtr();
  return a && i < a->items.size() ? a->items[i] : Value();
}
}  // namespace

// The entry's order differs from that of the arrays: element 5 is the access mode and element 6
// the key. kEntryOrder does the mapping here and in putSlotEntry, so saved entries depend on it.
Value slotEntry(Runtime& rt, int n) {
  if (n < 1 || n > catalogueSize(rt)) return Value();
  Value e = Value::newArray(7);
  for (size_t i = 0; i < 7; ++i) {
    auto& v = arr(rt, kEntryOrder[i]).items;
    Value item = size_t(n) <= v.size() ? v[size_t(n - 1)] : Value();
    // The index list is copied: a restore must not see later changes.
    if (item.isArray()) {
      Value copy = Value::newArray();
      copy.arrayPtr()->items = item.arrayPtr()->items;
      item = copy;
    }
    e.arrayPtr()->items[i] = item;
  }
  return e;
}

// Elements the entry lacks are written as nil over the old contents, so pass a complete entry. An
// n out of range changes nothing.
void putSlotEntry(Runtime& rt, int n, const Value& entry) {
  for (size_t i = 0; i < 7; ++i) {
    Value item = entryItem(entry, i);
    // Copied again on the way in, so that one saved entry can be restored repeatedly without
    // sharing its index list with the slot.
    if (item.isArray()) {
      Value copy = Value::newArray();
      copy.arrayPtr()->items = item.arrayPtr()->items;
      item = copy;
    }
    setItem(rt, kEntryOrder[i], n, item);
  }
}

// A blank slot goes in first so that the seven arrays grow together; putSlotEntry then overwrites
// its seven elements, the default "W" included.
int appendSlotEntry(Runtime& rt, const Value& entry) {
  int n = appendSlot(rt, "", "", "", {}, "");
  putSlotEntry(rt, n, entry);
  return n;
}

void setAccessMode(Runtime& rt, int n, const std::string& mode) { setItem(rt, A_MODES, n, Value::string(mode)); }

// A variable that is missing or was emptied to nil by clearCatalogue gives 0.
int slotOf(Runtime& rt, const std::string& alias) {
  Value v = rt.getVarOr(slotVar(alias));
  return v.isNumber() ? (int)v.asInt() : 0;
}

void setSlotVar(Runtime& rt, const std::string& var, Value v) {
  if (rt.isVariable(var))
    rt.setVar(var, std::move(v));
  else
    rt.declarePublic(var, std::move(v));
}

// Arrays that already exist keep their contents, so loadCatalogue can call this again after the
// first start.
void initCatalogue(Runtime& rt) {
  for (const char* a : kCatalogueArrays)
    if (!rt.getVarOr(a).isArray()) rt.declarePublic(a, Value::newArray());
  // Slot 1 is the catalogue itself, the first one loadCatalogue appends.
  setSlotVar(rt, "FIL_FILE", Value::integer(1));
  for (const char* s : kLibrarySlots)
    if (!rt.isVariable(s)) rt.declarePublic(s, Value());
}

void clearCatalogue(Runtime& rt) {
  // Every slot variable the last load set is emptied too: otherwise the
  // first-row-wins rule would keep the old slot numbers on a reload.
  for (const std::string& v : catState(rt).slotVars) setSlotVar(rt, v, Value());
  catState(rt).slotVars.clear();
  // These are slot numbers, meaningless once the arrays below are emptied.
  catState(rt).printDirs.clear();
  for (int a = A_PATHS; a <= A_LOGKEYS; ++a) arr(rt, Arr(a)).items.clear();
  for (const char* s : kLibrarySlots) setSlotVar(rt, s, Value());
  setSlotVar(rt, "FIL_FILE", Value::integer(1));
}

// Expects empty arrays, or the catalogue would not land in slot 1. The main rows are placed first;
// local rows then override, withdraw or add to them. A main catalogue that cannot be opened ends
// the program, while an absent local one is skipped.
void loadCatalogue(Runtime& rt, const std::string& baseDir) {
  initCatalogue(rt);
  appendSlot(rt, baseDir, baseDir + "FILES", "CATALOG FISIERE", {}, "ALIAS");
  setSlotVar(rt, "FIL_FILE", Value::integer(1));
  std::unique_ptr<dbf::Table> main = openCatalogueFile(rt, baseDir, "CATALOG FISIERE");
  std::vector<Row> rows = readRows(rt, *main, false);
  main->close();
  for (const Row& r : rows) {
    // A row with alias "file" is passed over by the next test as well, since FIL_FILE already
    // holds 1.
    std::string var = slotVar(r.alias);
    if (rt.getVarOr(var).isNumber()) continue;  // the first row of an alias wins
    // A row with neither name nor path takes no slot and leaves the variable unset, so a later row
    // of the same alias can still supply it.
    if (r.name.empty() && r.path.empty()) continue;
    std::string path, name;
    std::vector<std::string> ix;
    placeRow(rt, r, baseDir, path, name, ix);
    int n = appendSlot(rt, path, name, r.user, ix, r.key);
    assignSlot(rt, var, n);
    if (xb::startsWithNoCase(r.alias, "prn") && !isPrinterDevice(r)) catState(rt).printDirs.push_back(n);
  }

  // The workstation's local catalogue.
  const char* env = std::getenv("Z_FIL0");
  std::string fil0 = env ? xb::trimmed(env) : "";
  // "NUL" switches the local catalogue off even if the main one has a fil0 row: the variable is
  // emptied, while the slot stays in the arrays so that later numbers do not shift.
  if (xb::upper(fil0) == "NUL") {
    setSlotVar(rt, "FIL_FIL0", Value());
    return;
  }
  if (!fil0.empty()) {
    std::string dir = addSl(osPath(rt, fil0));
    int n = slotOf(rt, "fil0");
    // The environment wins over a fil0 row of the main catalogue, but that row's slot number is
    // kept.
    if (n > 0) {
      redefineSlot(rt, n, dir, addPath("FILES", dir), "Catalogul fisierelor local", {}, "");
    } else {
      n = appendSlot(rt, dir, addPath("FILES", dir), "Catalogul fisierelor local", {}, "");
      assignSlot(rt, "FIL_FIL0", n);
    }
  }
  // Read again because fil0 may come from the environment or, with Z_FIL0 unset or blank, from the
  // main catalogue.
  int localSlot = slotOf(rt, "fil0");
  if (localSlot <= 0) return;
  std::string localDir = slot(rt, localSlot).path;
  if (!fileEx(xb::resolvePath(addPath("FILES.DBF", localDir)))) return;
  std::unique_ptr<dbf::Table> local = openCatalogueFile(rt, localDir, "Catalogul fisierelor local");
  std::vector<Row> localRows = readRows(rt, *local, true);
  local->close();
  for (const Row& r : localRows) {
    // Rows whose alias starts with "arch" stay relative to the main data directory even when the
    // local catalogue lists them.
    std::string base = xb::startsWithNoCase(r.alias, "arch") ? baseDir : localDir;
    std::string var = slotVar(r.alias);
    int n = slotOf(rt, r.alias);
    // Unlike the main pass, a repeated alias redefines its slot here, so the last row with a name
    // or path wins.
    if (n > 0) {
      // A blank local row withdraws the alias for this workstation. The slot is blanked but not
      // removed, because removing it would renumber the slots and work areas after it.
      if (r.name.empty() && r.path.empty()) {
        redefineSlot(rt, n, "", "", slot(rt, n).userName, {}, "");
        setSlotVar(rt, var, Value());
        continue;
      }
      std::string path, name;
      std::vector<std::string> ix;
      placeRow(rt, r, base, path, name, ix);
      redefineSlot(rt, n, path, name, r.user, ix, r.key);
    } else {
      if (r.name.empty() && r.path.empty()) continue;
      std::string path, name;
      std::vector<std::string> ix;
      placeRow(rt, r, base, path, name, ix);
      assignSlot(rt, var, appendSlot(rt, path, name, r.user, ix, r.key));
    }
  }
}

// A new alias gets the next free slot. For an existing one, path, name and log key are replaced,
// while user name, mode and indexes change when the matching argument is given.
void newAlias(Runtime& rt, const std::string& alias, const std::string& path, const std::string& name,
              const Value& userName, const Value& indexes, const Value& key, const Value& mode, const Value& logKey) {
  size_t len = arr(rt, A_PATHS).items.size();
  // With unequal arrays an append would put the parts of one slot at different positions, so the
  // program ends instead.
  for (int a = 1; a < 7; ++a)
    if (arr(rt, Arr(a)).items.size() != len) zEnd(rt, 1, "Incoerenta in tabela sistem descriptoare de fisiere !");
  if (alias.empty() || path.empty() || name.empty()) zEnd(rt, 1, "z_NewAlias(...) cu parametrii eronati");
  // Takes at most eight files and drops blank ones from the end: {"A", "", "B", ""} becomes "A",
  // "", "B", of which slot() later reports just "A". Without an index array both outputs stay
  // empty, even if a key was given.
  auto normIndexes = [&](std::vector<std::string>& out, std::string& k) {
    out.clear();
    k.clear();
    if (!indexes.isArray()) return;
    if (!key.isString() || xb::alltrim(key.asString()).empty()) zEnd(rt, 1, "z_NewAlias(...) fara cheia primara !");
    for (auto& f : indexes.arrayPtr()->items) {
      if (out.size() == 8) break;
      out.push_back(str(f));
    }
    while (!out.empty() && xb::alltrim(out.back()).empty()) out.pop_back();
    k = key.asString();
  };
  std::string var = slotVar(alias);
  int n = slotOf(rt, alias);
  // With no log key given, the primary key serves, or empty text if that is not a string.
  Value lk = logKey.isNil() ? (key.isString() ? key : Value::string("")) : logKey;
  if (n <= 0) {
    std::vector<std::string> ix;
    std::string k;
    normIndexes(ix, k);
    n = appendSlot(rt, path, addPath(name, path), str(userName), ix, k, lk);
    if (mode.isString() && !mode.asString().empty()) setAccessMode(rt, n, mode.asString());
    assignSlot(rt, var, n);
    return;
  }
  // The slot number is also the work area, so an open table there would no longer agree with its
  // catalogue entry.
  if (xdb::workAreas(rt).area(n)) zEnd(rt, 1, "z_NewAlias(...) apelat peste un fisier deschis !");
  setItem(rt, A_PATHS, n, Value::string(path));
  setItem(rt, A_NAMES, n, Value::string(addPath(name, path)));
  if (userName.isString()) setItem(rt, A_USERS, n, userName);
  if (mode.isString() && !mode.asString().empty()) setAccessMode(rt, n, mode.asString());
  // Nil keeps the old indexes and key; another value that is not an array clears both.
  if (!indexes.isNil()) {
    std::vector<std::string> ix;
    std::string k;
    normIndexes(ix, k);
    setItem(rt, A_INDEXES, n, indexArray(ix));
    setItem(rt, A_KEYS, n, Value::string(k));
  }
  setItem(rt, A_LOGKEYS, n, lk);
}

// Compares key, case-sensitively, with the start of the index expression after removing spaces and
// an outer wrapper. "DESCEND( CODE )" becomes "CODE)" and matches "CODE"; the leftover bracket
// does no harm in a prefix test. The loop runs on after a match, so the last matching order is
// returned.
int getIndOrd(Runtime& rt, const std::string& key) {
  xdb::Area* a = xdb::workAreas(rt).current();
  if (!a) return 0;
  int found = 0;
  for (size_t i = 0; i < a->keys.size() && i < 8; ++i) {
    std::string k;
    for (char c : a->keys[i]->text)
      if (c != ' ') k += c;
    std::string u = xb::upper(k);
    if ((u.find("AA.LL.ZZ") != std::string::npos) && xb::startsWithNoCase(k, "Z_DTOC(")) k = k.substr(7);
    if (xb::startsWithNoCase(k, "DESCEND(")) k = k.substr(8);
    if (k.compare(0, key.size(), key) == 0) found = int(i + 1);
  }
  return found;
}

int newSelect(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  int n = w.freeArea(kFirstFreeArea);
  w.selectArea(n);
  return n;
}

// A set STATION gives exactly two characters: "WS07" gives "07" and "7" is padded to "7 ". An
// unset one gives empty text.
std::string statId() {
  const char* s = std::getenv("STATION");
  if (!s) return "";
  std::string v(xb::rtrim(s));
  if (v.size() < 2) v.resize(2, ' ');
  return v.substr(v.size() - 2);
}

namespace {
std::string cased(std::string v, const std::string& c) {
  if (c == "l" || c == "L") return xb::lower(v);
  if (c == "u" || c == "U") return xb::upper(v);
  return v;
}
}  // namespace

// Z_OS takes precedence over OS; with neither set the result is empty.
std::string osName(const std::string& c) {
  const char* v = std::getenv("Z_OS");
  if (!v) v = std::getenv("OS");
  return cased(v ? v : "", c);
}

std::string stOs(const std::string& c) {
  const char* v = std::getenv("Z_STOS");
  return cased(v ? v : "", c);
}

bool vfApl(Runtime& rt, const std::string& code, std::string* exe, Value* version) {
  auto& w = xdb::workAreas(rt);
  int area = w.areaOfAlias("apl");
  xdb::Area* ap = area ? w.area(area) : nullptr;
  if (!ap) return false;
  dbf::Table& t = *ap->table;
  // Both are saved because the search runs in record order: the order is restored in either case,
  // the record just when nothing is found.
  uint32_t rec = t.recno();
  size_t order = t.order();
  int fCode = t.fieldIndex("CODE"), fExe = t.fieldIndex("EXE_FILE"), fUpd = t.fieldIndex("NB_UPD");
  bool found = false;
  t.setOrder(0);
  for (t.goTop(); fCode >= 0 && !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    // A prefix test: "AB" finds "ABC", and an empty code finds the first record not deleted.
    if (t.getString(size_t(fCode)).compare(0, code.size(), code) == 0) {
      found = true;
      break;
    }
  }
  if (found) {
    if (exe) *exe = fExe >= 0 ? t.getString(size_t(fExe)) : std::string();
    if (version) *version = fUpd >= 0 ? xdb::fieldValue(t, size_t(fUpd)) : Value::integer(0);
  } else {
    // Scripts get blanks of the field's width, the same length a found name would have.
    if (exe) *exe = std::string(fExe >= 0 ? t.field(size_t(fExe)).length : 0, ' ');
    if (version) *version = Value::integer(0);
    t.goTo(rec);
  }
  t.setOrder(order);
  return found;
}

void registerCatalogue(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_NEWALIAS", [](Runtime& rt, Args& a) {
    newAlias(rt, xb::trimmed(a.str(0)), a.str(1), a.str(2), a[3], a[4], a[5], a[6], a[7]);
    return Value();
  });
  rt.registerFunction("Z_DBEXT", [](Runtime&, Args&) { return Value::string(".DBF"); });
  rt.registerFunction("Z_GETINDORD", [](Runtime& rt, Args& a) { return Value::integer(getIndOrd(rt, a.str(0))); });
  rt.registerFunction("Z_NEWSELECT", [](Runtime& rt, Args&) { return Value::integer(newSelect(rt)); });
  rt.registerFunction("Z_STATID", [](Runtime&, Args&) { return Value::string(statId()); });
  rt.registerFunction("Z_OS", [](Runtime&, Args& a) { return Value::string(osName(a.str(0))); });
  rt.registerFunction("Z_STOS", [](Runtime&, Args& a) { return Value::string(stOs(a.str(0))); });
  rt.registerFunction("VF_APL", [](Runtime& rt, Args& a) {
    std::string exe;
    Value version;
    bool found = vfApl(rt, a.str(0), &exe, &version);
    // The second and third parameters are outputs and are set even on failure; with no apl table
    // open they become empty text and nil.
    a.set(1, Value::string(exe));
    a.set(2, version);
    return Value::logical(found);
  });
}

}  // namespace frame
