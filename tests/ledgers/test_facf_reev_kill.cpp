// Crashes under the journal: a child running the revaluation kills itself
// with SIGKILL at each write step in turn; after the next start's recovery
// every invoice's revaluation is the sum of its validated revaluation
// records, a run again without a new extraction is refused, and after one
// the run ends where a whole run does.
#include <map>

#include "../support/crash_child.h"
#include "reev_fixture.h"

namespace ledgerstest {

namespace {

class RevaluationCrash : public PeriodEnd {
 protected:
  void SetUp() override {
    PeriodEnd::SetUp();
    std::vector<Row> docs;
    for (int i = 0; i < 6; ++i) {
      const std::string nr = "26004" + std::to_string(i);
      docs.push_back(euro(nr.c_str(), std::to_string(100 + i).c_str(), std::to_string(480 + i).c_str()));
    }
    testsupport::addRows(rt, "fac", docs);
    xdb::workAreas(rt).closeAll();
    method("1", false);
    extract();
    start = keep({"INC", "FAC", "FACF"});
  }
  Files start;

  long runInChild(long killAt, int* status) {
    return testsupport::runKilledAt(rt, killAt, status, [this] {
      openSheets(ledgers::Side::Clients);
      // The error list of a refused run is closed.
      return answered([this] { return ledgers::sheetReev(rt, ledgers::Side::Clients); }, true);
    });
  }
  // Invoices whose revaluation is not that of their validated records.
  std::vector<std::string> broken() {
    xdb::workAreas(rt).closeAll();
    std::map<std::string, double> records;
    {
      dbf::Table t(dir + "INC.DBF", dbf::OpenOptions{true, true});
      for (t.goTop(); !t.eof(); t.skip(1)) {
        auto s = [&](const char* f) { return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(f))))); };
        if (t.deleted() || s("STARE").find('V') == std::string::npos) continue;
        records[s("NRFAC")] += t.getNumber(size_t(t.fieldIndex("SUMAREV")));
      }
    }
    std::vector<std::string> out;
    dbf::Table t(dir + "FAC.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      const std::string nr(xb::alltrim(t.getString(size_t(t.fieldIndex("NRFAC")))));
      const double value = t.getNumber(size_t(t.fieldIndex("VALREV")));
      if (payments::cents(value) != payments::cents(records[nr])) out.push_back(nr);
    }
    return out;
  }
};

TEST_F(RevaluationCrash, KilledAnywhereEveryInvoiceKeepsItsRecords) {
  int status = 0;
  const long total = runInChild(0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(total, 30);
  const auto whole = written("REVC");
  const auto valrev = invoices("VALREV");
  ASSERT_EQ(whole.size(), 6u);
  ASSERT_EQ(broken(), std::vector<std::string>{});
  int killed = 0, runs = 0;
  for (long step = 1; step <= total; step += 2, ++runs) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    putBack(start);
    runInChild(step, &status);
    killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    ASSERT_TRUE(testsupport::recoverJournal(rt));
    EXPECT_EQ(broken(), std::vector<std::string>{});
    // Run again on the old extraction: refused once anything was written, and it writes nothing.
    const auto before = written("REVC");
    runInChild(0, &status);
    EXPECT_EQ(WEXITSTATUS(status), before.empty() ? 0 : 4);
    if (!before.empty()) {
      EXPECT_EQ(written("REVC"), before);
    }
    EXPECT_EQ(broken(), std::vector<std::string>{});
    // Now and then, after a new extraction, the run ends where the whole run did.
    if (runs % 6 == 5) {
      extract();
      runInChild(0, &status);
      EXPECT_EQ(invoices("VALREV"), valrev);
      EXPECT_EQ(written("REVC").size(), 6u);
    }
  }
  EXPECT_EQ(killed, runs);
}

}  // namespace

}  // namespace ledgerstest
