// Transfers between stock locations on the virtual console: the two lots a
// transfer leaves, the refusals of its form, and a transfer killed at every
// write step that is whole or undone after the next start's recovery.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "lots_fixture.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmtransf.h"

namespace receiptstest {

namespace {

class Transfers : public Lots {
 protected:
  std::string number = "260070";

  void SetUp() override {
    Lots::SetUp();
    receiptType("C", {});
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}},
                                      {{"COD", "G2"}, {"DENUM", "Magazin"}},
                                      {{"COD", "G3"}, {"DENUM", "Depozit nord"}}});
    // G3 keeps its goods on the source's account, G2 on another.
    testsupport::addRows(rt, "cnts", {{{"GEST", "G3"}, {"TIP", "  "}, {"CONT", "371"}}});
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", number}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", "20260210"}, {"STARE", "V  "}, {"NB_UPD", "3"}}});
    xdb::workAreas(rt).closeAll();
  }
  void lot(const std::string& location, const std::string& type, double in, double out, double price,
           const std::string& version = "5") {
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", number}, {"CODMAT", "A1"}, {"GEST", location}, {"TIP", type},
                                       {"STOCI", std::to_string(in)}, {"IESIRI", std::to_string(out)},
                                       {"PACH", std::to_string(price)}, {"PINR", std::to_string(price)},
                                       {"PLIV", std::to_string(price + 2)}, {"CONT", "371"}, {"CIST", "1.5"},
                                       {"NB_UPD", version}}});
    xdb::workAreas(rt).closeAll();
  }
  // The receipt's lots of A1 by location: the named fields joined by "/".
  std::map<std::string, std::string> lots(const std::vector<std::string>& fields) {
    std::map<std::string, std::string> out;
    dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
    auto f = [&](const std::string& n) { return std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(n))))); };
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || f("NRTRAN") != number) continue;
      std::string v;
      for (const std::string& n : fields) v += (v.empty() ? "" : "/") + f(n);
      out[f("GEST")] = v;
    }
    return out;
  }
  // The receipt and lot tables with their indexes, kept and put back.
  std::map<std::string, std::string> keep() {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("LOTM", 0) == 0 || name.rfind("TRAN", 0) == 0) files[e.path().string()] = texttest::readFile(e.path().string());
    }
    return files;
  }
  void restore(const std::map<std::string, std::string>& files) {
    xdb::workAreas(rt).closeAll();
    for (const auto& [path, bytes] : files) texttest::writeFile(path, bytes);
  }
  // Opens the lots on the receipt's lot in G1, as the lines window has them.
  void onSourceLot() {
    openReceipt(number);
    ev("Z_USEALIAS({'gest', 'cnts', 'um', 'grm', 'dict', 'csch', 'icm'})");
    ev("DBSELECTAREA(FIL_LOTM)");
    ASSERT_TRUE(ev("DBSEEK('" + number + "A1' + SPACE(13) + 'G1')").asBool());
  }
};

TEST_F(Transfers, TheTwoLotsOfATransfer) {
  struct Case {
    const char* name;
    const char* type;
    double in, out;
    bool targetExists;
    const char* keys;
    const char* source;  // STOCI/IESIRI/NB_UPD
    const char* target;  // STOCI/IESIRI/PACH/PLIV/CONT/TIP/CIST/NB_UPD
  } cases[] = {
      {"all the stock to a new lot", "C", 10, 4, false, "G3{Enter}6{Enter}d{Enter}", "4.000/4.000/6",
       "6.000/0.000/12.50/14.50/371/C/0.00/5"},
      {"part of it to an existing lot", "C", 10, 4, true, "G3{Enter}3{Enter}d{Enter}", "7.000/4.000/6",
       "5.000/1.000/20.00/22.00/371/C/1.50/8"},
      {"a production lot moves any quantity", "P", 0, 5, false, "G3{Enter}20{Enter}d{Enter}", "0.000/5.000/6",
       "20.000/0.000/12.50/14.50/371/P/0.00/5"},
  };
  const auto empty = keep();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore(empty);
    lot("G1", c.type, c.in, c.out, 12.5);
    if (c.targetExists) lot("G3", c.type, 2, 1, 20, "7");
    errors.clear();
    onSourceLot();
    run("LOTM_TRANSF()", c.keys);
    EXPECT_TRUE(errors.empty()) << errors.front();
    xdb::workAreas(rt).closeAll();
    auto got = lots({"STOCI", "IESIRI", "NB_UPD"});
    EXPECT_EQ(got["G1"], c.source);
    EXPECT_EQ(lots({"STOCI", "IESIRI", "PACH", "PLIV", "CONT", "TIP", "CIST", "NB_UPD"})["G3"], c.target);
    // The receipt's lots lie in two locations now: its own is cleared, its version moves on.
    EXPECT_EQ(tranField(number, "GEST"), "    ");
    EXPECT_EQ(tranField(number, "NB_UPD"), "4.000000");
    // Nothing of the transaction is left behind.
    EXPECT_FALSE(frame::existTransaction(rt, "JURDOLMA").asBool());
    xdb::workAreas(rt).closeAll();
  }
}

