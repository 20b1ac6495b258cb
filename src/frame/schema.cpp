/*
 * Builds a data directory from table declarations and tells what an existing one lacks. Schema
 * gathers the declarations, one per alias; createDataDirectory first completes the catalogue
 * FILES.DBF, then walks the declarations to make directories, tables, starting rows and index
 * files. missingTables goes through the same declarations but writes nothing. Both merge declared
 * and catalogued indexes through indexesOf, so they look for the same index files.
 */
#include "frame/schema.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>

#include "dbf/table.h"
#include "frame/paths.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// True for a file or a directory alike; when stat fails for whatever reason, the path counts as
// absent.
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Makes each level in turn, since mkdir creates only one: "a/b" makes "a", then "a/b". Levels
// already there just make mkdir fail, which is ignored; the empty piece before a leading slash is
// skipped.
void makeDirs(const std::string& dir) {
  std::string cur;
  for (size_t i = 0; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '/') {
      if (!cur.empty()) ::mkdir(cur.c_str(), 0777);
    }
    if (i < dir.size()) cur += dir[i];
  }
}

// A result that is not empty ends in a slash, so callers append file names directly: base "data"
// with no path gives "data/".
std::string dirOf(const std::string& base, const TableDecl& t) {
  std::string d = base;
  if (!d.empty() && d.back() != '/') d += '/';
  if (!t.path.empty()) d += xb::nativePath(t.path);
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

// Aliases are trimmed and lower-cased, so lookups must use xb::lower too. A deleted row does not
// count: its table is given a new row.
std::set<std::string> cataloguedAliases(const std::string& catalogue) {
  std::set<std::string> out;
  if (!exists(catalogue)) return out;
  dbf::Table t(catalogue, dbf::OpenOptions{true, true});
  int f = t.fieldIndex("ALIAS");
  for (t.goTop(); f >= 0 && !t.eof(); t.skip(1))
    if (!t.deleted()) out.insert(xb::lower(xb::alltrim(t.getString(size_t(f)))));
  return out;
}

// The indexes the catalogue names for each alias. An installation may key a
// table its own way (the keyed stock cards); the program opens what the
// catalogue says, so that is what a repair or an upgrade must build.
std::map<std::string, std::vector<IndexDecl>> cataloguedIndexes(const std::string& catalogue) {
  std::map<std::string, std::vector<IndexDecl>> out;
  if (!exists(catalogue)) return out;
  dbf::Table t(catalogue, dbf::OpenOptions{true, true});
  const int alias = t.fieldIndex("ALIAS");
  for (t.goTop(); alias >= 0 && !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    std::vector<IndexDecl> v;
    for (int i = 1; i <= 8; ++i) {
      const int f = t.fieldIndex("INDF" + std::to_string(i)), k = t.fieldIndex("INDK" + std::to_string(i));
      // The first missing pair of columns ends the search, while a pair left blank is only passed
      // over.
      if (f < 0 || k < 0) break;
      const std::string file(xb::alltrim(t.getString(size_t(f)))), key(xb::alltrim(t.getString(size_t(k))));
      if (!file.empty() && !key.empty()) v.push_back({file, key});
    }
    // An alias on two rows keeps the indexes of the later one.
    out[xb::lower(xb::alltrim(t.getString(size_t(alias))))] = std::move(v);
  }
  return out;
}

// A declared table's indexes with the keys this directory's catalogue gives
// their files, then the catalogue's own files the declaration lacks. A key the
// catalogue keeps as declared keeps its declared uniqueness.
std::vector<IndexDecl> indexesOf(const TableDecl& t, const std::map<std::string, std::vector<IndexDecl>>& cat) {
  // Say A is declared unique on K1 and B on K2, and the catalogue has A on K1, B on K3 and C on
  // K4: the result is A on K1, still unique, B on K3 and C on K4, both not unique.
  auto found = cat.find(xb::lower(t.alias));
  if (found == cat.end()) return t.indexes;
  std::vector<IndexDecl> v = t.indexes;
  for (const IndexDecl& c : found->second) {
    auto same = std::find_if(v.begin(), v.end(), [&](const IndexDecl& d) { return xb::upperEquals(d.file, c.file); });
    if (same == v.end()) {
      v.push_back(c);
    } else if (!xb::upperEquals(same->key, c.key)) {
      same->key = c.key;
      // Uniqueness was declared for the other key; under this one, different records may share a
      // value and a unique index would leave some out.
      same->unique = false;
    }
  }
  return v;
}

void addCatalogueRow(dbf::Table& cat, const TableDecl& t) {
  cat.appendBlank();
  auto put = [&](const std::string& f, const std::string& v) {
    int i = cat.fieldIndex(f);
    // A column the catalogue file lacks is skipped, so a catalogue of another structure still gets
    // its row.
    if (i >= 0) cat.putString(size_t(i), v);
  };
  put("ALIAS", t.alias);
  put("NAME", t.name);
  put("PATH", t.path);
  put("USER", t.userName);
  put("OPEN", t.open);
  put("USER_SG", t.recordName);
  for (size_t i = 0; i < t.indexes.size() && i < 8; ++i) {
    put("INDF" + std::to_string(i + 1), t.indexes[i].file);
    put("INDK" + std::to_string(i + 1), t.indexes[i].key);
  }
}

}  // namespace

