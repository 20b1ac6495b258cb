// Real crashes: a child process runs a journaled update of two tables and
// kills itself (SIGKILL) at every write step in turn, of the journal and of
// the tables; the parent then recovers as the next start does and checks the
// files. A second series also kills the recovery itself at each of its
// steps before recovering again.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <map>

#include "dbf/ntx.h"
#include "journal_fixture.h"

using xb::Value;

namespace {

struct TableState {
  std::string header;  // update date and record count masked
  uint32_t count = 0;
  uint16_t recLen = 0;
  std::vector<std::string> records;
  std::vector<std::vector<std::pair<std::string, uint32_t>>> indexes;
  std::string memo;
};

class JournalCrash : public fixture::JournalDir {
 protected:
  const std::vector<std::string> files = {"NOMM.DBF", "NOMM.DBT", "NOMCOD.NTX", "NOMDEN.NTX", "LOTM.DBF", "LOTLOT.NTX"};
  std::map<std::string, std::string> pristineFiles;
  long total = 0;       // write steps of the whole update
  long appendStep = 0;  // the step right after the append
  long endStep = 0;     // steps before the transaction ends
  int runs = 0;

  void SetUp() override {
    JournalDir::SetUp();
    xdb::workAreas(rt).closeAll();
    for (auto& f : files) pristineFiles[f] = readFile(dir + "/" + f);
  }
  void restore(bool keepLockTable) {
    for (auto& [f, bytes] : pristineFiles) xb::writeWholeFile(dir + "/" + f, bytes);
    ::unlink((jrnDir() + "JURDOLMA.JUR").c_str());
    if (!keepLockTable) ::unlink((jrnDir() + "JURDOLMA.DBF").c_str());
  }

