// Processes killed at random instants. One to four workers move amounts between accounts in
// journaled transactions through the script-level routines (two edits and one to three appends
// each, with key fields changing), or make plain updates under the record version; they are
// killed with SIGKILL at a random moment, in half the journaled rounds each worker also at a
// random instant of one of its appends, the recovery of the next start is killed too, and then
// the files are checked: right after the recovery, before any open can repair them, and after
// an open, byte by byte against the formats (an index walker of the test's own) and through
// the runtime. The amounts must add up, every index must hold one entry per record under the
// record's key, in order, and each table's length must agree with its record count.
//
// A short run by default; DOLMA_KILLTEST_ROUNDS=N runs N rounds of each kind, and
// `bash tools/bench.sh killtest` a thousand.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <utility>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/journal.h"
#include "frame/tables.h"
#include "xbase/fsutil.h"

using xb::Value;

namespace {

constexpr int kAccounts = 40;
constexpr double kOpening = 1000.0;
// Microseconds from the start of an append within which a worker's own kill falls: the append
// takes about the first, its journal entry and the write-back with the index entries the rest.
constexpr uint32_t kAppendUs = 40, kAppendWindowUs = 400;

uint16_t le16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

std::string readFile(const std::string& p) {
  std::string s;
  xb::readWholeFile(p, s);
  return s;
}

bool fileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// A table read straight from its bytes.
struct RawTable {
  std::vector<std::string> problems;
  std::map<std::string, std::pair<size_t, size_t>> fields;  // name -> offset, length
  std::vector<std::string> records;

  RawTable(const std::string& path) {
    std::string b = readFile(path);
    if (b.size() < 32) {
      problems.push_back(path + ": shorter than a header");
      return;
    }
    uint32_t count = le32(b, 4);
    uint16_t hdr = le16(b, 8), len = le16(b, 10);
    size_t off = 1;
    for (size_t p = 32; p + 32 <= hdr && b[p] != 0x0D; p += 32) {
      std::string name(b.c_str() + p, strnlen(b.c_str() + p, 11));
      size_t flen = uint8_t(b[p + 16]);
      fields[name] = {off, flen};
      off += flen;
    }
    uint64_t want = hdr + uint64_t(count) * len + 1;
    if (b.size() != want)
      problems.push_back(path + ": " + std::to_string(b.size()) + " bytes for " + std::to_string(count) + " records (" +
                         std::to_string(want) + " expected)");
    if (b.size() < want - 1) return;
    if (b.size() >= want && b[want - 1] != 0x1A)
      problems.push_back(path + ": no end mark after the last record of " + std::to_string(count) + " (" +
                         std::to_string(b.size()) + " bytes)");
    for (uint32_t r = 0; r < count; ++r) {
      std::string rec = b.substr(hdr + size_t(r) * len, len);
      if (rec[0] != ' ' && rec[0] != '*') problems.push_back(path + ": record " + std::to_string(r + 1) + " torn");
      records.push_back(rec);
    }
  }
  std::string field(uint32_t r, const std::string& name) const {
    auto [off, len] = fields.at(name);
    return records[r - 1].substr(off, len);
  }
};

// An NTX read page by page: every entry in tree order, and the shape checked.
struct RawIndex {
  std::vector<std::string> problems;
  std::vector<std::pair<std::string, uint32_t>> entries;
  bool marked = false;

