#include "app/standard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/setup.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

#ifndef DOLMA_CONFIG_DIR
#define DOLMA_CONFIG_DIR ""
#endif

namespace app {

namespace fs = std::filesystem;

namespace {

// One record of a data file: its fields in order, a "FIELD.ENTRY" name being
// an entry of the field's sectioned memo.
struct Record {
  std::vector<std::pair<std::string, std::string>> fields;
  int line = 0;
  std::string get(const std::string& name) const {
    for (auto& [f, v] : fields)
      if (xb::upperEquals(f, name)) return v;
    return "";
  }
};

struct DataFile {
  std::string path;
  std::vector<std::string> key;  // fields that tell one record from another
  std::vector<std::string> mend;  // fields a record already held gets when it has them empty
  std::vector<Record> records;
};

[[noreturn]] void fault(const std::string& file, int line, const std::string& what) {
  throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path + ": fisier absent");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The memos of the program keep CR LF line ends; the data files are kept with LF.
std::string crlf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 20);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') continue;
    if (text[i] == '\n') out += '\r';
    out += text[i];
  }
  return out;
}

std::string year() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return std::to_string(tm.tm_year + 1900);
}

// A value as written: "< file" is the text of a file beside the data files,
// "{YEAR}" the current year.
std::string valueOf(const std::string& folder, const std::string& raw) {
  if (raw.rfind("< ", 0) == 0) return crlf(readText(folder + "/" + xb::trimmed(raw.substr(2))));
  std::string v = raw;
  for (size_t at; (at = v.find("{YEAR}")) != std::string::npos;) v.replace(at, 6, year());
  return v;
}

// Records separated by empty lines, "FIELD: value" a line, "//" a comment;
// a line "key: F1 F2" names the fields that identify a record, a line
// "mend: F3" the fields given to a record already held that has them empty.
DataFile parse(const std::string& folder, const std::string& path) {
  DataFile d;
  d.path = path;
  std::istringstream in(readText(path));
  std::string line;
  Record cur;
  int n = 0;
  auto flush = [&] {
    if (!cur.fields.empty()) d.records.push_back(cur);
    cur = Record{};
  };
  while (std::getline(in, line)) {
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t(xb::alltrim(line));
    if (t.empty()) {
      flush();
      continue;
    }
    if (t.rfind("//", 0) == 0) continue;
    const size_t colon = t.find(':');
    if (colon == std::string::npos || colon == 0) fault(path, n, "lipseste ':' dupa numele cimpului");
    const std::string name(xb::alltrim(t.substr(0, colon)));
    const std::string raw(xb::alltrim(t.substr(colon + 1)));
    if (name == "key") {
      std::istringstream k(raw);
      for (std::string f; k >> f;) d.key.push_back(xb::upper(f));
      continue;
    }
    if (name == "mend") {
      std::istringstream k(raw);
      for (std::string f; k >> f;) d.mend.push_back(xb::upper(f));
      continue;
    }
    if (cur.fields.empty()) cur.line = n;
    cur.fields.push_back({xb::upper(name), valueOf(folder, raw)});
  }
  flush();
  if (d.key.empty() && !d.records.empty()) fault(path, 1, "lipseste linia 'key:'");
  return d;
}

void putField(dbf::Table& t, size_t i, const std::string& v) {
  switch (t.field(i).type) {
    case dbf::FieldType::Numeric:
      t.putNumber(i, v.empty() ? 0 : std::stod(v));
      break;
    case dbf::FieldType::Logical:
      t.putLogical(i, v == "T" || v == "D");
      break;
    case dbf::FieldType::Date:
      t.putDate(i, v);
      break;
    case dbf::FieldType::Memo:
      t.putMemo(i, v);
      break;
    default:
      t.putString(i, v);
  }
}

// The memo fields of a record: a plain value, or the entries of a sectioned memo.
std::map<std::string, std::vector<frame::SubMemoEntry>> subMemos(const Record& r) {
  std::map<std::string, std::vector<frame::SubMemoEntry>> out;
  for (auto& [f, v] : r.fields) {
    const size_t dot = f.find('.');
    if (dot == std::string::npos) continue;
    // The page description's entry name holds a colon and lower case.
    const std::string entry = f.substr(dot + 1) == "PGDESCR" ? "PgDescr:" : f.substr(dot + 1);
    out[f.substr(0, dot)].push_back({frame::subMemoName(entry), v});
  }
  return out;
}

