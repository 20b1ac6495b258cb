// Locks and shared updates between real processes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "dbf/cache.h"
#include "dbf/fields.h"
#include "dbf/file.h"
#include "dbf/locks.h"
#include "dbf/table.h"
#include "helpers.h"

using namespace dbf;

namespace {

// A forked child running body; the two talk with single bytes over pipes. The child's exit
// code is body's result (99 for an exception).
class Child {
 public:
  explicit Child(const std::function<int(Child&)>& body) {
    if (pipe(down_) != 0 || pipe(up_) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      close(down_[1]);
      close(up_[0]);
      int rc = 99;
      try {
        rc = body(*this);
      } catch (const std::exception& e) {
        fprintf(stderr, "child: %s\n", e.what());
      }
      _exit(rc);
    }
    close(down_[0]);
    close(up_[1]);
  }
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(down_[1]);
    close(up_[0]);
  }
  // Parent side.
  void tell(char c) { (void)!write(down_[1], &c, 1); }
  char hear() { return readByte(up_[0]); }
  void kill() {
    ::kill(pid_, SIGKILL);
    wait();
  }
  int wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Child side.
  void say(char c) { (void)!write(up_[1], &c, 1); }
  char listen() { return readByte(down_[0]); }

 private:
  static char readByte(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20000) != 1) return '?';
    char c = '?';
    if (read(fd, &c, 1) != 1) return '?';
    return c;
  }
  int down_[2]{-1, -1}, up_[2]{-1, -1};
  pid_t pid_ = -1;
  bool waited_ = false;
};

class Locking : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.path("l.dbf");
    Table::create(path, {charField("code", 8), numField("n", 6)});
    Table t(path, {false, false});
    for (int i = 1; i <= 5; ++i) {
      ASSERT_TRUE(t.appendBlank());
      t.putString(0, dbftest::numbered("R", i));
      t.putNumber(1, i);
    }
    IndexInfo info;
    info.keyExpr = "CODE";
    info.keySize = 8;
    t.createIndex(dir.path("code.ntx"), info, dbftest::fieldKey("code"));
    info.keyExpr = "N";
    info.keySize = 6;
    t.createIndex(dir.path("n.ntx"), info, [](Table& x) { return numericKey(x.getNumber(1), 6, 0); });
  }

  std::unique_ptr<Table> openShared() {
    auto t = std::make_unique<Table>(path, OpenOptions{true, false});
    t->openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
    t->openIndex(dir.path("n.ntx"), [](Table& x) { return numericKey(x.getNumber(1), 6, 0); });
    return t;
  }

  dbftest::TempDir dir;
  std::string path;
};

enum class Hold { Record3, Table, Append };

}  // namespace

TEST_F(Locking, LocksHeldByAnotherProcessFailUntilReleased) {
  struct Case {
    Hold hold;
    bool rec3, rec2, table, append;  // whether each attempt succeeds while held
  } cases[] = {
      {Hold::Record3, false, true, false, true},
      {Hold::Table, false, false, false, false},
      {Hold::Append, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.hold));
    Child child([&](Child& me) {
      auto t = openShared();
      bool ok = false;
      File raw = File::open(path, false);
      switch (c.hold) {
        case Hold::Record3:
          ok = t->lockRecord(3);
          break;
        case Hold::Table:
          ok = t->lockTable();
          break;
        case Hold::Append:
          ok = tryLock(raw, lockpos::kAppend, 1, LockType::Write);
          break;
      }
      me.say(ok ? 'r' : 'x');
      if (me.listen() != 'g') return 2;
      t->unlockAll();
      unlock(raw, lockpos::kAppend, 1);
      me.say('d');
      return me.listen() == 'q' ? 0 : 3;
    });
    ASSERT_EQ(child.hear(), 'r');
    auto t = openShared();
    EXPECT_EQ(t->lockRecord(3), c.rec3);
    EXPECT_EQ(t->lockRecord(2), c.rec2);
    EXPECT_EQ(t->lockTable(), c.table);
    t->unlockAll();
    uint32_t before = t->lastRec();
    EXPECT_EQ(t->appendBlank(), c.append);
    if (c.append) t->putString(0, "NEW");
    t->unlockAll();
    EXPECT_EQ(t->lastRec(), before + (c.append ? 1 : 0));
    if (!c.append) {
      // Writing a record without its lock is refused.
      t->goTo(1);
      EXPECT_THROW(t->putString(0, "X"), Error);
    }
    child.tell('g');
    ASSERT_EQ(child.hear(), 'd');
    EXPECT_TRUE(t->lockRecord(3));
    EXPECT_TRUE(t->lockRecord(2));
    EXPECT_EQ(t->lockedRecords().size(), 2u);
    t->unlockRecord(2);
    EXPECT_FALSE(t->recordLocked(2));
    EXPECT_TRUE(t->lockTable());
    EXPECT_TRUE(t->lockRecord(4)) << "a record inside our own table lock";
    t->unlockAll();
    EXPECT_TRUE(t->appendBlank());
    t->unlockAll();
    child.tell('q');
    EXPECT_EQ(child.wait(), 0);
  }
}

