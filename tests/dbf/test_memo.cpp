// DBT memo storage: block use when texts grow and shrink, header handling.
#include <gtest/gtest.h>

#include <filesystem>

#include "dbf/file.h"
#include "dbf/memo.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;
using dbftest::readFile;

namespace {
uint32_t blockOf(Table& t, size_t f) { return static_cast<uint32_t>(std::stoul(std::string(t.raw(f)))); }
}  // namespace

TEST(Memo, TextsGrowAndShrinkInTheirBlocksOrMove) {
  dbftest::TempDir dir;
  std::string p = dir.path("m.dbf");
  Table::create(p, {charField("id", 2), memoField("note")});
  std::string mp = Table::memoPathFor(p);
  EXPECT_EQ(mp, dir.path("m.dbt"));
  Table t(p, {false, false});
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(1, "short");
  EXPECT_EQ(blockOf(t, 1), 1u);
  EXPECT_EQ(t.raw(1), "         1");
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(1, std::string(600, 'b'));  // two blocks: 2 and 3
  EXPECT_EQ(blockOf(t, 1), 2u);

  struct Step {
    uint32_t rec;
    std::string text;
    uint32_t block;  // expected block after the write; 0: field blank
  } steps[] = {
      {1, std::string(510, 'a'), 1},   // 510 + terminator fills block 1 exactly
      {1, std::string(511, 'a'), 4},   // no longer fits: moves to the next free block
      {2, std::string(1000, 'c'), 2},  // still fits the two blocks it has
      {2, "tiny", 2},
      {2, std::string(1100, 'd'), 6},  // block 4..5 are taken by record 1's text
      {1, "", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text.size());
    t.goTo(s.rec);
    ASSERT_TRUE(t.lockRecord());
    t.putMemo(1, s.text);
    if (s.block == 0) {
      EXPECT_EQ(t.raw(1), "          ");
    } else {
      EXPECT_EQ(blockOf(t, 1), s.block);
    }
    EXPECT_EQ(t.getMemo(1), s.text);
  }
  t.close();
  std::string m = readFile(mp);
  EXPECT_EQ(getLE32(m.data()), 9u);  // next free after record 2's three blocks 6..8
  EXPECT_EQ(m.substr(6 * 512 + 1100, 2), "\x1A\x1A");
  Table r(p, {true, true});
  r.goTo(2);
  EXPECT_EQ(r.getMemo(1), std::string(1100, 'd'));
  r.goTo(1);
  EXPECT_EQ(r.getMemo(1), "");
}

TEST(Memo, UnknownHeaderBytesAreKept) {
  dbftest::TempDir dir;
  std::string p = dir.path("h.dbf");
  Table::create(p, {memoField("m")});
  std::string mp = Table::memoPathFor(p);
  {
    File f = File::open(mp, false);
    unsigned char mark[8] = {0x00, 0x02, 0, 0, 'X', 'Y', 'Z', 0};
    f.writeAt(mark, sizeof mark, 4);
  }
  {
    Table t(p, {false, false});
    ASSERT_TRUE(t.appendBlank());
    t.putMemo(0, "hello");
  }
  std::string m = readFile(mp);
  EXPECT_EQ(getLE32(m.data()), 2u);
  EXPECT_EQ(m.substr(4, 7), std::string("\x00\x02\x00\x00XYZ", 7));
  EXPECT_EQ(m.substr(512, 7), "hello\x1A\x1A");
}

TEST(Memo, StaleNextFreeBlockNeverOverwritesTexts) {
  // Another writer left the header's next free block behind the end of the file.
  dbftest::TempDir dir;
  std::string p = dir.path("s.dbf");
  Table::create(p, {memoField("m")});
  Table t(p, {false, false});
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(0, std::string(700, 'x'));
  {
    File f = File::open(Table::memoPathFor(p), false);
    unsigned char one[4] = {1, 0, 0, 0};
    f.writeAt(one, 4, 0);
  }
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(0, "second");
  EXPECT_EQ(blockOf(t, 0), 3u);
  t.goTo(1);
  EXPECT_EQ(t.getMemo(0), std::string(700, 'x'));
}

TEST(Memo, DamagedMemoFilesCostNoMoreThanTheirSize) {
  // A damaged header's next free block far past the end once made the writer leave a gap of a
  // terabyte, which every text without its end mark then ran through on each read and write.
  dbftest::TempDir dir;
  std::string p = dir.path("d.dbf");
  Table::create(p, {memoField("m")});
  std::string mp = Table::memoPathFor(p);
  {
    Table t(p, {false, false});
    ASSERT_TRUE(t.appendBlank());
    t.putMemo(0, "first");
  }
  auto damage = [&](uint64_t at, const std::string& bytes) {
    File f = File::open(mp, false);
    f.writeAt(bytes.data(), bytes.size(), at);
  };
  damage(0, "\xF0\xFF\xFF\x7F");
  damage(512, "no end mark");  // block 1 loses its terminator
  Table t(p, {true, false});
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(0, std::string(700, 's'));
  EXPECT_EQ(blockOf(t, 0), 2u);  // at the end of the file, not where the header points
  EXPECT_EQ(std::filesystem::file_size(mp), 4u * 512);
  EXPECT_EQ(getLE32(readFile(mp).data()), 4u);

  // Rewriting a text without its end mark reads no more than the new text's blocks.
  t.goTo(1);
  EXPECT_EQ(t.getMemo(0).substr(0, 11), "no end mark");  // it runs on into the next text
  ASSERT_TRUE(t.lockRecord());
  t.putMemo(0, "mended");
  EXPECT_EQ(blockOf(t, 0), 1u);
  EXPECT_EQ(t.getMemo(0), "mended");

  // A chain running into a long stretch without an end mark is an error past the text limit.
  ASSERT_TRUE(t.appendBlank());
  t.putMemo(0, "tail");
  EXPECT_EQ(blockOf(t, 0), 4u);
  damage(4 * 512 + 4, "  ");
  std::filesystem::resize_file(mp, 80u << 20);  // sparse
  try {
    t.getMemo(0);
    ADD_FAILURE() << "a runaway text was read";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), ErrorCode::Corrupt);
  }
  t.putMemo(0, "short");
  EXPECT_EQ(t.getMemo(0), "short");
  t.goTo(2);
  EXPECT_EQ(t.getMemo(0), std::string(700, 's'));
}
