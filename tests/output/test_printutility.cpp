// The print utility on the virtual console: the lists of the lists
// catalogue in its window.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "../support/collect_messages.h"
#include "output/lists.h"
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

// Imprimare directa asks the pages in its dialog: a last page past the
// list's is refused there, and the range taken reprints the set-up bytes
// and those pages only.
TEST_F(PrintUtility, DirectPrintReprintsThePagesAskedInItsDialog) {
  rt.declarePublic("o");
  ev("Z_NEWALIAS('art', '" + dir + "', 'ART', 'Articole')");
  dbf::Table::create(dir + "ART.DBF", {dbf::charField("COD", 2)});
  ev("Z_USEALIAS('art', NIL, 'SW')");
  for (int i = 1; i <= 5; ++i) ev("DBAPPEND(), art->COD := 'R" + std::to_string(i) + "', DBCOMMIT(), DBUNLOCK()");
  // Four lines a page hold one record: five pages.
  ev("o := Z_NEWPRINT('D', 'cinci', 'Cinci pagini', '', NIL, NIL, {Z_NEWPCOLUMN('Cod', {|| COD})}, {}, 4, 0, 1, 0, 0)");
  ev("o[31] := '<I>', DBSELECTAREA('art'), DBGOTOP(), Z_BEGPRINT(o), Z_REPORT(o), Z_ENDPRINT(o)");
  const std::string list = texttest::readFile(output::listsDirectory(rt) + "CINCI.LST");
  const size_t ff1 = list.find('\f'), ff3 = list.find('\f', list.find('\f', ff1 + 1) + 1);
  ASSERT_NE(ff3, std::string::npos);
  setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
  ASSERT_TRUE(ev("Z_USEALIAS('lst', NIL, 'SW'), VF_LST3('CINCI')").asBool());
  vt->type("2{Enter}6{Enter}{F12}3{Enter}");
  EXPECT_TRUE(ev("LIST_DPRINT()").asBool());
  unsetenv("TEST_LPT1");
  ASSERT_EQ(snaps.size(), 1u);
  std::string screen;
  for (auto& r : snaps[0]) screen += r + "\n";
  EXPECT_NE(screen.find("Listare cinci pagini"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Nr.pagina:"), std::string::npos) << screen;
  EXPECT_NE(snaps[0].back().find("Ultima pagina > nr.pagini din lista"), std::string::npos) << screen;
  EXPECT_EQ(texttest::readFile(dir + "lpt1.out"), "<I>" + list.substr(ff1 + 1, ff3 - ff1));
}

// The viewer shows the list file itself, titled with the list's name whole:
// a reprint while it is open is told to the user and shown.
TEST_F(PrintUtility, TheViewerShowsTheListFileAndSeesAReprint) {
  std::vector<std::string> errors;
  testsupport::collectMessages(rt, errors);
  rt.declarePublic("o");
  ev("o := Z_NEWPRINT('D', 'vedere', 'Factura/iesire: FAC 0000012345', '', {}, NIL,"
     " {Z_NEWPCOLUMN(SPACE(20), {|| ''})}, {}, 20, 0, 0, 0, 0)");
  ev("Z_BEGPRINT(o), Z_PDEVOUT('Rind de lista'), Z_ENDPRINT(o)");
  const std::string path = output::listsDirectory(rt) + "VEDERE.LST";
  // Another workstation prints the list again (its time a little later).
  rt.registerFunction("REPRINT", [path](xb::Runtime& rt, xb::Args&) {
    rt.evalText("Z_BEGPRINT(o), Z_PDEVOUT('Rind nou'), Z_ENDPRINT(o)");
    struct stat st {};
    ::stat(path.c_str(), &st);
    struct timespec times[2] = {{st.st_atime, 0}, {st.st_mtime + 10, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return xb::Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| REPRINT()}")));
  ASSERT_TRUE(ev("Z_USEALIAS('lst', NIL, 'SW'), VF_LST3('VEDERE')").asBool());
  vt->type("{F12}{F11}{Down}{F12}{Esc}");
  ev("X_VIEWLIST()");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Rind de lista"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Factura/iesire: FAC 0000012345"), std::string::npos) << snap(0);
  EXPECT_NE(std::find(errors.begin(), errors.end(), "Modificari de alt utilizator !"), errors.end())
      << testing::PrintToString(errors);
  EXPECT_NE(snap(1).find("Rind nou"), std::string::npos) << snap(1);
}

}  // namespace