std::string keyText(const DataFile& d, const Record& r) {
  std::string k;
  for (auto& f : d.key) k += (k.empty() ? "" : "/") + r.get(f);
  return k;
}

// A record the installation holds gets the "mend:" fields it has empty: the
// terms an older configuration shipped without their application code.
void mendRecord(dbf::Table& t, uint32_t recno, const DataFile& d, const Record& r, const std::string& alias,
                std::vector<std::string>& added) {
  bool changed = false;
  for (auto& f : d.mend) {
    const int at = t.fieldIndex(f);
    const std::string v = r.get(f);
    if (at < 0 || v.empty()) continue;
    t.goTo(recno);
    if (!xb::alltrim(t.getString(size_t(at))).empty()) continue;
    putField(t, size_t(at), v);
    changed = true;
  }
  if (!changed) return;
  // A form open on the old record sees it changed.
  if (const int v = t.fieldIndex("NB_UPD"); v >= 0) t.putNumber(size_t(v), std::fmod(t.getNumber(size_t(v)) + 1, 1000));
  added.push_back(alias + " " + keyText(d, r) + " (completat)");
}

// Appends the records of one data file the table does not hold yet, and
// mends those it holds.
void addRecords(xb::Runtime& rt, const std::string& alias, const DataFile& d, std::vector<std::string>& added) {
  if (d.records.empty()) return;
  if (!frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value()))
    throw std::runtime_error(d.path + ": tabela " + alias + " nu poate fi deschisa");
  dbf::Table& t = *frame::areaOf(rt, alias)->table;
  if (!t.lockTable()) throw std::runtime_error(d.path + ": tabela " + alias + " nu poate fi blocata");
  std::vector<size_t> keyAt;
  for (auto& f : d.key) {
    const int i = t.fieldIndex(f);
    if (i < 0) fault(d.path, 1, "cimp inexistent in " + alias + ": " + f);
    keyAt.push_back(size_t(i));
  }
  auto keyOfRecord = [&] {
    std::string k;
    for (size_t i = 0; i < keyAt.size(); ++i) {
      // A date is held as a date: its key is written as the rows write it.
      const bool day = t.field(keyAt[i]).type == dbf::FieldType::Date;
      k += (i ? "/" : "") +
           xb::upper(xb::trimmed(day ? t.getDate(keyAt[i]) : xdb::fieldValue(t, keyAt[i]).asString()));
    }
    return k;
  };
  std::map<std::string, uint32_t> present;  // key -> record number
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted()) present.emplace(keyOfRecord(), t.recno());
  for (const Record& r : d.records) {
    std::string wanted;
    for (size_t i = 0; i < d.key.size(); ++i) wanted += (i ? "/" : "") + xb::upper(xb::trimmed(r.get(d.key[i])));
    if (auto held = present.find(wanted); held != present.end()) {
      mendRecord(t, held->second, d, r, alias, added);
      continue;
    }
    for (auto& [f, v] : r.fields) {
      if (f.find('.') != std::string::npos) continue;
      const int at = t.fieldIndex(f);
      if (at < 0) fault(d.path, r.line, "cimp inexistent in " + alias + ": " + f);
      // A formula cut at the field's width would not compile when it is first used.
      if (t.field(size_t(at)).type == dbf::FieldType::Character && v.size() > t.field(size_t(at)).length)
        fault(d.path, r.line, "valoare mai lunga decit cimpul " + alias + "->" + f);
    }
    t.appendBlank();
    for (auto& [f, v] : r.fields)
      if (f.find('.') == std::string::npos) putField(t, size_t(t.fieldIndex(f)), v);
    for (auto& [f, entries] : subMemos(r)) {
      const int i = t.fieldIndex(f);
      if (i < 0) fault(d.path, r.line, "cimp inexistent in " + alias + ": " + f);
      t.putMemo(size_t(i), frame::buildSubMemo(entries));
    }
    if (t.fieldIndex("NB_UPD") >= 0) t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
    present.emplace(wanted, t.recno());
    added.push_back(alias + " " + keyText(d, r));
  }
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

