// What a process killed in the middle of a write leaves: an index marked busy with a torn tree,
// a table longer than its record count. The next one to use the files puts them right.
#include <gtest/gtest.h>

#include <cerrno>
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
  void markBusy() { patch(ntxPath, ntxlayout::kBusyAt, "UPD!"); }
  bool marked() { return dbftest::readFile(ntxPath).compare(ntxlayout::kBusyAt, 4, "UPD!") == 0; }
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

// A shared index writes its pages in place through a mapping of the file. Another process that
// rebuilds it (the repair after a dead writer) makes the file shorter and the tree different:
// the first one's next updates go where the new tree is, none past the new end of the file,
// and each sees the other's entries.
TEST_F(Interrupted, AnIndexRebuiltShorterByAnotherProcessIsUpdatedWhereItNowIs) {
  Table a(dbfPath, {true, false});
  a.openIndex(ntxPath, dbftest::fieldKey("code"));
  // Keys in random order leave the pages half full: a rebuild packs them into fewer.
  for (int i = 0; i < 900; ++i) {
    ASSERT_TRUE(a.appendBlank());
    a.putString(0, dbftest::numbered("R", 100000 + (i * 7919) % 90001));
    a.unlockAll();
  }
  const size_t grown = dbftest::readFile(ntxPath).size();
  markBusy();  // as a writer killed half way leaves it
  {
    Table b(dbfPath, {true, false});
    b.openIndex(ntxPath, dbftest::fieldKey("code"));  // rebuilds it
    ASSERT_LT(dbftest::readFile(ntxPath).size(), grown);
    ASSERT_TRUE(b.appendBlank());
    b.putString(0, "B1");
    b.unlockAll();
  }
  // Key changes on records spread over the tree, then appends that make the file longer again.
  for (uint32_t r = 1; r <= 1200; r += 7) {
    a.goTo(r);
    ASSERT_TRUE(a.lockRecord());
    a.putString(0, dbftest::numbered("S", r));
    a.unlockAll();
  }
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(a.appendBlank());
    a.putString(0, dbftest::numbered("T", i));
    a.unlockAll();
  }
  IndexCheck c = a.checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
  EXPECT_EQ(c.entries, size_t(kRecords + 900 + 1 + 300));
  Table b(dbfPath, {true, false});
  b.openIndex(ntxPath, dbftest::fieldKey("code"));
  c = b.checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
  EXPECT_TRUE(b.seek("B1"));
  EXPECT_TRUE(b.seek(dbftest::numbered("S", 995)));
  EXPECT_EQ(b.recno(), 995u);
  EXPECT_FALSE(marked());
}

// A full disk in the middle of a write-back: the index page a key needs cannot be added. The
// error reaches the caller (not the end of the process), naming the index and the full disk,
// and the next user of the files finds the index agreeing with the table. Both ways a table
// can be open: shared (pages written at the end of each update) and exclusive (held back).
TEST_F(Interrupted, AFullDiskFailsTheWriteAndLeavesNoIndexDisagreeing) {
  for (bool shared : {true, false}) {
    SCOPED_TRACE(shared ? "shared" : "exclusive");
    SetUp();
    int written = 0;
    {
      Table t(dbfPath, {shared, false});
      t.openIndex(ntxPath, dbftest::fieldKey("code"));
      if (shared) {
        ASSERT_TRUE(t.lockTable());
      }
      // Room for the records but not for one more index page: keys that all go into one leaf
      // split it within a page's worth of appends.
      setGrowthBudget(900);
      bool failed = false;
      for (int i = 0; i < 60 && !failed; ++i) {
        try {
          ASSERT_TRUE(t.appendBlank());
          t.putString(0, dbftest::numbered("K1000X", 10 + i));
          t.commit();
          ++written;
        } catch (const Error& e) {
          failed = true;
          EXPECT_EQ(e.osError(), ENOSPC) << e.what();
          EXPECT_EQ(e.code(), ErrorCode::Write) << e.what();
        }
      }
      setGrowthBudget(-1);
      EXPECT_TRUE(failed);
      try {
        t.close();
      } catch (const Error&) {
      }
    }
    Table t(dbfPath, {true, false});
    t.openIndex(ntxPath, dbftest::fieldKey("code"));
    IndexCheck c = t.checkIndex(1);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_GE(c.entries, size_t(kRecords + written));
    EXPECT_TRUE(t.seek("K1042"));
  }
}
