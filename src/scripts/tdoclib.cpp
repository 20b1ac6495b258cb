/*
 * Looks up journals in TJUR and document types in TDOC, and answers questions about their place in
 * the journal tree. The tree lies in the codes themselves: the ancestors of "123" are "12" and
 * "1", so the searches shorten a code from its end until a record fits. Lookups go through seek1,
 * while a Keep object restores the table's order and record. vfTjur, vfTdoc and srTdoc cancel the
 * record's return on success, so their callers can read the found record's fields.
 */
#include "scripts/tdoclib.h"

#include <cstdio>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace scripts {

namespace {

// Null when no work area has this alias; the callers then answer with a fixed result.
xdb::Area* areaOf(Runtime& rt, const char* alias) {
  auto& w = xdb::workAreas(rt);
  int n = w.areaOfAlias(alias);
  return n > 0 ? w.area(n) : nullptr;
}

// Keeps a table's order and record and puts them back.
struct Keep {
  dbf::Table& t;
  size_t order;
  uint32_t rec;
  // Set to false to stay on the record found; the order is put back in both cases.
  bool restore = true;
  explicit Keep(dbf::Table& t) : t(t), order(t.order()), rec(t.recno()) {}
  ~Keep() {
    t.setOrder(order);
    if (restore) t.goTo(rec);
  }
};

// Seek on order 1 through the house look-up, which ends the program when the
// record found is deleted or does not begin with the key (a broken index).
// The answer is exact whatever SET SOFTSEEK says: callers test it.
bool seek1(Runtime& rt, xdb::Area& a, const std::string& key) {
  xdb::workAreas(rt).prepare(a);
  int n = a.number;
  // An area number within the catalogue gives the catalogue's name for the table, any other area
  // its alias.
  std::string user = n >= 1 && n <= frame::catalogueSize(rt) ? frame::slot(rt, n).userName : a.alias;
  const bool soft = rt.settings.softseek;
  rt.settings.softseek = false;
  try {
    const bool found = frame::seekCode(rt, *a.table, key, user);
    rt.settings.softseek = soft;
    return found;
  } catch (...) {
    // The setting must also return when the look-up throws, or SET SOFTSEEK would stay off for the
    // code that handles the error.
    rt.settings.softseek = soft;
    throw;
  }
}

// A field the table lacks reads as empty text, and as 0 in getInt.
std::string get(dbf::Table& t, const char* field) {
  int f = t.fieldIndex(field);
  return f < 0 ? std::string() : t.getString(size_t(f));
}
int getInt(dbf::Table& t, const char* field) {
  int f = t.fieldIndex(field);
  return f < 0 ? 0 : int(t.getNumber(size_t(f)));
}

// Padding to the full five characters asks for this very code: "12   " does not match journal
// "123".
bool journalExists(Runtime& rt, xdb::Area& tjur, const std::string& code) { return seek1(rt, tjur, frame::padded(code, 5)); }

// Whether the journal or one between it and the ancestor (excluded) has a
// type of this code and model.
bool hasOwnType(Runtime& rt, xdb::Area& tdoc, xdb::Area& tjur, const std::string& journal, size_t from, size_t to,
                const std::string& codeModel) {
  // With journal "1234" and an ancestor of length 2, "1234" and "123" are tried and "12" is not.
  // When both lengths are equal nothing is tried.
  for (size_t len = from; len > to; --len) {
    std::string p = journal.substr(0, len);
    if (journalExists(rt, tjur, p) && seek1(rt, tdoc, frame::padded(p, 5) + codeModel)) return true;
  }
  return false;
}

}  // namespace

PageValues decodePageValues(const std::string& text) {
  PageValues p;
  // 33 characters hold eleven values of three, 30 hold the first ten and the last becomes 1. Text
  // of another length gives the defaults.
  if (text.size() != 33 && text.size() != 30) return p;
  for (size_t i = 0; i < text.size() / 3; ++i) p.v[i] = atoi(text.substr(i * 3, 3).c_str());
  if (text.size() == 30) p.v[10] = 1;
  return p;
}

std::string encodePageValues(const PageValues& p) {
  std::string s;
  char buf[8];
  for (int x : p.v) {
    // Each value takes three places, 62 becoming " 62". Values must fit in three characters, since
    // decodePageValues recognises the text by its length.
    snprintf(buf, sizeof buf, "%3d", x);
    s += buf;
  }
  return s;
}

