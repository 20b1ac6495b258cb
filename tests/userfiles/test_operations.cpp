// Operations over the records of a user file: every record in scope once,
// whatever the formulas write, read-only runs, the record scope, and the
// single-record run's locks.
#include "../support/child_hold.h"
#include "frame/oplog.h"
#include "ops_fixture.h"
#include "userfiles/rebuild.h"
#include "userfiles/salops.h"

namespace userfilestest {
namespace {

using namespace userfiles;

class OperationRun : public Operations {
 protected:
  void SetUp() override {
    Operations::SetUp();
    noScreenWaits();
  }
  bool run(const std::string& nr) {
    select("U3");
    return opSal(rt, "O", nr, true);
  }
};

TEST_F(OperationRun, EachRecordInScopeOnceEvenWhenTheKeyIsRewritten) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> def;
    std::string after;
  };
  const std::vector<Case> cases = {
      // Each record moves to the end of the index: a walk on it would meet them again.
      {"the key rewritten",
       {{"TIPF", "-"}, {"OPER2", "U3A1 := 'Z' + SUBSTR(U3A1, 2, 3), U3N := U3N + 10"}},
       "ZCCC/003=13 ZAAA/001=11 ZBBB/002=12 ZBBB/004=14 "},
      {"a read-only run writes nothing", {{"TIPF", "R-"}, {"OPER2", "U3N := 99"}}, "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 "},
      {"a formula may keep its record from being written",
       {{"TIPF", "-"}, {"OPER2", "U3N := U3N * 2, SAL_OPMODE := IIF(U3A2 == '002', 'R', 'W')"}},
       "CCCC/003=6 AAAA/001=2 BBBB/002=2 BBBB/004=8 "},
      {"the scope on an indexed field",
       {{"TIPF", "-"}, {"FILC", "U3A1"}, {"FILV", "'BBBB'"}, {"OPER2", "U3A1 := 'A' + U3A1, U3N := U3N + 100"}},
       "CCCC/003=3 AAAA/001=1 ABBB/002=102 ABBB/004=104 "},
      {"formulas in turn, each on the record as written",
       {{"TIPF", "-"}, {"OPER2", "U3N := U3N + 1"}, {"OPER5", "U3N := U3N * 10"}},
       "CCCC/003=40 AAAA/001=20 BBBB/002=30 BBBB/004=50 "},
  };
  const std::string before = records();
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::system(("cp " + dir + "U3.DBF " + dir + "U3.KEEP && cp " + dir + "U3A.NTX " + dir + "U3A.KEEPX").c_str());
    char nr[16];
    std::snprintf(nr, sizeof nr, "%02d", ++n);
    define("1", nr, c.name, c.def);
    ASSERT_TRUE(run(nr));
    EXPECT_EQ(records(), c.after);
    xdb::workAreas(rt).closeAll();
    std::system(("cp " + dir + "U3.KEEP " + dir + "U3.DBF && cp " + dir + "U3A.KEEPX " + dir + "U3A.NTX").c_str());
    EXPECT_EQ(records(), before);
  }
  // The run is logged as one entry, opened and closed.
  const auto entries = log();
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.back().find("formulas in turn"), std::string::npos) << entries.back();
}

TEST_F(OperationRun, HooksAndTheFormulasAroundTheRun) {
  define(" ", "01", "deschidere", {{"OPER1", "(HOOKS := HOOKS + 'o', .T.)"}});
  define(" ", "02", "inchidere", {{"OPER1", "(HOOKS := HOOKS + 'c', .T.)"}});
  define("1", "01", "cu inainte si dupa",
         {{"TIPF", "-"}, {"OPER1", "HOOKS := HOOKS + 'b'"}, {"OPER2", "HOOKS := HOOKS + 'r'"}, {"OPER6", "HOOKS := HOOKS + 'a'"}});
  define("1", "02", "fara articole", {{"TIPF", "-"}, {"OPER1", "(HOOKS := HOOKS + 'b', X_ARTCALC := .F.)"},
                                      {"OPER2", "HOOKS := HOOKS + 'r'"}});
  rt.declarePublic("HOOKS", Value::string(""));
  ASSERT_TRUE(run("01"));
  EXPECT_EQ(rt.getVar("HOOKS").asString(), "obrrrrac");
  rt.setVar("HOOKS", Value::string(""));
  ASSERT_TRUE(run("02"));
  EXPECT_EQ(rt.getVar("HOOKS").asString(), "obc");
  // An open hook that answers false stops the run before anything.
  define(" ", "01", "", {});
  xdb::workAreas(rt).closeAll();
  {
    dbf::Table& t = openTable("tfl");
    ASSERT_TRUE(t.lockTable());
    t.setOrder(1);
    ASSERT_TRUE(t.seek("U3 01"));
    put(t, "OPER1", "(HOOKS := HOOKS + 'x', .F.)");
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
  rt.setVar("HOOKS", Value::string(""));
  EXPECT_FALSE(run("01"));
  EXPECT_EQ(rt.getVar("HOOKS").asString(), "x");
  // A definition gone meanwhile, a wrong letter.
  EXPECT_FALSE(run("07"));
  EXPECT_FALSE(opSal(rt, "X", "01", true));
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2], "Modificari de alt utilizator. Operatie abandonata !");
  EXPECT_EQ(messages.back(), "Apel op_sal ERONAT !");
}

