// Fields of a table's current record by name, as the document screens read
// them: blank, 0 or the empty date when the table lacks the field or stands
// at its end; memory variables read the same way; and a table put back
// where it stood.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "xbase/dates.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace frame {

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

// Puts a table back on its order and record when the scope ends.
struct KeepPlace {
  dbf::Table& t;
  uint32_t rec;
  size_t order;
  explicit KeepPlace(dbf::Table& t) : t(t), rec(t.recno()), order(t.order()) {}
  ~KeepPlace() {
    t.setOrder(order);
    t.goTo(rec);
  }
};

}  // namespace frame
