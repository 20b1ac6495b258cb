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
