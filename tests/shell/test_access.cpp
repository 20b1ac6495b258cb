// Access rights: each operation letter against read-only modes, the
// installation hook, the user and special passwords, and the developer code.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/tables.h"
#include "scripts/scripts.h"
#include "shell/access.h"
#include "shell/mainproc.h"
#include "xdb/workareas.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"

using xb::Value;

namespace {

class Access : public fixture::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    scripts::registerScripts(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    dbf::Table::create(dir + "/APL.DBF",
                       {dbf::charField("CODE", 1), dbf::charField("PW1", 10), dbf::charField("PW2", 10)});
    for (const char* t : {"TDOC", "NOMM"}) dbf::Table::create(dir + "/" + t + ".DBF", {dbf::charField("COD", 5)});
    fixture::writeCatalogue(dir, {{"apl", "APL", "", "Aplicatii"},
                                  {"tdoc", "TDOC", "", "Tipuri documente"},
                                  {"nomm", "NOMM", "", "Nomenclator"}});
    frame::loadCatalogue(rt, dir + "/");
  }
  void passwords(const std::string& pw1, const std::string& pw2) {
    dbf::Table t(dir + "/APL.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(0, "M");
    t.putString(1, rt.evalText("Z_ENCODE('" + pw1 + "')").asString());
    t.putString(2, rt.evalText("Z_ENCODE('" + pw2 + "')").asString());
    t.close();
  }
  bool test(const char* op, const char* what = nullptr, const char* table = nullptr) {
    if (table)
      ev(std::string("Z_USEALIAS('") + table + "')");
    else
      ev("DBSELECTAREA(100)");
    return shell::accessTest(rt, op ? Value::string(op) : Value(), what ? Value::string(what) : Value());
  }
};

}  // namespace

TEST_F(Access, NoApplicationRecordRefusesEverythingSilently) {
  EXPECT_FALSE(test("V"));
  EXPECT_TRUE(plain().messages.empty());
}

TEST_F(Access, ReadOnlyRunsAndReadOnlyTables) {
  passwords("", "");
  frame::setAccessModeGlobal(rt, "R");
  struct {
    const char* op;
    bool allowed;
  } cases[] = {{"V", true}, {"P", true}, {"E", false}, {"A", false}, {"D", false}, {"ADDPLIC", false}, {"O", false}};
  for (auto& c : cases) EXPECT_EQ(test(c.op), c.allowed) << c.op;
  ASSERT_FALSE(plain().messages.empty());
  EXPECT_EQ(plain().messages.back().first, "ACCES INTERZIS");
  EXPECT_EQ(plain().messages.back().second[1], " Fisierul: Toate ");
  EXPECT_EQ(plain().messages.back().second[2], " Operatia: Operatie ");
  frame::setAccessModeGlobal(rt, "W");
  frame::setAccessMode(rt, frame::slotOf(rt, "nomm"), "R");
  EXPECT_FALSE(test("E", nullptr, "nomm"));
  EXPECT_EQ(plain().messages.back().second[1], " Fisierul: Nomenclator ");
  EXPECT_TRUE(test("EX", nullptr, "nomm"));  // only the exact letters on a read-only table
  EXPECT_TRUE(test("V", nullptr, "nomm"));
}

TEST_F(Access, PasswordsAreAskedOncePerRun) {
  passwords("SECRET", "ADMIN");
  plain().fields = {"gresit", "secret"};
  EXPECT_TRUE(test("V"));
  EXPECT_EQ(plain().questions.size(), 2u);
  EXPECT_EQ(plain().shown.back(), "Parola eronata !");
  EXPECT_TRUE(test("E"));  // compared silently from now on
  EXPECT_EQ(plain().questions.size(), 2u);
  // The special password guards the document types, except their MODEL text.
  EXPECT_TRUE(test("E", "MODEL", "tdoc"));
  plain().fields = {"ADMIN"};
  EXPECT_TRUE(test("E", "INITIALIZARE", "tdoc"));
  EXPECT_EQ(plain().questions.back(), " Parola speciala : ");
  EXPECT_TRUE(test("D", nullptr, "tdoc"));
}

