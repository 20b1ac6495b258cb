// A work table of one station in the temporary directory: created empty
// with its indexes, opened exclusively under an alias in a free work area,
// and erased with its indexes when the holder lets it go.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "xbase/runtime.h"

namespace receipts {

class WorkTable {
 public:
  // name: the file's stem before the station id ("LOTECH"); indexes: the
  // stems of the index files with their keys, in order.
  WorkTable(xb::Runtime& rt, const std::string& name, const dbf::Structure& fields, const std::string& alias,
            const std::vector<std::pair<std::string, std::string>>& indexes);
  ~WorkTable();
  WorkTable(const WorkTable&) = delete;
  WorkTable& operator=(const WorkTable&) = delete;

  bool ok() const { return table_ != nullptr; }
  dbf::Table& table() { return *table_; }
  int area() const { return area_; }
  // Takes every row out (the indexes with them).
  void empty();
  // Leaves the table open and its files in place for a script to use.
  void release() { released_ = true; }

 private:
  xb::Runtime& rt_;
  std::string path_, alias_;
  std::vector<std::pair<std::string, std::string>> indexes_;  // paths and keys
  int area_ = 0;
  dbf::Table* table_ = nullptr;
  bool released_ = false;
};

}  // namespace receipts
