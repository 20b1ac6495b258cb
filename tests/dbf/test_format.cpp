// Byte layouts of tables and indexes, and round trips through close and reopen.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>

#include "dbf/file.h"
#include "dbf/ntx.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;
using dbftest::readFile;
using dbftest::TempDir;

namespace {

// The tests address these fields by position, 0 to 4. With one byte for the deletion flag and
// fixed widths for date, logical and memo, a record takes 1 + 10 + 8 + 8 + 1 + 10 = 38 bytes.
Structure sampleStructure() {
  return {charField("name", 10), numField("qty", 8, 2), dateField("day"), logicalField("ok"), memoField("note")};
}

// The header keeps the year as one byte counted from 1900, as tm_year does, while tm_mon starts at
// 0 and needs the 1: 31 January 2024 gives 124, 1, 31.
std::string todayBytes() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::string{static_cast<char>(tm.tm_year), static_cast<char>(tm.tm_mon + 1), static_cast<char>(tm.tm_mday)};
}

}  // namespace

TEST(Format, SmallTableBytesMatchTheDbaseLayout) {
  TempDir dir;
  std::string p = dir.path("t.dbf");
  Table::create(p, sampleStructure());
  {
    Table t(p, {false, false});
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, "ALPHA");
    t.putNumber(1, 12.5);
    t.putDate(2, "20240131");
    t.putLogical(3, true);
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, "BETA");
    t.putNumber(1, -3);
    t.putLogical(3, false);
    t.deleteRecord();
    t.close();
  }
  std::string b = readFile(p);
  // The header is 32 fixed bytes, 32 for each of five fields and two terminator bytes, 194 in all.
  // With two 38-byte records and the end mark the file must be 271 bytes.
  const size_t hdr = 32 + 5 * 32 + 2, rec = 1 + 10 + 8 + 8 + 1 + 10;
  ASSERT_EQ(b.size(), hdr + 2 * rec + 1);
  EXPECT_EQ(static_cast<uint8_t>(b[0]), 0x83);
  EXPECT_EQ(b.substr(1, 3), todayBytes());
  EXPECT_EQ(getLE32(b.data() + 4), 2u);
  EXPECT_EQ(getLE16(b.data() + 8), hdr);
  EXPECT_EQ(getLE16(b.data() + 10), rec);
  EXPECT_EQ(b.substr(12, 20), std::string(20, '\0'));
  // The numeric descriptor: name NUL-padded to 11 bytes, type, zeros, length, decimals, zeros.
  std::string qty = b.substr(64, 32);
  EXPECT_EQ(qty.substr(0, 11), std::string("QTY\0\0\0\0\0\0\0\0", 11));
  EXPECT_EQ(qty[11], 'N');
  EXPECT_EQ(qty.substr(12, 4), std::string(4, '\0'));
  EXPECT_EQ(qty[16], 8);
  EXPECT_EQ(qty[17], 2);
  EXPECT_EQ(qty.substr(18), std::string(14, '\0'));
  EXPECT_EQ(b[32 + 4 * 32 + 11], 'M');
  EXPECT_EQ(b[hdr - 2], '\x0D');
  EXPECT_EQ(b[hdr - 1], '\0');
  // Field by field: blank flag, name padded on the right, number right-aligned as "   12.50",
  // date, T, and ten blanks for the memo that was not written.
  EXPECT_EQ(b.substr(hdr, rec), std::string(" ALPHA        12.5020240131T          "));
  EXPECT_EQ(b.substr(hdr + rec, rec), std::string("*BETA         -3.00        F          "));
  EXPECT_EQ(b.back(), '\x1A');
}

// A character length above 255 borrows the decimals byte as its high half: 1000 is 0x03E8, so byte
// 16 holds E8 and byte 17 holds 03.
TEST(Format, LongCharacterFieldUsesTwoLengthBytes) {
  TempDir dir;
  std::string p = dir.path("long.dbf");
  Table::create(p, {charField("text", 1000), numField("n", 3)});
  std::string b = readFile(p);
  EXPECT_EQ(getLE16(b.data() + 32 + 16), 1000);
  EXPECT_EQ(getLE16(b.data() + 10), 1 + 1000 + 3);
  Table t(p, {false, false});
  EXPECT_EQ(t.field(0).length, 1000);
  ASSERT_TRUE(t.appendBlank());
  std::string text(999, 'x');
  text += 'y';
  t.putString(0, text);
  t.putNumber(1, 7);
  t.close();
  Table r(p, {true, true});
  EXPECT_EQ(r.getString(0), text);
  EXPECT_EQ(r.getNumber(1), 7);
}