// The records left with messages are counted: shown at the end, or, in a
// batch run, handed to the batch's list {code, title, count}.
TEST_F(OperationRun, RecordsWithMessagesAreCountedOnScreenOrForTheBatch) {
  addField("U3Z1", "C", 20);
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  define("1", "01", "marcare", {{"TIPF", "-"}, {"OPER2", "U3Z1 := IIF(U3N > 2, '** prea mare', '')"}});
  ASSERT_TRUE(run("01"));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Nr. articole cu erori/avertismente in Articole:   2");
  messages.clear();
  rt.declarePublic("ApelBat", Value::logical(true));
  rt.declarePublic("ApelBatErr", Value::newArray());
  ASSERT_TRUE(run("01"));
  for (const std::string& m : messages) EXPECT_EQ(m.find("Nr. articole"), std::string::npos) << m;
  const Value errs = rt.getVar("ApelBatErr");
  ASSERT_EQ(frame::itemsOf(errs).size(), 1u);
  const Value e = frame::element(errs, 1);
  EXPECT_EQ(frame::element(e, 1).asString(), "U3");
  EXPECT_EQ(frame::element(e, 2).asString(), "Articole");
  EXPECT_EQ(frame::element(e, 3).asInt(), 2);
}

// A progress field's line stands in the run's area: from row 4, column 1.
TEST_F(OperationRun, TheProgressLinesStandFromRowFourColumnOne) {
  addField("U303", "C", 4);
  setField("U303", "TG", "Progres");
  select("U3");
  ASSERT_TRUE(cmpsSalStr(rt));
  forgetDescriptors(rt, 0);
  snapOnF12();
  define("1", "01", "progres", {{"TIPF", "-"}, {"OPER2", "SNAP()"}});
  ASSERT_TRUE(run("01"));
  ASSERT_FALSE(snaps.empty());
  EXPECT_EQ(snaps[0][4].find("Progres             : "), 1u) << snap(0);
  EXPECT_EQ(snaps[0][3].find("Progres"), std::string::npos) << snap(0);
}

// The question of a run: the explanations from line 4 and "Executati ?" on
// the last line, the window tall enough for the progress lines to come.
TEST_F(OperationRun, TheQuestionStandsOnTheLastLineOfItsWindow) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> def;
    int progress;  // progress fields U303..
    std::vector<std::string> below;  // the lines under the name, to the question
  };
  const std::vector<Case> cases = {
      {"without explanations", {}, 0, {"", "Executati ?"}},
      {"with explanations", {{"EXPL1", "prima"}, {"EXPL2", "a doua"}}, 0, {"", "prima", "a doua", "", "Executati ?"}},
      {"room for six progress lines", {{"OPER2", "U3N := U3N"}}, 6, {"", "", "", "", "Executati ?"}},
  };
  snapOnF12();
  int nr = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 3; k < 3 + c.progress; ++k) {
      addField("U30" + std::to_string(k), "C", 4);
      setField("U30" + std::to_string(k), "TG", "Progres " + std::to_string(k));
    }
    select("U3");
    ASSERT_TRUE(cmpsSalStr(rt));
    forgetDescriptors(rt, 0);
    const std::string number = "0" + std::to_string(++nr);
    define("1", number, std::string("intrebare ") + c.name, c.def);
    snaps.clear();
    vt->type("{F12}{Esc}");
    select("U3");
    EXPECT_FALSE(opSal(rt, "O", number, false));
    ASSERT_FALSE(snaps.empty());
    size_t row = 0;
    while (row < snaps[0].size() && snaps[0][row].find("intrebare") == std::string::npos) ++row;
    ASSERT_LT(row, snaps[0].size()) << snap(0);
    const size_t column = snaps[0][row].find("intrebare");
    for (size_t i = 0; i < c.below.size(); ++i) {
      ASSERT_LT(row + 1 + i, snaps[0].size());
      const std::string line = snaps[0][row + 1 + i].substr(column, 11);
      EXPECT_EQ(std::string(xb::rtrim(line)), c.below[i]) << "line " << i << "\n" << snap(0);
    }
    // The line under the question is the window's frame.
    const std::string after = snaps[0][row + 1 + c.below.size()].substr(column, 11);
    EXPECT_EQ(after.find_first_of("abcdefghijklmnopqrstuvwxyzE?"), std::string::npos) << snap(0);
  }
}

TEST_F(OperationRun, OneRecordReleasesItsLockWhenTheLogCannotBeHad) {
  define("1", "01", "pe articol", {{"TIPF", "-"}, {"OPER2", "U3N := U3N + 1"}});
  // Another process holds the operation log.
  const std::string zlog = dir + "ZLOG.DBF";
  pid_t holder = testsupport::holdInChild([zlog] {
    auto* t = new dbf::Table(zlog, dbf::OpenOptions{false, false});
    t->lockTable();
  });
  ASSERT_GT(holder, 0);
  ev("Z_USEALIAS('tfl', NIL, 'R')");
  dbf::Table& t = onRecord("AAAA001");
  const uint32_t rec = t.recno();
  EXPECT_TRUE(salCalcA(rt, "01", false));
  EXPECT_TRUE(t.lockedRecords().empty()) << "the record lock stays held";
  testsupport::releaseChild(holder);
  // Another process can now take the record; the record was not written.
  const int rc = inChild([&] {
    dbf::Table other(dir + "U3.DBF", dbf::OpenOptions{true, false});
    return other.lockRecord(rec) ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=1 BBBB/002=2 BBBB/004=4 ");
  // With the log free it runs, and releases the lock after the write.
  EXPECT_TRUE(salCalcA(rt, "01", false));
  EXPECT_TRUE(t.lockedRecords().empty());
  EXPECT_EQ(records(), "CCCC/003=3 AAAA/001=2 BBBB/002=2 BBBB/004=4 ");
}

}  // namespace
}  // namespace userfilestest
