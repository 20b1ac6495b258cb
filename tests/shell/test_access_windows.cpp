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
  std::vector<std::string> waits;  // at every wait: the window on top, its field row and the bottom row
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
      const bool window = rt.evalText("VALTYPE(Z_ACTWINDOW())").asString() == "A";
      std::string w = window ? "[" + std::to_string(rt.evalText("Z_ACTWINDOW()[3]").asInt()) + "] " : "[] ";
      for (int r = 0; r < 24; ++r)
        if (vt->line(r).find("Instrumente") != std::string::npos) w += "(tools) ";
      waits.push_back(w + (box.empty() ? "" : vt->line(box[0] + 2)) + "|" + vt->line(24));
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

// A wrong value is refused inside the same window, its field cleared; the
// third wrong one is shown until a key and closes the window.
TEST_F(AccessWindows, AWrongValueClearsTheFieldOfTheSameWindow) {
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  unsetenv("DOLMA_DEVSECRET");
  const std::string code = "D12*" + shell::developerCheck("D12*", xb::julianFromYmd(y, m, 1), "");
  struct Case {
    const char* what;
    std::string keys;
    bool accepted;
  } cases[] = {
      {"developer code", "D12*0000{Enter}" + code + "{Enter}{Esc}", true},
      {"password", "GRESIT{Enter}SECRET{Enter}", true},
      {"password, three wrong", "A{Enter}B{Enter}C{Enter} ", false},
  };
  for (auto& c : cases) {
    box.clear();
    waits.clear();
    vt->type(c.keys);
    bool ok = false;
    std::string all;
    if (c.what[0] == 'd') {
      Value mark;
      shell::developerTools(rt, true, false, "", &mark, false);
      for (auto& w : waits) ok = ok || w.find("(tools)") != std::string::npos;
    } else {
      ev("DBSELECTAREA(100)");
      ok = shell::accessTest(rt, Value::string("V"), Value::string("PW1"));
    }
    EXPECT_EQ(ok, c.accepted) << c.what;
    for (auto& w : waits) all += w + "\n";
    ASSERT_EQ(box.size(), 4u) << c.what;
    // The refusal stands on the bottom row over the same window, whose field is empty again.
    const std::string same = "[" + std::to_string(box[1]) + "]";
    EXPECT_TRUE(std::any_of(waits.begin(), waits.end(), [&](const std::string& w) {
      const std::string field = w.substr(0, w.find('|'));
      return w.rfind(same, 0) == 0 && w.find("Parola eronata") != std::string::npos &&
             field.find(':') != std::string::npos && field.find('*') == std::string::npos;
    })) << c.what << "\n" << all;
    // It never closes before it is answered.
    EXPECT_TRUE(std::none_of(waits.begin(), waits.end(), [&](const std::string& w) {
      return w.find("Parola eronata") != std::string::npos && w.rfind(same, 0) != 0;
    })) << c.what << "\n" << all;
  }
}

}  // namespace
