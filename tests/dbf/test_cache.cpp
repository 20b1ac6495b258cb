// Records and index pages held in memory: what is read and written through the cache, under
// budgets small enough to make it evict, matches a plain model and reaches the files.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "dbf/cache.h"
#include "dbf/fields.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

// Sets the process's cache budget for one test.
struct Budget {
  size_t old = cacheLimit();
  explicit Budget(size_t bytes) { setCacheLimit(bytes); }
  ~Budget() { setCacheLimit(old); }
};

KeyFunction numberKey() {
  return [](Table& t) { return numericKey(t.getNumber(1), 8, 0); };
}

IndexInfo numberIndex() {
  IndexInfo i;
  i.keyExpr = "N";
  i.keySize = 8;
  return i;
}

}  // namespace

TEST(Cache, ExclusiveWorkThroughAnyBudgetMatchesAModelAndReachesTheFiles) {
  // With an index, a page written first writes the records behind; without one, records are
  // written only when blocks must go.
  for (auto [budget, indexed] :
       {std::pair{size_t(8) << 10, true}, std::pair{size_t(96) << 10, true}, std::pair{size_t(64) << 20, true},
        std::pair{size_t(8) << 10, false}, std::pair{size_t(96) << 10, false}}) {
    SCOPED_TRACE("budget " + std::to_string(budget) + (indexed ? ", indexed" : ""));
    Budget b(budget);
    dbftest::TempDir dir;
    std::string path = dir.path("c.dbf");
    Table::create(path, {charField("code", 40), numField("n", 8)});
    std::map<uint32_t, std::pair<std::string, long>> model;
    std::mt19937 rng(7);
    {
      Table t(path, {false, false});
      if (indexed) t.createIndex(dir.path("n.ntx"), numberIndex(), numberKey());
      for (int step = 0; step < 6000; ++step) {
        int op = static_cast<int>(rng() % 10);
        if (op < 4 || model.empty()) {
          ASSERT_TRUE(t.appendBlank());
          long n = static_cast<long>(rng() % 100000);
          std::string code = dbftest::numbered("A", step);
          t.putString(0, code);
          t.putNumber(1, static_cast<double>(n));
          code.resize(40, ' ');
          model[t.recno()] = {code, n};
        } else if (op < 7) {
          uint32_t r = 1 + static_cast<uint32_t>(rng() % model.size());
          t.setOrder(0);
          t.goTo(r);
          ASSERT_EQ(std::string(t.raw(0)), model[r].first) << "record " << r;
          long n = static_cast<long>(rng() % 100000);
          t.putNumber(1, static_cast<double>(n));
          model[r].second = n;
        } else if (op < 9) {
          // A run in natural order from somewhere, as a listing reads.
          t.setOrder(0);
          uint32_t r = 1 + static_cast<uint32_t>(rng() % model.size());
          t.goTo(r);
          for (int i = 0; i < 50 && !t.eof(); ++i, t.skip(1)) {
            ASSERT_EQ(t.recno(), r + static_cast<uint32_t>(i));
            ASSERT_EQ(std::string(t.raw(0)), model[t.recno()].first);
            ASSERT_EQ(static_cast<long>(t.getNumber(1)), model[t.recno()].second);
          }
        } else if (indexed) {
          uint32_t r = 1 + static_cast<uint32_t>(rng() % model.size());
          t.setOrder(1);
          ASSERT_TRUE(t.seek(numericKey(static_cast<double>(model[r].second), 8, 0)));
          ASSERT_EQ(static_cast<long>(t.getNumber(1)), model[r].second);
        }
        if (step == 3000) t.commit();
      }
    }
    std::string bytes = dbftest::readFile(path);
    Table t(path, {true, true});
    ASSERT_EQ(t.lastRec(), model.size());
    EXPECT_EQ(bytes.size(), t.headerLength() + model.size() * t.recordLength() + 1);
    EXPECT_EQ(bytes.back(), '\x1A');
    for (auto& [r, v] : model) {
      t.goTo(r);
      ASSERT_EQ(std::string(t.raw(0)), v.first) << "record " << r;
      ASSERT_EQ(static_cast<long>(t.getNumber(1)), v.second) << "record " << r;
    }
    if (!indexed) continue;
    t.openIndex(dir.path("n.ntx"), numberKey());
    IndexCheck c = t.checkIndex(1);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, model.size());
  }
}

namespace {

constexpr size_t kReadAheadBytes = 16 * 4096;  // the most one record read brings in

std::string recordText(const char* prefix, uint32_t n, size_t len) {
  std::string s = dbftest::numbered(prefix, n);
  s.resize(len, '.');
  return s;
}

}  // namespace

