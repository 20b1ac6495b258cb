// The validation across processes: two stations validating invoices over
// the same lots at once, a log entry another process holds, and a child
// validating (or cancelling) an invoice of hundreds of lots killed with
// SIGKILL at write steps along the way: after the next start's recovery
// the invoice and its lots are as they were or wholly validated.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "frame/journal.h"
#include "frame/messages.h"
#include "support/child_hold.h"
#include "test_facvalid.h"

namespace invoicestest {

namespace {

constexpr int kLots = 200;

class ValidationProcesses : public Validation {
 protected:
  // Runs the validation in a child killed at the step (0: never); the steps it
  // passed, and its status.
  long runInChild(const std::string& number, const std::string& action, long killAt, int* status) {
    xdb::workAreas(rt).closeAll();  // nothing open is shared with the child
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      frame::crashpoint::arm(killAt);
      bool ok = false;
      try {
        openDocument(number, "FCT");
        invoices::facValidate(rt, action, Value::logical(true), &ok);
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

  // The next start's recovery.
  void recover() {
    Value found = frame::existTransaction(rt, "JURDOLMA");
    ASSERT_FALSE(found.isNil());
    if (found.asBool()) {
      ASSERT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
    }
    xdb::workAreas(rt).closeAll();
  }

  // The outputs of every lot of the receipt, as a set of distinct values.
  std::set<std::string> outputs(const std::string& receipt) {
    std::set<std::string> out;
    dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted() && t.getString(size_t(t.fieldIndex("NRTRAN"))) == receipt)
        out.insert(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("IESIRI"))))));
    return out;
  }

  // An invoice of one line of the quantity on each of the receipt's lots.
  void invoiceOverLots(const std::string& number, const std::string& receipt, double quantity) {
    std::vector<Line> lines;
    for (int i = 0; i < kLots; ++i) lines.push_back({receipt, "B" + std::to_string(1000 + i), quantity, 2});
    document("MVF", number, lines);
  }
  void manyLots(const std::string& receipt) {
    std::vector<Row> goods;
    std::vector<std::tuple<std::string, double, double, double>> rows;
    for (int i = 0; i < kLots; ++i) {
      const std::string code = "B" + std::to_string(1000 + i);
      goods.push_back({{"COD", code}, {"DENUM", "Articol " + code}, {"TVA", "19"}});
      rows.emplace_back(code, 100, 0, 1);
    }
    testsupport::addRows(rt, "nomm", goods);
    lots(receipt, rows);
  }

  // "before", "after", or what was found when lots and header disagree.
  std::string stateOf(const std::string& number, const std::string& receipt, const std::string& outBefore,
                      const std::string& stateBefore, const std::string& outAfter, const std::string& stateAfter) {
    const std::set<std::string> o = outputs(receipt);
    const std::string state = facField(number, "STARE");
    if (o.size() == 1 && *o.begin() == outBefore && state == stateBefore) return "before";
    if (o.size() == 1 && *o.begin() == outAfter && state == stateAfter) return "after";
    return "mixed: header '" + state + "', " + std::to_string(o.size()) + " distinct outputs";
  }
};

