// A runtime with the frame on a virtual console: scripted keys, the screen
// read back as it was shown, a colour table, and the program's exit caught.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "console/virtual_terminal.h"
#include "dbf/table.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace screentest {

using xb::Value;

// What the glass shows: every row's bytes and attributes.
struct Snapshot {
  std::vector<std::string> text, attrs;
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

// One palette row of the colour table.
struct PaletteRow {
  std::string name, normal, selected, unselect, title, border, actborder, help, warning, error;
  bool active = true;
};

inline void writeColourTable(const std::string& path, const std::vector<PaletteRow>& rows) {
  dbf::Structure s = {dbf::charField("NAME", 10)};
  for (const char* f : {"NORMAL", "SELECTED", "UNSELECT", "BRIGHT", "LOCKED", "BLIND", "TITLE", "BORDER", "ACTBORDER",
                        "HELP", "WARNING", "ERROR"})
    s.push_back(dbf::charField(f, 12));
  s.push_back(dbf::logicalField("ACTIVE"));
  dbf::Table::create(path, s);
  dbf::Table t(path, dbf::OpenOptions{false, false});
  auto put = [&](const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); };
  for (auto& r : rows) {
    t.appendBlank();
    put("NAME", r.name);
    put("NORMAL", r.normal);
    put("SELECTED", r.selected);
    put("UNSELECT", r.unselect);
    put("BRIGHT", "W+/B");
    put("LOCKED", "N/W");
    put("BLIND", "B/B");
    put("TITLE", r.title);
    put("BORDER", r.border);
    put("ACTBORDER", r.actborder);
    put("HELP", r.help);
    put("WARNING", r.warning);
    put("ERROR", r.error);
    t.putLogical(size_t(t.fieldIndex("ACTIVE")), r.active);
  }
  t.close();
}

// Palettes whose entries all differ, so that every colour index can be told apart.
inline std::vector<PaletteRow> standardPalettes() {
  return {
      {"BACKGROUND", "W/B", "N/W", "W/N", "GR+/B", "B/W", "W+/R", "N/BG", "GR+/R", "W+/RB"},
      {"HELP", "N/BG", "W+/B", "N/W", "R/BG", "G/BG", "W+/BG", "B/BG", "GR+/BG", "R+/BG"},
      {"", "W/G", "N/GR", "W/N", "R/G", "B/G", "W+/G", "N/G", "GR+/G", "R+/G"},
      {"WARNING", "N/GR", "W+/R", "N/W", "R/GR", "B/GR", "W+/GR", "N/GR", "W+/R", "R+/GR"},
      {"", "W/R", "N/W", "W/N", "GR+/R", "B/R", "W+/R", "N/R", "GR+/R", "R+/N"},
      {"OLD", "W/N", "N/W", "W/N", "W/N", "W/N", "W/N", "W/N", "W/N", "W/N", false},
  };
}

inline con::Attr attr(const char* colour) { return *con::parse_colour(colour); }

class ScreenTest : public ::testing::Test {
 protected:
  xb::Runtime rt;
  con::VirtualTerminal* vt = nullptr;
  std::string dir;

  // A window created and made the active one.
  frame::Window open(const frame::Window& w) {
    frame::createWindow(rt, w);
    frame::activateWindow(rt, w);
    return w;
  }

  void SetUp() override {
    for (const char* v : {"BEEP", "Z_MOUSE", "BOX_SD", "Z_TERMCP", "Z_HOSTCP"}) unsetenv(v);
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    vt = device.get();
    frame::installConsole(rt, std::move(device));
    char tmpl[] = "/tmp/winXXXXXX";
    dir = mkdtemp(tmpl);
    dir += "/";
  }
  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
    for (const char* v : {"BEEP", "Z_MOUSE", "BOX_SD", "Z_TERMCP", "Z_HOSTCP"}) unsetenv(v);
  }

  con::Console& con() { return frame::console(rt); }
  Value ev(const std::string& e) { return rt.evalText(e); }
  void loadPalettes(const std::vector<PaletteRow>& rows = standardPalettes()) {
    writeColourTable(dir + "CULORI.DBF", rows);
    ev("Z_LOADCOLORS('" + dir + "', 'CULORI')");
  }
  Snapshot snap() const {
    Snapshot s;
    for (int r = 0; r < 25; ++r) {
      s.text.push_back(vt->line(r));
      s.attrs.push_back(vt->attrs(r));
    }
    return s;
  }
  // Every cell different from its neighbours, in text and colour.
  void pattern() {
    con::Console& c = con();
    c.dispbegin();
    for (int r = 0; r < 25; ++r)
      for (int col = 0; col < 80; ++col)
        c.say(r, col, std::string(1, char('a' + (r * 3 + col) % 26)), con::Attr((r * 7 + col) % 256));
    c.dispend();
  }
  // Runs f; the exit as "level:message", or "" when the program went on.
  // The end shows its message and waits for a key: Esc is typed for it.
  template <class F>
  std::string endOf(F&& f) {
    vt->type("{Esc}");
    try {
      f();
    } catch (xb::ProgramExit& x) {
      return std::to_string(x.level) + ":" + x.message;
    }
    return "";
  }
  std::string row(int r) { return vt->line(r); }
  con::Attr at(int r, int c) { return vt->cell(r, c).attr; }
  char ch(int r, int c) { return char(vt->cell(r, c).ch); }
  size_t tones() { return vt->tones().size(); }
};

}  // namespace screentest
