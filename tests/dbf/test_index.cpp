// Index order, seeks and maintenance checked against a brute-force model on random data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>

#include "dbf/fields.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

struct Rec {
  std::string code;  // 4 characters
  double num;
  bool flag;
  // Last and defaulted, so Rec{code, num, flag} leaves it false. Model::entries does not look at
  // it: a deleted record keeps its place in every order.
  bool del = false;
};

enum class KeyKind { Code, Num };

struct OrderSpec {
  const char* file;
  KeyKind kind;
  uint16_t size;
  bool unique, descending, conditional;
};

// Key size 100 gives 8 keys a page, so a few thousand records make a deep tree with many
// splits and merges.
const OrderSpec kOrders[] = {
    {"code.ntx", KeyKind::Code, 4, false, false, false},  {"wide.ntx", KeyKind::Code, 100, false, true, false},
    {"uniq.ntx", KeyKind::Code, 4, true, false, false},   {"num.ntx", KeyKind::Num, 10, false, false, false},
    {"cond.ntx", KeyKind::Code, 100, false, false, true},
};

// Has to give the same ordering as the key functions in openOrders. Those hand over the
// 4-character field as it is, while charKey here fills it out to the key size; numeric keys use
// width 10 and 2 decimals in both.
std::string modelKey(const OrderSpec& s, const Rec& r) {
  return s.kind == KeyKind::Code ? charKey(r.code, s.size) : numericKey(r.num, 10, 2);
}

class Model {
 public:
  std::vector<Rec> recs;
  // Unique orders keep the first record that brought a key in, as xBase maintains them.
  std::vector<std::map<std::string, uint32_t>> uniq{std::size(kOrders)};

  // Removes a key only if record r holds it. With records 3 and 7 both "AB1 " and 3 in the order,
  // changing 7 leaves the entry alone; changing 3 drops it, and 7 does not step in until a
  // rebuild.
  void uniqueRemove(size_t o, const std::string& key, uint32_t r) {
    auto it = uniq[o].find(key);
    if (it != uniq[o].end() && it->second == r) uniq[o].erase(it);
  }
  void uniqueAdd(size_t o, const std::string& key, uint32_t r) { uniq[o].emplace(key, r); }
  // A build or reindex takes the lowest record for each key. That can differ from what updates
  // left behind, so the tests call this once the orders have been built or rebuilt.
  void rebuildUnique() {
    for (size_t o = 0; o < std::size(kOrders); ++o) {
      if (!kOrders[o].unique) continue;
      uniq[o].clear();
      for (uint32_t r = 1; r <= recs.size(); ++r) uniqueAdd(o, modelKey(kOrders[o], recs[r - 1]), r);
    }
  }

  // Entries of an order in index order.
  std::vector<std::pair<std::string, uint32_t>> entries(size_t o) const {
    const OrderSpec& s = kOrders[o];
    std::vector<std::pair<std::string, uint32_t>> e;
    if (s.unique) {
      for (auto& [k, r] : uniq[o]) e.emplace_back(k, r);
    } else {
      for (uint32_t r = 1; r <= recs.size(); ++r)
        if (!s.conditional || recs[r - 1].flag) e.emplace_back(modelKey(s, recs[r - 1]), r);
    }
    // Descending turns the key comparison around but not the record numbers: equal keys stay in
    // ascending record order both ways.
    std::sort(e.begin(), e.end(), [&](const auto& a, const auto& b) {
      if (a.first != b.first) return s.descending ? a.first > b.first : a.first < b.first;
      return a.second < b.second;
    });
    return e;
  }
};

// Shared tables on a local file system keep their header fields in a mapping of the file;
// on a network file system they read and write them through the file.
enum class Mode { Exclusive, Shared, SharedThroughFile };

// Keeps one table with five orders and a model in step. append and change write to both;
// verifyOrder then compares walks, seeks and the tree check with what the model predicts.
// openOrders has to run before any verify, since it gives the table its orders.
class IndexModel : public ::testing::TestWithParam<Mode> {
 protected:
  void SetUp() override {
    // A static switch, so it is set before the table opens and put back in TearDown for the tests
    // that follow.
    File::allowHeadMapping(GetParam() != Mode::SharedThroughFile);
    path = dir.path("t.dbf");
    Table::create(path, {charField("code", 4), numField("num", 7, 2), logicalField("flag")});
    table = std::make_unique<Table>(path, options());
  }
  void TearDown() override {
    table.reset();
    File::allowHeadMapping(true);
  }
  OpenOptions options() const { return OpenOptions{GetParam() != Mode::Exclusive, false}; }