std::string fieldText(Runtime& rt, const char* alias, const char* field) {
  xdb::Area* a = areaOf(rt, alias);
  return a ? get(*a->table, field) : std::string();
}

bool vfTjur(Runtime& rt, const std::string& code, std::string* name, int* version) {
  xdb::Area* a = areaOf(rt, "TJUR");
  if (!a) return false;
  Keep keep(*a->table);
  // Trailing blanks are removed so that a short code works as a prefix; a code of blanks only is
  // sought as it stands.
  bool found = seek1(rt, *a, xb::trimmed(code).empty() ? code : std::string(xb::rtrim(code)));
  if (name) *name = found ? get(*a->table, "DENUM") : std::string(30, ' ');
  if (version) *version = found ? getInt(*a->table, "NB_UPD") : 0;
  keep.restore = !found;
  return found;
}

bool tjurUnivel(Runtime& rt, const std::string& code) {
  xdb::Area* a = areaOf(rt, "TJUR");
  if (!a) return true;
  dbf::Table& t = *a->table;
  Keep keep(t);
  // An empty code stands for the journal of the current record, which must be read before the seek
  // moves the table.
  std::string c = xb::trimmed(code.empty() ? get(t, "NRJUR") : code);
  if (!seek1(rt, *a, c)) return true;
  if (xb::trimmed(get(t, "NRJUR")) != c) return false;  // only longer codes begin with it
  // In code order the descendants follow directly, so one step decides: after "12", a next record
  // "121" makes it a branch, "13" a leaf.
  t.skip(1);
  return t.eof() || get(t, "NRJUR").compare(0, c.size(), c) != 0;
}

namespace {

// The nearest existing proper ancestor's fields pass the test.
template <class Test>
bool fatherHas(Runtime& rt, const std::string& code, Test test) {
  xdb::Area* a = areaOf(rt, "TJUR");
  if (!a) return false;
  Keep keep(*a->table);
  const std::string c = xb::trimmed(code);
  // The code itself is left out: "123" tries "12" and then "1". The first journal that exists
  // decides, even when its fields fail the test; the climb does not go on past it.
  for (size_t len = c.size(); len-- > 1;)
    if (journalExists(rt, *a, c.substr(0, len))) return test(*a->table);
  return false;
}

bool filled(dbf::Table& t, const char* field) { return !xb::trimmed(get(t, field)).empty(); }

}  // namespace

bool tjurFatherC(Runtime& rt, const std::string& code) {
  return fatherHas(rt, code, [](dbf::Table& t) { return filled(t, "CONTBANCA"); });
}

bool tjurFatherM(Runtime& rt, const std::string& code) {
  return fatherHas(rt, code, [](dbf::Table& t) { return filled(t, "CONT") || filled(t, "MONEDA"); });
}

bool tjurRez1(Runtime& rt) { return fieldText(rt, "TJUR", "REZ") == "D"; }
bool tjurRez2(Runtime& rt) { return !xb::trimmed(fieldText(rt, "TJUR", "ICATFIS")).empty(); }

bool vfTdoc(Runtime& rt, const std::string& key, std::string* name, int* version) {
  xdb::Area* a = areaOf(rt, "TDOC");
  if (!a) return false;
  Keep keep(*a->table);
  // Unlike vfTjur, this keeps trailing blanks, so they count as part of the key.
  bool found = seek1(rt, *a, key.substr(0, 11));
  if (name) *name = found ? get(*a->table, "DENUM") : std::string(30, ' ');
  if (version) *version = found ? getInt(*a->table, "NB_UPD") : 0;
  keep.restore = !found;
  return found;
}

