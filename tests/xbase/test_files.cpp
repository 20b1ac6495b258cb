// File functions through the runtime, in a private temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xbase/runtime.h"

using namespace xb;

namespace {

// Evaluates file-function calls as expression text in a fresh runtime and compares the displayed
// results, so numbers are expected right-aligned in ten columns. Setup creates a directory for the
// test and stores its path, with a trailing slash, in the variable D, from which expressions build
// file names; teardown deletes it. Calls within a test depend on their order, because variables,
// the file position and the files on disk carry over from one line to the next.
class Files : public ::testing::Test {
 protected:
  Runtime rt;
  std::string dir;
  void SetUp() override {
    registerBuiltins(rt);
    char tmpl[] = "/tmp/xbfilesXXXXXX";
    // mkdtemp overwrites the X's in place, so tmpl has to be a writable array and not a string
    // literal.
    dir = mkdtemp(tmpl);
    rt.setVar("D", Value::string(dir + "/"));
  }
  void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
  std::string show(const std::string& e) { return displayText(rt.evalText(e), rt.settings); }
};

}  // namespace

TEST_F(Files, LowLevelReadWriteSeekAndErrors) {
  EXPECT_EQ(show("H := FCREATE(D + \"a.txt\")") != "        -1", true);
  EXPECT_EQ(show("FWRITE(H, \"hello world\")"), "        11");
  // The third argument limits the count, so only "xy" is written; 11 + 2 bytes puts the end at 13.
  EXPECT_EQ(show("FWRITE(H, \"xyz\", 2)"), "         2");
  EXPECT_EQ(show("FSEEK(H, 0, 2)"), "        13");
  EXPECT_EQ(show("FSEEK(H, 6)"), "         6");
  EXPECT_EQ(show("BUF := SPACE(5)"), "     ");
  // @BUF passes the variable by reference. Reading 5 bytes from offset 6 stops at 11, which leaves
  // just "xy" for the FREADSTR below although it asks for 10.
  EXPECT_EQ(show("FREAD(H, @BUF, 5)"), "         5");
  EXPECT_EQ(show("BUF"), "world");
  EXPECT_EQ(show("FREADSTR(H, 10)"), "xy");
  // Past the ends: a seek before the start stops at it, one past the end is kept,
  // and a read takes no more than the buffer holds.
  EXPECT_EQ(show("FSEEK(H, -5)"), "         0");
  EXPECT_EQ(show("FERROR()"), "         0");
  EXPECT_EQ(show("FSEEK(H, -100, 1)"), "         0");
  EXPECT_EQ(show("BUF := SPACE(3)"), "   ");
  EXPECT_EQ(show("FREAD(H, @BUF, 10)"), "         3");
  EXPECT_EQ(show("BUF"), "hel");
  EXPECT_EQ(show("FSEEK(H, 20)"), "        20");
  // Offset 20 lies beyond the 13 bytes, so nothing is read and BUF keeps its earlier text.
  EXPECT_EQ(show("FREAD(H, @BUF, 3)"), "         0");
  EXPECT_EQ(show("BUF"), "hel");
  EXPECT_EQ(show("FCLOSE(H)"), ".T.");
  EXPECT_EQ(show("FOPEN(D + \"missing.txt\")"), "        -1");
  EXPECT_EQ(show("FERROR()"), "         2");
  EXPECT_EQ(show("FOPEN(D + \"nodir/x.txt\")"), "        -1");
  EXPECT_EQ(show("FERROR()"), "         2");
  EXPECT_EQ(show("FRENAME(D + \"a.txt\", D + \"b.txt\")"), "         0");
  EXPECT_EQ(show("FERASE(D + \"b.txt\")"), "         0");
  EXPECT_EQ(show("FERASE(D + \"b.txt\")"), "        -1");
}

TEST_F(Files, NamesMatchWithoutRegardToCaseAndWildcards) {
  // Each temporary stream closes at the end of its statement, so the one-byte files are complete
  // before the lookups.
  std::ofstream(dir + "/Files.DBF") << "x";
  std::ofstream(dir + "/other.ntx") << "y";
  EXPECT_EQ(show("FILE(D + \"FILES.DBF\")"), ".T.");
  EXPECT_EQ(show("FILE(D + \"files.dbf\")"), ".T.");
  EXPECT_EQ(show("FILE(D + \"*.NTX\")"), ".T.");
  EXPECT_EQ(show("FILE(D + \"*.CDX\")"), ".F.");
  EXPECT_EQ(show("LEN(DIRECTORY(D + \"*.*\"))"), "         2");
  EXPECT_EQ(show("DIRECTORY(D + \"*.ntx\")[1][1]"), "other.ntx");
  EXPECT_EQ(show("DIRECTORY(D + \"*.ntx\")[1][2]"), "         1");
  EXPECT_EQ(resolvePath(dir + "\\FILES.dbf"), dir + "/Files.DBF");
  EXPECT_EQ(show("MEMOREAD(D + \"FILES.DBF\")"), "x");
}

TEST_F(Files, MemoWriteReadAndDirectories) {
  EXPECT_EQ(show("MEMOWRIT(D + \"m.txt\", \"line1\" + CHR(13) + CHR(10))"), ".T.");
  EXPECT_EQ(show("LEN(MEMOREAD(D + \"m.txt\"))"), "         7");  // without the end-of-file byte
  EXPECT_EQ(show("MEMOWRIT(D + \"n.txt\", \"abc\", .F.)"), ".T.");
  EXPECT_EQ(show("MEMOREAD(D + \"n.txt\")"), "abc");
  EXPECT_EQ(show("DIRMAKE(D + \"sub\")"), "         0");
  // The "D" attribute adds directories: m.txt, n.txt and sub make three.
  EXPECT_EQ(show("LEN(DIRECTORY(D + \"*\", \"D\"))"), "         3");
  EXPECT_EQ(show("DIRREMOVE(D + \"sub\")"), "         0");
  // A failed DIRREMOVE returns the error code itself, unlike FERASE, which returns -1.
  EXPECT_EQ(show("DIRREMOVE(D + \"sub\")"), "         2");
}
