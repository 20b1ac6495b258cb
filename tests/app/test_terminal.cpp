// The program in a real terminal (tmux): a new data directory, the menu, a
// screen of a subsystem not built yet, the end; and the offer to roll back
// an update that a killed process left in the journal; the road of the
// dictionary, the firms and the general commands through add, edit, print
// and delete.
#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

#include "dbf/fields.h"
#include "dbf/table.h"
#include "app/setup.h"
#include "frame/catalogue.h"
#include "frame/schema.h"
#include "frame/submemo.h"
#include "support/add_rows.h"
#include "xdb/workareas.h"
#include "shell/access.h"
#include "support/tmux_pane.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace {

using testsupport::outputOf;

constexpr double kWait = 60;  // seconds: generous, for a loaded machine

// The cells of a UTF-8 line, one character each.
std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    const unsigned char ch = line[i];
    const size_t n = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  return cells;
}

class Terminal : public ::testing::Test {
 protected:
  std::string dir;
  testsupport::TmuxPane term;
  void SetUp() override {
    if (!testsupport::TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    char tmpl[] = "/tmp/termXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    term.kill();
    if (!dir.empty()) std::filesystem::remove_all(dir);
  }
  void start(const std::string& args, const std::string& env = "", int cols = 80, int rows = 25) {
    term.start("cd " + dir + " && DOLMA_CONFIG= " + env + " STATION=01 " + DOLMA_PATH + " " + args + "; echo EXIT=$?; sleep 60",
               cols, rows);
  }
  // Ends the program and its terminal, for a new start in the same directory.
  void stop() {
    const pid_t pid = programPid();
    term.kill();
    // Gone, and its locks with it, before the next start.
    waitUntil([&] { return pid <= 0 || ::kill(pid, 0) != 0; }, kWait);
  }
  // Polls a condition of the program's files or screen until it holds; false when it did not in time.
  static bool waitUntil(const std::function<bool()>& holds, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!holds()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
  }
  std::string screen() { return term.screen(); }
  std::vector<std::string> lines() { return term.lines(); }
  void resize(int cols, int rows) { term.resize(cols, rows); }
  std::string pane(const std::string& format) { return term.format(format); }
  pid_t programPid() { return pid_t(term.programPid()); }
  bool waitGone(const std::string& text, double seconds = 10) { return term.waitGone(text, seconds); }
  void newDataDirectory() {
    ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG= " + DOLMA_PATH + " data </dev/null >/dev/null 2>&1").c_str()), 0);
  }
  // A new data directory with the contracts' user file X2 (and the tables of
  // more), then its rows written by fill through the catalogue, so that the
  // indexes follow.
  void contractsDirectory(const std::function<void(xb::Runtime&)>& fill,
                          const std::vector<frame::TableDecl>& more = {}) {
    newDataDirectory();
    const std::string data = dir + "/data/";
    {
      frame::Schema s;
      s.declare({.alias = "x2",
                 .name = "X2",
                 .path = "",
                 .userName = "Contracte",
                 .open = "",
                 .fields = {dbf::charField("SX2A", 6), dbf::charField("SX2B", 20), dbf::numField("SX2N", 8, 2),
                            dbf::numField("NB_UPD", 3)},
                 .indexes = {{"X2A", "SX2A"}},
                 .recordName = "Contract"});
      for (const frame::TableDecl& t : more) s.declare(t);
      frame::createDataDirectory(s, data);
    }
    xb::Runtime rt;
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
    frame::loadCatalogue(rt, data);
    fill(rt);
    xdb::workAreas(rt).closeAll();
  }
  bool waitFor(const std::string& text, double seconds = 10) { return term.waitFor(text, seconds); }
  // Waits until screen row `line` holds the text.
  bool waitForLineAt(const std::string& text, int line) { return term.waitForLine(text, line, kWait) == line; }
  // A general command (its index left to be rebuilt) that changes the
  // company's name inside a journaled update, marks the file "ready", then
  // runs rest: the update is in progress when "ready" appears.
  void addUpdateCommand(const std::string& code, const std::string& rest) {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), code);
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")),
              "Z_BEGTRANSACTION('JURDOLMA')\r\n"
              "Z_USEALIAS('comp'); DBGOTO(2); Z_RECLOCK()\r\n"
              "Z_WRITETRANSACTION('comp', 2, 'E')\r\n"
              "SH_NAME := 'Modificat'; DBCOMMIT()\r\n"
              "MEMOWRIT('" +
                  dir + "/ready', 'x', .F.)\r\n" + rest);
    t.close();
    std::remove((dir + "/data/GCMD1.NTX").c_str());
  }
  // Waits until the command's update is in progress.
  bool waitReady() {
    return waitUntil([&] { return access((dir + "/ready").c_str(), F_OK) == 0; }, 10);
  }
  // The company's second record still bears the name the command sets.
  std::string companyName(size_t width) {
    dbf::Table t(dir + "/data/SOCIET.DBF", dbf::OpenOptions{true, true});
    t.goTo(2);
    return std::string(t.getString(0).substr(0, width));
  }
  void keys(const std::string& k) { term.keys(k); }
  // Each window empties the keyboard when it starts reading: keys wait for it.
  void send(const std::string& k) {
    term.waitReading(kWait);
    keys(k);
  }
  // From the print dialog of a listing: sent to the screen, the viewer's
  // text once it shows `shows` ("" when it never does), the viewer left.
  std::string listedToScreen(const std::string& shows) {
    if (!waitFor("Destinatia:")) return "";
    send("End");
    if (!waitFor("DISC")) return "";
    send("Down Down Enter");
    if (!waitFor("ECRAN01")) return "";
    send("Enter");
    if (!waitFor(shows)) return "";
    const std::string text = screen();
    send("Escape");
    waitGone(shows, 5);
    return text;
  }
  // Keys once the program reads them.
  bool type(const std::string& keys) {
    if (!term.waitReading(kWait)) return false;
    term.keys(keys);
    return true;
  }
  // From a listing's print dialog to the screen: the viewer once it shows `shows`.
  bool toScreen(const std::string& shows) {
    return waitFor("Destinatia:", kWait) && type("End") && waitFor("DISC", kWait) && type("Down Down Enter") &&
           waitFor("ECRAN01", kWait) && type("Enter") && waitFor(shows, kWait);
  }
  // The command of a menu bar the cursor is on: the letters whose colour
  // differs from the rest of the bar's row, on the row that shows `item`.
  std::string currentOnBar(const std::string& item) {
    const std::vector<std::string> rows = term.lines();
    const auto colours = term.colours();
    for (size_t r = 0; r < rows.size() && r < colours.size() && r < 8; ++r) {
      if (rows[r].find(item) == std::string::npos) continue;
      const std::vector<std::string> cells = cellsOf(rows[r]);
      const std::vector<int>& attrs = colours[r];
      auto letter = [&](size_t c) { return c < attrs.size() && cells[c].size() == 1 && std::isalpha(cells[c][0]); };
      std::map<int, int> count;
      for (size_t c = 0; c < cells.size(); ++c)
        if (letter(c)) ++count[attrs[c]];
      int usual = 0, most = -1;
      for (auto [a, n] : count)
        if (n > most) most = n, usual = a;
      std::string out;
      for (size_t c = 0; c < cells.size(); ++c) {
        if (letter(c) && attrs[c] != usual)
          out += cells[c];
        else if (!out.empty() && c < attrs.size() && attrs[c] != usual)
          out += cells[c];
        else if (!out.empty())
          break;
      }
      while (!out.empty() && out.back() == ' ') out.pop_back();
      return out;
    }
    return "";
  }
  // Moves along a menu bar to a command, one step at a time.
  bool barTo(const std::string& item, const std::string& step = "Right") {
    for (int i = 0; i < 12; ++i) {
      if (!term.waitReading(kWait)) return false;
      const std::string at = currentOnBar(item);
      if (at == item) return true;
      term.keys(step);
      // The move shows before the next one is asked.
      const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kWait);
      while (currentOnBar(item) == at && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // A bar command, or the first item of its pull-down (opened when it is shut).
  bool choose(const std::string& command, const std::string& item, const std::string& step = "Right") {
    if (!barTo(command, step)) return false;
    if (!item.empty() && screen().find(item) == std::string::npos && !(type("Enter") && term.waitFor(item, kWait)))
      return false;
    return type("Enter");
  }
  // An answer to a question once it is asked.
  bool answer(const std::string& question, const std::string& key) {
    return term.waitFor(question, kWait) && type(key) && term.waitGone(question, kWait);
  }
  // Escape, then its effect: the text it takes away.
  bool escapeFrom(const std::string& text) { return type("Escape") && term.waitGone(text, kWait); }
  // From the menu bar, "Terminare" and the program's plain end.
  bool quit() { return barTo("Terminare") && type("Enter") && waitFor("EXIT=0", kWait); }
  // Back to the menu from the screen showing `text`, and the end.
  bool quitFrom(const std::string& text) { return escapeFrom(text) && quit(); }
  // An item of a pull-down, `downs` moves below its first one; `shown` is a
  // text of the pull-down, which is opened when it is shut.
  bool pullDown(const std::string& command, const std::string& shown, int downs) {
    if (!barTo(command)) return false;
    if (screen().find(shown) == std::string::npos && !(type("Enter") && waitFor(shown, kWait))) return false;
    std::string moves = "Home";
    for (int i = 0; i < downs; ++i) moves += " Down";
    return type(moves) && type("Enter");
  }
  // Escapes from a window (and what is open over it) until it asks `question`, then answers it.
  bool leaveAnswering(const std::string& question, const std::string& key) {
    for (int i = 0; i < 4 && screen().find(question) == std::string::npos; ++i)
      if (type("Escape")) waitFor(question, 5);
    return answer(question, key);
  }
  // A listing from its print dialog to the screen: the list file's lines, blanks
  // run together ("" when the viewer never shows `shows`).
  std::string printedToScreen(const std::string& shows) {
    if (listedToScreen(shows).empty()) return "";
    std::ifstream in(dir + "/data/LISTE/ECRAN01.LST", std::ios::binary);
    std::string text, line;
    while (std::getline(in, line)) {
      std::string squeezed;
      for (char c : line)
        if (c != '\r' && !(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += c;
      text += squeezed + "\n";
    }
    return text;
  }
  // The receipts' window of the first journal, from the menu bar.
  bool openReceipts(const std::string& step = "Right") {
    return choose("Intrari", "Receptii/Intrari", step) && waitFor("Selectare jurnal", kWait) && type("Enter") &&
           waitFor("Receptii si intrari / Receptii", kWait);
  }
  void receiptLotsValidated(const std::vector<std::string>& lots);
  void invoiceLineToTotals(const std::string& article, const std::string& stock, const std::string& quantity);
  void leiCashWithItsOpening();
  void typicalLeiSheets(const std::string& menu, const std::string& item, const std::string& window);
  void roadToCollection();
  void roadStockCard();
  void roadPartnerSheets();
  void roadPackages();
  void roadTransfer();
  void roadPrints();
};

}  // namespace

// A brand-new directory with the standard configuration: the company form
// at the first start, written where the documents read it; the VAT periods
// in their own screen under "Contab.", a period added; the unit form
// refusing a code that is not UN/ECE and taking one that is.
TEST_F(Terminal, ANewDirectoryAsksForTheCompanyAndEntersItsPeriodsAndUnitCodes) {
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("DATELE SOCIETATII", kWait)) << screen();
  ASSERT_TRUE(type("Comert Space Test Space SRL Enter C-y Comert Space Test Enter RO12345674 Enter J12/34/2020 Enter"))
      << screen();
  // The fields not visited may stay empty: Ctrl W ends the form.
  ASSERT_TRUE(type("Cluj-Napoca Enter Cluj Enter C-w")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(waitFor("Comert Test /", kWait)) << screen();

  time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  const std::string year = std::to_string(local.tm_year + 1900), next = std::to_string(local.tm_year + 1901);
  ASSERT_TRUE(pullDown("Contab.", "Luna curenta", 3)) << screen();
  ASSERT_TRUE(waitFor("Descriere: cimpuri", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("Perioade TVA / Toate", kWait)) << screen();
  ASSERT_TRUE(waitFor(year + ".01", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "01 Perioada TVA")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE PERIOADA", kWait)) << screen();
  ASSERT_TRUE(type(next + ".01 Enter L Enter N Enter 0101" + next.substr(2) + " Enter 3112" + next.substr(2) + " Enter"))
      << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor(next + ".01", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Perioade TVA / Toate")) << screen();
  ASSERT_TRUE(escapeFrom("Descriere: cimpuri")) << screen();

  ASSERT_TRUE(pullDown("Cataloage", "Nomenclator articole", 2)) << screen();
  ASSERT_TRUE(waitFor("Listare selectiva", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE UNITATE DE MASURA", kWait)) << screen();
  ASSERT_TRUE(type("BUC Enter XYZ Enter")) << screen();
  ASSERT_TRUE(waitFor("Cod eronat", kWait)) << screen();
  ASSERT_TRUE(type("C-y H87 Enter Bucata Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("H87", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();

  const std::string data = dir + "/nou/";
  {
    dbf::Table t(data + "SOCIET.DBF", dbf::OpenOptions{true, true});
    t.goTo(2);
    auto field = [&](const char* f) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))); };
    EXPECT_EQ(field("NAME"), "Comert Test SRL");
    EXPECT_EQ(field("COD_FISCAL"), "RO12345674");
    EXPECT_EQ(field("LOCALITATE"), "Cluj-Napoca");
  }
  {
    dbf::Table t(data + "L_.DBF", dbf::OpenOptions{true, true});
    ASSERT_EQ(t.lastRec(), 2u);
    t.goTo(2);
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("SL_00")))), next + ".01");
    EXPECT_EQ(t.getDate(size_t(t.fieldIndex("SL_081"))), next + "1231");
  }
  dbf::Table um(data + "UM.DBF", dbf::OpenOptions{true, true});
  um.goTo(1);
  EXPECT_EQ(std::string(um.getString(size_t(um.fieldIndex("CODN")))), "H87");
  um.close();

  // The accounting database made with the directory has the same owner, so
  // the next start connects to it.
  stop();
  start("nou", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  EXPECT_EQ(screen().find("Proprietar date diferit"), std::string::npos) << screen();
  EXPECT_EQ(screen().find("Conectare nereusita"), std::string::npos) << screen();
}

TEST_F(Terminal, MenuScreenAndEnd) {
  start("");
  ASSERT_TRUE(waitFor("Cataloage")) << screen();
  // The bar starts on "Intrari" with its pull-down open; Left opens the one of "Cataloage".
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Enter");
  // The receipts open on the choice of their journal; Escape goes back to the menu.
  ASSERT_TRUE(waitFor("Selectare jurnal")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("Selectare jurnal")) << screen();
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // The supplier sheets open on their window; leaving it keeps them.
  keys("Down Down");
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Fise furnizori [")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitFor("Golire fise furnizori ?")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Nomenclator articole")) << screen();
  // Left from the first command is "Terminare".
  keys("Left Enter");
  ASSERT_TRUE(waitFor("EXIT=0")) << screen();
  EXPECT_NE(screen().find("sfirsit"), std::string::npos);
}

TEST_F(Terminal, AnInterruptedUpdateIsRolledBackOnRequest) {
  // A data directory, then a general command that changes the company inside
  // a journaled update and never finishes.
  newDataDirectory();
  addUpdateCommand("HANG", "#WHILE .T.\r\n#ENDDO\r\n");
  pid_t child = fork();
  if (child == 0) {
    execl(DOLMA_PATH, DOLMA_PATH, "--upgrade", (dir + "/data").c_str(), "hang", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(waitReady()) << "the update did not start";
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  EXPECT_EQ(companyName(9), "Modificat");
  start("data");
  ASSERT_TRUE(waitFor("Incident in ultima operatie de actualizare")) << screen();
  ASSERT_TRUE(waitFor("Refaceti ?")) << screen();
  {
    // The question takes the screen from row 1 to the last row but one, edge to edge.
    const std::vector<std::string> rows = lines();
    ASSERT_GE(rows.size(), 25u);
    const std::vector<std::string> top = cellsOf(rows[1]), bottom = cellsOf(rows[23]);
    ASSERT_EQ(top.size(), 80u) << screen();
    ASSERT_EQ(bottom.size(), 80u) << screen();
    auto corner = [](const std::string& c, const char* const* set) {
      for (; *set; ++set)
        if (c == *set) return true;
      return false;
    };
    static const char* const kTopLeft[] = {"┌", "╔", "╒", "╓", nullptr}, *const kBottomRight[] = {"┘", "╝", "╛", "╜", nullptr};
    EXPECT_TRUE(corner(top[0], kTopLeft)) << screen();
    EXPECT_TRUE(corner(bottom[79], kBottomRight)) << screen();
  }
  keys("Enter");  // " DA "
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
  EXPECT_EQ(companyName(14), "Societate noua");
  EXPECT_NE(access((dir + "/data/JURNAL/JURDOLMA.JUR").c_str(), F_OK), 0);
}

TEST_F(Terminal, TheParametersEditorHandsTheTerminalToAnOutsideEditor) {
  // The outside editor writes on the terminal, waits for Enter and adds a line.
  {
    std::ofstream ed(dir + "/ed.sh");
    ed << "#!/bin/sh\necho \"EDITOR RUNNING\"\nread x\necho \"linie din editor\" >> \"$1\"\n";
  }
  ASSERT_EQ(::chmod((dir + "/ed.sh").c_str(), 0755), 0);
  newDataDirectory();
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
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(dir + "/data/STARE.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_NE(t.getMemo(size_t(t.fieldIndex("DESCR"))).find("linie din editor"), std::string::npos);
}

TEST_F(Terminal, ANotePrintedToTheScreenThroughThePrintDialog) {
  newDataDirectory();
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
  waitGone("ECRAN01", 5);
  ASSERT_TRUE(waitFor("Nota de test")) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Nota de test"), std::string::npos);
}

// The desk tools over the menu: the calculator and the calendar by their
// global keys, and the calculator opened from a numeric field of the print
// dialog, typing its result into the field.
TEST_F(Terminal, DeskToolsOverTheMenuAndAFormField) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("F9");
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("'6*7' Enter");
  ASSERT_TRUE(waitFor("42.000000")) << screen();
  keys("Escape");
  waitGone("R-Citire", 5);
  EXPECT_EQ(screen().find("R-Citire"), std::string::npos) << screen();
  keys("S-F9");
  ASSERT_TRUE(waitFor("L  M  M  J  V  S  D")) << screen();
  keys("Escape");
  waitGone("L  M  M  J", 5);
  // The last-page field of the print dialog (two fields above the destination)
  // is numeric: F1 there is the calculator.
  keys("C-F1");
  ASSERT_TRUE(waitFor("X \u2510")) << screen();
  keys("'Nota' M-l");
  ASSERT_TRUE(waitFor("Destinatia:")) << screen();
  keys("End C-y ECRAN Up Up");
  ASSERT_TRUE(type("F1")) << screen();
  ASSERT_TRUE(waitFor("R-Citire de pe ecran")) << screen();
  keys("C '3+2' Enter Enter");
  waitGone("R-Citire", 5);
  std::string s = screen();
  size_t at = s.find("Nr.pagina:");
  ASSERT_NE(at, std::string::npos) << s;
  std::string row = s.substr(at, s.find('\n', at) - at);
  size_t dash = row.find('-');
  ASSERT_NE(dash, std::string::npos) << s;
  size_t digit = row.find_first_not_of(' ', dash + 1);
  EXPECT_EQ(row.substr(digit, 1), "5") << s;
  keys("Escape");
  waitGone("Destinatia:", 5);
  ASSERT_EQ(screen().find("Destinatia:"), std::string::npos) << screen();
  keys("C-w");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(quit()) << screen();
}

TEST_F(Terminal, TheDictionaryFromTheMenuThroughAddEditPrintAndDelete) {
  start("data");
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
  // Its name changed.
  ASSERT_TRUE(waitGone("Salvati")) << screen();
  send("Escape");  // the pull-down shut (an Escape right before another key reads as Alt)
  ASSERT_TRUE(waitFor("Rosu aprins")) << screen();
  send("Left Enter");
  ASSERT_TRUE(waitFor("MODIFICARE Culori")) << screen();
  send("C-y 'Rosu inchis' C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Rosu inchis")) << screen();
  // The list, to the screen.
  send("Right Right Right Enter");
  const std::string listed = listedToScreen("Lista de dictionar");
  ASSERT_FALSE(listed.empty()) << screen();
  EXPECT_NE(listed.find("ROSU"), std::string::npos) << listed;
  // Deleted.
  send("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  send("D");
  waitGone("Rosu inchis", 5);
  EXPECT_EQ(screen().find("Rosu inchis"), std::string::npos) << screen();
  ASSERT_TRUE(quitFrom("Dictionar / Denumire 1")) << screen();
  dbf::Table t(dir + "/data/DICT.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DEN"))).substr(0, 11)), "Rosu inchis");
}

