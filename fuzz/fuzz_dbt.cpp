// The DBT reader on arbitrary memo files, dBASE III's or IV's, beside a valid table whose
// records point at the first blocks: every memo read, then new texts written.
#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "support.h"
#include "tables.h"

namespace {

const std::string& tableBytes() {
  static const std::string bytes = [] {
    std::string p = fuzz::scratchDir() + "/seed.dbf";
    dbf::Table::create(p, {dbf::charField("C", 5), dbf::memoField("M")});
    {
      dbf::Table t(p, dbf::OpenOptions{false, false});
      // Texts of one, two and three blocks, and a record without one.
      for (size_t len : {10, 600, 1100, 0, 3}) {
        t.appendBlank();
        t.putString(0, "r");
        if (len) t.putMemo(1, std::string(len, 'x'));
      }
      t.close();
    }
    return fuzz::readFile(p);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dbfPath = fuzz::scratchDir() + "/t.dbf";
  // The first byte's low bit makes the table dBASE IV's, whose memo file has block headers.
  std::string table = tableBytes();
  if (size > 0 && (data[0] & 1)) table[0] = static_cast<char>(0x8B);
  fuzz::writeFile(dbfPath, table);
  fuzz::writeFile(dbf::Table::memoPathFor(dbfPath), data, size);
  // Besides the usual changes, a text that outgrows its blocks.
  fuzz::readThenChange(dbfPath, 10, [](dbf::Table& t) {
    t.goTo(2);
    t.putMemo(1, std::string(2000, 'y'));
    t.commit();
  });
  return 0;
}