  RawIndex(const std::string& path) {
    std::string b = readFile(path);
    if (b.size() < 2048 || b.size() % 1024 != 0) {
      problems.push_back(path + ": " + std::to_string(b.size()) + " bytes, not whole pages");
      return;
    }
    marked = b.compare(dbf::ntxlayout::kBusyAt, 4, "UPD!") == 0;
    uint16_t keySize = le16(b, 14), maxKeys = le16(b, 18);
    std::set<uint32_t> seen;
    int leafDepth = -1;
    auto walk = [&](auto& self, uint32_t off, int depth) -> void {
      if (off == 0 || off % 1024 || off + 1024 > b.size() || !seen.insert(off).second || depth > 16) {
        problems.push_back(path + ": bad or repeated page offset " + std::to_string(off));
        return;
      }
      uint16_t n = le16(b, off);
      if (n > maxKeys) {
        problems.push_back(path + ": page " + std::to_string(off) + " holds " + std::to_string(n) + " keys");
        return;
      }
      auto item = [&](int i) { return off + le16(b, off + 2 + 2 * size_t(i)); };
      bool leaf = le32(b, item(0)) == 0;
      if (leaf) {
        if (leafDepth < 0) leafDepth = depth;
        if (leafDepth != depth) problems.push_back(path + ": leaves at different depths");
      }
      for (int i = 0; i <= n; ++i) {
        uint32_t it = item(i);
        if (!leaf) self(self, le32(b, it), depth + 1);
        if (i < n) entries.emplace_back(b.substr(it + 8, keySize), le32(b, it + 4));
      }
    };
    walk(walk, le32(b, 4), 0);
    for (size_t i = 1; i < entries.size(); ++i)
      if (entries[i - 1] >= entries[i]) {
        problems.push_back(path + ": entries out of order at record " + std::to_string(entries[i].second));
        break;
      }
  }
};

struct IndexSpec {
  std::string file;
  std::vector<std::string> key;  // fields whose bytes make the key
};
struct TableSpec {
  std::string alias, file;
  std::vector<IndexSpec> indexes;
};
const std::vector<TableSpec> kTables = {
    {"acc", "ACC.DBF", {{"ACCCOD.NTX", {"COD"}}, {"ACCGRP.NTX", {"GRP", "COD"}}}},
    {"mov", "MOV.DBF", {{"MOVNR.NTX", {"NR"}}, {"MOVCOD.NTX", {"COD", "NR"}}}},
};

struct Figures {
  long rounds = 0, workers = 0, killed = 0, recoveries = 0, recoveriesKilled = 0, rolledBack = 0;
  long fatalEnds = 0, leftForOpen = 0, blankAppends = 0, transfers = 0, violations = 0;
  long appendKills = 0;  // workers ended by their own timer inside an append
  long disagreements = 0;  // an index that does not hold every record under its key, or is left marked
};

class RandomKill : public fixture::DataDir {
 protected:
  std::map<std::string, std::string> pristine;
  std::mt19937 rng{20240305};
  int64_t blanks = 0;  // blank appended records in the movements now

  void SetUp() override {
    DataDir::SetUp();
    setenv("STATION", "ST09", 1);
    ::mkdir((dir + "/JRN").c_str(), 0777);
    dbf::Table::create(dir + "/ACC.DBF", {dbf::charField("COD", 5), dbf::charField("GRP", 3),
                                          dbf::numField("SUMA", 12, 2), dbf::numField("NB_UPD", 3)});
    {
      dbf::Table t(dir + "/ACC.DBF", dbf::OpenOptions{false, false});
      for (int i = 1; i <= kAccounts; ++i) {
        char cod[8];
        std::snprintf(cod, sizeof cod, "A%04d", i);
        t.appendBlank();
        t.putString(0, cod);
        t.putString(1, "G" + std::to_string(i % 5));
        t.putNumber(2, kOpening);
        t.putNumber(3, 0);
      }
    }
    dbf::Table::create(dir + "/MOV.DBF", {dbf::charField("NR", 7), dbf::charField("COD", 5),
                                          dbf::numField("SUMA", 12, 2), dbf::numField("NB_UPD", 3)});
    fixture::writeCatalogue(dir, {{"jrn", "", "JRN", "Jurnal"},
                                  {"acc", "ACC", "", "Conturi", "", {"ACCCOD", "ACCGRP"}, {"COD", "GRP+COD"}},
                                  {"mov", "MOV", "", "Miscari", "", {"MOVNR", "MOVCOD"}, {"NR", "COD+NR"}}});
    rt.setVar("D", Value::string(dir + "/"));
    ev("DBUSEAREA(.T., , D + 'ACC', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'ACCCOD', 'COD', {|| COD}), DBCREATEINDEX(D + 'ACCGRP', 'GRP+COD', {|| GRP+COD})");
    ev("DBCLOSEAREA()");
    ev("DBUSEAREA(.T., , D + 'MOV', 'TMP', .F.)");
    ev("DBCREATEINDEX(D + 'MOVNR', 'NR', {|| NR}), DBCREATEINDEX(D + 'MOVCOD', 'COD+NR', {|| COD+NR}), DBCLOSEAREA()");
    frame::loadCatalogue(rt, dir + "/");
    for (auto& t : kTables) {
      pristine[t.file] = readFile(dir + "/" + t.file);
      for (auto& i : t.indexes) pristine[i.file] = readFile(dir + "/" + i.file);
    }
  }