// A request of the system to end goes through the program's exit: the
// terminal is given back as it was found (mouse reporting off, cursor on,
// the normal screen) and the console says why.
TEST_F(Terminal, SignalsEndThroughTheExitAndGiveTheTerminalBack) {
  newDataDirectory();
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}}) {
    SCOPED_TRACE(name);
    start("data");
    ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
    ASSERT_EQ(pane("#{mouse_any_flag}"), "1");
    ASSERT_EQ(pane("#{alternate_on}"), "1");
    pid_t p = programPid();
    ASSERT_GT(p, 0);
    kill(p, sig);
    ASSERT_TRUE(waitFor("EXIT=1")) << screen();
    EXPECT_NE(screen().find(std::string("Program oprit la cererea sistemului (") + name + ")"), std::string::npos)
        << screen();
    EXPECT_EQ(pane("#{mouse_any_flag}#{mouse_button_flag}#{mouse_sgr_flag}#{alternate_on}"), "0000");
    EXPECT_EQ(pane("#{cursor_flag}"), "1");
    stop();
  }
}

// Asked to end while an update waits for the user, the program rolls the
// update back before it ends, as any failed update is.
TEST_F(Terminal, ASignalInsideAnUpdateRollsItBack) {
  newDataDirectory();
  addUpdateCommand("ASK", "INKEY(0)\r\nZ_ENDTRANSACTION()\r\n");
  start("--upgrade data ask");
  ASSERT_TRUE(waitReady()) << screen();
  kill(programPid(), SIGTERM);
  ASSERT_TRUE(waitFor("EXIT=1")) << screen();
  EXPECT_EQ(companyName(14), "Societate noua");
  EXPECT_NE(access((dir + "/data/JURNAL/JURDOLMA.JUR").c_str(), F_OK), 0);
}

