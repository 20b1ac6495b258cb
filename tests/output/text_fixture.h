// A runtime with every layer registered on a 25x80 virtual console, a
// colour table whose palettes all differ, a data directory with the lists
// catalogue, and helpers to write text files and read the glass back.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../frame/screen_fixture.h"
#include "console/keys.h"
#include "dbf/table.h"
#include "console/virtual_terminal.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/schema.h"
#include "unseeded.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/runtime.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace texttest {

using xb::Value;

inline void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines joined with an ending.
inline std::string joined(const std::vector<std::string>& lines, const std::string& eol) {
  std::string out;
  for (auto& l : lines) out += l + eol;
  return out;
}

class TextScreen : public ::testing::Test {
 protected:
  xb::Runtime rt;
  con::VirtualTerminal* vt = nullptr;
  std::string dir;

  void SetUp() override {
    for (const char* v : {"BEEP", "Z_MOUSE", "BOX_SD", "Z_TERMCP", "Z_HOSTCP", "Z_FIL0"}) unsetenv(v);
    setenv("STATION", "07", 1);
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    scripts::registerScripts(rt);
    output::registerOutput(rt);
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    vt = device.get();
    vt->set_mouse(false);
    frame::installConsole(rt, std::move(device));
    char tmpl[] = "/tmp/txtXXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    frame::Schema schema;
    declare(schema);
    outputtest::createUnseeded(schema, dir);
    frame::createDataDirectory(schema, dir);
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    frame::loadCatalogue(rt, dir);
    screentest::writeColourTable(dir + "CULORI.DBF", screentest::standardPalettes());
    ev("Z_LOADCOLORS('" + dir + "', 'CULORI')");
  }
  // The tables of the data directory.
  virtual void declare(frame::Schema& s) {
    frame::declareFrameTables(s);
    output::declareOutputTables(s);
  }
  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
    unsetenv("STATION");
  }

  // F12 keeps a copy of the glass, also inside the windows a test opens.
  std::vector<std::vector<std::string>> snaps;
  void snapOnF12() {
    rt.registerFunction("SNAP", [this](xb::Runtime&, xb::Args&) {
      std::vector<std::string> s;
      for (int r = 0; r < 25; ++r) s.push_back(vt->line(r));
      snaps.push_back(s);
      return Value();
    });
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| SNAP()}")));
  }
  // Snapshot i as one text, a line a row ("" when there is none).
  std::string snap(size_t i) const {
    std::string g;
    if (i < snaps.size())
      for (auto& r : snaps[i]) g += r + "\n";
    return g;
  }

  Value ev(const std::string& e) { return rt.evalText(e); }
  // The operation log's entries, each as SD01 + SD02 + " " + SD03.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    dbf::Table t(dir + "ZLOG.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      auto f = [&](const char* n) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(n))))); };
      out.push_back(f("SD01") + f("SD02") + " " + f("SD03"));
    }
    return out;
  }
  // The lines of a list, each as its words joined by one blank.
  static std::vector<std::string> words(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    for (std::string line; std::getline(in, line);) {
      std::istringstream ws(line);
      std::string w, joined;
      while (ws >> w) joined += (joined.empty() ? "" : " ") + w;
      out.push_back(joined);
    }
    return out;
  }
  con::Console& con() { return frame::console(rt); }
  // What row r of the glass shows, in code-page bytes.
  std::string row(int r) const { return vt->line(r); }
  std::string cells(int r, int c, int n) const { return vt->line(r).substr(size_t(c), size_t(n)); }
  con::Attr at(int r, int c) const { return vt->cell(r, c).attr; }
  con::Attr colour(int index) { return con().attr_of(frame::paletteColour(rt, index)); }
  size_t tones() const { return vt->tones().size(); }
  std::string file(const std::string& name, const std::string& text) {
    writeFile(dir + name, text);
    return dir + name;
  }
};

}  // namespace texttest
