// Fields of a table's current record by name, as the document screens read
// them: blank, 0 or the empty date when the table lacks the field or stands
// at its end; and a table put back where it stood.
#pragma once

#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "xbase/dates.h"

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
