// What a process killed in the middle of a write leaves: an index marked busy with a torn tree,
// a table longer than its record count. The next one to use the files puts them right.
#include <gtest/gtest.h>

#include <functional>

#include "dbf/file.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

constexpr int kRecords = 300;  // 50 keys a page: a root over several leaves

void patch(const std::string& path, uint64_t offset, const std::string& bytes) {
  File f = File::open(path, false);
  f.writeAt(bytes.data(), bytes.size(), offset);
}

struct Damage {
  const char* name;
  std::function<void(const std::string& ntx)> apply;
};

// Each as a writer killed half way leaves it, its busy mark still in the header.
const Damage kDamages[] = {
    {"root page emptied", [](const std::string& p) { patch(p, 1024 * 2, std::string(1024, '\0')); }},
    {"cut to its header page", [](const std::string& p) { File::open(p, false).truncate(1024); }},
    {"leaf keys swapped",
     [](const std::string& p) {
       std::string b = dbftest::readFile(p);
       uint32_t root = uint8_t(b[4]) | uint8_t(b[5]) << 8;
       uint32_t leaf = uint8_t(b[root + 2 + 2 * 0]) | uint8_t(b[root + 3]) << 8;  // first item's slot
       leaf = uint8_t(b[root + leaf]) | uint8_t(b[root + leaf + 1]) << 8;         // its child page
       uint16_t s0 = uint8_t(b[leaf + 2]) | uint8_t(b[leaf + 3]) << 8, s1 = uint8_t(b[leaf + 4]) | uint8_t(b[leaf + 5])
                                                                                                       << 8;
       std::string k0 = b.substr(leaf + s0 + 8, 10), k1 = b.substr(leaf + s1 + 8, 10);
       patch(p, leaf + s0 + 8, k1);
       patch(p, leaf + s1 + 8, k0);
     }},
};

class Interrupted : public ::testing::Test {
 protected:
  dbftest::TempDir dir;
  std::string dbfPath = dir.path("t.dbf"), ntxPath = dir.path("t.ntx");

  void SetUp() override {
    Table::create(dbfPath, {charField("code", 10)});
    Table t(dbfPath, {false, false});
    for (int i = 0; i < kRecords; ++i) {
      ASSERT_TRUE(t.appendBlank());
      t.putString(0, dbftest::numbered("K", 1000 + (i * 37) % kRecords));
    }
    IndexInfo info;
    info.keyExpr = "CODE";
    info.keySize = 10;
    t.createIndex(ntxPath, info, dbftest::fieldKey("code"));
  }
  void markBusy() { patch(ntxPath, Index::kBusyOffset, "UPD!"); }
  bool marked() { return dbftest::readFile(ntxPath).compare(Index::kBusyOffset, 4, "UPD!") == 0; }
  // The index whole again: every record under its key, a seek finding the right record.
  void expectSound(Table& t) {
    IndexCheck c = t.checkIndex(1);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, size_t(kRecords));
    ASSERT_TRUE(t.seek("K1042"));
    EXPECT_EQ(t.getString(0), "K1042     ");
    EXPECT_FALSE(marked());
  }
};

}  // namespace

TEST_F(Interrupted, MarkedIndexIsRebuiltByWhoeverUsesItNextAndSaysSo) {
  for (const Damage& d : kDamages) {
    for (int mode = 0; mode < 3; ++mode) {  // exclusive open, shared open, shared and open already
      SCOPED_TRACE(std::string(d.name) + ", mode " + std::to_string(mode));
      std::vector<std::string> told;
      Table t(dbfPath, {mode != 0, false});
      t.setRepairNotice([&](const std::string& ix) { told.push_back(ix); });
      if (mode == 2) t.openIndex(ntxPath, dbftest::fieldKey("code"));
      std::string pristine = dbftest::readFile(ntxPath);
      d.apply(ntxPath);
      markBusy();
      if (mode != 2) t.openIndex(ntxPath, dbftest::fieldKey("code"));
      t.goTop();
      EXPECT_EQ(told, std::vector<std::string>{ntxPath});
      expectSound(t);
      t.close();
      dbftest::writeFile(ntxPath, pristine);
    }
  }
  // Nothing to rebuild it with: a clean error, not a walk over the torn tree.
  kDamages[0].apply(ntxPath);
  markBusy();
  Index raw(ntxPath, false, true);
  EXPECT_TRUE(raw.interrupted());
  Index::Cursor c;
  try {
    Index::ReadScope scope(raw);
    raw.first(c);
    ADD_FAILURE() << "read an interrupted index";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Corrupt);
    EXPECT_NE(std::string(e.what()).find("interrupted"), std::string::npos) << e.what();
  }
}

TEST_F(Interrupted, TableLongerThanItsCountIsTrimmedWhenOpenedForWriting) {
  const std::string before = dbftest::readFile(dbfPath);
  const std::string tail = "  K9999 \x1A half";  // an appended record cut short, past the count
  dbftest::writeFile(dbfPath, before + tail);
  {
    Table ro(dbfPath, {true, true});
    EXPECT_EQ(ro.lastRec(), uint32_t(kRecords));
  }
  EXPECT_EQ(dbftest::readFile(dbfPath).size(), before.size() + tail.size());  // read-only: untouched
  {
    Table rw(dbfPath, {true, false});
    EXPECT_EQ(rw.lastRec(), uint32_t(kRecords));
  }
  EXPECT_EQ(dbftest::readFile(dbfPath), before);
}
