// A data directory for the journal and operation-log tests: a catalogue with
// the journal directory, the events table and two indexed tables with fields
// of every type, a fixed clock, and child processes that run a routine in a
// runtime of their own.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "catalogue_fixture.h"
#include "support/child_hold.h"
#include "frame/catalogue.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/tables.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"

namespace fixture {

// Instant waits at a fixed moment: 5 March 2024, 13:45:09.
struct FixedClock : FastClock {
  // Time stands still until a test assigns day or secs: the inherited sleep only adds to slept.
  // The seconds count from midnight, 46800 + 2700 + 9.25 = 49509.25.
  int64_t day = xb::julianFromYmd(2024, 3, 5);
  double secs = 13 * 3600 + 45 * 60 + 9.25;
  int64_t today() override { return day; }
  double seconds() override { return secs; }
};

inline dbf::Structure zlogStructure() {
  return {dbf::charField("SA00", 8),  dbf::charField("SA01", 1),   dbf::charField("SA021", 10),
          dbf::dateField("SA022"),    dbf::dateField("SA03"),      dbf::charField("SA04", 8),
          dbf::charField("SB01", 2),  dbf::charField("SB02", 20),  dbf::charField("SB03", 20),
          dbf::charField("SC01", 8),  dbf::charField("SC011", 30), dbf::charField("SC02", 30),
          dbf::charField("SC03", 10), dbf::numField("SC04", 3),    dbf::charField("SD01", 1),
          dbf::charField("SD02", 1),  dbf::charField("SD03", 60)};
}

class JournalDir : public DataDir {
 protected:
  // Also given to the runtimes of child processes. A child works on its copy from the moment of
  // the fork, so later changes on either side are not seen by the other.
  std::shared_ptr<FixedClock> fixed = std::make_shared<FixedClock>();

  // Order matters: the base class makes the directory and runtime, tables are filled and closed,
  // index files are built, and the catalogue is loaded last, when everything it names exists.
  void SetUp() override {
    DataDir::SetUp();
    // Replaces the clock installed by DataDir::SetUp, so requested waits are summed in
    // fixed->slept, not in clock->slept.
    rt.setClock(fixed);
    setenv("STATION", "ST07", 1);
    ::mkdir((dir + "/JRN").c_str(), 0777);
    dbf::Table::create(
        dir + "/NOMM.DBF",
        {dbf::charField("COD", 6), dbf::charField("DEN", 20), dbf::numField("PRET", 10, 2), dbf::dateField("DATA"),
         dbf::logicalField("ACTIV"), dbf::numField("NB_UPD", 3), dbf::memoField("NOTE")});
    {
      dbf::Table t(dir + "/NOMM.DBF", dbf::OpenOptions{false, false});
      struct R {
        const char *cod, *den;
        double pret;
        const char* data;
        bool activ;
      };
      // Rows are out of order for both indexes, so a test can tell index order from record order:
      // by COD the records run 2, 3, 1, 4 and by DEN 4, 2, 1, 3.
      for (R r : {R{"C3", "Nisip", 12.5, "20240110", true}, R{"A1", "Ciment", 31.75, "20231231", false},
                  R{"B2", "Var", 7, "20240201", true}, R{"D4", "Apa", 0.99, "19991231", true}}) {
        t.appendBlank();
        t.putString(0, r.cod);
        t.putString(1, r.den);
        t.putNumber(2, r.pret);
        t.putDate(3, r.data);
        t.putLogical(4, r.activ);
        t.putNumber(5, 0);
        t.putMemo(6, std::string("nota ") + r.cod);
      }
      t.close();
    }
    dbf::Table::create(dir + "/LOTM.DBF", {dbf::charField("LOT", 5), dbf::charField("COD", 6),
                                           dbf::numField("CANT", 12, 3), dbf::numField("NB_UPD", 3)});
    {
      dbf::Table t(dir + "/LOTM.DBF", dbf::OpenOptions{false, false});
      // The first element spells out std::tuple to give the list its element type, which the bare
      // braces after it cannot do.
      for (auto [l, c, q] : {std::tuple{"L0002", "A1", 10.0}, {"L0001", "C3", 2.5}, {"L0003", "B2", 100.125}}) {
        t.appendBlank();
        t.putString(0, l);
        t.putString(1, c);
        t.putNumber(2, q);
        t.putNumber(3, 5);
      }
      t.close();
    }
    dbf::Table::create(dir + "/ZLOG.DBF", zlogStructure());
    // Index names and keys pair up by position, NOMCOD with COD and NOMDEN with DEN. They must
    // agree with the index files created below.
    writeCatalogue(dir, {{"comp", "SOC", "", "Societate"},
                         {"jrn", "", "JRN", "Jurnal"},
                         {"zlog", "ZLOG", "", "Lista evenimente"},
                         {"nomm", "NOMM", "", "Nomenclator", "", {"NOMCOD", "NOMDEN"}, {"COD", "DEN"}},
                         {"lotm", "LOTM", "", "Loturi", "", {"LOTLOT"}, {"LOT"}}});
    rt.setVar("D", xb::Value::string(dir + "/"));
    // The final .F. asks for exclusive use, which is why the table objects above are closed first.
    // Each area is closed again before the alias TMP is reused.
    ev("DBUSEAREA(.T., , D + 'NOMM', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'NOMCOD', 'COD', {|| COD}), DBCREATEINDEX(D + 'NOMDEN', 'DEN', {|| DEN}), DBCLOSEAREA()");
    ev("DBUSEAREA(.T., , D + 'LOTM', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'LOTLOT', 'LOT', {|| LOT}), DBCLOSEAREA()");
    frame::loadCatalogue(rt, dir + "/");
  }
  // The crash point is set without reference to a runtime, so it is put back to 0 here and not
  // left to the next test. The base class goes last because it deletes the directory.
  void TearDown() override {
    frame::crashpoint::arm(0);
    DataDir::TearDown();
  }

