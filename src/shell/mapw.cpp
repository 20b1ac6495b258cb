/*
 * Lets this program read tables of a sibling database by writing entries for them into its own
 * running catalogue. xMapw walks the sibling's files in a fixed order: its FILES.DBF, the
 * application list that must name our code, the company table whose owner is compared, then the
 * tables asked for. FILES.DBF stays open throughout and its current row supplies each path, so a
 * lookup must come before every read of that row. The save, restore and delete routines work on
 * the same catalogue slots and fil_ variables, so a caller can undo a mapping. carryOwner is the
 * one routine that writes to the sibling's data.
 */
#include "shell/mapw.h"

#include <optional>
#include <vector>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/files.h"
#include "frame/options.h"
#include "frame/paths.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "shell/company.h"
#include "shell/fileutil.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

namespace {

using xb::Args;


// A column the table does not have reads as "", the same as a blank one, so callers need no
// separate test for tables of differing structure.
std::string field(dbf::Table& t, const std::string& name) {
  int f = t.fieldIndex(name);
  return f < 0 ? std::string() : xb::trimmed(t.getString(size_t(f)));
}

// The first row of a catalogue table with this alias that the application
// code may open; the table is left on it.
bool findRow(dbf::Table& t, const std::string& alias, const std::string& code) {
  // Deleted rows are hidden and no index order is active, so "first" means first in record order
  // among the live rows.
  t.setDeletedHidden(true);
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (!xb::upperEquals(field(t, "ALIAS"), xb::trimmed(alias))) continue;
    std::string open = field(t, "OPEN");
    // An empty OPEN admits every application; otherwise the code is looked for as a substring, so
    // OPEN "ABC" admits code "B".
    if (open.empty() || open.find(code) != std::string::npos) return true;
  }
  // The table is now at end of file, so the caller must not read fields after a failed search.
  return false;
}

// The work areas a mapping opens, closed on every path with the caller's area selected again.
class Areas {
 public:
  // The caller's area is noted before anything is opened, because opening a table moves the
  // selection.
  explicit Areas(Runtime& rt) : rt_(rt), caller_(xdb::workAreas(rt).currentArea()) {}
  ~Areas() {
    // Runs on early returns and exceptions alike. Only areas recorded by open() are closed, and
    // the caller's area is selected last so that closing cannot disturb it.
    auto& w = xdb::workAreas(rt_);
    for (int n : opened_) w.close(n);
    w.selectArea(caller_);
  }
  // Opens a table shared and read-only in a free area: its table, or null.
  dbf::Table* open(const std::string& file, const std::string& alias, const std::string& title) {
    int n = frame::newSelect(rt_);
    if (!frame::netUse(rt_, file, "SR", Value(), title, alias)) return nullptr;
    opened_.push_back(n);
    // The work area owns the table; the pointer is good only while this Areas object lives.
    return xdb::workAreas(rt_).area(n)->table.get();
  }

 private:
  Runtime& rt_;
  int caller_;
  std::vector<int> opened_;
};

// A window of lines with one button; without a screen the lines go to the
// plain interface (tests read them there).
void notice(Runtime& rt, const std::string& title, const std::vector<std::string>& lines, const Value& palette) {
  if (frame::consoleInstalled(rt)) {
    frame::askOptions(rt, "", title, lines, {" Continuare "}, 1, palette);
    return;
  }
  frame::ui(rt).showMessage(title, lines);
}

// A file of a catalogue row, or a directory, under base.
std::string under(Runtime& rt, const std::string& rowPath, const std::string& base) {
  return frame::addPath(frame::osPath(rt, rowPath, true), base, true);
}

// The blank entry a removed alias leaves behind.
Value blankEntry() {
  // Same seven places as the entry xMapw builds: directory, file, user name, eight index files,
  // mode letter, first index key and a NIL.
  Value ix = Value::newArray(8);
  for (auto& v : ix.arrayPtr()->items) v = Value::string("");
  Value e = Value::newArray(7);
  auto& it = e.arrayPtr()->items;
  it = {Value::string(""), Value::string(""), Value::string(""), ix, Value::string("W"), Value::string(""), Value()};
  return e;
}

