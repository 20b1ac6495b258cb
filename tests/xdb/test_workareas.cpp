// The database functions through compiled expressions, on tables made in a
// temporary directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "xbase/display.h"
#include "xbase/fsutil.h"
#include "xdb/workareas.h"

using namespace xb;

namespace {

class Db : public ::testing::Test {
 protected:
  Runtime rt;
  std::string dir;
  void SetUp() override {
    registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    char tmpl[] = "/tmp/xdbXXXXXX";
    dir = mkdtemp(tmpl);
    rt.setVar("D", Value::string(dir + "/"));
    ev("DBCREATE(D + 'NOMM', {{'COD', 'C', 6, 0}, {'DEN', 'C', 20, 0}, {'PRET', 'N', 10, 2}, "
       "{'DATA', 'D', 8, 0}, {'ACTIV', 'L', 1, 0}, {'NOTE', 'M', 10, 0}, {'NB_UPD', 'N', 3, 0}})");
  }
  void TearDown() override {
    workAreas().closeAll();
    std::system(("rm -rf " + dir).c_str());
  }
  // A runtime of its own, on the same directory, for a forked child standing for another process.
  void setUpOther(Runtime& other) {
    registerBuiltins(other);
    xdb::registerDatabaseFunctions(other);
    other.setVar("D", Value::string(dir + "/"));
  }
  xdb::WorkAreas& workAreas() { return xdb::workAreas(rt); }
  Value ev(const std::string& e) { return rt.evalText(e); }
  std::string show(const std::string& e) {
    try {
      return displayText(ev(e), rt.settings);
    } catch (XbError& x) {
      return "E" + std::to_string(x.err->genCode);
    }
  }
  void fill(std::initializer_list<std::tuple<const char*, const char*, double>> rows) {
    for (auto& [cod, den, pret] : rows) {
      ev("DBAPPEND()");
      rt.setVar("XC", Value::string(cod));
      rt.setVar("XD", Value::string(den));
      rt.setVar("XP", Value::number(pret, 0, 2));
      ev("NOMM->COD := XC, NOMM->DEN := XD, PRET := XP, NOMM->DATA := STOD('20261215'), ACTIV := .T.");
    }
    ev("DBCOMMIT()");
  }
};

}  // namespace

TEST_F(Db, OpenReadWriteAndNavigate) {
  EXPECT_EQ(show("DBUSEAREA(.T., , D + 'nomm', 'NOMM', .T.)"), ".T.");
  EXPECT_EQ(show("ALIAS()"), "NOMM");
  EXPECT_EQ(show("USED()"), ".T.");
  EXPECT_EQ(show("LASTREC()"), "         0");
  EXPECT_EQ(show("EOF() .AND. BOF()"), ".T.");
  fill({{"A1", "Ciment", 10.5}, {"B2", "Var", 3.25}, {"C3", "Nisip", 7}});
  EXPECT_EQ(show("LASTREC()"), "         3");
  EXPECT_EQ(show("DBGOTOP(), COD"), "A1    ");
  EXPECT_EQ(show("PRET"), "     10.50");
  EXPECT_EQ(show("PRET * 2"), "        21.00");
  EXPECT_EQ(show("DTOS(DATA)"), "20261215");
  EXPECT_EQ(show("ACTIV"), ".T.");
  EXPECT_EQ(show("DBSKIP(), RECNO()"), "         2");
  EXPECT_EQ(show("DBGOBOTTOM(), FIELDGET(2)"), "Nisip               ");
  EXPECT_EQ(show("DBSKIP(), EOF()"), ".T.");
  EXPECT_EQ(show("COD"), "      ");
  EXPECT_EQ(show("DBGOTO(2), NOMM->(COD + DEN)"), "B2    Var                 ");
  EXPECT_EQ(show("FIELDPOS('pret')"), "         3");
  EXPECT_EQ(show("FCOUNT()"), "         7");
  EXPECT_EQ(show("DBSTRUCT()[3][2] + STR(DBSTRUCT()[3][3], 3)"), "N 10");
  // Types are checked on assignment.
  EXPECT_EQ(show("RLOCK()"), ".T.");
  EXPECT_EQ(show("PRET := 'x'"), "E33");
  EXPECT_EQ(show("PRET := 123456789"), "E34");
  // Memo fields read and write as text.
  EXPECT_EQ(show("NOTE := 'un text lung', NOTE"), "un text lung");
  // An area number names an area.
  EXPECT_EQ(show("1->(RECNO()) + 0"), "         2");
  EXPECT_EQ(show("1->COD"), "B2    ");
  EXPECT_EQ(show("200->(EOF())"), ".T.");
  EXPECT_EQ(show("NOPE->COD"), "E15");
  EXPECT_EQ(show("NOMM->NOFIELD"), "E14");
}

