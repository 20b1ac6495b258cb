// Loading the table catalogue: slots, visibility, the local catalogue, reloads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "catalogue_fixture.h"
#include "frame/catalogue.h"
#include "support/child_hold.h"

using fixture::CatRow;
using xb::Value;

namespace {

// Loads a FILES table written into the test directory and reads the result back through slot
// numbers, slot records and FIL_ variables. Slots count from 1, slot 1 is the catalogue itself,
// and slotOf gives 0 for an alias that has none. The loading tests write their rows first and load
// afterwards, since numbers follow the order of the rows. The last two tests need no catalogue:
// one looks up index orders on an open table, the other derives the station identifier from the
// environment.
class Catalogue : public fixture::DataDir {
 protected:
  // The slash matters because names are joined straight onto this prefix: the catalogue's own slot
  // is expected as base() + "FILES".
  std::string base() { return dir + "/"; }
};

}  // namespace

// Seven rows add only four slots. The second nomm row, the xcom row marked "CP" and the none row
// without a name take no number, so both gets 4, directly after nomm at 3.
TEST_F(Catalogue, RowsBecomeSlotsInOrder) {
  fixture::writeCatalogue(dir, {
                                   {"comp", "SOC", "", "Societate"},
                                   {"nomm", "NOMM", "DATE", "Nomenclator", "", {"NOMM1", "NOMM2"}, {"COD", "DEN"}},
                                   {"nomm", "OTHER", "", "Second row of an alias"},
                                   {"xcom", "XCOM", "", "Other application", "CP"},
                                   {"both", "BOTH", "", "Two applications", "CM"},
                                   {"none", "", "", "No name, no path"},
                                   {"prn1", "LPT1", "/dev", "Imprimanta"},
                               });
  frame::loadCatalogue(rt, base());
  EXPECT_EQ(frame::catalogueSize(rt), 5);  // the catalogue itself, comp, nomm, both, prn1
  EXPECT_EQ(rt.getVar("FIL_FILE").asNumber(), 1);
  frame::Slot cat = frame::slot(rt, 1);
  EXPECT_EQ(cat.name, base() + "FILES");
  EXPECT_EQ(cat.userName, "CATALOG FISIERE");
  EXPECT_EQ(cat.key, "ALIAS");
  EXPECT_EQ(rt.getVar("FIL_COMP").asNumber(), 2);
  int n = frame::slotOf(rt, "nomm");
  ASSERT_EQ(n, 3);
  // The first row of a repeated alias wins: the slot still carries "Nomenclator" and NOMM, not the
  // later OTHER. The row's path DATE is placed under the base and gains a closing slash, and the
  // index names get the same path.
  frame::Slot s = frame::slot(rt, n);
  EXPECT_EQ(s.path, base() + "DATE/");
  EXPECT_EQ(s.name, base() + "DATE/NOMM");
  EXPECT_EQ(s.userName, "Nomenclator");
  ASSERT_EQ(s.indexes.size(), 2u);
  EXPECT_EQ(s.indexes[1], base() + "DATE/NOMM2");
  EXPECT_EQ(s.key, "COD");
  EXPECT_EQ(s.accessMode, "W");
  EXPECT_EQ(frame::slotOf(rt, "xcom"), 0);
  EXPECT_EQ(frame::slotOf(rt, "both"), 4);
  EXPECT_EQ(frame::slotOf(rt, "none"), 0);
  // A printer device keeps its path and name as written.
  int p = frame::slotOf(rt, "prn1");
  ASSERT_GT(p, 0);
  EXPECT_EQ(frame::slot(rt, p).name, "LPT1");
  EXPECT_EQ(frame::slot(rt, p).path, "/dev");
  // The arrays are public and of one length.
  for (const char* a : frame::kCatalogueArrays) EXPECT_EQ(rt.getVar(a).arrayPtr()->items.size(), 5u) << a;
}

TEST_F(Catalogue, MissingCatalogueEndsTheProgram) {
  EXPECT_EQ(endMessage([&] { frame::loadCatalogue(rt, base()); }), "1:Acces nereusit la FILES.DBF");
}