  void restore() {
    xdb::workAreas(rt).closeAll();
    for (auto& [f, bytes] : pristine) xb::writeWholeFile(dir + "/" + f, bytes);
    blanks = 0;
  }

  // 0: rounds for the time given instead.
  long rounds() {
    const char* env = std::getenv("DOLMA_KILLTEST_ROUNDS");
    if (env && std::atol(env) > 0) return std::atol(env);
#ifdef KILLTEST_DEFAULT_ROUNDS
    return KILLTEST_DEFAULT_ROUNDS;
#else
    return 0;
#endif
  }

  void prepareChild(xb::Runtime& c) {
    xb::registerBuiltins(c);
    xdb::registerDatabaseFunctions(c);
    frame::registerFrame(c);
    c.setClock(std::make_shared<fixture::FastClock>());
    c.declarePublic("Z_APPLCODE", Value::string("M"));
    frame::loadCatalogue(c, dir + "/");
  }

  // One journaled transfer between two accounts, each edit changing a key field, and one to
  // three movements appended: as an installation's script writes it. With killAt, the worker
  // kills itself that many microseconds after one of its appends begins (by its timer's
  // SIGALRM, whose default action ends the process as SIGKILL would): inside the append, its
  // journal entry or its write-back, wherever the instant falls.
  static void transfer(xb::Runtime& c, std::mt19937& g, long killAt) {
    int a = 1 + int(g() % kAccounts), b = 1 + int(g() % (kAccounts - 1));
    if (b >= a) ++b;
    c.setVar("NA", Value::integer(a));
    c.setVar("NB", Value::integer(b));
    c.setVar("X", Value::number(double(1 + g() % 50000) / 100, 10, 2));
    c.setVar("GA", Value::string("G" + std::to_string(g() % 7)));
    c.setVar("GB", Value::string("G" + std::to_string(g() % 7)));
    Value begun = c.evalText("Z_BEGTRANSACTION('JURDOLMA')");
    if (!begun.isLogical()) return;  // another worker is inside its transaction
    // A journal left by a failed rollback or a worker killed inside its transaction: the program
    // ends, the next start recovers.
    if (!begun.asBool()) _exit(4);
    std::vector<std::string> steps = {
        "DBSELECTAREA('acc'), DBGOTO(NA), Z_RECLOCK()",
        "Z_WRITETRANSACTION('acc', NA, 'E'), FIELDPUT(3, FIELDGET(3) - X), FIELDPUT(2, GA), "
        "FIELDPUT(4, (FIELDGET(4) + 1) % 1000), DBCOMMIT(), DBGOTO(NB), Z_RECLOCK()",
        "Z_WRITETRANSACTION('acc', NB, 'E'), FIELDPUT(3, FIELDGET(3) + X), FIELDPUT(2, GB), "
        "FIELDPUT(4, (FIELDGET(4) + 1) % 1000), DBCOMMIT(), DBSELECTAREA('mov'), .T."};
    const int appends = 1 + int(g() % 3), armed = int(g() % uint32_t(appends));
    for (int i = 0; i < appends; ++i) {
      if (killAt > 0 && i == armed) steps.push_back("");  // the timer starts here
      steps.push_back("Z_ADDREC()");
      steps.push_back("Z_WRITETRANSACTION('mov', RECNO(), 'A'), FIELDPUT(1, '" +
                      std::to_string(1000000 + g() % 9000000) + "'), FIELDPUT(2, acc->COD), FIELDPUT(3, X), "
                      "DBCOMMIT(), .T.");
    }
    steps.push_back("Z_ENDTRANSACTION(), .T.");
    for (const std::string& step : steps) {
      if (step.empty()) {
        itimerval t{};
        t.it_value.tv_usec = killAt;
        ::setitimer(ITIMER_REAL, &t, nullptr);
        continue;
      }
      if (c.evalText(step).asBool()) continue;
      // A lock refused (the last transaction's owner still holds its records): rolled back, and a
      // rollback that cannot lock its tables ends the program, as its callers do.
      if (!c.evalText("Z_ROLLBACKTRANSACTION('JURDOLMA')").asBool()) _exit(5);
      break;
    }
    c.evalText("DBSELECTAREA('acc'), Z_UNLOCK(), DBSELECTAREA('mov'), Z_UNLOCK()");
  }

