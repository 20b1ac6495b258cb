// Reading fields of the current record of a table by name, beside the
// frame's fieldText, for the screens of the subsystem.
#pragma once

#include <cctype>
#include <string>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace partners {

// A field of the current record; blank (0, false) when the table lacks it or is at its end.
inline int fieldInt(dbf::Table& t, const std::string& name) {
  int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() ? int(t.getNumber(size_t(f))) : 0;
}
inline bool fieldBool(dbf::Table& t, const std::string& name) {
  int f = t.fieldIndex(name);
  return f >= 0 && !t.eof() && t.getLogical(size_t(f));
}
inline bool hasField(dbf::Table& t, const std::string& name) { return t.fieldIndex(name) >= 0; }
inline size_t fieldWidth(dbf::Table& t, const std::string& name) {
  int f = t.fieldIndex(name);
  return f >= 0 ? t.field(size_t(f)).length : 0;
}

}  // namespace partners
