// The supplementary fields of an entity's table in the pattern: their
// descriptors in the buffer, their rows in the form, their columns in a
// browse view and in a pick list.
#include <algorithm>

#include "frame/entity.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/supplementary.h"
#include "frame/tables.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// Kept in the runtime's state and keyed by prefix, so entities with the same prefix share one
// place.
struct FormPlaces {
  std::map<std::string, EntityFormPlace> byPrefix;
};

bool hasFieldsAfterVersion(dbf::Table& t) {
  const int v = t.fieldIndex("NB_UPD");
  // The sign is tested first because -1 cast to size_t plus one wraps to 0, which would pass for a
  // table without NB_UPD. With NB_UPD at index 4, five fields give false and six give true.
  return v >= 0 && size_t(v) + 1 < t.fieldCount();
}

// The descriptors of the current table's supplementary fields; none when it has no version field.
Value descriptorsOfCurrent(Runtime& rt, const Value& width) {
  xdb::Area* a = xdb::workAreas(rt).area(xdb::workAreas(rt).currentArea());
  if (!a || !hasFieldsAfterVersion(*a->table)) return Value::newArray();
  return supplementaryFields(rt, width);
}

// The variable that carries the descriptors from readSupplementary to placeSupplementary and
// storeSupplementary.
std::string csVar(const Entity& e) { return e.prefix + "_CS"; }

// Compares identity, not content: the same array or the same GET. Two values that are neither are
// never the same, even when equal.
bool sameItem(const Value& a, const Value& b) {
  if (a.isArray() && b.isArray()) return a.arrayPtr() == b.arrayPtr();
  con::GetPtr ga = con::getOf(a), gb = con::getOf(b);
  return ga && ga == gb;
}

}  // namespace

bool entityHasSupplementary(Runtime& rt, const Entity& e) {
  xdb::Area* a = frame::areaOf(rt, e.alias);
  return a && hasFieldsAfterVersion(*a->table);
}

std::vector<EntityColumn> supplementaryColumnsOf(Runtime& rt, const Entity& e) {
  std::vector<EntityColumn> out;
  if (!entityHasSupplementary(rt, e)) return out;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // descriptorsOfCurrent works on the current area, so the entity's table must come first; the
  // caller's area is put back afterwards.
  entityTable(rt, e);
  const Value cols = supplementaryColumns(rt, descriptorsOfCurrent(rt, Value()), Value());
  areas.selectArea(caller);
  for (const Value& c : itemsOf(cols)) {
    EntityColumn column{element(c, fileWinCol::Heading).asString()};
    column.built = c;
    out.push_back(column);
  }
  return out;
}

// Missing priorities count as 0 and surplus ones are cut. dropColumns shortens the array in place,
// and the index in each record's second element leads back to the full column: if records 0 and 2
// remain, columns 0 and 2 are kept.
void fitColumns(Runtime& rt, std::vector<EntityColumn>& columns, std::vector<int> priorities) {
  priorities.resize(columns.size(), 0);
  Value cols = Value::newArray(), prio = Value::newArray();
  for (size_t i = 0; i < columns.size(); ++i) {
    // The column's own record: what is dropped is told by its identity.
    cols.arrayPtr()->items.push_back(arrayOf({str(columns[i].heading), num(double(i))}));
    prio.arrayPtr()->items.push_back(num(priorities[i]));
  }
  dropColumns(rt, cols, prio);
  std::vector<EntityColumn> kept;
  for (const Value& c : itemsOf(cols)) kept.push_back(columns[size_t(intOf(element(c, 2)))]);
  columns = std::move(kept);
}

std::vector<EntityColumn> supplementaryView(Runtime& rt, const Entity& e, std::vector<EntityColumn> columns,
                                            std::vector<int> priorities) {
  // Sized before the supplementary columns join, so a surplus priority cannot fall to one of them;
  // fitColumns then gives them 0.
  priorities.resize(columns.size(), 0);
  for (EntityColumn& c : supplementaryColumnsOf(rt, e)) columns.push_back(std::move(c));
  fitColumns(rt, columns, priorities);
  return columns;
}

