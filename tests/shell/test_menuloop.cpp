// The main menu on the virtual console: the bar over the menu tree, items
// running their routines, Terminare, and Esc with its question.
#include <gtest/gtest.h>

#include <memory>

#include "console/virtual_terminal.h"
#include "fixture.h"
#include "frame/screen_glue.h"
#include "shell/menuloop.h"
#include "xdb/workareas.h"

namespace shelltest {
namespace {

class MenuLoop : public ShellTest {
 protected:
  con::VirtualTerminal* vt = nullptr;
  std::vector<std::vector<std::string>> shots;  // the screen at each key read
  std::vector<std::string> ran;

  void SetUp() override {
    xdb::registerDatabaseFunctions(rt);
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    vt = device.get();
    frame::installConsole(rt, std::move(device));
    rt.replaceFunction("Z_IDLE", [this](xb::Runtime&, xb::Args& a) {
      if (a.str(0) == "<") {
        std::vector<std::string> s;
        for (int r = 0; r < 25; ++r) s.push_back(frame::console(rt).screen().row_text(r));
        shots.push_back(s);
      }
      return Value::logical(false);
    });
    // Two routines of the menu standing in for their screens.
    for (const char* name : {"OP_TRAN", "OP_FIRM"})
      rt.registerFunction(name, [this, name](xb::Runtime&, xb::Args&) {
        ran.push_back(name);
        return Value::logical(true);
      });
  }
  void loop(const std::string& keys) {
    shots.clear();
    ran.clear();
    vt->type(keys);
    call("X_MENULOOP");
    EXPECT_EQ(vt->pending(), 0u) << keys;
  }
  bool everShown(const std::string& text) {
    for (auto& s : shots)
      for (auto& row : s)
        if (row.find(text) != std::string::npos) return true;
    return false;
  }
  std::string ranText() {
    std::string s;
    for (auto& r : ran) s += (s.empty() ? "" : ",") + r;
    return s;
  }
};

TEST_F(MenuLoop, TheBarAndItsFirstPulldown) {
  loop("{Esc}{Enter}");
  ASSERT_FALSE(shots.empty());
  const auto& s = shots[0];
  EXPECT_NE(s[2].find("Gestiunea si contabilitatea activitatii comerciale, financiare si a stocurilor"),
            std::string::npos);
  EXPECT_EQ(s[4].substr(0, 23),
            "\xB3"
            "Cataloage\xB3Intrari\xB3"
            "Stoc");
  EXPECT_EQ(s[1][0], '\xDA');
  EXPECT_EQ(s[1][79], '\xBF');
  // The pull-down of "Intrari" is open from the start, under its command.
  EXPECT_EQ(s[9].substr(10, 20), "\xB3 Receptii/Intrari  ");
}

TEST_F(MenuLoop, EndsAndStays) {
  struct Case {
    const char* keys;
    const char* ran;
    bool asked;
  } cases[] = {
      // Terminare, reached leftwards from the second command.
      {"{Left}{Left}{Enter}", "", false},
      // Esc asks; " Da " ends.
      {"{Esc}{Enter}", "", true},
      // " Nu " stays in the menu, which keeps its place; an item runs its routine and the menu comes back.
      {"{Esc}{Right}{Enter}{Enter}{Left}{Left}{Enter}", "OP_TRAN", true},
      // Right on the last command wraps to the first.
      {"{Left}{Left}{Right}{Right}{Right}{Right}{Right}{Right}{Right}{Enter}{Right}{Right}{Enter}", "OP_FIRM", false},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.keys);
    loop(c.keys);
    EXPECT_EQ(ranText(), c.ran);
    EXPECT_EQ(everShown(" Sfirsit program ? "), c.asked);
  }
}

TEST_F(MenuLoop, AnItemOfAPartNotBuiltSaysSo) {
  loop("{Down}{Enter}{Enter}{Left}{Left}{Enter}");
  EXPECT_TRUE(everShown("Aceasta operatie nu este inca disponibila in program."));
  EXPECT_TRUE(everShown("(OP_LOTM)"));
  EXPECT_EQ(ranText(), "");
}

// Ctrl F1 pressed again inside the notes' editor opens no second one.
TEST_F(ShellTest, TheNotesAreNotOpenedInsideThemselves) {
  int opened = 0;
  for (const char* editor : {"Z_EDITFILE", "Z_VIEWFILE"})
    rt.replaceFunction(editor, [&opened](xb::Runtime& rt, xb::Args&) {
      if (++opened == 1) rt.evalText("XNOTITE()");
      return Value::logical(true);
    });
  EXPECT_TRUE(call("XNOTITE").asBool());
  EXPECT_EQ(opened, 1);
  // Closed, the notes open again.
  EXPECT_TRUE(call("XNOTITE").asBool());
  EXPECT_EQ(opened, 2);
}

}  // namespace
}  // namespace shelltest
