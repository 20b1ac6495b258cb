// Code that tables carry or that scans run, written by users and other programs: index key and
// condition texts read from NTX headers, filters and DBEVAL blocks. Each hostile case must end
// in a clean run-time error (or a sound result) and leave the area usable; the conditions that
// other programs store with an index must be kept and honoured.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xdb/workareas.h"

using namespace xb;

namespace {

class HostileTables : public ::testing::Test {
 protected:
  Runtime rt;
  std::string dir;
  void SetUp() override {
    registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    char tmpl[] = "/tmp/xdbhXXXXXX";
    dir = mkdtemp(tmpl);
    rt.setVar("D", Value::string(dir + "/"));
    ev("DBCREATE(D + 'ART', {{'COD', 'C', 6, 0}, {'PRET', 'N', 10, 2}})");
    ev("DBUSEAREA(.T., , D + 'ART', 'ART', .F.)");
    for (auto [cod, pret] : {std::pair{"C3", 5.0}, {"A1", 20.0}, {"B2", 12.5}, {"D4", 1.0}}) {
      rt.setVar("XC", Value::string(cod));
      rt.setVar("XP", Value::number(pret, 0, 2));
      ev("DBAPPEND(), COD := XC, PRET := XP");
    }
    ev("DBCREATEINDEX(D + 'ARTCOD', 'COD', {|| COD}), DBCLOSEAREA()");
  }
  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
  }
  Value ev(const std::string& e) { return rt.evalText(e); }
  std::string show(const std::string& e) { return displayText(ev(e), rt.settings); }
  // The run-time error an expression ends with: its genCode and description; "" when none.
  std::string error(const std::string& e) {
    try {
      ev(e);
    } catch (XbError& x) {
      // The engine's own words (kept for the error log) follow the user's.
      return std::to_string(x.err->genCode) + " " + x.err->description + " | " + x.err->detail;
    }
    return "";
  }
  // Writes texts into the index header as another program would: the key text, and the FOR
  // condition with its signature.
  void patchIndex(const std::string& key, const std::string& forText = "") {
    std::string path = dir + "/ARTCOD.NTX", b;
    ASSERT_TRUE(readWholeFile(path, b));
    std::memset(&b[22], 0, 256);
    std::memcpy(&b[22], key.data(), key.size());
    std::memset(&b[282], 0, 256);
    std::memcpy(&b[282], forText.data(), forText.size());
    b[0] = forText.empty() ? 6 : 7;
    ASSERT_TRUE(writeWholeFile(path, b));
  }
  void open() { ev("DBUSEAREA(.T., , D + 'ART', 'ART', .T.)"); }
  // Record numbers in the order of the controlling index.
  std::string inOrder() { return show("S := '', DBGOTOP(), DBEVAL({|| S += LTRIM(STR(RECNO()))}), S"); }
};

}  // namespace

TEST_F(HostileTables, KeyTextsThatDoNotCompileLeaveNoIndexAttached) {
  for (const char* key : {"COD+", "(COD", "CO\x04", "COD + \"", "{|| COD"}) {
    SCOPED_TRACE(key);
    patchIndex(key);
    open();
    std::string err = error("DBSETINDEX(D + 'ARTCOD')");
    EXPECT_EQ(err.substr(0, 3), "32 ") << err;  // corruption, naming the expression
    EXPECT_NE(err.find("does not compile"), std::string::npos) << err;
    EXPECT_EQ(show("ORDCOUNT()"), "         0");
    // The area goes on without it: a write and a commit, no half-attached key.
    EXPECT_EQ(show("DBGOTO(2), RLOCK(), PRET := 21, DBCOMMIT(), PRET == 21"), ".T.");
    ev("DBCLOSEAREA()");
  }
}

