// Fields of the current record of a table by name, for the subsystem's
// record work: absent fields read as blank or 0 and are not written.
#pragma once

#include <string>

#include "dbf/table.h"
#include "xbase/dates.h"
#include "xbase/text.h"

namespace receipts {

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

}  // namespace receipts
