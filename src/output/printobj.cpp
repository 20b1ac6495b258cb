/*
 * Reads and writes print jobs, columns and groups as plain runtime arrays without ever failing on
 * a missing or mistyped element. Nearly every accessor goes through Record::at, which answers NIL
 * when there is nothing to read, and the typed readers turn that into a default. Positions handed
 * to Record count from 1, while columns, groups and heading lines count from 0.
 */
#include "output/printobj.h"

#include <algorithm>

namespace output {

namespace {
// Lives at namespace scope because Record::at hands out references to it.
const Value kNil;
}

const Value& Record::at(int i) const {
  const xb::ArrayData* a = v_.arrayPtr();
  if (!a || i < 1 || size_t(i) > a->items.size()) return kNil;
  return a->items[size_t(i - 1)];
}

// Const because it changes the array behind v_, not v_ itself. On a value that is no array the
// write is silently dropped.
void Record::set(int i, Value x) const {
  xb::ArrayData* a = v_.arrayPtr();
  if (!a || i < 1) return;
  if (a->items.size() < size_t(i)) a->items.resize(size_t(i));
  a->items[size_t(i - 1)] = std::move(x);
}

// The default also covers an element of another type, so a text "5" does not count as a number.
int Record::num(int i, int def) const {
  const Value& x = at(i);
  return x.isNumber() ? int(x.asInt()) : def;
}

std::string Record::str(int i) const {
  const Value& x = at(i);
  return x.isString() ? x.asString() : std::string();
}

bool Record::logical(int i, bool def) const {
  const Value& x = at(i);
  return x.isLogical() ? x.asBool() : def;
}

std::string itemText(const Value& arr, int i) {
  Record r(arr);
  return r.str(i);
}

size_t PrintObject::columnCount() const {
  const xb::ArrayData* a = columns().arrayPtr();
  return a ? a->items.size() : 0;
}

Value PrintObject::column(size_t i) const {
  Value c = columns();
  return c.isArray() && i < c.arrayPtr()->items.size() ? c.arrayPtr()->items[i] : Value();
}

size_t PrintObject::groupCount() const {
  const xb::ArrayData* a = groups().arrayPtr();
  return a ? a->items.size() : 0;
}

Value PrintObject::group(size_t i) const {
  Value g = groups();
  return g.isArray() && i < g.arrayPtr()->items.size() ? g.arrayPtr()->items[i] : Value();
}

int PrintObject::currentFont() const {
  Record f(at(PO_FONTS));
  int n = f.num(1, 1);
  // A stored 7 reads as font 4, and a missing number as font 1.
  return std::clamp(n, 1, 4);
}

std::string PrintObject::fontSequence(int n) const {
  if (n < 1 || n > 4) return "";
  // Element 1 holds the current font number, so sequence n sits at n + 1.
  return itemText(at(PO_FONTS), n + 1);
}

// An empty array has 0 lines, but a missing heading still counts as one, which headingLine reads
// as "".
int ListColumn::headingLines() const {
  const Value& h = heading();
  if (h.isArray()) return int(h.arrayPtr()->items.size());
  return 1;
}

std::string ListColumn::headingLine(int i) const {
  const Value& h = heading();
  if (h.isArray()) {
    auto& it = h.arrayPtr()->items;
    return size_t(i) < it.size() && it[size_t(i)].isString() ? it[size_t(i)].asString() : std::string();
  }
  return i == 0 && h.isString() ? h.asString() : std::string();
}

int ListColumn::valueCount() const {
  const Value& v = valueAction();
  if (v.isArray()) return int(v.arrayPtr()->items.size());
  return 1;
}

std::string ListColumn::pictureFor(int n, bool continuing) const {
  const Value& p = picture();
  if (p.isArray()) {
    auto& it = p.arrayPtr()->items;
    if (it.empty()) return "";
    const Value& e = size_t(n) <= it.size() ? it[size_t(n - 1)] : it.back();
    return e.isString() ? e.asString() : std::string();
  }
  if (n == 1 || continuing) return p.isString() ? p.asString() : std::string();
  return "";
}

}  // namespace output
