// Tables other programs wrote: numbers in exponent notation, dBASE IV memo files, and the reason a
// table that cannot be read is refused with.
#include <gtest/gtest.h>

#include <cstring>

#include "dbf/file.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;
using dbftest::TempDir;

namespace {

struct Field {
  const char* name;
  char type;
  uint8_t length, decimals;
};

// A table as another program lays it out: the version byte, one descriptor a field, then the
// records (each given without its deleted flag).
std::string foreignTable(uint8_t version, const std::vector<Field>& fields, const std::vector<std::string>& records) {
  uint16_t recLen = 1;
  for (auto& f : fields) recLen = static_cast<uint16_t>(recLen + f.length);
  std::string h(32, '\0');
  h[0] = static_cast<char>(version);
  h[1] = 124;
  h[2] = 3;
  h[3] = 1;
  putLE32(h.data() + 4, static_cast<uint32_t>(records.size()));
  putLE16(h.data() + 8, static_cast<uint16_t>(32 + 32 * fields.size() + 1));
  putLE16(h.data() + 10, recLen);
  for (auto& f : fields) {
    std::string d(32, '\0');
    std::memcpy(d.data(), f.name, std::strlen(f.name));
    d[11] = f.type;
    d[16] = static_cast<char>(f.length);
    d[17] = static_cast<char>(f.decimals);
    h += d;
  }
  h += '\x0D';
  for (auto& r : records) {
    EXPECT_EQ(r.size() + 1, recLen) << r;
    h += " " + r;
  }
  return h + '\x1A';
}

// A dBASE IV memo file: the header block with the block size at bytes 20-21, then each text
// at its block behind FF FF 08 00 and its length, the 8 bytes included.
std::string dbase4Memo(uint16_t blockSize, const std::vector<std::pair<uint32_t, std::string>>& texts, size_t size) {
  std::string m(size, '\xEE');  // what lies between texts is never read
  std::memset(m.data(), 0, 24);
  putLE32(m.data(), static_cast<uint32_t>(size / blockSize));
  putLE16(m.data() + 20, blockSize);
  for (auto& [block, text] : texts) {
    char* p = m.data() + static_cast<size_t>(block) * blockSize;
    std::memcpy(p, "\xFF\xFF\x08\x00", 4);
    putLE32(p + 4, static_cast<uint32_t>(text.size() + 8));
    std::memcpy(p + 8, text.data(), text.size());
  }
  return m;
}

std::string memoPointer(uint32_t block) {
  std::string s = std::to_string(block);
  return std::string(10 - s.size(), ' ') + s;
}

}  // namespace

