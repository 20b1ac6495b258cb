/*
 * Builds the columns of listings so that the headings carry the column widths, then runs the
 * print. exprColumn and computedColumn both pass the heading through padHeading and differ only in
 * where the value comes from, expression text or a C++ function. listShaped takes the finished
 * columns, evens out their headings with shapeHeadings and only then creates the print object, so
 * the columns must be complete before it is called. listingMonth stands apart and supplies the
 * period of monthly listings.
 */
#include "receipts/lstcols.h"

#include <algorithm>
#include <vector>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/native.h"
#include "frame/records.h"
#include "frame/window.h"
#include "output/printdialog.h"
#include "output/printobj.h"
#include "output/report.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace receipts::lstcols {

using frame::str;

// "@Z 999.99" gives 6; any other function prefix is counted as part of the width.
size_t pictureWidth(const std::string& picture) {
  const std::string p = picture.rfind("@Z ", 0) == 0 ? picture.substr(3) : picture;
  return p.size();
}

// A text longer than the width is kept whole. For an array the longest line decides: lines of 4
// and 8 characters with width 6 both become 8. The result is a new array, so the caller's heading
// stays as it was.
Value padHeading(const Value& heading, size_t width) {
  if (heading.isString())
    return str(frame::padded(heading.asString(), int(std::max(width, heading.asString().size()))));
  Value out = Value::newArray();
  size_t w = width;
  for (const Value& l : frame::itemsOf(heading)) w = std::max(w, l.asString().size());
  for (const Value& l : frame::itemsOf(heading))
    out.arrayPtr()->items.push_back(str(frame::padded(l.asString(), int(w))));
  return out;
}

Value headingLines(std::initializer_list<const char*> l) {
  Value a = Value::newArray();
  for (const char* s : l) a.arrayPtr()->items.push_back(str(s));
  return a;
}

Value exprColumn(Runtime& rt, const Value& heading, const std::string& e, const std::string& picture, size_t width) {
  return output::newColumn(padHeading(heading, std::max(width, pictureWidth(picture))),
                           frame::block(rt, "{|| " + e + "}"), picture.empty() ? Value() : str(picture));
}

Value computedColumn(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> fn, const std::string& picture,
                     size_t width) {
  return output::newColumn(padHeading(heading, std::max(width, pictureWidth(picture))),
                           frame::nativeBlock(rt, std::move(fn)), picture.empty() ? Value() : str(picture));
}

// The first pass finds the tallest heading, the second rewrites each as an array of that many
// lines: "UM" beside a two-line heading becomes "UM " and a line of three blanks. It changes the
// columns in place, and a second call would widen them by another blank.
void shapeHeadings(const Value& cols) {
  size_t rows = 1;
  for (const Value& c : frame::itemsOf(cols)) {
    const Value h = frame::element(c, output::PC_HEADING);
    if (h.isArray()) rows = std::max(rows, frame::itemsOf(h).size());
  }
  for (const Value& c : frame::itemsOf(cols)) {
    const Value h = frame::element(c, output::PC_HEADING);
    std::vector<std::string> l;
    if (h.isArray())
      for (const Value& s : frame::itemsOf(h)) l.push_back(s.isString() ? s.asString() : std::string());
    else
      l.push_back(h.isString() ? h.asString() : std::string());
    size_t w = 0;
    for (const std::string& s : l) w = std::max(w, s.size());
    l.resize(rows);
    Value out = Value::newArray();
    for (const std::string& s : l) out.arrayPtr()->items.push_back(str(frame::padded(s, int(w + 1))));
    frame::setElement(c, output::PC_HEADING, out);
  }
}

bool listingMonth(Runtime& rt, int* year, int* month) {
  // Without a working month the year and month are left unset, so callers must test the result.
  const int64_t day = frame::varDate(rt, "DATADOLMA");
  if (!day) {
    frame::showError(rt, "Luna curenta nu este definita !");
    return false;
  }
  int d = 0;
  xb::ymdFromJulian(day, *year, *month, d);
  return true;
}

void listShaped(Runtime& rt, output::NewPrintArgs& a, const std::string& alias, const Value& fileWindow) {
  Runtime::PrivateFrame privates(rt);
  shapeHeadings(a.columns);
  rt.declarePrivate("X_OPRINT", output::newPrint(rt, a));
  auto& areas = xdb::workAreas(rt);
  // Remembered before the alias is selected, so that the listing can run over another table and
  // still return to the caller's area.
  const int caller = areas.currentArea();
  if (!alias.empty()) areas.selectArea(frame::slotOf(rt, alias));
  output::xList(rt, rt.getVar("X_OPRINT"), Value(), Value(), fileWindow, false);
  areas.selectArea(caller);
}

}  // namespace receipts::lstcols