TEST_F(Locking, RecordLockInsideTableLockKeepsTheTableLocked) {
  auto t = openShared();
  ASSERT_TRUE(t->lockTable());
  ASSERT_TRUE(t->lockRecord(2));
  t->unlockRecord(2);
  Child child([&](Child& me) {
    auto other = openShared();
    me.say(other->lockRecord(2) ? 'y' : 'n');
    return 0;
  });
  EXPECT_EQ(child.hear(), 'n') << "unlocking one record must not open a hole in the table lock";
  EXPECT_EQ(child.wait(), 0);
}

TEST_F(Locking, OpenModesConflictAsNetErr) {
  struct Case {
    bool childExclusive, parentExclusive, parentOpens;
  } cases[] = {
      {true, false, false},
      {true, true, false},
      {false, true, false},
      {false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.childExclusive) + std::to_string(c.parentExclusive));
    Child child([&](Child& me) {
      Table t(path, {!c.childExclusive, false});
      me.say('o');
      return me.listen() == 'q' ? 0 : 3;
    });
    ASSERT_EQ(child.hear(), 'o');
    for (bool readOnly : {false, true}) {
      try {
        Table t(path, {!c.parentExclusive, readOnly});
        EXPECT_TRUE(c.parentOpens);
      } catch (const Error& e) {
        EXPECT_FALSE(c.parentOpens) << e.what();
        EXPECT_EQ(e.code(), ErrorCode::InUse);
        EXPECT_EQ(e.fileName(), path);
      }
    }
    child.tell('q');
    EXPECT_EQ(child.wait(), 0);
  }
}

TEST_F(Locking, ConcurrentAppendersGetDistinctRecordsAndConsistentIndexes) {
  constexpr int kChildren = 4, kEach = 150;
  std::vector<std::unique_ptr<Child>> kids;
  for (int k = 0; k < kChildren; ++k) {
    kids.push_back(std::make_unique<Child>([&, k](Child& me) {
      auto t = openShared();
      if (me.listen() != 'g') return 2;
      for (int i = 0; i < kEach; ++i) {
        while (!t->appendBlank()) usleep(50);
        t->putString(0, dbftest::numbered("C", k) + dbftest::numbered("-", i));
        t->putNumber(1, 1000 + k * kEach + i);
        t->unlockAll();
        if (i % 10 == 0) {
          // Readers in between: seeks through pages others are splitting.
          t->setOrder(1);
          if (!t->seek(dbftest::numbered("C", k) + dbftest::numbered("-", i))) return 4;
        }
      }
      return 0;
    }));
  }
  for (auto& kid : kids) kid->tell('g');
  for (auto& kid : kids) EXPECT_EQ(kid->wait(), 0);

  auto t = openShared();
  ASSERT_EQ(t->lastRec(), 5u + kChildren * kEach);
  std::set<std::string> codes;
  std::set<double> nums;
  t->setOrder(0);
  for (t->goTop(); !t->eof(); t->skip()) {
    codes.insert(t->getString(0));
    nums.insert(t->getNumber(1));
  }
  EXPECT_EQ(codes.size(), 5u + kChildren * kEach);
  EXPECT_EQ(nums.size(), 5u + kChildren * kEach);
  for (size_t o = 1; o <= 2; ++o) {
    IndexCheck c = t->checkIndex(o);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, 5u + kChildren * kEach);
  }
  EXPECT_EQ(dbftest::readFile(path).back(), '\x1A');
}