TEST_F(Access, ThirdWrongPasswordRefusesForTheRun) {
  passwords("SECRET", "");
  plain().fields = {"a", "b", "c", "SECRET"};
  EXPECT_FALSE(test("V"));
  EXPECT_EQ(plain().fields.size(), 1u);  // the dialog stopped after three
  EXPECT_FALSE(test("V"));               // silently refused from now on
  EXPECT_EQ(plain().fields.size(), 1u);
  // Asking again is possible after the password is forgotten.
  EXPECT_TRUE(test("V", "PW1"));
}

TEST_F(Access, InstallationHookRefuses) {
  passwords("", "");
  dbf::Table::create(dir + "/GCMD.DBF",
                     {dbf::charField("COD", 6), dbf::charField("NUME", 30), dbf::charField("APLIC", 10),
                      dbf::logicalField("DESCH"), dbf::memoField("CMD")});
  {
    dbf::Table t(dir + "/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(0, "ACCTST");
    t.putLogical(3, true);
    t.putMemo(4, "#IF X_OPER == 'D'\r\nX_ACCESTESTSUPL := .F.\r\n#ENDIF\r\n");
    t.close();
  }
  fixture::writeCatalogue(dir, {{"apl", "APL", "", "Aplicatii"}, {"gcmd", "GCMD", "", "Comenzi"}});
  frame::clearCatalogue(rt);
  frame::loadCatalogue(rt, dir + "/");
  rt.setVar("X_OPER", Value::string("D"));
  EXPECT_FALSE(test("D"));
  rt.setVar("X_OPER", Value::string("E"));
  EXPECT_TRUE(test("E"));
}

TEST(DeveloperCode, DependsOnItsStartTheMonthAndTheSecret) {
  int64_t dec = xb::julianFromYmd(2026, 12, 1), jan = xb::julianFromYmd(2027, 1, 1);
  std::string a = shell::developerCheck("D12*", dec, "");
  EXPECT_EQ(a.size(), 4u);
  EXPECT_EQ(a, shell::developerCheck("D12*", dec, ""));
  EXPECT_NE(a, shell::developerCheck("D12a", dec, ""));
  EXPECT_NE(a, shell::developerCheck("D12*", jan, ""));
  EXPECT_NE(a, shell::developerCheck("D12*", dec, "installation secret"));
}

// The developer tools of a run started with "$": no code asked, the switch of
// the mode offered as it stands, and the mode the whole run then sees; the
// user-file definitions are writable only while it lasts.
TEST_F(Access, TheToolsSwitchTheTroubleshootingModeForTheRun) {
  for (const char* t : {"STAT", "CMPF", "CMPS", "TFL", "CF", "FUNI", "X2"})
    dbf::Table::create(dir + "/" + t + ".DBF", {dbf::charField("A", 2)});
  fixture::writeCatalogue(dir, {{"apl", "APL", "", "Aplicatii"},
                                {"stat", "STAT", "", "Stare"},
                                {"cmpf", "CMPF", "", "Formule"},
                                {"cmps", "CMPS", "", "Campuri"},
                                {"tfl", "TFL", "", "Fisiere"},
                                {"cf", "CF", "", "Constante"},
                                {"funi", "FUNI", "", "Functii"},
                                {"x2", "X2", "", "Numerotare"}});
  frame::clearCatalogue(rt);
  frame::loadCatalogue(rt, dir + "/");
  rt.declarePrivate("X_FISIERE", rt.evalText("{{'X2', 'Numerotare', '', NIL, 0}}"));
  auto mode = [&](const char* a) { return frame::slot(rt, frame::slotOf(rt, a)).accessMode; };
  // A normal run: the definitions are read-only, the constants stay writable.
  ASSERT_TRUE(shell::pruneUserFiles(rt));
  for (const char* a : {"cmpf", "cmps", "tfl"}) EXPECT_EQ(mode(a), "R") << a;
  for (const char* a : {"cf", "funi"}) EXPECT_EQ(mode(a), "W") << a;
  // Started with "$" (the tools are not locked then): "Seteaza $" turns the mode on.
  plain().choices = {1};
  Value mark;
  shell::developerTools(rt, true, false, "", &mark, true);
  EXPECT_EQ(mark.isString() ? mark.asString() : "", "$");
  EXPECT_EQ(plain().questions.back(), "Instrumente de dezvoltare");
  EXPECT_TRUE(rt.settings.exclusive);
  for (const char* a : {"cmpf", "cmps", "tfl"}) EXPECT_EQ(mode(a), "W") << a;
  xdb::Area* stat = xdb::workAreas(rt).area(frame::slotOf(rt, "stat"));
  ASSERT_NE(stat, nullptr) << "stat is held while the mode lasts";
  // Any other action gives stat back.
  EXPECT_TRUE(ev("X_SETDELDOL('>', .F.)").asBool());
  EXPECT_EQ(xdb::workAreas(rt).area(frame::slotOf(rt, "stat")), nullptr);
  // And the mode is switched off again from the tools.
  plain().choices = {1};
  Value on = Value::string("$");
  shell::developerTools(rt, true, false, "$", &on, true);
  EXPECT_TRUE(on.isNil());
  EXPECT_FALSE(rt.settings.exclusive);
  for (const char* a : {"cmpf", "cmps", "tfl"}) EXPECT_EQ(mode(a), "R") << a;
}

// Ctrl F5 from the menu hands the run's mode to the tools and keeps what they set.
TEST_F(Access, CtrlF5SetsTheModeTheRunSees) {
  dbf::Table::create(dir + "/STAT.DBF", {dbf::charField("A", 2)});
  fixture::writeCatalogue(dir, {{"apl", "APL", "", "Aplicatii"}, {"stat", "STAT", "", "Stare"}});
  frame::clearCatalogue(rt);
  frame::loadCatalogue(rt, dir + "/");
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  unsetenv("DOLMA_DEVSECRET");
  const std::string code = "D12*" + shell::developerCheck("D12*", xb::julianFromYmd(y, m, 1), "");
  plain().fields = {code};
  plain().choices = {1};
  EXPECT_FALSE(ev("X_DEPANARE()").asBool());
  EXPECT_TRUE(ev("X_RUNOPT('X_DEZVOPT', '')").asBool());
  EXPECT_TRUE(ev("X_DEPANARE()").asBool());
  EXPECT_TRUE(ev("X_OPTLOC('$')").asBool());
  // The item now offered switches it off.
  plain().choices = {1};
  EXPECT_TRUE(ev("X_RUNOPT('X_DEZVOPT', '')").asBool());
  EXPECT_FALSE(ev("X_DEPANARE()").asBool());
}

// The workstation check: a missing code on shared tables, and a code longer
// than the identifier it gives, each warned of in its words.
TEST_F(Access, TheWorkstationCheckTellsBothFaults) {
  struct Case {
    const char* station;  // nullptr: unset
    bool exclusive;
    const char* warning;
  } cases[] = {
      {nullptr, false, "Identificatorul statiei de lucru nu este definit !"},
      {nullptr, true, ""},
      {"PC01", false, "Identificatorul statiei de lucru nu este definit corespunzator !"},
      {"01", false, ""},
      {"7", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.station ? c.station : "unset");
    if (c.station)
      setenv("STATION", c.station, 1);
    else
      unsetenv("STATION");
    rt.settings.exclusive = c.exclusive;
    EXPECT_EQ(shell::stationWarning(rt), c.warning);
  }
  unsetenv("STATION");
  rt.settings.exclusive = false;
}

// F5 pressed again while the rates window is open opens no second one.
TEST_F(Access, F5PressedTwiceOpensOneWindow) {
  int opened = 0;
  rt.registerFunction("OP_CSCH", [&opened](xb::Runtime& rt, xb::Args&) {
    ++opened;
    rt.evalText("X_RUNOPT('OP_CSCH', \"'H', 'r'\")");
    return Value::logical(true);
  });
  EXPECT_TRUE(ev("X_RUNOPT('OP_CSCH', \"'H', 'r'\")").asBool());
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(ev("X_RUNOPT('OP_CSCH', \"'H', 'r'\")").asBool());
  EXPECT_EQ(opened, 2) << "closed, it opens again";
}