TEST_F(Transfers, RefusedTransfersWriteNothing) {
  lot("G1", "C", 10, 4, 12.5);
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      {"G3{Enter}6.001{Enter}{Esc}", "Cantitate prea mare !"},
      {"G2{Enter}{Esc}", "Conturile ar fi diferite in cele doua gestiuni !"},
      {"G1{Enter}{Esc}", "Aceeasi gestiune !"},
      {"G9{Enter}{Esc}", "Gestiune INEXISTENTA !"},
      // Accepted, then not saved.
      {"G3{Enter}6{Enter}n{Enter}", ""},
  };
  const std::string before = texttest::readFile(dir + "LOTM.DBF");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    errors.clear();
    onSourceLot();
    vt->type(c.keys);
    try {
      ev("LOTM_TRANSF()");
    } catch (std::exception& x) {
      ADD_FAILURE() << x.what();
    }
    EXPECT_EQ(vt->pending(), 0u);
    xdb::workAreas(rt).closeAll();
    if (*c.message) {
      ASSERT_FALSE(errors.empty());
      EXPECT_EQ(errors.front(), c.message);
    } else {
      EXPECT_TRUE(errors.empty()) << errors.front();
    }
    EXPECT_EQ(lots({"STOCI"}).size(), 1u);
    EXPECT_EQ(lots({"STOCI", "NB_UPD"})["G1"], "10.000/5");
    EXPECT_EQ(tranField(number, "GEST"), "G1  ");
    xdb::workAreas(rt).closeAll();
  }
}

