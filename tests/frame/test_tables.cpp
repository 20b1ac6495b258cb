// Table access through the catalogue: save lists, retries, locks between
// processes, the record version, and the look-up of codes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/tables.h"
#include "support/child_hold.h"

using xb::Value;

namespace {

class Tables : public fixture::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    dbf::Table::create(dir + "/NOMM.DBF",
                       {dbf::charField("COD", 6), dbf::charField("DEN", 20), dbf::numField("NB_UPD", 3)});
    {
      dbf::Table t(dir + "/NOMM.DBF", dbf::OpenOptions{false, false});
      for (auto [c, d] : {std::pair{"C3", "Nisip"}, {"A1", "Ciment"}, {"B2", "Var"}, {"D4", "Apa"}}) {
        t.appendBlank();
        t.putString(0, c);
        t.putString(1, d);
        t.putNumber(2, 0);
      }
      t.close();
    }
    fixture::writeCatalogue(dir, {{"comp", "SOC", "", "Societate"},
                                  {"nomm", "NOMM", "", "Nomenclator", "", {"NOMCOD", "NOMDEN"}, {"COD", "DEN"}}});
    // Index files are built once, as an installation has them.
    rt.setVar("D", Value::string(dir + "/"));
    ev("DBUSEAREA(.T., , D + 'NOMM', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'NOMCOD', 'COD', {|| COD}), DBCREATEINDEX(D + 'NOMDEN', 'DEN', {|| DEN}), DBCLOSEAREA()");
    frame::loadCatalogue(rt, dir + "/");
  }

  // A child process that holds something until killed; returns its pid once it holds it.
  pid_t holdInChild(const std::string& expr) {
    pid_t child = testsupport::holdInChild([&] {
      auto* crt = new xb::Runtime;  // kept, with what it holds, until the child is killed
      xb::registerBuiltins(*crt);
      xdb::registerDatabaseFunctions(*crt);
      crt->setVar("D", Value::string(dir + "/"));
      crt->evalText(expr);
    });
    EXPECT_GT(child, 0);
    return child;
  }
  void release(pid_t child) { testsupport::releaseChild(child); }
};

}  // namespace

TEST_F(Tables, UseAliasOpensInItsSlotAndCloseAliasRestoresTheCaller) {
  Value save = Value::newArray();
  rt.setVar("SAVE", save);
  EXPECT_TRUE(ev("Z_USEALIAS('nomm', SAVE)").asBool());
  int n = frame::slotOf(rt, "nomm");
  EXPECT_EQ(ev("SELECT()").asNumber(), n);
  EXPECT_EQ(ev("ALIAS()").asString(), "NOMM");
  EXPECT_EQ(ev("INDEXORD()").asNumber(), 1);
  EXPECT_EQ(ev("COD").asString(), "A1    ");
  ASSERT_EQ(save.arrayPtr()->items.size(), 1u);
  // The caller moves on: order 2, a filter, a record.
  ev("DBSETORDER(2), DBSETFILTER({|| COD <> 'A1'}, \"COD <> 'A1'\"), DBSEEK('Nisip')");
  double rec = ev("RECNO()").asNumber();
  // A nested routine finds it open and changes its view.
  Value inner = Value::newArray();
  rt.setVar("INNER", inner);
  EXPECT_TRUE(ev("Z_USEALIAS({'nomm'}, INNER)").asBool());
  ASSERT_EQ(inner.arrayPtr()->items.size(), 1u);
  EXPECT_EQ(inner.arrayPtr()->items[0].arrayPtr()->items.size(), 4u);
  EXPECT_EQ(ev("INDEXORD()").asNumber(), 1);
  EXPECT_EQ(ev("DBFILTER()").asString(), "COD <> 'A1'");
  ev("DBCLEARFILTER(), DBGOTOP()");
  ev("Z_CLOSEALIAS(, INNER)");
  EXPECT_TRUE(inner.arrayPtr()->items.empty());
  EXPECT_TRUE(ev("USED()").asBool());
  EXPECT_EQ(ev("INDEXORD()").asNumber(), 2);
  EXPECT_EQ(ev("DBFILTER()").asString(), "COD <> 'A1'");
  EXPECT_EQ(ev("RECNO()").asNumber(), rec);
  // A record deleted meanwhile leaves the table on the next one.
  ev("Z_USEALIAS('nomm', INNER), DBSEEK('C3'), Z_RECLOCK(), DBDELETE(), Z_UNLOCK()");
  ev("DBSETORDER(2), DBSEEK('Ciment')");
  Value r2 = ev("RECNO()");
  ev("DBGOTO(1)");  // C3, deleted
  rt.setVar("INNER2", Value::newArray());
  Value inner2 = rt.getVar("INNER2");
  inner2.arrayPtr()->items.push_back(Value::newArray(4));
  auto& e = inner2.arrayPtr()->items[0].arrayPtr()->items;
  e[0] = Value::string("nomm");
  e[1] = Value::integer(2);
  e[2] = Value::string("");
  e[3] = Value::integer(1);
  ev("Z_CLOSEALIAS(, INNER2)");
  EXPECT_NE(ev("RECNO()").asNumber(), 1);
  EXPECT_FALSE(ev("DELETED()").asBool());
  (void)r2;
  ev("Z_CLOSEALIAS(, SAVE)");
  EXPECT_FALSE(ev("USED()").asBool());
  EXPECT_EQ(endMessage([&] { ev("Z_USEALIAS('nosuch')"); }), "1:Fisierul: nosuch nu este definit !");
}