// A damaged table or index is explained in a window, whole, and left as it was.
TEST_F(Terminal, ADamagedTableOrIndexIsExplainedInAWindow) {
  newDataDirectory();
  auto bytes = [](const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  struct Case {
    const char* file;
    std::string damage, advice;
  } cases[] = {{"STARE.DBF", bytes(dir + "/data/STARE.DBF").substr(0, 50), "copie de siguranta"},
               {"GCMD1.NTX", std::string(3000, '\x5A'), "--upgrade"},
               // The catalogue itself is read before the menu exists.
               {"FILES.DBF", bytes(dir + "/data/FILES.DBF").substr(0, 50), "copie de siguranta"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = dir + "/data/" + c.file, whole = bytes(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.damage;
    start("data");
    ASSERT_TRUE(waitFor("Fisier deteriorat")) << screen();
    // The whole text in the window: which file, what to do.
    EXPECT_NE(screen().find("Fisierul data/" + std::string(c.file)), std::string::npos) << screen();
    EXPECT_NE(screen().find(c.advice), std::string::npos) << screen();
    // An Enter typed the moment the window is seen, while its signal sounds, answers it.
    keys("Enter");
    ASSERT_TRUE(waitFor("EXIT=1")) << screen();
    EXPECT_EQ(bytes(path), c.damage);
    EXPECT_NE(bytes(dir + "/error.log").find("Fisier deteriorat"), std::string::npos);
    stop();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
  }
}

// A save refused because another user saved first stays on the screen until a key.
TEST_F(Terminal, ARefusedSaveIsSeenUntilAKey) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Parametri")) << screen();
  keys("Up Enter");
  ASSERT_TRUE(waitFor("Salv")) << screen();
  keys("'text nou'");
  {
    // Another user saves the same entry meanwhile.
    dbf::Table t(dir + "/data/STARE.DBF", dbf::OpenOptions{true, false});
    t.goTo(1);
    ASSERT_TRUE(t.lockRecord(1));
    const size_t f = size_t(t.fieldIndex("NB_UPD"));
    t.putNumber(f, t.getNumber(f) + 1);
    t.commit();
    t.unlockAll();
    t.close();
  }
  keys("C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("MODIFICARE ABANDONATA")) << screen();
  // Still there a while later: the message waits for a key, it does not time out.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_NE(screen().find("MODIFICARE ABANDONATA"), std::string::npos) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("MODIFICARE ABANDONATA")) << screen();
}

// The print catalogue without lists says so, and its status line comes back.
TEST_F(Terminal, ThePrintCatalogueWithoutListsSaysSo) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("F8");
  ASSERT_TRUE(waitFor("Utilitar de imprimare")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Nu exista liste de imprimat")) << screen();
  ASSERT_TRUE(waitGone("Nu exista liste de imprimat")) << screen();
  EXPECT_EQ(screen().find("Asteptati"), std::string::npos) << screen();
}

// An unknown batch code is reported on the console and the program fails.
TEST_F(Terminal, AnUnknownBatchCodeSaysSo) {
  newDataDirectory();
  start("data FOOBAR");
  ASSERT_TRUE(waitFor("EXIT=1")) << screen();
  EXPECT_NE(screen().find("Codul de lansare FOOBAR"), std::string::npos) << screen();
}

// The screen follows the terminal's size: larger, smaller, below the least
// size (a notice only) and back, painted whole each time; Ctrl-L paints it again.
TEST_F(Terminal, TheScreenFollowsTheTerminalsSize) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  auto width = [](const std::string& s) {
    int n = 0;
    for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
    return n;
  };
  // Laid out for cols x rows: the information line on the first row, the
  // status line on the last row only, both and the background across the
  // whole width. (Shrunk, the terminal first keeps its bottom rows itself:
  // the first row tells that apart from the program's own painting.)
  auto laidOut = [&](int cols, int rows) {
    for (int i = 0; i < 100; ++i) {
      auto l = lines();
      if (int(l.size()) == rows && l[0].find("zDOLMA") != std::string::npos &&
          l.back().find("Help") != std::string::npos && width(l[0]) == cols && width(l[size_t(rows - 2)]) == cols &&
          width(l[size_t(rows - 5)]) == cols)
        return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  };
  resize(120, 40);
  ASSERT_TRUE(laidOut(120, 40)) << screen();
  EXPECT_EQ(lines()[24].find("Help"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(90, 27);
  ASSERT_TRUE(laidOut(90, 27)) << screen();
  EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(70, 20);
  ASSERT_TRUE(waitFor("Terminalul este prea mic (70x20).")) << screen();
  EXPECT_EQ(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  resize(80, 25);
  ASSERT_TRUE(laidOut(80, 25)) << screen();
  const std::string whole = screen();
  EXPECT_NE(whole.find("Receptii/Intrari"), std::string::npos) << whole;
  keys("C-l");
  ASSERT_TRUE(term.waitReading(kWait));
  EXPECT_EQ(screen(), whole);
  // The keys still reach the menu, and it ends as usual.
  ASSERT_TRUE(quit()) << screen();
}

TEST_F(Terminal, UnitsOfMeasureAreAddedChangedListedAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Unitati de masura")) << screen();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("Listare selectiva")) << screen();
  // Adaugare: code, no UN/ECE code, name; saved.
  keys("Right Right Enter");
  ASSERT_TRUE(waitFor("ADAUGARE UNITATE DE MASURA")) << screen();
  keys("KG Enter Enter Kilogram Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Kilogram")) << screen();
  // Modificare: the name.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("MODIFICARE UNITATE DE MASURA")) << screen();
  keys("Enter C-y Kilograme Enter");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  keys("D");
  ASSERT_TRUE(waitFor("Kilograme")) << screen();
  // Listare selectiva on the screen.
  keys("Right Right Right Enter");
  ASSERT_TRUE(waitFor("Destinatia")) << screen();
  keys("End");
  ASSERT_TRUE(waitFor("DISC")) << screen();
  keys("Down Down Enter");
  ASSERT_TRUE(waitFor("ECRAN01")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("TOTAL: 1")) << screen();
  keys("Escape");
  ASSERT_TRUE(waitGone("TOTAL: 1")) << screen();
  // Stergere.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  keys("D");
  ASSERT_TRUE(waitGone("Kilograme")) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();
  dbf::Table t(dir + "/data/UM.DBF", dbf::OpenOptions{true, true});
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DENUM"))).substr(0, 9)), "Kilograme");
}

// The firms on a new data directory: opened from the main menu, a firm
// added, renamed, listed to the screen and deleted. Every key waits for the
// screen it is meant for and for the program to sit reading, so that a
// loaded machine only makes the run slower.
TEST_F(Terminal, FirmsAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Parti", "Localitati")) << screen();
  ASSERT_TRUE(waitFor("Initiale", kWait)) << screen();

  // Added: a code, a name, no fiscal code ("0") and no locality, both let
  // through when asked.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FIRMA", kWait)) << screen();
  ASSERT_TRUE(type("F001 Enter")) << screen();
  ASSERT_TRUE(type("'ALFA SRL' Enter Enter Enter 0 Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("corectati", "N")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("ALFA SRL", kWait)) << screen();

  // Renamed.
  ASSERT_TRUE(choose("Modif.", "Modificare Firma", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE FIRMA", kWait)) << screen();
  ASSERT_TRUE(type("C-y")) << screen();
  ASSERT_TRUE(type("'BETA SRL' C-w")) << screen();
  ASSERT_TRUE(answer("corectati", "N")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("BETA SRL", kWait)) << screen();

  // The simple list, 164 wide, to the screen: the dialog offers a printer
  // and a paper on which it fits.
  ASSERT_TRUE(choose("Lista sel.", "Simpla")) << screen();
  ASSERT_TRUE(waitFor("Destinatia:", kWait)) << screen();
  EXPECT_NE(screen().find("Tip hartie:     A4L"), std::string::npos) << screen();
  ASSERT_TRUE(toScreen("Pag:")) << screen();
  EXPECT_NE(screen().find("F001    BETA SRL"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("Pag:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("BETA SRL", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Initiale")) << screen();

  dbf::Table t(dir + "/data/FIRM.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("INITIALE"))).substr(0, 8)), "BETA SRL");
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("BETA SRL"), std::string::npos);
}

// The journal types from the main menu on a new data directory: a journal
// added, renamed, listed on the screen and deleted.
TEST_F(Terminal, JournalTypesAreAddedChangedListedAndDeleted) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // "Tipuri" is three to the left of "Intrari"; its first item is "Jurnale".
  keys("Left Left Left");
  ASSERT_TRUE(waitFor("Documente")) << screen();
  keys("Enter");
  ASSERT_TRUE(waitFor("Listare selectiva")) << screen();
  // A form opened from the bar, typed into and saved: the browse then shows the name.
  auto saved = [&](const std::string& command, const std::string& title, const std::string& typed,
                   const std::string& shows) {
    keys(command);
    if (!waitFor(title)) return false;
    keys(typed);
    if (!waitFor("Salvati", 30)) return false;
    keys("D");
    return waitFor(shows);
  };
  // Adaugare: a leaf under no journal of the directory; its currency and the
  // two application marks keep what they offer.
  ASSERT_TRUE(saved("Right Right Enter", "ADAUGARE TIP JURNAL", "MZ Enter 'Jurnal de proba' Enter Enter Enter Enter",
                    "Jurnal de proba"))
      << screen();
  // Modificare: the name.
  ASSERT_TRUE(saved("Left Enter", "MODIFICARE TIP JURNAL", "C-y 'Jurnal modificat' Enter Enter Enter Enter",
                    "Jurnal modificat"))
      << screen();
  // Listare selectiva on the screen.
  keys("Right Right Right Enter");
  const std::string listed = listedToScreen("TOTAL:");
  EXPECT_NE(listed.find("Jurnal modificat"), std::string::npos) << listed;
  ASSERT_TRUE(waitGone("TOTAL:")) << screen();
  // Stergere.
  keys("Left Enter");
  ASSERT_TRUE(waitFor("Stergeti")) << screen();
  keys("D");
  ASSERT_TRUE(waitGone("Jurnal modificat")) << screen();
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();
  dbf::Table t(dir + "/data/TJUR.DBF", dbf::OpenOptions{true, true});
  bool found = false;
  for (uint32_t r = 1; r <= t.lastRec(); ++r) {
    t.goTo(r);
    if (std::string(t.getString(size_t(t.fieldIndex("NRJUR"))).substr(0, 2)) != "MZ") continue;
    found = true;
    EXPECT_TRUE(t.deleted());
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("DENUM"))).substr(0, 16)), "Jurnal modificat");
  }
  EXPECT_TRUE(found);
}

// The document types on a new data directory: a journal of this
// application for them, then from the main menu a type added, renamed,
// listed to the screen and deleted, and the table read back.
TEST_F(Terminal, DocumentTypesAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    dbf::Table t(dir + "/data/TJUR.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("NRJUR")), "MZ");
    t.putString(size_t(t.fieldIndex("DENUM")), "Jurnal de proba");
    t.putString(size_t(t.fieldIndex("APLIC")), "M");
    t.putString(size_t(t.fieldIndex("REZ")), "N");
    t.close();
    std::remove((dir + "/data/TJUR1.NTX").c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  // "Tipuri", its second item.
  ASSERT_TRUE(barTo("Tipuri", "Left")) << screen();
  ASSERT_TRUE(waitFor("Documente", kWait)) << screen();
  ASSERT_TRUE(type("Down")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Desch/inch", kWait)) << screen();

  // Added: journal, code, model, name; no partner types.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE TIP DOCUMENT", kWait)) << screen();
  ASSERT_TRUE(type("MZ Enter")) << screen();
  ASSERT_TRUE(waitFor("Jurnal de proba", kWait)) << screen();
  ASSERT_TRUE(type("F Enter A Enter 'Factura de proba' Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();

  // Renamed through the form of "Modif." (the pull-down of "Adaugare" may
  // still be open over the browse: the form shows the name saved).
  ASSERT_TRUE(choose("Modif.", "Tip document", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE TIP DOCUMENT", kWait)) << screen();
  ASSERT_TRUE(waitFor("Factura de proba", kWait)) << screen();
  ASSERT_TRUE(type("C-y")) << screen();
  ASSERT_TRUE(type("'Factura modificata' Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Factura modificata", kWait)) << screen();

  // "Listare", "Cuprins selectiv" to the screen.
  ASSERT_TRUE(barTo("Listare")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Cuprins selectiv", kWait)) << screen();
  ASSERT_TRUE(type("Down")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("Factura modificata"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("Factura modificata", kWait)) << screen();

  ASSERT_TRUE(quitFrom("Desch/inch")) << screen();

  dbf::Table t(dir + "/data/TDOC.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("NRJUR", 5), "MZ   ");
  EXPECT_EQ(text("COD", 5), "F    ");
  EXPECT_EQ(text("MODEL", 1), "A");
  EXPECT_EQ(text("DENUM", 18), "Factura modificata");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Factura modificata"), std::string::npos);
}

// The goods catalogue on a new data directory: opened from the main menu,
// an article added with the VAT type the directory starts with, renamed,
// listed to the screen and deleted. Every key waits for the screen it is
// meant for and for the program to sit reading.
TEST_F(Terminal, ArticlesAddedRenamedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // A unit of measure for the article (its own screen is tested above).
    dbf::Table t(dir + "/data/UM.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "BUC");
    t.putString(size_t(t.fieldIndex("DENUM")), "Bucata");
    t.close();
    for (const char* ix : {"UM1.NTX", "UM2.NTX"}) std::remove((dir + "/data/" + ix).c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Cataloage", "Nomenclator articole", "Left")) << screen();
  ASSERT_TRUE(waitFor("Pret liv-lei", kWait)) << screen();

  // Added: code, no equivalent, name, no bar code, description or group,
  // the unit, no packages, the VAT type proposed, no currency price, currency
  // or rate, the lei price.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("B1 Enter")) << screen();
  ASSERT_TRUE(type("Enter Cui Enter Enter Enter Enter BUC Enter Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-y 100 Enter")) << screen();
  ASSERT_TRUE(waitFor("121.00", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui", kWait)) << screen();

  // Renamed.
  ASSERT_TRUE(choose("Modif.", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("Enter C-y")) << screen();
  ASSERT_TRUE(type("'Cui zincat' C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui zincat", kWait)) << screen();

  // The catalogue listed to the screen.
  ASSERT_TRUE(choose("Listare sel.", "Catalog pret-lei")) << screen();  // its first item: the catalogue
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("Cui zincat"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("Cui zincat", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Pret liv-lei")) << screen();

  dbf::Table t(dir + "/data/NOMM.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("DENUM", 10), "Cui zincat");
  EXPECT_EQ(text("TVAPOZ", 2), "AS");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("TVA"))), 21);
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("PVINA"))), 121);
  EXPECT_NE(outputOf("cat " + dir + "/data/LISTE/ECRAN01.LST").find("Cui zincat"), std::string::npos);
}

// The supplier-article list on a new data directory with one firm and one
// group: opened from the main menu, a row added, its notes changed, the list
// printed to the screen, the row deleted.
TEST_F(Terminal, SupplierArticlesAddedChangedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // The firm and the group the row names (their own screens are tested above); indexes rebuilt at start.
    const std::pair<const char*, std::vector<std::pair<const char*, const char*>>> rows[] = {
        {"FIRM", {{"COD", "0000123"}, {"INITIALE", "ALFA"}}}, {"GRM", {{"COD", "G1"}, {"DENUM", "Marfuri"}}}};
    for (auto& [file, fields] : rows) {
      dbf::Table t(dir + "/data/" + file + ".DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      for (auto& [name, value] : fields) t.putString(size_t(t.fieldIndex(name)), value);
      t.close();
    }
    for (const char* ix : {"FIRM1", "FIRM2", "FIRM3", "FIRM4", "GRM1"})
      std::remove((dir + "/data/" + ix + ".NTX").c_str());
  }
  start("--upgrade data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  // The bar's pull-down shows as soon as its command is current; the list is its last item.
  ASSERT_TRUE(barTo("Intrari")) << screen();
  ASSERT_TRUE(waitFor("Furnizori/articole", kWait)) << screen();
  ASSERT_TRUE(type("End Enter")) << screen();
  ASSERT_TRUE(waitFor("Furnizori - articole", kWait)) << screen();

  // Added: the firm, the group, no article, one line of notes.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FURNIZOR DE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("0000123 Enter")) << screen();
  ASSERT_TRUE(waitFor("--> ALFA", kWait)) << screen();
  ASSERT_TRUE(type("G1 Enter Enter 'de baza' Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  // The row shows beside the pull-down, which stays open.
  ASSERT_TRUE(waitGone("ADAUGARE FURNIZOR", kWait) && waitFor("0000123", kWait)) << screen();

  // Its notes changed.
  ASSERT_TRUE(choose("Modificare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE FURNIZOR DE ARTICOL", kWait)) << screen();
  ASSERT_TRUE(type("C-y 'nota noua' C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("nota noua", kWait)) << screen();

  // Listed to the screen: each code with its name.
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  ASSERT_TRUE(toScreen("TOTAL:")) << screen();
  EXPECT_NE(screen().find("0000123-ALFA"), std::string::npos) << screen();
  EXPECT_NE(screen().find("G1-Marfuri"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("TOTAL:")) << screen();

  // Deleted.
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(term.waitGone("nota noua", kWait)) << screen();

  ASSERT_TRUE(quitFrom("Furnizori - articole")) << screen();

  dbf::Table t(dir + "/data/FURN.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f, size_t n) { return std::string(t.getString(size_t(t.fieldIndex(f))).substr(0, n)); };
  EXPECT_EQ(text("FURN", 7) + text("GRUPA", 2) + text("OBS1", 9), "0000123G1nota noua");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
}

// The exchange rates on a new data directory whose dictionary knows two
// currencies: opened from the main menu, two rates added in one run of the
// repeating form (the second keeps the first one's date until it is typed
// over), one changed, the date-order table listed to the screen, one
// deleted. The directory is started as it was made, without --upgrade.
TEST_F(Terminal, RatesAddedChangedListedToTheScreenAndDeleted) {
  newDataDirectory();
  {
    // The currencies, written with the dictionary's index kept up to date.
    dbf::Table d(dir + "/data/DICT.DBF", dbf::OpenOptions{false, false});
    const size_t rub = size_t(d.fieldIndex("RUB")), term = size_t(d.fieldIndex("TERM"));
    d.openIndex(dir + "/data/DICT1.NTX",
                [rub, term](dbf::Table& t) { return std::string(t.getString(rub)) + std::string(t.getString(term)); });
    for (const char* cur : {"EUR", "USD"}) {
      d.appendBlank();
      d.putString(rub, "Moneda");
      d.putString(term, cur);
      d.putNumber(size_t(d.fieldIndex("LUNG")), 3);
      d.putLogical(size_t(d.fieldIndex("UPPER")), true);
    }
    d.close();
  }
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Cursuri de schimb", kWait)) << screen();
  ASSERT_TRUE(type("Up Up Enter")) << screen();
  ASSERT_TRUE(waitFor("Curs reevaluare", kWait)) << screen();

  // Added: a rate of the 2nd of January, then one of the 16th; dates are
  // typed with two-digit years, and every field wants its Enter.
  ASSERT_TRUE(choose("Adaugare", "Adaugare curs operatie")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE CURS DE SCHIMB OPERATIE", kWait)) << screen();
  ASSERT_TRUE(type("C-y 020126 Enter EUR Enter 4.97 Enter")) << screen();
  ASSERT_TRUE(waitFor("Data:    02/01/26", kWait)) << screen();
  ASSERT_TRUE(type("C-y 160126 Enter USD Enter 4.6 Enter")) << screen();
  ASSERT_TRUE(waitFor("Data:    16/01/26", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("ADAUGARE CURS DE SCHIMB")) << screen();
  // The pull-down is whole over the table the adds repainted.
  ASSERT_TRUE(waitFor("Preluare curs reevaluare de la BNR", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Preluare curs reevaluare de la BNR")) << screen();
  ASSERT_TRUE(waitFor("2026.01.16\u2502USD   \u2502   4.600000", kWait)) << screen();

  // Changed: the rate of the row the cursor is on, the latest.
  ASSERT_TRUE(choose("Modificare", "Modificare curs operatie", "Left")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE CURS DE SCHIMB OPERATIE", kWait)) << screen();
  ASSERT_TRUE(type("C-y 4.65 Enter")) << screen();
  ASSERT_TRUE(term.waitGone("MODIFICARE CURS DE SCHIMB", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Modificare curs reevaluare")) << screen();
  ASSERT_TRUE(waitFor("2026.01.16\u2502USD   \u2502   4.650000", kWait)) << screen();

  // The date-order table to the screen: a row a date, EUR not set on the
  // 16th, and the closing row with the rates in force.
  ASSERT_TRUE(choose("Listare selectiva", "Cursuri de operatie")) << screen();
  ASSERT_TRUE(toScreen("4.970000  4.650000")) << screen();
  const int day = term.waitForLine("16/01/26");
  ASSERT_GE(day, 0) << screen();
  EXPECT_NE(lines()[size_t(day)].find("-      4.650000"), std::string::npos) << screen();
  EXPECT_NE(lines()[size_t(day - 1)].find("02/01/26     4.970000     -"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("4.970000  4.650000")) << screen();

  // Deleted: the changed rate, the row the cursor stayed on through the listing.
  ASSERT_TRUE(choose("Stergere", "individuala", "Left")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(escapeFrom("individuala")) << screen();
  ASSERT_TRUE(waitFor("2026.01.02\u2502EUR", kWait)) << screen();
  EXPECT_EQ(screen().find("4.650000"), std::string::npos) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Curs reevaluare")) << screen();

  dbf::Table t(dir + "/data/CSCH.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 2u);
  auto text = [&](const char* f) { return std::string(t.getString(size_t(t.fieldIndex(f)))); };
  t.goTo(1);
  EXPECT_FALSE(t.deleted());
  EXPECT_EQ(text("MONEDA") + text("DATAC"), "EUR20260102");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("CURS"))), 4.97);
  t.goTo(2);
  EXPECT_TRUE(t.deleted());
  EXPECT_EQ(text("MONEDA") + text("DATAC"), "USD20260116");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("CURS"))), 4.65);
}

// The general commands on a new data directory, reached as a developer
// reaches them: Ctrl-F5, this month's developer code, then the tools'
// "Actualizare Comenzi/utilitare". A command added, edited in the program,
// listed to the screen and deleted; the table and the log read back.
TEST_F(Terminal, GeneralCommandsAddedEditedListedToTheScreenAndDeleted) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  const std::string code =
      "D12*" + shell::developerCheck("D12*", xb::julianFromYmd(today.tm_year + 1900, today.tm_mon + 1, 1), "proba");
  newDataDirectory();
  start("data", "DOLMA_DEVSECRET=proba");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(type("C-F5")) << screen();
  ASSERT_TRUE(waitFor("Parola dezvoltator", kWait)) << screen();
  ASSERT_TRUE(type(testsupport::shellQuoted(code) + " Enter")) << screen();
  ASSERT_TRUE(waitFor("Instrumente de dezvoltare", kWait)) << screen();
  ASSERT_TRUE(waitFor("Actualizare Comenzi/utilitare", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Comenzi si utilitare", kWait)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();

  // Added: code, name, applications, one explanation line, open; then the script, saved.
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("PROBA Enter 'Comanda de proba' Enter M Enter 'prima linie' Enter Enter Enter Enter Enter"))
      << screen();
  ASSERT_TRUE(waitFor("Salv", kWait)) << screen();  // the text, in edit mode
  ASSERT_TRUE(type("'X := 1'")) << screen();
  ASSERT_TRUE(waitFor("X := 1", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(waitFor("PROBA │Comanda", kWait)) << screen();  // the rest under the pull-down still open

  // Edited in the program: the name.
  ASSERT_TRUE(barTo("Modificare", "Left")) << screen();
  if (screen().find("Cu editor intern") == std::string::npos) {
    ASSERT_TRUE(type("Enter") && waitFor("Cu editor intern", kWait)) << screen();
  }
  ASSERT_TRUE(type("Down Enter")) << screen();  // the second entry
  ASSERT_TRUE(waitFor("MODIFICARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("C-y 'Comanda modificata' C-w")) << screen();
  ASSERT_TRUE(waitGone("MODIFICARE COMANDA", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Cu editor extern")) << screen();
  ASSERT_TRUE(waitFor("Comanda modificata", kWait)) << screen();

  // Listed to the screen.
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  ASSERT_TRUE(toScreen("Lista de comenzi generale")) << screen();
  // The code's column is " Cod  " wide, a blank and up to five letters, the name right after.
  EXPECT_NE(screen().find("│ PROBAComanda modificata            M         prima linie"), std::string::npos)
      << screen();
  ASSERT_TRUE(escapeFrom("Lista de comenzi generale")) << screen();

  // Deleted: the text shown, Enter asks, "D".
  ASSERT_TRUE(choose("Stergere", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("STERGERE COMANDA", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(answer("Stergeti", "D")) << screen();
  ASSERT_TRUE(waitGone("Comanda modificata", kWait)) << screen();

  // Back to the menu, and the end.
  ASSERT_TRUE(quitFrom("Esc-revenire")) << screen();

  dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_TRUE(t.deleted());
  auto text = [&](const char* f) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(f))))); };
  EXPECT_EQ(text("COD"), "PROBA");
  EXPECT_EQ(text("NUME"), "Comanda modificata");
  EXPECT_EQ(text("APLIC"), "M");
  EXPECT_EQ(text("EXPL1"), "prima linie");
  EXPECT_TRUE(t.getLogical(size_t(t.fieldIndex("DESCH"))));
  EXPECT_EQ(t.getMemo(size_t(t.fieldIndex("CMD"))), "X := 1");
  EXPECT_EQ(t.getNumber(size_t(t.fieldIndex("NB_UPD"))), 1);
  // Added, changed and deleted, each under its entry of the log.
  dbf::Table log(dir + "/data/ZLOG.DBF", dbf::OpenOptions{true, true});
  std::string ops;
  for (log.goTop(); !log.eof(); log.skip(1))
    if (std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD03"))))) == "Comenzi/utilitare")
      ops += std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD01")))));
  EXPECT_EQ(ops, "AES");
}

// A user file on a new data directory: catalogued with its field rows and
// definitions, browsed from the main menu, a record added through its form
// and an operation run on it from the browse's F10.
TEST_F(Terminal, AUserFileBrowsedARecordAddedAndAnOperationRun) {
  const std::string data = dir + "/data/";
  contractsDirectory([&](xb::Runtime& rt) {
    using R = testsupport::Row;
    auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* fg,
                    const char* title) {
      return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip}, {"LGE", lge},  {"LGZ", lgz},
               {"FF", "X"},    {"TF", title},    {"FG", fg},   {"TG", title}, {"DESCH", "T"}};
    };
    testsupport::addRows(rt, "cmps",
                         {field("X2A", "C", "6", "0", "M", "Cod"), field("X2B", "T", "20", "0", "M", "Denumire"),
                          field("X2N", "N", "8", "2", "X", "Valoare")});
    testsupport::addRows(rt, "tfl",
                         {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
                          R{{"FIS", "X2"}, {"ORD", "3"}, {"NR", "01"}, {"DENUM", "Contract"}, {"TIPF", "VMA"}},
                          R{{"FIS", "X2"},
                            {"ORD", "1"},
                            {"NR", "01"},
                            {"DENUM", "Majorare"},
                            {"TIPF", "-"},
                            {"OPER2", "X2N := X2N + 5"}}});
  });
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The file's pop-up: its browse first, its operation, the designers.
  ASSERT_TRUE(waitFor("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(waitFor("Descriere: cimpuri")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate")) << screen();
  ASSERT_TRUE(waitFor("Adaugare")) << screen();
  send("Right Right Right Enter");
  ASSERT_TRUE(waitFor("01 Contract")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("ADAUGARE CONTRACT / Contract")) << screen();
  send("C01 Enter Intretinere C-w");
  ASSERT_TRUE(waitFor("Salvati")) << screen();
  send("D");
  ASSERT_TRUE(waitFor("Intretinere")) << screen();
  // F10: the operations on the record; the one chosen raises its value.
  send("F10");
  ASSERT_TRUE(waitFor("01 Majorare")) << screen();
  send("Enter");
  ASSERT_TRUE(waitFor("5.00")) << screen();
  ASSERT_TRUE(escapeFrom("Intretinere")) << screen();
  ASSERT_TRUE(waitFor("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(escapeFrom("Operatia : 01 Majorare")) << screen();
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(data + "X2.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_EQ(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("SX2B"))))), "Intretinere");
  EXPECT_DOUBLE_EQ(t.getNumber(size_t(t.fieldIndex("SX2N"))), 5);
  EXPECT_EQ(int(t.getNumber(size_t(t.fieldIndex("NB_UPD")))), 2);
}

// The road of the user files' operations: an operation defined in the
// designer with a formula and an export, run over the file, the file listed
// through its list and exported delimited beside its external table.
TEST_F(Terminal, AUserFileOperationDefinedRunListedAndExported) {
  const std::string data = dir + "/data/";
  contractsDirectory(
      [&](xb::Runtime& rt) {
        using R = testsupport::Row;
        auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* title) {
          return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip},  {"LGE", lge}, {"LGZ", lgz},   {"FF", "X"},
                   {"TF", title},  {"FG", "M"},      {"TG", title}, {"LL", "X"},  {"TL1", title}, {"DESCH", "T"}};
        };
        testsupport::addRows(rt, "cmps",
                             {field("X2A", "C", "6", "0", "Cod"), field("X2B", "T", "20", "0", "Denumire"),
                              field("X2N", "N", "8", "2", "Valoare")});
        testsupport::addRows(
            rt, "tfl",
            {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
             R{{"FIS", "X2"}, {"ORD", "5"}, {"NR", "01"}, {"DENUM", "Lista contracte"}, {"TIPL", "L"}}});
        testsupport::addRows(rt, "x2",
                             {R{{"SX2A", "C01"}, {"SX2B", "Intretinere"}, {"SX2N", "10"}},
                              R{{"SX2A", "C02"}, {"SX2B", "Curatenie"}, {"SX2N", "2.5"}}});
      },
      {{.alias = "x2x",
        .name = "X2X",
        .path = "",
        .userName = "Export contracte",
        .open = "",
        .fields = {dbf::charField("X", 1)},
        .indexes = {}}});
  // The definitions are writable only in troubleshooting mode.
  start("data $");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The designer from the file's pop-up: Adaugare / OPERATIE.
  ASSERT_TRUE(waitFor("operatii/ferestre/liste")) << screen();
  send("End Enter");
  ASSERT_TRUE(waitFor("Operatii, ferestre si liste / Contracte")) << screen();
  ASSERT_TRUE(barTo("Adaugare") && type("Enter")) << screen();
  ASSERT_TRUE(waitFor("OPERATIE")) << screen();
  send("Down Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE TIP OPERATIE")) << screen();
  // Number and name, then the per-record formula, the one after the file and the letters.
  ASSERT_TRUE(type("-l 02")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l Dublare")) << screen();
  // Without a condition field its value is not entered.
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("X2N := X2N * 2"))) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("OPEXPORT(NIL, NIL, 'DEL', NIL, 1)"))) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l F-")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Dublare")) << screen();
  ASSERT_TRUE(choose("Esc-revenire", "")) << screen();
  ASSERT_TRUE(waitGone("Operatii, ferestre si liste")) << screen();
  // The operation from the pop-up, over the whole file without a question.
  ASSERT_TRUE(waitFor("Operatia : 02 Dublare")) << screen();
  send("Home Down Enter");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  waitUntil([&] { return access((data + "X2X.TXT").c_str(), F_OK) == 0; }, 5);
  // The browse: the doubled values, listed to the screen through the list.
  ASSERT_TRUE(waitFor("Operatia : 02 Dublare")) << screen();
  send("Home Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate")) << screen();
  ASSERT_TRUE(waitFor("20.00")) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "Lista contracte")) << screen();
  const std::string listed = listedToScreen("Curatenie");
  EXPECT_NE(listed.find("Lista contracte"), std::string::npos) << listed;
  EXPECT_NE(listed.find("5.00"), std::string::npos) << listed;
  ASSERT_TRUE(escapeFrom("Contracte / Toate")) << screen();
  ASSERT_TRUE(escapeFrom("Operatia : 02 Dublare")) << screen();
  ASSERT_TRUE(quit()) << screen();
  std::ifstream in(data + "X2X.TXT", std::ios::binary);
  std::stringstream exported;
  exported << in.rdbuf();
  EXPECT_EQ(exported.str(), "\"C01\",\"Intretinere\",20.00\r\n\"C02\",\"Curatenie\",5.00\r\n\x1a");
}

// The user files' editors in troubleshooting mode: a field's formula added
// from its form through Tab and Alt A, a list printed from a browse whose
// column filter shows two of three records, a list heading of two pieces.
TEST_F(Terminal, AUserFileFormulaAFilteredListAndAHeadingOfPieces) {
  const std::string data = dir + "/data/";
  contractsDirectory([&](xb::Runtime& rt) {
    using R = testsupport::Row;
    auto field = [](const char* comp, const char* tip, const char* lge, const char* lgz, const char* title) {
      return R{{"COMP", comp}, {"DENUM", title}, {"TIP", tip},  {"LGE", lge}, {"LGZ", lgz},   {"FF", "X"},
               {"TF", title},  {"FG", "M"},      {"TG", title}, {"LL", "X"},  {"TL1", title}, {"DESCH", "T"}};
    };
    testsupport::addRows(rt, "cmps",
                         {field("X2A", "C", "6", "0", "Cod"), field("X2B", "T", "20", "0", "Denumire"),
                          field("X2N", "N", "8", "2", "Valoare")});
    testsupport::addRows(rt, "tfl",
                         {R{{"FIS", "X2"}, {"ORD", "2"}, {"NR", "01"}, {"DENUM", "Toate"}},
                          R{{"FIS", "X2"}, {"ORD", "5"}, {"NR", "01"}, {"DENUM", "Lista contracte"}, {"TIPL", "L"}}});
    testsupport::addRows(rt, "x2",
                         {R{{"SX2A", "C01"}, {"SX2B", "Intretinere"}, {"SX2N", "10"}},
                          R{{"SX2A", "C02"}, {"SX2B", "Curatenie"}, {"SX2N", "2.5"}},
                          R{{"SX2A", "D01"}, {"SX2B", "Paza"}, {"SX2N", "7"}}});
  });
  start("data $");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  keys("Left");
  ASSERT_TRUE(waitFor("Contracte")) << screen();
  keys("End Enter");
  // The field editor: the code field's form, Tab to its formulas, Alt A adds one.
  ASSERT_TRUE(waitFor("Descriere: cimpuri")) << screen();
  send("End Up Enter");
  ASSERT_TRUE(waitFor("Cimpuri / Contracte", kWait)) << screen();
  ASSERT_TRUE(pullDown("Modific.", "Atasare cimp", 0)) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE CIMP / Contracte", kWait)) << screen();
  ASSERT_TRUE(waitFor("Formula calcul", kWait)) << screen();
  ASSERT_TRUE(type("Tab")) << screen();
  ASSERT_TRUE(type("M-a")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE FORMULA", kWait)) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("'C99'"))) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("'C99'", kWait)) << screen();
  for (int i = 0; i < 5 && screen().find("Descriere: cimpuri") == std::string::npos; ++i)
    if (type("Escape")) waitFor("Descriere: cimpuri", 3);
  ASSERT_TRUE(waitFor("Descriere: cimpuri", kWait)) << screen();
  // The browse filtered on its code column, listed: only the two records it shows.
  send("Home Enter");
  ASSERT_TRUE(waitFor("Contracte / Toate", kWait)) << screen();
  ASSERT_TRUE(waitFor("Paza", kWait)) << screen();
  ASSERT_TRUE(type("-l C")) << screen();
  ASSERT_TRUE(waitGone("Paza", kWait)) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "Lista contracte")) << screen();
  const std::string listed = listedToScreen("Curatenie");
  EXPECT_NE(listed.find("Intretinere"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("Paza"), std::string::npos) << listed;
  ASSERT_TRUE(escapeFrom("Contracte / Toate")) << screen();
  // The designer: a list whose heading is two expressions.
  ASSERT_TRUE(waitFor("operatii/ferestre/liste", kWait)) << screen();
  send("End Enter");
  ASSERT_TRUE(waitFor("Operatii, ferestre si liste / Contracte", kWait)) << screen();
  ASSERT_TRUE(barTo("Adaugare") && type("Enter")) << screen();
  ASSERT_TRUE(waitFor("LISTA", kWait)) << screen();
  send("Down Down Down Down Down Enter");
  ASSERT_TRUE(waitFor("ADAUGARE TIP LISTA", kWait)) << screen();
  ASSERT_TRUE(type("-l 02")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("Lista doi"))) << screen();
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l " + testsupport::shellQuoted("'A';'B'"))) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("-l L")) << screen();
  // The first page break (after the kind, density, condition field, filter and group) takes D or N.
  ASSERT_TRUE(waitFor("Salt pagina dupa grupa ? [D,N]: N", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("-l X")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("Valoare eronata !  Introduceti: D sau N", kWait)) << screen();
  ASSERT_TRUE(type("-l D")) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Lista doi", kWait)) << screen();
  ASSERT_TRUE(choose("Esc-revenire", "")) << screen();
  ASSERT_TRUE(waitGone("Operatii, ferestre si liste", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("operatii/ferestre/liste")) << screen();
  ASSERT_TRUE(quit()) << screen();
  {
    dbf::Table t(data + "CMPF.DBF", dbf::OpenOptions{true, true});
    std::string rows;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) rows += std::string(xb::rtrim(t.getString(0))) + "=" + std::string(xb::rtrim(t.getString(3))) + " ";
    EXPECT_EQ(rows, "X2A='C99' ");
  }
  dbf::Table t(data + "TFL.DBF", dbf::OpenOptions{true, true});
  std::string heading;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (!t.deleted() && t.getString(size_t(t.fieldIndex("ORD"))) == "5" && t.getString(size_t(t.fieldIndex("NR"))) == "02")
      heading = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("OPER1"))))) +
                (t.getLogical(size_t(t.fieldIndex("FF1"))) ? " D" : " N");
  EXPECT_EQ(heading, "'A';'B' D");
}

namespace {

// Rows appended to tables of the data directory through the program's own
// catalogue, so that their indexes follow.
void seed(const std::string& data, const std::string& alias,
          const std::vector<std::vector<std::pair<std::string, std::string>>>& rows) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  testsupport::addRows(rt, alias, rows);
}

// A field of the records of a catalogued table whose key field holds `key`,
// changed through the program's catalogue so that its indexes follow.
void amend(const std::string& data, const std::string& alias, const std::string& keyField, const std::string& key,
           const std::string& field, const std::string& value) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value())) << alias;
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  ASSERT_TRUE(t.lockTable()) << alias;
  for (t.goTop(); !t.eof(); t.skip(1))
    if (xb::alltrim(t.getString(size_t(t.fieldIndex(keyField)))) == key)
      t.putString(size_t(t.fieldIndex(field)), value);
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

// The line of a text that holds `part` ("" when none does).
std::string lineWith(const std::string& text, const std::string& part) {
  const size_t at = text.find(part);
  if (at == std::string::npos) return "";
  const size_t from = text.rfind('\n', at);
  const size_t begin = from == std::string::npos ? 0 : from + 1;
  return text.substr(begin, text.find('\n', at) - begin);
}

// Today's date by a strftime format.
std::string today(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm day{};
  localtime_r(&now, &day);
  char text[16];
  std::strftime(text, sizeof text, format, &day);
  return text;
}

}  // namespace

// The installation's settings the output documents need: the invoices'
// journals and type (its formulas sum the totals and make the invoice one
// to collect and one of the sales journal), a client firm in a locality,
// the due-date constant, a lei cash journal with its types, the numbering
// command, the holiday calendar with plain numbering, and the company's VAT
// periods (a user file of the installation).
void seedOutputs(const std::string& data) {
  seed(data, "tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}},
                      {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}}});
  const std::string summing =
      "#INCEPUT\r\n    # XF_CODLISTA := 'F1'\r\n#RIND\r\n    # XF_PUCONT := XF_PUCONTL\r\n"
      "    # XF_VCIST := ROUND(XF_CANTIT * XF_PUCONTL, 2)\r\n    # XF_TOTLIV := XF_TOTLIV + XF_VLIV\r\n"
      "    # XF_TOTVINZ := XF_TOTVINZ + XF_VVINZ\r\n    # XF_TOTTVA := XF_TOTTVA + XF_VTVA\r\n"
      "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV + XF_VTVA\r\n"
      "    # XF_TOTCONT := XF_TOTCONT + ROUND(XF_CANTIT * XF_PUCONT, 2)\r\n";
  seed(data, "tdoc",
       {{{"NRJUR", "MVF"}, {"COD", "FAC"}, {"MODEL", "A"}, {"DENUM", "Factura"}, {"DESCH", "T"}, {"DEST", "F"},
         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "T"},
                                        {frame::subMemoName("VALIDARE"), summing}})}}});
  seed(data, "tari", {{{"COD", "RO"}, {"DENUM", "Romania"}}});
  seed(data, "jud", {{{"COD", "B"}, {"DENUM", "Bucuresti"}}});
  seed(data, "loc", {{{"DENUM", "Bucuresti"}, {"TARA", "RO"}, {"JUD", "B"}}});
  seed(data, "firm", {{{"COD", "0000002"}, {"DENUM", "Client SRL"}, {"INITIALE", "Client SRL"},
                       {"LOCALITATE", "Bucuresti"}, {"COD1", "0"}}});
  seed(data, "cf", {{{"COD", "SCADENTA-C"}, {"TIP", "C"}, {"VALOARE", "15"}}});
  // The partner types a receipt or payment may name.
  seed(data, "dict", {{{"RUB", "Tip partener"}, {"TERM", "F"}, {"LUNG", "1"}, {"UPPER", "T"}, {"DEN", "Firma"}},
                      {{"RUB", "Tip partener"}, {"TERM", "P"}, {"LUNG", "1"}, {"UPPER", "T"}, {"DEN", "Persoana"}}});
  // A lei cash journal with its receipt and payment types.
  seed(data, "tjur", {{{"NRJUR", "MI"}, {"DENUM", "Incasari si plati"}, {"APLIC", "M"}},
                      {{"NRJUR", "MIC"}, {"DENUM", "Casa"}, {"APLIC", "M"}},
                      {{"NRJUR", "MIC1"}, {"DENUM", "Casa lei"}, {"APLIC", "M"}, {"CONT", "5311"}}});
  for (auto [code, name, flags] : {std::tuple{"CHI", "Chitanta", "I"}, {"DPL", "Dispozitie de plata", ""}})
    seed(data, "tdoc", {{{"NRJUR", "MIC1"}, {"COD", code}, {"MODEL", "A"}, {"DENUM", name}, {"DESCH", "T"},
                         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), flags},
                                                        {frame::subMemoName("VALIDARE"), "#INCEPUT\r\n"}})}}});
  seed(data, "gcmd", {{{"COD", "NRD_MV"}, {"DESCH", "T"},
                       {"CMD", "#NRD_MVFR1\r\n#SFIRSIT_\r\n#NRD_MVFR2\r\n#SFIRSIT_\r\n#NRD_MVI\r\n#SFIRSIT_\r\n"}}});
  {
    dbf::Table stare(data + "/STARE.DBF", dbf::OpenOptions{false, false});
    stare.goTop();
    stare.putMemo(size_t(stare.fieldIndex("DESCR")),
                  frame::buildSubMemo({{frame::subMemoName("S_PARAM"),
                                        "[CALENDAR]\r\nZILE_SARB := {'01.01', '12.25'}\r\nZILE_NELUC := {6, 7}\r\n"
                                        "[IESIRI]\r\nVAL_NRDOC := NIL\r\n"}}));
  }
  dbf::Table cat(data + "/FILES.DBF", dbf::OpenOptions{false, false});
  cat.appendBlank();
  cat.putString(size_t(cat.fieldIndex("ALIAS")), "l_");
  cat.putString(size_t(cat.fieldIndex("NAME")), "L_");
  cat.putString(size_t(cat.fieldIndex("USER")), "Perioade TVA");
  cat.close();
  dbf::Table::create(data + "/L_.DBF", {dbf::charField("SL_00", 7), dbf::dateField("SL_08"),
                                        dbf::dateField("SL_081"), dbf::charField("SL_000", 1),
                                        dbf::charField("SL_000I", 3)});
  dbf::Table periods(data + "/L_.DBF", dbf::OpenOptions{false, false});
  periods.appendBlank();
  periods.putDate(1, "20130101");
  periods.putDate(2, "20301231");
  periods.putString(3, "L");
  periods.putString(4, "N");
}

// What the road's documents stand on: the output documents' settings, the
// receipts' journal and type (its formulas price the lots), the supplier,
// the location with its account and the two articles.
void seedRoad(const std::string& data) {
  seedOutputs(data);
  seed(data, "tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}}});
  const std::string pricing = "#INCEPUT\r\n    # XR_CODLISTA := 'F'\r\n#RIND\r\n    # XR_PUCONT := XR_PUINR\r\n"
                              "    # XR_PULIVCAT := ROUND(XR_PUINR * 1.2, 2)\r\n";
  seed(data, "tdoc",
       {{{"NRJUR", "MR"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Nota de receptie"}, {"DESCH", "T"},
         {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "C"},
                                        {frame::subMemoName("VALIDARE"), pricing}})}}});
  // A firm without a fiscal code ("0"): its check has nothing to warn of.
  seed(data, "firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}, {"COD1", "0"}}});
  seed(data, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
  seed(data, "cnts", {{{"GEST", "G1"}, {"CONT", "371"}}});
  seed(data, "nomm", {{{"COD", "A1"}, {"DENUM", "Ciment"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}},
                      {{"COD", "A2"}, {"DENUM", "Var"}, {"UM", "KG"}, {"TVA", "19"}, {"GRUPA", "G"}}});
}

// The road of the documents on a new data directory: a journal, its
// document type and the catalogues; a receipt with two lots entered from
// the menu, validated on leaving it and its lines seen priced; then an
// invoice drawn from the receipt's first lot, validated with its totals,
// and the lot's stock seen fallen by what was sold; then the invoice
// collected in a lei cash journal, the receipt validated on saving, its
// sheet closed and printed to the screen as its register page.
// The road's first stretch on a new data directory: a receipt with two lots, an invoice drawn
// from one of them, its collection in a lei cash journal, the sheet closed and printed as its
// register page; the program ends at the menu. The stretches after it start the program again.
// From a receipt's first lot form: each lot typed and saved, the lines
// window left, the receipt validated from the pull-down.
void Terminal::receiptLotsValidated(const std::vector<std::string>& lots) {
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE INTRARE/STOC", kWait)) << screen();
  for (const std::string& lot : lots) ASSERT_TRUE(type(lot)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Pret livrare", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
}

// From an invoice's first line form: the article, its remarks passed over,
// its lot chosen from the list (showing its stock), the quantity's keys;
// the lines window left and the invoice validated up to its totals form.
void Terminal::invoiceLineToTotals(const std::string& article, const std::string& stock,
                                   const std::string& quantity) {
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE IESIRE", kWait)) << screen();
  ASSERT_TRUE(type(article + " Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(waitFor("Loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Stoc:" + stock, kWait)) << screen();
  ASSERT_TRUE(type(quantity)) << screen();
  ASSERT_TRUE(waitFor("Numar rind:   2", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Cod articol", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Total livrare:", kWait)) << screen();
}

// The lei cash journal from the menu, opened on its opening balance, which
// is added as offered.
void Terminal::leiCashWithItsOpening() {
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE SOLD / Casa lei", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE SOLD", kWait)) << screen();
}

// A partner sheets' window from its menu, filled by the typical lei
// extraction of the work month by name.
void Terminal::typicalLeiSheets(const std::string& menu, const std::string& item, const std::string& window) {
  ASSERT_TRUE(pullDown(menu, item, 2)) << screen();
  ASSERT_TRUE(waitFor(window + " [", kWait)) << screen();
  ASSERT_TRUE(pullDown("Extragere", "Extrageri tipice pentru:", 4)) << screen();
  ASSERT_TRUE(waitFor("Nivelul 1.: E  E-pe denumire", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("│TSUME│", kWait)) << screen();
}

void Terminal::roadToCollection() {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:", kWait)) << screen();
  // Number, model and date as offered; the location, the supplier, its document, the total and its VAT.
  ASSERT_TRUE(type("Enter Enter Enter G1 Enter Enter")) << screen();
  // A field filled still waits for its Enter here (the program confirms).
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter 123 Enter Enter 238 Enter 38 Enter")) << screen();
  // The first lot's form opens by itself, then the next one's.
  ASSERT_NO_FATAL_FAILURE(receiptLotsValidated({"A1 Enter 5 Enter 10 Enter C-w", "A2 Enter 3 Enter 20 Enter C-w"}));
  ASSERT_TRUE(waitGone("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE RECEPTIE", kWait)) << screen();
  ASSERT_TRUE(waitFor("12.00", kWait)) << screen();
  const std::string view = screen();
  EXPECT_NE(view.find("24.00"), std::string::npos) << view;
  send("Escape");
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  {
    dbf::Table t(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
    t.goTop();
    EXPECT_EQ(std::string(t.getString(size_t(t.fieldIndex("STARE")))), "V  ");
  }

  // The invoice: its type from the list of the output journals' types, the
  // number typed (no series), the date offered and the client.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  EXPECT_EQ(screen().find("NIR"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  // The header form stands untitled at the top of the screen.
  ASSERT_TRUE(waitFor("Nr.regim sp.:", kWait)) << screen();
  EXPECT_EQ(screen().find("FACTURA/DOC.IESIRE"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(type("Enter Enter")) << screen();
  ASSERT_TRUE(type("0000002 Enter")) << screen();
  // The saved header opens its first line: the article, its remarks, then
  // the lot list on the empty location, where the receipt's lot stands.
  // The totals the formulas summed, confirmed field by field.
  ASSERT_NO_FATAL_FAILURE(invoiceLineToTotals("A1", "        5.000", "Enter 2 Enter"));
  const std::string totals = screen();
  EXPECT_NE(totals.find("Total livrare:                   20.00"), std::string::npos) << totals;
  EXPECT_NE(totals.find("Total TVA:                        3.80"), std::string::npos) << totals;
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  // The browse shows the new invoice validated, with all of it to collect.
  ASSERT_TRUE(waitFor("000001", kWait)) << screen();
  ASSERT_TRUE(waitFor("23.80│       23.80│    │V", kWait)) << screen();
  // The update's progress line is gone with it.
  EXPECT_TRUE(waitGone("Se actualizeaza", kWait)) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("Nr.regim sp.:", kWait)) << screen();
  ASSERT_TRUE(type("M-v")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_TRUE(waitFor("Stoc:        3.000", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitGone("Nr.regim sp.:", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  {
    dbf::Table lots(data + "/LOTM.DBF", dbf::OpenOptions{true, true});
    lots.goTop();
    EXPECT_EQ(lots.getNumber(size_t(lots.fieldIndex("IESIRI"))), 2);
  }

  // The collection in cash: the lei journal opens on its opening balance,
  // then the receipt of the invoice, validated on saving; the sheet closed.
  ASSERT_NO_FATAL_FAILURE(leiCashWithItsOpening());
  ASSERT_TRUE(waitFor("SOLD │", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  // Sheet, date and model as offered; the receipt's number, no date; the invoice.
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("1 Enter Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(waitFor("CLIENT SRL", kWait)) << screen();
  // What is due on the invoice, offered as the amount collected.
  EXPECT_TRUE(waitFor("DE INCASAT:           0.00x 0.000000 =       23.80", kWait)) << screen();
  EXPECT_TRUE(waitFor("INCASAT:              0.00x 0.000000 =       23.80", kWait)) << screen();
  // The remarks and the partner come with the invoice and are passed over;
  // the second remark, the account the invoice lacks, the amount.
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("4111 Enter")) << screen();
  ASSERT_TRUE(type("23.80 Enter")) << screen();
  ASSERT_TRUE(waitFor("Validare", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("23.80│CHI  │A│1", kWait)) << screen();
  ASSERT_TRUE(waitFor("│V  │", kWait)) << screen();
  EXPECT_TRUE(waitGone("Se actualizeaza", kWait)) << screen();
  // The sheet of the receipt (the date's year and its first number) closed:
  // its balance record carries what was collected.
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  char sheet[8];
  std::snprintf(sheet, sizeof sheet, "%02d0001", today.tm_year % 100);
  ASSERT_TRUE(choose("Inchidere", "")) << screen();
  ASSERT_TRUE(waitFor("Inchidere FILA", kWait)) << screen();
  {
    // The sheet form's frame: rows 8 to 14, its left side on column 24.
    const std::vector<std::string> rows = lines();
    size_t row = 0;
    while (row < rows.size() && rows[row].find("Inchidere FILA") == std::string::npos) ++row;
    ASSERT_LT(row, rows.size());
    EXPECT_EQ(row, 9u) << screen();
    const std::string before = rows[row].substr(0, rows[row].find("Inchidere FILA"));
    size_t column = 0, side = std::string::npos;
    for (size_t i = 0; i < before.size(); ++i) {
      if ((static_cast<unsigned char>(before[i]) & 0xC0) == 0x80) continue;
      if (before.compare(i, 3, "\u2502") == 0) side = column;  // the nearest side before the title
      ++column;
    }
    EXPECT_EQ(side, 24u) << screen();
  }
  ASSERT_TRUE(type(std::string(sheet) + " Enter")) << screen();
  ASSERT_TRUE(waitGone("Inchidere FILA", kWait)) << screen();
  auto balanceShown = [&] {
    for (const std::string& row : lines())
      if (row.find(sheet) != std::string::npos && row.find("SOLD") != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(waitUntil(balanceShown, 10)) << screen();
  // The closed sheet printed as its register page, to the screen.
  ASSERT_TRUE(barTo("Listare")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Fila tip registru", kWait)) << screen();
  // The pull-down's moves pass over its separator line.
  ASSERT_TRUE(type("Down Down Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Fila: ", kWait)) << screen();
  ASSERT_TRUE(type(std::string(sheet) + " Enter")) << screen();
  const std::string page = listedToScreen("RULAJ FILA:");
  ASSERT_FALSE(page.empty()) << screen();
  EXPECT_NE(page.find("RULAJ FILA: " + std::string(sheet)), std::string::npos) << page;
  EXPECT_NE(page.find("SOLD  FILA: " + std::string(sheet)), std::string::npos) << page;
  EXPECT_NE(page.find("CHI  1"), std::string::npos) << page;
  // Back from the print to the journal's window, then to the menu.
  for (int i = 0; i < 3 && screen().find("Incasari si plati / Casa lei") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Incasari si plati / Casa lei", 5);
  ASSERT_TRUE(quit()) << screen();
  {
    dbf::Table inc(data + "/INC.DBF", dbf::OpenOptions{true, true});
    std::string rows;
    for (inc.goTop(); !inc.eof(); inc.skip(1))
      rows += std::string(xb::rtrim(inc.getString(size_t(inc.fieldIndex("NRFILA"))))) + ":" +
              std::string(inc.getString(size_t(inc.fieldIndex("TIPIP")))) + ":" +
              std::string(xb::alltrim(inc.getString(size_t(inc.fieldIndex("STARE"))))) + ":" +
              std::to_string(inc.getNumber(size_t(inc.fieldIndex("SUMA")))).substr(0, 5) + " ";
    const std::string first = std::string(sheet).substr(0, 2) + "0000";
    EXPECT_EQ(rows, first + ":S::0.000 " + sheet + ":I:V:23.80 " + sheet + ":S::23.80 ") << rows;
  }
  dbf::Table fac(data + "/FAC.DBF", dbf::OpenOptions{true, true});
  fac.goTop();
  EXPECT_EQ(fac.getNumber(size_t(fac.fieldIndex("VALPLA"))), 23.80);
}

namespace {

// A column of a package file: the package record's name, what the export
// writes (an expression over the sender's tables), its width and kind
// ('C' text, 'D' date, 'N' number with `decimals`).
struct PacColumn {
  const char* name;
  const char* source;
  int width;
  char kind;
  int decimals = 0;
};

// The statement of an export section that appends a row of the columns to T.
std::string packageRow(const std::vector<PacColumn>& columns) {
  std::string row = "T := T";
  for (const PacColumn& c : columns) {
    const std::string expr = c.source;
    row += " + ;\r\n";
    if (c.kind == 'C') row += "PADR(" + expr + ", " + std::to_string(c.width) + ")";
    if (c.kind == 'D') row += "DTOS(" + expr + ")";
    if (c.kind == 'N') row += "STR(" + expr + ", " + std::to_string(c.width) + ", " + std::to_string(c.decimals) + ")";
  }
  return row + " + CHR(13) + CHR(10)\r\n";
}

// The statements of an import section that read line I of the file into the record.
std::string packageRead(const std::vector<PacColumn>& columns) {
  std::string out = "L := MEMOLINE(T, 254, I)\r\n";
  int at = 1;
  for (const PacColumn& c : columns) {
    const std::string cut = "SUBSTR(L, " + std::to_string(at) + ", " + std::to_string(c.width) + ")";
    const std::string value = c.kind == 'D' ? "STOD(" + cut + ")" : c.kind == 'N' ? "VAL(" + cut + ")" : cut;
    out += "PAC_WRITEFLD('" + std::string(c.name) + "', " + value + ")\r\n";
    at += c.width;
  }
  return out;
}

// Where a column starts on a line (1 the first).
int packagePosition(const std::vector<PacColumn>& columns, const std::string& name) {
  int at = 1;
  for (const PacColumn& c : columns) {
    if (name == c.name) return at;
    at += c.width;
  }
  return 0;
}

// An export of documents with lines: `head` the documents' table, `lines`
// its lines' table sought by `key`; one row a line, the whole into `file`.
// Without lines each document is one row, exported when `wanted` holds.
std::string packageExport(const std::string& file, const std::string& head, const std::string& lines,
                          const std::string& key, const std::string& wanted, const std::vector<PacColumn>& columns) {
  std::string s = "#PAC_DECL\r\nT := ''\r\n#SFIRSIT_\r\n"
                  "#PAC_INCEPUT\r\n" + head + "->(DBGOTOP()); PAC_WRITEFLD('PAC_SFR', " + head + "->(EOF()))\r\n#SFIRSIT_\r\n";
  if (lines.empty()) {
    s += "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PAC_WRITEFLD('DOC_EXPORT', " + wanted + ")\r\n#SFIRSIT_\r\n"
         "#DOC_RIND\r\n" + packageRow(columns) + "#SFIRSIT_\r\n"
         "#DOC_URM\r\n" + head + "->(DBSKIP()); PAC_WRITEFLD('DOC_SFR', .T.); PAC_WRITEFLD('PAC_SFR', " + head +
         "->(EOF()))\r\n#SFIRSIT_\r\n";
  } else {
    s += "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PAC_WRITEFLD('DOC_EXPORT', " + lines + "->(DBSEEK(" + key +
         ")))\r\n#SFIRSIT_\r\n"
         "#DOC_RIND\r\n" + packageRow(columns) + "#SFIRSIT_\r\n"
         "#DOC_URM\r\n" + lines + "->(DBSKIP())\r\n"
         "PAC_WRITEFLD('DOC_SFR', " + lines + "->(EOF()) .OR. " + lines + "->(" + key + ") != " + key +
         " .OR. !PAC_READFLD('DOC_EXPORT'))\r\n"
         "IIF(PAC_READFLD('DOC_SFR'), " + head + "->(DBSKIP()), NIL); PAC_WRITEFLD('PAC_SFR', " + head +
         "->(EOF()))\r\n#SFIRSIT_\r\n";
  }
  return s + "#PAC_SFIRSIT\r\nMEMOWRIT('" + file + "', T, .F.)\r\n#SFIRSIT_\r\n";
}

// The import of such a file, one journal transaction for the package: a
// document is the lines that share the column `document` (none: each line
// is a row of its own); `done` runs after each document.
std::string packageImport(const std::string& file, const std::vector<PacColumn>& columns, const std::string& document,
                          const std::string& done) {
  std::string s = "#PAC_DECL\r\nT := MEMOREAD('" + file + "')\r\nN := MLCOUNT(T, 254)\r\nI := 1\r\nL := ''\r\n#SFIRSIT_\r\n"
                  "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', 'P'); PAC_WRITEFLD('PAC_SFR', N < 1)\r\n#SFIRSIT_\r\n";
  if (document.empty())
    return s + "#PAC_RIND\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
           "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > N)\r\n#SFIRSIT_\r\n";
  const PacColumn* key = nullptr;
  for (const PacColumn& c : columns)
    if (document == c.name) key = &c;
  const std::string cut = "SUBSTR(%, " + std::to_string(packagePosition(columns, document)) + ", " +
                          std::to_string(key ? key->width : 0) + ")";
  auto of = [&](const std::string& line) {
    std::string c = cut;
    return c.replace(c.find('%'), 1, line);
  };
  return s + "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.)\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
         "#DOC_RIND\r\n" + packageRead(columns) + "#SFIRSIT_\r\n" +
         "#DOC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > N)\r\n"
         "PAC_WRITEFLD('DOC_SFR', IIF(I > N, .T., " + of("MEMOLINE(T, 254, I)") + " != " + of("L") + "))\r\n#SFIRSIT_\r\n" +
         (done.empty() ? "" : "#DOC_SFIRSIT\r\n" + done + "\r\n#SFIRSIT_\r\n");
}

const std::vector<PacColumn> kReceiptColumns = {
    {"JRN_COD", "tran->NRJUR", 5, 'C'},        {"JRN_NR", "tran->NRTRAN", 6, 'C'},
    {"JRNDATA", "tran->DATAINT", 8, 'D'},      {"DOC_TIP", "tran->TIPDCM", 5, 'C'},
    {"DOC_MODEL", "tran->MODEL", 1, 'C'},      {"DOC_NR", "tran->NRDOC", 20, 'C'},
    {"DOC_DATA", "tran->DATADOC", 8, 'D'},     {"DOC_DSCAD", "tran->FDSCAD", 8, 'D'},
    {"PART_TIP", "tran->TIPFURN", 1, 'C'},     {"PART_COD", "tran->FURNIZOR", 7, 'C'},
    {"DOC_VAL", "tran->VAL", 12, 'N', 2},      {"DOC_VALTVA", "tran->TVA", 12, 'N', 2},
    {"GEST", "lotm->GEST", 4, 'C'},            {"CODMAT", "lotm->CODMAT", 15, 'C'},
    {"CANT", "lotm->STOCI", 12, 'N', 3},       {"PUACH", "lotm->PACH", 12, 'N', 2},
    {"PULIV", "lotm->PLIV", 12, 'N', 2},       {"PUVIN", "lotm->PVIN", 12, 'N', 2}};

const std::vector<PacColumn> kInvoiceColumns = {
    {"JRN_COD", "fac->NRJUR", 5, 'C'},         {"DOC_TIP", "fac->TIP", 5, 'C'},
    {"DOC_NR", "fac->NRFAC", 6, 'C'},          {"DOC_NRRS", "fac->NRRS", 15, 'C'},
    {"DOC_MODEL", "fac->MODEL", 1, 'C'},       {"DOC_DATA", "fac->DATAFAC", 8, 'D'},
    {"DOC_DSCAD", "fac->DSCAD", 8, 'D'},       {"PART_TIP", "fac->TIPBENEF", 1, 'C'},
    {"PART_COD", "fac->CODBENEF", 7, 'C'},     {"DOC_MONEDA", "fac->MONEDA", 3, 'C'},
    {"DOC_CURSSCH", "fac->CURS", 12, 'N', 6},  {"DOC_VAL", "fac->VALINC", 12, 'N', 2},
    {"DOC_VALTVA", "fac->VALICM", 12, 'N', 2}, {"GEST", "facr->GEST", 4, 'C'},
    {"CODMAT", "facr->CODMAT", 15, 'C'},       {"DESCR", "facr->DESCR", 40, 'C'},
    {"CANT", "facr->CANT", 12, 'N', 3},        {"PULIV", "facr->PULIV", 12, 'N', 2},
    {"PUVIN", "facr->PUVIN", 12, 'N', 2}};

const std::vector<PacColumn> kCashColumns = {
    {"JRN_COD", "inc->NRJUR", 5, 'C'},           {"JRN_NR", "inc->NRFILA", 6, 'C'},
    {"JRNDATA", "inc->DATA", 8, 'D'},            {"DOC_TIP", "inc->TIPDOC", 5, 'C'},
    {"DOC_MODEL", "inc->MODEL", 1, 'C'},         {"DOC_NR", "inc->NRDOC", 20, 'C'},
    {"DOC_DATA", "inc->DATADOC", 8, 'D'},        {"TIPFACT", "inc->TIPFACT", 1, 'C'},
    {"NRFAC", "inc->NRFAC", 6, 'C'},             {"DOC_OBS1FAC", "inc->OBS1FAC", 40, 'C'},
    {"DOC_OBS2FAC", "inc->OBS2FAC", 40, 'C'},    {"PART_TIP", "inc->TIPPART", 1, 'C'},
    {"PART_COD", "inc->PARTENER", 7, 'C'},       {"DOC_VAL", "inc->SUMA", 12, 'N', 2},
    {"DOC_MONEDA", "inc->MONEDA", 3, 'C'},       {"DOC_VALV", "inc->SUMAVAL", 12, 'N', 2}};

// A table's rows, deleted ones left out, as the fields given joined by "|"
// (a number with its decimals, a blank one read as 0).
std::vector<std::string> tableRows(const std::string& file, const std::vector<const char*>& fields) {
  std::vector<std::string> out;
  dbf::Table t(file, dbf::OpenOptions{true, true});
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    std::string line;
    for (const char* f : fields) {
      const size_t i = size_t(t.fieldIndex(f));
      const dbf::FieldDesc& d = t.field(i);
      line += d.type == dbf::FieldType::Numeric
                  ? std::string(xb::alltrim(dbf::formatNumber(t.getNumber(i), d.length, d.decimals)))
                  : std::string(xb::alltrim(t.getString(i)));
      line += "|";
    }
    out.push_back(line);
  }
  return out;
}

// Sections added to (or replacing those of) the memo of a document type of
// the data directory.
void addToType(const std::string& data, const std::string& journal, const std::string& code,
               const std::vector<frame::SubMemoEntry>& entries) {
  xb::Runtime rt;
  dbf::Table t(data + "/TDOC.DBF", dbf::OpenOptions{false, false});
  const size_t descr = size_t(t.fieldIndex("DESCR"));
  int found = 0;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (xb::alltrim(t.getString(size_t(t.fieldIndex("NRJUR")))) != journal ||
        xb::alltrim(t.getString(size_t(t.fieldIndex("COD")))) != code)
      continue;
    std::string memo = t.getMemo(descr);
    for (const frame::SubMemoEntry& e : entries) ASSERT_TRUE(frame::putSubMemo(rt, memo, e.name, e.text));
    t.putMemo(descr, memo);
    ++found;
  }
  ASSERT_EQ(found, 1) << journal << " " << code;
}

// One field of the record of a table found by its key in order 1, written
// through the program's own catalogue so that the indexes follow.
void change(const std::string& data, const std::string& alias, const std::string& key, const std::string& field,
            const std::string& value) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, data + "/");
  ASSERT_TRUE(frame::useAlias(rt, xb::Value::string(alias), xb::Value(), "", xb::Value())) << alias;
  dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
  t.setOrder(1);
  ASSERT_TRUE(t.seek(key)) << alias << " " << key;
  ASSERT_TRUE(t.lockRecord(t.recno()));
  t.putString(size_t(t.fieldIndex(field)), value);
  t.commit();
  t.unlockAll();
  xdb::workAreas(rt).closeAll();
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// The road's documents travel as packages, each run in batch mode by its
// code: exported from the road's data directory, imported into a new one
// that holds only the settings and catalogues they need; the receipt comes
// with its lots and is validated, the invoice draws its line from the
// imported lot and is validated, the cash receipt refers to the invoice.
void Terminal::roadPackages() {
  const std::string data = dir + "/data", copy = dir + "/copie";
  seed(data, "gcmd",
       {{{"COD", "ETRAN1"}, {"NUME", "Receptii"}, {"DESCH", "T"},
         {"CMD", packageExport("TRAN.TXT", "tran", "lotm", "NRTRAN", "", kReceiptColumns)}},
        {{"COD", "EFAC_1"}, {"NUME", "Facturi"}, {"DESCH", "T"},
         {"CMD", packageExport("FAC.TXT", "fac", "facr", "TIP+NRFAC", "", kInvoiceColumns)}},
        {{"COD", "EINC_1"}, {"NUME", "Incasari"}, {"DESCH", "T"},
         {"CMD", packageExport("INC.TXT", "inc", "", "", "inc->TIPIP != 'S'", kCashColumns)}}});
  for (const char* code : {"ETRAN1", "EFAC_1", "EINC_1"}) {
    SCOPED_TRACE(code);
    stop();
    start(std::string("data ") + code);
    ASSERT_TRUE(waitFor("EXIT=", kWait)) << screen();
    ASSERT_NE(screen().find("EXIT=0"), std::string::npos) << screen();
  }
  for (const char* file : {"TRAN.TXT", "FAC.TXT", "INC.TXT"})
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + file)) << file;

  // The new directory: the road's settings and catalogues, the cash
  // journal's opening balance (a journal without records takes nothing).
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG= " + DOLMA_PATH + " copie </dev/null >/dev/null 2>&1").c_str()), 0);
  seedRoad(copy);
  {
    dbf::Table inc(data + "/INC.DBF", dbf::OpenOptions{true, true});
    inc.goTop();
    std::vector<std::pair<std::string, std::string>> balance;
    for (const char* f : {"NRJUR", "NRFILA", "DATA", "TIPIP", "TIPDOC", "DATADOC", "SUMA"})
      balance.push_back({f, std::string(xb::rtrim(inc.getString(size_t(inc.fieldIndex(f)))))});
    seed(copy, "inc", {balance});
  }
  seed(copy, "gcmd",
       {{{"COD", "ITRAN1"}, {"NUME", "Receptii"}, {"DESCH", "T"},
         {"CMD", packageImport("TRAN.TXT", kReceiptColumns, "JRN_NR", "TRAN_VALID('V  ')")}},
        {{"COD", "IFAC_1"}, {"NUME", "Facturi"}, {"DESCH", "T"},
         // The installation numbers no invoice (the road typed its number): the package's command does.
         {"CMD", packageImport("FAC.TXT", kInvoiceColumns, "DOC_NR", "FAC_VALID('V  ')") +
                     "#NRD_MVFR1\r\nFAC_NRFAC := PAC_READFLD('DOC_NR')\r\n#SFIRSIT_\r\n"}},
        {{"COD", "IINC_1"}, {"NUME", "Incasari"}, {"DESCH", "T"},
         {"CMD", packageImport("INC.TXT", kCashColumns, "", "")}}});
  for (const char* code : {"ITRAN1", "IFAC_1", "IINC_1"}) {
    SCOPED_TRACE(code);
    stop();
    start(std::string("copie ") + code);
    ASSERT_TRUE(waitFor("EXIT=", kWait)) << screen();
    ASSERT_NE(screen().find("EXIT=0"), std::string::npos) << screen();
  }

  auto same = [&](const std::string& file, const std::vector<const char*>& fields) {
    const auto from = tableRows(data + "/" + file, fields), to = tableRows(copy + "/" + file, fields);
    EXPECT_FALSE(from.empty()) << file;
    EXPECT_EQ(to, from) << file;
  };
  same("TRAN.DBF", {"NRJUR", "NRTRAN", "DATAINT", "TIPDCM", "MODEL", "NRDOC", "DATADOC", "FDSCAD", "TIPFURN",
                    "FURNIZOR", "VAL", "TVA", "STARE"});
  // The lots, the first with the invoice's 2 drawn out of it on validation.
  same("LOTM.DBF", {"NRTRAN", "CODMAT", "GEST", "STOCI", "PACH", "PLIV", "PVIN", "IESIRI"});
  same("FAC.DBF", {"NRJUR", "TIP", "NRFAC", "MODEL", "DATAFAC", "DSCAD", "TIPBENEF", "CODBENEF", "VALINC", "VALICM",
                   "STARE"});
  same("FACR.DBF", {"TIP", "NRFAC", "CODMAT", "GEST", "NRTRAN", "DESCR", "CANT", "PULIV", "PUVIN"});
  // The cash receipt (the balances are the sheets' own): imported, not
  // validated; its account is the invoice's, none here (the road typed it).
  const std::vector<const char*> cash = {"NRJUR", "NRFILA", "DATA", "TIPIP", "TIPDOC", "MODEL", "NRDOC", "NRFAC",
                                         "TIPFACT", "OBS1FAC", "TIPPART", "PARTENER", "OBSPART", "SUMA"};
  auto receipts = [&](const std::string& file) {
    std::vector<std::string> out;
    for (const std::string& r : tableRows(file, cash))
      if (r.find("|S|SOLD|") == std::string::npos) out.push_back(r);
    return out;
  };
  EXPECT_EQ(receipts(copy + "/INC.DBF"), receipts(data + "/INC.DBF"));
  EXPECT_EQ(tableRows(copy + "/INC.DBF", {"TIPIP", "NRFAC", "SUMA", "STARE"}),
            (std::vector<std::string>{"S||0.00||", "I|000001|23.80||"}));
}

// The stock card of the road's lot: extracted by location, article and lot for
// the lots of its article, printed to the screen with the receipt's entry, the
// invoice's output and the stock left.
void Terminal::roadStockCard() {
  stop();
  const std::string data = dir + "/data";
  // The supplier's short name, which the documents and lists show, and the articles' unit.
  ASSERT_NO_FATAL_FAILURE(amend(data, "firm", "COD", "0000001", "INITIALE", "FURNIZOR SRL"));
  seed(data, "um", {{{"COD", "KG"}, {"DENUM", "Kilogram"}}});
  const std::string lot = today("%y") + "0001", day = today("%d/%m/%y");
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(pullDown("Stocuri", "Fise de magazie", 1)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();
  ASSERT_TRUE(choose("Extragere", "")) << screen();
  // The grouping by location, article and lot; the lot selection filtered on the article's column.
  ASSERT_TRUE(waitFor("CRITERII DE GRUPARE", kWait)) << screen();
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Selectie loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(waitFor("│A2 ", kWait)) << screen();
  ASSERT_TRUE(type("C-Right C-Right")) << screen();
  ASSERT_TRUE(type("-l A1")) << screen();
  ASSERT_TRUE(waitGone("│A2 ", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  EXPECT_NE(screen().find("│G1  │" + lot + "│A1             │NIR  │" + lot + "│"), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Fise   -fara defalcare pe luni", 2)) << screen();
  const std::string card = printedToScreen("FISA DE MAGAZIE");
  ASSERT_FALSE(card.empty()) << screen();
  for (const std::string& line :
       {std::string("COD: A1 -> Ciment"), std::string("GESTIUNEA: G1 -> Depozit"),
        "NR.RECEPTIE: " + lot + "/FURNIZOR SRL", std::string("UNITATE DE MASURA : KG (Kilogram) GRUPA: G"),
        std::string("PRET UNITAR: 10.00 Lei CONT: 371"),
        "NIR " + lot + " " + day + " 5.000 0.000 5.000 50.00 0.00 50.00",
        "FAC 000001 " + day + " 0.000 2.000 3.000 0.00 20.00 30.00", std::string("TOTAL: 5.000 2.000 50.00 20.00")})
    EXPECT_NE(card.find(line), std::string::npos) << line << "\n" << card;
  // The cards kept on leaving.
  ASSERT_TRUE(leaveAnswering("Golire fise de magazie ?", "N")) << screen();
  ASSERT_TRUE(quit()) << screen();
  dbf::Table t(data + "/LOTF.DBF", dbf::OpenOptions{true, true});
  std::string rows;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    char row[64];
    std::snprintf(row, sizeof row, "%s:%s:%g:%g:%g ", std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("CODDOC"))))).c_str(),
                  std::string(t.getString(size_t(t.fieldIndex("NRDOC")))).c_str(), t.getNumber(size_t(t.fieldIndex("CANTI"))),
                  t.getNumber(size_t(t.fieldIndex("CANTE"))), t.getNumber(size_t(t.fieldIndex("PUSTOC"))));
    rows += row;
  }
  EXPECT_EQ(rows, "NIR:" + lot + ":5:0:10 FAC:000001:0:2:10 ") << rows;
}

// The partner sheets of the road's documents, each the typical lei extraction of
// the work month by name: the client's sheet with its invoice collected in
// full and the clients' balance, then the supplier's sheet with the receipt
// still to pay.
void Terminal::roadPartnerSheets() {
  stop();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(amend(data, "firm", "COD", "0000001", "INITIALE", "FURNIZOR SRL"));
  const std::string lot = today("%y") + "0001", day = today("%d/%m/%Y"), shown = today("%Y.%m.%d");
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Iesiri", "Clienti/articole", "Fise clienti"));
  ASSERT_TRUE(waitFor("Fise clienti [2. Clienti in lei]", kWait)) << screen();
  EXPECT_NE(screen().find("│F-0000002│000001│" + shown + "│FAC  │"), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 1)) << screen();
  const std::string sheet = printedToScreen("Partener: Client SRL");
  ASSERT_FALSE(sheet.empty()) << screen();
  EXPECT_NE(lineWith(sheet, "FAC 000001- MVF 000001 " + day + " " + day).find("23.80 0.00 23.80"), std::string::npos)
      << sheet;
  EXPECT_NE(lineWith(sheet, "CHI 000001- MIC1 " + lot + " " + day + " 1 " + day).find("0.00 23.80 0.00"),
            std::string::npos)
      << sheet;
  for (const char* line : {"Total: Client SRL 23.80 23.80 0.00", "TOTAL: 23.80 23.80 0.00"})
    EXPECT_NE(sheet.find(line), std::string::npos) << line << "\n" << sheet;
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 2)) << screen();
  const std::string balance = printedToScreen("F-0000002 Client SRL");
  ASSERT_FALSE(balance.empty()) << screen();
  for (const char* line : {"F-0000002 Client SRL 0.00 23.80 23.80 0.00", "TOTAL: 0.00 23.80 23.80 0.00"})
    EXPECT_NE(balance.find(line), std::string::npos) << line << "\n" << balance;
  ASSERT_TRUE(leaveAnswering("Golire fise clienti ?", "N")) << screen();

  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Intrari", "Furnizori/articole", "Fise furnizori"));
  ASSERT_TRUE(waitFor("Fise furnizori [2. Furnizori in lei]", kWait)) << screen();
  EXPECT_NE(screen().find("│F-0000001│" + lot + "│" + shown + "│NIR  │F123 "), std::string::npos) << screen();
  ASSERT_TRUE(pullDown("Listare", "Balanta furnizori", 1)) << screen();
  const std::string supplier = printedToScreen("Partener: FURNIZOR SRL");
  ASSERT_FALSE(supplier.empty()) << screen();
  EXPECT_NE(lineWith(supplier, "NIR " + lot + "-F MR " + lot + "F " + day + " F123 " + day).find("238.00 0.00 238.00"),
            std::string::npos)
      << supplier;
  for (const char* line : {"Total: FURNIZOR SRL 238.00 0.00 238.00", "TOTAL: 238.00 0.00 238.00"})
    EXPECT_NE(supplier.find(line), std::string::npos) << line << "\n" << supplier;
  ASSERT_TRUE(leaveAnswering("Golire fise furnizori ?", "N")) << screen();
  ASSERT_TRUE(quit()) << screen();
  // The extracted rows: opening, movements, closing.
  auto sheetRows = [&](const char* file) {
    dbf::Table t(data + "/" + file, dbf::OpenOptions{true, true});
    std::string rows;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      char row[64];
      std::snprintf(row, sizeof row, "%s:%.2f:%.2f ", std::string(t.getString(size_t(t.fieldIndex("TIPINR")))).c_str(),
                    t.getNumber(size_t(t.fieldIndex("VALFAC"))), t.getNumber(size_t(t.fieldIndex("VALPLA"))));
      rows += row;
    }
    return rows;
  };
  EXPECT_EQ(sheetRows("FACF.DBF"), "B3+:0.00:0.00 C1+:23.80:0.00 C1-:0.00:23.80 D2 :23.80:23.80 ");
  EXPECT_EQ(sheetRows("FURF.DBF"), "B3+:0.00:0.00 C1+:238.00:0.00 D2 :238.00:0.00 ");
}

// The road's stretch over the stock lots and the sales journal: a second location with the
// same stock account; part of the road's lot moved there from the stock-lots browse, the
// receipt then without a location of its own; then the sales journal, an installation's
// command of the invoices' F10, printed to the screen.
void Terminal::roadTransfer() {
  const std::string data = dir + "/data";
  seed(data, "gest", {{{"COD", "G2"}, {"DENUM", "Magazin"}}});
  seed(data, "cnts", {{{"GEST", "G2"}, {"CONT", "371"}}});
  seed(data, "gcmd", {{{"COD", "OFAC_J"}, {"NUME", "Jurnal vinzari"}, {"DESCH", "T"}, {"CMD", "FAC_PRJUR('1')\r\n"}}});
  // The journal in its narrow layout, the one an A4 page across holds.
  {
    xb::Runtime rt;
    dbf::Table stare(data + "/STARE.DBF", dbf::OpenOptions{false, false});
    stare.goTop();
    const size_t field = size_t(stare.fieldIndex("DESCR"));
    std::string memo = stare.getMemo(field);
    ASSERT_TRUE(frame::putSubMemo(rt, memo, "S_PARAM",
                                  frame::getSubMemo(rt, memo, "S_PARAM") + "[JURNAL_VINZARI]\r\nLATIME_A4 := 'DA'\r\n"));
    stare.putMemo(field, memo);
  }
  // The journal's columns are wider than 80: so is the terminal.
  stop();
  start("data", "", 180, 25);
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Stocuri", "Loturi de stoc")) << screen();
  ASSERT_TRUE(waitFor("Loturi de stoc [1. Loturi de stoc]", kWait)) << screen();
  ASSERT_TRUE(waitFor("3.000", kWait)) << screen();
  ASSERT_TRUE(choose("Transfer", "")) << screen();
  ASSERT_TRUE(waitFor("TRANSFER LOT", kWait)) << screen();
  ASSERT_TRUE(waitFor("Depozit", kWait)) << screen();
  ASSERT_TRUE(type("G2 Enter")) << screen();
  ASSERT_TRUE(waitFor("Magazin", kWait)) << screen();
  ASSERT_TRUE(type("2 Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  ASSERT_TRUE(waitGone("TRANSFER LOT", kWait)) << screen();
  // The browse shows both lots: 1 left at G1, 2 at G2.
  auto shown = [&](const std::string& row) {
    for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(100)))
      for (const std::string& line : lines())
        if (line.find(row) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(shown("G1  │A1             │260001│       10.00│       1.000│")) << screen();
  EXPECT_TRUE(shown("G2  │A1             │260001│       10.00│       2.000│")) << screen();
  ASSERT_TRUE(escapeFrom("Loturi de stoc [")) << screen();
  // The receipt, now without a location of its own, lists its lots with theirs.
  ASSERT_TRUE(openReceipts("Left")) << screen();
  EXPECT_TRUE(shown("│MR   │    │260001│NIR  │")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "", "Left")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE RECEPTIE", kWait)) << screen();
  EXPECT_TRUE(shown("│G1  │A1             │       3.000│       10.00│")) << screen();
  EXPECT_TRUE(shown("│G2  │A1             │       2.000│       10.00│")) << screen();
  send("Escape");
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();

  // The sales journal of the month from the invoices' operations.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Jurnal vinzari", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  // The road's article has no VAT type: the journal names its line, then puts it by its rate.
  ASSERT_TRUE(waitFor("FAC000001 lotul:A1 pozitia TVA", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  const std::string journal = listedToScreen("JURNAL PENTRU VINZARI");
  ASSERT_FALSE(journal.empty()) << screen();
  // The invoice's row, its words apart: client, fiscal code, total, both exempt columns, then
  // the standard rate's base and VAT and the reduced rate's.
  std::string row;
  {
    std::istringstream in(journal);
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string joined;
      for (std::string w; words >> w;) joined += (joined.empty() ? "" : " ") + w;
      if (joined.find("000001") != std::string::npos) row = joined;
    }
  }
  EXPECT_NE(row.find("000001 Client SRL 0 23.80 0.00 0.00 20.00 3.80 0.00 0.00"), std::string::npos) << journal;
  EXPECT_NE(journal.find("luna: "), std::string::npos) << journal;
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  ASSERT_TRUE(quit()) << screen();

  // The source lot lowered by what moved; the target lot a copy with the moved quantity.
  dbf::Table lots(data + "/LOTM.DBF", dbf::OpenOptions{true, true});
  auto text = [&](const char* f) { return std::string(xb::alltrim(lots.getString(size_t(lots.fieldIndex(f))))); };
  auto number = [&](const char* f) { return lots.getNumber(size_t(lots.fieldIndex(f))); };
  lots.goTo(1);
  std::map<std::string, double> prices;
  for (const char* f : {"PACH", "PINR", "PCONT", "PLIV", "PVIN"}) prices[f] = number(f);
  const std::string account = text("CONT"), receipt = text("NRTRAN");
  EXPECT_EQ(text("GEST") + ":" + text("CODMAT"), "G1:A1");
  EXPECT_EQ(number("STOCI"), 3);
  EXPECT_EQ(number("IESIRI"), 2);
  EXPECT_EQ(prices["PCONT"], 10);
  EXPECT_EQ(account, "371");
  uint32_t target = 0;
  for (lots.goTop(); !lots.eof(); lots.skip(1))
    if (text("GEST") == "G2") target = lots.recno();
  ASSERT_NE(target, 0u);
  lots.goTo(target);
  EXPECT_EQ(text("CODMAT") + ":" + text("NRTRAN"), "A1:" + receipt);
  EXPECT_EQ(number("STOCI"), 2);
  EXPECT_EQ(number("IESIRI"), 0);
  for (const char* f : {"PACH", "PINR", "PCONT", "PLIV", "PVIN"}) EXPECT_EQ(number(f), prices[f]) << f;
  EXPECT_EQ(text("CONT"), account);
  // The receipt's lots lie in two locations now: its own location is cleared.
  dbf::Table tran(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
  tran.goTop();
  EXPECT_EQ(std::string(xb::alltrim(tran.getString(size_t(tran.fieldIndex("GEST"))))), "");
}

// The road's print of its documents: the receipt's and the invoice's types
// get a print form; each document is printed from its screen's listing menu
// to a list file, the destination picked in the print dialog, and viewed
// through the print utility, which lists the list files.
void Terminal::roadPrints() {
  stop();
  const std::string data = dir + "/data";
  // The receipt's number, as the first stretch was offered it (the year's first).
  std::string receiptNr;
  {
    dbf::Table tran(data + "/TRAN.DBF", dbf::OpenOptions{true, true});
    tran.goTop();
    receiptNr = std::string(xb::alltrim(tran.getString(size_t(tran.fieldIndex("NRTRAN")))));
  }
  // The supplier's short name, the one documents show, as its form asks for it.
  ASSERT_NO_FATAL_FAILURE(change(data, "firm", "0000001", "INITIALE", "Furnizor SRL"));
  // Pages of 30 lines, a text of 28 by 78 inside margins of one.
  const std::string page = "030080028078001001001001001001001";
  ASSERT_NO_FATAL_FAILURE(addToType(
      data, "MR", "NIR",
      {{frame::subMemoName("MODEL"),
        crlf({"#INCEPUT 3", "NOTA DE RECEPTIE NR. {nr  }", "FURNIZOR: {cf   } {furn          }",
              "#RIND 1", "{cod} {den    } {cant    } {pu     } {val     }", "#SFIRSIT 1",
              "TOTAL: {tot      } TVA: {tva     }"})},
       {frame::subMemoName("FORMULE"),
        crlf({"NR;;XR_NRREC", "CF;;XR_CODFURN", "FURN;;XR_FURNIZOR", "COD;;XR_CODM", "DEN;;XR_DENUMM",
              "CANT;;XR_CANTIT;N10.3", "PU;;XR_PUINR;N9.2", "VAL;;XR_VINR;N10.2", "TOT;;XR_TOT;N11.2",
              "TVA;;XR_TOTTVA;N10.2"})},
       {frame::subMemoName("PgDescr:"), page}}));
  ASSERT_NO_FATAL_FAILURE(addToType(
      data, "MVF", "FAC",
      {{frame::subMemoName("MODEL"),
        crlf({"#INCEPUT 3", "FACTURA NR. {nr  }", "CLIENT: {cc   } {client        }", "#RIND 1",
              "{cod} {den    } {cant    } {pu     } {val     }", "#SFIRSIT 1",
              "TOTAL: {tot      } TVA: {tva     } DE PLATA: {plata    }"})},
       {frame::subMemoName("FORMULE"),
        crlf({"NR;;XF_NRFAC", "CC;;XF_CODCLIENT", "CLIENT;;XF_CLIENT", "COD;;XF_CODM", "DEN;;XF_DENUMM",
              "CANT;;XF_CANTIT;N10.3", "PU;;XF_PULIV;N9.2", "VAL;;XF_VLIV;N10.2", "TOT;;XF_TOTLIV;N11.2",
              "TVA;;XF_TOTTVA;N10.2", "PLATA;;XF_TOTFAC;N11.2"})},
       {frame::subMemoName("PgDescr:"), page}}));
  // The installation's print script of the output documents: one print job.
  seed(data, "gcmd", {{{"COD", "DOC_PR"}, {"NUME", "Listare documente"}, {"DESCH", "T"}, {"CMD", "FAC_PRINTD()\r\n"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  // From a document's print dialog to a list file: the destinations' list
  // (opened by moving to its field, or open already), its disc.
  auto toDisc = [&](const std::string& list, bool listOpen) {
    return waitFor("Destinatia:", kWait) && (listOpen || type("End")) && waitFor("DISC", kWait) &&
           type("Down Down Down Enter") && waitFor(list, kWait) && type("Enter") && waitGone("Destinatia:", kWait);
  };
  // The newest list of the print utility viewed: the viewer's text once it shows `shows`.
  auto viewNewest = [&](const std::string& shows) {
    std::string text;
    if (!(type("F8") && waitFor("Utilitar de imprimare", kWait) && type("End") &&
          choose("Vizualizare", "") && waitFor(shows, kWait)))
      return text;
    text = screen();
    if (!(escapeFrom(shows) && escapeFrom("Utilitar de imprimare"))) return std::string();
    return text;
  };

  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Listare", "Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(toDisc("R" + receiptNr, false)) << screen();
  const std::string receipt = viewNewest("NOTA DE RECEPTIE");
  ASSERT_FALSE(receipt.empty()) << screen();
  EXPECT_NE(receipt.find("FURNIZOR: 0000001 Furnizor SRL"), std::string::npos) << receipt;
  // The listing pull-down stays open after its print, then the screen is left.
  ASSERT_TRUE(escapeFrom("Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();

  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Listare", "Factura/doc.iesire")) << screen();
  // Its dialog opens on the destination, with nothing asked from the menu.
  ASSERT_TRUE(toDisc("F000001", true)) << screen();
  const std::string invoice = viewNewest("FACTURA NR.");
  ASSERT_FALSE(invoice.empty()) << screen();
  EXPECT_NE(invoice.find("CLIENT: 0000002 Client SRL"), std::string::npos) << invoice;
  ASSERT_TRUE(escapeFrom("Factura/doc.iesire")) << screen();
  ASSERT_TRUE(quitFrom("Facturi/iesiri")) << screen();

  // The list files hold the documents whole, in the lists' directory.
  const std::string r = fileText(data + "/LISTE/R" + receiptNr + ".LST");
  for (const std::string& line : {"NOTA DE RECEPTIE NR. " + receiptNr, std::string("FURNIZOR: 0000001 Furnizor SRL"),
                                  std::string("A1    Ciment         5.000     10.00      50.00"),
                                  std::string("A2    Var            3.000     20.00      60.00"),
                                  std::string("TOTAL:      238.00 TVA:      38.00")})
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n" << r;
  const std::string f = fileText(data + "/LISTE/F000001.LST");
  for (const char* line : {"FACTURA NR. 000001", "CLIENT: 0000002 Client SRL",
                           "A1    Ciment         2.000     10.00      20.00",
                           "TOTAL:       20.00 TVA:       3.80 DE PLATA:       23.80"})
    EXPECT_NE(f.find(line), std::string::npos) << line << "\n" << f;
  // Both are registered in the lists catalogue, a page each, under their whole titles.
  dbf::Table lst(data + "/LISTE/LST.DBF", dbf::OpenOptions{true, true});
  std::string lists;
  for (lst.goTop(); !lst.eof(); lst.skip(1))
    lists += std::string(xb::rtrim(lst.getString(size_t(lst.fieldIndex("LISTCODE"))))) + ":" +
             std::string(xb::rtrim(lst.getString(size_t(lst.fieldIndex("LISTNAME"))))) + ":" +
             std::to_string(int(lst.getNumber(size_t(lst.fieldIndex("PG_NB"))))) + " ";
  EXPECT_NE(lists.find("R" + receiptNr + ":Receptie: NIR " + receiptNr + ":1 "), std::string::npos) << lists;
  EXPECT_NE(lists.find("F000001:Factura/iesire: FAC 000001:1 "), std::string::npos) << lists;
}

namespace {

// The invoices the invoice window works on: 000001 validated, with a line
// drawn from the receipt's lot, its type letting the line's cost-centre
// store be changed after validation; 000002 with a line, not validated;
// 000003 without lines. The
// installation's e-document commands add what they read of the document to
// a file of the working directory.
void seedInvoices(const std::string& data) {
  seedRoad(data);
  ASSERT_NO_FATAL_FAILURE(addToType(data, "MVF", "FAC", {{frame::subMemoName("MACHETA"), "Tc"}}));
  const std::string day = today("%Y%m%d");
  seed(data, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "000001"}, {"TIPDCM", "NIR"}, {"MODEL", "A"}, {"GEST", "G1"},
                       {"DATAINT", day}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"STARE", "V  "}, {"CODL", "F"},
                       {"VAL", "100"}}});
  seed(data, "lotm", {{{"NRTRAN", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "10"},
                       {"IESIRI", "2"}, {"CONT", "371"}, {"PACH", "10"}, {"PLIV", "12"}}});
  seed(data, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000001"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "V  "}, {"CODL", "F"},
                      {"VALINC", "23.80"}, {"VALICM", "3.80"}, {"NB_UPD", "0"}},
                     {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000002"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "   "}, {"NB_UPD", "0"}},
                     {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", "000003"}, {"MODEL", "A"}, {"DATAFAC", day},
                      {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "   "}, {"NB_UPD", "0"}}});
  std::vector<std::vector<std::pair<std::string, std::string>>> lines;
  for (auto [number, quantity] : {std::pair{"000001", "2"}, {"000002", "1"}})
    lines.push_back({{"TIP", "FAC"}, {"NRFAC", number}, {"GRUPA", "G"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                     {"NRTRAN", "000001"}, {"CANT", quantity}, {"PUCONT", "10"}, {"PULIV", "10"}, {"PUVIN", "10"},
                     {"NB_UPD", "0"}});
  seed(data, "facr", lines);
  std::vector<std::vector<std::pair<std::string, std::string>>> commands;
  for (auto [code, name] : {std::pair{"FAC_EE", "Trimitere email"}, {"FAC_EF", "e-Factura"}, {"FAC_ET", "e-Transport"}})
    commands.push_back({{"COD", code}, {"NUME", name}, {"DESCH", "T"},
                        {"CMD", std::string("MEMOWRIT('EDOC.TXT', MEMOREAD('EDOC.TXT') + '") + code +
                                    ":' + XF_NRFAC + IF(XF_EXRISCET, '!', '.') + ' ', .F.)\r\n"}});
  seed(data, "gcmd", commands);
}

// A lei cash journal of the family MIC with its opening balance, a receipt
// and a payment; two open invoices of the client, for a spread; a user
// operation of the receipts' forms.
void seedCash(const std::string& data) {
  seedOutputs(data);
  const std::string year = today("%y"), day = today("%Y%m%d");
  seed(data, "inc",
       {{{"NRJUR", "MIC1"}, {"NRFILA", year + "0000"}, {"DATA", day}, {"TIPIP", "S"}, {"TIPDOC", "SOLD"},
         {"SUMA", "100"}, {"NB_UPD", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "I"}, {"TIPDOC", "CHI"},
         {"MODEL", "A"}, {"NRDOC", "1"}, {"DATADOC", day}, {"TIPPART", "F"}, {"PARTENER", "0000002"},
         {"OBSPART", "Client SRL"}, {"OBS1FAC", "Avans"}, {"SUMA", "25"}, {"STARE", "V"}, {"NB_UPD", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "P"}, {"TIPDOC", "DPL"},
         {"MODEL", "A"}, {"NRDOC", "P1"}, {"DATADOC", day}, {"OBS1FAC", "Chirie"}, {"SUMA", "7"}, {"STARE", "V"},
         {"NB_UPD", "0"}}});
  std::vector<std::vector<std::pair<std::string, std::string>>> invoices;
  for (auto [number, total] : {std::pair{"000011", "60"}, {"000012", "30"}})
    invoices.push_back({{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", number}, {"MODEL", "A"}, {"DATAFAC", day},
                        {"TIPBENEF", "F"}, {"CODBENEF", "0000002"}, {"STARE", "V  "}, {"CODL", "F"},
                        {"VALINC", total}, {"CONT", "4111"}, {"NB_UPD", "0"}});
  seed(data, "fac", invoices);
  seed(data, "gcmd", {{{"COD", "AINC_1"}, {"NUME", "Nota contabila"}, {"DESCH", "T"},
                       {"CMD", "MEMOWRIT('AINC.TXT', TRIM(inc->NRDOC), .F.)\r\n"}}});
}

}  // namespace

TEST_F(Terminal, TheRoadOfAReceiptItsInvoiceAndItsCollectionInCash) {
  ASSERT_NO_FATAL_FAILURE(roadToCollection());
  ASSERT_NO_FATAL_FAILURE(roadPrints());
  ASSERT_NO_FATAL_FAILURE(roadStockCard());
  ASSERT_NO_FATAL_FAILURE(roadPartnerSheets());
  ASSERT_NO_FATAL_FAILURE(roadPackages());
  ASSERT_NO_FATAL_FAILURE(roadTransfer());
}

// The road on a new installation's own configuration: the catalogues a
// book-keeper enters first (a unit, two articles, a supplier and a client in
// their localities, a location with its account function), then from the
// menu a receipt of two lots priced by the standard type, an invoice of one
// lot offered its number, with VAT at the rate in force, its collection in
// the lei cash journal with the sheet closed, the three documents printed by
// their forms to list files, the stock card and the client's sheet, and the
// month's posting run with its entries.
TEST_F(Terminal, TheStandardConfigurationCarriesTheRoadFromReceiptToPosting) {
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG=" DOLMA_STANDARD " " + DOLMA_PATH +
                         " data </dev/null >/dev/null 2>&1").c_str()),
            0);
  const std::string data = dir + "/data", year = today("%y"), lot = year + "0001";
  seed(data, "um", {{{"COD", "KG"}, {"CODN", "KGM"}, {"DENUM", "Kilogram"}}});
  seed(data, "nomm", {{{"COD", "CIMENT"}, {"DENUM", "Ciment Portland"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"TVA", "21"}},
                      {{"COD", "VAR"}, {"DENUM", "Var hidratat"}, {"UM", "KG"}, {"TVAPOZ", "AS"}, {"TVA", "21"}}});
  seed(data, "loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "RO"}, {"JUD", "CJ"}},
                     {{"DENUM", "Bucuresti"}, {"TARA", "RO"}, {"JUD", "B"}}});
  seed(data, "firm",
       {{{"COD", "0000001"}, {"INITIALE", "BETA MATERIALE"}, {"COD1", "RO1234565"}, {"LOCALITATE", "Cluj-Napoca"}},
        {{"COD", "0000002"}, {"INITIALE", "GAMA CONSTRUCT"}, {"COD1", "RO23456783"}, {"LOCALITATE", "Bucuresti"}}});
  seed(data, "gest", {{{"COD", "D1"}, {"DENUM", "Depozit central"}}});
  seed(data, "cnts", {{{"GEST", "D1"}, {"TIP", "MA"}, {"CONT", "371"}, {"CONTV", "707"}, {"CONTC", "607"}}});
  start("data", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();

  // The receipt: number, model and date offered; the location, the
  // supplier, its invoice, the total and its VAT; then the two lots.
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:" + lot, kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter D1 Enter Enter")) << screen();
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter BM Space 1234 Enter Enter Enter 169.40 Enter 29.40 Enter")) << screen();
  ASSERT_NO_FATAL_FAILURE(
      receiptLotsValidated({"CIMENT Enter 100 Enter 0.80 Enter C-w", "VAR Enter 50 Enter 1.20 Enter C-w"}));
  ASSERT_TRUE(waitFor("169.40│      169.40│V", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  // Priced by the type: the accounting price the purchase price, the
  // delivery price with the constant's mark-up of 25%, the sale price with VAT.
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"CODMAT", "STOCI", "PACH", "PCONT", "PLIV", "PVIN", "CONT"}),
            (std::vector<std::string>{"CIMENT|100.000|0.80|0.80|1.00|1.21|371|",
                                      "VAR|50.000|1.20|1.20|1.50|1.82|371|"}));

  // The invoice: the journal's first number offered, the client, one line
  // of 40 from the cement's lot; the totals with VAT at 21%.
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Nr.fac: 000001", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("0000002 Enter")) << screen();
  ASSERT_NO_FATAL_FAILURE(invoiceLineToTotals("CIMENT", "      100.000", "Enter 40 Enter Enter Enter"));
  const std::string totals = screen();
  for (const char* line : {"Total livrare:                   40.00", "Total TVA:                        8.40",
                           "Total vinzare:                   48.40", "Total valoare contabila:         32.00"})
    EXPECT_NE(totals.find(line), std::string::npos) << line << "\n" << totals;
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(answer("Salvati ?", "D")) << screen();
  ASSERT_TRUE(waitFor("48.40│       48.40│    │V", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"CODMAT", "IESIRI"}),
            (std::vector<std::string>{"CIMENT|40.000|", "VAR|0.000|"}));

  // The collection: the journal's opening balance, then the receipt of the
  // invoice numbered by the type, the client and its account from the
  // invoice, validated on saving; the sheet closed.
  ASSERT_NO_FATAL_FAILURE(leiCashWithItsOpening());
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("000001 Enter")) << screen();
  ASSERT_TRUE(waitFor("GAMA CONSTRUCT", kWait)) << screen();
  EXPECT_TRUE(waitFor("CONT CORESPONDENT: 4111", kWait)) << screen();
  EXPECT_TRUE(waitFor("INCASAT:              0.00x 0.000000 =       48.40", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter")) << screen();
  ASSERT_TRUE(waitFor("Validare", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("48.40│CHI  │A│" + lot, kWait)) << screen();
  // On the receipt's row, the sheet it is on is offered for closing.
  ASSERT_TRUE(choose("Inchidere", "")) << screen();
  ASSERT_TRUE(waitFor("Inchidere FILA", kWait)) << screen();
  ASSERT_TRUE(type(lot + " Enter")) << screen();
  ASSERT_TRUE(waitGone("Inchidere FILA", kWait)) << screen();
  // The closing balance is written after the dialog has gone: read once it is there.
  const std::vector<std::string> closed{year + "0000|S|SOLD|||0.00||", lot + "|I|CHI|000001|4111|48.40|V|",
                                        lot + "|S|SOLD|||48.40||"};
  auto cashRows = [&] {
    return tableRows(data + "/INC.DBF", {"NRFILA", "TIPIP", "TIPDOC", "NRFAC", "CONTCR", "SUMA", "STARE"});
  };
  waitUntil([&] { return cashRows() == closed; }, kWait);
  EXPECT_EQ(cashRows(), closed);

  // The cash receipt printed by its form, from the row of the receipt.
  // The destinations' list: opened by moving to its empty field (the
  // receipt), open already (the invoice), or on F1 over the printer the
  // cash documents keep.
  auto toDisc = [&](const std::string& list, const std::string& opening) {
    return waitFor("Destinatia:", kWait) && (opening.empty() || type(opening)) && waitFor("DISC", kWait) &&
           type("Down Down Down Enter") && waitFor(list, kWait) && type("Enter") && waitGone("Destinatia:", kWait);
  };
  ASSERT_TRUE(type("Home Down")) << screen();
  ASSERT_TRUE(choose("Listare", "Document inc/plata")) << screen();
  ASSERT_TRUE(toDisc("I_" + lot, "End F1")) << screen();
  ASSERT_TRUE(escapeFrom("Document inc/plata")) << screen();
  ASSERT_TRUE(escapeFrom("Incasari si plati / Casa lei")) << screen();

  // The receipt's and the invoice's forms.
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(choose("Listare", "Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(toDisc("R" + lot, "End")) << screen();
  ASSERT_TRUE(escapeFrom("Receptie / doc.intrare")) << screen();
  ASSERT_TRUE(escapeFrom("Receptii si intrari")) << screen();
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(choose("Listare", "Factura/doc.iesire")) << screen();
  ASSERT_TRUE(toDisc("F000001", "")) << screen();
  ASSERT_TRUE(escapeFrom("Factura/doc.iesire")) << screen();
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();

  // The stock card of the road's lots, by location, article and lot: the
  // cement's entry, its output and the stock left, at the accounting price.
  ASSERT_TRUE(pullDown("Stocuri", "Fise de magazie", 1)) << screen();
  ASSERT_TRUE(waitFor("Esc-revenire", kWait)) << screen();
  ASSERT_TRUE(choose("Extragere", "")) << screen();
  ASSERT_TRUE(waitFor("CRITERII DE GRUPARE", kWait)) << screen();
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Selectie loturi de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  ASSERT_TRUE(pullDown("Listare", "Fise   -fara defalcare pe luni", 2)) << screen();
  const std::string card = printedToScreen("FISA DE MAGAZIE");
  ASSERT_FALSE(card.empty()) << screen();
  const std::string shortDay = today("%d/%m/%y");
  for (const std::string& line :
       {std::string("COD: CIMENT -> Ciment Portland"), "NR.RECEPTIE: " + lot + "/BETA MATERIALE",
        "NIR " + lot + " " + shortDay + " 100.000 0.000 100.000 80.00 0.00 80.00",
        "FAC 000001 " + shortDay + " 0.000 40.000 60.000 0.00 32.00 48.00",
        std::string("TOTAL: 100.000 40.000 80.00 32.00"),
        "NIR " + lot + " " + shortDay + " 50.000 0.000 50.000 60.00 0.00 60.00"})
    EXPECT_NE(card.find(line), std::string::npos) << line << "\n" << card;
  ASSERT_TRUE(leaveAnswering("Golire fise de magazie ?", "N")) << screen();

  // The client's sheet of the month in lei: the invoice and its collection,
  // the balance closed.
  ASSERT_NO_FATAL_FAILURE(typicalLeiSheets("Iesiri", "Clienti/articole", "Fise clienti"));
  ASSERT_TRUE(pullDown("Listare", "Balanta clienti", 1)) << screen();
  const std::string sheet = printedToScreen("Partener: GAMA CONSTRUCT");
  ASSERT_FALSE(sheet.empty()) << screen();
  const std::string longDay = today("%d/%m/%Y");
  EXPECT_NE(lineWith(sheet, "FAC 000001- MVF 000001 " + longDay).find("48.40 0.00 48.40"), std::string::npos) << sheet;
  EXPECT_NE(lineWith(sheet, "CHI 000001- MIC1 " + lot + " " + longDay).find("0.00 48.40 0.00"), std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("Total: GAMA CONSTRUCT 48.40 48.40 0.00"), std::string::npos) << sheet;
  ASSERT_TRUE(leaveAnswering("Golire fise clienti ?", "N")) << screen();
  auto squeezed = [&](const std::string& file) {
    std::string out;
    for (char c : fileText(data + "/LISTE/" + file))
      if (c != '\r' && !(c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n'))) out += c;
    return out;
  };
  const std::string r = squeezed("R" + lot + ".LST"), f = squeezed("F000001.LST"), i = squeezed("I_" + lot + ".LST");
  for (const std::string& line : {std::string("NOTA DE RECEPTIE SI CONSTATARE DE DIFERENTE"), "Nr. " + lot,
                                  std::string("Furnizor: 0000001 BETA MATERIALE"),
                                  std::string("Document furnizor: F-BM 1234"),
                                  std::string("CIMENT Ciment Portland KG 100.000 0.80 80.00 1.00"),
                                  std::string("VAR Var hidratat KG 50.000 1.20 60.00 1.50"),
                                  std::string("Total document: 169.40 din care TVA: 29.40"), std::string("Adica: ")})
    EXPECT_NE(r.find(line), std::string::npos) << line << "\n" << r;
  for (const char* line : {"FACTURA", "Nr. 000001", "Client: 0000002 GAMA CONSTRUCT", "C.F.: RO23456783",
                           "CIMENT Ciment Portland KG 40.000 1.00 40.00 21 8.40", "Total fara TVA: 40.00 TVA: 8.40",
                           "TOTAL DE PLATA: 48.40", "Adica: Patruzecisiopt lei 40 bani"})
    EXPECT_NE(f.find(line), std::string::npos) << line << "\n" << f;
  for (const char* line : {"CHITANTA", "Am primit de la: 0000002 GAMA CONSTRUCT", "Suma de: 48.40 lei",
                           "Adica: Patruzecisiopt lei 40 bani", "Reprezentind: FAC 000001"})
    EXPECT_NE(i.find(line), std::string::npos) << line << "\n" << i;

  // The month's posting run: the entries of the three documents.
  ASSERT_TRUE(pullDown("Contab.", "Functii de conturi", 0)) << screen();
  ASSERT_TRUE(waitFor("Inregistrari valorice", kWait)) << screen();
  ASSERT_TRUE(choose("Contare automata", "")) << screen();
  ASSERT_TRUE(waitFor("CONTARE AUTOMATA", kWait)) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(waitFor("Contare incasari/plati", kWait)) << screen();
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(waitFor("│607        │371        │", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Inregistrari valorice")) << screen();
  std::vector<std::string> entries = tableRows(data + "/CEXP.DBF", {"NRJUR", "CONTDB", "CONTCR", "VAL"});
  std::sort(entries.begin(), entries.end());
  EXPECT_EQ(entries, (std::vector<std::string>{"MIC1|5311|4111|48.400|", "MR|371|401|140.000|", "MR|4426|401|29.400|",
                                               "MVF|4111|4427|8.400|", "MVF|4111|707|40.000|",
                                               "MVF|607|371|32.000|"}));
}

// From the invoice window: each e-document command of "Listare" runs the
// installation's command on the row's document, and the window goes on.
// An invoice with lines is refused deletion and the browse stays as it was;
// one without lines deleted leaves the browse as it was less its row.
// From the output lots, the line of a validated invoice whose type
// lets its cost-centre store change gets one, seen with its name.
TEST_F(Terminal, TheInvoiceWindowsCommandsADeletionAndAnOutputLotEdited) {
  newDataDirectory();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(seedInvoices(data));
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Iesiri", "Facturi/Iesiri")) << screen();
  ASSERT_TRUE(waitFor("Facturi/iesiri [1. Facturi-lei]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│MVF  │FAC  │A│000003│", kWait)) << screen();
  // What the commands wrote, once it is `text`.
  const std::string file = dir + "/EDOC.TXT";
  auto wrote = [&](const std::string& text) {
    return waitUntil([&] { return fileText(file) == text; }, kWait);
  };
  // The window opens on the newest row; Up on the bar takes the row before it.
  std::string expected;
  for (const char* row : {"000003", "000002"}) {
    SCOPED_TRACE(row);
    if (!expected.empty()) {
      ASSERT_TRUE(type("Up")) << screen();
    }
    for (auto [code, downs] : {std::pair{"FAC_EE", 1}, {"FAC_EF", 2}, {"FAC_ET", 3}}) {
      ASSERT_TRUE(pullDown("Listare", "Trimitere email", downs)) << screen();
      expected += std::string(code) + ":" + row + ". ";
      EXPECT_TRUE(wrote(expected)) << fileText(file) << "\n" << screen();
    }
    ASSERT_TRUE(escapeFrom("Trimitere email")) << screen();
    EXPECT_NE(screen().find("Facturi/iesiri [1. Facturi-lei]"), std::string::npos) << screen();
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/error.log"));

  // The invoice with a line: refused, the screen as it was.
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  std::vector<std::string> before = lines();
  ASSERT_TRUE(choose("Stergere", "")) << screen();
  ASSERT_TRUE(waitFor("Factura/doc.iesire are rinduri. STERGERE ABANDONATA !", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.fac: 000002"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("STERGERE ABANDONATA", kWait) && term.waitReading(kWait)) << screen();
  EXPECT_EQ(lines(), before) << screen();

  // The invoice without lines deleted: the screen as it was, less its row.
  ASSERT_TRUE(type("Down") && term.waitReading(kWait)) << screen();
  before = lines();
  const auto row = std::find_if(before.begin(), before.end(),
                                [](const std::string& l) { return l.find("│000003│") != std::string::npos; });
  ASSERT_NE(row, before.end()) << screen();
  ASSERT_NE(row + 1, before.end());
  *row = *(row + 1);
  ASSERT_TRUE(choose("Stergere", "")) << screen();
  ASSERT_TRUE(waitFor("Stergeti ?", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.fac: 000003"), std::string::npos) << screen();
  ASSERT_TRUE(answer("Stergeti ?", "D")) << screen();
  ASSERT_TRUE(waitGone("│000003│", kWait)) << screen();
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  EXPECT_EQ(lines(), before) << screen();
  EXPECT_EQ(tableRows(data + "/FAC.DBF", {"NRFAC"}), (std::vector<std::string>{"000001|", "000002|"}));
  ASSERT_TRUE(escapeFrom("Facturi/iesiri")) << screen();

  // The output lot of the validated invoice: its store centre typed, then seen.
  ASSERT_TRUE(pullDown("Iesiri", "Loturi de iesire", 1)) << screen();
  ASSERT_TRUE(waitFor("Loturi de iesire [1. Loturi de iesire]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│FAC  │000001│", kWait)) << screen();
  ASSERT_TRUE(choose("Modificare", "")) << screen();
  ASSERT_TRUE(waitFor("MODIFICARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_NE(screen().find("CENTRU GEST:"), std::string::npos) << screen();
  ASSERT_TRUE(type("G1 Enter")) << screen();
  ASSERT_TRUE(waitGone("MODIFICARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/FACR.DBF", {"NRFAC", "CENT", "NB_UPD"}),
            (std::vector<std::string>{"000001|G1|1|", "000002||0|"}));
  ASSERT_TRUE(barTo("Vizualizare", "Left")) << screen();
  ASSERT_TRUE(type("Enter") && waitFor("Lot de intrare/stoc", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE LOT DE IESIRE", kWait)) << screen();
  EXPECT_TRUE(waitFor("CENTRU GEST: G1    --> Depozit", kWait)) << screen();
  EXPECT_NE(screen().find("ICM:  0%"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE LOT DE IESIRE")) << screen();
  for (int i = 0; i < 3 && screen().find("Loturi de iesire [") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Loturi de iesire [", 5);
  ASSERT_TRUE(quit()) << screen();
}

// The cash family's window lists its journal's receipts and payments, not
// its balances; F10 in a receipt's view offers the user operations of the
// receipts and runs one on that receipt, the view staying; so does F10 in
// the add form. In the journal,
// a receipt numbered "15/07" whose amount passes its invoice's is spread
// over the client's open invoices, each part keeping the typed suffix.
TEST_F(Terminal, TheCashFamilysWindowAReceiptsOperationsAndASpreadKeepingItsSuffix) {
  newDataDirectory();
  const std::string data = dir + "/data";
  ASSERT_NO_FATAL_FAILURE(seedCash(data));
  const std::string sheet = today("%y") + "0001";
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  // The level column's F1 turns the list to the families: MI, then MIC.
  ASSERT_TRUE(type("C-Right") && type("C-Right") && type("F1")) << screen();
  ASSERT_TRUE(waitFor("Nivel jurnal ?", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("│MIC  │Casa", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati [1. Documente (in lei)]", kWait)) << screen();
  ASSERT_TRUE(waitFor("│MIC1 │MIC1 │" + sheet, kWait)) << screen();
  const std::string family = screen();
  EXPECT_NE(family.find("│I│       25.00│CHI  │A│1 "), std::string::npos) << family;
  EXPECT_NE(family.find("│P│        7.00│DPL  │A│P1 "), std::string::npos) << family;
  EXPECT_EQ(family.find("100.00"), std::string::npos) << family;
  EXPECT_EQ(family.find("SOLD"), std::string::npos) << family;

  // The receipt's view, F10, the one operation.
  ASSERT_TRUE(type("Up")) << screen();
  ASSERT_TRUE(choose("Vizualizare", "")) << screen();
  ASSERT_TRUE(waitFor("VIZUALIZARE INCASARE", kWait)) << screen();
  EXPECT_NE(screen().find("Nr.docum. : 1 "), std::string::npos) << screen();
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Nota contabila", kWait)) << screen();
  EXPECT_NE(screen().find("Operatii/"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  const std::string ran = dir + "/AINC.TXT";
  waitUntil([&] { return std::filesystem::exists(ran); }, kWait);
  ASSERT_TRUE(waitGone("Nota contabila", kWait)) << screen();
  EXPECT_EQ(fileText(ran), "1");
  EXPECT_NE(screen().find("VIZUALIZARE INCASARE"), std::string::npos) << screen();
  ASSERT_TRUE(escapeFrom("VIZUALIZARE INCASARE")) << screen();
  ASSERT_TRUE(escapeFrom("Incasari si plati [")) << screen();

  // The journal: a receipt of 100 for the invoice of 60, spread.
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE INCASARE / Casa lei", kWait)) << screen();
  // The add form's F10 offers the same operations; left, the form goes on.
  ASSERT_TRUE(type("F10")) << screen();
  ASSERT_TRUE(waitFor("Nota contabila", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Nota contabila")) << screen();
  EXPECT_NE(screen().find("ADAUGARE INCASARE / Casa lei"), std::string::npos) << screen();
  // Sheet, date and model as offered; the number, no date; the invoice; its
  // remarks, partner and account come with it; the second remark; the amount.
  ASSERT_TRUE(type("Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("15/07 Enter Enter")) << screen();
  ASSERT_TRUE(type("000011 Enter")) << screen();
  ASSERT_TRUE(waitFor("CLIENT SRL", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("100 Enter")) << screen();
  ASSERT_TRUE(waitFor("Repartizati diferenta", kWait)) << screen();
  EXPECT_NE(screen().find("Diferenta:              40.00 lei"), std::string::npos) << screen();
  ASSERT_TRUE(answer("Repartizati diferenta", "Enter")) << screen();
  // Each part's form starts on its amount, then is validated.
  for (const char* part : {"15/07/01", "15/07/02", "15/07/03"}) {
    SCOPED_TRACE(part);
    ASSERT_TRUE(waitFor(std::string("Nr.docum. : ") + part, kWait)) << screen();
    EXPECT_TRUE(waitFor("SUMA RAMASA:", kWait)) << screen();
    ASSERT_TRUE(type("Enter")) << screen();
    ASSERT_TRUE(answer("VALIDARE/INVALIDARE", "Enter")) << screen();
  }
  ASSERT_TRUE(waitGone("ADAUGARE INCASARE", kWait)) << screen();
  ASSERT_TRUE(waitFor("│       10.00│CHI  │A│15/07/03", kWait)) << screen();
  EXPECT_NE(screen().find("│       60.00│CHI  │A│15/07/01"), std::string::npos) << screen();
  EXPECT_NE(screen().find("│       30.00│CHI  │A│15/07/02"), std::string::npos) << screen();
  ASSERT_TRUE(quitFrom("Incasari si plati / Casa lei")) << screen();
  std::vector<std::string> parts;
  for (const std::string& r : tableRows(data + "/INC.DBF", {"NRDOC", "NRFAC", "SUMA", "STARE"}))
    if (r.rfind("15/07", 0) == 0) parts.push_back(r);
  EXPECT_EQ(parts, (std::vector<std::string>{"15/07/01|000011|60.00|V|", "15/07/02|000012|30.00|V|",
                                             "15/07/03||10.00|V|"}));
  EXPECT_EQ(tableRows(data + "/FAC.DBF", {"NRFAC", "VALPLA"}),
            (std::vector<std::string>{"000011|60.00|", "000012|30.00|"}));
}

// The deletion of old documents in the real program, called by name from a
// general command run as the batch code: a settled receipt whose lot is sold
// out goes with its lot and payment; a receipt whose lot holds stock stays.
TEST_F(Terminal, OldDocumentsAreDeletedBeforeALimitAndTheRestStaysCoherent) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "tran",
       {{{"NRJUR", "MR"},
         {"NRTRAN", "000001"},
         {"GEST", "G1"},
         {"DATAINT", "20250110"},
         {"STARE", "V  "},
         {"CODL", "F"},
         {"VAL", "100"},
         {"PLA", "100"}},
        {{"NRJUR", "MR"},
         {"NRTRAN", "000002"},
         {"GEST", "G1"},
         {"DATAINT", "20250111"},
         {"STARE", "V  "},
         {"CODL", "F"},
         {"VAL", "50"},
         {"PLA", "50"}}});
  seed(data, "lotm",
       {{{"NRTRAN", "000001"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"STOCI", "0"}, {"IESIRI", "0"}},
        {{"NRTRAN", "000002"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "5"}, {"IESIRI", "0"}}});
  seed(data, "inc",
       {{{"NRJUR", "CAS"},
         {"NRFILA", "000001"},
         {"DATA", "20250120"},
         {"TIPIP", "P"},
         {"NRDOC", "P1"},
         {"NRFAC", "000001"},
         {"TIPFACT", "F"},
         {"STARE", "V  "},
         {"SUMAFAC", "100"}},
        {{"NRJUR", "CAS"},
         {"NRFILA", "000001"},
         {"DATA", "20250120"},
         {"TIPIP", "P"},
         {"NRDOC", "P2"},
         {"NRFAC", "000002"},
         {"TIPFACT", "F"},
         {"STARE", "V  "},
         {"SUMAFAC", "50"}}});
  seed(data, "gcmd", {{{"COD", "STERG"}, {"DESCH", "T"}, {"CMD", "DELDOLMAM()\r\n"}}});
  start("data STERG");
  ASSERT_TRUE(waitFor("STERGERI DOCUMENTE", kWait)) << screen();
  ASSERT_TRUE(type("010225 Enter N Enter N Enter")) << screen();
  for (const char* stage : {"ETAPA 1.", "ETAPA 2.", "ETAPA 3.", "ETAPA 4.", "ETAPA 5."}) {
    ASSERT_TRUE(waitFor(stage, kWait)) << screen();
    ASSERT_TRUE(type("D Enter")) << screen();
  }
  ASSERT_TRUE(waitFor("Tastati orice pentru continuare", kWait)) << screen();
  const std::string progress = screen();
  EXPECT_NE(progress.find("Receptie/intrare   :                                      1"), std::string::npos)
      << progress;
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("EXIT=0", kWait)) << screen();
  auto states = [&](const std::string& file, const char* field) {
    std::string out;
    dbf::Table t(data + "/" + file, dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      out += std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(field))))) + (t.deleted() ? "- " : "+ ");
    return out;
  };
  EXPECT_EQ(states("TRAN.DBF", "NRTRAN"), "000001- 000002+ ");
  EXPECT_EQ(states("LOTM.DBF", "CODMAT"), "A2- A1+ ");
  EXPECT_EQ(states("INC.DBF", "NRDOC"), "P1- P2+ ");
  EXPECT_FALSE(std::filesystem::exists(data + "/JRN/JURDOLMA.JUR"));
}

// A range of document numbers declared with no last day is open: its form
// takes the empty date, and the range is written without one.
TEST_F(Terminal, ARangeOfNumbersDeclaredWithoutItsLastDayStaysOpen) {
  ASSERT_EQ(std::system(("cd " + dir + " && DOLMA_CONFIG=" DOLMA_STANDARD " " + DOLMA_PATH +
                         " data </dev/null >/dev/null 2>&1")
                            .c_str()),
            0);
  start("data", "DOLMA_CONFIG=" DOLMA_STANDARD);
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Numerotare documente", kWait)) << screen();
  ASSERT_TRUE(type("End Enter")) << screen();
  ASSERT_TRUE(waitFor("operatii/ferestre/liste", kWait)) << screen();
  ASSERT_TRUE(type("Home Enter")) << screen();
  ASSERT_TRUE(waitFor("Numerotare documente / Toate", kWait)) << screen();
  ASSERT_TRUE(pullDown("Adaugare", "Plaja de numere", 0)) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE PLAJA", kWait)) << screen();
  ASSERT_TRUE(type("010126 Enter")) << screen();
  // The last day left empty: the cursor goes on to the journal.
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(type("MV Enter F Enter AB Enter 0001 Enter Enter 000001 Enter Enter Enter Enter Enter")) << screen();
  EXPECT_EQ(screen().find("Data eronata"), std::string::npos) << screen();
  ASSERT_TRUE(type("Deschisa C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("2026.01.01", kWait)) << screen();
  ASSERT_TRUE(escapeFrom("Numerotare documente / Toate")) << screen();
  stop();
  dbf::Table t(dir + "/data/X2.DBF", dbf::OpenOptions{true, true});
  ASSERT_EQ(t.lastRec(), 1u);
  t.goTo(1);
  EXPECT_EQ(t.getString(size_t(t.fieldIndex("SX2A1"))), "20260101");
  EXPECT_EQ(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("SX2A2"))))), "");
  EXPECT_EQ(std::string(xb::alltrim(t.getString(size_t(t.fieldIndex("SX2D1"))))), "0001");
}

// A run-time error of a batch general command: the report with the command's
// position in error.log, the end at level 3 through the close-down, and the
// abnormal end in the operation log.
TEST_F(Terminal, ABoundErrorOfABatchCommandIsReportedAndClosesDown) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "gcmd", {{{"COD", "LIMITA"}, {"DESCH", "T"}, {"CMD", "V1 := {1}\r\nV2 := V1[5]\r\n"}}});
  start("data LIMITA");
  ASSERT_TRUE(waitFor("Eroare rulare comanda generala", kWait)) << screen();
  EXPECT_NE(screen().find("Comanda generala: LIMITA linia 2: V2 := V1[5]"), std::string::npos) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("EXIT=3", kWait)) << screen();
  std::ifstream in(dir + "/error.log");
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_NE(s.str().find("Eroare rulare comanda generala"), std::string::npos) << s.str();
  EXPECT_NE(s.str().find("V2 := V1[5]"), std::string::npos) << s.str();
  dbf::Table log(data + "/ZLOG.DBF", dbf::OpenOptions{true, true});
  log.goBottom();
  EXPECT_EQ(std::string(xb::rtrim(log.getString(size_t(log.fieldIndex("SD01"))))), "!");
}

// The main menu bar follows a resize made while an operation runs, both ways.
TEST_F(Terminal, TheMenuBarFollowsAResizeMadeInsideAnOperation) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  auto barWidth = [&] {
    // The bar's frame: its top right corner stands in the last column it spans.
    const auto l = lines();
    if (l.size() < 2) return 0;
    const size_t corner = l[1].find("\u2510");
    if (corner == std::string::npos) return 0;
    int n = 0;
    for (size_t i = 0; i < corner; ++i) n += (static_cast<unsigned char>(l[1][i]) & 0xC0) != 0x80;
    return n + 1;
  };
  resize(120, 40);
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  for (auto [cols, rows] : {std::pair{80, 25}, std::pair{120, 40}}) {
    keys("F7");
    ASSERT_TRUE(waitFor("INFORMATII", kWait)) << screen();
    resize(cols, rows);
    ASSERT_TRUE(type("Escape")) << screen();
    ASSERT_TRUE(waitGone("INFORMATII", kWait)) << screen();
    ASSERT_TRUE(term.waitReading(kWait)) << screen();
    EXPECT_EQ(barWidth(), cols) << cols << "x" << rows << "\n" << screen();
  }
  ASSERT_TRUE(quit()) << screen();
}

// F7 and F6 pressed again while their window is open open no second one: one
// Esc closes what the first opened.
TEST_F(Terminal, InformationAndMonthKeysPressedTwiceOpenOneWindow) {
  newDataDirectory();
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  struct Case {
    const char* key;
    const char* title;
  } cases[] = {{"F7", "INFORMATII"}, {"F6", "Luna si ziua curenta - temporara"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.key);
    keys(c.key);
    ASSERT_TRUE(waitFor(c.title, kWait)) << screen();
    ASSERT_TRUE(type(c.key)) << screen();
    ASSERT_TRUE(type("Escape")) << screen();
    ASSERT_TRUE(waitGone(c.title, kWait)) << screen();
    ASSERT_TRUE(term.waitReading(kWait)) << screen();
    EXPECT_NE(screen().find("Receptii/Intrari"), std::string::npos) << screen();
  }
  ASSERT_TRUE(quit()) << screen();
}

// A cash journal's packages from its screen: the user commands of suffix
// "INC_" make the bar's "ImpExp"; the export writes the journal's receipt,
// the same file imported again is refused for its taken number, and a row
// of a new number is appended unvalidated.
TEST_F(Terminal, ACashJournalsPackagesRunFromItsScreen) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedOutputs(data);
  const std::string year = today("%y"), day = today("%Y%m%d");
  seed(data, "inc",
       {{{"NRJUR", "MIC1"}, {"NRFILA", year + "0000"}, {"DATA", day}, {"TIPIP", "S"}, {"TIPDOC", "SOLD"},
         {"SUMA", "0"}},
        {{"NRJUR", "MIC1"}, {"NRFILA", year + "0001"}, {"DATA", day}, {"TIPIP", "I"}, {"TIPDOC", "CHI"},
         {"MODEL", "A"}, {"NRDOC", "1"}, {"DATADOC", day}, {"TIPPART", "F"}, {"PARTENER", "0000002"},
         {"OBSPART", "Client SRL"}, {"OBS1FAC", "Avans"}, {"SUMA", "50"}, {"STARE", "V"}}});
  seed(data, "gcmd",
       {{{"COD", "IINC_1"}, {"NUME", "Incasari din fisier"}, {"DESCH", "T"},
         {"CMD", packageImport("INC.TXT", kCashColumns, "", "")}},
        {{"COD", "EINC_1"}, {"NUME", "Incasari in fisier"}, {"DESCH", "T"},
         {"CMD", packageExport("INC.TXT", "inc", "", "", "inc->TIPIP != 'S'", kCashColumns)}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari")) << screen();
  ASSERT_TRUE(choose("Incasari/Plati", "")) << screen();
  ASSERT_TRUE(waitFor("Selectare jurnal", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Incasari si plati / Casa lei", kWait)) << screen();
  // The whole bar inside its frame, the leave command last.
  EXPECT_TRUE(waitFor("│Listare│ImpExp│Esc  │", kWait)) << screen();
  ASSERT_TRUE(barTo("ImpExp")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("- Export -", kWait)) << screen();
  const std::string menu = screen();
  EXPECT_NE(menu.find("- Import -"), std::string::npos) << menu;
  EXPECT_NE(menu.find("Incasari din fisier"), std::string::npos) << menu;
  ASSERT_TRUE(type("End Enter")) << screen();
  const std::string file = dir + "/INC.TXT";
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(file); }, 10)) << screen();
  ASSERT_TRUE(term.waitReading(kWait)) << screen();
  const std::string exported = fileText(file);
  ASSERT_EQ(std::count(exported.begin(), exported.end(), '\n'), 1) << exported;
  EXPECT_EQ(exported.substr(0, 25), "MIC1 " + year + "0001" + day + "CHI  A") << exported;

  // The same row again, from the pull-down still open (its headings are
  // passed over): its number is taken.
  ASSERT_TRUE(type("Home Enter")) << screen();
  EXPECT_TRUE(waitFor("Document existent: CHI  1 !", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  EXPECT_EQ(tableRows(data + "/INC.DBF", {"NRDOC"}).size(), 2u);

  // A row of a new number.
  std::string row = exported;
  row.replace(25, 20, "2                   ");
  {
    std::ofstream out(file, std::ios::binary);
    out << row;
  }
  ASSERT_TRUE(type("Home Enter")) << screen();
  EXPECT_TRUE(waitFor("Import: MIC1 CHI  2", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/INC.DBF", {"NRFILA", "TIPIP", "TIPDOC", "NRDOC", "PARTENER", "OBSPART", "OBS1FAC",
                                          "SUMA", "STARE"}),
            (std::vector<std::string>{year + "0000|S|SOLD|||||0.00||",
                                      year + "0001|I|CHI|1|0000002|Client SRL|Avans|50.00|V|",
                                      year + "0001|I|CHI|2|0000002|Client SRL|Avans|50.00||"}));
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(waitGone("Incasari din fisier", kWait)) << screen();
  EXPECT_TRUE(waitFor("50.00│CHI  │A│2", kWait)) << screen();
  ASSERT_TRUE(quitFrom("Incasari si plati / Casa lei")) << screen();
}


// The constants listed to the screen: a constant's value, a function's
// intervals one line each, a row of " -" between constants.
TEST_F(Terminal, TheConstantsListedToTheScreen) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seed(data, "cf", {{{"COD", "IMPOZIT"}, {"DENUMIRE", "Impozit"}, {"TIP", "P"}},
                    {{"COD", "SALMIN"}, {"DENUMIRE", "Salariu minim"}, {"TIP", "C"}, {"VALOARE", "3700"}}});
  seed(data, "funi", {{{"COD", "IMPOZIT"}, {"ARGI", "0"}, {"ARGS", "1000"}, {"CFIX", "0"}, {"CPRO", "10"}},
                      {{"COD", "IMPOZIT"}, {"ARGI", "1000"}, {"ARGS", "5000"}, {"CFIX", "100"}, {"CPRO", "20"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(barTo("Cataloage", "Left")) << screen();
  ASSERT_TRUE(waitFor("Constante si functii", kWait)) << screen();
  ASSERT_TRUE(type("Up Enter")) << screen();
  ASSERT_TRUE(waitFor("SALMIN", kWait)) << screen();
  ASSERT_TRUE(choose("Listare selectiva", "")) << screen();
  const std::string listed = printedToScreen("Salariu minim");
  ASSERT_FALSE(listed.empty()) << screen();
  for (const char* part : {"Lim. inferioara", "Lim. superioara", "Cota %", "IMPOZIT Impozit", "SALMIN Salariu minim"})
    EXPECT_NE(listed.find(part), std::string::npos) << part << "\n" << listed;
  // A function's second interval on a line of its own; the separator before the next constant only.
  EXPECT_NE(listed.find("IMPOZIT Impozit 0.00 1000.00 0.00 10.00\n1000.00 5000.00 100.00 20.00\n"),
            std::string::npos) << listed;
  EXPECT_NE(listed.find("SALMIN Salariu minim 3700.0000"), std::string::npos) << listed;
  EXPECT_GT(listed.find("- - - -"), listed.find("IMPOZIT")) << listed;
  EXPECT_LT(listed.find("5000.00"), listed.find("- - - -")) << listed;
  EXPECT_LT(listed.find("- - - -"), listed.find("SALMIN")) << listed;
  EXPECT_EQ(listed.find("- - - -", listed.find("SALMIN")), std::string::npos) << listed;
  ASSERT_TRUE(type("Escape")) << screen();
  ASSERT_TRUE(quit()) << screen();
}

// A receipt package imported from the receipts window's "Import": the
// receipt with its lot, validated by the package, seen in the window.
TEST_F(Terminal, AReceiptPackageImportedFromTheReceiptsWindow) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  seed(data, "gcmd", {{{"COD", "ITRAN1"}, {"NUME", "Receptii din fisier"}, {"DESCH", "T"},
                       {"CMD", packageImport("TRAN.TXT", kReceiptColumns, "JRN_NR", "TRAN_VALID('V  ')")}}});
  const std::string day = today("%Y%m%d");
  const std::map<std::string, std::string> values = {
      {"JRN_COD", "MR"},   {"JRN_NR", "000001"}, {"JRNDATA", day},   {"DOC_TIP", "NIR"},      {"DOC_MODEL", "A"},
      {"DOC_NR", "777"},   {"DOC_DATA", day},    {"DOC_DSCAD", day}, {"PART_TIP", "F"},       {"PART_COD", "0000001"},
      {"DOC_VAL", "50.00"}, {"DOC_VALTVA", "9.50"}, {"GEST", "G1"}, {"CODMAT", "A1"},       {"CANT", "5.000"},
      {"PUACH", "10.00"},  {"PULIV", "0.00"},    {"PUVIN", "0.00"}};
  std::string line;
  for (const PacColumn& c : kReceiptColumns) {
    const std::string v = values.at(c.name);
    const std::string pad(size_t(c.width) - v.size(), ' ');
    line += c.kind == 'N' ? pad + v : v + pad;
  }
  {
    std::ofstream out(dir + "/TRAN.TXT", std::ios::binary);
    out << line << "\r\n";
  }
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(barTo("Import")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Receptii din fisier", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Import receptie: 000001", kWait)) << screen();
  // The message comes with the header; the validation and the package's end
  // follow, and the pull-down drops keys typed before it is drawn again.
  const auto validated = [&] {
    return tableRows(data + "/TRAN.DBF", {"STARE"}) == std::vector<std::string>{"V|"};
  };
  ASSERT_TRUE(waitUntil(validated, kWait)) << screen();
  ASSERT_TRUE(type("Escape")) << screen();
  if (!waitGone("Receptii din fisier", 10)) {
    ASSERT_TRUE(type("Escape")) << screen();
  }
  ASSERT_TRUE(waitGone("Receptii din fisier", kWait)) << screen();
  EXPECT_TRUE(waitFor("│MR   │    │000001│NIR  │A│", kWait)) << screen();
  EXPECT_EQ(tableRows(data + "/TRAN.DBF", {"NRJUR", "NRTRAN", "TIPDCM", "NRDOC", "FURNIZOR", "VAL", "STARE"}),
            (std::vector<std::string>{"MR|000001|NIR|777|0000001|50.00|V|"}));
  EXPECT_EQ(tableRows(data + "/LOTM.DBF", {"NRTRAN", "CODMAT", "GEST", "STOCI", "PACH", "PLIV"}),
            (std::vector<std::string>{"000001|A1|G1|5.000|10.00|12.00|"}));
  ASSERT_TRUE(quitFrom("Receptii si intrari")) << screen();
}

// An article priced in euro: its currency brings the latest rate, F1 on the
// rate lists the currency's rates and the earlier one chosen is typed in;
// the lei prices follow it and are saved.
TEST_F(Terminal, TheRateOfAnArticleIsChosenFromTheRatesListAndThePricesFollowIt) {
  newDataDirectory();
  const std::string data = dir + "/data";
  auto daysAgo = [](int n) {
    const std::time_t t = std::time(nullptr) - std::time_t(n) * 86400;
    char b[16];
    std::strftime(b, sizeof b, "%Y%m%d", std::localtime(&t));
    return std::string(b);
  };
  seed(data, "dict", {{{"RUB", "Moneda"}, {"TERM", "EUR"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Euro"}}});
  seed(data, "csch", {{{"MONEDA", "EUR"}, {"DATAC", daysAgo(10)}, {"CURS", "4.9"}},
                      {{"MONEDA", "EUR"}, {"DATAC", daysAgo(3)}, {"CURS", "5"}}});
  seed(data, "um", {{{"COD", "BUC"}, {"DENUM", "Bucata"}}});
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(choose("Cataloage", "Nomenclator articole", "Left")) << screen();
  ASSERT_TRUE(waitFor("Pret liv-lei", kWait)) << screen();
  ASSERT_TRUE(choose("Adaugare", "Creare")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE ARTICOL", kWait)) << screen();
  // Code, name and unit; then 10 EUR at the latest rate.
  ASSERT_TRUE(type("B1 Enter")) << screen();
  ASSERT_TRUE(type("Enter Cui Enter Enter Enter Enter BUC Enter Enter Enter")) << screen();
  ASSERT_TRUE(type("C-y 10 Enter EUR Enter")) << screen();
  ASSERT_TRUE(waitFor("60.50", kWait)) << screen();
  EXPECT_NE(screen().find(" 5.000000"), std::string::npos) << screen();
  // F1 on the rate: the latest rate first, the earlier one below it.
  ASSERT_TRUE(type("F1")) << screen();
  ASSERT_TRUE(waitFor("4.900000", kWait)) << screen();
  ASSERT_TRUE(type("Down Enter")) << screen();
  ASSERT_TRUE(waitFor("59.29", kWait)) << screen();
  EXPECT_NE(screen().find(" 4.900000"), std::string::npos) << screen();
  EXPECT_NE(screen().find("49.00"), std::string::npos) << screen();
  ASSERT_TRUE(type("C-w")) << screen();
  ASSERT_TRUE(answer("Salvati", "D")) << screen();
  ASSERT_TRUE(waitFor("Cui", kWait)) << screen();
  // The pull-down stays open after the add.
  ASSERT_TRUE(escapeFrom("Copiere")) << screen();
  ASSERT_TRUE(quitFrom("Pret liv-lei")) << screen();
  EXPECT_EQ(tableRows(data + "/NOMM.DBF", {"COD", "PVINV", "MONEDA", "PVIN", "PVINA"}),
            (std::vector<std::string>{"B1|10.000|EUR|49.00|59.29|"}));
}

// The receipts window of a journal with more receipts than a page: the views
// pull-down marks the view shown in a column of its own ("10." keeps its
// first digit); a receipt added while the first page is shown is then seen on the
// last row but one, the receipts before it filling the page.
TEST_F(Terminal, AReceiptAddedIsShownInAFullPageAndTheViewsKeepTheirNumbers) {
  newDataDirectory();
  const std::string data = dir + "/data";
  seedRoad(data);
  const std::string day = today("%Y%m%d");
  std::vector<std::vector<std::pair<std::string, std::string>>> receipts;
  for (int i = 1; i <= 15; ++i) {
    char nr[8];
    std::snprintf(nr, sizeof nr, "%06d", i);
    receipts.push_back({{"NRJUR", "MR"}, {"NRTRAN", nr}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                        {"DATAINT", day}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"},
                        {"NRDOC", std::to_string(100 + i)}, {"VAL", std::to_string(1000 + i)}, {"STARE", "V"}});
  }
  seed(data, "tran", receipts);
  start("data");
  ASSERT_TRUE(waitFor("Receptii/Intrari", kWait)) << screen();
  ASSERT_TRUE(openReceipts()) << screen();
  ASSERT_TRUE(barTo("Fereastra")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Cheltuieli", kWait)) << screen();
  EXPECT_NE(screen().find("│ ► 1. Receptii"), std::string::npos) << screen();
  // View 10 chosen, then marked in its turn.
  ASSERT_TRUE(type("Down Down Down Down Down Down Down Down Down Enter")) << screen();
  ASSERT_TRUE(waitFor("[10. Cheltuieli]", kWait)) << screen();
  ASSERT_TRUE(barTo("Fereastra")) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("Delegati", kWait)) << screen();
  const std::string views = screen();
  EXPECT_NE(views.find("│ ►10. Cheltuieli"), std::string::npos) << views;
  EXPECT_NE(views.find("│   1. Receptii"), std::string::npos) << views;
  ASSERT_TRUE(escapeFrom("Delegati")) << screen();

  // The first page, then a receipt added (it sorts last).
  ASSERT_TRUE(type("Home")) << screen();
  ASSERT_TRUE(waitForLineAt("│000001│", 9)) << screen();
  ASSERT_TRUE(choose("Adaugare", "")) << screen();
  ASSERT_TRUE(waitFor("Adaugare document", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitFor("RECEPTIE:Nr:", kWait)) << screen();
  ASSERT_TRUE(type("Enter Enter Enter G1 Enter Enter")) << screen();
  ASSERT_TRUE(type("-l 0000001")) << screen();
  ASSERT_TRUE(type("Enter F Enter 123 Enter Enter 50 Enter 0 Enter")) << screen();
  ASSERT_TRUE(waitFor("ADAUGARE LOT DE INTRARE/STOC", kWait)) << screen();
  ASSERT_TRUE(type("A1 Enter 5 Enter 10 Enter C-w")) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("Pret livrare", kWait)) << screen();
  send("Escape");
  ASSERT_TRUE(waitFor("VALIDARE / ANULARE", kWait)) << screen();
  ASSERT_TRUE(type("Enter")) << screen();
  ASSERT_TRUE(waitGone("VALIDARE / ANULARE", kWait)) << screen();
  // Twelve list rows from screen row 9: receipts 6 to 16, then the blank row
  // that shows the end.
  ASSERT_TRUE(waitForLineAt("│000016│", 19)) << screen();
  const std::vector<std::string> rows = lines();
  EXPECT_NE(rows[9].find("│000006│"), std::string::npos) << screen();
  EXPECT_NE(rows[18].find("│000015│"), std::string::npos) << screen();
  EXPECT_EQ(rows[20].find("000"), std::string::npos) << screen();
  for (int i = 0; i < 3 && screen().find("Receptii si intrari") != std::string::npos; ++i)
    if (type("Escape")) waitGone("Receptii si intrari", 5);
  ASSERT_TRUE(quit()) << screen();
}