TEST(Format, EveryFieldTypeSurvivesReopen) {
  TempDir dir;
  std::string p = dir.path("all.dbf");
  Table::create(p, sampleStructure());
  struct Row {
    const char* name;
    double qty;
    const char* day;
    bool ok;
    std::string note;
    bool deleted;
  };
  // The middle row has blank values and a deletion mark. The last one fills its fields: ten
  // characters of name, -9999.99 at exactly 8, a leap day, and a memo longer than one 512-byte
  // block.
  const Row rows[] = {
      {"ONE", 1.25, "19991231", true, "first memo", false},
      {"", 0, "", false, "", true},
      {"LAST_ONE__", -9999.99, "20000229", true, std::string(1500, 'm'), false},
  };
  {
    // There is no close() here: the table going out of scope has to write everything before the
    // reopen below.
    Table t(p, {false, false});
    for (const Row& r : rows) {
      ASSERT_TRUE(t.appendBlank());
      t.putString(0, r.name);
      t.putNumber(1, r.qty);
      t.putDate(2, r.day);
      t.putLogical(3, r.ok);
      t.putMemo(4, r.note);
      if (r.deleted) t.deleteRecord();
    }
  }
  Table t(p, {true, true});
  ASSERT_EQ(t.lastRec(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    const Row& r = rows[i];
    t.goTo(i + 1);
    SCOPED_TRACE(i + 1);
    std::string name = r.name;
    name.resize(10, ' ');
    EXPECT_EQ(t.getString(0), name);
    EXPECT_DOUBLE_EQ(t.getNumber(1), r.qty);
    EXPECT_EQ(t.getDate(2), r.day);
    EXPECT_EQ(t.getLogical(3), r.ok);
    EXPECT_EQ(t.getMemo(4), r.note);
    EXPECT_EQ(t.deleted(), r.deleted);
  }
}

TEST(Format, EmptyTableReopensWithItsStructure) {
  TempDir dir;
  std::string p = dir.path("empty.dbf");
  Table::create(p, {charField("code", 6), numField("price", 12, 4), logicalField("active")});
  Table t(p, {true, false});
  EXPECT_EQ(t.lastRec(), 0u);
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
  ASSERT_EQ(t.fieldCount(), 3u);
  EXPECT_EQ(t.field(1).name, "PRICE");
  EXPECT_EQ(t.field(1).type, FieldType::Numeric);
  EXPECT_EQ(t.field(1).length, 12);
  EXPECT_EQ(t.field(1).decimals, 4);
  // Lookup ignores case but needs the whole name: one letter more or fewer gives -1, as do the
  // empty name and one of 24 characters, longer than the 11-byte name slot.
  for (auto [name, index] : {std::pair{"Price", 1}, std::pair{"code", 0}, std::pair{"ACTIVE", 2},
                              std::pair{"pricex", -1}, std::pair{"pric", -1}, std::pair{"", -1},
                              std::pair{"activeactiveactiveactive", -1}})
    EXPECT_EQ(t.fieldIndex(name), index) << name;
  EXPECT_FALSE(t.hasMemo());
  EXPECT_EQ(readFile(p).back(), '\x1A');
}

TEST(Format, WritingUpdatesTheHeaderDate) {
  TempDir dir;
  std::string p = dir.path("d.dbf");
  Table::create(p, {charField("c", 2)});
  {
    Table t(p, {false, false});
    ASSERT_TRUE(t.appendBlank());
  }
  {
    File f = File::open(p, false);
    // Year byte 90 reads back as 1990. The date sits at offset 1, after the signature, and is
    // planted while no table has the file open.
    const char old[3] = {90, 1, 1};
    f.writeAt(old, 3, 1);
  }
  {
    Table t(p, {false, false});
    EXPECT_EQ(t.lastUpdate(), "19900101");
    t.goTo(1);  // reading alone leaves the date
  }
  EXPECT_EQ(readFile(p).substr(1, 3), std::string("\x5A\x01\x01", 3));
  {
    Table t(p, {false, false});
    t.goTo(1);
    t.putString(0, "x");
  }
  EXPECT_EQ(readFile(p).substr(1, 3), todayBytes());
}

TEST(Format, ReaderTrustsHeaderLengthAndKeepsCodePageMark) {
  // A header with two padding bytes after the terminator and a code-page mark at byte 29.
  TempDir dir;
  std::string p = dir.path("foreign.dbf");
  std::string h(32, '\0');
  h[0] = 0x03;
  h[1] = 120;
  h[2] = 5;
  h[3] = 6;
  putLE32(h.data() + 4, 1);
  // That is 67, one byte more than one field and the two terminator bytes of Table::create would
  // take. A reader that worked out the start of the records from the field count would be off by
  // one.
  putLE16(h.data() + 8, 32 + 32 + 3);
  putLE16(h.data() + 10, 1 + 4);
  h[29] = 0x65;
  std::string d(32, '\0');
  d.replace(0, 4, "CODE");
  d[11] = 'C';
  d[16] = 4;
  dbftest::writeFile(p, h + d + std::string("\x0D\0\0", 3) + " AB12" + "\x1A");
  {
    Table t(p, {false, false});
    ASSERT_EQ(t.lastRec(), 1u);
    EXPECT_EQ(t.getString(0), "AB12");
    t.putString(0, "ZZ");
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, "NEW");
  }
  std::string b = readFile(p);
  EXPECT_EQ(static_cast<uint8_t>(b[29]), 0x65);
  EXPECT_EQ(b.substr(67, 10), " ZZ   NEW ");
  EXPECT_EQ(getLE32(b.data() + 4), 2u);
}

