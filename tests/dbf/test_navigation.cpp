// Movement through natural and indexed orders with the deleted setting and a filter.
#include <gtest/gtest.h>

#include "dbf/fields.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

// MovesLikeXbase turns each value into one Table call; arg counts only for Skip (a signed
// distance) and GoTo (a record number).
enum class Op { Top, Bottom, Skip, GoTo };

constexpr uint32_t kEnd = 7;  // lastrec + 1 of the fixture

// End of file is not stored: the test derives it from recno == kEnd. Leaving out bof means false,
// so {kEnd, true} stands for both ends at once.
struct Expect {
  uint32_t recno;
  bool bof = false;
};

// SetUp gives record i the id i, so natural order and the ascending index visit the same records
// and two expectations cover all three parameter values.
struct Step {
  Op op;
  int64_t arg;
  Expect natural;     // also the ascending index on ID
  Expect descending;  // the descending index on ID
};

// Records 1..6; record 2 is deleted (hidden), record 4 fails the filter.
class Navigation : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string p = dir.path("n.dbf");
    Table::create(p, {numField("id", 3), charField("name", 4)});
    t = std::make_unique<Table>(p, OpenOptions{false, false});
    for (int i = 1; i <= 6; ++i) {
      ASSERT_TRUE(t->appendBlank());
      t->putNumber(0, i);
      t->putString(1, i == 4 ? "HIDE" : "SHOW");
      if (i == 2) t->deleteRecord();
    }
    // The key width of 3 has to agree in three places: the id field, numericKey and keySize.
    KeyFunction id = [](Table& tb) { return numericKey(tb.getNumber(0), 3, 0); };
    IndexInfo asc;
    asc.keyExpr = "ID";
    asc.keySize = 3;
    IndexInfo desc = asc;
    desc.descending = true;
    // Creation order fixes the order numbers: asc becomes 1 and desc 2, with 0 for natural order.
    // The test parameter is passed to setOrder unchanged, so swapping these two lines would swap
    // the expectations.
    t->createIndex(dir.path("asc.ntx"), asc, id);
    t->createIndex(dir.path("desc.ntx"), desc, id);
    t->setOrder(static_cast<size_t>(GetParam()));
    t->setDeletedHidden(true);
    // The filter captures a plain pointer, since a copyable lambda cannot hold the unique_ptr. The
    // table it points to must stay the one the filter is set on.
    Table* tp = t.get();
    t->setFilter([tp] { return tp->raw(1) != "HIDE"; });
  }

  dbftest::TempDir dir;
  std::unique_ptr<Table> t;
};

}  // namespace

// The steps form one walk, each starting where the one before ended, so they cannot be reordered
// or removed singly. Visible records are 1, 3, 5, 6: skipping 2 from record 3 passes 5 and lands
// on 6, while descending it goes from 5 past 3 to 1.
TEST_P(Navigation, MovesLikeXbase) {
  const Step steps[] = {
      {Op::Top, 0, {1}, {6}},
      {Op::Skip, 1, {3}, {5}},
      {Op::Skip, 2, {6}, {1}},
      {Op::Skip, 1, {kEnd}, {kEnd}},
      {Op::Skip, 1, {kEnd}, {kEnd}},
      {Op::Skip, -1, {6}, {1}},
      {Op::Skip, -3, {1}, {6}},
      {Op::Skip, -1, {1, true}, {6, true}},
      {Op::Skip, 1, {3}, {5}},
      {Op::Bottom, 0, {6}, {1}},
      {Op::GoTo, 2, {2}, {2}},  // go to ignores the filter and the deleted setting
      {Op::Skip, 1, {3}, {1}},
      {Op::GoTo, 4, {4}, {4}},
      {Op::Skip, -1, {3}, {5}},
      {Op::GoTo, 0, {kEnd, true}, {kEnd, true}},
      {Op::Skip, -1, {6}, {1}},
      {Op::Skip, 0, {6}, {1}},
      {Op::Skip, -10, {1, true}, {6, true}},
      {Op::Skip, 10, {kEnd}, {kEnd}},
  };
  bool desc = GetParam() == 2;
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(dbftest::numbered("step ", ++i));
    switch (s.op) {
      case Op::Top:
        t->goTop();
        break;
      case Op::Bottom:
        t->goBottom();
        break;
      case Op::Skip:
        t->skip(s.arg);
        break;
      case Op::GoTo:
        t->goTo(static_cast<uint32_t>(s.arg));
        break;
    }
    const Expect& e = desc ? s.descending : s.natural;
    EXPECT_EQ(t->recno(), e.recno);
    EXPECT_EQ(t->eof(), e.recno == kEnd);
    EXPECT_EQ(t->bof(), e.bof);
    // No seek or locate has run, so no plain movement may set found.
    EXPECT_FALSE(t->found());
    if (e.recno == kEnd) {
      EXPECT_EQ(t->raw(1), "    ") << "the end position has a blank buffer";
    } else {
      EXPECT_EQ(t->getNumber(0), e.recno);
    }
  }
}

