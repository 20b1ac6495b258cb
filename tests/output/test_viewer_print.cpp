// Printing a text file (by name or by a handle the caller holds) and a memo
// through a print object into a list file: every line once over the page
// breaks, the header, titles and page numbers, the page range, Esc, and the
// refusals.
#include <fcntl.h>
#include <unistd.h>

#include "fixture.h"
#include "frame/screen_glue.h"
#include "xbase/text.h"

namespace outtest {
namespace {

// Evaluates print calls as xBase expressions and searches the text of the list file they leave.
// Where a source file is needed it is written first; newObject then stores a print object in the
// variable o, and printed runs one print call between Z_BEGPRINT(o) and Z_ENDPRINT(o). The order
// matters because the calls reach the object through o, which the next newObject replaces.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

std::string numbered(int n) {
  std::string out;
  char b[16];
  for (int i = 1; i <= n; ++i) {
    std::snprintf(b, sizeof b, "line %03d", i);
    out += std::string(b) + "\r\n";
  }
  return out;
}

class TextPrint : public OutputTest {
 protected:
  // Page length 20 with 3 lines kept at the bottom: 15 lines on the first
  // page (header and title), 16 on the others.
  void newObject(const std::string& name, const std::string& extra = "") {
    // The extra arguments are pasted in before the closing bracket, so they must start with a
    // comma.
    ev("o := Z_NEWPRINT('D', '" + name + "', 'Titlu', 'Firma', {'TITLU'}, NIL, {}, {}, 20, 0, 3, 0, 0" + extra + ")");
  }
  std::string printed(const std::string& name, const std::string& call) {
    EXPECT_TRUE(ev("Z_BEGPRINT(o)").asBool());
    ev(call);
    ev("Z_ENDPRINT(o)");
    return listFile(xb::upper(name));
  }
  std::string path(const std::string& name, const std::string& text) {
    writeFile(dir + "/" + name, text);
    return dir + "/" + name;
  }
};

TEST_F(TextPrint, EveryLineOnceOverThePageBreaks) {
  // 15 lines just fill the first page and 16 spill one onto a second; 49 to 51 pass the 47 that
  // three pages hold (15 + 16 + 16).
  for (int n : {49, 50, 51, 15, 16}) {
    SCOPED_TRACE(n);
    std::string f = path("t" + std::to_string(n), numbered(n));
    newObject("p" + std::to_string(n));
    std::string out = printed("p" + std::to_string(n), "Z_PRINTTEXT(o, 'file:" + f + "', 4, .F., 40)");
    size_t at = 0;
    for (int i = 1; i <= n; ++i) {
      char b[16];
      std::snprintf(b, sizeof b, "line %03d", i);
      EXPECT_EQ(count(out, b), 1) << b;
      size_t p = out.find(b);
      // Rising offsets catch swapped lines, which the count alone would let through.
      EXPECT_GT(p, at);
      at = p;
    }
    const int pages = n <= 15 ? 1 : 1 + (n - 15 + 15) / 16;
    EXPECT_EQ(count(out, "Pag."), pages);
    EXPECT_EQ(count(out, "TITLU"), 1);
    // Numbered at the foot unless the whole print is one page.
    EXPECT_EQ(count(out, ". -"), pages > 1 ? pages : 0);
    if (pages > 1) {
      EXPECT_NE(out.find("- " + std::to_string(pages) + ". -"), std::string::npos);
    }
  }
}

TEST_F(TextPrint, HeaderAndTitlesOfTheFirstPage) {
  std::string f = path("h.txt", "one\r\ntwo\r\n");
  newObject("head");
  std::string out = printed("head", "Z_PRINTTEXT(o, 'file:" + f + "', 4, .F., 40)");
  std::vector<std::string> rows;
  for (size_t p = 0, q; p < out.size(); p = q + 2) {
    q = out.find("\r\n", p);
    if (q == std::string::npos) q = out.size();
    rows.push_back(out.substr(p, q - p));
  }
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[0].substr(0, 5), "Firma");
  EXPECT_EQ(rows[0].size(), 40u);
  // The 23 characters are set flush right in 40 columns, so they start at offset 17.
  EXPECT_EQ(rows[0].substr(17), "HEAD 15/03/2024 Pag.  1");
  EXPECT_EQ(rows[1], std::string(17, ' ') + "TITLU" + std::string(18, ' '));
  EXPECT_EQ(rows[2], "one");
  EXPECT_EQ(rows[3], "two");
}

TEST_F(TextPrint, EmptyFilePrintsOnlyHeaderAndTitles) {
  std::string f = path("e.txt", "");
  newObject("empty");
  std::string out = printed("empty", "Z_PRINTTEXT(o, 'file:" + f + "', 4, .F., 40)");
  EXPECT_EQ(count(out, "Pag."), 1);
  EXPECT_EQ(count(out, "TITLU"), 1);
  EXPECT_EQ(count(out, "line"), 0);
}

TEST_F(TextPrint, PageRangeAndLongLines) {
  std::string f = path("r.txt", numbered(60) + std::string(90, 'x') + "\r\n");
  // Pages 2 and 3 only: lines 16 to 47.
  newObject("range", ", NIL, NIL, NIL, NIL, NIL");
  ev("o[14] := 2");
  ev("o[15] := 3");
  std::string out = printed("range", "Z_PRINTTEXT(o, 'file:" + f + "', 4, .F., 40)");
  EXPECT_EQ(count(out, "line 015"), 0);
  EXPECT_EQ(count(out, "line 016"), 1);
  EXPECT_EQ(count(out, "line 047"), 1);
  EXPECT_EQ(count(out, "line 048"), 0);
  // A line longer than the width goes out in pieces, nothing lost.
  newObject("long");
  // This object has no page range, so the print reaches the 90 characters at the end of the file,
  // split as 40 + 40 + 10.
  out = printed("long", "Z_PRINTTEXT(o, 'file:" + f + "', 4, .T., 40)");
  EXPECT_NE(out.find(std::string(40, 'x') + "\r\n" + std::string(40, 'x') + "\r\n" + std::string(10, 'x')),
            std::string::npos);
  EXPECT_EQ(count(out, ". -"), 0);  // numbering switched off
}

TEST_F(TextPrint, AHandleTheCallerHoldsStaysWhereItWas) {
  std::string f = path("hd.txt", numbered(5));
  int fd = ::open(f.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ::lseek(fd, 7, SEEK_SET);
  newObject("hnd");
  std::string out = printed("hnd", "Z_PRINTTEXT(o, 'handle:" + std::to_string(fd) + "', 4, .F., 40)");
  EXPECT_EQ(count(out, "line 001"), 1);
  EXPECT_EQ(count(out, "line 005"), 1);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 7);
  ::close(fd);
}

TEST_F(TextPrint, RefusedSourcesSaySo) {
  struct Case {
    std::string source, message;
  };
  const Case cases[] = {
      {"file:" + dir + "/nope.txt", "Fisier inexistent: " + dir + "/nope.txt !"},
      {"handle:0", "Eroare numar handle !"},
      {"nope.txt", "Eroare parametru z_PrintText(): nu s-a transmis un nume de fisier !"},
  };
  for (auto& c : cases) {
    newObject("bad");
    printed("bad", "Z_PRINTTEXT(o, '" + c.source + "', 4, .F., 40)");
    bool shown = false;
    for (auto& s : plain().shown) shown = shown || s.find(c.message) != std::string::npos;
    EXPECT_TRUE(shown) << c.message;
  }
}

TEST_F(TextPrint, EscBreaksThePrintOff) {
  std::string f = path("esc.txt", numbered(30));
  newObject("esc");
  // The key is already waiting when the print begins, so the break comes before the first text
  // line.
  frame::console(rt).push_key(27);
  std::string out = printed("esc", "Z_PRINTTEXT(o, 'file:" + f + "', 4, .F., 40)");
  EXPECT_EQ(count(out, "line"), 0);
  EXPECT_EQ(count(out, "Listare intrerupta !"), 1);
}

TEST_F(TextPrint, MemoLinesWithSoftEndsAndTrailingEmptyLines) {
  newObject("memo");
  ev("t := 'aaa bbb ' + CHR(141) + CHR(10) + 'ccc' + CHR(13) + CHR(10) + CHR(9) + 'd' + CHR(13) + CHR(10) + "
     "CHR(13) + CHR(10) + '   ' + CHR(13) + CHR(10)");
  std::string out = printed("memo", "Z_PRINTMEMO(o, t, 4, .F., 40)");
  // The blank before the soft end is dropped and the tab goes out as four spaces.
  EXPECT_NE(out.find("aaa bbb\r\nccc\r\n    d"), std::string::npos);
  EXPECT_EQ(out.find("    d\r\n\r\n"), std::string::npos);
  // Narrower than the text: the memo's own words wrap.
  newObject("memo2");
  // At width 9 "one two" fits, "one two three" does not, and "three four" is one character too
  // long.
  std::string narrow = printed("memo2", "Z_PRINTMEMO(o, 'one two three four', 4, .F., 9)");
  EXPECT_NE(narrow.find("one two\r\nthree\r\nfour"), std::string::npos);
}

}  // namespace
}  // namespace outtest