// Slots count from 1. A number out of range counts as empty, so the 0 of an unfound alias or a
// missing argument needs no test of its own.
bool emptySlot(Runtime& rt, int n) {
  if (n < 1 || n > frame::catalogueSize(rt)) return true;
  frame::Slot s = frame::slot(rt, n);
  return s.path.empty() && s.name.empty();
}

// The saved form of one alias; a NIL entry records that the alias had none, which restOne turns
// into a removal.
Value pair(const std::string& alias, Value entry) {
  Value p = Value::newArray(2);
  p.arrayPtr()->items = {Value::string(alias), std::move(entry)};
  return p;
}

// Lets restOne index the two places without checks. A list holding two pairs is not mistaken for a
// pair, since its first element is an array and not a string.
bool isSavedPair(const Value& v) {
  const xb::ArrayData* a = v.deref().arrayPtr();
  return a && a->items.size() == 2 && a->items[0].isString() && (a->items[1].isNil() || a->items[1].isArray());
}

// Expects a value that passed isSavedPair.
void restOne(Runtime& rt, const Value& saved) {
  const auto& it = saved.deref().arrayPtr()->items;
  std::string alias = xb::trimmed(it[0].asString());
  if (it[1].isNil()) {
    Value list = Value::newArray();
    list.arrayPtr()->items.push_back(Value::string(alias));
    xDelFile(rt, list);
    return;
  }
  // An alias that still has a slot is overwritten in place and keeps its number; otherwise the
  // entry is appended and fil_<alias> is set to the new number.
  int n = frame::slotOf(rt, alias);
  if (n > 0)
    frame::putSlotEntry(rt, n, it[1]);
  else
    frame::setSlotVar(rt, "fil_" + alias, Value::integer(frame::appendSlotEntry(rt, it[1])));
}

}  // namespace

// Falls to the strict 'D' for NIL, other types and strings with none of the letters. With several
// letters the stricter wins: "xd" gives 'd'. Case counts, so "X" gives 'D'.
char mapCheckLetter(const Value& check) {
  const Value& c = check.deref();
  if (c.isLogical()) return c.asBool() ? 'D' : 'x';
  if (!c.isString()) return 'D';
  const std::string& s = c.asString();
  if (s.find('D') != std::string::npos) return 'D';
  if (s.find('d') != std::string::npos) return 'd';
  if (s.find('x') != std::string::npos) return 'x';
  return 'D';
}

// Every refusal comes before the first write, so false means the sibling's record is untouched.
// The tables are opened directly, outside the work areas, and close with their scope.
bool carryOwner(Runtime& rt, const std::string& code, const std::string& owner,
                const std::vector<std::pair<std::string, std::string>>& fields) {
  const int dbSlot = frame::slotOf(rt, xb::lower(code));
  if (dbSlot <= 0 || xb::trimmed(frame::slot(rt, dbSlot).path).empty()) return false;
  const std::string dbPath = frame::addSl(frame::slot(rt, dbSlot).path);
  const std::string catalogue = xb::resolvePath(dbPath + "FILES.DBF");
  if (!frame::fileEx(catalogue)) return false;
  std::string file;
  {
    // The inner scope closes the catalogue before the company table is opened.
    dbf::Table files(catalogue, dbf::OpenOptions{true, true});
    if (!findRow(files, "comp", code)) return false;
    file = xb::resolvePath(under(rt, field(files, "PATH"), dbPath) + field(files, "NAME") + ".DBF");
  }
  if (!frame::fileEx(file)) return false;
  dbf::Table comp(file, dbf::OpenOptions{true, false});
  // The data's owner is the second record, as the owner check reads it.
  comp.setDeletedHidden(true);
  comp.goTop();
  // With two or more live records this stands on the second; with one, the skip reaches the end
  // and goTop returns to that one. An empty table stays at end of file and is refused below.
  if (!comp.eof()) comp.skip(1);
  if (comp.eof()) comp.goTop();
  if (comp.eof() || field(comp, "SH_NAME") != xb::trimmed(owner)) return false;
  if (!comp.lockRecord(comp.recno())) return false;
  // A field the sibling's table lacks is passed over and the result is still true.
  for (const auto& [name, value] : fields)
    if (const int f = comp.fieldIndex(name); f >= 0) comp.putString(size_t(f), value);
  // Committed before the lock is released, so that the next program to lock the record finds the
  // new values.
  comp.commit();
  comp.unlockAll();
  return true;
}