  std::string jrnDir() const { return dir + "/JRN/"; }
  std::string readFile(const std::string& p) {
    std::string s;
    xb::readWholeFile(p, s);
    return s;
  }
  // Directories count as well, since only the success of stat is looked at.
  bool fileExists(const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0;
  }

  // A runtime of the child's own over the same data directory.
  void prepareChild(xb::Runtime& crt) {
    // Repeats the registrations and settings of the parent's SetUp; keep the two in step, or child
    // and parent will run under different conditions.
    xb::registerBuiltins(crt);
    xdb::registerDatabaseFunctions(crt);
    frame::registerFrame(crt);
    crt.setClock(fixed);
    crt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
    frame::loadCatalogue(crt, dir + "/");
  }
  // Runs body in a child process and waits for it; returns the wait status.
  int inChild(const std::function<void(xb::Runtime&)>& body) {
    // The child has its own copy of the test's memory, so a failed EXPECT inside body never
    // reaches the parent. body reports by throwing, which gives exit code 3, or through the files
    // it leaves.
    pid_t child = fork();
    if (child == 0) {
      int code = 0;
      try {
        xb::Runtime crt;
        prepareChild(crt);
        body(crt);
      } catch (...) {
        code = 3;
      }
      // Leaves without returning to the test runner; otherwise the child would carry on with the
      // remaining tests and remove the shared directory in its own TearDown. Exit handlers and
      // inherited output buffers are skipped too.
      _exit(code);
    }
    // This is the raw wait status: use WIFEXITED and WEXITSTATUS for a normal end, WIFSIGNALED for
    // a child that was killed.
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
  // A child that runs body, then holds what it took until released.
  pid_t holdInChild(const std::function<void(xb::Runtime&)>& body) {
    pid_t child = testsupport::holdInChild([&] {
      auto* crt = new xb::Runtime;  // kept, with what it holds, until the child is killed
      prepareChild(*crt);
      body(*crt);
    });
    // A failed start is recorded but the value is still returned, so the test goes on. Each child
    // obtained here has to be passed to release.
    EXPECT_GT(child, 0);
    return child;
  }
  void release(pid_t child) { testsupport::releaseChild(child); }
};

}  // namespace fixture
