// Package export and import of articles: the package command's script
// reads or writes the files, the program checks each imported article as
// the form would and appends it inside the package's journal transaction.
#include "frame/catalogue.h"
#include "frame/journal.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/customs/customs.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"
#include "shell/pacexp.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

// Both directions use this list, and both take only the tables that have a slot, so an
// installation without one of them can still run the package.
const std::vector<std::string> kLookups = {"grm", "um", "acc", "icm", "vama", "csch"};

using xb::make::textOf;

// The reason goes into a package field instead of onto the screen, for the import to use. It
// returns false each time, so a check can refuse the row and leave importRow in one statement.
bool refuse(Runtime& rt, const std::string& text) {
  shell::pacWriteFld(rt, "PAC_ERRMSG", str(text));
  return false;
}

// The current VAT type of the code (a row in force): its rate.
bool vatRate(Runtime& rt, const std::string& type, double* rate) {
  // The type is padded to 6 characters because it is compared with the whole field: "A1" must
  // become "A1" and four blanks to match. Several rows may share a type, so the scan covers them
  // all, skipping deleted ones and those without CRT; if more than one is left, the last gives the
  // rate. The rate is untouched when none is found.
  xdb::Area* a = frame::areaOf(rt, "icm");
  if (!a) return false;
  dbf::Table& t = *a->table;
  const uint32_t rec = t.recno();
  const std::string key = frame::padded(type, 6);
  bool found = false;
  if (t.indexCount() >= 1 && t.seek(key, false))
    for (; !t.eof() && t.getString(size_t(t.fieldIndex("ICMPOZ"))) == key; t.skip(1))
      if (!t.deleted() && t.getLogical(size_t(t.fieldIndex("CRT")))) {
        found = true;
        *rate = t.getNumber(size_t(t.fieldIndex("ICM")));
      }
  // The scan moved the record, so the table is put back where the caller had it.
  t.goTo(rec);
  return found;
}

// One article of the package: checked, then appended and written.
bool importRow(Runtime& rt) {
  // The fields are gathered in the entity's buffer and each check comes before the record is
  // appended, so a refused article leaves no half-filled record in the catalogue.
  const frame::Entity& e = nommEntity(rt);
  frame::entityInit(rt, e, false);
  auto field = [&](const char* n) { return shell::pacReadFld(rt, n); };
  // Codes are kept in upper case: a package's "abc" is the article "ABC".
  const std::string code = xb::upper(textOf(field("COD")));
  std::string name;
  if (xb::alltrim(code).empty()) return refuse(rt, "Cod articol vid");
  // The code is padded to 15 characters for the key test, as keys are compared at full width.
  if (frame::entityKeyTaken(rt, e, frame::padded(code, 15))) return refuse(rt, "Articol existent: " + code);
  frame::Buffer(rt, e).put("COD", str(code));
  frame::Buffer(rt, e).put("DENUM", field("DENUM"));
  const std::string group = textOf(field("GRUPA"));
  // A blank group is accepted, but one that is filled in must exist. The unit below has no such
  // exception and is always looked up.
  if (!xb::alltrim(group).empty() && !frame::entityLookup(rt, groupEntity(rt), group, &name, nullptr))
    return refuse(rt, "Grupa inexistenta: " + group);
  frame::Buffer(rt, e).put("GRUPA", str(group));
  const std::string unit = textOf(field("UM"));
  if (!frame::entityLookup(rt, unitEntity(rt), unit, &name, nullptr))
    return refuse(rt, "Unitate de masura inexistenta: " + unit);
  frame::Buffer(rt, e).put("UM", str(unit));
  // The package calls the delivery price PUVIN, while the catalogue field is PVIN.
  frame::Buffer(rt, e).put("PVIN", Value::number(shell::pacNumber(rt, "PUVIN"), 9, 2));
  const std::string type = textOf(field("TVAPOZ"));
  double rate = 0;
  if (!vatRate(rt, type, &rate)) return refuse(rt, "Pozitia TVA inexistenta: " + type);
  frame::Buffer(rt, e).put("TVAPOZ", str(type));
  frame::Buffer(rt, e).put("TVA", Value::number(rate, 3, 0));
  const std::string excise = textOf(field("ACZPOZ"));
  double exciseRate = 0;
  if (!xb::alltrim(excise).empty()) {
    if (!frame::entityLookup(rt, exciseEntity(rt), excise, &name, nullptr))
      return refuse(rt, "Pozitie acciz inexistenta: " + excise);
    dbf::Table& acc = *frame::areaOf(rt, "acc")->table;
    // Depends on the lookup just above having left the table on the row it found. The rate is kept
    // there as text, hence the conversion; without an excise position it stays 0.
    exciseRate = std::atof(xb::trimmed(acc.getString(size_t(acc.fieldIndex("ACC")))).c_str());
  }
  frame::Buffer(rt, e).put("ACZPOZ", str(excise));
  frame::Buffer(rt, e).put("ACZ", Value::number(exciseRate, 3, 0));
  frame::Buffer(rt, e).put("VAMAPOZ", field("VAMAPOZ"));
  frame::Buffer(rt, e).put("VAMA", Value::number(shell::pacNumber(rt, "VAMA"), 3, 1));
  dbf::Table& t = frame::entityTable(rt, e);
  if (!frame::addRecJournaled(rt, "nomm")) return refuse(rt, "Articol nesalvat: " + code);
  frame::entityWrite(rt, e);
  t.commit();
  return true;
}

}  // namespace

bool nommExport(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  // The catalogue comes first and the available lookup tables after it; if they cannot be opened,
  // nothing is exported.
  Value aliases = frame::arrayOf({str("nomm")});
  for (const std::string& a : kLookups)
    if (frame::slotOf(rt, a) > 0) aliases.arrayPtr()->items.push_back(str(a));
  if (!tables.use(aliases, "S")) return true;
  frame::entityTable(rt, nommEntity(rt));
  shell::pacExport(rt, code);
  return true;
}

bool nommImport(Runtime& rt, const std::string& code) {
  frame::OpenTables tables(rt);
  if (!tables.use("nomm", "S")) return true;
  // The whole buffer is the import's, so that the package's script sees it.
  frame::EntityBuffer buffer(rt, nommEntity(rt), 'O');
  shell::PackageImport p;
  p.code = code;
  // The names shared with the package's script. They must include each field that importRow reads
  // and PAC_ERRMSG, which refuse writes.
  p.names = {"PAC_COD", "PAC_OBS", "PAC_VALIDARE", "PAC_JURNALIZARE", "PAC_STARE", "PAC_ERRMSG", "PAC_SFR", "COD",
             "DENUM",   "GRUPA",   "UM",           "PUVIN",           "TVAPOZ",    "ACZPOZ",     "VAMAPOZ", "VAMA",
             "REZOLVAT"};
  p.tables = {"nomm"};
  for (const std::string& a : kLookups)
    if (frame::slotOf(rt, a) > 0) p.tables.push_back(a);
  p.target = "nomm";
  p.rows = true;
  p.headerNumbers = {"PUVIN", "VAMA"};
  // Called for the package's articles; its false result, with the text in PAC_ERRMSG, marks an
  // article that was not taken.
  p.row = importRow;
  shell::pacImport(rt, p);
  return true;
}

}  // namespace goods
