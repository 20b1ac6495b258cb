// Damaged files give an error naming the file, never a crash or a wrong answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dbf/file.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

struct Files {
  std::string dbf, dbt, ntx;
};

// Twenty records with memos and an index of 8 keys a page (a root over leaves).
Files makeFiles(const dbftest::TempDir& dir) {
  Files f{dir.path("c.dbf"), dir.path("c.dbt"), dir.path("c.ntx")};
  Table::create(f.dbf, {charField("code", 100), memoField("note")});
  Table t(f.dbf, {false, false});
  // Record i + 1 gets code K(100 + i), so record 5 holds K104. The codes are equally long, so key
  // order is also record order, which the damage cases rely on.
  for (int i = 0; i < 20; ++i) {
    // gtest's ASSERT macros need a function returning void, so a failed append is thrown instead.
    if (!t.appendBlank()) throw std::runtime_error("append failed");
    std::string code = "K";
    code += std::to_string(100 + i);
    t.putString(0, code);
    t.putMemo(1, dbftest::numbered("note ", i));
  }
  IndexInfo info;
  info.keyExpr = "CODE";
  info.keySize = 100;
  // Built after the appends, from the finished table. Both files are closed when t goes out of
  // scope, so the damage is done to complete files.
  t.createIndex(f.ntx, info, dbftest::fieldKey("code"));
  return f;
}

// Overwrites bytes in place. With an offset inside the file, its length and the bytes around the
// patch stay as they were, so each case damages one thing.
void patch(const std::string& path, uint64_t offset, const std::string& bytes) {
  File f = File::open(path, false);
  f.writeAt(bytes.data(), bytes.size(), offset);
}

// Low byte first, as the files store numbers: 60000 is 0xEA60 and becomes the bytes 60 EA.
std::string le16(uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(uint32_t v) { return le16(static_cast<uint16_t>(v)) + le16(static_cast<uint16_t>(v >> 16)); }

// Bytes 4 to 7 of the index header hold the root page's position as a byte offset, so it can be
// added to the buffer directly.
uint32_t rootOf(const std::string& ntx) { return getLE32(dbftest::readFile(ntx).data() + 4); }

// Changes the record number of the root page's first entry.
void patchRootRecno(const Files& f, uint32_t recno) {
  std::string b = dbftest::readFile(f.ntx);
  uint32_t root = rootOf(f.ntx);
  // A page begins with a 2-byte key count, then 2-byte slots giving each entry's offset within the
  // page. An entry is a 4-byte child page offset, a 4-byte record number and the key, hence + 4
  // here and + 8 where keys are patched.
  uint16_t slot = getLE16(b.data() + root + 2);
  patch(f.ntx, root + slot + 4, le32(recno));
}

enum class Target { Dbf, Dbt, Ntx };

// One kind of damage and the error it must raise. With a null use, opening the files has to fail
// by itself; otherwise use must trigger the error.
struct Case {
  const char* name;
  Target file;  // the file the error must name
  std::function<void(const Files&)> damage;
  // What meets the damage: opening alone, or a use of the open table.
  std::function<void(Table&)> use;
  ErrorCode code = ErrorCode::Corrupt;
};

void openIndexed(Table& t, const Files& f) { t.openIndex(f.ntx, dbftest::fieldKey("code")); }

}  // namespace

