// The NTX reader on arbitrary index files over a valid table: walked in
// index order both ways, sought, checked against the records, then updated
// through record changes and appends.
#include <cstdint>
#include <string>

#include "dbf/table.h"
#include "support.h"
#include "tables.h"

namespace {

std::string codeKey(dbf::Table& t) { return t.getString(0); }

const std::string& tableBytes() {
  static const std::string bytes = [] {
    std::string p = fuzz::scratchDir() + "/seed.dbf";
    dbf::Table::create(p, {dbf::charField("C", 8), dbf::numField("N", 6, 2)});
    dbf::Table t(p, dbf::OpenOptions{false, false});
    for (int i = 0; i < 40; ++i) {
      t.appendBlank();
      t.putString(0, "K" + std::to_string((i * 37) % 100));
      t.putNumber(1, i * 1.5);
    }
    t.close();
    return fuzz::readFile(p);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = fuzz::scratchDir();
  fuzz::writeFile(dir + "/t.dbf", tableBytes());
  fuzz::writeFile(dir + "/t.ntx", data, size);
  try {
    dbf::Table t(dir + "/t.dbf", dbf::OpenOptions{false, false});
    t.openIndex(dir + "/t.ntx", codeKey);
    fuzz::walk(t);
    for (const char* k : {"K1", "K37", "K99", "", "Z"}) {
      t.seek(k);
      t.seek(k, true);
      t.seek(k, false, true);
    }
    t.checkIndex(1);
    t.goTo(3);
    t.putString(0, "K00");
    fuzz::writeSome(t);
    fuzz::walk(t, 50);
  } catch (const dbf::Error&) {}
  return 0;
}