// The form shows both lots as the quantity changes them.
TEST_F(Transfers, TheFormShowsBothLots) {
  snapOnF12();
  lot("G1", "C", 10, 4, 12.5);
  lot("G3", "C", 2, 1, 20, "7");
  onSourceLot();
  run("LOTM_TRANSF()", "G3{Enter}{F12}6{Up}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  const std::string before = snap(0), after = snap(1);
  EXPECT_NE(before.find("TRANSFER LOT"), std::string::npos) << before;
  EXPECT_NE(before.find("Articol: A1"), std::string::npos) << before;
  EXPECT_NE(before.find("Nr.recep.: 260070"), std::string::npos) << before;
  EXPECT_NE(before.find("Depozit nord"), std::string::npos) << before;
  EXPECT_NE(before.find("Intrari:       10.000"), std::string::npos) << before;
  EXPECT_NE(before.find("Intrari:        2.000"), std::string::npos) << before;
  EXPECT_NE(after.find("Intrari:        4.000"), std::string::npos) << after;
  EXPECT_NE(after.find("Intrari:        8.000"), std::string::npos) << after;
  EXPECT_NE(after.find("Stoc:        7.000"), std::string::npos) << after;
}

// The validated receipt's lines window transfers its current line from the operations menu.
TEST_F(Transfers, TheLinesWindowOffersTheTransfer) {
  snapOnF12();
  lot("G1", "C", 10, 4, 12.5);
  onSourceLot();
  rt.setVar("X_OPER", Value::string("V"));
  ev("DBSELECTAREA(FIL_TRAN)");
  frame::Window w = receipts::lotmWFile(rt, 12);
  ASSERT_TRUE(w.valid());
  vt->type("{F10}{F12}{End}{Enter}G3{Enter}6{Enter}d{Enter}{Esc}");
  frame::popupWindow(rt, w);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Transfer"), std::string::npos) << snap(0);
  EXPECT_TRUE(errors.empty()) << errors.front();
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(lots({"STOCI"}), (std::map<std::string, std::string>{{"G1", "4.000"}, {"G3", "6.000"}}));
}

// The stock-lots browse's "Transfer" leaves the window showing what it wrote:
// the source's stock fallen and the new lot of the target.
TEST_F(Transfers, TheStockLotsBrowseShowsBothLotsAfterTheTransfer) {
  snapOnF12();
  lot("G1", "C", 10, 4, 12.5);
  run("OP_LOTM(NIL, 'S')", "{Wait 1}{F12}{Right}{Right}{Right}{Enter}G3{Enter}6{Enter}d{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  auto row = [&](size_t n, const std::string& location) {
    for (const std::string& r : snaps[n])
      if (r.find(number) != std::string::npos && r.find(location + "  ") != std::string::npos) return r;
    return std::string();
  };
  EXPECT_NE(row(0, "G1").find("6.000"), std::string::npos) << snap(0);
  EXPECT_EQ(row(0, "G3"), "") << snap(0);
  EXPECT_NE(row(1, "G1").find("0.000"), std::string::npos) << snap(1);
  EXPECT_NE(row(1, "G3").find("6.000"), std::string::npos) << snap(1);
  EXPECT_TRUE(errors.empty()) << errors.front();
}

// A lot changed by another user between the form and the save: the transfer is abandoned.
TEST_F(Transfers, AChangedLotAbandonsTheSave) {
  lot("G1", "C", 10, 4, 12.5);
  onSourceLot();
  // The target is entered, then another station writes the source lot before the answer.
  rt.registerFunction("OTHER", [this](xb::Runtime&, xb::Args&) {
    dbf::Table t(dir + "LOTM.DBF", dbf::OpenOptions{true, false});
    t.goTo(1);
    t.lockRecord(1);
    t.putNumber(size_t(t.fieldIndex("IESIRI")), 9);
    t.putNumber(size_t(t.fieldIndex("NB_UPD")), 6);
    t.commit();
    t.unlockAll();
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| OTHER()}")));
  run("LOTM_TRANSF()", "G3{Enter}6{F11}{Enter}d{Enter}");
  xdb::workAreas(rt).closeAll();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Modificari de alt utilizator. TRANSFER ABANDONAT !");
  EXPECT_EQ(lots({"STOCI"}).size(), 1u);
  EXPECT_EQ(tranField(number, "GEST"), "G1  ");
}

// A child transfers and kills itself at a write step; after recovery the
// lots and the receipt are as before the transfer or as after it, and no
// record of either table is left live and blank.
TEST_F(Transfers, AKilledTransferIsWholeOrUndone) {
  lot("G1", "C", 10, 4, 12.5);
  const auto start = keep();
  auto runChild = [&](long killAt, int* status) {
    xdb::workAreas(rt).closeAll();
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    if (child == 0) {
      close(fds[0]);
      frame::crashpoint::arm(killAt);
      try {
        onSourceLot();
        vt->type("G3{Enter}6{Enter}d{Enter}");
        receipts::lotmTransf(rt);
      } catch (...) {
        _exit(3);
      }
      long steps = frame::crashpoint::passed();
      (void)!write(fds[1], &steps, sizeof steps);
      _exit(0);
    }
    close(fds[1]);
    long steps = 0;
    if (read(fds[0], &steps, sizeof steps) != ssize_t(sizeof steps)) steps = 0;
    close(fds[0]);
    waitpid(child, status, 0);
    return steps;
  };
  // Every live record of both tables counts: one the kill left blank belongs to no receipt.
  auto live = [&](const std::string& file) {
    dbf::Table t(dir + file, dbf::OpenOptions{true, true});
    size_t n = 0;
    for (t.goTop(); !t.eof(); t.skip(1)) n += !t.deleted();
    return n;
  };
  auto state = [&]() {
    xdb::workAreas(rt).closeAll();
    const auto l = lots({"STOCI"});
    const std::string gest = tranField(number, "GEST");
    xdb::workAreas(rt).closeAll();
    if (live("LOTM.DBF") != l.size() || live("TRAN.DBF") != 1)
      return "a live record of no receipt: " + std::to_string(live("LOTM.DBF")) + " lots";
    if (l.size() == 1 && l.at("G1") == "10.000" && gest == "G1  ") return std::string("before");
    if (l.size() == 2 && l.at("G1") == "4.000" && l.at("G3") == "6.000" && gest == "    ") return std::string("after");
    std::string s = "mixed: receipt '" + gest + "'";
    for (auto& [k, v] : l) s += ", " + k + " " + v;
    return s;
  };
  int status = 0;
  const long total = runChild(0, &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(total, 3);
  EXPECT_EQ(state(), "after");
  int befores = 0, afters = 0;
  for (long step = 1; step <= total + 1; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    restore(start);
    runChild(step, &status);
    Value found = frame::existTransaction(rt, "JURDOLMA");
    ASSERT_FALSE(found.isNil());
    if (found.asBool()) {
      ASSERT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
    }
    ev("Z_USEALIAS('lotm'), DBSELECTAREA(FIL_LOTM), DBREINDEX()");
    const std::string s = state();
    EXPECT_TRUE(s == "before" || s == "after") << s;
    (s == "before" ? befores : afters) += 1;
  }
  EXPECT_GT(befores, 0);
  EXPECT_GT(afters, 0);
}

}  // namespace

}  // namespace receiptstest
