// The program in a real terminal (tmux): the fixture the terminal tests share, and the
// rows, packages and readers their roads seed and check.
#pragma once
#include <gtest/gtest.h>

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


namespace terminaltest {

using testsupport::outputOf;

constexpr double kWait = 60;  // seconds: generous, for a loaded machine

// The cells of a UTF-8 line, one character each.
inline std::vector<std::string> cellsOf(const std::string& line) {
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

// Rows appended to tables of the data directory through the program's own
// catalogue, so that their indexes follow.
void seed(const std::string& data, const std::string& alias,
          const std::vector<std::vector<std::pair<std::string, std::string>>>& rows);

// A field of the records of a catalogued table whose key field holds `key`,
// changed through the program's catalogue so that its indexes follow.
void amend(const std::string& data, const std::string& alias, const std::string& keyField, const std::string& key,
           const std::string& field, const std::string& value);

// The line of a text that holds `part` ("" when none does).
std::string lineWith(const std::string& text, const std::string& part);

// Today's date by a strftime format.
std::string today(const char* format);

// The installation's settings the output documents need: the invoices'
// journals and type (its formulas sum the totals and make the invoice one
// to collect and one of the sales journal), a client firm in a locality,
// the due-date constant, a lei cash journal with its types, the numbering
// command, the holiday calendar with plain numbering, and the company's VAT
// periods (a user file of the installation).
void seedOutputs(const std::string& data);

// What the road's documents stand on: the output documents' settings, the
// receipts' journal and type (its formulas price the lots), the supplier,
// the location with its account and the two articles.
void seedRoad(const std::string& data);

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
std::string packageRow(const std::vector<PacColumn>& columns);

// The statements of an import section that read line I of the file into the record.
std::string packageRead(const std::vector<PacColumn>& columns);

// Where a column starts on a line (1 the first).
int packagePosition(const std::vector<PacColumn>& columns, const std::string& name);

// An export of documents with lines: `head` the documents' table, `lines`
// its lines' table sought by `key`; one row a line, the whole into `file`.
// Without lines each document is one row, exported when `wanted` holds.
std::string packageExport(const std::string& file, const std::string& head, const std::string& lines,
                          const std::string& key, const std::string& wanted, const std::vector<PacColumn>& columns);

// The import of such a file, one journal transaction for the package: a
// document is the lines that share the column `document` (none: each line
// is a row of its own); `done` runs after each document.
std::string packageImport(const std::string& file, const std::vector<PacColumn>& columns, const std::string& document,
                          const std::string& done);

// The columns of the receipts', invoices' and cash packages.
extern const std::vector<PacColumn> kReceiptColumns;
extern const std::vector<PacColumn> kInvoiceColumns;
extern const std::vector<PacColumn> kCashColumns;

// A table's rows, deleted ones left out, as the fields given joined by "|"
// (a number with its decimals, a blank one read as 0).
std::vector<std::string> tableRows(const std::string& file, const std::vector<const char*>& fields);

// Sections added to (or replacing those of) the memo of a document type of
// the data directory.
void addToType(const std::string& data, const std::string& journal, const std::string& code,
               const std::vector<frame::SubMemoEntry>& entries);

// One field of the record of a table found by its key in order 1, written
// through the program's own catalogue so that the indexes follow.
void change(const std::string& data, const std::string& alias, const std::string& key, const std::string& field,
            const std::string& value);

// Lines joined as a DOS text file holds them.
std::string crlf(const std::vector<std::string>& lines);

// A whole file's bytes ("" when it cannot be read).
std::string fileText(const std::string& path);

// The invoices the invoice window works on: 000001 validated, with a line
// drawn from the receipt's lot, its type letting the line's cost-centre
// store be changed after validation; 000002 with a line, not validated;
// 000003 without lines. The
// installation's e-document commands add what they read of the document to
// a file of the working directory.
void seedInvoices(const std::string& data);

// A lei cash journal of the family MIC with its opening balance, a receipt
// and a payment; two open invoices of the client, for a spread; a user
// operation of the receipts' forms.
void seedCash(const std::string& data);

}  // namespace terminaltest
