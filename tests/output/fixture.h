// A data directory with the catalogue, the lists catalogue and the printer
// and paper catalogues, a fixed clock and station, and small tables of rows
// to list; plus a fake lp/lpstat pair placed first on PATH.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/schema.h"
#include "unseeded.h"
#include "output/output.h"
#include "output/report.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace outtest {

using xb::Value;

// 15 March 2024, 10:30:05; waits take no time.
struct FixedClock : xb::Clock {
  int64_t day = xb::julianFromYmd(2024, 3, 15);
  double secs = 10 * 3600 + 30 * 60 + 5;
  double slept = 0;
  int64_t today() override { return day; }
  double seconds() override { return secs; }
  void sleep(double s) override { slept += s; }
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline bool fileExists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// A field value for a fixture row.
struct Cell {
  enum Kind { Text, Number, Date, Logical } kind;
  std::string s;
  double n = 0;
  Cell(const char* t) : kind(Text), s(t) {}
  Cell(std::string t) : kind(Text), s(std::move(t)) {}
  Cell(double v) : kind(Number), n(v) {}
  Cell(int v) : kind(Number), n(v) {}
  static Cell date(const std::string& yyyymmdd) {
    Cell c("");
    c.kind = Date;
    c.s = yyyymmdd;
    return c;
  }
};

class OutputTest : public ::testing::Test {
 protected:
  xb::Runtime rt;
  std::string dir;
  std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
  std::string savedPath;

  virtual void declare(frame::Schema& s) {
    frame::declareFrameTables(s);
    output::declareOutputTables(s);
  }

  void SetUp() override {
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    scripts::registerScripts(rt);
    output::registerOutput(rt);
    screenDoubles();
    rt.setClock(clock);
    char tmpl[] = "/tmp/outXXXXXX";
    dir = mkdtemp(tmpl);
    frame::Schema schema;
    declare(schema);
    outputtest::createUnseeded(schema, dir);
    frame::createDataDirectory(schema, dir);
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    rt.declarePublic("X_OPER", Value::string("P"));
    unsetenv("Z_FIL0");
    unsetenv("TEST_LPT1");
    setenv("STATION", "07", 1);
    const char* p = std::getenv("PATH");
    savedPath = p ? p : "";
    frame::loadCatalogue(rt, dir + "/");
  }

  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    setenv("PATH", savedPath.c_str(), 1);
    unsetenv("TEST_LPT1");
    std::system(("rm -rf " + dir).c_str());
  }

  frame::PlainUi& plain() { return static_cast<frame::PlainUi&>(frame::ui(rt)); }

  // Printing played without a screen: messages, questions and option
  // windows go through the plain frame interface.
  void screenDoubles() {
    using xb::Args;
    using xb::Runtime;
    frame::state(rt).ui = std::make_unique<frame::PlainUi>(rt);
    auto* self = this;
    frame::state(rt).messageStandIn = [self](int, const std::string& text) {
      self->plain().showBottom(text);
      return true;
    };
  }
  Value ev(const std::string& e) { return rt.evalText(e); }
  std::string listsDir() { return dir + "/LISTE/"; }
  std::string listFile(const std::string& name) { return readFile(listsDir() + name + ".LST"); }

  // A table of rows opened as the current work area under the alias T.
  void makeTable(const std::string& name, const dbf::Structure& fields, const std::vector<std::vector<Cell>>& rows) {
    std::string path = dir + "/" + name + ".DBF";
    dbf::Table::create(path, fields);
    {
      dbf::Table t(path, dbf::OpenOptions{false, false});
      for (auto& r : rows) {
        t.appendBlank();
        for (size_t i = 0; i < r.size() && i < fields.size(); ++i) {
          const Cell& c = r[i];
          if (c.kind == Cell::Text) t.putString(i, c.s);
          if (c.kind == Cell::Number) t.putNumber(i, c.n);
          if (c.kind == Cell::Date) t.putDate(i, c.s);
        }
      }
      t.close();
    }
    auto& w = xdb::workAreas(rt);
    w.selectArea(300);
    ASSERT_TRUE(w.use(path, "T", true, false));
    w.prepare(*w.current());
    w.current()->table->goTop();
  }

  // Adds a catalogue slot at run time (the prn entry, for one).
  void addSlot(const std::string& alias, const std::string& path) {
    rt.call("Z_NEWALIAS", {Value::string(alias), Value::string(path), Value::string("X"), Value::string(alias)});
  }

  // A fake lp and lpstat: lp writes its arguments, one a line, to ARGS and
  // copies the file it is given to DATA; lpstat -e lists the queues and
  // lpstat -d names the default.
  // running false: the scheduler does not answer, as on a machine where CUPS is installed but not started.
  std::string fakeSpooler(const std::vector<std::string>& queues, const std::string& defaultQueue, int lpExit = 0,
                          bool running = true) {
    std::string bin = dir + "/bin";
    ::mkdir(bin.c_str(), 0777);
    std::string lp = "#!/bin/sh\n: > \"" + bin + "/ARGS\"\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + bin +
                     "/ARGS\"; done\n"
                     "for a in \"$@\"; do last=\"$a\"; done\ncp \"$last\" \"" +
                     bin + "/DATA\"\n";
    if (lpExit) lp += "echo 'lp: The printer or class does not exist.' >&2\n";
    lp += "exit " + std::to_string(lpExit) + "\n";
    writeFile(bin + "/lp", lp);
    std::string list;
    for (auto& q : queues) list += q + "\\n";
    std::string lpstat = "#!/bin/sh\ncase \"$1\" in\n -r) echo 'scheduler is " + std::string(running ? "" : "not ") +
                         "running' ;;\n -e) printf '" + list + "' ;;\n -d) " +
                         (defaultQueue.empty() ? std::string("echo 'no system default destination' ;;")
                                               : "echo 'system default destination: " + defaultQueue + "' ;;") +
                         "\nesac\n";
    writeFile(bin + "/lpstat", lpstat);
    ::chmod((bin + "/lp").c_str(), 0755);
    ::chmod((bin + "/lpstat").c_str(), 0755);
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
    return bin;
  }
};

}  // namespace outtest
