// The program in a real terminal (tmux): a new data directory, the menu, a
// screen of a subsystem not built yet, the end; and the offer to roll back
// an update that a killed process left in the journal.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "dbf/table.h"
#include "xbase/fsutil.h"

namespace {

std::string sh(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

class Terminal : public ::testing::Test {
 protected:
  std::string dir, sock;
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/termXXXXXX";
    dir = mkdtemp(tmpl);
    sock = "dolma" + std::to_string(getpid());
  }
  void TearDown() override {
    if (sock.empty()) return;
    sh("tmux -L " + sock + " kill-server 2>/dev/null");
    std::system(("rm -rf " + dir).c_str());
  }
  void start(const std::string& args, const std::string& env = "") {
    std::string cmd =
        "cd " + dir + " && " + env + " STATION=PC01 " + DOLMA_PATH + " " + args + "; echo EXIT=$?; sleep 60";
    sh("tmux -L " + sock + " new-session -d -x 80 -y 25 \"" + cmd + "\"");
  }
  std::string screen() { return sh("tmux -L " + sock + " capture-pane -p"); }
  bool waitFor(const std::string& text, double seconds = 10) {
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void keys(const std::string& k) { sh("tmux -L " + sock + " send-keys " + k); }
};

}  // namespace

TEST_F(Terminal, MenuScreenAndEnd) {
  start("");
  ASSERT_TRUE(waitFor("Cataloage")) << screen();
  // The bar starts on "Intrari" with its pull-down open; Left opens the one of "Cataloage".
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Nomenclator articole")) << screen();
  keys("Enter");
  // The goods screen belongs to a part of the program not built yet: it says so.
  ASSERT_TRUE(waitFor("nu este inca disponibila")) << screen();
  keys("Escape");
  for (int i = 0; i < 100 && screen().find("nu este inca disponibila") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(waitFor("Nomenclator articole")) << screen();
  // Left from the first command is "Terminare".
  keys("Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  EXPECT_NE(screen().find("sfirsit"), std::string::npos);
}

TEST_F(Terminal, AnInterruptedUpdateIsRolledBackOnRequest) {
  // A data directory, then a general command that changes the company inside
  // a journaled update and never finishes.
  ASSERT_EQ(std::system(("cd " + dir + " && " + DOLMA_PATH + " data </dev/null >/dev/null 2>&1").c_str()), 0);
  {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "HANG");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")),
              "Z_BEGTRANSACTION('JURDOLMA')\r\n"
              "Z_USEALIAS('comp'); DBGOTO(2); Z_RECLOCK()\r\n"
              "Z_WRITETRANSACTION('comp', 2, 'E')\r\n"
              "SH_NAME := 'Modificat'; DBCOMMIT()\r\n"
              "MEMOWRIT('" +
                  dir +
                  "/ready', 'x', .F.)\r\n"
                  "#WHILE .T.\r\n"
                  "#ENDDO\r\n");
    t.close();
  }
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  pid_t child = fork();
  if (child == 0) {
    execl(DOLMA_PATH, DOLMA_PATH, "--upgrade", (dir + "/data").c_str(), "hang", nullptr);
    _exit(127);
  }
  for (int i = 0; i < 200 && access((dir + "/ready").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(access((dir + "/ready").c_str(), F_OK), 0) << "the update did not start";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  {
    dbf::Table t(dir + "/data/SOCIET.DBF", dbf::OpenOptions{true, true});
    t.goTo(2);
    EXPECT_EQ(std::string(t.getString(0).substr(0, 9)), "Modificat");
  }
  start("data");
  ASSERT_TRUE(waitFor("Incident in ultima operatie de actualizare")) << screen();
  keys("Enter");  // " DA "
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  dbf::Table t(dir + "/data/SOCIET.DBF", dbf::OpenOptions{true, true});
  t.goTo(2);
  EXPECT_EQ(std::string(t.getString(0).substr(0, 14)), "Societate noua");
  EXPECT_NE(access((dir + "/data/JURNAL/JURDOLMA.JUR").c_str(), F_OK), 0);
}

TEST_F(Terminal, TheParametersEditorHandsTheTerminalToAnOutsideEditor) {
  // The outside editor writes on the terminal, waits for Enter and adds a line.
  {
    std::ofstream ed(dir + "/ed.sh");
    ed << "#!/bin/sh\necho \"EDITOR RUNNING\"\nread x\necho \"linie din editor\" >> \"$1\"\n";
  }
  ASSERT_EQ(::chmod((dir + "/ed.sh").c_str(), 0755), 0);
  ASSERT_EQ(std::system(("cd " + dir + " && " + DOLMA_PATH + " data </dev/null >/dev/null 2>&1").c_str()), 0);
  start("data", "EDITOR=" + dir + "/ed.sh");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Parametri")) << screen();
  keys("Up Enter");
  ASSERT_TRUE(waitFor("Salv")) << screen();
  keys("F6");
  ASSERT_TRUE(waitFor("EDITOR RUNNING")) << screen();
  EXPECT_EQ(screen().find("Parametri"), std::string::npos) << "the program's screen is put away";
  keys("Enter");
  // The screen comes back whole, with the edited text in the window.
  ASSERT_TRUE(waitFor("linie din editor")) << screen();
  EXPECT_NE(screen().find("Parametri"), std::string::npos) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Dictionar")) << screen();
  keys("Right Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  dbf::Table t(dir + "/data/STARE.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_NE(t.getMemo(size_t(t.fieldIndex("DESCR"))).find("linie din editor"), std::string::npos);
}

TEST_F(Terminal, ANotePrintedToTheScreenThroughThePrintDialog) {
  ASSERT_EQ(std::system(("cd " + dir + " && " + DOLMA_PATH + " data </dev/null >/dev/null 2>&1").c_str()), 0);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("C-F1");
  // The notes file opens in a memo window over the menu.
  ASSERT_TRUE(waitFor("X \u2510")) << screen();
  keys("'Nota de test' Enter M-l");
  // A new data directory has a printer and a paper to offer.
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  EXPECT_NE(screen().find("Tip imprimanta: TEXT"), std::string::npos) << screen();
  keys("End C-y ECRAN Enter");
  // The list file of this station is shown in the viewer.
  ASSERT_TRUE(waitFor("ECRAN01")) << screen();
  EXPECT_NE(screen().find("Nota de test"), std::string::npos);
  keys("Escape");
  for (int i = 0; i < 50 && screen().find("ECRAN01") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(waitFor("Nota de test")) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  EXPECT_NE(sh("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Nota de test"), std::string::npos);
}

// The desk tools over the menu: the calculator and the calendar by their
// global keys, and the calculator opened from a numeric field of the print
// dialog, typing its result into the field.
TEST_F(Terminal, DeskToolsOverTheMenuAndAFormField) {
  ASSERT_EQ(std::system(("cd " + dir + " && " + DOLMA_PATH + " data </dev/null >/dev/null 2>&1").c_str()), 0);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("F9");
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("'6*7' Enter");
  ASSERT_TRUE(waitFor("42.000000")) << screen();
  keys("Escape");
  for (int i = 0; i < 50 && screen().find("R-Citire") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(screen().find("R-Citire"), std::string::npos) << screen();
  keys("S-F9");
  ASSERT_TRUE(waitFor("L  M  M  J  V  S  D")) << screen();
  keys("Escape");
  for (int i = 0; i < 50 && screen().find("L  M  M  J") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // The last-page field of the print dialog (two fields above the destination)
  // is numeric: F1 there is the calculator.
  keys("C-F1");
  ASSERT_TRUE(waitFor("X \u2510")) << screen();
  keys("'Nota' M-l");
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  keys("End C-y ECRAN Up Up");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  keys("F1");
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("C '3+2' Enter Enter");
  for (int i = 0; i < 50 && screen().find("R-Citire") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::string s = screen();
  size_t at = s.find("Nr.pagina:");
  ASSERT_NE(at, std::string::npos) << s;
  std::string row = s.substr(at, s.find('\n', at) - at);
  size_t dash = row.find('-');
  ASSERT_NE(dash, std::string::npos) << s;
  size_t digit = row.find_first_not_of(' ', dash + 1);
  EXPECT_EQ(row.substr(digit, 1), "5") << s;
  keys("Escape");
  for (int i = 0; i < 50 && screen().find("Destinatia:") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(screen().find("Destinatia:"), std::string::npos) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
}

TEST_F(Terminal, TheDictionaryFromTheMenuThroughAddEditPrintAndDelete) {
  start("data");
  // Each window empties the keyboard when it starts reading: keys wait for it.
  auto send = [&](const std::string& k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    keys(k);
  };
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  send("Left Left Left");
  ASSERT_TRUE(waitFor("Dictionar")) << screen();
  send("Up Up Enter");
  ASSERT_TRUE(waitFor("Dictionar / Denumire 1")) << screen();
  // A new rubric with its first term.
  send("Right Right Right Enter");
  ASSERT_TRUE(waitFor("Adaugare prin copiere")) << screen();
  send("Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE RUBRICA")) << screen();
  send("Culori");
  ASSERT_TRUE(waitFor(": Culori")) << screen();
  send("Enter C Enter 5 Enter ROSU Enter 'Rosu aprins' Enter Enter Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Rosu aprins")) << screen();
  // Its name changed.
  send("Escape");  // the pull-down shut (an Escape right before another key reads as Alt)
  send("Left Enter");
  ASSERT_TRUE(waitFor("MODIFICARE Culori")) << screen();
  send("C-y 'Rosu inchis' C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Rosu inchis")) << screen();
  // The list, to the screen.
  send("Right Right Right Enter");
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  send("End");
  ASSERT_TRUE(waitFor("DISC")) << screen();
  send("Down Down Enter");
  ASSERT_TRUE(waitFor("ECRAN")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("Lista de dictionar")) << screen();
  EXPECT_NE(screen().find("ROSU"), std::string::npos) << screen();
  send("Escape");
  for (int i = 0; i < 50 && screen().find("Lista de dictionar") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Deleted.
  send("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  send("D");
  for (int i = 0; i < 50 && screen().find("Rosu inchis") != std::string::npos; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(screen().find("Rosu inchis"), std::string::npos) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Terminare")) << screen();
  send("Right Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  dbf::Table t(dir + "/data/DICT.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DEN"))).substr(0, 11)), "Rosu inchis");
}
