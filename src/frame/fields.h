// Fields of a table's current record by name: Fields reads and writes the
// record buffer as it stands (absent fields blank or 0, and not written);
// fieldText and its kin read as the document screens do, blank, 0 or the
// empty date also at the table's end. Memory variables read the same way;
// and a table put back where it stood.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "xbase/dates.h"
#include "xbase/runtime.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

struct Fields {
  dbf::Table& t;
  bool has(const char* f) const { return t.fieldIndex(f) >= 0; }
  std::string str(const char* f) const { return has(f) ? t.getString(size_t(t.fieldIndex(f))) : std::string(); }
  std::string trimmed(const char* f) const { return xb::trimmed(str(f)); }
  double num(const char* f) const { return has(f) ? t.getNumber(size_t(t.fieldIndex(f))) : 0; }
  int64_t date(const char* f) const { return has(f) ? xb::dateFromDtos(t.getDate(size_t(t.fieldIndex(f)))) : 0; }
  void put(const char* f, const std::string& v) const {
    if (has(f)) t.putString(size_t(t.fieldIndex(f)), v);
  }
  void put(const char* f, double v) const {
    if (has(f)) t.putNumber(size_t(t.fieldIndex(f)), v);
  }
  void putDate(const char* f, int64_t d) const {
    if (has(f)) t.putDate(size_t(t.fieldIndex(f)), d ? xb::dtos(d) : std::string(8, ' '));
  }
};

inline std::string fieldText(dbf::Table& t, const std::string& name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? t.getString(size_t(f)) : std::string();
}
inline double fieldNumber(dbf::Table& t, const std::string& name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? t.getNumber(size_t(f)) : 0;
}
inline int64_t fieldDate(dbf::Table& t, const std::string& name) {
  const int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? xb::dateFromDtos(t.getDate(size_t(f))) : 0;
}

// A memory variable as the template context reads it: blank, 0, the empty
// date or false when undefined or of another type.
inline std::string varText(xb::Runtime& rt, const std::string& name) {
  xb::Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}
inline double varNumber(xb::Runtime& rt, const std::string& name) {
  xb::Value v = rt.getVarOr(name);
  return v.isNumber() ? v.asNumber() : 0;
}
inline int64_t varDate(xb::Runtime& rt, const std::string& name) {
  xb::Value v = rt.getVarOr(name);
  return v.isDate() ? v.asDate() : 0;
}
inline bool varLogical(xb::Runtime& rt, const std::string& name) {
  xb::Value v = rt.getVarOr(name);
  return v.isLogical() && v.asBool();
}

// Selects the work area of a catalogue alias.
inline void selectAlias(xb::Runtime& rt, const char* alias) { xdb::workAreas(rt).selectArea(slotOf(rt, alias)); }

// Puts a table back on its order and record when the scope ends; with stay set,
// back on its order but on the record it has come to.
struct KeepPlace {
  dbf::Table& t;
  uint32_t rec;
  size_t order;
  bool stay = false;
  explicit KeepPlace(dbf::Table& t) : t(t), rec(t.recno()), order(t.order()) {}
  ~KeepPlace() {
    const uint32_t at = t.recno();
    t.setOrder(order);
    t.goTo(stay ? at : rec);
  }
};

}  // namespace frame