// The table's offsets follow from two fields: the header takes 32 * 3 + 2 = 98 bytes and a record
// 1 + 100 + 10 = 111, the first byte being the deleted flag. Record 1's memo pointer therefore
// starts at 98 + 1 + 100 = 199. Index pages are 1024 bytes, so a root at 99 * 1024 is aligned but
// past the end, while 1500 is off a page boundary.
TEST(Corruption, DamagedFilesRaiseErrorsNamingTheFile) {
  const Case cases[] = {
      {"dbf shorter than a header", Target::Dbf, [](const Files& f) { std::filesystem::resize_file(f.dbf, 20); },
       nullptr},
      {"header length beyond the file", Target::Dbf, [](const Files& f) { patch(f.dbf, 8, le16(60000)); }, nullptr},
      {"header length below one field", Target::Dbf, [](const Files& f) { patch(f.dbf, 8, le16(40)); }, nullptr},
      {"header length cutting the descriptors", Target::Dbf, [](const Files& f) { patch(f.dbf, 8, le16(65)); },
       nullptr},
      {"record count beyond the file", Target::Dbf, [](const Files& f) { patch(f.dbf, 4, le32(1000)); }, nullptr},
      {"record length not the fields' sum", Target::Dbf, [](const Files& f) { patch(f.dbf, 10, le16(50)); }, nullptr},
      {"unknown field type", Target::Dbf, [](const Files& f) { patch(f.dbf, 32 + 11, "X"); }, nullptr},
      {"not a dBASE III file", Target::Dbf, [](const Files& f) { patch(f.dbf, 0, std::string(1, '\0')); }, nullptr},
      {"truncated records", Target::Dbf,
       [](const Files& f) { std::filesystem::resize_file(f.dbf, 32 * 3 + 2 + 111 * 5); }, nullptr},
      {"memo pointer beyond the dbt", Target::Dbt,
       [](const Files& f) { patch(f.dbf, 32 * 3 + 2 + 1 + 100, "      9999"); },
       [](Table& t) {
         // The patched pointer belongs to record 1, and it is followed only when the memo is read.
         t.goTo(1);
         t.getMemo(1);
       }},
      {"memo pointer not a number", Target::Dbf,
       [](const Files& f) { patch(f.dbf, 32 * 3 + 2 + 1 + 100, "    12ab34"); },
       [](Table& t) {
         t.goTo(1);
         t.getMemo(1);
       }},
      {"dbt missing", Target::Dbt, [](const Files& f) { std::filesystem::remove(f.dbt); }, nullptr, ErrorCode::Open},
      {"dbt truncated to nothing", Target::Dbt, [](const Files& f) { std::filesystem::resize_file(f.dbt, 0); },
       nullptr},
      {"ntx bad signature", Target::Ntx, [](const Files& f) { patch(f.ntx, 0, le16(0x4242)); }, nullptr},
      {"ntx shorter than its header", Target::Ntx, [](const Files& f) { std::filesystem::resize_file(f.ntx, 500); },
       nullptr},
      {"ntx root outside the file", Target::Ntx, [](const Files& f) { patch(f.ntx, 4, le32(99 * 1024)); }, nullptr},
      {"ntx root not on a page boundary", Target::Ntx, [](const Files& f) { patch(f.ntx, 4, le32(1500)); }, nullptr},
      {"ntx item size not key size + 8", Target::Ntx, [](const Files& f) { patch(f.ntx, 12, le16(30)); }, nullptr},
      {"ntx keys per page too many", Target::Ntx, [](const Files& f) { patch(f.ntx, 18, le16(40)); }, nullptr},
      {"ntx page with too many keys", Target::Ntx, [](const Files& f) { patch(f.ntx, rootOf(f.ntx), le16(200)); },
       [](Table& t) { t.goTop(); }},
      {"ntx child page outside the file", Target::Ntx,
       [](const Files& f) {
         // Redirects the root's first child to an aligned offset past the end of the file. goTop
         // descends through that child, so it meets the damage at once.
         std::string b = dbftest::readFile(f.ntx);
         uint32_t root = rootOf(f.ntx);
         uint16_t slot = getLE16(b.data() + root + 2);
         patch(f.ntx, root + slot, le32(500 * 1024));
       },
       [](Table& t) { t.goTop(); }},
      {"ntx entry for a record that does not exist", Target::Ntx, [](const Files& f) { patchRootRecno(f, 777); },
       [](Table& t) {
         t.seek("K1");
         // 25 steps are more than the 20 entries, so the walk crosses the root's first entry
         // wherever it falls in key order.
         for (int i = 0; i < 25; ++i) t.skip();
       }},
      // A seek that misses where the keys it passed are out of order: the index is damaged,
      // the key not absent.
      {"ntx keys out of order in a leaf", Target::Ntx,
       [](const Files& f) {
         std::string b = dbftest::readFile(f.ntx);
         uint32_t root = rootOf(f.ntx);
         // The first child holds the lowest keys, so its first two entries are K100 and K101.
         // Swapping only the key bytes leaves the record numbers and child pointers in place.
         uint32_t leaf = getLE32(b.data() + root + getLE16(b.data() + root + 2));  // the first child
         uint16_t s0 = getLE16(b.data() + leaf + 2), s1 = getLE16(b.data() + leaf + 4);
         std::string k0 = b.substr(leaf + s0 + 8, 100), k1 = b.substr(leaf + s1 + 8, 100);
         patch(f.ntx, leaf + s0 + 8, k1);
         patch(f.ntx, leaf + s1 + 8, k0);
       },
       [](Table& t) { t.seek("K100"); }},
      {"ntx entry for record 0", Target::Ntx, [](const Files& f) { patchRootRecno(f, 0); },
       [](Table& t) {
         // The same crossing made backwards, from the last key down.
         t.goBottom();
         for (int i = 0; i < 25; ++i) t.skip(-1);
       }},
  };
  // Every case starts from a new directory and new files, so no damage carries over to the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dbftest::TempDir dir;
    Files f = makeFiles(dir);
    c.damage(f);
    // The file to blame is not always the patched one: a memo pointer past the end of the memo
    // file is written into the table, yet the error must name the memo file.
    std::string expected = c.file == Target::Dbf ? f.dbf : c.file == Target::Dbt ? f.dbt : f.ntx;
    try {
      Table t(f.dbf, {true, false});
      // Inside the try block, since the header cases must already fail while the index is being
      // opened.
      if (c.file == Target::Ntx) openIndexed(t, f);
      if (c.use) c.use(t);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_EQ(e.fileName(), expected) << e.what();
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

// checkIndex hands back its findings instead of throwing, so these cases look at the result and at
// the wording of the problem.
TEST(Corruption, IndexCheckReportsBrokenIndexes) {
  struct Damage {
    const char* name;
    std::function<void(const Files&)> damage;
    const char* problem;
  } cases[] = {
      {"key edited in a page",
       [](const Files& f) {
         // K100 with an x at byte 50 still sorts before K101. The order stays intact, and only a
         // comparison with the record's own key shows the edit.
         std::string b = dbftest::readFile(f.ntx);
         uint16_t slot = getLE16(b.data() + 1024 + 2);
         patch(f.ntx, 1024 + slot + 8 + 50, "x");  // first leaf, a trailing blank of the first key
       },
       "does not match"},
      {"record rewritten behind the index's back",
       [](const Files& f) { patch(f.dbf, 32 * 3 + 2 + 111 * 4 + 1, "ZZZZ"); }, "record 5"},
      {"child pointer into a loop",
       [](const Files& f) {
         // The root becomes its own first child, so a descent never reaches a leaf and has to be
         // stopped by its depth.
         std::string b = dbftest::readFile(f.ntx);
         uint32_t root = rootOf(f.ntx);
         uint16_t slot = getLE16(b.data() + root + 2);
         patch(f.ntx, root + slot, le32(root));
       },
       "too deep"},
      {"record appended without its key",
       [](const Files& f) {
         // The index is not opened here, so the append leaves it untouched: 21 records against 20
         // keys. The table closes at the end of the lambda, before the check opens it again.
         Table t(f.dbf, {false, false});
         ASSERT_TRUE(t.appendBlank());
         t.putString(0, "K999");
       },
       "record 21 is missing"},
  };
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.name);
    dbftest::TempDir dir;
    Files f = makeFiles(dir);
    d.damage(f);
    Table t(f.dbf, {true, true});
    openIndexed(t, f);
    IndexCheck c = t.checkIndex(1);
    EXPECT_FALSE(c.ok);
    // The problem names the index file even where the table was the file changed.
    EXPECT_NE(c.problem.find(f.ntx), std::string::npos) << c.problem;
    EXPECT_NE(c.problem.find(d.problem), std::string::npos) << c.problem;
  }
  // The undamaged files must pass, which shows that the failures above come from the damage and
  // not from makeFiles.
  dbftest::TempDir dir;
  Files f = makeFiles(dir);
  Table t(f.dbf, {true, true});
  openIndexed(t, f);
  IndexCheck c = t.checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
  EXPECT_EQ(c.entries, 20u);
}
