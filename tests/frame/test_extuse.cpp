// Opening another installation's tables from a script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "frame/errorsys.h"

using xb::Value;

namespace {
class ExtUse : public fixture::DataDir {};
}  // namespace

TEST_F(ExtUse, ExternalTablesOpenInFreshAreasAndReportFailures) {
  std::string ext = dir + "/other";
  mkdir(ext.c_str(), 0777);
  mkdir((ext + "/DATE").c_str(), 0777);
  dbf::Table::create(ext + "/DATE/CONT.DBF", {dbf::charField("CONT", 11), dbf::charField("DEN", 30)});
  fixture::writeCatalogue(ext, {{"cont", "CONT", "DATE", "Plan de conturi"},
                                {"cbal", "CBAL", "DATE", "Balanta"},
                                {"xhid", "XHID", "DATE", "Alta aplicatie", "Q"}});
  rt.setVar("EXT", Value::string(ext));
  ev("O := Z_EXTUSE():Init(EXT, 'M', 'S', 0)");
  ev("O:set_afis({'cont', {'cont', 'CONTX'}})");
  EXPECT_TRUE(ev("O:open()").asBool());
  EXPECT_EQ(ev("O:serrmsg").asString(), "");
  EXPECT_EQ(ev("SELECT()").asNumber(), 202);  // 201 held the catalogue meanwhile
  EXPECT_EQ(ev("ALIAS()").asString(), "CONT");
  EXPECT_EQ(ev("LEN(O:afis)").asNumber(), 1);  // the duplicate is ignored
  EXPECT_EQ(ev("O:afis[1]['SPATHF']").asString(), ext + "/DATE/CONT.DBF");
  ev("O:close()");
  EXPECT_FALSE(ev("USED()").asBool());

  struct {
    const char* tables;
    std::string message;
  } cases[] = {
      {"{'nope'}", "Fisierul extern nu este definit: nope"},
      {"{'xhid'}", "Fisierul extern nu este definit: xhid"},
      {"{'cbal'}", "Nu exista fisierul: " + ext + "/DATE/CBAL.DBF !"},
  };
  for (auto& c : cases) {
    ev(std::string("O2 := Z_EXTUSE():Init(EXT, 'M'), O2:set_afis(") + c.tables + ")");
    EXPECT_FALSE(ev("O2:open()").asBool()) << c.tables;
    EXPECT_EQ(ev("O2:serrmsg").asString(), c.message);
  }
  ev("O3 := Z_EXTUSE():Init(EXT, '')");
  EXPECT_FALSE(ev("O3:open()").asBool());
  EXPECT_EQ(ev("O3:serrmsg").asString(), "z_ExtUse() -cod aplicatie nedefinit!");
  ev("O4 := Z_EXTUSE():Init(EXT + '/none', 'M')");
  EXPECT_FALSE(ev("O4:open()").asBool());
  EXPECT_EQ(ev("O4:serrmsg").asString(), "Catalogul fisierelor (extern) nu exista!");
}

// A table of the other installation whose index file is missing is a failure of the open,
// told through serrmsg under the program's own error handler, which would otherwise end the
// program; the table opened before it is closed by close() as usual.
TEST_F(ExtUse, MissingIndexFileIsReportedNotFatal) {
  frame::installErrorHandler(rt);
  std::string ext = dir + "/other";
  mkdir(ext.c_str(), 0777);
  dbf::Table::create(ext + "/CONT.DBF", {dbf::charField("CONT", 11)});
  fixture::writeCatalogue(ext, {{"cont", "CONT", "", "Plan de conturi", "", {"CONT1"}, {"CONT"}}});
  rt.setVar("EXT", Value::string(ext));
  ev("O := Z_EXTUSE():Init(EXT, 'M', 'S', 0), O:set_afis({'cont'})");
  bool opened = true;
  EXPECT_EQ(endMessage([&] { opened = ev("O:open()").asBool(); }), "");
  EXPECT_FALSE(opened);
  std::string msg = ev("O:serrmsg").asString();
  EXPECT_NE(msg.find("DBFNTX/"), std::string::npos) << msg;
  EXPECT_NE(msg.find(ext + "/CONT1.NTX"), std::string::npos) << msg;
  ev("O:close()");
  EXPECT_FALSE(ev("USED()").asBool());
}