TEST_F(HostileTables, CodeThatClosesOrMovesItsOwnAreaIsRefused) {
  rt.declarePublic("S", Value::string(""));
  struct Case {
    const char* name;
    const char* key;    // stored in the index header ("" keeps COD)
    const char* setup;  // run after opening
    const char* hostile;
    const char* code;  // genCode of the error
  };
  const Case cases[] = {
      {"key closes the area", "COD + IF(DBCLOSEAREA() == NIL, '', '')", "", "DBGOTO(2), DBSKIP()", "22"},
      {"key skips", "EVAL({|| DBSKIP(), COD})", "", "DBGOTO(2), DBSKIP()", "1"},
      {"key goes to the top", "EVAL({|| DBGOTOP(), COD})", "", "DBGOTO(3), DBSKIP(-1)", "1"},
      {"key writes a field", "EVAL({|| FIELDPUT(2, 0), COD})", "", "DBGOTO(3), DBSKIP(-1)", "1"},
      {"filter closes the area", "", "DBSETFILTER({|| DBCLOSEAREA(), .T.}, 'X')", "DBGOTOP()", "22"},
      {"filter moves the pointer", "", "DBSETFILTER({|| DBGOTOP(), .T.}, 'X')", "DBGOTOP(), DBSKIP()", "1"},
      {"scan block closes the area", "", "", "DBEVAL({|| DBCLOSEAREA()})", "22"},
      {"scan condition closes the area", "", "", "DBEVAL({|| .T.}, {|| DBCLOSEAREA(), .T.})", "22"},
      {"locate condition closes the area", "", "", "__DBLOCATE({|| DBCLOSEAREA(), .F.})", "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    patchIndex(*c.key ? c.key : "COD");
    open();
    ev("DBSETINDEX(D + 'ARTCOD')");
    ev(c.setup);
    std::string err = error(c.hostile);
    EXPECT_EQ(err.substr(0, err.find(' ')), c.code) << err;
    // Still open and sound: the error left no freed state behind.
    ASSERT_EQ(show("USED()"), ".T.");
    ev("DBCLEARFILTER(), DBCLEARINDEX()");
    EXPECT_EQ(show("DBGOTO(4), COD"), "D4    ");
    ev("DBCLOSEAREA()");
  }
  // A key that fails refuses the write itself: nothing is left pending, the record and the
  // index stay as they were.
  patchIndex("EVAL({|| DBSKIP(), COD})");
  open();
  ev("DBSETINDEX(D + 'ARTCOD')");
  EXPECT_EQ(error("DBGOTO(2), RLOCK(), COD := 'Z9', DBCOMMIT()").substr(0, 2), "1 ");
  EXPECT_EQ(error("DBCOMMIT(), DBCLOSEAREA()"), "");
  open();
  EXPECT_EQ(show("DBGOTO(2), COD"), "A1    ");
  ev("DBCLOSEAREA()");
  // Moving the pointer inside a scan block is the block's own business, as in xBase.
  patchIndex("COD");
  open();
  ev("DBSETINDEX(D + 'ARTCOD')");
  EXPECT_EQ(show("S := '', DBEVAL({|| S += TRIM(COD), DBSKIP()}), S"), "A1C3");
}

TEST_F(HostileTables, SkipAndGotoCountsBeyondAnyTableEndAtItsEdges) {
  open();
  struct Case {
    const char* expr;
    const char* want;
  };
  for (Case c : {Case{"DBGOTO(3), DBSKIP(-2^63), STR(RECNO()) + IF(BOF(), ' bof', '')", "         1 bof"},
                 {"DBGOTO(3), DBSKIP(2^63), STR(RECNO()) + IF(EOF(), ' eof', '')", "         5 eof"},
                 {"DBGOTO(3), DBSKIP(-(2^70)), STR(RECNO())", "         1"},
                 {"DBGOTO(2^32 + 1), STR(RECNO()) + IF(EOF(), ' eof', '')", "         5 eof"},
                 {"DBGOTO(-2^63), STR(RECNO())", "         5"}}) {
    EXPECT_EQ(show(c.expr), c.want) << c.expr;
  }
}

// Another program's index with a FOR condition: signature 0x0007, the condition at byte 282.
TEST_F(HostileTables, ForConditionOfAnotherProgramIsReadHonouredAndKept) {
  rt.declarePublic("S", Value::string(""));
  patchIndex("COD", "PRET > 10");
  open();
  ev("DBSETINDEX(D + 'ARTCOD'), DBREINDEX(), DBSETORDER(1)");
  EXPECT_EQ(inOrder(), "23");  // A1 20.00, B2 12.50
  // Records leave and enter the index as their values cross the condition.
  ev("DBSETORDER(0), DBGOTO(2), RLOCK(), PRET := 3, DBGOTO(4), RLOCK(), PRET := 99, DBCOMMIT(), DBUNLOCK()");
  ev("DBSETORDER(1)");
  EXPECT_EQ(inOrder(), "34");
  EXPECT_EQ(show("DBSEEK('A1')"), ".F.");
  ev("DBAPPEND(), COD := 'E5', PRET := 50, DBAPPEND(), COD := 'F6', PRET := 1, DBCOMMIT()");
  EXPECT_EQ(inOrder(), "345");
  auto& t = *xdb::workAreas(rt).current()->table;
  EXPECT_TRUE(t.checkIndex(1).ok) << t.checkIndex(1).problem;
  // Rebuilt, the file still carries its condition and signature.
  ev("DBREINDEX()");
  EXPECT_EQ(inOrder(), "345");
  ev("DBCLOSEAREA()");
  std::string b;
  ASSERT_TRUE(readWholeFile(dir + "/ARTCOD.NTX", b));
  EXPECT_EQ(b[0], 7);
  EXPECT_STREQ(b.c_str() + 282, "PRET > 10");
}