void Schema::declare(TableDecl t) {
  for (auto& e : tables_)
    if (xb::upperEquals(e.alias, t.alias)) {
      // Replaced in place, so the table keeps its turn in the creation order.
      e = std::move(t);
      return;
    }
  tables_.push_back(std::move(t));
}

// The pointer leads into the vector: a later declare may move or overwrite what it shows.
const TableDecl* Schema::find(const std::string& alias) const {
  for (auto& e : tables_)
    if (xb::upperEquals(e.alias, alias)) return &e;
  return nullptr;
}

Schema& programSchema() {
  // Built at the first call, so declarations can be added whatever the order of static
  // initialization.
  static Schema s;
  return s;
}

dbf::Structure catalogueStructure() {
  dbf::Structure s = {dbf::charField("ALIAS", 10), dbf::charField("NAME", 12), dbf::charField("PATH", 60),
                      dbf::charField("USER", 30), dbf::charField("OPEN", 10)};
  // Eight pairs, the limit that addCatalogueRow and cataloguedIndexes also count to.
  for (int i = 1; i <= 8; ++i) s.push_back(dbf::charField("INDF" + std::to_string(i), 12));
  for (int i = 1; i <= 8; ++i) s.push_back(dbf::charField("INDK" + std::to_string(i), 100));
  s.push_back(dbf::charField("USER_SG", 30));
  return s;
}

std::vector<std::string> createDataDirectory(const Schema& schema, const std::string& dirIn) {
  std::string dir = xb::nativePath(dirIn);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  makeDirs(dir);
  std::string catalogue = xb::resolvePath(dir + "FILES.DBF");
  if (!exists(catalogue)) dbf::Table::create(catalogue, catalogueStructure());
  std::set<std::string> known = cataloguedAliases(catalogue);
  const auto catIndexes = cataloguedIndexes(catalogue);
  std::vector<std::string> created;
  {
    dbf::Table cat(catalogue, dbf::OpenOptions{false, false});
    for (const TableDecl& t : schema.tables()) {
      if (known.count(xb::lower(t.alias))) continue;
      addCatalogueRow(cat, t);
      // Only a new catalogue row puts an alias in the result; a file made again for a known alias
      // does not.
      created.push_back(t.alias);
    }
    cat.close();
  }
  // A runtime of its own evaluates the index keys.
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  auto& w = xdb::workAreas(rt);
  for (const TableDecl& t : schema.tables()) {
    std::string d = dirOf(dir, t);
    // Asked before makeDirs, after which the directory would no longer look new; fill must run
    // only on a new one.
    bool newDir = !exists(d);
    makeDirs(d);
    if (t.fields.empty()) {
      if (newDir && t.fill) t.fill(dir, d);
      continue;
    }
    std::string file = xb::resolvePath(d + t.name + ".DBF");
    bool fresh = !exists(file);
    if (fresh) {
      dbf::Table::create(file, t.fields);
      // Seeded only when just created, so existing tables gain no second set of rows, and before
      // the indexes are built, so these cover the seeded rows.
      if (t.seed) {
        dbf::Table tb(file, dbf::OpenOptions{false, false});
        t.seed(tb);
        tb.close();
      }
    }
    const std::vector<IndexDecl> indexes = indexesOf(t, catIndexes);
    bool needIndexes = false;
    for (auto& ix : indexes)
      if (!exists(xb::resolvePath(d + ix.file + ".NTX"))) needIndexes = true;
    // A table with all its index files is not opened at all.
    if (!needIndexes) continue;
    w.selectArea(1);
    w.use(file, "T", false, false);
    xdb::Area& a = *w.current();
    for (auto& ix : indexes) {
      std::string ixFile = d + ix.file + ".NTX";
      // Index files already there are attached, not rebuilt; only the absent ones are created.
      if (exists(xb::resolvePath(ixFile)))
        w.setIndex(a, ixFile);
      else
        w.createIndex(a, ixFile, ix.key, ix.unique);
    }
    // Frees area 1, which the next table uses again.
    w.closeAll();
  }
  return created;
}

std::vector<std::string> missingTables(const Schema& schema, const std::string& dirIn) {
  std::string dir = xb::nativePath(dirIn);
  if (!dir.empty() && dir.back() != '/') dir += '/';
  std::set<std::string> known = cataloguedAliases(xb::resolvePath(dir + "FILES.DBF"));
  const auto catIndexes = cataloguedIndexes(xb::resolvePath(dir + "FILES.DBF"));
  std::vector<std::string> out;
  for (const TableDecl& t : schema.tables()) {
    std::string d = dirOf(dir, t);
    // One lack is enough: the catalogue row, the table file, an index file or, for a directory
    // row, the directory. Without a catalogue every declared alias is reported.
    bool missing = !known.count(xb::lower(t.alias));
    if (!t.fields.empty() && !exists(xb::resolvePath(d + t.name + ".DBF"))) missing = true;
    for (auto& ix : indexesOf(t, catIndexes))
      if (!exists(xb::resolvePath(d + ix.file + ".NTX"))) missing = true;
    if (t.fields.empty() && !exists(d)) missing = true;
    if (missing) out.push_back(t.alias);
  }
  return out;
}

}  // namespace frame
