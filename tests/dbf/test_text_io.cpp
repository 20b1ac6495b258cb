// Copying to and appending from SDF and delimited text.
#include <gtest/gtest.h>

#include "dbf/table.h"
#include "dbf/text_io.h"
#include "helpers.h"

using namespace dbf;
using dbftest::readFile;

namespace {

// Holds a source table whose three rows cover negative and zero numbers, an empty date, a deleted
// record and a memo. The tests copy it to text, read text back and compare raw field contents.
class TextIo : public ::testing::Test {
 protected:
  void SetUp() override {
    src = dir.path("src.dbf");
    Table::create(src, structure());
    // Opened exclusively, and closed when SetUp returns, which lets the tests open the same file
    // shared.
    Table t(src, {false, false});
    struct Row {
      const char* code;
      double qty;
      const char* day;
      bool ok;
      bool del;
    } rows[] = {{"ALPHA", 12.5, "20240131", true, false},
                {"BETA", -3, "", false, true},
                {"GAMMA 2", 0, "19991231", false, false}};
    for (const Row& r : rows) {
      ASSERT_TRUE(t.appendBlank());
      t.putString(0, r.code);
      t.putNumber(1, r.qty);
      t.putDate(2, r.day);
      t.putLogical(3, r.ok);
      t.putMemo(4, "not copied");
      if (r.del) t.deleteRecord();
    }
  }
  // Shared with the append tests, so that source and target fields match by position and width.
  static Structure structure() {
    return {charField("code", 8), numField("qty", 7, 2), dateField("day"), logicalField("ok"), memoField("note")};
  }
  dbftest::TempDir dir;
  std::string src;
};

}  // namespace

// SDF pads every field to its width, here 8 + 7 + 8 + 1 = 24 characters a line. Delimited text
// trims values, quotes only character fields and leaves an empty date as nothing between commas.
// Memo fields are left out of both, and a 0x1A byte ends the file.
TEST_F(TextIo, CopiesWriteXbaseTextLayouts) {
  Table t(src, {true, true});
  struct Case {
    bool delimited;
    bool hideDeleted;
    std::vector<std::string> fields;
    std::string text;
  } cases[] = {
      {false,
       false,
       {},
       "ALPHA     12.5020240131T\r\n"
       "BETA      -3.00        F\r\n"
       "GAMMA 2    0.0019991231F\r\n\x1A"},
      {true,
       false,
       {},
       "\"ALPHA\",12.50,20240131,T\r\n"
       "\"BETA\",-3.00,,F\r\n"
       "\"GAMMA 2\",0.00,19991231,F\r\n\x1A"},
      {true, true, {"Ok", "CODE"}, "T,\"ALPHA\"\r\nF,\"GAMMA 2\"\r\n\x1A"},
      {false, true, {"day"}, "20240131\r\n19991231\r\n\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    t.setDeletedHidden(c.hideDeleted);
    std::string out = dir.path("out.txt");
    TextFormat fmt;
    fmt.delimited = c.delimited;
    // Each copy leaves the table at its end, yet the next case gets all its rows, so copying
    // starts from the top by itself. Field names match in any case, and the list sets the column
    // order.
    size_t n = copyToText(t, out, fmt, c.fields);
    EXPECT_EQ(n, c.hideDeleted ? 2u : 3u);
    EXPECT_EQ(readFile(out), c.text);
    EXPECT_TRUE(t.eof());
  }
  EXPECT_THROW(copyToSdf(t, dir.path("x.txt"), {"nosuch"}), Error);
}

TEST_F(TextIo, AppendFromReadsWhatCopyWrote) {
  for (bool delimited : {false, true}) {
    SCOPED_TRACE(delimited);
    std::string text = dir.path("t.txt"), dst = dir.path(delimited ? "d.dbf" : "s.dbf");
    {
      Table t(src, {true, true});
      TextFormat fmt;
      fmt.delimited = delimited;
      copyToText(t, text, fmt);
    }
    Table::create(dst, structure());
    Table d(dst, {true, false});
    TextFormat fmt;
    fmt.delimited = delimited;
    EXPECT_EQ(appendFromText(d, text, fmt), 3u);
    Table s(src, {true, true});
    ASSERT_EQ(d.lastRec(), 3u);
    for (uint32_t r = 1; r <= 3; ++r) {
      s.goTo(r);
      d.goTo(r);
      // Only the first four fields are compared; the memo never reaches the text and stays empty
      // in the target.
      for (size_t f = 0; f < 4; ++f) EXPECT_EQ(d.raw(f), s.raw(f)) << r << " " << f;
      EXPECT_EQ(d.getMemo(4), "");
    }
  }
}

// Lines may end in LF or CRLF, a quoted comma is data, and a lone comma still makes a record.
// Reading stops at 0x1A.
TEST_F(TextIo, DelimitedInputWithFieldListAndLooseValues) {
  std::string text = dir.path("in.txt");
  dbftest::writeFile(text, "\"X1\",5\n\"with,comma\",1.239\r\n,\n\"Y\",abc\n\x1Aignored\n");
  Table::create(dir.path("d.dbf"), structure());
  Table d(dir.path("d.dbf"), {false, false});
  EXPECT_EQ(appendFromDelimited(d, text, {"code", "qty"}), 4u);
  // "with,comma" is cut to the field's 8 characters, 1.239 rounds to 1.24, and "abc" becomes zero.
  const std::pair<const char*, const char*> want[] = {
      {"X1      ", "   5.00"}, {"with,com", "   1.24"}, {"        ", "   0.00"}, {"Y       ", "   0.00"}};
  for (uint32_t r = 1; r <= 4; ++r) {
    d.goTo(r);
    EXPECT_EQ(d.raw(0), want[r - 1].first);
    EXPECT_EQ(d.raw(1), want[r - 1].second);
    // day is not in the field list, so it stays blank.
    EXPECT_EQ(d.raw(2), "        ");
  }
}