  // The plain updates a user's screen makes: an edit saved under the record version (a key
  // field changing), or an append.
  static void plainUpdate(xb::Runtime& c, std::mt19937& g) {
    c.setVar("NA", Value::integer(1 + int(g() % kAccounts)));
    c.setVar("GA", Value::string("G" + std::to_string(g() % 7)));
    c.setVar("XNR", Value::string(std::to_string(1000000 + g() % 9000000)));
    if (g() % 2) {
      c.evalText(
          "DBSELECTAREA('acc'), DBGOTO(NA), NV := FIELDGET(4), Z_RECLOCK() .AND. FIELDGET(4) == NV .AND. "
          "(FIELDPUT(2, GA), FIELDPUT(3, FIELDGET(3) + 1), FIELDPUT(4, (NV + 1) % 1000), DBCOMMIT(), .T.), "
          "Z_UNLOCK()");
    } else {
      c.evalText(
          "DBSELECTAREA('mov'), Z_ADDREC() .AND. (FIELDPUT(1, XNR), FIELDPUT(2, 'P' + RIGHT(XNR, 4)), "
          "FIELDPUT(3, 1), FIELDPUT(4, 0), DBCOMMIT(), .T.), Z_UNLOCK()");
    }
  }

  // Workers that update until killed; a reading step between updates seeks and skips. With
  // killInAppend, each worker's first transfer ends it at a random instant of an append.
  std::vector<pid_t> startWorkers(int n, bool journaled, uint32_t seed, bool killInAppend) {
    std::vector<pid_t> pids;
    for (int i = 0; i < n; ++i) {
      pid_t p = fork();
      if (p == 0) {
        try {
          xb::Runtime c;
          prepareChild(c);
          c.declarePublic("NV", Value::integer(0));
          c.declarePublic("NA", Value::integer(0));
          std::mt19937 g(seed * 7 + uint32_t(i));
          if (!c.evalText("Z_USEALIAS({'acc', 'mov'})").asBool()) _exit(6);
          long killAt = killInAppend ? 1 + long(g() % (g() % 2 ? kAppendUs : kAppendWindowUs)) : 0;
          for (;;) {
            if (journaled)
              transfer(c, g, std::exchange(killAt, 0));
            else
              plainUpdate(c, g);
            c.evalText("DBSELECTAREA('acc'), DBSEEK('A00' + LTRIM(STR(NA % 10))), DBSKIP(3), DBSKIP(-2)");
          }
        } catch (const std::exception& e) {
          std::fprintf(stderr, "worker: %s\n", e.what());
        } catch (...) {
          std::fprintf(stderr, "worker: unknown exception\n");
        }
        _exit(3);
      }
      pids.push_back(p);
    }
    return pids;
  }