  // Orders are opened in the sequence of kOrders, so spec o becomes order o + 1. When reopening,
  // size, uniqueness and direction are not passed and have to come from the file; the key and
  // condition functions must be supplied again.
  void openOrders(bool create) {
    for (const OrderSpec& s : kOrders) {
      KeyFunction key = s.kind == KeyKind::Code
                            ? KeyFunction([](Table& t) { return std::string(t.raw(0)); })
                            : KeyFunction([](Table& t) { return numericKey(t.getNumber(1), 10, 2); });
      RecordCondition cond;
      if (s.conditional) cond = [](Table& t) { return t.getLogical(2); };
      if (create) {
        IndexInfo info;
        info.keyExpr = s.kind == KeyKind::Code ? "CODE" : "NUM";
        info.keySize = s.size;
        info.keyDecimals = s.kind == KeyKind::Num ? 2 : 0;
        info.unique = s.unique;
        info.descending = s.descending;
        if (s.conditional) info.forExpr = "FLAG";
        table->createIndex(dir.path(s.file), info, key, cond);
      } else {
        table->openIndex(dir.path(s.file), key, cond);
      }
    }
  }

  // Draws from 4 * 4 * 3 + 4 = 52 codes, so a few hundred records give long runs of equal keys.
  // One in five is a lone letter padded with blanks, which sorts ahead of the longer codes that
  // begin with it.
  Rec randomRec() {
    static const char* letters = "ABCD";
    Rec r;
    r.code = {letters[rng() % 4], letters[rng() % 4], static_cast<char>('0' + rng() % 3), ' '};
    if (rng() % 5 == 0) r.code = std::string(1, letters[rng() % 4]) + "   ";
    r.num = (static_cast<int>(rng() % 20001) - 10000) / 100.0;
    r.flag = rng() % 3 != 0;
    return r;
  }

  void write(const Rec& r) {
    table->putString(0, r.code);
    table->putNumber(1, r.num);
    table->putLogical(2, r.flag);
  }

  // The model gets the final key alone, so a blank key from appendBlank must not stay behind in an
  // order. In shared mode write relies on appendBlank leaving the new record writable, as no lock
  // is taken here.
  void append(const Rec& r) {
    ASSERT_TRUE(table->appendBlank());
    write(r);
    model.recs.push_back(r);
    uint32_t n = static_cast<uint32_t>(model.recs.size());
    for (size_t o = 0; o < std::size(kOrders); ++o)
      if (kOrders[o].unique) model.uniqueAdd(o, modelKey(kOrders[o], r), n);
  }

  // Changes record n in both table and model. The old keys are worked out from model.recs, so the
  // record there is replaced last.
  void change(uint32_t n, const Rec& r) {
    table->goTo(n);
    ASSERT_TRUE(table->lockRecord());
    write(r);
    for (size_t o = 0; o < std::size(kOrders); ++o) {
      if (!kOrders[o].unique) continue;
      std::string oldKey = modelKey(kOrders[o], model.recs[n - 1]), newKey = modelKey(kOrders[o], r);
      // Without this a record outside a unique order could slip in: if the holder of its key has
      // moved away, uniqueAdd would insert it although its key did not change.
      if (oldKey == newKey) continue;
      model.uniqueRemove(o, oldKey, n);
      model.uniqueAdd(o, newKey, n);
    }
    model.recs[n - 1] = Rec{r.code, r.num, r.flag, model.recs[n - 1].del};
    table->unlockAll();
  }

  void verifyOrder(size_t o) {
    SCOPED_TRACE(kOrders[o].file);
    auto expected = model.entries(o);
    table->setOrder(o + 1);
    std::vector<uint32_t> got;
    for (table->goTop(); !table->eof(); table->skip()) got.push_back(table->recno());
    std::vector<uint32_t> want;
    for (auto& e : expected) want.push_back(e.second);
    ASSERT_EQ(got, want);
    std::vector<uint32_t> back;
    for (table->goBottom(); !table->bof(); table->skip(-1)) back.push_back(table->recno());
    std::reverse(back.begin(), back.end());
    if (want.empty()) back.clear();  // bottom of an empty order is the end position
    ASSERT_EQ(back, want);

    IndexCheck c = table->checkIndex(o + 1);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, expected.size());