// The new filter replaces the fixture's and rejects every record. goTo ignores filters, so each
// move starts from the real record 3 and has to run off to the end position, even when moving
// backwards.
TEST_P(Navigation, NothingVisibleIsBothEnds) {
  t->setFilter([] { return false; });
  // The unary plus turns each lambda into a plain function pointer; without it every lambda has
  // its own type and the braced list has no common element type.
  for (auto move : {+[](Table& x) { x.goTop(); }, +[](Table& x) { x.goBottom(); }, +[](Table& x) { x.skip(-1); },
                    +[](Table& x) { x.skip(1); }}) {
    t->goTo(3);
    move(*t);
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->recno(), kEnd);
  }
  t->goTop();
  EXPECT_TRUE(t->bof());
  EXPECT_FALSE(t->locate([] { return true; }));
  EXPECT_TRUE(t->eof());
}

// Shows that locate obeys order, filter and deleted setting, and that continueLocate resumes after
// the last match with the same condition.
TEST_P(Navigation, LocateAndContinueScanInOrder) {
  Table* tp = t.get();
  auto even = [tp] { return static_cast<int>(tp->getNumber(0)) % 2 == 0; };
  bool desc = GetParam() == 2;
  // Visible even records: 6 only (2 is deleted, 4 filtered).
  EXPECT_TRUE(t->locate(even));
  EXPECT_TRUE(t->found());
  EXPECT_EQ(t->recno(), 6u);
  EXPECT_FALSE(t->continueLocate());
  EXPECT_FALSE(t->found());
  if (!desc) {
    EXPECT_TRUE(t->eof());
  }
  // With nothing hidden the even records are 2, 4 and 6. Ascending finds 2 and then 4, descending
  // 6 and then 4, so the continued scan meets at 4 in every order.
  t->setDeletedHidden(false);
  t->clearFilter();
  ASSERT_TRUE(t->locate(even));
  EXPECT_EQ(t->recno(), desc ? 6u : 2u);
  ASSERT_TRUE(t->continueLocate());
  EXPECT_EQ(t->recno(), 4u);
  // A while condition stops the scan where it fails (descending: 5 comes before 3).
  EXPECT_EQ(t->locate([tp] { return tp->getNumber(0) == 5; }, [tp] { return tp->getNumber(0) != 3; }), desc);
  // locate restarts from the top, not from record 4. Ascending reads 1, 2 and stops on 3 without a
  // match; descending reads 6 and matches 5 before the while condition can fail.
  EXPECT_EQ(t->recno(), desc ? 5u : 3u);
}

// Supplies the last part of the test name, as in Orders/Navigation.MovesLikeXbase/Descending.
// GoogleTest needs these names to be unique and free of spaces.
std::string orderName(const ::testing::TestParamInfo<int>& info) {
  return info.param == 0 ? "Natural" : info.param == 1 ? "Ascending" : "Descending";
}
INSTANTIATE_TEST_SUITE_P(Orders, Navigation, ::testing::Values(0, 1, 2), orderName);

