// The DBF reader on arbitrary table files (beside a valid memo file): opened
// read-only and walked, then opened for writing and changed. Every input ends
// in a clean table error or a sound result.
#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "support.h"
#include "tables.h"

namespace {

// An empty memo file, for headers that declare memo fields.
const std::string& memoBytes() {
  static const std::string bytes = [] {
    std::string p = fuzz::scratchDir() + "/seed.dbf";
    dbf::Table::create(p, {dbf::charField("C", 5), dbf::memoField("M")});
    return fuzz::readFile(dbf::Table::memoPathFor(p));
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dbfPath = fuzz::scratchDir() + "/t.dbf";
  fuzz::writeFile(dbf::Table::memoPathFor(dbfPath), memoBytes());
  fuzz::writeFile(dbfPath, data, size);
  fuzz::readThenChange(dbfPath, 20);
  return 0;
}
