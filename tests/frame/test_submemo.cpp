/*
 * Checks a memo string that holds several named texts, through the C++ calls and through the
 * script functions of the runtime. The string itself is the only state: each put rewrites it in
 * place, and each get or directory read parses it again. The tests compare exact bytes where the
 * layout matters and round trips elsewhere. A put that would exceed the size limit returns false,
 * while a malformed memo ends the program with exit code 1.
 */
#include "frame/submemo.h"
#include "paths_fixture.h"

using frametest::expectExit;
using frametest::FrameRuntime;

namespace {

// The 10-byte head is followed by directory lines of 20 bytes: name in 8, start in 5, a field of 5
// that must be 0, then CR LF. The texts follow without separators. Starts count from 1, so with
// one entry the first text is at 10 + 20 + 1 = 31.
const std::string kHead = "ZSUBMEMO\r\n";

// Start position field of directory line i (0-based).
std::string startField(const std::string& memo, size_t i) { return memo.substr(10 + 20 * i + 8, 5); }

}  // namespace

TEST(SubMemo, ExactLayoutOfTwoEntries) {
  FrameRuntime f;
  std::string memo;
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", "x"));
  EXPECT_EQ(memo, kHead + "A          31    0\r\n" + "x");
  // A second directory line pushes every text 20 bytes on, so the start of A goes from 31 to 51.
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "PARAM", "yy"));
  EXPECT_EQ(memo, kHead + "A          51    0\r\n" + "PARAM      52    0\r\n" + "xyy");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "A"), "x");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "PARAM   "), "yy");
  // A name must match in full after padding; a prefix finds nothing and gives an empty string, not
  // an error.
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "PARA"), "");
  EXPECT_EQ(frame::getSubMemo(f.rt, "", "A"), "");
}

TEST(SubMemo, ReplaceMovesTheFollowingEntriesAndEmptyRemoves) {
  FrameRuntime f;
  std::string memo;
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", "x"));
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "B", "second"));
  EXPECT_EQ(startField(memo, 1), "   52");
  // The new text has 19 characters, so B now starts at 51 + 19 = 70.
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", "a longer first text"));
  EXPECT_EQ(startField(memo, 0), "   51");
  EXPECT_EQ(startField(memo, 1), "   70");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "A"), "a longer first text");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "B"), "second");

  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", ""));
  EXPECT_EQ(memo, kHead + "B          31    0\r\n" + "second");
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "NOTTHERE", ""));
  EXPECT_EQ(memo, kHead + "B          31    0\r\n" + "second");
  // Removing the last entry leaves an empty string, not a bare head.
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "B", ""));
  EXPECT_EQ(memo, "");
}

TEST(SubMemo, ManyEntriesRoundTrip) {
  FrameRuntime f;
  std::string memo;
  auto name = [](int i) { return "E" + std::to_string(i); };
  // The CR LF inside each text shows that texts are delimited by their starts, not by line ends.
  auto text = [](int i, char c) { return std::string(size_t(i * 37 % 500 + 1), c) + "\r\n#" + std::to_string(i); };
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(frame::putSubMemo(f.rt, memo, name(i), text(i, 'a')));
  // Other lengths for the odd entries force the starts of the entries behind them to move.
  for (int i = 1; i < 30; i += 2) ASSERT_TRUE(frame::putSubMemo(f.rt, memo, name(i), text(i * 7, 'b')));
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(frame::getSubMemo(f.rt, memo, name(i)), i % 2 ? text(i * 7, 'b') : text(i, 'a')) << i;
  auto entries = frame::readSubMemo(f.rt, memo);
  ASSERT_EQ(entries.size(), 30u);
  EXPECT_EQ(entries[3].name, "E3      ");
  for (int i = 29; i >= 0; --i) ASSERT_TRUE(frame::putSubMemo(f.rt, memo, name(i), ""));
  EXPECT_EQ(memo, "");
}

TEST(SubMemo, NamesArePaddedOrCutToEight) {
  FrameRuntime f;
  std::string memo;
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "ABCDEFGHIJ", "t"));
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "ABCDEFGH"), "t");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "ABCDEFGHXX"), "t");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "abcdefgh"), "");
}

TEST(SubMemo, OlderSinglePageForm) {
  FrameRuntime f;
  std::string legacy = "PgDescr:  A4 portret \r\n";
  legacy.resize(40, ' ');
  EXPECT_EQ(frame::getSubMemo(f.rt, legacy, "PgDescr:"), "A4 portret");
  EXPECT_EQ(frame::getSubMemo(f.rt, legacy, "A"), "");
  std::string memo = legacy;
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "X", "t"));
  // A write converts the old form: its first 8 characters become the name, and the trimmed text of
  // 10 characters puts X at 51 + 10 = 61.
  EXPECT_EQ(memo, kHead + "PgDescr:   51    0\r\n" + "X          61    0\r\n" + "A4 portret" + "t");
  // Only exactly 40 characters are the old form.
  for (size_t len : {39u, 41u}) {
    std::string other = "PgDescr: A4";
    other.resize(len, ' ');
    expectExit([&] { frame::getSubMemo(f.rt, other, "PgDescr:"); }, 1, "Submemo distrus");
  }
}

