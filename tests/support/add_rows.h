// Records of any catalogued table, appended through the catalogue's open so
// that its indexes follow: "FIELD", "value" pairs; numbers for numeric
// fields, "T"/"F" for logicals, yyyymmdd for dates, the text of a memo;
// a field "*" deletes the record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/tables.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace testsupport {

using Row = std::vector<std::pair<std::string, std::string>>;

inline void addRows(xb::Runtime& rt, const std::string& alias, const std::vector<Row>& records) {
  ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value())) << alias;
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  ASSERT_TRUE(t.lockTable()) << alias;
  for (auto& r : records) {
    t.appendBlank();
    bool gone = false;
    for (auto& [f, v] : r) {
      if (f == "*") {
        gone = true;
        continue;
      }
      const int i = t.fieldIndex(f);
      ASSERT_GE(i, 0) << alias << "." << f;
      switch (t.field(size_t(i)).type) {
        case dbf::FieldType::Numeric:
          t.putNumber(size_t(i), std::stod(v));
          break;
        case dbf::FieldType::Logical:
          t.putLogical(size_t(i), v == "T");
          break;
        case dbf::FieldType::Date:
          t.putDate(size_t(i), v);
          break;
        case dbf::FieldType::Memo:
          t.putMemo(size_t(i), v);
          break;
        default:
          t.putString(size_t(i), v);
      }
    }
    if (gone) t.deleteRecord();
  }
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

}  // namespace testsupport