TEST_F(Locking, SharedReaderSeesOtherProcessesChanges) {
  auto t = openShared();
  t->setOrder(1);
  ASSERT_TRUE(t->seek("R3"));  // pages and count now cached
  EXPECT_EQ(t->lastRec(), 5u);
  uint16_t version = t->index(1).version();
  Child child([&](Child& me) {
    auto w = openShared();
    w->setOrder(1);
    if (!w->seek("R3") || !w->lockRecord()) return 2;
    w->putString(0, "Q3");
    for (int i = 0; i < 60; ++i) {  // enough to split the root
      if (!w->appendBlank()) return 3;
      w->putString(0, dbftest::numbered("S", 100 + i));
      w->putNumber(1, 100 + i);
    }
    w->unlockAll();
    return 0;
  });
  ASSERT_EQ(child.wait(), 0);
  EXPECT_FALSE(t->seek("R3"));
  EXPECT_TRUE(t->seek("Q3"));
  EXPECT_EQ(t->recno(), 3u);
  EXPECT_TRUE(t->seek("S159"));
  EXPECT_EQ(t->recno(), 65u);
  EXPECT_NE(t->index(1).version(), version);
  t->goBottom();
  EXPECT_EQ(t->getString(0), "S159    ");
  t->setOrder(0);
  t->goTo(65);
  EXPECT_FALSE(t->eof());
  EXPECT_EQ(t->lastRec(), 65u);
}

// An exclusive table writes records and the count behind; a kill loses what was not written yet
// but never leaves a counted record that is not on disk, whatever the cache had to give up.
TEST_F(Locking, KilledExclusiveWriterLeavesEveryCountedRecordOnDisk) {
  for (size_t budget : {size_t(16) << 10, size_t(64) << 20}) {
    SCOPED_TRACE("budget " + std::to_string(budget));
    Table::create(path, {charField("code", 8), numField("n", 6)});
    Child child([&](Child&) {
      setCacheLimit(budget);
      Table t(path, {false, false});
      for (int i = 1; i <= 3000; ++i) {
        if (!t.appendBlank()) return 2;
        t.putString(0, dbftest::numbered("K", i));
        t.putNumber(1, i);
        if (i % 1000 == 0) t.commit();
        if (i == 2500) ::kill(::getpid(), SIGKILL);
      }
      return 3;
    });
    EXPECT_EQ(child.wait(), -1);
    uint64_t size = dbftest::readFile(path).size();
    Table t(path, {false, false});
    uint32_t n = t.lastRec();
    EXPECT_GE(n, 2000u);
    EXPECT_LE(n, 2500u);
    EXPECT_GE(size, t.headerLength() + uint64_t(n) * t.recordLength());
    for (uint32_t r = 1; r <= n; ++r) {
      t.goTo(r);
      ASSERT_EQ(t.getString(0), dbftest::numbered("K", r) + std::string(8 - dbftest::numbered("K", r).size(), ' '));
      ASSERT_EQ(t.getNumber(1), r);
    }
  }
}

// Blocks read under our table lock are forgotten when it goes: another process may change the
// records from then on.
TEST_F(Locking, RecordsHeldUnderTheTableLockAreRereadAfterIt) {
  auto t = openShared();
  ASSERT_TRUE(t->lockTable());
  for (t->goTop(); !t->eof(); t->skip(1)) {}
  t->goTo(3);
  EXPECT_EQ(t->getNumber(1), 3);
  t->unlockAll();
  Child child([&](Child&) {
    auto w = openShared();
    w->goTo(3);
    if (!w->lockRecord()) return 2;
    w->putNumber(1, 99);
    w->unlockAll();
    return 0;
  });
  ASSERT_EQ(child.wait(), 0);
  t->goTo(3);
  EXPECT_EQ(t->getNumber(1), 99);
  ASSERT_TRUE(t->lockTable());
  t->goTo(2);
  t->goTo(3);
  EXPECT_EQ(t->getNumber(1), 99);
}