// A compiled alias->field finds its table again after the tables open and close: another
// table under the alias, or none.
TEST_F(Db, CompiledFieldReferencesFollowTheAlias) {
  ev("DBCREATE(D + 'ALT', {{'PRET', 'N', 6, 1}, {'COD', 'C', 3, 0}})");
  ev("DBUSEAREA(.T., , D + 'nomm', 'NOMM', .F.)");
  fill({{"A1", "Ciment", 10.5}});
  auto read = rt.compile("NOMM->COD + STR(NOMM->PRET, 8, 2)");
  auto write = rt.compile("NOMM->COD := 'Z9'");
  auto text = [&] {
    try {
      return rt.eval(*read).asString();
    } catch (XbError& x) {
      return "E" + std::to_string(x.err->genCode);
    }
  };
  EXPECT_EQ(text(), "A1       10.50");
  rt.eval(*write);
  EXPECT_EQ(text(), "Z9       10.50");
  // The other table under the alias, in another area and with its fields in another order.
  ev("DBCLOSEALL(), DBUSEAREA(.T., , D + 'nomm', 'X', .F.), DBUSEAREA(.T., , D + 'alt', 'NOMM', .F.)");
  ev("DBAPPEND(), FIELDPUT(1, 2.5), FIELDPUT(2, 'QQ')");
  EXPECT_EQ(text(), "QQ     2.50");
  rt.eval(*write);
  EXPECT_EQ(show("NOMM->COD + X->COD"), "Z9 Z9    ");
  ev("DBCLOSEALL()");
  EXPECT_EQ(text(), "E15");
}

TEST_F(Db, IndexesSeekFilterAndDeleted) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  fill({{"C3", "Nisip", 7}, {"A1", "Ciment", 10.5}, {"B2", "Var", 3.25}, {"A2", "Apa", 1}});
  ev("DBCREATEINDEX(D + 'NOMCOD', 'COD', {|| COD})");
  ev("DBCREATEINDEX(D + 'NOMPRET', 'PRET', {|| PRET})");
  EXPECT_EQ(show("INDEXORD()"), "         2");
  EXPECT_EQ(show("INDEXKEY(1)"), "COD");
  EXPECT_EQ(show("DBGOTOP(), COD"), "A2    ");
  EXPECT_EQ(show("DBSEEK(7), COD"), "C3    ");
  EXPECT_EQ(show("DBSETORDER(1), DBSEEK('B2'), RECNO()"), "         3");
  EXPECT_EQ(show("DBSEEK('A'), COD"), "A1    ");
  EXPECT_EQ(show("DBSEEK('A', .F., .T.), COD"), "A2    ");
  EXPECT_EQ(show("DBSEEK('Z'), EOF()"), ".T.");
  EXPECT_EQ(show("DBSEEK('B', .T.), COD"), "B2    ");
  // A key changed by a write moves the record in every order.
  EXPECT_EQ(show("DBSEEK('A1'), COD := 'Z9', DBCOMMIT(), DBGOBOTTOM(), COD"), "Z9    ");
  // Filters and deleted records are skipped.
  EXPECT_EQ(show("DBSETFILTER({|| PRET > 2}, 'PRET > 2'), DBFILTER()"), "PRET > 2");
  std::string seen;
  for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()")) seen += ev("COD").asString().substr(0, 2);
  EXPECT_EQ(seen, "B2C3Z9");
  ev("DBCLEARFILTER(), DBSEEK('B2'), DBDELETE()");
  seen.clear();
  for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()")) seen += ev("COD").asString().substr(0, 2);
  EXPECT_EQ(seen, "A2C3Z9");
  ev("SET(11, .F.)");
  EXPECT_EQ(show("DBSEEK('B2'), DELETED()"), ".T.");
  ev("DBRECALL(), SET(11, .T.)");
  // Reattaching the index files finds the same order.
  ev("DBCLOSEAREA(), DBUSEAREA(.T., , D + 'NOMM', 'NOMM'), DBSETINDEX(D + 'NOMCOD')");
  EXPECT_EQ(show("INDEXKEY()"), "COD");
  EXPECT_EQ(show("DBSEEK('C3'), DEN"), "Nisip               ");
}

