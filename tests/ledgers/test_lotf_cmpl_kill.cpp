// The weighted average across processes: killed with SIGKILL at write steps
// along the run, it leaves after the next start's recovery every document of
// the month as it was or every one rewritten; and the keyed cards are one
// table per installation, which a second station cannot open while one has it.
#include <sys/wait.h>

#include <set>

#include "cmpl_fixture.h"
#include "frame/journal.h"
#include "support/child_hold.h"
#include "support/crash_child.h"

namespace ledgerstest {

namespace {

class AverageProcesses : public AverageCards {
 protected:
  const std::vector<std::string> files = {"FAC.DBF", "FACR.DBF"};
  std::vector<std::string> save() {
    xdb::workAreas(rt).closeAll();
    std::vector<std::string> bytes;
    for (auto& f : files) bytes.push_back(texttest::readFile(dir + f));
    return bytes;
  }
  void restore(const std::vector<std::string>& bytes) {
    xdb::workAreas(rt).closeAll();
    for (size_t i = 0; i < files.size(); ++i) texttest::writeFile(dir + files[i], bytes[i]);
  }
  long killedAt(long step, int* status) {
    return testsupport::runKilledAt(rt, step, status, [this] { return cmpl(); });
  }
};

}  // namespace

TEST_F(AverageProcesses, KilledAnywhereTheMonthIsWhollyRewrittenOrNotAtAll) {
  // Forty cards of three sales each.
  for (int i = 0; i < 40; ++i)
    card("K" + std::to_string(100 + i), {{'O', 10, 5.00}, {'I', 20, 6.50 + i / 100.0}, {'S', 4, 0}, {'S', 3, 0}, {'S', 2, 0}});
  ASSERT_TRUE(extract());
  xdb::workAreas(rt).closeAll();
  const auto before = save();
  const std::string docsBefore = documentsText();
  int status = 0;
  const long total = killedAt(0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_GT(total, 240);
  const std::string docsAfter = documentsText();
  ASSERT_NE(docsAfter, docsBefore);
  int befores = 0, afters = 0;
  std::set<long> steps;
  for (long step = 1; step <= total + 1; step += 41) steps.insert(step);
  for (long step = 1; step <= 6; ++step) steps.insert(step), steps.insert(total + 2 - step);
  for (long step : steps) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    restore(before);
    killedAt(step, &status);
    ASSERT_TRUE(testsupport::recoverJournal(rt));
    const std::string now = documentsText();
    EXPECT_TRUE(now == docsBefore || now == docsAfter) << now;
    (now == docsBefore ? befores : afters) += 1;
  }
  EXPECT_GT(befores, 0);
  EXPECT_GT(afters, 0);
  // The run after a crash gives the documents a whole run gives.
  restore(before);
  killedAt(total / 2, &status);
  ASSERT_TRUE(testsupport::recoverJournal(rt));
  ASSERT_TRUE(cmpl());
  EXPECT_EQ(documentsText(), docsAfter);
}

TEST_F(AverageProcesses, ASecondStationCannotOpenTheCardsWhileOneHasThem) {
  card("A1", {{'O', 10, 5.00}, {'S', 2, 0}});
  xdb::workAreas(rt).closeAll();
  const std::string file = dir + "LOTF.DBF";
  const pid_t holder = testsupport::holdInChild([file] { new dbf::Table(file, dbf::OpenOptions{false, false}); });
  ASSERT_GT(holder, 0);
  snapOnF12();
  vt->type("{F12}{Esc}");
  EXPECT_TRUE(ev("OP_LOTF1()").asBool());
  testsupport::releaseChild(holder);
  // The window never opened: the keys typed wait unread, nothing was shown.
  EXPECT_EQ(vt->pending(), 2u);
  EXPECT_TRUE(snaps.empty());
  frame::console(rt).clear_typeahead();
  while (vt->pending()) frame::console(rt).inkey();
  // Once it is free the window opens.
  snaps.clear();
  errors.clear();
  run("OP_LOTF1()", "{F12}{Esc}N{Enter}");
  ASSERT_FALSE(snaps.empty());
  EXPECT_NE(snap(0).find("Fise de magazie:"), std::string::npos) << snap(0);
}

}  // namespace ledgerstest
