// Operations whose formulas fill the file from another table or a text
// file, total its groups, and export into another user file.
#include <fstream>
#include <sstream>

#include "frame/catalogue.h"
#include "ops_fixture.h"
#include "services/common.h"
#include "userfiles/rebuild.h"
#include "userfiles/salops.h"
#include "userfiles/slots.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class Filling : public Operations {
 protected:
  void declare(frame::Schema& s) override {
    Operations::declare(s);
    s.declare({.alias = "u3x", .name = "U3X", .path = "", .userName = "Import articole", .open = "",
               .fields = {dbf::charField("X", 1)}, .indexes = {}});
  }
  void SetUp() override {
    Operations::SetUp();
    noScreenWaits();
    addRows("u5", {{{"SU5A1", "EEEE"}, {"SU5A2", "005"}, {"SU5B", "cinci"}},
                   {{"SU5A1", "FFFF"}, {"SU5A2", "006"}, {"SU5B", "sase"}},
                   {{"SU5A1", "GGGG"}, {"SU5A2", "007"}, {"SU5B", "sapte"}}});
    xdb::workAreas(rt).closeAll();
  }
  bool operation(const std::string& code, const std::string& before,
                 const std::vector<std::pair<std::string, std::string>>& more = {}) {
    testsupport::Row row{{"FIS", code}, {"ORD", "1"}, {"NR", "09"}, {"DENUM", "Operatie"}, {"TIPF", "-"},
                         {"OPER1", before}};
    for (const auto& m : more) row.push_back(m);
    addRows("tfl", {row});
    xdb::workAreas(rt).closeAll();
    select(code);
    const bool ok = opSal(rt, "O", "09", true);
    // The next run defines it again.
    dbf::Table& t = openTable("tfl");
    EXPECT_TRUE(t.lockTable());
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.getString(size_t(t.fieldIndex("NR"))) == "09") t.deleteRecord();
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
    return ok;
  }
  uint32_t physical(const std::string& name) {
    dbf::Table t(dir + name, dbf::OpenOptions{true, true});
    return t.lastRec();
  }
  std::string u5() {
    dbf::Table t(dir + "U5.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      for (const char* f : {"SU5A1", "SU5A2", "SU5B"}) out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))) + ",";
      out += " ";
    }
    return out;
  }
};

TEST_F(Filling, RefilledFromAnotherTableInTheSamePlaces) {
  const std::string fill =
      "EXT_FIS_ADAUGARE('u5', \"SU5A1 <> 'GGGG'\", {{'U3A1', 'SU5A1'}, {'U3A2', 'SU5A2'}, {'U3A21', 'SU5B'}})";
  ASSERT_TRUE(operation("U3", fill));
  EXPECT_EQ(records(), "EEEE/005=0 FFFF/006=0 ");
  ASSERT_TRUE(operation("U3", fill));
  EXPECT_EQ(records(), "EEEE/005=0 FFFF/006=0 ");
  EXPECT_EQ(physical("U3.DBF"), 4u) << "the records are reused, the file does not grow";
  ASSERT_TRUE(operation("U3", "EXT_FIS_ADAUGARE('u5', '', 'U3A1', 'SU5A1', .F.)"));
  EXPECT_EQ(records(), "EEEE/005=0 FFFF/006=0 EEEE/=0 FFFF/=0 GGGG/=0 ") << "appended, the others kept";
}

TEST_F(Filling, FilledFromTheFieldsOfATextFile) {
  std::ofstream(dir + "U3X.TXT", std::ios::binary) << "HHHH;008;\"opt\";8\r\nIIII;009;noua;9\r\nJJJJ;010;zece;10\r\n\x1a";
  // The pairs are longer than a formula's 100 characters: they wait in a variable.
  rt.declarePublic("XC", Value::string("TFLD(';', 1) <> 'IIII'"));
  rt.declarePublic("XP", ev("{{'U3A1', \"TFLD(';', 1)\"}, {'U3A2', \"TFLD(';')\"}, {'U3A21', [TFLD(';', NIL, '\"')]}, "
                            "{'U3N', \"VAL(TFLD(';'))\"}}"));
  ASSERT_TRUE(operation("U3", "EXT_FIST_ADAUGARE('u3x', XC, XP)"));
  EXPECT_EQ(records(), "HHHH/008=8 JJJJ/010=10 ");
  ev("Z_USEALIAS('u3')");
  ev("DBGOTOP()");
  EXPECT_EQ(std::string(xb::rtrim(ev("SU3A21").asString())), "opt") << "the quotes taken off";
  xdb::workAreas(rt).closeAll();
}