// A key that only names a character field is read from the record as it stands: the field, not
// a variable of the name, written in any case and with blanks around it.
TEST_F(Db, AKeyNamingAFieldFollowsTheField) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  fill({{"C3", "Nisip", 7}, {"A1", "Ciment", 10.5}, {"B2", "Var", 3.25}});
  rt.setVar("DEN", Value::string("variabila"));
  ev("DBCREATEINDEX(D + 'NOMDEN', ' den ', {|| DEN})");
  auto order = [&] {
    std::string seen;
    for (ev("DBGOTOP()"); !ev("EOF()").asBool(); ev("DBSKIP()")) seen += ev("COD").asString().substr(0, 2);
    return seen;
  };
  EXPECT_EQ(order(), "A1C3B2");
  EXPECT_EQ(show("DBSEEK('Var'), COD"), "B2    ");
  EXPECT_EQ(show("NOMM->DEN := 'Apa', DBCOMMIT(), DBSEEK('Apa'), COD"), "B2    ");
  EXPECT_EQ(order(), "B2A1C3");
}

// A key written STR(field, length, decimals) over a numeric field, which is made without
// walking the expression, is the text the expression gives, for every length and value: a key
// with the same text joined to an empty string, which is evaluated, tells what it must be.
TEST_F(Db, KeysOfNumbersAreTheTextsTheirExpressionsGive) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  const double values[] = {0, -0.004, 0.005, 2.675, -5, -1234.5, 99999.995, 1234567.89, -999999.99, 0.01};
  for (double v : values) {
    ev("DBAPPEND()");
    rt.setVar("XP", Value::number(v, 0, 2));
    rt.setVar("XN", Value::number(double(int(v) % 100), 0, 0));
    ev("PRET := XP, NB_UPD := XN");
  }
  ev("DBCOMMIT()");
  const char* keys[] = {"STR(PRET,10,2)", " str( pret , 6 , 3 ) ", "STR(PRET,12,0)", "STR(PRET,3,2)",
                        "STR(NB_UPD,5,1)", "STR(PRET,10,2)+STR(NB_UPD,3,0)"};
  dbf::Table& t = *workAreas().area(workAreas().currentArea())->table;
  for (const char* key : keys) {
    rt.setVar("XK", Value::string(key));
    ev("DBCLEARINDEX(), DBCREATEINDEX(D + 'NATIVE', XK), DBCREATEINDEX(D + 'EVAL', XK + \"+''\")");
    for (uint32_t r = 1; r <= std::size(values); ++r) {
      t.goTo(r);
      EXPECT_EQ(t.currentKey(1), t.currentKey(2)) << key << " of " << values[r - 1];
    }
  }
}