// A lock reads the record again only when a field is next used; what is read or written after
// it starts from what another process wrote before it, with a record or a table lock.
TEST_F(Locking, AFieldUsedAfterALockSeesTheOtherProcessesWrite) {
  for (bool wholeTable : {false, true}) {
    SCOPED_TRACE(wholeTable ? "table lock" : "record lock");
    auto t = openShared();
    t->goTo(3);
    const double before = t->getNumber(1);  // the buffer now holds the record as it was
    Child child([&](Child&) {
      auto w = openShared();
      w->goTo(3);
      if (!w->lockRecord()) return 2;
      w->putNumber(1, before + 40);
      w->unlockAll();
      return 0;
    });
    ASSERT_EQ(child.wait(), 0);
    ASSERT_TRUE(wholeTable ? t->lockTable() : t->lockRecord());
    EXPECT_EQ(t->getNumber(1), before + 40);
    // Writing another field keeps the other process's value, in the record and its index.
    t->putString(0, wholeTable ? "T3" : "L3");
    t->unlockAll();
    auto r = openShared();
    r->setOrder(2);
    ASSERT_TRUE(r->seek(numericKey(before + 40, 6, 0)));
    EXPECT_EQ(r->recno(), 3u);
    EXPECT_EQ(r->getString(0), wholeTable ? "T3      " : "L3      ");
  }
}

// An appended record's write-back puts it where its values belong in each order, whether or not
// the blank record it was had been indexed meanwhile (a rebuild), and in an order whose
// condition the blank record meets but the written one need not.
TEST_F(Locking, AnAppendsWriteBackLeavesOnlyTheWrittenRecordsEntries) {
  {
    Table x(path, {false, false});
    IndexInfo info;
    info.keyExpr = "CODE";
    info.forExpr = "EMPTY(CODE)";
    info.keySize = 8;
    x.createIndex(dir.path("blank.ntx"), info, dbftest::fieldKey("code"),
                  [](Table& t) { return t.raw(0).find_first_not_of(' ') == std::string_view::npos; });
  }
  auto open = [&] {
    auto t = openShared();
    t->openIndex(dir.path("blank.ntx"), dbftest::fieldKey("code"),
                 [](Table& x) { return x.raw(0).find_first_not_of(' ') == std::string_view::npos; });
    return t;
  };
  struct Case {
    bool rebuiltMeanwhile;
    const char* code;
  };
  uint32_t n = 5;
  size_t blanks = 0;  // records the conditional order holds
  for (Case c : {Case{false, "NEW"}, Case{true, "NEW"}, Case{false, ""}, Case{true, ""}}) {
    SCOPED_TRACE(std::string(c.rebuiltMeanwhile ? "rebuilt, " : "") + "code \"" + c.code + "\"");
    auto writer = open();
    ASSERT_TRUE(writer->appendBlank());
    ASSERT_EQ(writer->recno(), ++n);
    writer->putString(0, c.code);
    writer->putNumber(1, 500 + n);
    if (!*c.code) ++blanks;
    auto other = open();
    if (c.rebuiltMeanwhile) {
      for (const char* ix : {"code.ntx", "blank.ntx"}) {
        File f = File::open(dir.path(ix), false);
        f.writeAt("UPD!", 4, ntxlayout::kBusyAt);  // as a writer killed half way leaves it
      }
      for (size_t o : {1, 3}) {
        other->setOrder(o);
        other->goTop();  // rebuilt here, the new record blank
      }
    }
    writer->unlockAll();
    for (size_t o = 1; o <= 3; ++o) {
      IndexCheck check = other->checkIndex(o);
      EXPECT_TRUE(check.ok) << "order " << o << ": " << check.problem;
      EXPECT_EQ(check.entries, o == 3 ? blanks : n) << "order " << o;
    }
  }
}

TEST_F(Locking, FailedWriteLosesNothingCommitted) {
  // The child may write only up to a little past the current end of the table.
  Child child([&](Child& me) {
    signal(SIGXFSZ, SIG_IGN);
    Table t(path, {false, false});
    uint64_t size = dbftest::readFile(path).size();
    rlimit lim{size + 3 * t.recordLength() / 2, size + 3 * t.recordLength() / 2};
    setrlimit(RLIMIT_FSIZE, &lim);
    try {
      for (int i = 0; i < 10; ++i) {
        if (!t.appendBlank()) return 2;
        t.putString(0, dbftest::numbered("W", i));
        t.commit();
      }
    } catch (const Error& e) {
      return e.code() == ErrorCode::Write ? 0 : 4;
    }
    return 5;
  });
  ASSERT_EQ(child.wait(), 0);
  Table t(path, {true, true});
  EXPECT_EQ(t.lastRec(), 6u);
  t.goTo(6);
  EXPECT_EQ(t.getString(0), "W0      ");
  for (uint32_t r = 1; r <= 5; ++r) {
    t.goTo(r);
    EXPECT_EQ(t.getNumber(1), r);
  }
}