  // The recovery the next start makes; returns the wait status.
  pid_t startRecovery() {
    pid_t p = fork();
    if (p == 0) {
      try {
        xb::Runtime c;
        prepareChild(c);
        Value found = c.evalText("Z_EXISTTRANSACTION('JURDOLMA')");
        if (found.isLogical() && found.asBool() && !c.evalText("Z_ROLLBACKTRANSACTION('JURDOLMA')").asBool()) _exit(9);
        _exit(found.isLogical() && found.asBool() ? 1 : 0);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "recovery: %s\n", e.what());
      }
      _exit(3);
    }
    return p;
  }

  void violation(Figures& f, const std::string& what) {
    ++f.violations;
    ADD_FAILURE() << "round " << f.rounds << ": " << what;
  }
  void disagreement(Figures& f, const std::string& what) {
    ++f.disagreements;
    violation(f, what);
  }

  // The byte-level check of every table and index. Before the next open (pending) it only
  // counts what that open is to repair: indexes marked by a dead update, a table's tail. After
  // a recovery nothing is pending: read-only readers and other programs see the files so.
  long checkBytes(Figures& f, bool pending) {
    long left = 0;
    for (auto& ts : kTables) {
      RawTable t(dir + "/" + ts.file);
      if (pending && !t.problems.empty()) {
        ++left;
        continue;
      }
      for (auto& p : t.problems) violation(f, p);
      for (auto& is : ts.indexes) {
        RawIndex ix(dir + "/" + is.file);
        if (ix.marked) {
          ++left;
          if (!pending) disagreement(f, is.file + " still marked as being updated");
          continue;
        }
        if (pending) continue;
        for (auto& p : ix.problems) disagreement(f, p);
        if (!t.problems.empty() || !ix.problems.empty()) continue;
        if (ix.entries.size() != t.records.size())
          disagreement(f, is.file + ": " + std::to_string(ix.entries.size()) + " entries, " +
                           std::to_string(t.records.size()) + " records");
        std::set<uint32_t> seen;
        for (auto& [key, rec] : ix.entries) {
          if (rec < 1 || rec > t.records.size() || !seen.insert(rec).second) {
            disagreement(f, is.file + ": entry for record " + std::to_string(rec) + " is wrong or repeated");
            break;
          }
          std::string want;
          for (auto& fld : is.key) want += t.field(rec, fld);
          if (key != want) {
            disagreement(
                f, is.file + ": record " + std::to_string(rec) + " holds \"" + want + "\", its entry \"" + key + "\"");
            break;
          }
        }
      }
    }
    return left;
  }

  // Through the runtime: the tables open (repairing what a kill left), the engine's check of
  // every order, a seek of every record's key, and the amounts.
  void checkRuntime(Figures& f, bool journaled) {
    if (!ev("Z_USEALIAS({'acc', 'mov'})").asBool()) return violation(f, "the tables do not open");
    auto& w = xdb::workAreas(rt);
    for (auto& ts : kTables) {
      dbf::Table& t = *w.area(w.areaOfAlias(ts.alias))->table;
      for (size_t o = 1; o <= t.indexCount(); ++o)
        if (auto c = t.checkIndex(o); !c.ok) disagreement(f, c.problem);
    }
    Value r =
        ev("DBSELECTAREA('acc'), S := 0, DBEVAL({|| S += FIELDGET(3)}, {|| !DELETED()}), "
           "N := 0, DBSETORDER(2), DBEVAL({|| K := GRP + COD, R := RECNO(), "
           "N += IF(DBSEEK(K) .AND. RECNO() == R, 0, 1), DBGOTO(R)}), "
           "DBSELECTAREA('mov'), B := 0, DBEVAL({|| B += IF(EMPTY(NR), 1, 0)}, {|| !DELETED()}), "
           "DBSETORDER(1), DBEVAL({|| K := NR, R := RECNO(), N += IF(DBSEEK(K), 0, 1), DBGOTO(R)}), "
           "{S, N, B}");
    auto& res = r.arrayPtr()->items;
    if (journaled && std::fabs(res[0].asNumber() - kAccounts * kOpening) > 0.001)
      violation(f, "the amounts add up to " + std::to_string(res[0].asNumber()));
    if (res[1].asInt() != 0) disagreement(f, std::to_string(res[1].asInt()) + " keys not found by a seek");
    f.blankAppends += std::max<int64_t>(0, res[2].asInt() - blanks);  // the new ones
    blanks = res[2].asInt();
    if (fileExists(dir + "/JRN/JURDOLMA.JUR")) violation(f, "the journal is still there");
    w.closeAll();
  }