bool xMapw(Runtime& rt, const std::string& codeIn, const std::string& name, const Value& tables, const Value& check,
           bool showErrors) {
  const std::string code = xb::trimmed(codeIn);
  const char letter = mapCheckLetter(check);
  std::vector<std::string> errors;
  // The steps run in a lambda so that each early return reaches the one error window below, by
  // which time the Areas destructor has closed the sibling's tables.
  bool ok = [&] {
    int dbSlot = frame::slotOf(rt, xb::lower(code));
    std::string dbPath = dbSlot > 0 ? frame::slot(rt, dbSlot).path : "";
    if (xb::trimmed(dbPath).empty()) {
      errors.push_back("fil_" + xb::lower(code) + " -nu este definit !");
      return false;
    }
    dbPath = frame::addSl(dbPath);
    std::string catalogue = xb::resolvePath(dbPath + "FILES.DBF");
    if (!frame::fileEx(catalogue)) {
      errors.push_back("Nu este o baza de date de tip VORAN: ");
      errors.push_back(dbPath);
      return false;
    }
    Areas areas(rt);
    dbf::Table* files =
        areas.open(catalogue, "fileX", "Catalogul fisierelor din baza de date " + fileRight(dbPath, 35));
    if (!files) return false;
    // Takes the path from the row the catalogue stands on now, so it is right only straight after
    // a successful findRow.
    auto fileOf = [&](const std::string&) { return under(rt, field(*files, "PATH"), dbPath) + field(*files, "NAME"); };
    if (!findRow(*files, "apl", code)) {
      errors.push_back("Fisierul aplicatii nedefinit in " + dbPath);
      return false;
    }
    dbf::Table* apl = areas.open(fileOf("apl"), "aplX", "aplicatii din " + dbPath);
    if (!apl) return false;
    bool allowed = false;
    apl->setDeletedHidden(true);
    // The skip runs before the flag is tested, so the table ends one row past the match; only the
    // flag is used afterwards.
    for (apl->goTop(); !apl->eof() && !allowed; apl->skip(1)) allowed = field(*apl, "CODE") == code;
    if (!allowed) {
      errors.push_back(name + " -aplicatie nepermisa in " + dbPath);
      return false;
    }
    if (!findRow(*files, "comp", code)) {
      errors.push_back("Fisierul societate nedefinit in " + dbPath);
      return false;
    }
    dbf::Table* comp = areas.open(fileOf("comp"), "compX", "societate din " + dbPath);
    if (!comp) return false;
    if (letter == 'D' || letter == 'd') {
      // The first record is the program's owner, the second the data's.
      comp->setDeletedHidden(true);
      // Same choice of record as in carryOwner: the second live one, or the first when it is
      // alone. An empty table gives "" as owner.
      comp->goTop();
      if (!comp->eof()) comp->skip(1);
      if (comp->eof()) comp->goTop();
      std::string other = comp->eof() ? "" : field(*comp, "SH_NAME");
      Value ours = socData(rt);
      std::string mine = xb::trimmed(ours);
      if (other != mine) {
        std::string product = rt.getVarOr("Z_APPLNAME").isString() ? rt.getVar("Z_APPLNAME").asString() : "";
        std::string line = "Proprietar date diferit in " + name + " si " + xb::trimmed(product);
        // 'D' stops the mapping before any slot is changed. 'd' shows its warning at once, even
        // when showErrors is false, and goes on.
        if (letter == 'D') {
          errors.push_back(line);
          return false;
        }
        notice(rt, " Atentie ! ", {line}, Value());
      }
    }
    // A value that is not an array leaves the list null: the checks above have still run, nothing
    // is mapped and the result is true.
    const xb::ArrayData* list = tables.deref().arrayPtr();
    // A missing alias makes the result false but does not stop the loop, so the other tables are
    // mapped all the same.
    bool all = true;
    for (size_t i = 0; list && i < list->items.size(); ++i) {
      const Value& item = list->items[i].deref();
      std::string alias, newName;
      // A plain alias keeps its name; {"gest", "gest2"} looks up gest and stores it under
      // fil_gest2. Elements of another form are skipped without an error.
      if (item.isString()) {
        alias = newName = xb::trimmed(item.asString());
      } else if (const xb::ArrayData* p = item.arrayPtr();
                 p && p->items.size() >= 2 && p->items[0].isString() && p->items[1].isString()) {
        alias = xb::trimmed(p->items[0].asString());
        newName = xb::trimmed(p->items[1].asString());
      } else {
        continue;
      }
      if (!findRow(*files, alias, code)) {
        errors.push_back(alias + " - nedefinit in " + dbPath);
        all = false;
        continue;
      }
      std::string path = under(rt, field(*files, "PATH"), dbPath);
      Value ix = Value::newArray(8);
      for (int n = 1; n <= 8; ++n) {
        // INDF1 to INDF8 fill places 0 to 7. An unused one stays "" and is not given the
        // directory, which would make it look like a file.
        std::string f = field(*files, "INDF" + std::to_string(n));
        ix.arrayPtr()->items[size_t(n - 1)] = Value::string(f.empty() ? "" : frame::addPath(f, path));
      }
      Value e = Value::newArray(7);
      e.arrayPtr()->items = {Value::string(path),
                             Value::string(frame::addPath(field(*files, "NAME"), path)),
                             Value::string(field(*files, "USER")),
                             ix,
                             Value::string("R"),
                             Value::string(field(*files, "INDK1")),
                             Value()};
      // A name already in our catalogue has its entry replaced, so save it with xSaveFile first if
      // it is to come back.
      int n = frame::slotOf(rt, newName);
      if (n > 0)
        frame::putSlotEntry(rt, n, e);
      else
        frame::setSlotVar(rt, "fil_" + newName, Value::integer(frame::appendSlotEntry(rt, e)));
    }
    return all;
  }();
  if (!ok && showErrors && !errors.empty()) notice(rt, " Conectare nereusita ! ", errors, Value::string("ERROR"));
  return ok;
}