// One cache writing behind far more than the budget while another reads a file four times the
// budget: the reader's clean blocks go (its own, as nobody else has any), the dirty ones stay
// and read back, and once written they go like any other.
TEST(Cache, DirtyBlocksStayWhileCleanOnesGoAndGoOnceWritten) {
  const size_t limit = size_t(64) << 10;
  const uint16_t len = 50;
  const uint32_t readerRecords = 6000, writerRecords = 4000;  // 300 KB and 200 KB
  Budget budget(limit);
  dbftest::TempDir dir;
  File rf = File::create(dir.path("r.dat"));
  {
    std::string all;
    for (uint32_t n = 1; n <= readerRecords; ++n) all += recordText("R", n, len);
    rf.writeAt(all.data(), all.size(), 0);
  }
  File wf = File::create(dir.path("w.dat"));
  RecordCache reader(rf, 0, len), writer(wf, 0, len);
  std::mt19937 rng(11);
  char buf[len];
  auto readSome = [&](int count) {
    for (int k = 0; k < count; ++k) {
      // Runs in file order from random places, as walks and seeks mix.
      uint32_t n = 1 + static_cast<uint32_t>(rng() % readerRecords);
      for (uint32_t m = n; m < n + 40 && m <= readerRecords; ++m) {
        reader.read(m, readerRecords, buf);
        ASSERT_EQ(std::string(buf, len), recordText("R", m, len)) << "record " << m;
        size_t room = limit > writer.cachedBytes() ? limit - writer.cachedBytes() : 0;
        ASSERT_LE(reader.cachedBytes(), room + kReadAheadBytes) << "record " << m;
      }
    }
  };
  for (uint32_t n = 1; n <= writerRecords; ++n) {
    std::string r = recordText("W", n, len);
    writer.store(n, r.data(), true);
    if (n % 50 == 0) readSome(2);
    if (HasFatalFailure()) return;
  }
  ASSERT_TRUE(writer.dirty());
  EXPECT_GE(writer.cachedBytes(), size_t(writerRecords) * len);
  for (uint32_t n = 1; n <= writerRecords; ++n) {
    writer.read(n, writerRecords, buf);
    ASSERT_EQ(std::string(buf, len), recordText("W", n, len)) << "record " << n;
  }
  writer.flush(writerRecords);
  std::string bytes = dbftest::readFile(dir.path("w.dat"));
  ASSERT_EQ(bytes.size(), size_t(writerRecords) * len + 1);
  for (uint32_t n = 1; n <= writerRecords; ++n)
    ASSERT_EQ(bytes.substr(size_t(n - 1) * len, len), recordText("W", n, len)) << "record " << n;
  // Written, the writer's blocks are clean: the reader's next reads push them out.
  readSome(20);
  EXPECT_LE(reader.cachedBytes() + writer.cachedBytes(), limit + kReadAheadBytes);
}

// An indexed table built and walked under a budget a fraction of its index and records, beside
// another table holding all its appended records unwritten: every record and key reads back
// right, and the index never holds more than the budget and what one step brings in.
TEST(Cache, IndexUnderASmallBudgetBesideADirtyTableKeepsTheBoundAndItsData) {
  const size_t limit = size_t(32) << 10;
  const size_t stepSlack = 48 * Index::kPageSize;  // a read ahead and one update's path and splits
  Budget budget(limit);
  dbftest::TempDir dir;
  std::string path = dir.path("i.dbf"), other = dir.path("d.dbf");
  Table::create(path, {charField("code", 40), numField("n", 8)});
  Table::create(other, {charField("code", 60)});
  Table dirty(other, {false, false});
  Table t(path, {false, false});
  t.createIndex(dir.path("n.ntx"), numberIndex(), numberKey());
  std::mt19937 rng(5);
  std::map<uint32_t, long> model;
  auto bounded = [&] { return t.index(1).cachedBytes() <= limit + stepSlack; };
  for (uint32_t n = 1; n <= 5000; ++n) {
    ASSERT_TRUE(dirty.appendBlank());
    dirty.putString(0, dbftest::numbered("D", n));
    ASSERT_TRUE(t.appendBlank());
    long v = static_cast<long>(rng() % 1000000);
    t.putString(0, dbftest::numbered("A", n));
    t.putNumber(1, static_cast<double>(v));
    model[n] = v;
    ASSERT_TRUE(bounded()) << "append " << n << ": " << t.index(1).cachedBytes();
  }
  t.setOrder(1);
  t.goTop();
  long last = -1;
  size_t seen = 0;
  for (; !t.eof(); t.skip(1), ++seen) {
    long v = static_cast<long>(t.getNumber(1));
    ASSERT_LE(last, v);
    ASSERT_EQ(v, model[t.recno()]) << "record " << t.recno();
    ASSERT_EQ(t.getString(0), dbftest::numbered("A", t.recno()) + std::string(40 - dbftest::numbered("A", t.recno()).size(), ' '));
    ASSERT_TRUE(bounded()) << "walk at " << seen << ": " << t.index(1).cachedBytes();
    last = v;
  }
  EXPECT_EQ(seen, model.size());
  for (int k = 0; k < 500; ++k) {
    uint32_t r = 1 + static_cast<uint32_t>(rng() % model.size());
    ASSERT_TRUE(t.seek(numericKey(static_cast<double>(model[r]), 8, 0)));
    ASSERT_EQ(static_cast<long>(t.getNumber(1)), model[r]);
    ASSERT_TRUE(bounded());
  }
  dirty.setOrder(0);
  for (uint32_t n = 1; n <= 5000; ++n) {
    dirty.goTo(n);
    std::string want = dbftest::numbered("D", n);
    ASSERT_EQ(dirty.getString(0), want + std::string(60 - want.size(), ' ')) << "record " << n;
  }
  dirty.close();
  t.close();
  Table d(other, {true, true});
  ASSERT_EQ(d.lastRec(), 5000u);
  for (uint32_t n = 1; n <= 5000; n += 7) {
    d.goTo(n);
    ASSERT_EQ(d.getString(0).substr(0, dbftest::numbered("D", n).size()), dbftest::numbered("D", n));
  }
  Table c(path, {true, true});
  c.openIndex(dir.path("n.ntx"), numberKey());
  IndexCheck check = c.checkIndex(1);
  EXPECT_TRUE(check.ok) << check.problem;
  EXPECT_EQ(check.entries, model.size());
}