TEST_F(Tables, OpenTablesGivesEverythingBackOnAnError) {
  const int n = frame::slotOf(rt, "nomm");
  // Unopened: the scope opens and closes it; an error inside leaves nothing open.
  ev("DBSELECTAREA(150)");
  EXPECT_THROW(
      {
        frame::OpenTables tables(rt);
        ASSERT_TRUE(tables.use("nomm", "RS"));
        EXPECT_EQ(ev("SELECT()").asNumber(), n);
        ev("DBSEEK('B2')");
        throw xb::BreakException{Value()};
      },
      xb::BreakException);
  EXPECT_EQ(ev("SELECT()").asNumber(), 150);
  EXPECT_FALSE(ev("USED('NOMM')").asBool());
  // Already open in another view: order, filter and record come back, the table stays open.
  ev("Z_USEALIAS('nomm'), DBSETORDER(2), DBSETFILTER({|| COD <> 'A1'}, \"COD <> 'A1'\"), DBSEEK('Nisip'), "
     "DBSELECTAREA(150)");
  double rec = ev("NOMM->(RECNO())").asNumber();
  EXPECT_THROW(
      {
        frame::OpenTables tables(rt);
        ASSERT_TRUE(tables.use("nomm"));
        ev("DBCLEARFILTER(), DBGOBOTTOM()");
        throw xb::BreakException{Value()};
      },
      xb::BreakException);
  EXPECT_EQ(ev("SELECT()").asNumber(), 150);
  EXPECT_EQ(ev("NOMM->(INDEXORD())").asNumber(), 2);
  EXPECT_EQ(ev("NOMM->(DBFILTER())").asString(), "COD <> 'A1'");
  EXPECT_EQ(ev("NOMM->(RECNO())").asNumber(), rec);
  // A table that is not catalogued is a plain false for tryUse, the end of the program for use.
  frame::OpenTables tables(rt);
  EXPECT_FALSE(tables.tryUse("nosuch"));
  EXPECT_EQ(endMessage([&] { tables.use("nosuch"); }), "1:Fisierul: nosuch nu este definit !");
}

TEST_F(Tables, RecordLockRetriesThenAsks) {
  pid_t child = holdInChild("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.), DBGOTO(2), RLOCK()");
  ev("Z_USEALIAS('nomm'), DBGOTO(2)");
  // Default budget: 21 tries half a second apart, then Retry/Abandon (answered Abandon).
  EXPECT_FALSE(ev("Z_RECLOCK()").asBool());
  EXPECT_EQ(plain().shown.size(), 20u);
  EXPECT_DOUBLE_EQ(clock->slept, 10.0);
  ASSERT_EQ(plain().questions.size(), 1u);
  EXPECT_EQ(plain().questions[0], "Incerc sa blochez un articol in fis. " + dir + "/NOMM");
  EXPECT_EQ(plain().bottom, "");  // restored
  // Zero: one try, no window.
  plain().shown.clear();
  EXPECT_FALSE(ev("Z_RECLOCK(0)").asBool());
  EXPECT_TRUE(plain().shown.empty());
  EXPECT_EQ(plain().questions.size(), 1u);
  // Retry after the other process let go.
  plain().answers = {true};
  release(child);
  EXPECT_TRUE(ev("Z_RECLOCK(1)").asBool());
}

TEST_F(Tables, TableAndAppendLocksBetweenProcesses) {
  pid_t child = holdInChild("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.), FLOCK()");
  ev("Z_USEALIAS('nomm')");
  EXPECT_FALSE(ev("Z_FILLOCK(-1)").asBool());
  EXPECT_DOUBLE_EQ(clock->slept, 1.0);
  EXPECT_FALSE(ev("Z_ADDREC(0)").asBool());
  release(child);
  EXPECT_TRUE(ev("Z_FILLOCK(0)").asBool());
  ev("Z_UNLOCK()");
  EXPECT_TRUE(ev("Z_ADDREC(0)").asBool());
  EXPECT_EQ(ev("LASTREC()").asNumber(), 5);
}

