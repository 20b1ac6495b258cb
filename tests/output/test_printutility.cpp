// The print utility on the virtual console: the lists of the lists
// catalogue in its window.
#include "text_fixture.h"

namespace {

class PrintUtility : public texttest::TextScreen {
 protected:
  // The applications table the utility opens beside the lists.
  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    scripts::declareScriptTables(s);
    shell::declareShellTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    snapOnF12();
  }
  // A list file of one line printed under a name and a title.
  void list(const std::string& name, const std::string& title) {
    ev("o := Z_NEWPRINT('D', '" + name + "', '" + title + "', '', {}, NIL, {}, {}, 20, 0, 0, 0, 0)");
    ev("Z_BEGPRINT(o), Z_PDEVOUT('" + title + "'), Z_ENDPRINT(o)");
  }
  std::string glass() { return snap(snaps.size() - 1); }
};

TEST_F(PrintUtility, TheWindowShowsTheListsOfTheCatalogue) {
  rt.declarePublic("o");
  list("R260001", "Receptie: NIR 260001");
  list("F000001", "Factura/iesire: FAC 1");
  xdb::workAreas(rt).closeAll();
  vt->type("{Wait 1}{F12}{Esc}");
  ev("Z_PRINT()");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string g = glass();
  EXPECT_NE(g.find("R260001 "), std::string::npos) << g;
  EXPECT_NE(g.find("Receptie: NIR 260001"), std::string::npos) << g;
  EXPECT_NE(g.find("F000001 "), std::string::npos) << g;
}

// The typed filters: the name by containment, the code from its start.
TEST_F(PrintUtility, TheListsAreFilteredByNameAndCode) {
  rt.declarePublic("o");
  list("R260001", "Receptie: NIR 260001");
  list("F000001", "Factura/iesire: FAC 1");
  list("F000002", "Factura/iesire: FAC 2");
  xdb::workAreas(rt).closeAll();
  // Opened on the date, one column left is the name, one more the code.
  vt->type("{Wait 1}{Ctrl-Left}fac 2{Wait 0.5}{F12}{Ctrl-Y}{Ctrl-Left}r2{Wait 0.5}{F12}{Esc}");
  ev("Z_PRINT()");
  ASSERT_EQ(snaps.size(), 2u);
  const std::string byName = snap(0), byCode = snap(1);
  EXPECT_NE(byName.find("F000002 "), std::string::npos) << byName;
  EXPECT_EQ(byName.find("F000001 "), std::string::npos) << byName;
  EXPECT_EQ(byName.find("R260001 "), std::string::npos) << byName;
  EXPECT_NE(byCode.find("R260001 "), std::string::npos) << byCode;
  EXPECT_EQ(byCode.find("F00000"), std::string::npos) << byCode;
}

}  // namespace
