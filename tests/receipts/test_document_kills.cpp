// Processes killed at random inside document work: a worker transfers quantities of a lot to
// new stock locations through the form and imports receipt packages in one transaction, until
// it is killed with SIGKILL (at a random moment, or at a random write step of its own); the next start's recovery, itself killed now and then, runs; then
// every record of both tables is checked: none live and blank, each lot of a live receipt,
// each package whole or absent, the transferred quantities adding up, every index whole.
//
// A short run by default; DOLMA_KILLTEST_ROUNDS=N runs N rounds.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <random>

#include "lots_fixture.h"
#include "receipts/lotmtransf.h"
#include "receipts/tranpac.h"
#include "shell/pacexp.h"

namespace receiptstest {

namespace {

constexpr int kLocations = 40;
const std::string kSource = "260070";

// A package of one receipt (its number in NRPKG) with three lots.
const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', 'P'); PAC_WRITEFLD('PAC_SFR', .F.)\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PUT_LINE(I)\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nPUT_LINE(I)\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nI := I + 1; PAC_WRITEFLD('DOC_SFR', I > 3); PAC_WRITEFLD('PAC_SFR', I > 3)\r\n#SFIRSIT_\r\n";

std::string location(int i) {
  char b[8];
  std::snprintf(b, sizeof b, "T%02d", i);
  return b;
}

class DocumentKills : public Lots {
 protected:
  std::map<std::string, std::string> pristine;
  std::mt19937 rng{20261217};