TEST_F(Locking, FilesOpenElsewhereAreNotRecreated) {
  Child child([&](Child& me) {
    auto t = openShared();
    me.say('o');
    return me.listen() == 'q' ? 0 : 3;
  });
  ASSERT_EQ(child.hear(), 'o');
  auto expectInUse = [](const std::function<void()>& f) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), ErrorCode::InUse) << e.what();
    }
  };
  expectInUse([&] { Table::create(path, {charField("x", 1), memoField("m")}); });
  IndexInfo info;
  info.keyExpr = "CODE";
  info.keySize = 8;
  expectInUse([&] { Index::create(dir.path("code.ntx"), info); });
  child.tell('q');
  EXPECT_EQ(child.wait(), 0);
  auto t = openShared();
  EXPECT_EQ(t->lastRec(), 5u);
  EXPECT_FALSE(std::filesystem::exists(dir.path("l.dbt"))) << "no memo file made for a table in use";
  IndexCheck c = t->checkIndex(1);
  EXPECT_TRUE(c.ok) << c.problem;
}

// Other xBase programs on Linux mark their opens with a whole-file BSD lock only (no byte lock):
// their exclusive open must keep us out of the table and its index, and ours must keep them out.
TEST_F(Locking, WholeFileLocksOfOtherProgramsAndOursExcludeEachOther) {
  auto otherLocks = [](const std::string& file, int how) {
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return -1;
    int got = ::flock(fd, how | LOCK_NB) == 0 ? fd : -1;
    if (got < 0) ::close(fd);
    return got;
  };
  struct Theirs {
    const char* file;
    int how;
    bool sharedOpens, exclusiveOpens;
  } theirs[] = {
      {"l.dbf", LOCK_EX, false, false},
      {"l.dbf", LOCK_SH, true, false},
      {"code.ntx", LOCK_EX, false, false},
      {"code.ntx", LOCK_SH, true, false},
  };
  for (const Theirs& c : theirs) {
    SCOPED_TRACE(std::string(c.file) + (c.how == LOCK_EX ? " exclusive" : " shared"));
    Child other([&](Child& me) {
      int fd = otherLocks(dir.path(c.file), c.how);
      me.say(fd >= 0 ? 'o' : 'n');
      return me.listen() == 'q' ? 0 : 3;
    });
    ASSERT_EQ(other.hear(), 'o');
    for (bool shared : {true, false}) {
      bool opens = true;
      try {
        Table t(path, {shared, false});
        t.openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
      } catch (const Error& e) {
        EXPECT_EQ(e.code(), ErrorCode::InUse) << e.what();
        opens = false;
      }
      EXPECT_EQ(opens, shared ? c.sharedOpens : c.exclusiveOpens) << (shared ? "shared open" : "exclusive open");
    }
    other.tell('q');
    EXPECT_EQ(other.wait(), 0);
  }

  struct Ours {
    bool shared;
    int how;
    bool theyLock;
  } ours[] = {{true, LOCK_SH, true}, {true, LOCK_EX, false}, {false, LOCK_SH, false}, {false, LOCK_EX, false}};
  for (const Ours& c : ours) {
    SCOPED_TRACE(std::string(c.shared ? "we share, " : "we hold exclusively, ") +
                 (c.how == LOCK_EX ? "they want it exclusively" : "they want to share"));
    auto t = std::make_unique<Table>(path, OpenOptions{c.shared, false});
    t->openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
    for (const char* file : {"l.dbf", "code.ntx"}) {
      Child other([&](Child& me) {
        int fd = otherLocks(dir.path(file), c.how);
        me.say(fd >= 0 ? 'y' : 'n');
        return 0;
      });
      EXPECT_EQ(other.hear(), c.theyLock ? 'y' : 'n') << file;
      EXPECT_EQ(other.wait(), 0);
    }
  }
}

