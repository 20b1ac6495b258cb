// Start-up of the frame on data directories with pieces missing: the level
// and message the program ends with, or a started frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/lifecycle.h"
#include "frame/schema.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xdb/workareas.h"
#include "shell_runtime.h"

using xb::Value;

namespace {

frame::Schema baseSchema() {
  frame::Schema s;
  frame::declareFrameTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  s.declare({"lst", "LISTE", "LISTE", "Catalog liste", "", {dbf::charField("LISTCODE", 8)}, {}});
  // The dictionary belongs to a subsystem above the shell; the start opens it.
  s.declare({"dict", "DICT", "", "Dictionar", "", {dbf::charField("RUB", 12), dbf::charField("TERM", 30)}, {}});
  return s;
}

void drop(frame::Schema& s, const char* alias) {
  frame::Schema t;
  for (auto& d : s.tables())
    if (d.alias != alias) t.declare(d);
  s = t;
}

struct StartCase {
  const char* name;
  std::function<void(frame::Schema&)> change;  // what the installation lacks
  const char* ending;                          // "" when the frame starts
};

std::string start(const frame::Schema& s, bool batch = false) {
  char tmpl[] = "/tmp/startXXXXXX";
  std::string dir = std::string(mkdtemp(tmpl)) + "/";
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  shelltest::registerShellLayers(rt);
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  rt.declarePublic("Z_APPLIDNT", rt.evalText("{'Autor', 'zDOLMA', '1.00.0'}"));
  if (batch) rt.declarePublic("APELBAT", Value::logical(true));
  std::string result;
  try {
    frame::BeginOptions o;
    o.basePath = Value::string(dir);
    o.showInfo = false;
    frame::zBegin(rt, o);
    result = frame::state(rt).started ? "" : "not started";
  } catch (xb::ProgramExit& x) {
    result = std::to_string(x.level) + ":" + x.message;
  }
  xdb::workAreas(rt).closeAll();
  std::system(("rm -rf " + dir).c_str());
  return result;
}

}  // namespace

TEST(StartUp, MandatoryEntriesAndTheApplicationRecord) {
  StartCase cases[] = {
      {"complete", [](frame::Schema&) {}, ""},
      {"no company", [](frame::Schema& s) { drop(s, "comp"); }, "1:Fisierul Societate absent !"},
      {"no applications", [](frame::Schema& s) { drop(s, "apl"); }, "1:Fisierul Aplicatii absent !"},
      {"no list catalogue", [](frame::Schema& s) { drop(s, "lst"); }, "1:Catalogul de liste absent !"},
      {"no temporary directory", [](frame::Schema& s) { drop(s, "tmp"); }, "1:Catalogul de fisiere temporare absent !"},
      {"another application",
       [](frame::Schema& s) {
         auto apl = *s.find("apl");
         apl.seed = [](dbf::Table& t) {
           t.appendBlank();
           t.putString(0, "C");
         };
         s.declare(apl);
       },
       "1:Aplicatie nepermisa !"},
  };
  for (auto& c : cases) {
    frame::Schema s = baseSchema();
    c.change(s);
    EXPECT_EQ(start(s), c.ending) << c.name;
  }
}

TEST(StartUp, WithoutACatalogue) {
  char tmpl[] = "/tmp/startXXXXXX";
  std::string dir = std::string(mkdtemp(tmpl)) + "/";
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  try {
    frame::BeginOptions o;
    o.basePath = Value::string(dir);
    o.showInfo = false;
    frame::zBegin(rt, o);
    FAIL();
  } catch (xb::ProgramExit& x) {
    EXPECT_EQ(x.level, 1);
    EXPECT_EQ(x.message, "Acces nereusit la FILES.DBF");
  }
  // The fixed settings are in force by then; the end put back the error
  // block that was there before the frame's handler (none).
  EXPECT_EQ(rt.settings.dateFormat, "dd/mm/yyyy");
  EXPECT_TRUE(rt.settings.deleted);
  EXPECT_FALSE(rt.errorBlock().isBlock());
  std::system(("rm -rf " + dir).c_str());
}

TEST(StartUp, BatchModeAndALocalCatalogue) {
  // In batch mode the end shows nothing on a screen but still reports.
  frame::Schema s = baseSchema();
  drop(s, "comp");
  EXPECT_EQ(start(s, true), "1:Fisierul Societate absent !");
  // A local catalogue may supply a mandatory entry for one workstation.
  frame::Schema noLst = baseSchema();
  drop(noLst, "lst");
  char tmpl[] = "/tmp/localXXXXXX";
  std::string local = mkdtemp(tmpl);
  frame::Schema localSchema;
  localSchema.declare({"lst", "LISTE", "LISTE", "Catalog liste", "", {dbf::charField("LISTCODE", 8)}, {}});
  frame::createDataDirectory(localSchema, local);
  setenv("Z_FIL0", local.c_str(), 1);
  EXPECT_EQ(start(noLst), "");
  unsetenv("Z_FIL0");
  std::system(("rm -rf " + local).c_str());
}

TEST(StartUp, InformationFiguresKeepToSevenDigits) {
  // Today's machines hold more free memory than seven digits of KB: the
  // figure shows as its largest, never as asterisks.
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0, "      0"}, {72851.4, "  72851"}, {9999999, "9999999"}, {12345678, "9999999"}, {1e12, "9999999"}};
  for (auto& c : cases) EXPECT_EQ(frame::sevenDigits(c.value), c.text) << c.value;
  for (const std::string& t : {frame::freeDiskText(), frame::freeMemoryText()}) {
    EXPECT_EQ(t.size(), 7u);
    EXPECT_EQ(t.find('*'), std::string::npos) << t;
  }
}