// Locked updates of a shared table leave every order as the records say: an entry moves when a
// field its key reads changes, and stays, unevaluated, when none does; another process finds
// the records by their new keys.
TEST_F(Db, LockedUpdatesMoveTheEntriesOfTheKeysTheyChange) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  for (int i = 1; i <= 60; ++i) {
    char cod[8];
    std::snprintf(cod, sizeof cod, "K%02d", (i * 37) % 60);
    fill({{cod, "articol", double((i * 13) % 50)}});
  }
  ev("DBCREATEINDEX(D + 'NPRET', 'STR(PRET, 10, 2)'), DBCREATEINDEX(D + 'NZICOD', 'DTOS(DATA) + COD')");
  ev("DBCREATEINDEX(D + 'NDEN', 'UPPER(DEN) + STR(NB_UPD, 3)')");
  ev("DBCLOSEAREA(), DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)");
  ev("DBSETINDEX(D + 'NPRET'), DBSETINDEX(D + 'NZICOD'), DBSETINDEX(D + 'NDEN')");
  // Prices of every record, a code of every third, a name of every fifth.
  for (int i = 1; i <= 60; ++i) {
    rt.setVar("XI", Value::integer(i));
    ASSERT_EQ(show("DBGOTO(XI), RLOCK()"), ".T.");
    ev("PRET := PRET + 100 + XI");
    if (i % 3 == 0) ev("COD := 'N' + STRZERO(XI, 2)");
    if (i % 5 == 0) ev("DEN := 'nou', NB_UPD := XI");
    ev("DBUNLOCK()");
  }
  dbf::Table& t = *workAreas().area(workAreas().currentArea())->table;
  for (size_t order = 1; order <= 3; ++order) {
    dbf::IndexCheck c = t.checkIndex(order);
    EXPECT_TRUE(c.ok) << order << ": " << c.problem;
    EXPECT_EQ(c.entries, 60u) << order;
  }
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Runtime other;
    setUpOther(other);
    auto is = [&](const std::string& e, const char* want) { return displayText(other.evalText(e), other.settings) == want; };
    other.evalText("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)");
    other.evalText("DBSETINDEX(D + 'NPRET'), DBSETINDEX(D + 'NZICOD'), DBSETINDEX(D + 'NDEN')");
    // Record 30: price 40 + 130, code K30 become N30; record 25: named anew.
    bool ok = is("DBSEEK(STR(170, 10, 2)), RECNO()", "        30");
    ok = ok && is("DBSEEK(STR(40, 10, 2)), FOUND()", ".F.");
    ok = ok && is("DBSETORDER(2), DBSEEK('20261215N30'), RECNO()", "        30");
    ok = ok && is("DBSEEK('20261215K30'), FOUND()", ".F.");
    ok = ok && is("DBSETORDER(3), DBSEEK('NOU' + SPACE(17) + ' 25'), RECNO()", "        25");
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(Db, EvalLocateAndLocks) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)");
  fill({{"A1", "x", 1}, {"A2", "y", 2}, {"A3", "z", 3}});
  rt.setVar("TOTAL", Value::integer(0));
  ev("DBEVAL({|| TOTAL := TOTAL + PRET}, {|| PRET >= 2})");
  EXPECT_EQ(show("TOTAL"), "         5.00");
  ev("__DBLOCATE({|| PRET > 1})");
  EXPECT_EQ(show("FOUND(), RECNO()"), "         2");
  ev("__DBCONTINUE()");
  EXPECT_EQ(show("RECNO()"), "         3");
  ev("__DBCONTINUE()");
  EXPECT_EQ(show("FOUND()"), ".F.");
  EXPECT_EQ(show("DBGOTO(1), RLOCK()"), ".T.");
  EXPECT_EQ(show("FLOCK()"), ".T.");
  ev("DBUNLOCK()");
  // Writing a shared record without its lock is refused.
  EXPECT_EQ(show("DBGOTO(2), COD := 'Q'"), "E38");
}

TEST_F(Db, ExclusiveUseByAnotherProcessSetsNetErr) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    Runtime crt;
    setUpOther(crt);
    crt.evalText("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
    char c = 'r';
    (void)!write(ready[1], &c, 1);
    sleep(30);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(show("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)"), ".F.");
  EXPECT_EQ(show("NETERR()"), ".T.");
  EXPECT_EQ(show("USED()"), ".F.");
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(show("DBUSEAREA(.F., , D + 'NOMM', 'NOMM', .T.)"), ".T.");
  EXPECT_EQ(show("NETERR()"), ".F.");
}