TEST_F(Filling, ExportsPerRecordAndPerField) {
  // Export 05 into U5 from U3: one record per U3 record, its fields read where U3 stands.
  addRows("tfl", {{{"FIS", "U3"}, {"ORD", "7"}, {"NR", "05"}, {"DENUM", "Spre preturi"}, {"TIPL", "A"},
                   {"FILT", "U3N > 1"}}});
  setFormulas("U5A1", {{"~", "U3A1"}});
  setFormulas("U5A2", {{"~", "U3A2"}});
  setFormulas("U5B", {{"~", "U3A21"}});
  ASSERT_TRUE(operation("U5", "OPEXPORT('05')"));
  EXPECT_EQ(u5(), "BBBB,002,doi, BBBB,004,patru, CCCC,003,trei, ") << "in U3's key order, by the filter";
  // Per field: the export formulas of U3N give two records (two lists) per U3 record.
  dbf::Table& t = openTable("tfl");
  ASSERT_TRUE(t.lockTable());
  t.goTop();
  t.putString(size_t(t.fieldIndex("TIPL")), "C");
  t.putString(size_t(t.fieldIndex("FILT")), "U3A1 = 'BBBB'");
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
  addRows("cmpf", {{{"COMP", "U3N"}, {"FEXP", "U5"}, {"TIPF", std::string(30, '~')},
                    {"FCALC", "{U3A1}{STR(U3N,2)};{U3A2}{STR(U3N*3,2)}"}}});
  xdb::workAreas(rt).closeAll();
  setFormulas("U5A1", {{"~", "CIMP(1)"}});
  setFormulas("U5A2", {{"~", "LEFT(CODCIMP, 3)"}});
  setFormulas("U5B", {{"~", "CIMP(2)"}});
  ASSERT_TRUE(operation("U5", "OPEXPORT('05')"));
  EXPECT_EQ(u5(), "BBBB,U3N, 2, 002,U3N, 6, BBBB,U3N, 4, 004,U3N,12, ");
}

TEST_F(Filling, TotalsOfTheGroupsMadeAgainNotAdded) {
  addField("U3", "C", 1);  // the row kind
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  setField("U3N", "LL", "T");
  define("5", "01", "Totaluri", {{"TIPL", "L"}, {"GR1", "U3A1"}});
  auto totals = [&] {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted() && t.getString(size_t(t.fieldIndex("SU3"))) == "T")
        out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A1"))))) + "=" +
               std::to_string(int(t.getNumber(size_t(t.fieldIndex("SU3N"))))) + " ";
    return out;
  };
  ASSERT_TRUE(operation("U3", "FIS_TOTAL(1)"));
  EXPECT_EQ(totals(), "AAAA=1 BBBB=6 CCCC=3 ");
  ASSERT_TRUE(operation("U3", "FIS_TOTAL('01')"));
  EXPECT_EQ(totals(), "AAAA=1 BBBB=6 CCCC=3 ") << "one total row per group";
  // Inside a scope the total rows carry its value: the next run finds and replaces them.
  setField("U3N", "LL", "TT");
  define("5", "02", "Total", {{"TIPL", "L"}});
  for (int run = 0; run < 2; ++run)
    ASSERT_TRUE(operation("U3", "FIS_TOTAL(2)", {{"FILC", "U3A1"}, {"FILV", "'BBBB'"}}));
  EXPECT_EQ(totals(), "AAAA=1 CCCC=3 BBBB=6 ");
  ASSERT_TRUE(operation("U3", "FIS_STERGERE()"));
  EXPECT_EQ(records(), "");
}

TEST_F(Filling, AScopeOfSeveralValuesTotalsEachGroupOnce) {
  addField("U3", "C", 1);  // the row kind
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  addRows("u3", {{{"SU3A1", "BBBA"}, {"SU3A2", "004"}, {"SU3N", "20"}},
                 {{"SU3A1", "BBBA"}, {"SU3A2", "002"}, {"SU3N", "10"}}});
  xdb::workAreas(rt).closeAll();
  setField("U3N", "LL", "  T");
  define("5", "03", "Pe cod", {{"TIPL", "L"}, {"GR1", "U3A2"}});
  // "BBB" holds BBBA and BBBB: the runs follow the groups alone, not the scope field's values.
  ASSERT_TRUE(operation("U3", "FIS_TOTAL(3)", {{"FILC", "U3A1"}, {"FILV", "'BBB'"}}));
  dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
  std::string out;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && t.getString(size_t(t.fieldIndex("SU3"))) == "T")
      out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A1"))))) + "/" +
             t.getString(size_t(t.fieldIndex("SU3A2"))) + "=" +
             std::to_string(int(t.getNumber(size_t(t.fieldIndex("SU3N"))))) + " ";
  EXPECT_EQ(out, "BBB/002=12 BBB/004=24 ");
}

