// The run-time error handler: which errors are quiet, which end the program
// with a plain message, and the report written to the error log.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "catalogue_fixture.h"
#include "frame/errorsys.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "support/child_hold.h"

using xb::Value;

namespace {

using ErrorLogDefault = frame::ErrorLogSettings;

class ErrorHandler : public fixture::DataDir {
 protected:
  char oldCwd[4096] = {0};
  void SetUp() override {
    DataDir::SetUp();
    frame::installErrorHandler(rt);
    (void)!getcwd(oldCwd, sizeof oldCwd);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    rt.setVar("D", Value::string(dir + "/"));
  }
  void TearDown() override {
    (void)!chdir(oldCwd);
    DataDir::TearDown();
  }
  std::string log() {
    std::ifstream in(dir + "/error.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

}  // namespace

TEST_F(ErrorHandler, QuietFailuresAndPlainEnds) {
  EXPECT_EQ(ev("10 / 0").asNumber(), 0);
  // The file as it was named, never upper-cased (that names another file here); a missing
  // directory is told as one.
  EXPECT_EQ(endMessage([&] { ev("DBUSEAREA(.T., , D + 'nope', 'NOPE')"); }),
            "1:Fisierul " + dir + "/nope.DBF NU exista !");
  EXPECT_EQ(endMessage([&] { ev("DBUSEAREA(.T., , D + 'sub/NOPE', 'NOPE')"); }),
            "1:Subdirectorul " + dir + "/sub/NOPE.DBF NU exista !");
  // A table held exclusively elsewhere: a quiet failure with NETERR.
  dbf::Table::create(dir + "/T.DBF", {dbf::charField("A", 2)});
  const pid_t child =
      testsupport::holdInChild([&] { new dbf::Table(dir + "/T.DBF", dbf::OpenOptions{false, false}); });
  ASSERT_NE(child, 0);
  EXPECT_FALSE(ev("DBUSEAREA(.T., , D + 'T', 'T')").asBool());
  EXPECT_TRUE(ev("NETERR()").asBool());
  testsupport::releaseChild(child);
}

TEST_F(ErrorHandler, OtherErrorsAreLoggedAndEndWithLevelThree) {
  dbf::Table::create(dir + "/T.DBF", {dbf::charField("A", 2)});
  ev("DBUSEAREA(.T., , D + 'T', 'TT')");
  // The application runs with the century off: the report's date is written as its dates are.
  rt.settings.dateFormat = "dd/mm/yy";
  EXPECT_EQ(endMessage([&] { ev("UNDEFINED_NAME + 1"); }), "3: BASE/1003  Variabila nu exista: UNDEFINED_NAME");
  std::string l = log();
  EXPECT_NE(l.find("\nDate...............: " + xb::dtoc(rt.clock().today(), rt.settings) + "\n"), std::string::npos);
  EXPECT_EQ(xb::dtoc(rt.clock().today(), rt.settings).size(), 8u);
  EXPECT_NE(l.find(" Error message"), std::string::npos);
  EXPECT_NE(l.find(" BASE/1003  Variabila nu exista: UNDEFINED_NAME"), std::string::npos);
  EXPECT_NE(l.find("Subsystem Call ....: BASE"), std::string::npos);
  EXPECT_NE(l.find("Exact..............: OFF"), std::string::npos);
  EXPECT_NE(l.find(" Trace Through:"), std::string::npos);
  // The work areas' heading is centred in the screen's width, as the screen dump is.
  EXPECT_NE(l.find("\n" + std::string(28, '-') + "Detailed Work Area Items" + std::string(28, '-') + "\n"),
            std::string::npos);
  // Append mode puts the newest report first.
  frame::errorLogSettings(rt).append = true;
  EXPECT_EQ(endMessage([&] { ev("1 + 'x'"); }), "3: BASE/1081  Eroare de argument: +");
  l = log();
  size_t newest = l.find("Eroare de argument: +"), older = l.find("Variabila nu exista");
  ASSERT_NE(newest, std::string::npos);
  ASSERT_NE(older, std::string::npos);
  EXPECT_LT(newest, older);
  // Rewritten each time when append mode is off, as it is by default.
  frame::errorLogSettings(rt).append = ErrorLogDefault().append;
  endMessage([&] { ev("1 + 'x'"); });
  EXPECT_EQ(log().find("Variabila nu exista"), std::string::npos);
}

// A table or index that cannot be read: the whole report in Romanian, with
// the file as it was named, what the user can do, the error log, and the
// file as it was.
TEST_F(ErrorHandler, DamagedFilesAreReportedWholeAndLeftAlone) {
  dbf::Table::create(dir + "/T.DBF", {dbf::charField("A", 2)});
  {
    dbf::Table t(dir + "/T.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.close();
  }
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  std::string whole = bytes(dir + "/T.DBF");
  const std::string use = "DBUSEAREA(.T., , D + 'Date/T', 'T')";
  struct Case {
    const char* name;
    std::string file, content, open, advice;
    std::string reason;  // the check that failed, in the error log's details
  } cases[] = {
      {"cut table", "Date/T.DBF", whole.substr(0, 50), use, "copie de siguranta", "header length 66"},
      {"empty table", "Date/T.DBF", "", use, "copie de siguranta", "too short for a DBF header"},
      {"record count beyond the file", "Date/T.DBF",
       whole.substr(0, 4) + std::string("\xFF\xFF\xFF\xFF") + whole.substr(8), use, "copie de siguranta",
       "record count 4294967295 is beyond the end of the file"},
      {"version byte", "Date/T.DBF", "\x30" + whole.substr(1), use, "copie de siguranta", "version byte 0x30"},
      {"header length", "Date/T.DBF", whole.substr(0, 8) + std::string("\x28\x00", 2) + whole.substr(10), use,
       "copie de siguranta", "header length 40"},
      {"random index", "Date/T.NTX", std::string(2048, '\x5A'), use + ", DBSETINDEX(D + 'Date/T')", "--upgrade", ""},
  };
  ASSERT_EQ(mkdir((dir + "/Date").c_str(), 0755), 0);
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir + "/Date/T.NTX").c_str());
    std::ofstream(dir + "/Date/T.DBF", std::ios::binary) << whole;
    std::ofstream(dir + "/" + c.file, std::ios::binary) << c.content;
    frame::state(rt).consoleLines.clear();
    ev("DBCLOSEALL()");
    EXPECT_EQ(endMessage([&] { ev(c.open); }), "1:Fisierul " + dir + "/" + c.file + " este deteriorat");
    std::string printed;
    for (auto& l : frame::state(rt).consoleLines) printed += l + "\n";
    EXPECT_NE(printed.find("Fisierul " + dir + "/" + c.file), std::string::npos) << printed;
    EXPECT_NE(printed.find("Ce puteti face"), std::string::npos) << printed;
    EXPECT_NE(printed.find(c.advice), std::string::npos) << printed;
    EXPECT_EQ(printed.find("Corruption"), std::string::npos) << printed;
    EXPECT_NE(log().find("Fisier deteriorat"), std::string::npos);
    // The newest report comes first: its details name the file and the check.
    const std::string l = log();
    const size_t at = l.find("Details ...........: ");
    ASSERT_NE(at, std::string::npos) << l;
    const std::string details = l.substr(at, l.find('\n', at) - at);
    EXPECT_NE(details.find(dir + "/" + c.file), std::string::npos) << details;
    EXPECT_NE(details.find(c.reason), std::string::npos) << details;
    EXPECT_EQ(bytes(dir + "/" + c.file), c.content);
  }
}

TEST(ErrorText, Parts) {
  auto e = xb::makeError(xb::EG_OPEN, 1001, "DBUSEAREA", {}, "DBFNTX");
  e->filename = "/date/nomm.dbf";
  e->osCode = 32;
  EXPECT_EQ(frame::errorText(*e), " DBFNTX/1001  Eroare la deschidere: DBUSEAREA: /date/nomm.dbf  (Eroare DOS 32)");
}