// Falls back to the file directly under dbPath when there is no catalogue, no row with that name,
// or the catalogue cannot be read. The file name is returned as given, trimmed.
std::string xFileFnp(Runtime& rt, const std::string& file, const std::string& dbPathIn) {
  std::string dbPath = frame::addSl(frame::osPath(rt, xb::trimmed(dbPathIn), true));
  std::string catalogue = xb::resolvePath(dbPath + "FILES.DBF");
  if (frame::fileEx(catalogue)) {
    try {
      dbf::Table t(catalogue, dbf::OpenOptions{true, true});
      t.setDeletedHidden(true);
      for (t.goTop(); !t.eof(); t.skip(1))
        if (xb::upperEquals(field(t, "NAME"), frame::fileFName(xb::trimmed(file))))
          return under(rt, field(t, "PATH"), dbPath) + xb::trimmed(file);
    } catch (const dbf::Error&) {}
  }
  return dbPath + xb::trimmed(file);
}

Value xSaveFile(Runtime& rt, const Value& slotsIn) {
  const Value& slots = slotsIn.deref();
  auto byAlias = [&](const std::string& alias) {
    // An unknown alias and a cleared slot both give a NIL entry, so restoring the pair removes
    // whatever the alias was given in between.
    int n = frame::slotOf(rt, xb::trimmed(alias));
    return pair(xb::trimmed(alias), n > 0 && !emptySlot(rt, n) ? frame::slotEntry(rt, n) : Value());
  };
  // By number the bare entry is returned, with no alias beside it.
  if (slots.isNumber()) return emptySlot(rt, int(slots.asInt())) ? Value() : frame::slotEntry(rt, int(slots.asInt()));
  if (slots.isString()) return byAlias(slots.asString());
  if (const xb::ArrayData* a = slots.arrayPtr()) {
    Value out = Value::newArray();
    for (auto& v : a->items) {
      if (!v.deref().isString()) frame::zEnd(rt, 1, "x_save_file() -parametrii eronati!");
      out.arrayPtr()->items.push_back(byAlias(v.deref().asString()));
    }
    return out;
  }
  frame::zEnd(rt, 1, "x_save_file() -parametrii eronati!");
}