TEST_F(Tables, ExclusiveOpenElsewhereRetriesElevenTimes) {
  pid_t child = holdInChild("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  EXPECT_FALSE(ev("Z_USEALIAS('nomm')").asBool());
  EXPECT_DOUBLE_EQ(clock->slept, 10.0);
  EXPECT_EQ(plain().shown.size(), 10u);
  EXPECT_EQ(plain().shown[0], "Incerc sa deschid PARTAJAT fisierul Nomenclator");
  ASSERT_EQ(plain().questions.size(), 1u);
  // In batch mode the question waits for nobody: it is collected as an error.
  rt.setVar("APELBAT", Value::logical(true));
  EXPECT_FALSE(ev("Z_NETUSE(D + 'NOMM', 'E', 0, 'Nomenclator')").asBool());
  EXPECT_FALSE(ev("Z_NETUSE(D + 'NOMM', 'E', 1, 'Nomenclator')").asBool());
  Value msgs = rt.getVar("Z_BATMESSAGES");
  ASSERT_EQ(msgs.arrayPtr()->items.size(), 1u);
  EXPECT_EQ(msgs.arrayPtr()->items[0].asString(), "*** Incerc sa deschid EXCLUSIV fisierul Nomenclator");
  release(child);
  rt.setVar("APELBAT", Value::logical(false));
  EXPECT_TRUE(ev("Z_USEALIAS('nomm')").asBool());
}

TEST_F(Tables, RecordVersionDetectsAnotherUsersChange) {
  ev("Z_USEALIAS('nomm'), DBSEEK('B2')");
  rt.setVar("OLD", ev("NB_UPD"));
  // Another process updates the record in the meantime, with the version.
  pid_t child = fork();
  if (child == 0) {
    xb::Runtime crt;
    xb::registerBuiltins(crt);
    xdb::registerDatabaseFunctions(crt);
    crt.setVar("D", Value::string(dir + "/"));
    crt.evalText(
        "DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.), DBGOTO(3), RLOCK(), "
        "DEN := 'Var hidratata', NB_UPD := (NB_UPD + 1) % 1000, DBUNLOCK()");
    _exit(0);
  }
  waitpid(child, nullptr, 0);
  EXPECT_TRUE(ev("Z_RECLOCK(0)").asBool());
  EXPECT_NE(ev("NB_UPD").asNumber(), rt.getVar("OLD").asNumber());
  EXPECT_EQ(ev("DEN").asString(), "Var hidratata       ");
  ev("Z_UNLOCK()");
}

TEST_F(Tables, CodeLookupAndDamagedIndex) {
  ev("Z_USEALIAS('nomm')");
  ev("DBGOTO(4)");
  EXPECT_TRUE(ev("Z_VFCODE('B2', {|| COD = 'B2'}, 1)").asBool());
  EXPECT_EQ(ev("RECNO()").asNumber(), 4);  // position kept
  EXPECT_FALSE(ev("Z_VFCODE('Z9', , 1)").asBool());
  EXPECT_TRUE(ev("Z_VFCODE(, {|| DEN = 'Apa'}, 0)").asBool());
  EXPECT_EQ(ev("INDEXORD()").asNumber(), 1);
  EXPECT_EQ(endMessage([&] { ev("Z_VFCODE('B2', {|| .F.}, 1)"); }), "1:Indecsii fisierului Nomenclator distrusi !");
}

TEST_F(Tables, RecordsAsHashes) {
  ev("Z_USEALIAS('nomm'), DBSEEK('A1')");
  Value h = ev("Z_GETREC()");
  ASSERT_TRUE(h.isHash());
  EXPECT_EQ(h.hashPtr()->find(Value::string("den"))->asString(), "Ciment              ");
  EXPECT_TRUE(ev("Z_CLONEREC()").asBool());
  EXPECT_EQ(ev("RECNO()").asNumber(), 5);
  EXPECT_EQ(ev("DEN").asString(), "Ciment              ");
  EXPECT_FALSE(ev("Z_PUTREC({=>})").asBool());
  EXPECT_FALSE(ev("Z_PUTREC('x')").asBool());
}

TEST_F(Tables, SafeEraseAndAccessModes) {
  std::string f = dir + "/gone.tmp";
  FILE* fp = fopen(f.c_str(), "w");
  fclose(fp);
  rt.setVar("F", Value::string(f));
  EXPECT_TRUE(ev("Z_SAFEERASE(F)").asBool());
  EXPECT_TRUE(ev("Z_SAFEERASE(F)").asBool());
  // A catalogued table whose file is absent is marked "A".
  frame::newAlias(rt, "lipsa", dir + "/", "LIPSA", Value::string("Lipsa"), Value(), Value(), Value(), Value());
  int n = frame::slotOf(rt, "lipsa");
  int m = frame::slotOf(rt, "nomm");
  Value slots = Value::newArray();
  slots.arrayPtr()->items = {Value::integer(n), Value::integer(m)};
  frame::getAccessMode(rt, slots);
  EXPECT_EQ(frame::slot(rt, n).accessMode, "A");
  EXPECT_EQ(frame::slot(rt, m).accessMode, "W");
  // The consultation-only mode opens read-only.
  EXPECT_EQ(ev("Z_SETACCESMODE('R')").asString(), "W");
  ev("Z_USEALIAS('nomm'), Z_RECLOCK(0)");
  EXPECT_THROW(ev("DEN := 'x'"), xb::XbError);
}

TEST(RecordVersion, WrapsAfter999) {
  for (auto [from, to] : {std::pair{0.0, 1}, {998.0, 999}, {999.0, 0}, {-1.0, 0}})
    EXPECT_EQ(frame::nextNbUpd(from), to) << from;
}
