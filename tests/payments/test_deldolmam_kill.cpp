// Crashes under the journal: a child running the deletion kills itself with
// SIGKILL at each write step in turn; after the next start's recovery every
// document is whole or gone: never a lot gone from a receipt left unmarked,
// a line gone from a lot that stays, a document gone without its payments,
// or payments gone from a document that stays.
#include <filesystem>

#include "../support/crash_child.h"
#include "deldoc_fixture.h"

namespace paymentstest {

namespace {

class DeletionCrash : public Deletions {
 protected:
  std::map<std::string, std::string> snapshot;

  void SetUp() override {
    Deletions::SetUp();
    scenario();
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      for (const char* prefix : {"TRAN", "LOTM", "FAC", "INC"})
        if (name.rfind(prefix, 0) == 0) snapshot[e.path().string()] = texttest::readFile(e.path().string());
    }
  }
  void restore() {
    xdb::workAreas(rt).closeAll();
    for (const auto& [path, bytes] : snapshot) texttest::writeFile(path, bytes);
  }

  // Runs the deletion in a child killed at the step (0: never); the steps it passed.
  long runInChild(long killAt, int* status) {
    return testsupport::runKilledAt(rt, killAt, status, [this] {
      runStages();
      return true;
    });
  }

  // The next start's recovery.
  void recover() { ASSERT_TRUE(testsupport::recoverJournal(rt)); }

  struct Record {
    bool gone;
    std::map<std::string, std::string> f;
  };
  std::vector<Record> records(const char* file, std::initializer_list<const char*> fields) {
    std::vector<Record> out;
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      Record r{t.deleted(), {}};
      for (const char* n : fields) r.f[n] = std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(n)))));
      out.push_back(r);
    }
    return out;
  }

  // What a document left half deleted would show; empty when every one is whole or gone.
  std::vector<std::string> brokenDocuments() {
    xdb::workAreas(rt).closeAll();
    const auto receipts = records("TRAN.DBF", {"NRTRAN", "STARE"});
    const auto lots = records("LOTM.DBF", {"NRTRAN", "CODMAT"});
    const auto docs = records("FAC.DBF", {"NRJUR", "TIP", "NRFAC", "NRSEC", "STARE"});
    const auto lines = records("FACR.DBF", {"TIP", "NRFAC", "NRTRAN", "CODMAT"});
    const auto cash = records("INC.DBF", {"NRFAC", "TIPFACT", "STARE", "NRDOC"});
    std::vector<std::string> broken;
    auto has = [](const std::string& s, char c) { return s.find(c) != std::string::npos; };
    for (const auto& l : lots) {
      if (!l.gone) continue;
      for (const auto& r : receipts)
        if (r.f.at("NRTRAN") == l.f.at("NRTRAN") && !r.gone && !has(r.f.at("STARE"), 'X'))
          broken.push_back("lot gone, receipt unmarked: " + l.f.at("NRTRAN"));
      for (const auto& ln : lines)
        if (!ln.gone && ln.f.at("NRTRAN") == l.f.at("NRTRAN") && ln.f.at("CODMAT") == l.f.at("CODMAT"))
          broken.push_back("lot gone, its line stays: " + ln.f.at("NRFAC"));
    }
    for (const auto& ln : lines) {
      if (!ln.gone) continue;
      for (const auto& d : docs) {
        if (d.f.at("TIP") != ln.f.at("TIP") || d.f.at("NRFAC") != ln.f.at("NRFAC") || d.gone) continue;
        if (!has(d.f.at("STARE"), 'X')) broken.push_back("line gone, document unmarked: " + d.f.at("NRFAC"));
        if (has(d.f.at("STARE"), 'V'))
          for (const auto& l : lots)
            if (!l.gone && l.f.at("NRTRAN") == ln.f.at("NRTRAN") && l.f.at("CODMAT") == ln.f.at("CODMAT"))
              broken.push_back("validated line gone from a lot that stays: " + d.f.at("NRFAC"));
      }
    }
    // A document and its validated payments (and an invoice and its returns) go together.
    auto paymentsFollow = [&](const std::string& name, bool gone, const std::string& kinds) {
      for (const auto& c : cash)
        if (c.f.at("NRFAC") == name &&
            kinds.find(c.f.at("TIPFACT").empty() ? ' ' : c.f.at("TIPFACT")[0]) != std::string::npos &&
            has(c.f.at("STARE"), 'V') && c.gone != gone)
          broken.push_back("document " + name + (gone ? " gone, payment stays: " : " stays, payment gone: ") +
                           c.f.at("NRDOC"));
    };
    for (const auto& r : receipts) paymentsFollow(r.f.at("NRTRAN"), r.gone, "FVC");
    for (const auto& d : docs) {
      if (d.f.at("NRJUR") != "MVF") continue;
      paymentsFollow(d.f.at("NRFAC"), d.gone, " ");
      for (const auto& ret : docs)
        if (ret.f.at("NRJUR") == "MVR" && ret.f.at("NRSEC") == d.f.at("NRFAC") && ret.gone != d.gone)
          broken.push_back("invoice and return apart: " + d.f.at("NRFAC"));
    }
    return broken;
  }
};

TEST_F(DeletionCrash, KilledAnywhereEveryDocumentIsWholeOrGone) {
  int status = 0;
  const long total = runInChild(0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(total, 100);
  const auto finished = outcome();
  ASSERT_TRUE(brokenDocuments().empty());
  // Every third step: the steps of a record's journaling come in fours and
  // fives, so the kills still fall on every kind of step.
  int killed = 0, runs = 0;
  for (long step = 1; step <= total; step += 3, ++runs) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    restore();
    runInChild(step, &status);
    killed += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    recover();
    EXPECT_EQ(brokenDocuments(), std::vector<std::string>{});
    // Now and then the run is made again to its end: it deletes what the whole run does.
    if (runs % 8 == 7) {
      runInChild(0, &status);
      EXPECT_EQ(outcome(), finished);
    }
  }
  EXPECT_EQ(killed, runs);
}

}  // namespace

}  // namespace paymentstest
