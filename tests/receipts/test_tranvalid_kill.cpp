// Crashes under the journal: a child validating (or cancelling) a receipt
// of many lots kills itself with SIGKILL at each write step in turn; after
// the next start's recovery the receipt and its lots are either as they
// were or wholly validated (wholly cancelled), never in between.
#include <csignal>
#include <set>

#include "../support/crash_child.h"
#include "lots_fixture.h"
#include "receipts/tranvalid.h"

namespace receiptstest {

namespace {

constexpr int kLines = 12;

class ValidationCrash : public Lots {
 protected:
  std::string number = "260100";

  void SetUp() override {
    Lots::SetUp();
    receiptType("C", {"#RIND", "    # XR_PUCONT := XR_PUINR + 1", "    # XR_CONTM := '371'"});
    std::vector<std::tuple<std::string, double, double>> lines;
    for (int i = 0; i < kLines; ++i) {
      const std::string code = "B" + std::to_string(100 + i);
      testsupport::addRows(rt, "nomm", {{{"COD", code}, {"DENUM", "Articol " + code}, {"TVA", "19"}}});
      lines.emplace_back(code, 1 + i, 10 + i);
    }
    receipt(number, lines);
  }

  // Runs the action in a child killed at the step (0: never); the steps it passed.
  long runInChild(const std::string& action, long killAt, int* status) {
    return testsupport::runKilledAt(rt, killAt, status, [&] {
      bool ok = false;
      openReceipt(number);
      receipts::tranValid(rt, action, &ok);
      return ok;
    });
  }

  // The next start's recovery.
  void recover() { ASSERT_TRUE(testsupport::recoverJournal(rt)); }

  // "before" or "after" when receipt and lots agree on one of them; else what was found.
  std::string stateOf(const std::string& versionBefore, const std::string& stateBefore, const std::string& stateAfter) {
    const auto versions = lotValues(number, "NB_UPD");
    std::set<std::string> distinct;
    for (const std::string& v : versions) distinct.insert(v.substr(v.find(':') + 1));
    const std::string state = tranField(number, "STARE");
    if (distinct.size() == 1 && versions.size() == size_t(kLines)) {
      if (*distinct.begin() == versionBefore && state == stateBefore) {
        return "before";
      }
      if (*distinct.begin() != versionBefore && state == stateAfter) {
        return "after";
      }
    }
    return "mixed: header '" + state + "', " + std::to_string(distinct.size()) + " lot versions";
  }
};

TEST_F(ValidationCrash, KilledBetweenWritesValidationIsAllOrNothing) {
  int status = 0;
  // A run that is not killed gives the number of its write steps.
  const std::string tranBytes = texttest::readFile(dir + "TRAN.DBF"), lotBytes = texttest::readFile(dir + "LOTM.DBF");
  const long total = runInChild(receipts::kValidate, 0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(total, 2 * kLines);
  EXPECT_EQ(stateOf("0", "   ", "V  "), "after");
  int befores = 0, afters = 0;
  for (long step = 1; step <= total + 1; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    texttest::writeFile(dir + "TRAN.DBF", tranBytes);
    texttest::writeFile(dir + "LOTM.DBF", lotBytes);
    ev("Z_USEALIAS({'tran', 'lotm'}), DBSELECTAREA(FIL_TRAN), DBREINDEX(), DBSELECTAREA(FIL_LOTM), DBREINDEX()");
    xdb::workAreas(rt).closeAll();
    runInChild(receipts::kValidate, step, &status);
    recover();
    const std::string s = stateOf("0", "   ", "V  ");
    EXPECT_TRUE(s == "before" || s == "after") << s;
    (s == "before" ? befores : afters) += 1;
  }
  EXPECT_GT(befores, 0);
  EXPECT_GT(afters, 0);
}

// A cancellation killed on the way leaves the receipt validated as it was, or cancelled.
TEST_F(ValidationCrash, KilledCancellationIsAllOrNothing) {
  int status = 0;
  runInChild(receipts::kValidate, 0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string tranBytes = texttest::readFile(dir + "TRAN.DBF"), lotBytes = texttest::readFile(dir + "LOTM.DBF");
  const long total = runInChild(receipts::kCancel, 0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(stateOf("1", "V  ", "   "), "after");
  for (long step = 1; step <= total + 1; step += 3) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    texttest::writeFile(dir + "TRAN.DBF", tranBytes);
    texttest::writeFile(dir + "LOTM.DBF", lotBytes);
    ev("Z_USEALIAS({'tran', 'lotm'}), DBSELECTAREA(FIL_TRAN), DBREINDEX(), DBSELECTAREA(FIL_LOTM), DBREINDEX()");
    xdb::workAreas(rt).closeAll();
    runInChild(receipts::kCancel, step, &status);
    recover();
    const std::string s = stateOf("1", "V  ", "   ");
    EXPECT_TRUE(s == "before" || s == "after") << s;
  }
}

}  // namespace

}  // namespace receiptstest