// A script's append in a shared area reaches the file with its write-back; a pause (any wait of
// the program) writes it first, so that another process sees it and appends after it.
TEST_F(Db, ASharedAppendIsOnDiskBeforeTheProgramWaits) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)");
  fill({{"A1", "x", 1}});
  auto otherAppends = [&](const char* code) {
    pid_t child = fork();
    if (child == 0) {
      Runtime crt;
      setUpOther(crt);
      crt.evalText("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .T.)");
      int n = static_cast<int>(crt.evalText("LASTREC()").asNumber());
      if (!crt.evalText("DBAPPEND(), !NETERR()").asBool()) _exit(100 + n);
      crt.evalText(std::string("NOMM->COD := '") + code + "', DBCOMMIT()");
      _exit(n);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ev("DBAPPEND(), NOMM->COD := 'A2', DBUNLOCK()");
  EXPECT_EQ(otherAppends("B3"), 2);
  ev("DBAPPEND(), NOMM->COD := 'A4'");
  EXPECT_EQ(otherAppends("B5"), 103);  // ours holds the append until it is written back or waits
  rt.clock().sleep(0.001);
  EXPECT_EQ(otherAppends("B5"), 4);
  ev("DBUNLOCK()");
  EXPECT_EQ(show("LASTREC()"), "         5");
  EXPECT_EQ(show("DBGOTO(4), COD"), "A4    ");
  EXPECT_EQ(show("DBGOTO(5), COD"), "B5    ");
}

TEST_F(Db, SdfAndDelimitedRoundTrip) {
  ev("DBUSEAREA(.T., , D + 'NOMM', 'NOMM', .F.)");
  fill({{"A1", "Ciment", 10.5}, {"B2", "Var, fin", 3.25}});
  ev("__DBDELIM(.T., D + 'out.txt', , {'COD', 'DEN', 'PRET'})");
  ev("__DBSDF(.T., D + 'out.sdf', {'COD', 'PRET'})");
  std::string sdf;
  ASSERT_TRUE(xb::readWholeFile(dir + "/out.sdf", sdf));
  EXPECT_EQ(sdf, "A1         10.50\r\nB2          3.25\r\n\x1A");  // MEMOREAD leaves the end-of-file byte out
  EXPECT_EQ(show("MEMOREAD(D + 'out.sdf')"), "A1         10.50\r\nB2          3.25\r\n");
  ev("__DBZAP()");
  EXPECT_EQ(show("LASTREC()"), "         0");
  ev("__DBDELIM(.F., D + 'out.txt', , {'COD', 'DEN', 'PRET'})");
  EXPECT_EQ(show("LASTREC()"), "         2");
  EXPECT_EQ(show("DBGOTO(2), DEN"), "Var, fin            ");
  EXPECT_EQ(show("PRET"), "      3.25");
}

TEST_F(Db, AMemoFieldIsOfTypeM) {
  ev("DBUSEAREA(.T., , D + 'nomm', 'NOMM', .F.)");
  fill({{"A1", "Ciment", 10.5}});
  ev("NOTE := 'un text'");
  rt.setVar("CNOTE", Value::string("x"));
  struct Case {
    const char* expr;
    const char* want;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"TYPE('NOTE')", "M"},
           {"TYPE('NOMM->NOTE')", "M"},
           {"TYPE('FIELD->NOTE')", "M"},
           {"VALTYPE(NOTE)", "M"},
           {"VALTYPE(NOMM->NOTE)", "M"},
           {"NOMM->(VALTYPE(NOTE))", "M"},
           {"TYPE('COD')", "C"},
           {"VALTYPE(COD)", "C"},
           // A text made from the memo, or a variable holding it, is a character value.
           {"TYPE('NOTE + \"\"')", "C"},
           {"VALTYPE(TRIM(NOTE))", "C"},
           {"CNOTE := NOTE, VALTYPE(CNOTE)", "C"},
           {"TYPE('CNOTE')", "C"},
           {"VALTYPE(PRET)", "N"},
           {"TYPE('NOPE->NOTE')", "U"},
       })
    EXPECT_EQ(show(c.expr), c.want) << c.expr;
  // Once the table is closed the name is no field: a variable of that name is what it holds.
  ev("DBCLOSEALL()");
  rt.setVar("NOTE", Value::string("var"));
  EXPECT_EQ(show("VALTYPE(NOTE) + TYPE('NOTE')"), "CC");
}

TEST(WorkAreasFromTheStart, AnAreaNumberReachesAnEmptyAreaBeforeAnyTableIsOpen) {
  Runtime rt;
  registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  EXPECT_TRUE(rt.evalText("200->(EOF())").asBool());
  EXPECT_EQ(rt.evalText("200->(ALIAS())").asString(), "");
  EXPECT_EQ(rt.evalText("SELECT()").asInt(), 1);  // the current area is left as it was
}