  TableState state(const std::string& dbfName, const std::string& memoName, const std::vector<std::string>& ntx) {
    TableState s;
    std::string bytes = readFile(dir + "/" + dbfName);
    auto le16 = [&](size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    uint16_t hdr = le16(8);
    s.recLen = le16(10);
    s.count = uint32_t(uint8_t(bytes[4])) | uint32_t(uint8_t(bytes[5])) << 8 | uint32_t(uint8_t(bytes[6])) << 16 |
              uint32_t(uint8_t(bytes[7])) << 24;
    s.header = bytes.substr(0, hdr);
    for (size_t i = 1; i < 8; ++i) s.header[i] = 0;
    for (uint32_t r = 0; r < s.count; ++r) s.records.push_back(bytes.substr(hdr + size_t(r) * s.recLen, s.recLen));
    for (auto& n : ntx) {
      dbf::Index ix(dir + "/" + n, true, false);
      std::vector<std::pair<std::string, uint32_t>> entries;
      ix.walk([&](std::string_view k, uint32_t rec) {
        entries.emplace_back(std::string(k), rec);
        return true;
      });
      s.indexes.push_back(entries);
    }
    if (!memoName.empty()) s.memo = readFile(dir + "/" + memoName);
    return s;
  }
  TableState nomm() { return state("NOMM.DBF", "NOMM.DBT", {"NOMCOD.NTX", "NOMDEN.NTX"}); }
  TableState lotm() { return state("LOTM.DBF", "", {"LOTLOT.NTX"}); }

  // The update an invoice validation makes: record locks, before-images,
  // changes of key fields, an append and a deletion, one record twice.
  void update(xb::Runtime& c) {
    using frame::crashpoint::pass;
    auto& w = xdb::workAreas(c);
    Value save = Value::newArray();
    Value aliases = Value::newArray();
    aliases.arrayPtr()->items = {Value::string("nomm"), Value::string("lotm")};
    if (!frame::useAlias(c, aliases, save, "", Value())) _exit(5);
    if (!frame::begTransaction(c, "JURDOLMA").asBool()) _exit(6);
    pass();
    auto select = [&](const char* alias) -> dbf::Table& {
      w.selectArea(w.areaOfAlias(alias));
      return *w.current()->table;
    };
    auto edit = [&](const char* alias, uint32_t rec, const std::function<void(dbf::Table&)>& change) {
      dbf::Table& t = select(alias);
      t.goTo(rec);
      if (!frame::recLock(c, Value())) _exit(7);
      frame::writeTransaction(c, alias, rec, "E");
      pass();
      change(t);
      t.commit();
      pass();
    };
    edit("nomm", 2, [](dbf::Table& t) {
      t.putString(0, "A9");
      t.putString(1, "Ciment alb");
      t.putNumber(2, 33.5);
      t.putDate(3, "20240305");
      t.putLogical(4, true);
      t.putNumber(5, 1);
    });
    edit("nomm", 4, [](dbf::Table& t) {
      t.putString(1, "Apa distilata");
      t.putNumber(5, 1);
    });
    edit("lotm", 1, [](dbf::Table& t) { t.putNumber(2, 8); });
    {
      dbf::Table& t = select("lotm");
      if (!frame::addRec(c, Value())) _exit(8);
      pass();
      appendStep = frame::crashpoint::passed();
      frame::writeTransaction(c, "lotm", t.recno(), "A");
      t.putString(0, "L0000");
      t.putString(1, "D4");
      t.putNumber(2, 1);
      t.putNumber(3, 0);
      t.commit();
      pass();
    }
    {
      dbf::Table& t = select("nomm");
      t.goTo(3);
      if (!frame::recLock(c, Value())) _exit(7);
      frame::writeTransaction(c, "nomm", 3, "D");
      pass();
      t.deleteRecord();
      t.commit();
      pass();
    }
    edit("lotm", 3, [](dbf::Table& t) {
      t.putString(0, "L0004");
      t.putNumber(2, 99);
    });
    edit("lotm", 3, [](dbf::Table& t) { t.putNumber(2, 98.5); });
    endStep = frame::crashpoint::passed();
    frame::endTransaction(c);
    pass();
    frame::closeAlias(c, Value(), save);
  }

  // The update in a child that dies at the given step (0: never).
  int updateInChild(long killAt) {
    xdb::workAreas(rt).closeAll();  // nothing of ours is shared with the child
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      xb::Runtime c;
      prepareChild(c);
      frame::crashpoint::arm(killAt);
      update(c);
      long out[3] = {frame::crashpoint::passed(), appendStep, endStep};
      (void)!write(fds[1], out, sizeof out);
      _exit(0);
    }
    close(fds[1]);
    long in[3] = {0, 0, 0};
    if (read(fds[0], in, sizeof in) == ssize_t(sizeof in)) {
      total = in[0];
      appendStep = in[1];
      endStep = in[2];
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ++runs;
    return status;
  }

  // The recovery of the next start, in a child that may die in it too.
  int recoverInChild(long killAt) {
    xdb::workAreas(rt).closeAll();
    pid_t child = fork();
    if (child == 0) {
      xb::Runtime c;
      prepareChild(c);
      frame::crashpoint::arm(killAt);
      Value r = frame::existTransaction(c, "JURDOLMA");
      if (r.asBool() && !frame::rollbackTransaction(c, "JURDOLMA").asBool()) _exit(9);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ++runs;
    return status;
  }

  // Recovery here; returns whether a journal was found.
  bool recover() {
    Value found = frame::existTransaction(rt, "JURDOLMA");
    EXPECT_FALSE(found.isNil());
    if (found.asBool()) {
      EXPECT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
    }
    xdb::workAreas(rt).closeAll();
    EXPECT_FALSE(fileExists(jrnDir() + "JURDOLMA.JUR"));
    return found.asBool();
  }

  // Rolled back: the records as they were, appended ones deleted (one left
  // blank when the process died between an append and its journal record),
  // the index entries of the old records as they were.
  void expectRolledBack(const TableState& now, const TableState& before, bool unjournaledAppend) {
    EXPECT_EQ(now.header, before.header);
    ASSERT_GE(now.count, before.count);
    for (uint32_t r = 0; r < before.count; ++r) EXPECT_EQ(now.records[r], before.records[r]) << "record " << r + 1;
    for (uint32_t r = before.count; r < now.count; ++r) {
      bool blank = now.records[r] == std::string(now.recLen, ' ');
      EXPECT_TRUE(now.records[r][0] == '*' || (unjournaledAppend && blank && now.count == before.count + 1))
          << "appended record " << r + 1 << " left as \"" << now.records[r] << "\"";
    }
    ASSERT_EQ(now.indexes.size(), before.indexes.size());
    for (size_t i = 0; i < now.indexes.size(); ++i) {
      std::vector<std::pair<std::string, uint32_t>> old;
      for (auto& e : now.indexes[i])
        if (e.second <= before.count) old.push_back(e);
      EXPECT_EQ(old, before.indexes[i]) << "index " << i + 1;
    }
    EXPECT_EQ(now.memo, before.memo);
  }
  void expectSame(const TableState& now, const TableState& want) {
    EXPECT_EQ(now.header, want.header);
    EXPECT_EQ(now.records, want.records);
    EXPECT_EQ(now.indexes, want.indexes);
    EXPECT_EQ(now.memo, want.memo);
  }
  // The indexes agree with the records (the engine's own check).
  void expectIndexesSound() {
    ASSERT_TRUE(ev("Z_USEALIAS({'nomm', 'lotm'})").asBool());
    auto& w = xdb::workAreas(rt);
    dbf::Table& n = *w.area(w.areaOfAlias("NOMM"))->table;
    EXPECT_TRUE(n.checkIndex(1).ok) << n.checkIndex(1).problem;
    EXPECT_TRUE(n.checkIndex(2).ok) << n.checkIndex(2).problem;
    dbf::Table& l = *w.area(w.areaOfAlias("LOTM"))->table;
    EXPECT_TRUE(l.checkIndex(1).ok) << l.checkIndex(1).problem;
    w.closeAll();
  }
};

}  // namespace

TEST_F(JournalCrash, KilledAtEveryStepTheTablesComeBackWhole) {
  // The budget is the processor time of the test and its children, so that a
  // machine busy with other work does not fail it.
  auto cpuSeconds = [] {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
      rusage u{};
      getrusage(who, &u);
      total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
  };
  auto started = std::chrono::steady_clock::now();
  const double cpuStarted = cpuSeconds();
  TableState nommBefore = nomm(), lotmBefore = lotm();

  // The whole update once, to know its steps and what it commits.
  ASSERT_TRUE(WIFEXITED(updateInChild(0)));
  ASSERT_GT(total, 30);
  ASSERT_FALSE(fileExists(jrnDir() + "JURDOLMA.JUR"));
  TableState nommAfter = nomm(), lotmAfter = lotm();
  ASSERT_NE(nommAfter.records, nommBefore.records);
  ASSERT_EQ(lotmAfter.count, lotmBefore.count + 1);

  int rolledBack = 0, committed = 0, untouched = 0, blankAppends = 0;
  // recoveredBefore: a recovery ran (and maybe died) before this one.
  auto check = [&](long killedAt, bool recoveredBefore) {
    SCOPED_TRACE("killed at step " + std::to_string(killedAt) + " of " + std::to_string(total));
    bool found = recover();
    // The append is journaled two steps after it: dying in between leaves
    // the engine's blank record, unknown to the journal (but in every index).
    bool unjournaled = killedAt >= appendStep && killedAt <= appendStep + 2;
    if (found || recoveredBefore) {
      ++rolledBack;
      if (unjournaled) ++blankAppends;
      expectRolledBack(nomm(), nommBefore, false);
      expectRolledBack(lotm(), lotmBefore, unjournaled);
      expectIndexesSound();
    } else if (killedAt == 0 || killedAt >= endStep + 2) {  // the journal was erased: committed
      ++committed;
      expectSame(nomm(), nommAfter);
      expectSame(lotm(), lotmAfter);
    } else {
      ++untouched;  // died before the journal existed
      EXPECT_LE(killedAt, 1);
      expectSame(nomm(), nommBefore);
      expectSame(lotm(), lotmBefore);
    }
  };

  // Every step, with the lock table already there and to be created.
  for (bool keepLockTable : {true, false}) {
    for (long n = 1; n <= total + 1; ++n) {
      restore(keepLockTable);
      int status = updateInChild(n);
      if (n <= total) {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "step " << n;
      } else {
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      }
      check(n > total ? 0 : n, false);
      if (HasFatalFailure()) return;
    }
  }

  // The recovery killed at each of its own steps, then run again.
  int recoveriesKilled = 0;
  for (long n = 2; n <= endStep + 1; ++n) {
    for (long m = 1; m <= 9; ++m) {
      restore(true);
      ASSERT_TRUE(WIFSIGNALED(updateInChild(n)));
      int status = recoverInChild(m);
      if (WIFSIGNALED(status))
        ++recoveriesKilled;
      else
        ASSERT_EQ(WEXITSTATUS(status), 0);
      check(n, true);
      if (HasFatalFailure()) return;
    }
  }

  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  double seconds = cpuSeconds() - cpuStarted;
  std::printf(
      "[ crashes  ] %d processes; update killed at %ld steps; rolled back %d, committed %d, untouched %d, "
      "blank appends %d; recoveries killed %d; %.1f s of processor time, %.1f s in all\n",
      runs, total, rolledBack, committed, untouched, blankAppends, recoveriesKilled, seconds, wall);
  EXPECT_GE(runs, 300);
  EXPECT_GT(recoveriesKilled, 100);
}
