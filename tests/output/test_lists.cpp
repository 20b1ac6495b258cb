// The lists catalogue and the print utility's actions: registration of list
// files, reprinting a page range with the list's own set-up bytes, the
// default print command, viewing and deleting.
#include "fixture.h"

namespace outtest {
namespace {

using xb::Value;

class Lists : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    std::vector<std::vector<Cell>> r;
    for (int i = 1; i <= 5; ++i) r.push_back({"R" + std::to_string(i)});
    makeTable("ART", {dbf::charField("COD", 2)}, r);
    ev("cols := {Z_NEWPCOLUMN('Cod', {|| COD})}");
    ev("Z_USEALIAS('lst', NIL, 'SW')");
  }
  // A five-page list: four lines a page hold one record.
  std::string printFivePages() {
    ev("o := Z_NEWPRINT('D', 'cinci', 'Cinci pagini', '', NIL, NIL, cols, {}, 4, 0, 1, 0, 0)");
    ev("o[31] := '<I>'");
    ev("DBSELECTAREA(300), DBGOTOP(), Z_BEGPRINT(o), Z_REPORT(o), Z_ENDPRINT(o)");
    return listFile("CINCI");
  }
  int rowsOf(const std::string& code) {
    return int(
        ev("nRows := 0, lst->(DBEVAL({|| nRows := nRows + 1}, {|| TRIM(LISTCODE) == '" + code + "'})), nRows").asInt());
  }
};

TEST_F(Lists, RegisteredOnceAndRewrittenWithTheVersionAdvanced) {
  printFivePages();
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  EXPECT_EQ(ev("lst->APPL_CODE").asString(), "M");
  EXPECT_EQ(ev("TRIM(lst->LISTNAME)").asString(), "Cinci pagini");
  EXPECT_EQ(ev("lst->PG_NB").asInt(), 5);
  EXPECT_EQ(ev("lst->LSEQ").asInt(), 3);
  EXPECT_EQ(ev("SUBSTR(lst->LTIME, 3, 1)").asString(), ":");
  // Registered at the begin, rewritten at the end: 0, then 1.
  EXPECT_EQ(ev("lst->NB_UPD").asInt(), 1);
  printFivePages();
  EXPECT_EQ(rowsOf("CINCI"), 1);
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  EXPECT_EQ(ev("lst->NB_UPD").asInt(), 3);
  // Two writes from 998: back to 0 (a list's row never holds 999), then 1.
  ev("lst->(DBRLOCK()), lst->NB_UPD := 998, lst->(DBCOMMIT()), lst->(DBUNLOCK())");
  printFivePages();
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  EXPECT_EQ(ev("lst->NB_UPD").asInt(), 1);
  EXPECT_FALSE(ev("VF_LST3('ALTA')").asBool());
}

TEST_F(Lists, ReprintOfAPageRangeWritesTheSetUpBytesThenThosePages) {
  std::string list = printFivePages();
  ASSERT_EQ(list.rfind("<I>", 0), 0u);
  size_t ff1 = list.find('\f');
  size_t ff3 = list.find('\f', list.find('\f', ff1 + 1) + 1);
  setenv("TEST_LPT1", (dir + "/lpt1.out").c_str(), 1);
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  // The dialog that asks the range: the print utility's tests.
  ASSERT_TRUE(ev("LIST_PRINT(2, 3)").asBool());
  EXPECT_EQ(readFile(dir + "/lpt1.out"), "<I>" + list.substr(ff1 + 1, ff3 - ff1));
  // To the end: pages 4 and 5, and the printer's last page ended.
  ASSERT_TRUE(ev("LIST_PRINT(4)").asBool());
  EXPECT_EQ(readFile(dir + "/lpt1.out"), "<I>" + list.substr(ff3 + 1) + "\f");
}

TEST_F(Lists, DefaultPrintCommandHandsTheFileToLp) {
  printFivePages();
  std::string bin = fakeSpooler({"office"}, "office");
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  EXPECT_TRUE(ev("EXEC_PPRINT('PRINT1')").asBool());
  EXPECT_EQ(readFile(bin + "/ARGS"), "-o\nraw\n" + listsDir() + "CINCI.LST\n");
  EXPECT_EQ(readFile(bin + "/DATA"), listFile("CINCI"));
}

TEST_F(Lists, DeleteAskedAndAnswered) {
  printFivePages();
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  plain().choices = {2};  // "N"
  EXPECT_FALSE(ev("LIST_DELETE()").asBool());
  EXPECT_EQ(rowsOf("CINCI"), 1);
  EXPECT_TRUE(fileExists(listsDir() + "CINCI.LST"));
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  plain().choices = {1};  // "D"
  EXPECT_TRUE(ev("LIST_DELETE()").asBool());
  EXPECT_EQ(rowsOf("CINCI"), 0);
  EXPECT_FALSE(fileExists(listsDir() + "CINCI.LST"));
  EXPECT_EQ(ev("X_OPER").asString(), "D");
}

TEST_F(Lists, ListFileGoneFromDisc) {
  printFivePages();
  std::remove((listsDir() + "CINCI.LST").c_str());
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  EXPECT_FALSE(ev("X_VIEWLIST()").asBool());
  EXPECT_FALSE(ev("LIST_PRINT(1, 1)").asBool());
  auto& shown = plain().shown;
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Lista nu mai EXISTA pe disc !"), shown.end());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "Fisierul " + listsDir() + "CINCI.LST nu exista"), shown.end());
}

TEST_F(Lists, MemvarsOfTheListRow) {
  printFivePages();
  ASSERT_TRUE(ev("VF_LST3('CINCI')").asBool());
  xb::Runtime::PrivateFrame privates(rt);
  ev("LST_INIT()");
  EXPECT_EQ(ev("LST_LISTCODE").asString(), "        ");
  ev("LST_READ()");
  EXPECT_EQ(ev("LST_PG_NB").asInt(), 5);
  ev("LST_LISTNAME := 'Alt nume', lst->(DBRLOCK()), LST_WRITE(), lst->(DBUNLOCK())");
  EXPECT_EQ(ev("TRIM(lst->LISTNAME)").asString(), "Alt nume");
}

}  // namespace
}  // namespace outtest
