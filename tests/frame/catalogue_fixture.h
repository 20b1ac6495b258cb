// A data directory with a catalogue and a few tables, built in a temporary
// directory for the catalogue and table-access tests.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/frame.h"
#include "xdb/workareas.h"

namespace fixture {

struct CatRow {
  std::string alias{}, name{}, path{}, user{}, open{};
  std::vector<std::string> indf{}, indk{};
};

inline dbf::Structure catalogueStructure() {
  dbf::Structure s = {dbf::charField("ALIAS", 10), dbf::charField("NAME", 12), dbf::charField("PATH", 60),
                      dbf::charField("USER", 30), dbf::charField("OPEN", 10)};
  for (int i = 1; i <= 8; ++i) s.push_back(dbf::charField("INDF" + std::to_string(i), 12));
  for (int i = 1; i <= 8; ++i) s.push_back(dbf::charField("INDK" + std::to_string(i), 60));
  return s;
}

inline void writeCatalogue(const std::string& dir, const std::vector<CatRow>& rows) {
  std::string path = dir + "/FILES.DBF";
  dbf::Table::create(path, catalogueStructure());
  dbf::Table t(path, dbf::OpenOptions{false, false});
  for (auto& r : rows) {
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("ALIAS")), r.alias);
    t.putString(size_t(t.fieldIndex("NAME")), r.name);
    t.putString(size_t(t.fieldIndex("PATH")), r.path);
    t.putString(size_t(t.fieldIndex("USER")), r.user);
    t.putString(size_t(t.fieldIndex("OPEN")), r.open);
    for (size_t i = 0; i < r.indf.size(); ++i)
      t.putString(size_t(t.fieldIndex("INDF" + std::to_string(i + 1))), r.indf[i]);
    for (size_t i = 0; i < r.indk.size(); ++i)
      t.putString(size_t(t.fieldIndex("INDK" + std::to_string(i + 1))), r.indk[i]);
  }
  t.close();
}

// Instant waits: retry loops run without sleeping, and the time they asked for is summed.
struct FastClock : xb::Clock {
  double slept = 0;
  void sleep(double s) override { slept += s; }
};

class DataDir : public ::testing::Test {
 protected:
  xb::Runtime rt;
  std::string dir;
  std::shared_ptr<FastClock> clock = std::make_shared<FastClock>();

  void SetUp() override {
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    rt.setClock(clock);
    char tmpl[] = "/tmp/catXXXXXX";
    dir = mkdtemp(tmpl);
    rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
    unsetenv("Z_FIL0");
  }
  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
  }
  frame::PlainUi& plain() { return static_cast<frame::PlainUi&>(frame::ui(rt)); }
  xb::Value ev(const std::string& e) { return rt.evalText(e); }
  // Runs f; returns the message of Z_END, or "" when the program did not end.
  template <class F>
  std::string endMessage(F&& f) {
    try {
      f();
    } catch (xb::ProgramExit& x) {
      return std::to_string(x.level) + ":" + x.message;
    }
    return "";
  }
};

}  // namespace fixture