TEST(Format, IndexHeaderAndPageMatchTheNtxLayout) {
  TempDir dir;
  std::string p = dir.path("t.dbf"), ip = dir.path("code.ntx");
  Table::create(p, {charField("code", 10)});
  Table t(p, {false, false});
  for (const char* c : {"BBB", "AAA", "CCC"}) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, c);
  }
  IndexInfo info;
  info.keyExpr = "UPPER(CODE)";
  info.keySize = 10;
  info.unique = true;
  info.forExpr = "!DELETED()";
  t.createIndex(ip, info, dbftest::fieldKey("code"));
  t.close();

  std::string b = readFile(ip);
  ASSERT_EQ(b.size(), 2048u);
  EXPECT_EQ(getLE16(b.data()), 7);  // a FOR condition is stored
  EXPECT_GT(getLE16(b.data() + 2), 0);
  EXPECT_EQ(getLE32(b.data() + 4), 1024u);
  EXPECT_EQ(getLE32(b.data() + 8), 0u);
  // An entry is a 4-byte child page, a 4-byte record number and the key: 8 + 10 = 18.
  EXPECT_EQ(getLE16(b.data() + 12), 18);
  EXPECT_EQ(getLE16(b.data() + 14), 10);
  EXPECT_EQ(getLE16(b.data() + 16), 0);
  EXPECT_EQ(getLE16(b.data() + 18), 50);  // (1022 / 20) - 1
  EXPECT_EQ(getLE16(b.data() + 20), 25);
  EXPECT_EQ(std::string(b.data() + 22), "UPPER(CODE)");
  EXPECT_EQ(b[278], 1);
  EXPECT_EQ(b[280], 0);
  EXPECT_EQ(std::string(b.data() + 282), "!DELETED()");
  EXPECT_EQ(std::string(b.data() + 538), "CODE");

  const char* pg = b.data() + 1024;
  ASSERT_EQ(getLE16(pg), 3);
  const char* expect[] = {"AAA       ", "BBB       ", "CCC       "};
  const uint32_t recs[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    uint16_t off = getLE16(pg + 2 + 2 * i);
    // The count word and 51 offsets, one more than the 50 keys for the rightmost child, take 104
    // bytes; an entry below that would overlap the table.
    EXPECT_GE(off, 2 + 2 * 51);
    EXPECT_EQ(getLE32(pg + off), 0u) << "leaf items have no child";
    EXPECT_EQ(getLE32(pg + off + 4), recs[i]);
    EXPECT_EQ(std::string(pg + off + 8, 10), expect[i]);
  }
}

TEST(Format, MaxKeysPerPageFollowsTheFormula) {
  struct Case {
    uint16_t keySize, maxKeys;
  } cases[] = {{10, 50}, {8, 54}, {1, 90}, {18, 34}, {100, 8}, {256, 2}, {250, 2}};
  // A key costs its size plus 8 for the entry and 2 for its offset. The 1022 bytes after the count
  // are divided by that, one is held back for the rightmost child, and the result is rounded down
  // to an even number: size 8 gives 56 - 1 = 55, so 54.
  for (const Case& c : cases) EXPECT_EQ(Index::maxKeysFor(c.keySize), c.maxKeys) << c.keySize;
}