TEST(ForeignTables, NumbersInExponentNotationAreReadWhole) {
  struct Case {
    const char* text;
    uint8_t length, decimals;
    double value;
  } cases[] = {
      {"  5.15313219344e+04", 19, 11, 51531.3219344},  // as GIS programs write a value of 19,11
      {"1.33861297e+009", 15, 0, 1338612970},          // a value too wide for its field
      {"-2.5E-03", 8, 3, -0.0025},
      {"     1e5", 8, 0, 100000},
      {"  123.45", 8, 2, 123.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    std::string p = dir.path("gis.dbf");
    dbftest::writeFile(p, foreignTable(0x03, {{"AREA", 'N', c.length, c.decimals}}, {c.text}));
    Table t(p, {true, false});
    t.goTo(1);
    EXPECT_DOUBLE_EQ(t.getNumber(0), c.value);
  }
}

TEST(ForeignTables, DbaseFourMemoTextsAreReadAndWrittenBehindTheirBlockHeaders) {
  const std::string twelve = "twelve bytes", long_(1500, 'x');
  for (uint16_t blockSize : {uint16_t(512), uint16_t(1024)}) {
    SCOPED_TRACE(blockSize);
    TempDir dir;
    std::string p = dir.path("iv.dbf"), m = dir.path("iv.dbt");
    dbftest::writeFile(p, foreignTable(0x8B, {{"CODE", 'C', 2, 0}, {"NOTE", 'M', 10, 0}},
                                       {"A1" + memoPointer(1), "B2" + memoPointer(2), "C3" + memoPointer(0)}));
    // The file runs on well past the texts, as the one that came back whole did.
    dbftest::writeFile(m, dbase4Memo(blockSize, {{1, twelve}, {2, long_ + "\x1A\x1A"}}, 6u * blockSize));
    {
      Table t(p, {false, false});
      t.goTo(1);
      EXPECT_EQ(t.getMemo(1), twelve);
      t.goTo(2);
      EXPECT_EQ(t.getMemo(1), long_);  // a trailing end mark inside the length is not text
      // A shorter text stays in its blocks; a longer one and a new one go to the end.
      t.goTo(1);
      t.putMemo(1, "short");
      t.goTo(2);
      t.putMemo(1, long_ + long_);
      t.goTo(3);
      t.putMemo(1, "third");
    }
    std::string b = dbftest::readFile(m);
    const uint32_t third = getLE32(b.data());  // the header's next free block, after the last text
    {
      Table t(p, {true, false});
      t.goTo(1);
      EXPECT_EQ(t.getMemo(1), "short");
      EXPECT_EQ(t.getString(1), memoPointer(1));
      t.goTo(2);
      EXPECT_EQ(t.getMemo(1), long_ + long_);
      t.goTo(3);
      EXPECT_EQ(t.getMemo(1), "third");
      EXPECT_EQ(t.getString(1), memoPointer(third - 1));
    }
    const size_t at = size_t(third - 1) * blockSize;
    ASSERT_GE(b.size(), at + 13);
    EXPECT_EQ(b.substr(at, 4), std::string("\xFF\xFF\x08\x00", 4));
    EXPECT_EQ(getLE32(b.data() + at + 4), 13u);
    EXPECT_EQ(b.substr(at + 8, 5), "third");
    EXPECT_EQ(b.size() % blockSize, 0u);
  }
}

TEST(ForeignTables, RefusedTablesNameTheCheckThatFailedAndTheFile) {
  const std::vector<Field> plain = {{"CODE", 'C', 2, 0}, {"QTY", 'N', 6, 2}};
  const std::vector<Field> memo = {{"CODE", 'C', 2, 0}, {"NOTE", 'M', 10, 0}};
  struct Case {
    const char* name;
    std::string dbf;
    std::string dbt;      // none when empty
    bool readMemo;        // the refusal comes with the first text read
    const char* reason;   // in the error's text
    bool memoFile;        // the error names the memo file, not the table
  } cases[] = {
      {"version byte", foreignTable(0x30, plain, {"AB  1.00"}), "", false, "version byte 0x30", false},
      {"header length", [&] {
         std::string t = foreignTable(0x03, plain, {"AB  1.00"});
         putLE16(t.data() + 8, 40);
         return t;
       }(), "", false, "header length 40", false},
      {"field descriptor", foreignTable(0x03, {{"CODE", 'C', 2, 0}, {"QTY", 'N', 0, 0}}, {"AB"}), "", false,
       "field descriptor 2 has no name or a length of 0", false},
      {"decimals", foreignTable(0x03, {{"CODE", 'C', 2, 0}, {"QTY", 'N', 6, 20}}, {"AB  1.00"}), "", false,
       "field descriptor 2 (QTY) has 20 decimals", false},
      {"memo block size", foreignTable(0x8B, memo, {"AB" + memoPointer(1)}), dbase4Memo(700, {}, 1400), false,
       "block size 700", true},
      {"memo block header", foreignTable(0x8B, memo, {"AB" + memoPointer(1)}),
       [] {
         std::string m = dbase4Memo(512, {{1, "text"}}, 1024);
         m[512] = 'x';
         return m;
       }(),
       true, "memo block 1 has no dBASE IV block header", true},
      {"memo length", foreignTable(0x8B, memo, {"AB" + memoPointer(1)}),
       [] {
         std::string m = dbase4Memo(512, {{1, "text"}}, 1024);
         putLE32(m.data() + 512 + 4, 5000);
         return m;
       }(),
       true, "memo block 1 gives a length of 5000 bytes", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string p = dir.path("other.dbf"), m = dir.path("other.dbt");
    dbftest::writeFile(p, c.dbf);
    if (!c.dbt.empty()) dbftest::writeFile(m, c.dbt);
    try {
      Table t(p, {true, false});
      if (c.readMemo) {
        t.goTo(1);
        t.getMemo(1);
      }
      ADD_FAILURE() << "not refused";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::Corrupt) << e.what();
      EXPECT_EQ(e.fileName(), c.memoFile ? m : p) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}