// A station holding the catalogue exclusively is waited for as for any table:
// eleven tries a second apart, then Retry/Abandon; Retry starts again.
TEST_F(Catalogue, ACatalogueHeldElsewhereIsWaitedFor) {
  fixture::writeCatalogue(dir, {{"comp", "SOC", "", "Societate"}});
  // The table is allocated and not deleted, so the child's exclusive open outlasts the lambda and
  // lasts until the child is released.
  const pid_t child =
      testsupport::holdInChild([&] { new dbf::Table(dir + "/FILES.DBF", dbf::OpenOptions{false, false}); });
  ASSERT_NE(child, 0);
  auto& ui = static_cast<frame::PlainUi&>(frame::ui(rt));
  // One answer is queued, so the first question gets Retry and the second finds no answer left;
  // the load then ends the program.
  ui.answers = {true};
  EXPECT_EQ(endMessage([&] { frame::loadCatalogue(rt, base()); }), "1:Acces nereusit la FILES.DBF");
  // Released before the checks, so that an ASSERT returning early cannot leave the child holding
  // the file.
  testsupport::releaseChild(child);
  // Eleven tries have ten one-second pauses between them, and the single Retry doubles that: 2 x
  // 10 = 20 seconds on the test's clock.
  EXPECT_DOUBLE_EQ(clock->slept, 20.0);
  ASSERT_EQ(ui.questions.size(), 2u);
  EXPECT_EQ(ui.questions[0], "Incerc sa deschid PARTAJAT fisierul CATALOG FISIERE");
}

// A local row with a blank name removes the alias, as for nomm. A row without a path is found in
// the local directory (TRLOC, LISTE), while one with a path is placed under the main base
// (ARHIVA/ARH). The local fil0 row is ignored, because that alias stands for the local catalogue
// itself.
TEST_F(Catalogue, LocalCatalogueOverridesAddsAndRemoves) {
  std::string local = dir + "/local";
  mkdir(local.c_str(), 0777);
  fixture::writeCatalogue(
      dir, {{"comp", "SOC", "", "Societate"}, {"nomm", "NOMM", "", "Nomenclator"}, {"tran", "TRAN", "", "Receptii"}});
  fixture::writeCatalogue(local, {{"nomm", "", "", ""},
                                  {"tran", "TRLOC", "", "Receptii locale"},
                                  {"archm", "ARH", "ARHIVA", "Arhiva"},
                                  {"lst", "LISTE", "", "Liste"},
                                  {"fil0", "X", "", "ignored"}});
  // The variable names the local directory and is read during the load; it is unset straight after
  // so that later tests do not pick it up.
  setenv("Z_FIL0", local.c_str(), 1);
  frame::loadCatalogue(rt, base());
  unsetenv("Z_FIL0");
  EXPECT_TRUE(rt.getVar("FIL_NOMM").isNil());
  EXPECT_EQ(frame::slot(rt, frame::slotOf(rt, "tran")).name, local + "/TRLOC");
  EXPECT_EQ(frame::slot(rt, frame::slotOf(rt, "archm")).name, base() + "ARHIVA/ARH");
  EXPECT_EQ(frame::slot(rt, frame::slotOf(rt, "lst")).name, local + "/LISTE");
  int f0 = frame::slotOf(rt, "fil0");
  ASSERT_GT(f0, 0);
  EXPECT_EQ(frame::slot(rt, f0).userName, "Catalogul fisierelor local");
}

// The main catalogue does have a fil0 row here, so the nil variable shows that "NUL" overrides the
// row as well.
TEST_F(Catalogue, NulDisablesTheLocalCatalogue) {
  fixture::writeCatalogue(dir, {{"fil0", "FILES", "LOC", "Local"}});
  setenv("Z_FIL0", "NUL", 1);
  frame::loadCatalogue(rt, base());
  unsetenv("Z_FIL0");
  EXPECT_TRUE(rt.getVar("FIL_FIL0").isNil());
}

TEST_F(Catalogue, ReloadGivesEverySlotItsNewNumber) {
  fixture::writeCatalogue(dir, {{"comp", "SOC", "", "Societate"}, {"nomm", "NOMM", "", "Nomenclator"}});
  frame::loadCatalogue(rt, base());
  EXPECT_EQ(frame::slotOf(rt, "nomm"), 3);
  // The same two aliases in swapped order: nomm moves from 3 to 2 and comp from 2 to 3. The old
  // slots are cleared before loading, and the size of 3 shows that none of them remain.
  fixture::writeCatalogue(dir, {{"nomm", "NOMM", "", "Nomenclator"}, {"comp", "SOC", "", "Societate"}});
  frame::clearCatalogue(rt);
  frame::loadCatalogue(rt, base());
  EXPECT_EQ(frame::slotOf(rt, "nomm"), 2);
  EXPECT_EQ(frame::slotOf(rt, "comp"), 3);
  EXPECT_EQ(frame::catalogueSize(rt), 3);
}

