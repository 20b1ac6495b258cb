/*
 * Writes the entries of a directory into a temporary table and prints that table through the
 * standard list. Entries are read and sorted in memory first, so the order in which rows are
 * appended is the order in which they print. The column blocks do not hold the table: they read
 * whichever work area is current when the list evaluates them, so the temporary area must stay
 * selected until xList returns. A local guard then closes the area, selects the caller's area
 * again and deletes the file.
 */
#include "output/annexlist.h"

#include <algorithm>

#include "dbf/table.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/catalogue.h"
#include "frame/window.h"
#include "xbase/fsutil.h"
#include "output/printdialog.h"
#include "output/report.h"
#include "services/common.h"
#include "shell/fileutil.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace output {

using xb::Runtime;
using xb::Value;
using xb::make::str;

namespace {

// Matches the width of the NUME field, so the column has room for whatever the field holds.
constexpr int kNameWidth = 100;

// The fields are filled by position, 0 to 4, in listAnexe, so a change of order here must be made
// there too.
dbf::Structure annexStructure() {
  return {dbf::charField("NUME", 100), dbf::numField("DIMENSIUNE", 14), dbf::dateField("DATA"),
          dbf::charField("ORA", 8), dbf::charField("ATRIBUT", 1)};
}

bool isDirectory(const frame::DirEntry& e) { return e.attributes.find('D') != std::string::npos; }

// Directories first, then by the name in lower case.
std::vector<frame::DirEntry> annexEntries(const std::string& dir) {
  std::vector<frame::DirEntry> all = frame::directory(services::joinPath(dir, "*"), "DHS");
  std::erase_if(all, [](const frame::DirEntry& e) { return e.name == "." || e.name == ".."; });
  // Directories are compared before names, and names that differ only in case keep the order in
  // which they were read.
  std::stable_sort(all.begin(), all.end(), [](const frame::DirEntry& a, const frame::DirEntry& b) {
    if (isDirectory(a) != isDirectory(b)) return isDirectory(a);
    return xb::lower(a.name) < xb::lower(b.name);
  });
  return all;
}

// A heading framed with box characters: its top, text and bottom lines; the
// first column opens the frame, the last closes it.
Value framedHeading(const std::string& text, int width, bool first, bool last) {
  using namespace frame::box;
  // With width 8 in the last column the rule is 10 characters with its two corners, as wide as a
  // cell with its two blanks. Other columns leave the right edge to the next one, whose tee joins
  // the lines.
  const std::string rule(size_t(width), HLine);
  const char top = first ? '\xDA' : TeeDown, bottom = first ? '\xC0' : TeeUp;
  return frame::arrayOf({str(top + rule + (last ? "\xBF" : "")),
                         str(VLine + frame::padded(text, width) + (last ? std::string(1, VLine) : "")),
                         str(bottom + rule + (last ? "\xD9" : ""))});
}

}  // namespace