  void run(bool journaled, long count, double seconds, int maxDelayMs) {
    Figures f;
    rt.declarePublic("S", Value::integer(0));
    for (const char* v : {"N", "B", "K", "R"}) rt.declarePublic(v, Value::integer(0));
    auto started = std::chrono::steady_clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    while (count > 0 ? f.rounds < count : elapsed() < seconds) {
      ++f.rounds;
      xdb::workAreas(rt).closeAll();
      int n = 1 + int(rng() % 4);
      auto pids = startWorkers(n, journaled, uint32_t(rng()), journaled && rng() % 2);
      f.workers += n;
      ::usleep(useconds_t(10000 + rng() % uint32_t(maxDelayMs * 1000)));
      for (pid_t p : pids) ::kill(p, SIGKILL);
      for (pid_t p : pids) {
        int st = 0;
        ::waitpid(p, &st, 0);
        if (WIFSIGNALED(st) && WTERMSIG(st) == SIGALRM)
          ++f.appendKills;
        else if (WIFSIGNALED(st))
          ++f.killed;
        else if (WEXITSTATUS(st) == 4 || WEXITSTATUS(st) == 5)
          ++f.fatalEnds;
        else
          violation(f, "a worker ended by itself with " + std::to_string(WEXITSTATUS(st)));
      }
      if (journaled) {
        // The next start's recovery, itself killed at random a few times, then left to end.
        for (int tries = 0;; ++tries) {
          pid_t p = startRecovery();
          bool kill = tries < 3 && rng() % 2;
          if (kill) {
            ::usleep(useconds_t(rng() % 15000));
            ::kill(p, SIGKILL);
          }
          int st = 0;
          ::waitpid(p, &st, 0);
          ++f.recoveries;
          if (WIFSIGNALED(st)) {
            ++f.recoveriesKilled;
            continue;
          }
          if (WEXITSTATUS(st) == 1) ++f.rolledBack;
          if (WEXITSTATUS(st) > 1) violation(f, "the recovery ended with " + std::to_string(WEXITSTATUS(st)));
          break;
        }
      }
      // Appends cut short inside a transaction are the recovery's to bring into the indexes.
      f.leftForOpen += checkBytes(f, !journaled);
      checkRuntime(f, journaled);
      checkBytes(f, false);
      if (f.violations > 5) break;
      if (RawTable(dir + "/MOV.DBF").records.size() > 3000) restore();
    }
    std::printf(
        "[ killtest ] %s: %ld rounds, %ld workers killed of %ld and %ld inside an append (%ld ended on a journal "
        "left behind), recoveries %ld (%ld killed, %ld rolled back); files the next open repaired %ld; blank appends "
        "%ld; index disagreements %ld; violations %ld; %.1f s\n",
        journaled ? "journaled transfers" : "plain updates", f.rounds, f.killed, f.workers, f.appendKills, f.fatalEnds,
        f.recoveries, f.recoveriesKilled, f.rolledBack, f.leftForOpen, f.blankAppends, f.disagreements, f.violations,
        elapsed());
    EXPECT_EQ(f.violations, 0);
    EXPECT_GE(f.rounds, 5);
  }
};

}  // namespace

TEST_F(RandomKill, JournaledTransfersSurviveKillsAnywhere) { run(true, rounds(), 35, 300); }

TEST_F(RandomKill, PlainUpdatesLeaveIndexesThatAgreeOrAreRepaired) { run(false, rounds(), 15, 200); }