void pickSupplementary(PickList& p, const Value& names) {
  if (itemsOf(names).empty()) return;
  // The earlier hook is captured by value and runs first, so repeated calls add to each other. The
  // descriptors are taken from whichever area is current when the hook runs.
  auto before = p.moreColumns;
  p.moreColumns = [before, names](Runtime& rt, const Value& columns) {
    if (before) before(rt, columns);
    const Value descriptors = descriptorsOfCurrent(rt, Value());
    if (!itemsOf(descriptors).empty()) appendNamedColumns(rt, descriptors, names, columns);
  };
}

// An entity with no place kept yet gets a default one, which this lookup also stores.
EntityFormPlace lastFormPlace(Runtime& rt, const Entity& e) { return rt.state<FormPlaces>().byPrefix[e.prefix]; }

void keepFormPlace(Runtime& rt, const Entity& e, const EntityFormPlace& place) {
  rt.state<FormPlaces>().byPrefix[e.prefix] = place;
}

void readSupplementary(Runtime& rt, const Entity& e) {
  if (e.supplementary.row < 0) return;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  entityTable(rt, e);
  con::Console& c = console(rt);
  // The form's own width, or the full screen when it has none, never wider than the screen: with
  // maxcol 79, 60 stays 60, while 0 and 100 both give 80.
  const int width = std::min(e.formWidth > 0 ? e.formWidth : c.maxcol() + 1, c.maxcol() + 1);
  Value descriptors = descriptorsOfCurrent(rt, num(width));
  for (const Value& d : itemsOf(descriptors)) {
    const Value v = Buffer(rt, e).value(element(d, sd::Name).asString());
    // A nil in the buffer leaves the descriptor's value as supplementaryFields made it.
    if (!v.isNil()) setElement(d, sd::Value, v);
  }
  // Set even when the array is empty, so descriptors of an earlier read do not linger.
  rt.setVar(csVar(e), descriptors);
  areas.selectArea(caller);
}

// Does nothing until readSupplementary has set the descriptors; nil values are skipped, leaving
// the buffer's own in place.
void storeSupplementary(Runtime& rt, const Entity& e) {
  const Value descriptors = rt.getVarOr(csVar(e));
  if (e.supplementary.row < 0 || !descriptors.isArray()) return;
  for (const Value& d : itemsOf(descriptors)) {
    const Value& v = element(d, sd::Value);
    if (!v.isNil()) Buffer(rt, e).put(element(d, sd::Name).asString(), v);
  }
}

// Returns the form's height, perhaps grown; items and named lose the fields that yield their rows,
// and yielded tells how many rows the start moved up.
int placeSupplementary(Runtime& rt, const Entity& e, char op, const Value& items, int height,
                       std::map<std::string, Value>& named, int* yielded) {
  *yielded = 0;
  const EntitySupplementary& s = e.supplementary;
  const Value descriptors = rt.getVarOr(csVar(e));
  if (s.row < 0 || !descriptors.isArray() || (s.shown && !s.shown(rt, op))) return height;
  const int n = int(itemsOf(descriptors).size());
  if (n == 0) return height;
  height = std::min(std::max(height, e.formHeight + s.growth + n), console(rt).maxrow());
  // Every field on a row of its own down to the fifth row from the bottom.
  const int last = height - 5;
  int start = s.row;
  // Rows lacking below are taken from the yielding fields above. With start 10, four fields and
  // last 11, two are lacking; if only one field can yield, given is 1 and the start becomes 9.
  const int given = std::min(int(s.yielding.size()), std::max(0, start + n - 1 - last));
  auto& list = items.arrayPtr()->items;
  for (int i = 0; i < given; ++i) {
    auto it = named.find(xb::upper(s.yielding[size_t(i)]));
    // A yielding name not on the form still counts in given, so the start moves up for it all the
    // same.
    if (it == named.end()) continue;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Value& v) { return sameItem(v, it->second); }),
               list.end());
    named.erase(it);
  }
  start -= given;
  *yielded = given;
  const Value status = num(op == 'E' || op == 'A' ? 3 : 4);
  for (int i = 0; i < n; ++i) {
    const int r = start + i;
    if (r > last) break;
    // Going on with that example, rows 9 and 10 take two fields, and row 11 reports the remaining
    // 2. When just one field is left for the last row, it is placed there itself.
    if (r == last && i < n - 1) {
      // The last row tells what the form has no room for.
      hiddenFieldsSay(rt, n - i, r, items);
      break;
    }
    supplementaryGet(rt, i + 1, r, status, items, descriptors);
  }
  return height;
}

}  // namespace frame