TEST_F(Catalogue, NewAliasAddsAndRedefinesSlots) {
  fixture::writeCatalogue(dir, {{"comp", "SOC", "", "Societate"}});
  frame::loadCatalogue(rt, base());
  ev("Z_NEWALIAS('cont', '/x/', 'CONT', 'Plan de conturi', {'CONT1'}, 'CONT')");
  int n = frame::slotOf(rt, "cont");
  ASSERT_EQ(n, 3);
  EXPECT_EQ(frame::slot(rt, n).name, "/x/CONT");
  EXPECT_EQ(frame::slot(rt, n).indexes.size(), 1u);
  EXPECT_EQ(frame::slot(rt, n).logKey.asString(), "CONT");
  // An index list without a primary key is refused, and so is a new alias given with no other
  // argument.
  EXPECT_EQ(endMessage([&] { ev("Z_NEWALIAS('cbal', '/x/', 'CBAL', 'Balanta', {'B1'})"); }),
            "1:z_NewAlias(...) fara cheia primara !");
  EXPECT_EQ(endMessage([&] { ev("Z_NEWALIAS('cbal')"); }), "1:z_NewAlias(...) cu parametrii eronati");
  // Redefining a known alias keeps its slot number and replaces only what is passed: the name
  // becomes /y/CONT2, while the title and the one index stay.
  ev("Z_NEWALIAS('cont', '/y/', 'CONT2')");
  EXPECT_EQ(frame::slot(rt, n).name, "/y/CONT2");
  EXPECT_EQ(frame::slot(rt, n).userName, "Plan de conturi");
  EXPECT_EQ(frame::slot(rt, n).indexes.size(), 1u);
}

// "COD" begins the keys of I2 and I5, so the answer is 5; I4 does not count, as its key begins
// with DESCEND. "DEN" begins I1 and I3, giving 3, and "DATA" begins none, giving 0.
TEST_F(Catalogue, IndexOrderByKeyPrefixTakesTheLast) {
  std::string t = dir + "/T.DBF";
  dbf::Table::create(t, {dbf::charField("COD", 5), dbf::charField("DEN", 10), dbf::dateField("DATA")});
  // The paths are passed as runtime variables so that the evaluated expressions can use them
  // without quoting.
  rt.setVar("T", Value::string(t));
  rt.setVar("D", Value::string(dir + "/"));
  ev("DBUSEAREA(.T., , T, 'T', .F.)");
  ev("DBCREATEINDEX(D + 'I1', 'DEN', {|| DEN})");
  ev("DBCREATEINDEX(D + 'I2', 'COD + DEN', {|| COD + DEN})");
  ev("DBCREATEINDEX(D + 'I3', 'DEN + COD', {|| DEN + COD})");
  ev("DBCREATEINDEX(D + 'I4', 'DESCEND(COD)', {|| DESCEND(COD)})");
  ev("DBCREATEINDEX(D + 'I5', 'COD', {|| COD})");
  EXPECT_EQ(frame::getIndOrd(rt, "COD"), 5);
  EXPECT_EQ(frame::getIndOrd(rt, "DEN"), 3);
  EXPECT_EQ(frame::getIndOrd(rt, "DATA"), 0);
}

// The identifier is the last two characters once trailing blanks are dropped, so "WS12  " gives
// "12". A single character is padded to two, and an unset STATION gives an empty string.
TEST(CatalogueHelpers, StationIdentifier) {
  struct {
    const char* station;
    const char* id;
  } cases[] = {{"PC017", "17"}, {"A", "A "}, {"WS12  ", "12"}};
  for (auto& c : cases) {
    setenv("STATION", c.station, 1);
    EXPECT_EQ(frame::statId(), c.id) << c.station;
  }
  unsetenv("STATION");
  EXPECT_EQ(frame::statId(), "");
}