bool srTdoc(Runtime& rt, const std::string& key, std::string* name, int* version, bool fromParent) {
  xdb::Area* tdoc = areaOf(rt, "TDOC");
  xdb::Area* tjur = areaOf(rt, "TJUR");
  if (!tdoc || !tjur) return false;
  // Padding fixes the positions: five characters of journal, then six of code and model, which
  // stay the same for each ancestor tried.
  std::string k = frame::padded(key, 11);
  std::string journal = xb::trimmed(k.substr(0, 5)), codeModel = k.substr(5, 6);
  Keep keepJournal(*tjur->table);
  Keep keepType(*tdoc->table);
  size_t len = journal.size();
  // Dropping one character starts the search above the journal itself; a journal of one character
  // then has nothing left to try.
  if (fromParent && len > 0) --len;
  for (; len >= 1; --len) {
    std::string p = journal.substr(0, len);
    if (!journalExists(rt, *tjur, p)) continue;
    // The shorter journal is padded again: key "123  AB   C" is next tried as "12   AB   C".
    if (seek1(rt, *tdoc, frame::padded(p, 5) + codeModel)) {
      if (name) *name = get(*tdoc->table, "DENUM");
      if (version) *version = getInt(*tdoc->table, "NB_UPD");
      // TDOC stays on the type found, while TJUR goes back to its former record.
      keepType.restore = false;
      return true;
    }
  }
  if (name) *name = std::string(30, ' ');
  if (version) *version = 0;
  return false;
}

bool tdocVizibil(Runtime& rt, const std::string& journal, const Value& mode) {
  xdb::Area* tdoc = areaOf(rt, "TDOC");
  xdb::Area* tjur = areaOf(rt, "TJUR");
  if (!tdoc || !tjur) return false;
  Keep keepJournal(*tjur->table);
  Keep keepType(*tdoc->table);
  // The journal, code and model of the current record are taken now, because the seeks in
  // hasOwnType move TDOC.
  std::string own = xb::trimmed(get(*tdoc->table, "NRJUR"));
  std::string codeModel = frame::padded(get(*tdoc->table, "COD"), 5) + frame::padded(get(*tdoc->table, "MODEL"), 1);
  std::string j = xb::trimmed(journal);
  bool exists = !own.empty() && journalExists(rt, *tjur, own);
  // Without a journal or a logical mode, it is enough that the type's own journal exists.
  if (j.empty() || !mode.isLogical()) return exists;
  if (!exists) return false;
  // Mode false accepts the whole branch: a type of "12" is visible for "1" and "123", not for
  // "13".
  if (!mode.asBool()) return j.compare(0, own.size(), own) == 0 || own.compare(0, j.size(), j) == 0;
  // Mode true accepts only types the journal has or inherits. For "1234", a type of "12" is hidden
  // when "1234" or "123" has its own type of the same code and model.
  if (j.compare(0, own.size(), own) != 0) return false;
  return !hasOwnType(rt, *tdoc, *tjur, j, j.size(), own.size(), codeModel);
}

void registerDocumentTypes(Runtime& rt) {
  // Wraps a lookup so that the name and version go back into the caller's second and third
  // arguments, also when nothing was found.
  auto lookup = [](auto fn) {
    return [fn](Runtime& rt, xb::Args& a) {
      std::string name;
      int version = 0;
      bool ok = fn(rt, a, &name, &version);
      a.set(1, Value::string(name));
      a.set(2, Value::integer(version));
      return Value::logical(ok);
    };
  };
  rt.registerFunction(
      "VF_TJUR", lookup([](Runtime& rt, xb::Args& a, std::string* n, int* v) { return vfTjur(rt, a.str(0), n, v); }));
  rt.registerFunction(
      "VF_TDOC", lookup([](Runtime& rt, xb::Args& a, std::string* n, int* v) { return vfTdoc(rt, a.str(0), n, v); }));
  rt.registerFunction("SR_TDOC", lookup([](Runtime& rt, xb::Args& a, std::string* n, int* v) {
                        return srTdoc(rt, a.str(0), n, v, a.logical(3));
                      }));
  rt.registerFunction("TJUR_UNIVEL", [](Runtime& rt, xb::Args& a) { return Value::logical(tjurUnivel(rt, a.str(0))); });
  rt.registerFunction("TJUR_FATHERC",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(tjurFatherC(rt, a.str(0))); });
  rt.registerFunction("TJUR_FATHERM",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(tjurFatherM(rt, a.str(0))); });
  rt.registerFunction("TJUR_REZ1", [](Runtime& rt, xb::Args&) { return Value::logical(tjurRez1(rt)); });
  rt.registerFunction("TJUR_REZ2", [](Runtime& rt, xb::Args&) { return Value::logical(tjurRez2(rt)); });
  // The mode is passed as a raw value, since a missing one means something other than false.
  rt.registerFunction("TDOC_VIZIBIL",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(tdocVizibil(rt, a.str(0), a[1])); });
}

}  // namespace scripts