// Tables the configuration adds (a user file, say): "table:", "name:",
// "title:", "record:", "fields: NAME C 7, NAME D, NAME N 12 2", "index: FILE KEY".
frame::Schema tablesOf(const DataFile& d) {
  frame::Schema s;
  for (const Record& r : d.records) {
    frame::TableDecl t;
    t.alias = xb::lower(r.get("TABLE"));
    t.name = r.get("NAME");
    t.userName = r.get("TITLE");
    t.recordName = r.get("RECORD");
    std::istringstream fields(r.get("FIELDS"));
    for (std::string one; std::getline(fields, one, ',');) {
      std::istringstream f(one);
      std::string name, type;
      int len = 0, dec = 0;
      f >> name >> type >> len >> dec;
      if (type == "C") t.fields.push_back(dbf::charField(name, len));
      else if (type == "N") t.fields.push_back(dbf::numField(name, len, dec));
      else if (type == "D") t.fields.push_back(dbf::dateField(name));
      else if (type == "L") t.fields.push_back(dbf::logicalField(name));
      else if (type == "M") t.fields.push_back(dbf::memoField(name));
      else fault(d.path, r.line, "tip de cimp necunoscut: " + one);
    }
    for (auto& [f, v] : r.fields)
      if (f == "INDEX") {
        const size_t sp = v.find(' ');
        if (sp == std::string::npos) fault(d.path, r.line, "index fara cheie: " + v);
        t.indexes.push_back({v.substr(0, sp), xb::trimmed(v.substr(sp + 1))});
      }
    if (t.alias.empty() || t.name.empty() || t.fields.empty()) fault(d.path, r.line, "tabela incompleta");
    s.declare(std::move(t));
  }
  return s;
}

// The names of the sections of a parameters text ("[NAME]" lines).
std::vector<std::pair<std::string, std::string>> sections(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t(xb::alltrim(line));
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
      out.push_back({xb::upper(t.substr(1, t.size() - 2)), ""});
      continue;
    }
    if (!out.empty()) out.back().second += line + "\r\n";
  }
  return out;
}

// The parameters' sections the installation lacks, added to its "S_PARAM" entry.
void addParameters(xb::Runtime& rt, const std::string& dataDir, const std::string& file,
                   std::vector<std::string>& added) {
  const auto wanted = sections(readText(file));
  std::string memo;
  {
    // Read shared first: a directory that lacks nothing is not held at all.
    dbf::Table stare(dataDir + "/STARE.DBF", dbf::OpenOptions{true, true});
    stare.goTop();
    if (stare.eof()) return;
    memo = stare.getMemo(size_t(stare.fieldIndex("DESCR")));
  }
  std::string params = frame::getSubMemo(rt, memo, "S_PARAM");
  const auto have = sections(params);
  bool changed = false;
  for (auto& [name, body] : wanted) {
    const std::string& wantedName = name;  // a lambda may not capture a structured binding here
    if (std::any_of(have.begin(), have.end(), [&](auto& h) { return h.first == wantedName; })) continue;
    if (!params.empty() && params.substr(params.size() - std::min<size_t>(2, params.size())) != "\r\n") params += "\r\n";
    params += "[" + name + "]\r\n" + body;
    added.push_back("Parametri [" + name + "]");
    changed = true;
  }
  if (!changed) return;
  if (!frame::putSubMemo(rt, memo, "S_PARAM", params))
    throw std::runtime_error(file + ": parametrii depasesc lungimea memo-ului");
  dbf::Table stare(dataDir + "/STARE.DBF", dbf::OpenOptions{false, false});
  stare.goTop();
  stare.putMemo(size_t(stare.fieldIndex("DESCR")), memo);
  stare.commit();
}

}  // namespace

std::string standardConfigDir() {
  if (const char* env = std::getenv("DOLMA_CONFIG")) return env;
  return DOLMA_CONFIG_DIR;
}

std::vector<std::string> installStandard(const std::string& dataDirIn, const std::string& folder) {
  std::vector<std::string> added;
  if (folder.empty() || !fs::is_directory(folder)) return added;
  std::string dataDir = dataDirIn;
  while (dataDir.size() > 1 && dataDir.back() == '/') dataDir.pop_back();
  if (fs::exists(folder + "/tables.def")) {
    for (auto& alias : frame::createDataDirectory(tablesOf(parse(folder, folder + "/tables.def")), dataDir))
      added.push_back("tabela " + alias);
  }
  std::vector<std::string> rows;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".rows") rows.push_back(e.path().filename().string());
  std::sort(rows.begin(), rows.end());
  xb::Runtime rt;
  registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, dataDir + "/");
  for (auto& name : rows) {
    const std::string alias = name.substr(0, name.size() - 5);
    addRecords(rt, alias, parse(folder, folder + "/" + name), added);
  }
  if (fs::exists(folder + "/parametri.ini")) addParameters(rt, dataDir, folder + "/parametri.ini", added);
  return added;
}

}  // namespace app