// Keys are A, A, A, B, C with records 1, 3 and 4 deleted, leaving 2 (A) and 5 (C) visible. First
// and last A are therefore both record 2, and a soft seek for B moves on to 5 with found still
// false.
TEST(Seek, SkipsHiddenRecordsAndReportsFound) {
  dbftest::TempDir dir;
  std::string p = dir.path("s.dbf");
  Table::create(p, {charField("k", 1)});
  Table t(p, {false, false});
  const char* keys[] = {"A", "A", "A", "B", "C"};
  for (const char* k : keys) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, k);
  }
  for (uint32_t r : {1u, 3u, 4u}) {
    t.goTo(r);
    t.deleteRecord();
  }
  // The new index becomes the current order, so the seeks below need no setOrder call.
  t.createIndex(dir.path("k.ntx"), IndexInfo{"K", 1, 0, false, false, "", ""}, dbftest::fieldKey("k"));
  t.setDeletedHidden(true);
  struct Case {
    const char* key;
    bool soft, last;
    bool found;
    uint32_t recno;  // 6: end
  } cases[] = {
      {"A", false, false, true, 2}, {"A", false, true, true, 2}, {"B", false, false, false, 6},
      {"B", true, false, false, 5}, {"B", true, true, false, 5}, {"C", false, true, true, 5},
      {"D", true, false, false, 6}, {"", false, false, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + (c.soft ? " soft" : "") + (c.last ? " last" : ""));
    EXPECT_EQ(t.seek(c.key, c.soft, c.last), c.found);
    EXPECT_EQ(t.found(), c.found);
    EXPECT_EQ(t.recno(), c.recno);
    EXPECT_EQ(t.eof(), c.recno == 6);
  }
  // The last case ended on a match, so found is true here before the skip; keep a hit at the end
  // of the table.
  t.skip();
  EXPECT_FALSE(t.found()) << "moving clears found";
  t.setOrder(0);
  EXPECT_THROW(t.seek("A"), Error);
}

// Of 50 records the 16 multiples of 3 are deleted, leaving 34. Since n is 100 - i, index order
// runs opposite to record order, so an index not rebuilt with the new record numbers would show.
TEST(Records, PackAndZapRebuildTheIndexes) {
  dbftest::TempDir dir;
  std::string p = dir.path("p.dbf");
  Table::create(p, {numField("n", 4), memoField("m")});
  Table t(p, {false, false});
  for (int i = 1; i <= 50; ++i) {
    ASSERT_TRUE(t.appendBlank());
    t.putNumber(0, 100 - i);
    t.putMemo(1, dbftest::numbered("memo ", i));
    if (i % 3 == 0) t.deleteRecord();
  }
  IndexInfo info;
  info.keyExpr = "N";
  info.keySize = 4;
  t.createIndex(dir.path("n.ntx"), info, [](Table& x) { return numericKey(x.getNumber(0), 4, 0); });
  t.pack();
  EXPECT_EQ(t.lastRec(), 34u);
  // The extra byte is the end-of-file mark after the last record.
  EXPECT_EQ(dbftest::readFile(p).size(), t.headerLength() + 34u * t.recordLength() + 1);
  t.setOrder(0);
  int expect = 1;
  // Packing keeps the record order, so expect steps over the multiples of 3: the third record left
  // is the former record 4, with n = 96 and "memo 4".
  for (t.goTop(); !t.eof(); t.skip()) {
    while (expect % 3 == 0) ++expect;
    EXPECT_EQ(t.getNumber(0), 100 - expect);
    EXPECT_EQ(t.getMemo(1), dbftest::numbered("memo ", expect));
    EXPECT_FALSE(t.deleted());
    ++expect;
  }
  t.setOrder(1);
  IndexCheck c = t.checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
  EXPECT_EQ(c.entries, 34u);
  t.goTop();
  EXPECT_EQ(t.getNumber(0), 50);  // record 50 had n = 50, the smallest left
  t.zap();
  EXPECT_EQ(t.lastRec(), 0u);
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.checkIndex(1).entries, 0u);
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(1, "after zap");
  // Block 1 again, although 50 texts were stored before: zap empties the memo file as well.
  EXPECT_EQ(t.raw(1), "         1");

  Table::create(dir.path("s.dbf"), {numField("n", 4)});
  Table shared(dir.path("s.dbf"), {true, false});
  // Both operations need exclusive use, so on a table opened shared each must throw instead of
  // touching the file.
  for (auto op : {&Table::pack, &Table::zap}) {
    try {
      (shared.*op)();
      ADD_FAILURE();
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Shared);
    }
  }
}