TEST_F(ValidationProcesses, TwoStationsValidatingAtOnceLoseNoOutput) {
  documentType("MVF", "T", kSumming);
  manyLots("260600");
  invoiceOverLots("000601", "260600", 2);
  invoiceOverLots("000602", "260600", 3);
  xdb::workAreas(rt).closeAll();
  // Both children start together, once both are ready.
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  pid_t children[2];
  const char* numbers[2] = {"000601", "000602"};
  for (int i = 0; i < 2; ++i) {
    children[i] = fork();
    if (children[i] == 0) {
      close(go[1]);
      // A station waits for the other's locks in real time, as the program does.
      frame::state(rt).ui = std::make_unique<frame::PlainUi>(rt);
      rt.setClock(std::make_shared<xb::Clock>());
      char c;
      (void)!read(go[0], &c, 1);
      bool ok = false;
      try {
        openDocument(numbers[i], "FCT");
        invoices::facValidate(rt, kFinal, Value::logical(true), &ok);
      } catch (...) {
        _exit(3);
      }
      _exit(ok ? 0 : 4);
    }
  }
  close(go[0]);
  close(go[1]);  // both wake on the end of the pipe
  for (pid_t c : children) {
    int status = 0;
    waitpid(c, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(outputs("260600"), (std::set<std::string>{"5.000"}));
  EXPECT_EQ(facField("000601", "STARE"), "V");
  EXPECT_EQ(facField("000602", "STARE"), "V");
  EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA").asBool());
}

struct InstantClock : xb::Clock {
  void sleep(double) override {}
};

// Another process holds the events table: the log entry of the run cannot be
// opened, and the lines and lots written so far go back with the header.
TEST_F(ValidationProcesses, ALogEntryThatCannotOpenRollsTheWholeRunBack) {
  documentType("MVF", "T", kSumming);
  lots("260700", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  document("MVF", "000700", {{"260700", "A1", 2, 10}, {"260700", "A2", 3, 10}});
  rt.setClock(std::make_shared<InstantClock>());
  const std::string zlog = dir + "ZLOG.DBF";
  const pid_t holder = testsupport::holdInChild([zlog] {
    auto* t = new dbf::Table(zlog, dbf::OpenOptions{true, false});
    t->lockTable();
  });
  ASSERT_GT(holder, 0);
  const bool ok = validate("000700", kFinal);
  testsupport::releaseChild(holder);
  EXPECT_FALSE(ok);
  std::string said;
  for (const Value& l : frame::itemsOf(frame::batchList(rt))) said += l.isString() ? l.asString() + "|" : "";
  for (const std::string& e : errors) said += e + "|";
  EXPECT_NE(said.find("Lista evenimente nu poate fi blocata"), std::string::npos) << said;
  EXPECT_EQ(outputs("260700"), (std::set<std::string>{"0.000"}));
  EXPECT_EQ(lineFields("000700", {"NB_UPD"}), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(facField("000700", "STARE"), "");
  EXPECT_FALSE(frame::inTransaction(rt));
}

TEST_F(ValidationProcesses, KilledValidationOrCancellationIsAllOrNothing) {
  documentType("MVF", "T", kSumming);
  manyLots("260800");
  invoiceOverLots("000800", "260800", 1);
  xdb::workAreas(rt).closeAll();
  const std::vector<std::string> files = {"FAC.DBF", "FACR.DBF", "LOTM.DBF"};
  auto save = [&] {
    std::vector<std::string> bytes;
    for (auto& f : files) bytes.push_back(texttest::readFile(dir + f));
    return bytes;
  };
  auto restore = [&](const std::vector<std::string>& bytes) {
    for (size_t i = 0; i < files.size(); ++i) texttest::writeFile(dir + files[i], bytes[i]);
    ev("Z_USEALIAS({'fac', 'facr', 'lotm'}), DBSELECTAREA(FIL_FAC), DBREINDEX(), DBSELECTAREA(FIL_FACR), "
       "DBREINDEX(), DBSELECTAREA(FIL_LOTM), DBREINDEX()");
    xdb::workAreas(rt).closeAll();
  };
  struct Pass {
    const char* action;
    const char *outBefore, *stateBefore, *outAfter, *stateAfter;
  } passes[] = {{kFinal, "0.000", "", "1.000", "V"}, {kCancel, "1.000", "V", "0.000", ""}};
  for (const Pass& p : passes) {
    SCOPED_TRACE(std::string("action '") + p.action + "'");
    const auto before = save();
    int status = 0;
    // A run that is not killed gives the number of its write steps.
    const long total = runInChild("000800", p.action, 0, &status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_GT(total, 2 * kLots);
    const auto after = save();
    int befores = 0, afters = 0;
    // Every step near the start and the end, and a spread in between.
    std::set<long> steps;
    for (long step = 1; step <= total + 1; step += 37) steps.insert(step);
    for (long step = 1; step <= 12; ++step) steps.insert(step), steps.insert(total + 2 - step);
    for (long step : steps) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      restore(before);
      runInChild("000800", p.action, step, &status);
      recover();
      const std::string s = stateOf("000800", "260800", p.outBefore, p.stateBefore, p.outAfter, p.stateAfter);
      EXPECT_TRUE(s == "before" || s == "after") << s;
      (s == "before" ? befores : afters) += 1;
    }
    EXPECT_GT(befores, 0);
    EXPECT_GT(afters, 0);
    restore(after);
  }
}

}  // namespace

}  // namespace invoicestest
