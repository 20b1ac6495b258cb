/*
 * Checks whether a key exists in a user file and words the answer for the caller. vfSal selects
 * the file's area, opens the file if nothing is open there, and seeks by order 1 whatever order
 * was current. A file that cannot be opened or has no first index key counts as not found; message
 * then stays untouched, while version is already 0.
 */
#include "userfiles/sallib.h"

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/tables.h"
#include "userfiles/slots.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace userfiles {

namespace {

// The word agrees with the record title: one ending in a or e gives EXISTENTA, another ending
// gives EXISTENT.
std::string existence(xb::Runtime& rt, int n, bool found) {
  const std::string record = recordTitle(rt, n);
  const char last = record.empty() ? ' ' : char(std::tolower(static_cast<unsigned char>(record.back())));
  const std::string word = std::string(found ? "EXISTENT" : "INEXISTENT") + (last == 'a' || last == 'e' ? "A" : "");
  return record + " " + word + " in " + slotTitle(rt, n) + " !";
}

}  // namespace

bool vfSal(xb::Runtime& rt, const std::string& code, const xb::Value& key, int* version, std::string* message) {
  if (version) *version = 0;
  auto& areas = xdb::workAreas(rt);
  SlotScope scope(rt);
  const int area = scope.select(code);
  if (area <= 0) return false;
  const int n = salFindex(rt, code);
  frame::OpenTables tables(rt);
  if (!areas.area(area) && !tables.tryUse(xb::lower(code), "R")) return false;
  xdb::Area* a = areas.area(area);
  if (!a || a->table->indexCount() < 1 || !a->keys.at(0) || xb::alltrim(a->keys.at(0)->text).empty()) return false;
  dbf::Table& t = *a->table;
  const size_t order = t.order();
  areas.selectArea(area);
  areas.prepare(*a);
  t.setOrder(1);
  const bool found = frame::seekCode(rt, t, areas.seekKey(*a, key), frame::slot(rt, area).userName);
  // The order found on entry is put back on both outcomes, before NB_UPD is read.
  t.setOrder(order);
  if (found && version) {
    const int f = t.fieldIndex("NB_UPD");
    *version = f >= 0 && !t.eof() ? int(t.getNumber(size_t(f))) : 0;
  }
  if (message) *message = existence(rt, n, found);
  return found;
}

}  // namespace userfiles
