// A new data directory made from the declared tables starts the reads of
// start-up; an older one is told which tables it lacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/schema.h"
#include "scripts/scripts.h"
#include "shell/company.h"
#include "services/services.h"
#include "shell/shell.h"
#include "dbf/table.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell_runtime.h"

using xb::Value;

namespace {

std::string freshDirectory() {
  char tmpl[] = "/tmp/schemaXXXXXX";
  return std::string(mkdtemp(tmpl)) + "/data";
}

// The tables start-up reads.
frame::Schema startUpSchema() {
  frame::Schema s;
  frame::declareFrameTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  return s;
}

}  // namespace

TEST(Schema, NewDataDirectoryHasEveryTableAndTheLeastRows) {
  std::string dir = freshDirectory();
  frame::Schema s = startUpSchema();
  auto created = frame::createDataDirectory(s, dir);
  EXPECT_GE(created.size(), 7u);
  EXPECT_TRUE(frame::missingTables(s, dir).empty());
  // A second run creates nothing.
  EXPECT_TRUE(frame::createDataDirectory(s, dir).empty());

  xb::Runtime rt;
  shelltest::registerShellLayers(rt);
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  rt.declarePublic("Z_APPLIDNT", rt.evalText("{'Autor', 'zDOLMA', '" + std::string(shell::kProgramVersion) + "'}"));
  frame::loadCatalogue(rt, dir + "/");
  for (const char* a : {"comp", "apl", "stat", "gcmd", "zlog", "tmp", "jrn"})
    EXPECT_GT(frame::slotOf(rt, a), 0) << a;
  Value month, archive;
  ASSERT_TRUE(shell::xCiteste(rt, &month, &archive));
  EXPECT_TRUE(month.isDate());
  EXPECT_NE(month.asDate(), 0);
  EXPECT_EQ(shell::socData(rt).asString(), "Societate noua");
  EXPECT_TRUE(rt.evalText("Z_USEALIAS('gcmd')").asBool());
  EXPECT_EQ(rt.evalText("INDEXKEY(1)").asString(), "COD");

  // A table added to the program later is missing from this directory.
  s.declare({"extra", "EXTRA", "", "Nou", "", {dbf::charField("X", 1)}, {}});
  auto missing = frame::missingTables(s, dir);
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0], "extra");
  xdb::workAreas(rt).closeAll();
  std::system(("rm -rf " + dir).c_str());
}

// An installation that keys a table its own way has the index rebuilt by
// an upgrade with the key its catalogue gives, not the declared one.
TEST(Schema, AnUpgradeRebuildsAnIndexWithTheCataloguesKey) {
  std::string dir = freshDirectory();
  frame::Schema s = startUpSchema();
  frame::createDataDirectory(s, dir);
  std::string file;
  {
    dbf::Table cat(dir + "/FILES.DBF", dbf::OpenOptions{false, false});
    for (cat.goTop(); !cat.eof(); cat.skip(1))
      if (std::string(xb::alltrim(cat.getString(size_t(cat.fieldIndex("ALIAS"))))) == "gcmd") {
        file = std::string(xb::alltrim(cat.getString(size_t(cat.fieldIndex("INDF1")))));
        cat.putString(size_t(cat.fieldIndex("INDK1")), "UPPER(NUME)+COD");
      }
  }
  ASSERT_FALSE(file.empty());
  const std::string ntx = dir + "/" + file + ".NTX";
  ASSERT_EQ(std::remove(ntx.c_str()), 0);
  EXPECT_EQ(frame::missingTables(s, dir), std::vector<std::string>{"gcmd"});
  frame::createDataDirectory(s, dir);
  EXPECT_TRUE(frame::missingTables(s, dir).empty());

  xb::Runtime rt;
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  EXPECT_EQ(rt.evalText("DBUSEAREA(.T., , '" + dir + "/GCMD', 'g', .T.), DBSETINDEX('" + ntx + "'), INDEXKEY(1)").asString(),
            "UPPER(NUME)+COD");
  xdb::workAreas(rt).closeAll();
  std::system(("rm -rf " + dir).c_str());
}
