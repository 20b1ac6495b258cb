// Crashes under the journal: a child validating a receipt, or closing a
// sheet with its revaluation, kills itself with SIGKILL at each write step
// in turn; after the next start's recovery the tables are either as they
// were or wholly written, never in between.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "fixture.h"
#include "frame/journal.h"
#include "frame/tables.h"

namespace paymentstest {

namespace {

class Crash : public Payments {
 protected:
  // Runs the action in a child killed at the step (0: never); the steps it passed.
  long runInChild(const std::function<bool()>& action, long killAt, int* status) {
    xdb::workAreas(rt).closeAll();
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      frame::crashpoint::arm(killAt);
      bool ok = false;
      try {
        ok = action();
      } catch (...) {
        _exit(3);
      }
      long steps = frame::crashpoint::passed();
      (void)!write(fds[1], &steps, sizeof steps);
      _exit(ok ? 0 : 4);
    }
    close(fds[1]);
    long steps = 0;
    if (read(fds[0], &steps, sizeof steps) != ssize_t(sizeof steps)) steps = 0;
    close(fds[0]);
    waitpid(child, status, 0);
    return steps;
  }
  void recover() {
    Value found = frame::existTransaction(rt, "JURDOLMA");
    ASSERT_FALSE(found.isNil());
    if (found.asBool()) {
      ASSERT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
    }
    xdb::workAreas(rt).closeAll();
  }
  // Kills the action at every step, putting the files back before each run;
  // what it finds after recovery is "before" or "after".
  void everyStep(const std::vector<std::string>& files, const std::function<bool()>& action,
                 const std::function<std::string()>& state) {
    // The tables with their indexes: a kill can leave an index entry for a record that the
    // table put back no longer has.
    std::vector<std::string> kept, bytes;
    for (const auto& e : std::filesystem::directory_iterator(dir))
      for (const std::string& f : files)
        if (e.path().filename().string().rfind(f.substr(0, f.find('.')), 0) == 0) kept.push_back(e.path().filename().string());
    for (const std::string& f : kept) bytes.push_back(texttest::readFile(dir + f));
    int status = 0;
    const long total = runInChild(action, 0, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(total, 2);
    ASSERT_EQ(state(), "after");
    int befores = 0, afters = 0;
    for (long step = 1; step <= total + 1; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      for (size_t i = 0; i < kept.size(); ++i) texttest::writeFile(dir + kept[i], bytes[i]);
      ev("Z_USEALIAS({'inc', 'fac'}), DBSELECTAREA(FIL_INC), DBREINDEX(), DBSELECTAREA(FIL_FAC), DBREINDEX()");
      xdb::workAreas(rt).closeAll();
      runInChild(action, step, &status);
      recover();
      const std::string s = state();
      EXPECT_TRUE(s == "before" || s == "after") << s;
      (s == "before" ? befores : afters) += 1;
    }
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
  }
};

TEST_F(Crash, AValidationKilledIsWholeOrUndone) {
  invoice("260010", 1003, 0, 200, "EUR");
  inc("MIB1", "260001", "20260205", "I", 510, 100, {{"NRFAC", "260010"}, {"TIPDOC", "EXT"}});
  everyStep({"INC.DBF", "FAC.DBF"},
            [this] {
              onRecord(1);
              return payments::incValid(rt, payments::kValidate);
            },
            [this] {
              const std::string st = field("INC.DBF", 1, "STARE"), paid = field("FAC.DBF", 1, "VALPLA"),
                                settled = field("INC.DBF", 1, "SUMAFAC"), v1 = field("INC.DBF", 1, "NB_UPD"),
                                v2 = field("FAC.DBF", 1, "NB_UPD");
              if (st.empty() && paid == "0.00" && settled == "0.00" && v1 == "0.00" && v2 == "0.00") return std::string("before");
              if (st == "V" && paid == "501.50" && settled == "501.50" && v1 == "1.00" && v2 == "1.00")
                return std::string("after");
              return "mixed: " + st + " " + paid + " " + settled + " " + v1 + " " + v2;
            });
}

TEST_F(Crash, ASheetCloseKilledIsWholeOrUndone) {
  inc("MIB1", "260000", "20260201", "S", 500, 100);
  inc("MIB1", "260001", "20260216", "I", 51, 10, {{"TIPDOC", "EXT"}});
  inc("MIB1", "260001", "20260220", "I", 999, 99, {{"TIPDOC", "REEV"}});
  everyStep({"INC.DBF"},
            [this] {
              openTables();
              return payments::closeSheet(rt, "MIB1", "260001").empty();
            },
            [this] {
              const uint32_t n = count("INC.DBF");
              const std::string reev = field("INC.DBF", 3, "SUMA") + "/" + field("INC.DBF", 3, "SUMAVAL");
              if (n == 3 && reev == "999.00/99.00") return std::string("before");
              // 110 EUR at 5.2 = 572 against 551 lei
              if (n == 4 && reev == "21.00/0.00" && field("INC.DBF", 4, "SUMA") == "572.00") return std::string("after");
              return "mixed: " + std::to_string(n) + " records, revaluation " + reev;
            });
}

}  // namespace

}  // namespace paymentstest
