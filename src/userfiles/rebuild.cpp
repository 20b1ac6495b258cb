/*
 * Builds a new copy of the selected user file's table and swaps it for the old one. cmpsBldStr
 * turns the field rows into a structure; cmpsSalStr copies the records and indexes into files
 * under the work name, flushes them to disk and passes them to putInPlace. That function writes a
 * plan file and has runPlan carry it out. finishRebuilds runs leftover plans, and cmpsSalStr calls
 * it first, before it touches the table or its own work files.
 */
#include "userfiles/rebuild.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/paths.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "userfiles/descriptors.h"
#include "userfiles/slots.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

namespace {

bool exists(const std::string& p) { return ::access(p.c_str(), F_OK) == 0; }

// The result keeps its final slash, so a file name can be appended directly: "data/ART.DBF" gives
// "data/", and a bare "ART.DBF" gives "./".
std::string dirOf(const std::string& path) {
  const size_t s = path.rfind('/');
  return s == std::string::npos ? std::string("./") : path.substr(0, s + 1);
}

// A rename or removal is sure to survive a crash once the directory holding the name has been
// flushed, not merely the file.
void syncDir(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void syncFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// A plan step: "R<tab>from<tab>to" renames, "U<tab>file" removes. Each is
// done only when its source is still there, so a plan may be run again.
void runPlan(const std::string& planFile) {
  std::ifstream in(planFile);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string op, a, b;
    std::getline(ls, op, '\t');
    std::getline(ls, a, '\t');
    std::getline(ls, b, '\t');
    if (op == "R" && exists(a)) {
      ::rename(a.c_str(), b.c_str());
    } else if (op == "U" && exists(a)) {
      ::unlink(a.c_str());
    }
    frame::crashpoint::pass();
  }
  // The renames must be on disk before the plan is removed. Otherwise a crash could lose a rename
  // together with the plan that would repeat it.
  syncDir(dirOf(planFile));
  ::unlink(planFile.c_str());
  syncDir(dirOf(planFile));
}

// The text is written under the plan's name plus "_", flushed, and then renamed, so a file with
// the final name is a complete plan. finishRebuilds passes over the partial one: "SALTMP07.REN_"
// has 13 characters, not 12.
bool writePlan(const std::string& planFile, const std::string& text) {
  const std::string part = planFile + "_";
  {
    std::ofstream out(part, std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  syncFile(part);
  if (::rename(part.c_str(), planFile.c_str()) != 0) return false;
  syncDir(dirOf(planFile));
  return true;
}

std::string upperExt(const std::string& path, const char* ext) {
  return frame::fileExt(path).empty() ? path + ext : path;
}

// Removes a work file of an unfinished copy.
void removeIf(const std::string& p) {
  if (exists(p)) ::unlink(p.c_str());
}

}  // namespace

// dirIn must end in a slash, since file names are appended to it; an empty one means the current
// directory. The names are gathered before any plan runs, because running one renames and removes
// files in the directory being read.
void finishRebuilds(const std::string& dirIn) {
  const std::string dir = dirIn.empty() ? std::string("./") : dirIn;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return;
  std::vector<std::string> plans;
  while (dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    // Twelve characters are "SALTMP", two for the station and ".REN", in upper or lower case. The
    // plans of other stations match too and are finished here.
    if (n.size() == 12 && xb::upper(n.substr(0, 6)) == "SALTMP" && xb::upper(n.substr(8)) == ".REN")
      plans.push_back(dir + n);
  }
  ::closedir(d);
  for (const std::string& p : plans) runPlan(p);
}

dbf::Structure cmpsBldStr(Runtime& rt, const ExtraColumn* extra) {
  dbf::Structure s;
  const std::string code = selectedCode(rt);
  // Widths below 1 become 1 and negative decimals become 0. A date is 8 wide whatever its row
  // says, and a kind other than M, N or D becomes a character column.
  auto add = [&](const std::string& comp, const std::string& kind, int width, int decimals) {
    const std::string name = cmpsFld(comp);
    if (kind == "M")
      s.push_back(dbf::memoField(name));
    else if (kind == "N")
      s.push_back(dbf::numField(name, uint16_t(std::max(1, width)), uint8_t(std::max(0, decimals))));
    else if (kind == "D")
      s.push_back({name, dbf::FieldType::Date, 8, 0});
    else
      s.push_back(dbf::charField(name, uint16_t(std::max(1, width))));
  };
  frame::OpenTables tables(rt);
  if (!code.empty() && tables.use("cmps", "S")) {
    xdb::Area* a = frame::areaOf(rt, "cmps");
    dbf::Table& t = *a->table;
    // The loop relies on order 1 keeping the rows of one file together. For code "AB" the seek
    // lands on the first row beginning with AB, and the first row with another two-letter
    // beginning ends the loop.
    t.setOrder(t.indexCount() >= 1 ? 1 : 0);
    t.setDeletedHidden(true);
    if (t.seek(code))
      for (; !t.eof() && frame::Fields{t}.str("COMP").compare(0, 2, code) == 0; t.skip(1))
        add(xb::trimmed(frame::Fields{t}.str("COMP")), xb::trimmed(frame::Fields{t}.str("TIP")),
            int(t.getNumber(size_t(t.fieldIndex("LGE")))), int(t.getNumber(size_t(t.fieldIndex("LGZ")))));
  }
  if (extra) add(extra->code, extra->kind, extra->width, extra->decimals);
  // The version column comes after the fields; salRead and salWrite in the buffer code use it to
  // number the changes of a record.
  s.push_back(dbf::numField("NB_UPD", 3));
  return s;
}

// The slot's area is closed for the rebuild and not opened again here, so the caller has to reopen
// the file whether the result is true or false.
bool cmpsSalStr(Runtime& rt, const ExtraColumn* extra) {
  const int n = selectedSlot(rt);
  const int slotNo = slotArea(rt, n);
  if (slotNo <= 0) return false;
  const frame::Slot cat = frame::slot(rt, slotNo);
  const std::string table = xb::resolvePath(cat.name + ".DBF");
  const std::string dir = dirOf(table);
  // This must come before cleanWork: an unfinished plan may still need work files of this very
  // station, and the copy has to start from the table that plan puts in place.
  finishRebuilds(dir);
  const dbf::Structure structure = cmpsBldStr(rt, extra);
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // Our own view of the table would keep it from being had exclusively.
  if (areas.area(slotNo)) areas.close(slotNo);
  auto refuse = [&](const std::string& why) {
    areas.selectArea(caller);
    frame::showError(rt, why);
    return false;
  };
  const std::string work = rebuildWork(dir);
  const std::string tmp = work + ".DBF", tmpMemo = work + ".DBT";
  std::vector<std::string> indexes, tmpIndexes;
  // The index lists run in step: with station "07", the second index of the slot is written as
  // SALTMP07_2.NTX.
  for (size_t i = 0; i < cat.indexes.size(); ++i) {
    indexes.push_back(xb::resolvePath(upperExt(cat.indexes[i], ".NTX")));
    tmpIndexes.push_back(work + "_" + std::to_string(i + 1) + ".NTX");
  }
  auto cleanWork = [&] {
    removeIf(tmp);
    removeIf(tmpMemo);
    for (auto& p : tmpIndexes) removeIf(p);
  };
  cleanWork();
  std::unique_ptr<dbf::Table> old;
  std::vector<dbf::IndexInfo> infos;
  try {
    old = std::make_unique<dbf::Table>(table, dbf::OpenOptions{false, false});
    for (auto& ix : indexes) {
      // A missing index file gets an empty entry, so infos[i] still belongs to indexes[i]. The
      // empty key expression makes the build below skip it, and the plan then has no step for it.
      if (!exists(ix)) {
        infos.push_back({});
        continue;
      }
      old->openIndex(ix, [](dbf::Table&) { return std::string(); });
      // The index just opened is the last one. Its number can be lower than i + 1 when earlier
      // files were missing.
      infos.push_back(old->index(old->indexCount()).info());
    }
    old->setOrder(0);
  } catch (const dbf::Error&) {
    return refuse("Fisierul " + cat.userName + " este folosit. Structura nu a fost refacuta !");
  }
  const std::string oldMemo = dbf::Table::memoPathFor(table);
  const bool hadMemo = exists(oldMemo);
  bool newMemo = false;
  for (auto& f : structure)
    if (f.type == dbf::FieldType::Memo) newMemo = true;
  try {
    dbf::Table::create(tmp, structure);
    const int area = areas.freeArea(frame::kFirstFreeArea);
    areas.selectArea(area);
    if (!areas.use(tmp, "SALTMP", false, false)) throw dbf::Error(dbf::ErrorCode::Open, tmp, "open failed", 0);
    xdb::Area& a = *areas.area(area);
    dbf::Table& t = *a.table;
    // Columns of the new table by their place in the old one.
    std::vector<int> from;
    // Columns are matched by name, so they may change places. Old columns A, B and new columns A,
    // C, B give 0, -1, 1; C stays blank in the copied records.
    for (size_t f = 0; f < t.fieldCount(); ++f) from.push_back(old->fieldIndex(t.field(f).name));
    const uint32_t count = old->lastRec();
    // Deleted records are copied as well and marked again, so the record numbers stay the same as
    // in the old table.
    for (uint32_t r = 1; r <= count; ++r) {
      old->goTo(r);
      t.appendBlank();
      for (size_t f = 0; f < t.fieldCount(); ++f) {
        if (from[f] < 0) continue;
        try {
          xdb::putFieldValue(rt, t, f, xdb::fieldValue(*old, size_t(from[f])));
        } catch (const std::exception&) {
          // A value the new column cannot hold stays blank.
        }
      }
      if (old->deleted()) t.deleteRecord();
      frame::crashpoint::pass();
    }
    for (size_t i = 0; i < tmpIndexes.size(); ++i) {
      if (infos[i].keyExpr.empty()) continue;
      areas.createIndex(a, tmpIndexes[i], infos[i].keyExpr, infos[i].unique);
      frame::crashpoint::pass();
    }
    t.commit(true);
    areas.close(area);
    areas.selectArea(caller);
  } catch (const std::exception& e) {
    // Both tables are closed before the work files are removed. The old table's files have not
    // been changed at this point.
    old.reset();
    if (int a = areas.areaOfAlias("SALTMP")) areas.close(a);
    cleanWork();
    return refuse("Structura fisierului " + cat.userName + " nu a putut fi refacuta !");
  }
  // The copy has to be on disk before a plan names it, or a crash could leave a finished rename
  // pointing at incomplete data.
  syncFile(tmp);
  if (newMemo) syncFile(tmpMemo);
  for (auto& p : tmpIndexes)
    if (exists(p)) syncFile(p);
  frame::crashpoint::pass();
  old.reset();
  if (!putInPlace(work, table, indexes, tmpIndexes, newMemo, hadMemo)) {
    cleanWork();
    return refuse("Structura fisierului " + cat.userName + " nu a putut fi refacuta !");
  }
  forgetDescriptors(rt, n);
  return true;
}

std::string rebuildWork(const std::string& dir) { return dir + "SALTMP" + frame::statId(); }

// The work files must be closed and flushed, and the two index lists must match by position. Once
// the plan has its final name the swap only goes forward: after a crash finishRebuilds completes
// it. A false result comes before any rename, so the caller can delete the work files and keep the
// old table.
bool putInPlace(const std::string& work, const std::string& table, const std::vector<std::string>& indexes,
                const std::vector<std::string>& workIndexes, bool newMemo, bool hadMemo) {
  const std::string oldMemo = dbf::Table::memoPathFor(table);
  const std::string plan = work + ".REN";
  // The plan: indexes and memo first, the table last; an old memo file the
  // new table does not need goes after it.
  std::string steps;
  for (size_t i = 0; i < workIndexes.size(); ++i)
    if (exists(workIndexes[i])) steps += "R\t" + workIndexes[i] + "\t" + indexes[i] + "\n";
  if (newMemo) steps += "R\t" + work + ".DBT" + "\t" + oldMemo + "\n";
  steps += "R\t" + work + ".DBF" + "\t" + table + "\n";
  if (hadMemo && !newMemo) steps += "U\t" + oldMemo + "\n";
  if (!writePlan(plan, steps)) {
    removeIf(plan);
    return false;
  }
  frame::crashpoint::pass();
  runPlan(plan);
  return true;
}

void registerRebuild(Runtime& rt) {
  rt.registerFunction("CMPS_SALSTR", [](Runtime& rt, xb::Args& a) {
    if (!a[0].isString() || xb::alltrim(a.str(0)).empty()) return Value::logical(cmpsSalStr(rt));
    // The extra column takes the kind and width of the current field row.
    ExtraColumn extra{xb::trimmed(a.str(0)), "C", 10, 0};
    // The row is read before the rebuild starts, because cmpsBldStr moves cmps while it collects
    // the field rows. With cmps closed or at its end, the column stays a character one of width
    // 10.
    if (xdb::Area* c = frame::areaOf(rt, "cmps"); c && !c->table->eof()) {
      dbf::Table& t = *c->table;
      extra.kind = xb::trimmed(frame::Fields{t}.str("TIP"));
      extra.width = int(t.getNumber(size_t(t.fieldIndex("LGE"))));
      extra.decimals = int(t.getNumber(size_t(t.fieldIndex("LGZ"))));
    }
    return Value::logical(cmpsSalStr(rt, &extra));
  });
  rt.registerFunction("CMPS_BLDSTR", [](Runtime& rt, xb::Args&) {
    Value out = Value::newArray();
    for (const dbf::FieldDesc& f : cmpsBldStr(rt)) {
      // The letters are those of an xBase structure array: a date column named ABDAT goes out as
      // {"ABDAT", "D", 8, 0}.
      const char type = f.type == dbf::FieldType::Memo      ? 'M'
                        : f.type == dbf::FieldType::Numeric ? 'N'
                        : f.type == dbf::FieldType::Date    ? 'D'
                                                            : 'C';
      out.arrayPtr()->items.push_back(frame::arrayOf({xb::make::str(f.name), xb::make::str(std::string(1, type)),
                                                      xb::make::num(f.length), xb::make::num(f.decimals)}));
    }
    return out;
  });
}

}  // namespace userfiles