TEST_F(Locking, ConcurrentKeyChangesKeepIndexesConsistent) {
  constexpr int kChildren = 4, kOps = 200;
  std::vector<std::unique_ptr<Child>> kids;
  for (int k = 0; k < kChildren; ++k) {
    kids.push_back(std::make_unique<Child>([&, k](Child& me) {
      auto t = openShared();
      std::mt19937 rng(static_cast<unsigned>(k + 1));
      if (me.listen() != 'g') return 2;
      for (int i = 0; i < kOps; ++i) {
        if (rng() % 3 == 0) {
          while (!t->appendBlank()) usleep(50);
        } else {
          t->goTo(1 + rng() % t->lastRec());
          if (!t->lockRecord()) continue;
        }
        // Keys that land all over both trees, so pages split and merge under everyone.
        t->putString(0, dbftest::numbered("K", static_cast<long>(rng() % 100000)));
        t->putNumber(1, static_cast<double>(rng() % 100000));
        t->unlockAll();
        if (i % 20 == 0) {
          t->setOrder(1 + (i / 20) % 2);
          uint32_t n = 0;
          for (t->goTop(); !t->eof(); t->skip()) ++n;
          // Records move while we scan, so the count is only bounded: the scan must
          // end, and without errors.
          if (n > 10 * t->lastRec()) return 4;
        }
      }
      return 0;
    }));
  }
  for (auto& kid : kids) kid->tell('g');
  for (auto& kid : kids) EXPECT_EQ(kid->wait(), 0);
  auto t = openShared();
  EXPECT_GT(t->lastRec(), 5u + kChildren * kOps / 5);
  for (size_t o = 1; o <= 2; ++o) {
    IndexCheck c = t->checkIndex(o);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, t->lastRec());
  }
}