    bool desc = kOrders[o].descending;
    for (int i = 0; i < 25; ++i) {
      std::string prefix = randomRec().code.substr(0, 1 + rng() % 3);
      // Whole numbers from -100 to 100 in key form, cut to between 1 and 10 characters, so a seek
      // can stop in the middle of a number.
      if (kOrders[o].kind == KeyKind::Num)
        prefix = numericKey((static_cast<int>(rng() % 201) - 100), 10, 2).substr(0, 1 + rng() % 10);
      // Compares only as much of the key as the prefix covers. For a descending order the sign is
      // flipped, so a result of 0 or more means at or past the sought place: seeking "B", a key
      // starting with C gives a negative result and lies before it.
      auto cmp = [&](const std::string& k) {
        int c = k.compare(0, prefix.size(), prefix);
        return desc ? -c : c;
      };
      auto first = std::find_if(expected.begin(), expected.end(), [&](auto& e) { return cmp(e.first) >= 0; });
      bool hit = first != expected.end() && cmp(first->first) == 0;
      auto last = first;
      while (hit && last + 1 != expected.end() && cmp((last + 1)->first) == 0) ++last;
      // Mode 0 is an exact seek, 1 a soft one, 2 goes to the last match. A soft miss lands on the
      // next entry in order if there is one; the other misses end at eof, one past the last
      // record.
      for (int mode = 0; mode < 3; ++mode) {
        bool soft = mode == 1, seekLast = mode == 2;
        SCOPED_TRACE(prefix + dbftest::numbered(" mode ", mode));
        bool found = table->seek(prefix, soft, seekLast);
        EXPECT_EQ(found, hit);
        EXPECT_EQ(table->found(), hit);
        if (hit) {
          EXPECT_EQ(table->recno(), (seekLast ? last : first)->second);
        } else if (soft && first != expected.end()) {
          EXPECT_FALSE(table->eof());
          EXPECT_EQ(table->recno(), first->second);
        } else {
          EXPECT_TRUE(table->eof());
          EXPECT_EQ(table->recno(), table->lastRec() + 1);
        }
      }
    }
  }

  void verifyAll() {
    for (size_t o = 0; o < std::size(kOrders); ++o) verifyOrder(o);
  }

  dbftest::TempDir dir;
  std::string path;
  std::unique_ptr<Table> table;
  Model model;
  // The fixed seed makes a failing run repeatable; one more draw anywhere shifts all random data
  // after it.
  std::mt19937 rng{12345};
};

}  // namespace

TEST_P(IndexModel, RandomAppendsChangesAndDeletesKeepEveryOrderRight) {
  for (int i = 0; i < 300; ++i) append(randomRec());
  openOrders(true);  // built by sorting
  model.rebuildUnique();
  verifyAll();
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 600; ++i) {
      int op = static_cast<int>(rng() % 10);
      if (op < 4) {
        append(randomRec());
      } else if (op < 9) {
        Rec r = randomRec();
        uint32_t n = 1 + static_cast<uint32_t>(rng() % model.recs.size());
        // Often change only the flag, which takes the record in and out of the FOR order.
        if (rng() % 2) r = Rec{model.recs[n - 1].code, model.recs[n - 1].num, !model.recs[n - 1].flag};
        change(n, r);
      } else {
        uint32_t n = 1 + static_cast<uint32_t>(rng() % model.recs.size());
        table->goTo(n);
        ASSERT_TRUE(table->lockRecord());
        // Toggling the mark must leave all orders as they were, so only del changes in the model.
        if (table->deleted())
          table->recall();
        else
          table->deleteRecord();
        model.recs[n - 1].del = !model.recs[n - 1].del;
        table->unlockAll();
      }
    }
    verifyAll();
  }
  // Reopening reads the same trees back.
  table->close();
  table = std::make_unique<Table>(path, options());
  // No rebuildUnique follows: opening does not rebuild, so the unique order must still show the
  // records that updates left in it.
  openOrders(false);
  verifyAll();
}