TEST(Format, FreedIndexPagesFormAListThroughTheirFirstBytes) {
  TempDir dir;
  std::string p = dir.path("f.dbf"), ip = dir.path("f.ntx");
  Table::create(p, {charField("code", 100), logicalField("in")});
  Table t(p, {false, false});
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(t.appendBlank());
    t.putString(0, dbftest::numbered("K", 1000 + i));
    t.putLogical(1, true);
  }
  IndexInfo info;
  info.keyExpr = "CODE";
  info.keySize = 100;
  info.forExpr = "IN";
  // The condition is passed as code next to its text in forExpr; clearing the field later takes
  // the record out of the index.
  t.createIndex(ip, info, dbftest::fieldKey("code"), [](Table& x) { return x.getLogical(1); });
  for (uint32_t r = 1; r <= 60; ++r) {
    t.goTo(r);
    t.putLogical(1, false);
  }
  t.close();
  std::string b = readFile(ip);
  size_t pages = b.size() / 1024 - 1;
  // 60 keys at no more than 8 a page need at least 8 pages.
  ASSERT_GE(pages, 8u);
  uint32_t root = getLE32(b.data() + 4);
  EXPECT_EQ(getLE16(b.data() + root), 0) << "the root is an empty leaf";
  std::set<uint32_t> seen;
  // The header holds the first free page at offset 8, a free page holds the next one in its first
  // 4 bytes, and 0 ends the chain. The checks below stop a bad offset before it is read through.
  for (uint32_t off = getLE32(b.data() + 8); off != 0; off = getLE32(b.data() + off)) {
    ASSERT_EQ(off % 1024, 0u);
    ASSERT_LT(off, b.size());
    ASSERT_NE(off, root);
    ASSERT_TRUE(seen.insert(off).second) << "loop in the free list";
  }
  EXPECT_EQ(seen.size(), pages - 1) << "every page but the root is free";
}

TEST(Format, ForeignPagesAreReadThroughTheirOffsetTable) {
  // Another writer may keep items in any slot order; only the offset table gives the order.
  TempDir dir;
  std::string p = dir.path("o.dbf"), ip = dir.path("o.ntx");
  Table::create(p, {charField("k", 4)});
  {
    Table t(p, {false, false});
    for (const char* k : {"CCCC", "AAAA", "BBBB"}) {
      ASSERT_TRUE(t.appendBlank());
      t.putString(0, k);
    }
    IndexInfo info;
    info.keyExpr = "K";
    info.keySize = 4;
    t.createIndex(ip, info, dbftest::fieldKey("k"));
  }
  std::string b = readFile(ip);
  char* pg = b.data() + 1024;
  const int m = getLE16(b.data() + 18), item = 12;
  // With 4-byte keys m is 72, so entries start at 148 and 73 slots of 12 bytes end exactly at
  // 1024.
  const int base = 2 + 2 * (m + 1);
  // Items 0..2 and the rightmost-child item go into the slots from the end backwards.
  std::string items[4];
  for (int i = 0; i <= 3; ++i) items[i] = std::string(pg + getLE16(pg + 2 + 2 * i), item);
  std::memset(pg + 2, 0, 1022);
  for (int i = 0; i <= m; ++i) {
    int slot = m - i;
    // Entry 0 goes to slot 72 at byte 1012, entry 1 to byte 1000. Unused entries get their offsets
    // too, since an insert needs a slot to go to.
    putLE16(pg + 2 + 2 * i, static_cast<uint16_t>(base + slot * item));
    if (i <= 3) std::memcpy(pg + base + slot * item, items[i].data(), item);
  }
  dbftest::writeFile(ip, b);

  Table t(p, {false, false});
  t.openIndex(ip, dbftest::fieldKey("k"));
  auto order = [&] {
    std::string s;
    for (t.goTop(); !t.eof(); t.skip()) s += t.raw(0)[0];
    return s;
  };
  EXPECT_EQ(order(), "ABC");
  // ABBA belongs between AAAA and BBBB, so the insert must work on a page whose slots run
  // backwards without overwriting a used one.
  ASSERT_TRUE(t.appendBlank());
  t.putString(0, "ABBA");
  t.commit();
  EXPECT_EQ(order(), "AABC");
  EXPECT_TRUE(t.checkIndex(1).ok);
}