// An append's entries go in when the record is written back. A process killed before that leaves
// a record no index knows: the next open adds it, but not a record another process is still
// appending, nor one appended twice over when an index is rebuilt while an append is pending.
TEST_F(Locking, AppendsKilledBeforeTheirWriteBackAreIndexedByTheNextOpen) {
  auto entries = [](Table& t, size_t order) {
    IndexCheck c = t.checkIndex(order);
    EXPECT_TRUE(c.ok) << c.problem;
    return c.entries;
  };
  // Record 6 is still being appended (its writer waits), record 7's writer dies.
  Child live([&](Child& me) {
    auto t = openShared();
    if (!t->appendBlank() || t->recno() != 6) return 2;
    t->putString(0, "LIVE");
    t->putNumber(1, 66);
    me.say('a');
    if (me.listen() != 'w') return 3;
    t->unlockAll();
    me.say('d');
    return me.listen() == 'q' ? 0 : 4;
  });
  ASSERT_EQ(live.hear(), 'a');
  Child dead([&](Child&) {
    auto t = openShared();
    if (!t->appendBlank() || t->recno() != 7) return 2;
    t->putString(0, "DEAD");
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  EXPECT_EQ(dead.wait(), -1);
  {
    auto t = openShared();
    ASSERT_EQ(t->lastRec(), 7u);
    for (size_t o = 1; o <= 2; ++o) EXPECT_EQ(entries(*t, o), 6u) << "order " << o;  // 7 added, 6 not yet
    t->setOrder(1);
    EXPECT_FALSE(t->seek("LIVE"));
    EXPECT_TRUE(t->seek("        "));
    EXPECT_EQ(t->recno(), 7u);
    live.tell('w');
    ASSERT_EQ(live.hear(), 'd');
    live.tell('q');
    EXPECT_EQ(live.wait(), 0);
    ASSERT_TRUE(t->seek("LIVE"));
    EXPECT_EQ(t->recno(), 6u);
    for (size_t o = 1; o <= 2; ++o) EXPECT_EQ(entries(*t, o), 7u) << "order " << o;
  }

  // A rebuild while record 8 is being appended indexes it blank; its write-back moves that entry.
  Child slow([&](Child& me) {
    auto t = openShared();
    if (!t->appendBlank() || t->recno() != 8) return 2;
    t->putString(0, "SLOW");
    t->putNumber(1, 88);
    me.say('a');
    if (me.listen() != 'w') return 3;
    t->unlockAll();
    return 0;
  });
  ASSERT_EQ(slow.hear(), 'a');
  auto t = openShared();
  {
    File f = File::open(dir.path("code.ntx"), false);
    f.writeAt("UPD!", 4, ntxlayout::kBusyAt);  // as a writer killed half way leaves it
  }
  t->setOrder(1);
  EXPECT_FALSE(t->seek("SLOW"));  // rebuilt here, record 8 blank
  slow.tell('w');
  EXPECT_EQ(slow.wait(), 0);
  ASSERT_TRUE(t->seek("SLOW"));
  EXPECT_EQ(t->recno(), 8u);
  for (size_t o = 1; o <= 2; ++o) EXPECT_EQ(entries(*t, o), 8u) << "order " << o;
}

// An append that holds its lock writes nothing until its record is written back, then the record
// and the count with one write; anything else first writes the blank record and gives the lock
// back, as an append that wrote at once. Another process meanwhile sees the table as it was.
TEST_F(Locking, AHeldAppendIsWrittenWithItsRecordOrBeforeAnythingElse) {
  auto openHolding = [&] {
    auto t = std::make_unique<Table>(path, OpenOptions{true, false, true});
    t->openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
    t->openIndex(dir.path("n.ntx"), [](Table& x) { return numericKey(x.getNumber(1), 6, 0); });
    return t;
  };
  auto countOnDisk = [&] {
    File f = File::open(path, true);
    uint8_t h[8];
    f.readExact(h, sizeof h, 0, "header");
    return uint32_t(h[4]) | uint32_t(h[5]) << 8 | uint32_t(h[6]) << 16 | uint32_t(h[7]) << 24;
  };
  auto t = openHolding();
  const uint64_t size = std::filesystem::file_size(path);
  ASSERT_TRUE(t->appendBlank());
  EXPECT_EQ(t->recno(), 6u);
  EXPECT_EQ(t->lastRec(), 6u);
  t->putString(0, "HELD");
  t->putNumber(1, 60);
  EXPECT_EQ(countOnDisk(), 5u);
  EXPECT_EQ(std::filesystem::file_size(path), size);
  {
    // Another process: the table as it was, and no append until ours is written.
    Child other([&](Child&) {
      auto w = openShared();
      if (w->lastRec() != 5) return 2;
      return w->appendBlank() ? 3 : 0;
    });
    EXPECT_EQ(other.wait(), 0);
  }
  t->unlockAll();
  EXPECT_EQ(countOnDisk(), 6u);
  const uint64_t recLen = 1 + 8 + 6;
  EXPECT_EQ(std::filesystem::file_size(path), size + recLen);
  {
    File f = File::open(path, true);
    std::string tail(recLen + 1, '\0');
    f.readExact(tail.data(), tail.size(), size - 1, "record");
    EXPECT_EQ(tail, std::string(" HELD        60") + char(0x1A));
  }
  for (size_t o = 1; o <= 2; ++o) {
    IndexCheck c = t->checkIndex(o);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, 6u);
  }

  // Held again: another open of the same file in this process sees it (blank) and appends after
  // it; a wait (settleAppends) lets another process do the same.
  ASSERT_TRUE(t->appendBlank());
  t->putString(0, "SEVEN");
  {
    auto again = openShared();
    EXPECT_EQ(again->lastRec(), 7u);
    EXPECT_EQ(countOnDisk(), 7u);
    ASSERT_TRUE(again->appendBlank());
    EXPECT_EQ(again->recno(), 8u);
    again->putString(0, "EIGHT");
    again->unlockAll();
  }
  t->unlockAll();
  ASSERT_TRUE(t->appendBlank());
  EXPECT_EQ(t->recno(), 9u);
  settleAppends();
  {
    Child other([&](Child&) {
      auto w = openShared();
      if (w->lastRec() != 9) return 2;
      if (!w->appendBlank() || w->recno() != 10) return 3;
      w->putString(0, "TEN");
      w->unlockAll();
      return 0;
    });
    EXPECT_EQ(other.wait(), 0);
  }
  t->putString(0, "NINE");
  t->unlockAll();
  t->setOrder(1);
  for (const char* code : {"SEVEN", "EIGHT", "NINE", "TEN"}) EXPECT_TRUE(t->seek(code)) << code;
  for (size_t o = 1; o <= 2; ++o) EXPECT_TRUE(t->checkIndex(o).ok);

  // A holder killed before its write-back leaves the table as it was.
  t.reset();
  Child dead([&](Child&) {
    auto w = openHolding();
    if (!w->appendBlank() || w->recno() != 11) return 2;
    w->putString(0, "DEAD");
    ::kill(::getpid(), SIGKILL);
    return 3;
  });
  EXPECT_EQ(dead.wait(), -1);
  auto r = openHolding();
  EXPECT_EQ(r->lastRec(), 10u);
  ASSERT_TRUE(r->appendBlank());
  EXPECT_EQ(r->recno(), 11u);
  r->putString(0, "ALIVE");
  r->unlockAll();
  r->setOrder(1);
  EXPECT_TRUE(r->seek("ALIVE"));
  EXPECT_FALSE(r->seek("DEAD"));
  for (size_t o = 1; o <= 2; ++o) EXPECT_TRUE(r->checkIndex(o).ok);
}

// Appenders that hold their appends, killed at random: every record the count takes in is whole
// (a held append writes its record filled, with the count after it), and every index holds
// exactly the records once the next writer has opened it.
TEST_F(Locking, HeldAppendsKilledAtRandomLeaveOnlyWholeRecords) {
  std::mt19937 rng(7);
  for (int round = 0; round < 30; ++round) {
    Child writer([&](Child& me) {
      auto t = std::make_unique<Table>(path, OpenOptions{true, false, true});
      t->openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
      t->openIndex(dir.path("n.ntx"), [](Table& x) { return numericKey(x.getNumber(1), 6, 0); });
      me.say('r');
      for (;;) {
        if (!t->appendBlank()) continue;
        t->putString(0, dbftest::numbered("W", long(t->recno())));
        t->putNumber(1, double(t->recno()));
        t->unlockAll();
      }
      return 0;
    });
    ASSERT_EQ(writer.hear(), 'r');
    usleep(200 + rng() % 3000);
    writer.kill();
    auto t = openShared();
    const uint32_t n = t->lastRec();
    for (uint32_t r = 6; r <= n; ++r) {
      t->goTo(r);
      std::string code = dbftest::numbered("W", long(r));
      code.resize(8, ' ');
      ASSERT_EQ(t->getString(0), code) << "record " << r << ", round " << round;
      ASSERT_EQ(t->getNumber(1), double(r));
    }
    for (size_t o = 1; o <= 2; ++o) {
      IndexCheck c = t->checkIndex(o);
      ASSERT_TRUE(c.ok) << c.problem << ", round " << round;
      EXPECT_EQ(c.entries, n);
    }
  }
}

TEST_F(Locking, AnUnlockGivesBackEveryLockOfTheTableAndKeepsItsOpenMode) {
  // What another process can take once we unlocked: the records named, an append after them;
  // an exclusive open stays refused.
  auto othersTake = [&](std::vector<uint32_t> recs) {
    Child other([&](Child&) {
      try {
        Table x(path, OpenOptions{false, false});
        return 4;
      } catch (const Error& e) {
        if (e.code() != ErrorCode::InUse) return 5;
      }
      auto w = openShared();
      for (uint32_t r : recs)
        if (!w->lockRecord(r)) return 2;
      if (!w->appendBlank()) return 3;
      w->putString(0, "OTHER");
      w->unlockAll();
      return 0;
    });
    return other.wait();
  };
  auto held = std::make_unique<Table>(path, OpenOptions{true, false, true});
  held->openIndex(dir.path("code.ntx"), dbftest::fieldKey("code"));
  held->openIndex(dir.path("n.ntx"), [](Table& x) { return numericKey(x.getNumber(1), 6, 0); });
  // A held append written back by the unlock, then several records, then the table with a
  // record inside it.
  ASSERT_TRUE(held->appendBlank());
  held->putString(0, "HELD");
  held->unlockAll();
  EXPECT_EQ(othersTake({6}), 0);
  ASSERT_TRUE(held->lockRecord(2));
  ASSERT_TRUE(held->lockRecord(3));
  held->unlockAll();
  EXPECT_EQ(othersTake({2, 3}), 0);
  ASSERT_TRUE(held->lockTable());
  ASSERT_TRUE(held->lockRecord(4));
  held->unlockAll();
  EXPECT_EQ(othersTake({1, 4}), 0);
  EXPECT_EQ(held->lastRec(), 9u);
  held->goTo(6);
  EXPECT_EQ(held->getString(0), "HELD    ");
  for (size_t o = 1; o <= 2; ++o) {
    IndexCheck c = held->checkIndex(o);
    EXPECT_TRUE(c.ok) << c.problem;
    EXPECT_EQ(c.entries, 9u);
  }
}