TEST_P(IndexModel, EmptiedConditionalIndexReusesFreedPages) {
  for (int i = 0; i < 400; ++i) append(Rec{randomRec().code, 1, true});
  openOrders(true);
  model.rebuildUnique();
  // Take every record out of the FOR order and put it back, twice.
  auto size = [&] { return std::filesystem::file_size(dir.path("cond.ntx")); };
  uint64_t afterFirst = 0;
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t n = 1; n <= 400; ++n) change(n, Rec{model.recs[n - 1].code, 1, false});
    table->commit();
    verifyOrder(4);
    for (uint32_t n = 1; n <= 400; ++n) change(n, Rec{model.recs[n - 1].code, 1, true});
    table->commit();
    verifyOrder(4);
    if (pass == 0) afterFirst = size();
  }
  // 400 entries at no more than 8 a page fill at least 50 pages, so a pass that did not reuse
  // freed ones would go far past the 4 pages of slack.
  EXPECT_LE(size(), afterFirst + 4 * 1024) << "the second pass should reuse the freed pages";
}

TEST_P(IndexModel, SortedBuildAndInsertsGiveTheSameOrder) {
  openOrders(true);  // empty, filled by inserts
  for (int i = 0; i < 500; ++i) append(randomRec());
  // With appends alone the first record to bring a key in is also the lowest, so the model expects
  // the same order before and after the reindex.
  model.rebuildUnique();
  verifyAll();
  table->reindex();
  model.rebuildUnique();
  verifyAll();
}

INSTANTIATE_TEST_SUITE_P(Modes, IndexModel, ::testing::Values(Mode::Exclusive, Mode::Shared, Mode::SharedThroughFile),
                         [](const auto& info) {
                           return info.param == Mode::Exclusive ? "Exclusive"
                                  : info.param == Mode::Shared  ? "Shared"
                                                                : "SharedThroughFile";
                         });

// Where two files first differ, or "" when they are the same.
std::string firstDifference(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
  for (auto& [name, bytes] : a) {
    const std::string& other = b.at(name);
    // Stops at the end of the shorter file, so a difference in length shows as one iterator short
    // of its end: 5 bytes against 7 that begin alike report byte 5.
    auto at = std::mismatch(bytes.begin(), bytes.end(), other.begin(), other.end());
    if (at.first != bytes.end() || at.second != other.end())
      return name + " at byte " + std::to_string(at.first - bytes.begin());
  }
  return "";
}

// One history of appends, key changes and deletes leaves the same bytes in every file, whether
// the headers went in place, through the file, or behind an exclusive open.
TEST(Index, HeadersWrittenInPlaceMatchThoseWrittenThroughTheFile) {
  // Runs the whole history in a new directory under one mode and returns the bytes of its three
  // files. The inner scope closes the table before they are read.
  auto history = [](Mode mode) {
    File::allowHeadMapping(mode != Mode::SharedThroughFile);
    dbftest::TempDir dir;
    std::string p = dir.path("h.dbf");
    Table::create(p, {charField("code", 4), numField("num", 7, 2)});
    {
      Table t(p, {mode != Mode::Exclusive, false});
      IndexInfo info;
      info.keyExpr = "CODE";
      info.keySize = 100;  // 8 keys a page: splits, merges and freed pages
      t.createIndex(dir.path("code.ntx"), info, [](Table& x) { return std::string(x.raw(0)); });
      info.keyExpr = "NUM";
      info.keySize = 10;
      info.keyDecimals = 2;
      t.createIndex(dir.path("num.ntx"), info, [](Table& x) { return numericKey(x.getNumber(1), 10, 2); });
      // Seeded anew in each run, so that the three modes see the same operations and differ just
      // in how the files are opened and the headers written.
      std::mt19937 rng(7);
      for (int i = 0; i < 800; ++i) {
        if (i < 200 || rng() % 3 == 0) {
          EXPECT_TRUE(t.appendBlank());
        } else {
          t.goTo(1 + static_cast<uint32_t>(rng() % t.lastRec()));
          EXPECT_TRUE(t.lockRecord());
        }
        // 26 * 3 = 78 possible keys for 800 writes, so many entries differ only by record number.
        t.putString(0, std::string{char('A' + rng() % 26), char('A' + rng() % 3)});
        t.putNumber(1, double(rng() % 100000) / 100);
        t.unlockAll();
      }
    }
    std::map<std::string, std::string> files;
    for (const char* f : {"h.dbf", "code.ntx", "num.ntx"}) files[f] = dbftest::readFile(dir.path(f));
    File::allowHeadMapping(true);
    return files;
  };
  auto inPlace = history(Mode::Shared);
  EXPECT_EQ(firstDifference(history(Mode::SharedThroughFile), inPlace), "");
  EXPECT_EQ(firstDifference(history(Mode::Exclusive), inPlace), "");
}