  void SetUp() override {
    Lots::SetUp();
    receiptType("C", {});
    std::vector<testsupport::Row> stores = {{{"COD", "G1"}, {"DENUM", "Depozit"}}};
    std::vector<testsupport::Row> accounts;
    for (int i = 1; i <= kLocations; ++i) {
      stores.push_back({{"COD", location(i)}, {"DENUM", "Magazin " + location(i)}});
      accounts.push_back({{"GEST", location(i)}, {"TIP", "  "}, {"CONT", "371"}});
    }
    testsupport::addRows(rt, "gest", stores);
    testsupport::addRows(rt, "cnts", accounts);
    testsupport::addRows(rt, "firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", kSource}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", "20260210"}, {"STARE", "V  "}, {"NB_UPD", "3"}}});
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", kSource}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"},
                                       {"STOCI", "1000"}, {"IESIRI", "0"}, {"PACH", "12.5"}, {"PINR", "12.5"},
                                       {"PLIV", "14.5"}, {"CONT", "371"}, {"NB_UPD", "0"}}});
    {
      dbf::Table t(dir + "GCMD.DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      t.putString(size_t(t.fieldIndex("COD")), "ITRAN1");
      t.putString(size_t(t.fieldIndex("NUME")), "Pachet receptii");
      t.putLogical(size_t(t.fieldIndex("DESCH")), true);
      t.putMemo(size_t(t.fieldIndex("CMD")), kImport);
      t.close();
    }
    ev("Z_USEALIAS('gcmd', NIL, 'E'), DBREINDEX(), DBCLOSEAREA()");
    rt.declarePublic("NRPKG", Value::string(""));
    rt.registerFunction("PUT_LINE", [](xb::Runtime& rt, xb::Args& a) {
      const int i = int(a.integer(0));
      const std::string nr = rt.getVar("NRPKG").asString();
      for (auto [name, v] : std::vector<std::pair<const char*, Value>>{
               {"JRN_COD", Value::string("MR")}, {"JRN_NR", Value::string(nr)},
               {"JRNDATA", Value::date(xb::julianFromYmd(2026, 2, 10))}, {"DOC_TIP", Value::string("NIR")},
               {"DOC_MODEL", Value::string("A")}, {"DOC_NR", Value::string("F" + nr)},
               {"DOC_DATA", Value::date(xb::julianFromYmd(2026, 2, 9))}, {"PART_TIP", Value::string("F")},
               {"PART_COD", Value::string("0000001")}, {"DOC_VAL", Value::number(119)},
               {"DOC_VALTVA", Value::number(19)}, {"GEST", Value::string("G1")},
               {"CODMAT", Value::string(i == 2 ? "A2" : "A1")}, {"CANT", Value::number(i)},
               {"PUACH", Value::number(10)}, {"PULIV", Value::number(10)}, {"PUVIN", Value::number(11.9)}})
        shell::pacWriteFld(rt, name, v);
      return Value();
    });
    xdb::workAreas(rt).closeAll();
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("LOTM", 0) == 0 || name.rfind("TRAN", 0) == 0) pristine[e.path().string()] = texttest::readFile(e.path().string());
    }
  }

  long rounds() {
    const char* env = std::getenv("DOLMA_KILLTEST_ROUNDS");
    return env && std::atol(env) > 0 ? std::atol(env) : 12;
  }

  // Transfers of the source lot to new locations and package imports, until killed.
  // In half the rounds the worker also kills itself at a random write step of its own, so
  // that the narrow windows between two writes are hit as often as the wide ones.
  [[noreturn]] void worker(uint32_t seed) {
    std::mt19937 g(seed);
    if (g() % 2) frame::crashpoint::arm(1 + long(g() % 120));
    try {
      for (int n = 0;; ++n) {
        xdb::workAreas(rt).closeAll();
        if (g() % 2) {
          openReceipt(kSource);
          ev("Z_USEALIAS({'gest', 'cnts', 'um', 'grm', 'dict', 'csch', 'icm'})");
          ev("DBSELECTAREA(FIL_LOTM)");
          if (!ev("DBSEEK('" + kSource + "A1' + SPACE(13) + 'G1')").asBool()) _exit(6);
          vt->type(location(1 + int(g() % kLocations)) + "{Enter}1{Enter}d{Enter}");
          receipts::lotmTransf(rt);
        } else {
          rt.setVar("NRPKG", Value::string(std::to_string(270000 + int(seed % 1000) * 100 + n % 100)));
          ev("TRAN_IMPORT('ITRAN1')");
        }
      }
    } catch (...) {
    }
    _exit(3);
  }

  // The next start's recovery; its exit status.
  int recover(bool kill) {
    const pid_t p = fork();
    if (p == 0) {
      Value found = frame::existTransaction(rt, "JURDOLMA");
      if (found.isLogical() && found.asBool() && !frame::rollbackTransaction(rt, "JURDOLMA").asBool()) _exit(9);
      _exit(0);
    }
    if (kill) {
      ::usleep(useconds_t(rng() % 20000));
      ::kill(p, SIGKILL);
    }
    int st = 0;
    waitpid(p, &st, 0);
    return st;
  }

  // Every record of both tables, as the kill and the recovery left them.
  long imported = 0, locations = 0;  // receipts imported and lots of the source transferred into, in all

  void check(long round) {
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA").asBool()) << "the journal is still there";
    std::map<std::string, int> receipts;
    {
      dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
      for (uint32_t r = 1; r <= t.lastRec(); ++r) {
        t.goTo(r);
        const std::string nr(xb::alltrim(t.getString(size_t(t.fieldIndex("NRTRAN")))));
        if (t.deleted()) continue;
        EXPECT_FALSE(nr.empty()) << "receipt record " << r << " live and blank";
        receipts[nr] = 0;
      }
    }
    double transferred = 0;
    {
      dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
      for (uint32_t r = 1; r <= t.lastRec(); ++r) {
        t.goTo(r);
        if (t.deleted()) continue;
        const std::string nr(xb::alltrim(t.getString(size_t(t.fieldIndex("NRTRAN")))));
        EXPECT_FALSE(nr.empty()) << "lot record " << r << " live and blank";
        EXPECT_TRUE(receipts.count(nr)) << "lot record " << r << " of no receipt: '" << nr << "'";
        ++receipts[nr];
        if (nr == kSource) transferred += t.getNumber(size_t(t.fieldIndex("STOCI")));
      }
    }
    EXPECT_DOUBLE_EQ(transferred, 1000);
    for (auto& [nr, lots] : receipts) {
      if (nr != kSource) {
        EXPECT_EQ(lots, 3) << "receipt " << nr;
      }
      (nr == kSource ? locations : imported) += nr == kSource ? lots - 1 : 1;
    }
    // The indexes hold every record under its key.
    ASSERT_TRUE(ev("Z_USEALIAS({'tran', 'lotm'})").asBool());
    for (const char* alias : {"tran", "lotm"}) {
      dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
      for (size_t o = 1; o <= t.indexCount(); ++o)
        if (auto c = t.checkIndex(o); !c.ok) ADD_FAILURE() << alias << ": " << c.problem;
    }
    xdb::workAreas(rt).closeAll();
  }
};

}  // namespace

TEST_F(DocumentKills, TransfersAndImportsKilledAnywhereLeaveNoBlankRecord) {
  long killed = 0;
  const long n = rounds();
  for (long round = 1; round <= n; ++round) {
    xdb::workAreas(rt).closeAll();
    for (const auto& [path, bytes] : pristine) texttest::writeFile(path, bytes);
    const uint32_t seed = uint32_t(rng());
    const pid_t p = fork();
    if (p == 0) worker(seed);
    ::usleep(useconds_t(20000 + rng() % 400000));
    ::kill(p, SIGKILL);
    int st = 0;
    waitpid(p, &st, 0);
    killed += WIFSIGNALED(st);
    EXPECT_TRUE(WIFSIGNALED(st)) << "the worker ended by itself: " << WEXITSTATUS(st);
    for (int tries = 0; tries < 3 && WIFSIGNALED(recover(rng() % 2)); ++tries) {
    }
    EXPECT_EQ(recover(false), 0);
    check(round);
    if (HasFailure()) break;
  }
  std::printf("[ killtest ] transfers and imports: %ld rounds, %ld workers killed; %ld receipts imported, %ld new "
              "locations\n",
              n, killed, imported, locations);
  EXPECT_GT(imported + locations, 0);
}

}  // namespace receiptstest