TEST_F(Filling, AnExportTakesTheScopeOfItsOperation) {
  // The operation's formula has dropped the scope; the export builds its own from the definition.
  ASSERT_TRUE(operation("U3", "XOP_BLD_OBJ('DEL'), OPEXPORT(NIL, NIL, 'DEL', NIL, NIL)",
                        {{"FILC", "U3A1"}, {"FILV", "'BBBB'"}}));
  std::ifstream in(dir + "U3X.TXT", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("\"BBBB\",\"002\""), std::string::npos) << text.str();
  EXPECT_NE(text.str().find("\"BBBB\",\"004\""), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("AAAA"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("CCCC"), std::string::npos) << text.str();
}

TEST_F(Filling, FilledFromAnotherUserFileBySuffix) {
  // U5A1 and U5A2 pair with U3A1 and U3A2 (same suffix and kind); U5B has no partner.
  ASSERT_TRUE(operation("U3", "FIS_ADAUGARE('U5', \"U5A1 <> 'GGGG'\")"));
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 EEEE/005=0 FFFF/006=0 ");
  ASSERT_TRUE(operation("U3", "FIS_ADAUGARE('U5', '', 'T')"));
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 EEEE/005=0 FFFF/006=0 GGGG/007=0 ")
      << "records found by the key are left alone";
  // A condition: the records it names are reused, the ones left over deleted.
  ASSERT_TRUE(operation("U3", "FIS_ADAUGARE('U5', \"U5A1 = 'EEEE'\", \"U3A1 = 'BBBB'\")"));
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 EEEE/005=2 EEEE/005=0 FFFF/006=0 GGGG/007=0 ");
  EXPECT_FALSE(ev("FIS_ADAUGARE('U3', '')").asBool());
}

TEST_F(Filling, SequenceBreaksMarkedInKeyOrder) {
  addRows("u3", {{{"SU3A1", "BBBB"}, {"SU3A2", "005"}, {"SU3A21", "cinci"}, {"SU3N", "1"}},
                 {{"SU3A1", "AAAA"}, {"SU3A2", "007"}, {"SU3A21", "sapte"}, {"SU3N", "1"}}});
  xdb::workAreas(rt).closeAll();
  auto marks = [&] {
    dbf::Table t(dir + "U3.DBF", dbf::OpenOptions{true, true});
    std::string out;
    for (t.goTop(); !t.eof(); t.skip(1))
      out += std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SU3A21"))))) + ",";
    return out;
  };
  // Physical order CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 BBBB/005=1 AAAA/007=1: in key order
  // AAAA/007 does not rise above AAAA/001 and BBBB/005 not above BBBB/004; a new key starts afresh.
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      // The key leads the file's index.
      {"FIS_VALSUC('U3A1', {{'<', 'U3N', 'U3N'}}, 'U3A21', 'RUPT')", ",,,,RUPT,RUPT,"},
      // No index leads with the key: a temporary one; the first rule holds, the second decides.
      {"FIS_VALSUC('LEFT(U3A1, 2)', {{'==', 'U3A1', 'U3A1'}, {'<', 'U3N', 'U3N'}}, 'U3A21', 'R')", ",,,,R,R,"},
      // The previous record's expression differs from the current one's.
      {"FIS_VALSUC('U3A1', {{'<', 'U3N * 2', 'U3N'}}, 'U3A21', 'R')", ",,,R,R,R,"},
      {"FIS_VALSUC('U3A1', {{'>', 'U3N', '0'}}, 'U3A21', 'R')", ",,,,,,"},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(operation("U3", c.call)) << c.call;
    EXPECT_EQ(marks(), c.expected) << c.call;
    EXPECT_FALSE(std::ifstream(services::tempDir(rt) + "MAN" + frame::statId() + ".NTX")) << "the temporary index is erased";
  }
  // The file's order and record are given back.
  dbf::Table& t = onRecord("BBBB004");
  const uint32_t rec = t.recno();
  EXPECT_TRUE(ev("FIS_VALSUC('LEFT(U3A1, 1)', {{'<', 'U3N', 'U3N'}}, 'U3A21', 'M')").asBool());
  xdb::Area* a = xdb::workAreas(rt).area(slotArea(rt, selectedSlot(rt)));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->table->recno(), rec);
  EXPECT_EQ(a->table->order(), 1u);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(marks(), ",,,,M,M,");
}

}  // namespace
}  // namespace userfilestest