void xRestFile(Runtime& rt, const Value& savedIn) {
  const Value& saved = savedIn.deref();
  if (isSavedPair(saved)) return restOne(rt, saved);
  const xb::ArrayData* a = saved.arrayPtr();
  if (!a) frame::zEnd(rt, 1, "x_rest_file() -parametrii eronati!");
  // The whole list is checked before the first entry is restored, so a malformed one changes
  // nothing.
  for (auto& v : a->items)
    if (!isSavedPair(v)) frame::zEnd(rt, 1, "x_rest_file() -parametrii eronati!");
  for (auto& v : a->items) restOne(rt, v.deref());
}

void xDelFile(Runtime& rt, const Value& aliasesIn) {
  const Value& aliases = aliasesIn.deref();
  std::vector<std::string> names;
  if (aliases.isString()) names.push_back(aliases.asString());
  if (const xb::ArrayData* a = aliases.arrayPtr())
    for (auto& v : a->items)
      if (v.deref().isString()) names.push_back(v.deref().asString());
  for (auto& alias : names) {
    int n = frame::slotOf(rt, xb::trimmed(alias));
    // The slot is blanked and not taken out, so the numbers held in other fil_ variables stay
    // right.
    if (n > 0) frame::putSlotEntry(rt, n, blankEntry());
    if (rt.isVariable("fil_" + xb::trimmed(alias))) rt.setVar("fil_" + xb::trimmed(alias), Value());
  }
}

void registerMapping(Runtime& rt) {
  rt.registerFunction("X_MAPW", [](Runtime& rt, Args& a) {
    // Errors are shown unless the fifth argument is an explicit .F.; leaving it out shows them.
    return Value::logical(xMapw(rt, a.str(0), a.str(1), a[2], a[3], !(a[4].isLogical() && !a[4].asBool())));
  });
  rt.registerFunction("X_FILEFNP",
                      [](Runtime& rt, Args& a) { return Value::string(xFileFnp(rt, a.str(0), a.str(1))); });
  rt.registerFunction("X_SAVE_FILE", [](Runtime& rt, Args& a) { return xSaveFile(rt, a[0]); });
  rt.registerFunction("X_SAVE_1FILE", [](Runtime& rt, Args& a) {
    int n = int(a.integer(0, 0));
    return emptySlot(rt, n) ? Value() : frame::slotEntry(rt, n);
  });
  rt.registerFunction("X_REST_FILE", [](Runtime& rt, Args& a) {
    xRestFile(rt, a[0]);
    return Value();
  });
  rt.registerFunction("X_REST_1FILE", [](Runtime& rt, Args& a) {
    if (!isSavedPair(a[0])) frame::zEnd(rt, 1, "x_rest_file() -parametrii eronati!");
    restOne(rt, a[0]);
    return Value();
  });
  rt.registerFunction("X_DEL_FILE", [](Runtime& rt, Args& a) {
    xDelFile(rt, a[0]);
    return Value();
  });
}

}  // namespace shell