TEST(Index, EqualKeysFollowRecordNumbersInBothDirections) {
  dbftest::TempDir dir;
  std::string p = dir.path("e.dbf");
  Table::create(p, {charField("k", 1)});
  Table t(p, {false, false});
  for (const char* k : {"B", "A", "B", "A", "B"}) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, k);
  }
  IndexInfo asc, desc;
  asc.keyExpr = desc.keyExpr = "K";
  asc.keySize = desc.keySize = 1;
  desc.descending = true;
  t.createIndex(dir.path("a.ntx"), asc, dbftest::fieldKey("k"));
  t.createIndex(dir.path("d.ntx"), desc, dbftest::fieldKey("k"));
  auto walk = [&](size_t order) {
    t.setOrder(order);
    std::vector<uint32_t> v;
    for (t.goTop(); !t.eof(); t.skip()) v.push_back(t.recno());
    return v;
  };
  // Records 1 to 5 hold B, A, B, A, B. Ascending gives the As 2, 4 and then the Bs 1, 3, 5;
  // descending swaps the groups but not the order inside them.
  EXPECT_EQ(walk(1), (std::vector<uint32_t>{2, 4, 1, 3, 5}));
  EXPECT_EQ(walk(2), (std::vector<uint32_t>{1, 3, 5, 2, 4}));
  t.setOrder(2);
  EXPECT_TRUE(t.seek("B", false, true));
  EXPECT_EQ(t.recno(), 5u);
  EXPECT_FALSE(t.seek("C"));
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.seek("AX"));  // longer than the key: cut to the key size
  EXPECT_EQ(t.recno(), 2u);
}

// A build sorts on the first bytes of each key before looking at the rest: keys alike in
// them, differing only further on or only in the record number, must still come in order.
TEST(Index, BuildOrdersKeysAlikeInTheirFirstBytes) {
  dbftest::TempDir dir;
  std::string p = dir.path("w.dbf");
  Table::create(p, {charField("k", 20)});
  Table t(p, {false, false});
  // Records 1 and 3 hold equal keys, as do 2 and 5. The \xFF key must sort as a byte above the
  // letters, not as a negative char; the empty one is 20 blanks and sorts lowest.
  const std::vector<std::string> keys = {"SAME-PREFIX-12/B", "SAME-PREFIX-12/A",  "SAME-PREFIX-12/B", "SAME-PREFIX-1",
                                         "SAME-PREFIX-12/A", "SAME-PREFIX-12",    "\xFFHIGH",         "",
                                         "SAME-PREFIX-13",   "SAME-PREFIX-12/A/Z"};
  for (const std::string& k : keys) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, k);
  }
  struct Case {
    bool descending, unique;
  };
  for (Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    SCOPED_TRACE(std::string(c.descending ? "descending" : "ascending") + (c.unique ? ", unique" : ""));
    std::vector<std::pair<std::string, uint32_t>> want;
    for (uint32_t r = 1; r <= keys.size(); ++r) want.emplace_back(charKey(keys[r - 1], 20), r);
    // Looks at keys alone: being stable, the sort leaves equal keys in record order, in both
    // directions.
    std::stable_sort(want.begin(), want.end(), [&](const auto& a, const auto& b) {
      return c.descending ? a.first > b.first : a.first < b.first;
    });
    if (c.unique)
      want.erase(std::unique(want.begin(), want.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                 want.end());
    IndexInfo info;
    info.keyExpr = "K";
    info.keySize = 20;
    info.descending = c.descending;
    info.unique = c.unique;
    t.closeIndexes();
    t.createIndex(dir.path("w.ntx"), info, dbftest::fieldKey("k"));
    std::vector<std::pair<std::string, uint32_t>> got;
    for (t.goTop(); !t.eof(); t.skip()) got.emplace_back(std::string(t.raw(0)), t.recno());
    EXPECT_EQ(got, want);
  }
}