TEST(SubMemo, DamagedMemosEndTheProgram) {
  FrameRuntime f;
  const std::string damaged[] = {
      "plain text, not a sectioned memo",
      "XSUBMEMO\r\nA          31    0\r\nabc",
      "ZSUBMEMOA          31    0\r\nabc..",
      "ZSUBMEMO\r\nA          99    0\r\nabc",             // start past the end
      "ZSUBMEMO\r\nA          41    0\r\nabcdefghijklmn",  // not on a directory line
      "ZSUBMEMO\r\nA          31    1\r\nabc",             // checksum field
      "ZSUBMEMO\r\nA          3x    0\r\nabc",
      "ZSUBMEMO\r\nA          31    0XXabc",
      "ZSUBMEMO\r\nA    ",
      "ZSUBMEMO\r\nA          51    0\r\nB          40    0\r\nabc",  // second start before the texts
  };
  for (const std::string& m : damaged) {
    SCOPED_TRACE(testing::PrintToString(m));
    expectExit([&] { frame::getSubMemo(f.rt, m, "A"); }, 1, "Submemo distrus");
    std::string copy = m;
    expectExit([&] { frame::putSubMemo(f.rt, copy, "A", "new"); }, 1, "Submemo distrus");
    EXPECT_EQ(copy, m);
  }
  // Reading checks the entry read; writing reads every entry.
  std::string badSecond = kHead + "A          51    0\r\n" + "B          52    7\r\n" + "xy";
  // The text of A ends where B starts, 52 - 51 = 1 character, so the start of B is used although
  // its bad checksum field is not refused here.
  EXPECT_EQ(frame::getSubMemo(f.rt, badSecond, "A"), "x");
  expectExit([&] { frame::getSubMemo(f.rt, badSecond, "B"); }, 1, "Submemo distrus");
  expectExit([&] { frame::putSubMemo(f.rt, badSecond, "A", "z"); }, 1, "Submemo distrus");
}

TEST(SubMemo, SizeLimit) {
  FrameRuntime f;
  std::string memo;
  // One entry costs 30 bytes of head and directory, so this text fills the memo to exactly 99999,
  // the largest start five digits can hold.
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", std::string(99999 - 30, 'a')));
  EXPECT_EQ(memo.size(), 99999u);
  std::string before = memo;
  EXPECT_FALSE(frame::putSubMemo(f.rt, memo, "A", std::string(99999 - 29, 'a')));
  EXPECT_EQ(memo, before);
  EXPECT_FALSE(frame::putSubMemo(f.rt, memo, "B", "b"));  // the new line alone passes the limit
  EXPECT_EQ(memo, before);

  // Two entries cost 50 bytes; 99948 characters for A leave room for one of B, whose start is then
  // 50 + 99948 + 1 = 99999.
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "A", std::string(99999 - 50 - 1, 'a')));
  ASSERT_TRUE(frame::putSubMemo(f.rt, memo, "B", "b"));
  EXPECT_EQ(memo.size(), 99999u);
  EXPECT_EQ(startField(memo, 1), "99999");
  EXPECT_EQ(frame::getSubMemo(f.rt, memo, "B"), "b");
  before = memo;
  EXPECT_FALSE(frame::putSubMemo(f.rt, memo, "B", "bb"));
  EXPECT_EQ(memo, before);
}

TEST(SubMemo, ThroughRuntimeByReference) {
  FrameRuntime f;
  f.rt.declarePublic("M", xb::Value::string(""));
  EXPECT_TRUE(f.evalBool("Z_PUTSUBMEMO(@M, 'INIT', 'text')"));
  EXPECT_TRUE(f.evalBool("Z_PUTSUBMEMO(@M, 'RIND', 'linie')"));
  EXPECT_EQ(f.evalStr("Z_GETSUBMEMO(M, 'RIND')"), "linie");
  EXPECT_EQ(f.evalStr("Z_GETSUBMEMO(M, 'INIT')"), "text");
  std::string kept = f.rt.getVar("M").asString();
  EXPECT_TRUE(f.evalBool("Z_PUTSUBMEMO(M, 'INIT')"));  // not by reference: nothing to write back
  EXPECT_EQ(f.rt.getVar("M").asString(), kept);
  EXPECT_TRUE(f.evalBool("Z_PUTSUBMEMO(@M, 'INIT')"));  // a missing text removes
  EXPECT_EQ(f.evalStr("Z_GETSUBMEMO(M, 'INIT')"), "");
  f.rt.setVar("M", xb::Value::string("junk"));
  expectExit([&] { f.rt.evalText("Z_GETSUBMEMO(M, 'INIT')"); }, 1, "Submemo distrus");
}
