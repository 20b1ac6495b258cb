// The directory-list table of the file manager: a small table filled with
// the entries of a directory mask, sorted by name or by date.
#include <algorithm>

#include "frame/files.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/tables.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/ops.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// The order of these fields is fixed by the fill in dirDbf, which writes them by index: 0 name, 1
// date, 2 time, 3 size, 4 attributes.
dbf::Structure dirListStructure() {
  return {dbf::charField("MNAME", 12), dbf::dateField("MDATE"), dbf::charField("MTIME", 8), dbf::numField("MSIZE", 12),
          dbf::charField("MATTR", 3)};
}

// The table's file: a name without an extension is a ".DBF", as the open takes it.
std::string tableFile(const std::string& name) { return fileExt(name).empty() ? name + ".DBF" : name; }

// Runs one of three steps chosen by op: 1 creates the table and opens it, 2 fills the current work
// area's table, 3 closes and erases it; another op gives false. For 1 and 3 name is the table's
// file, for 2 it is the directory mask.
bool dirDbf(Runtime& rt, int op, const std::string& name, bool keep, const Value& byDate, const std::string& attrs,
            const Value& filter) {
  auto& w = xdb::workAreas(rt);
  if (op == 1) {
    std::string path = xb::nativePath(tableFile(name));
    try {
      dbf::Table::create(path, dirListStructure());
    } catch (const dbf::Error&) {
      return false;
    }
    return netUse(rt, path, "E", Value::integer(5), "Lista director", "");
  }
  if (op == 2) {
    xdb::Area* a = w.current();
    if (!a) return false;
    dbf::Table& t = *a->table;
    if (!keep) t.zap();
    std::vector<DirEntry> entries = directory(name, attrs);
    // byDate has three cases: .T. puts the newest first, .F. sorts by name, and a value that is
    // not logical keeps the order directory() gave.
    if (byDate.isLogical() && byDate.asBool()) {
      std::stable_sort(entries.begin(), entries.end(), [](const DirEntry& x, const DirEntry& y) {
        return x.date != y.date ? x.date > y.date : x.time > y.time;
      });
    } else if (byDate.isLogical()) {
      std::stable_sort(entries.begin(), entries.end(),
                       [](const DirEntry& x, const DirEntry& y) { return alignExt(x.name) < alignExt(y.name); });
    }
    for (auto& e : entries) {
      if (filter.isBlock()) {
        // The block is given the single entry, not a list, so the entry is taken out of the
        // one-item array built here.
        Value one = entriesValue({e});
        if (!xb::truth(rt, rt.evalBlock(filter, {one.arrayPtr()->items[0]}), "Z_DIRDBF")) continue;
      }
      if (!t.appendBlank()) return false;
      t.putString(0, e.name);
      t.putDate(1, e.date ? xb::dtos(e.date) : "");
      t.putString(2, e.time);
      t.putNumber(3, double(e.size));
      t.putString(4, e.attributes);
    }
    t.commit();
    t.goTop();
    return true;
  }
  if (op == 3) {
    std::string path = xb::resolvePath(tableFile(name));
    // The path is read from the open table before the area is closed, since an empty name leaves
    // no other source for it. The close comes before the erase so that the file is no longer held
    // open.
    if (xdb::Area* a = w.current()) {
      if (name.empty()) path = a->table->path();
      w.close(w.currentArea());
    }
    safeErase(rt, path, Value::integer(0));
    return true;
  }
  return false;
}

}  // namespace

void registerDirDbf(Runtime& rt) {
  rt.registerFunction("Z_DIRDBF", [](Runtime& rt, xb::Args& a) {
    return Value::logical(dirDbf(rt, int(a.integer(0, 0)), a.str(1), a.logical(2), a[3], a.str(4), a[5]));
  });
}

}  // namespace frame