TEST(Index, ChangingTheKeyMovesTheRecordInItsOrder) {
  dbftest::TempDir dir;
  std::string p = dir.path("m.dbf");
  Table::create(p, {charField("k", 2)});
  Table t(p, {false, false});
  for (const char* k : {"10", "20", "30", "40"}) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, k);
  }
  t.createIndex(dir.path("k.ntx"), IndexInfo{"K", 2, 0, false, false, "", ""}, dbftest::fieldKey("k"));
  ASSERT_TRUE(t.seek("20"));
  // The order becomes 10, 30, 35, 40, that is records 1, 3, 2, 4. A skip from the old place would
  // land on record 3.
  t.putString(0, "35");
  t.skip();  // from the record's new place, between "30" and "40"
  EXPECT_EQ(t.recno(), 4u);
  t.skip(-1);
  EXPECT_EQ(t.recno(), 2u);
  EXPECT_EQ(t.currentKey(), "35");
  t.skip(-1);
  EXPECT_EQ(t.recno(), 3u);
}

// Other programs read the files a build writes, so its bytes are pinned: the pages and the root
// of builds over one table, for each kind of order, must stay what the plain sort-and-fill build
// wrote. A faster build that changes the tree's shape, a page's slots or an entry's bytes fails.
TEST(Index, BuildWritesTheSameBytesAsBefore) {
  dbftest::TempDir dir;
  std::string p = dir.path("b.dbf");
  Table::create(p, {charField("a", 20), numField("n", 8, 2)});
  Table t(p, {false, false});
  uint32_t seed = 7;
  // A generator of its own in wrapping 32-bit arithmetic, returning 0 to 32767. The hashes below
  // depend on its exact sequence, so adding, dropping or moving a call changes the data and breaks
  // them.
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 2500; ++i) {
    ASSERT_TRUE(t.appendBlank());
    // Long shared prefixes, repeats, short and blank values.
    std::string a = next() % 3 ? "SHARED-PREFIX-" : "";
    // len is drawn once, 0 to 6. The prefix has 14 characters, so the longest value just fills the
    // 20-character field.
    for (unsigned k = 0, len = next() % 7; k < len; ++k) a += char('A' + next() % 5);
    t.putString(0, a);
    t.putNumber(1, (int(next() % 2001) - 1000) / 10.0);
  }
  auto text = [](size_t size) { return [size](Table& t) { return charKey(t.raw(0), size); }; };
  struct Case {
    const char* file;
    IndexInfo info;
    KeyFunction key;
    RecordCondition cond;
    uint64_t hash;
  };
  const Case cases[] = {
      {"short.ntx", {"LEFT(A,4)", 4, 0, false, false, "", ""}, text(4), {}, 6396345480727525727ull},
      {"wide.ntx", {"A", 20, 0, false, false, "", ""}, text(20), {}, 7917553558772798928ull},
      {"desc.ntx", {"A", 20, 0, false, true, "", ""}, text(20), {}, 3850888115026641964ull},
      {"uniq.ntx", {"A", 20, 0, true, false, "", ""}, text(20), {}, 17119191478076562587ull},
      {"num.ntx",
       {"N", 10, 2, false, false, "", ""},
       [](Table& t) { return numericKey(t.getNumber(1), 10, 2); },
       {},
       1217001026412136218ull},
      {"cond.ntx",
       {"A", 20, 0, false, false, "N > 0", ""},
       text(20),
       [](Table& t) { return t.getNumber(1) > 0; },
       10900608996264160999ull},
      {"deep.ntx", {"A", 100, 0, false, false, "", ""}, text(100), {}, 14733760387744223659ull},
  };
  auto check = [&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.file);
      std::string bytes = dbftest::readFile(dir.path(c.file));
      ASSERT_GT(bytes.size(), 1024u);
      // FNV-1a over the root's offset and every page after the header.
      uint64_t h = 1469598103934665603ull;
      // After byte 7 the index jumps to 1024, passing over the rest of the header. The cast keeps
      // bytes above 127 from being sign-extended, which would change the hash.
      for (size_t i = 4; i < bytes.size(); i = i == 7 ? 1024 : i + 1) h = (h ^ uint8_t(bytes[i])) * 1099511628211ull;
      EXPECT_EQ(h, c.hash) << "size " << bytes.size();
    }
  };
  for (const Case& c : cases) t.createIndex(dir.path(c.file), c.info, c.key, c.cond);
  t.closeIndexes();
  check();
  // A reindex builds them all again in one run.
  for (const Case& c : cases) t.openIndex(dir.path(c.file), c.key, c.cond);
  t.reindex();
  t.closeIndexes();
  check();
}