bool listAnexe(Runtime& rt, const std::string& dirIn, std::string& msg) {
  const std::string dir(xb::rtrim(dirIn));
  if (dir.empty() || !frame::isDir(dir)) {
    msg = "Catalog anexe inexistent!";
    return false;
  }
  auto& areas = xdb::workAreas(rt);
  const int callerArea = areas.currentArea();
  const std::string path =
      xb::nativePath(services::joinPath(services::tempDir(rt), "ANXLST" + services::stationId(rt) + ".DBF"));
  const int area = areas.freeArea(frame::kFirstFreeArea);
  bool opened = false;
  try {
    dbf::Table::create(path, annexStructure());
    areas.selectArea(area);
    opened = areas.use(path, "anexe", false, false);
  } catch (const std::exception&) {
    opened = false;
  }
  // Runs on each return below. The area is closed before the file is removed, and only if it was
  // really opened, since creating or opening the table may have failed.
  struct Cleanup {
    Runtime& rt;
    int area, caller;
    std::string path;
    ~Cleanup() {
      auto& w = xdb::workAreas(rt);
      if (w.area(area)) w.close(area);
      w.selectArea(caller);
      std::remove(path.c_str());
    }
  } cleanup{rt, area, callerArea, path};
  if (!opened) {
    msg = "Fisierul temporar nu s-a putut crea!";
    return false;
  }
  dbf::Table& t = *areas.area(area)->table;
  const std::vector<frame::DirEntry> entries = annexEntries(dir);
  for (const frame::DirEntry& e : entries) {
    t.appendBlank();
    t.putString(0, e.name);
    t.putNumber(1, double(e.size));
    // A missing date is stored as an empty text.
    t.putDate(2, e.date ? xb::dtos(e.date) : "");
    t.putString(3, e.time);
    // The size column tests this letter to show <DIR> in place of a number.
    t.putString(4, isDirectory(e) ? "D" : e.attributes.substr(0, 1));
  }
  t.commit();
  t.goTop();

  frame::NativeScope natives(rt);
  // Looks up the current area at each call, so one function serves every row; with no area
  // selected it gives an empty text.
  auto field = [](Runtime& rt, const char* name) {
    xdb::Area* a = xdb::workAreas(rt).current();
    return a ? a->table->getString(size_t(a->table->fieldIndex(name))) : std::string();
  };
  auto column = [&](const std::string& heading, int width, bool first, bool last,
                    std::function<std::string(Runtime&)> cell) {
    return newColumn(framedHeading(heading, width, first, last),
                     frame::nativeBlock(rt, [cell, width, last](Runtime& rt) {
                       return str(" " + frame::padded(cell(rt), width) + (last ? " " : ""));
                     }));
  };
  Value cols = frame::arrayOf(
      {column("Nume fisier/ catalog", kNameWidth, true, false,
              [field](Runtime& rt) { return shell::fileRight(std::string(xb::rtrim(field(rt, "NUME"))), kNameWidth); }),
       column("    Dimensiune   ", 17, false, false,
              [field](Runtime& rt) {
                if (field(rt, "ATRIBUT") == "D") return std::string("<DIR>");
                xdb::Area* a = xdb::workAreas(rt).current();
                const Value size = xdb::fieldValue(*a->table, size_t(a->table->fieldIndex("DIMENSIUNE")));
                return xTransform(rt, size, "9,999,999,999,999");
              }),
       column("    Data  ", 10, false, false,
              [](Runtime& rt) {
                xdb::Area* a = xdb::workAreas(rt).current();
                return xb::dtoc(xb::dateFromDtos(a->table->getString(size_t(a->table->fieldIndex("DATA")))),
                                rt.settings);
              }),
       column("   Ora  ", 8, false, true, [field](Runtime& rt) { return field(rt, "ORA"); })});
  const size_t count = entries.size();
  Value total = frame::nativeBlock(
      rt, [count](Runtime&) { return str("Nr.total fisiere/ cataloage: " + std::to_string(count)); });

  NewPrintArgs p{};
  p.name = str("ANXLST");
  p.title = str("Continut catalog anexe");
  // The label takes 15 of the 120 characters, which leaves 105 for the directory.
  p.titles = frame::arrayOf({str(frame::padded("Catalog anexe: " + shell::fileRight(dir, 120 - 15), 120))});
  p.columns = cols;
  // The block gives 1 on every row, so its value never changes through the list.
  p.groups = frame::arrayOf({newGroup(Value(), total, frame::block(rt, "{|| 1}"))});
  p.pageLen = Value::number(0);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("P"));
  xList(rt, newPrint(rt, p), Value(), Value(), Value(), false);
  return true;
}

void registerAnnexList(Runtime& rt) {
  rt.registerFunction("LIST_ANEXE", [](Runtime& rt, xb::Args& a) {
    std::string msg;
    const bool ok = listAnexe(rt, a.str(0), msg);
    // The second argument is written on success too, then with an empty text.
    a.set(1, Value::string(msg));
    return Value::logical(ok);
  });
}

}  // namespace output
