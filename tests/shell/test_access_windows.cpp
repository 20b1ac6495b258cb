// The password and developer-code windows on the virtual console: where
// they stand and how large they are, and what the field takes.
#include <gtest/gtest.h>

#include "../frame/catalogue_fixture.h"
#include "../frame/screen_fixture.h"
#include "frame/catalogue.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/access.h"
#include "shell/shell.h"
#include "xbase/dates.h"

using xb::Value;

namespace {

class AccessWindows : public screentest::ScreenTest {
 protected:
  std::vector<int> box;  // top, left, bottom, right of the window read first
  std::string bottoms;   // the bottom row at every wait
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    scripts::registerScripts(rt);
    services::registerServices(rt);
    shell::registerShell(rt);
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    dbf::Table::create(dir + "APL.DBF",
                       {dbf::charField("CODE", 1), dbf::charField("PW1", 10), dbf::charField("PW2", 10)});
    {
      dbf::Table t(dir + "APL.DBF", dbf::OpenOptions{false, false});
      t.appendBlank();
      t.putString(0, "M");
      t.putString(1, ev("Z_ENCODE('SECRET')").asString());
    }
    fixture::writeCatalogue(dir, {{"apl", "APL", "", "Aplicatii"}});
    frame::loadCatalogue(rt, dir);
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime& rt, xb::Args&) {
      if (box.empty())
        for (int i : {2, 3, 4, 5}) box.push_back((int)rt.evalText("Z_ACTWINDOW()[" + std::to_string(i) + "]").asInt());
      bottoms += vt->line(24) + "\n";
      return Value();
    });
  }
};

TEST_F(AccessWindows, ThePasswordWindowIsFiveRowsBy35InTheMiddle) {
  vt->type("SECRET{Enter}");
  ev("DBSELECTAREA(100)");
  EXPECT_TRUE(shell::accessTest(rt, Value::string("V"), Value()));
  // Rows MAXROW()/2-2 to +2, columns MAXCOL()/2-17 to +17.
  EXPECT_EQ(box, (std::vector<int>{10, 22, 14, 56}));
}

TEST_F(AccessWindows, TheDeveloperCodeWindowIsFiveRowsBy34AndTakesLowerCase) {
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  unsetenv("DOLMA_DEVSECRET");
  // The fourth character may be a lower-case letter: typed as it is, it is accepted.
  const std::string code = "D12k" + shell::developerCheck("D12k", xb::julianFromYmd(y, m, 1), "");
  vt->type(code + "{Enter}{Esc}{Esc}");
  Value mark;
  shell::developerTools(rt, true, false, "", &mark, false);
  ASSERT_EQ(box.size(), 4u);
  EXPECT_EQ(box[2] - box[0] + 1, 5);
  EXPECT_EQ(box[3] - box[1] + 1, 34);
  EXPECT_EQ(bottoms.find("Parola eronata"), std::string::npos) << bottoms;
}

}  // namespace
