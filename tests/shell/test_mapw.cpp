// Another database's tables mapped into the catalogue: the owner check,
// the slots made or replaced, the refusals; catalogue entries saved and put
// back; paths cut from their end; directory trees deleted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/schema.h"
#include "shell/company.h"
#include "shell/fileutil.h"
#include "shell/mapw.h"
#include "fixture.h"
#include "xdb/workareas.h"

namespace {

using namespace shelltest;

// A data directory whose catalogue names the sibling database's directory
// (slot fil_c), and that database: catalogue, applications, company, and
// two tables in a subdirectory.
class Mapping : public ShellTest {
 protected:
  // Both paths end in a slash, since the tests and the expected values append names to them
  // directly. `other` lies inside `dir`, so removing `dir` removes both databases.
  std::string dir, other;

  // Order matters here: both databases must be on disk before the catalogue of `dir` is loaded,
  // and the company name set last equals the owner written to the sibling, so the owner check
  // passes unless a test changes one side.
  void SetUp() override {
    xdb::registerDatabaseFunctions(rt);
    char tmpl[] = "/tmp/mapwXXXXXX";
    dir = std::string(mkdtemp(tmpl)) + "/";
    other = dir + "ZPLOK/";
    frame::Schema ours;
    ours.declare({"c", "", "ZPLOK", "Baza de date", "", {}, {}});
    frame::createDataDirectory(ours, dir);
    siblingDatabase("Firma SRL", "C");
    rt.declarePublic("Z_APPLCODE", S("M"));
    rt.declarePublic("Z_APPLNAME", S("zDOLMA"));
    frame::loadCatalogue(rt, dir);
    shell::companyData(rt).fields = {{"SH_NAME", S("Firma SRL")}};
  }
  // A test may leave a mapped table open, as the one calling Z_USEALIAS does, so the work areas
  // are closed before their files are deleted.
  void TearDown() override {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
  }

  // Writes the sibling database from scratch. `allowed` becomes the only application code in
  // APLIC, and `owner` goes into the second row of SOCIET, after a row with another name, so a
  // check that looked at the first row alone would not match. The row-filling lambdas capture both
  // strings by value.
  void siblingDatabase(const std::string& owner, const std::string& allowed) {
    using namespace dbf;
    frame::Schema s;
    s.declare(
        {"apl", "APLIC", "", "Aplicatii", "", {charField("CODE", 1), charField("NAME", 30)}, {}, [allowed](Table& t) {
           t.appendBlank();
           t.putString(0, allowed);
         }});
    s.declare({"comp", "SOCIET", "", "Societate", "", {charField("SH_NAME", 40)}, {}, [owner](Table& t) {
                 t.appendBlank();
                 t.putString(0, "Autorul programului");
                 t.appendBlank();
                 t.putString(0, owner);
               }});
    // The third field is the subdirectory and the last one pairs an index file with its key, which
    // is why the mapped slot is later expected to have the index other + "DATE/CONT1" and the key
    // "CONT".
    s.declare({"cont", "CONT", "DATE", "Plan de conturi", "", {charField("CONT", 11)}, {{"CONT1", "CONT"}}});
    s.declare({"stat", "STARE", "DATE", "Stare", "", {dateField("DATA")}, {}});
    frame::createDataDirectory(s, other);
  }

  Value tables(std::initializer_list<Value> items) { return arrayOf(items); }
  // Fixes the application code "C" and the name "zPLOK" that the messages quote. `check` selects
  // how an owner mismatch is treated, and `show` false suppresses the error messages.
  bool mapw(const Value& list, const Value& check, bool show = true) {
    return shell::xMapw(rt, "C", "zPLOK", list, check, show);
  }
  // Flattens each message into its title followed by its lines, so one vector comparison covers
  // text, order and the absence of further messages.
  std::vector<std::string> messageLines() {
    std::vector<std::string> out;
    for (auto& [title, lines] : plainUi().messages) {
      out.push_back(title);
      for (auto& l : lines) out.push_back(l);
    }
    return out;
  }
};

TEST_F(Mapping, MapsTablesReadOnlyUnderTheirOwnOrNewNames) {
  // A plain string keeps the sibling's alias; a pair gives the sibling's alias first and the local
  // one second. So "stat" is reachable here only as "xstat".
  ASSERT_TRUE(mapw(tables({S("cont"), arrayOf({S("stat"), S("xstat")})}), L(true)));
  int n = frame::slotOf(rt, "cont");
  ASSERT_GT(n, 0);
  frame::Slot s = frame::slot(rt, n);
  EXPECT_EQ(s.path, other + "DATE/");
  EXPECT_EQ(s.name, other + "DATE/CONT");
  EXPECT_EQ(s.userName, "Plan de conturi");
  EXPECT_EQ(s.accessMode, "R");
  ASSERT_EQ(s.indexes.size(), 1u);
  EXPECT_EQ(s.indexes[0], other + "DATE/CONT1");
  EXPECT_EQ(s.key, "CONT");
  // slotOf answers 0 for an alias without a slot, so real slot numbers start above 0.
  EXPECT_EQ(frame::slotOf(rt, "stat"), 0);
  EXPECT_EQ(frame::slot(rt, frame::slotOf(rt, "xstat")).name, other + "DATE/STARE");
  // The mapped table opens through the catalogue, and read-only.
  EXPECT_TRUE(rt.evalText("Z_USEALIAS('cont')").asBool());
  EXPECT_TRUE(plainUi().messages.empty());
}

TEST_F(Mapping, ASlotThatExistsIsReplacedNotAdded) {
  ASSERT_TRUE(mapw(tables({S("cont")}), L(true)));
  const int slot = frame::slotOf(rt, "cont");
  const int size = frame::catalogueSize(rt);
  // Changing the mode to "W" first makes the second mapping observable: "R" at the end shows the
  // slot was rewritten, while the same number and catalogue size show nothing was appended.
  frame::setAccessMode(rt, slot, "W");
  ASSERT_TRUE(mapw(tables({S("cont")}), L(true)));
  EXPECT_EQ(frame::slotOf(rt, "cont"), slot);
  EXPECT_EQ(frame::catalogueSize(rt), size);
  EXPECT_EQ(frame::slot(rt, slot).accessMode, "R");
}

TEST_F(Mapping, OwnerCheckRefusesWarnsOrIsSkipped) {
  shell::companyData(rt).fields = {{"SH_NAME", S("Alta firma")}};
  // "D" (and .T., NIL, a text without letters) refuses and maps nothing.
  EXPECT_FALSE(mapw(tables({S("cont")}), L(true)));
  EXPECT_EQ(frame::slotOf(rt, "cont"), 0);
  EXPECT_EQ(messageLines(),
            (std::vector<std::string>{" Conectare nereusita ! ", "Proprietar date diferit in zPLOK si zDOLMA"}));
  plainUi().messages.clear();
  EXPECT_FALSE(mapw(tables({S("cont")}), S("?")));
  // Errors need not be shown.
  plainUi().messages.clear();
  EXPECT_FALSE(mapw(tables({S("cont")}), Value(), false));
  EXPECT_TRUE(plainUi().messages.empty());
  // "d" warns and maps.
  EXPECT_TRUE(mapw(tables({S("cont")}), S("d")));
  EXPECT_GT(frame::slotOf(rt, "cont"), 0);
  EXPECT_EQ(messageLines(), (std::vector<std::string>{" Atentie ! ", "Proprietar date diferit in zPLOK si zDOLMA"}));
  // .F. checks nothing.
  plainUi().messages.clear();
  // The owner still differs at this point. Mapping "stat" without any message therefore shows the
  // mismatch was not reported, unlike the "d" case just before.
  EXPECT_TRUE(mapw(tables({S("stat")}), L(false)));
  EXPECT_TRUE(plainUi().messages.empty());
}

// The cases share one fixture and their changes accumulate, so their order counts. The last one
// runs with FILES.DBF already deleted, yet expects the complaint about fil_c, which means the slot
// is checked before the sibling's files. In the first case one unknown alias fails the call
// although "cont" is valid.
TEST_F(Mapping, RefusalsNameWhatIsMissing) {
  struct Case {
    std::function<void()> change;
    Value list;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases = {
      {[] {}, tables({S("cont"), S("tbal")}), {"tbal - nedefinit in " + other}},
      {[&] { std::system(("rm " + other + "FILES.DBF").c_str()); },
       tables({S("cont")}),
       {"Nu este o baza de date de tip VORAN: ", other}},
      {[&] { rt.setVar("fil_c", Value()); }, tables({S("cont")}), {"fil_c -nu este definit !"}},
  };
  for (auto& c : cases) {
    c.change();
    plainUi().messages.clear();
    EXPECT_FALSE(mapw(c.list, L(true)));
    std::vector<std::string> want = {" Conectare nereusita ! "};
    want.insert(want.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(messageLines(), want);
  }
}

TEST_F(Mapping, AnApplicationTheOtherDatabaseDoesNotKnowIsRefused) {
  // The sibling is rebuilt at the same path, so the loaded catalogue still points to it. Only the
  // permitted code changes, to "X", while mapw asks for "C"; the owner still matches and cannot be
  // the cause of the refusal.
  std::system(("rm -rf " + other).c_str());
  siblingDatabase("Firma SRL", "X");
  EXPECT_FALSE(mapw(tables({S("cont")}), L(true)));
  EXPECT_EQ(messageLines(),
            (std::vector<std::string>{" Conectare nereusita ! ", "zPLOK -aplicatie nepermisa in " + other}));
}

TEST_F(Mapping, EntriesAreSavedAndPutBack) {
  ASSERT_TRUE(mapw(tables({S("cont")}), L(true)));
  const int slot = frame::slotOf(rt, "cont");
  Value entry = rt.evalText("X_SAVE_FILE(fil_cont)");
  ASSERT_TRUE(entry.isArray());
  // These C++ indexes count from 0: item 1 is the full table name and item 4 the access mode. The
  // SAVED[2][2] evaluated below counts from 1 and is the value of the second pair.
  EXPECT_EQ(entry.arrayPtr()->items[1].asString(), other + "DATE/CONT");
  EXPECT_EQ(entry.arrayPtr()->items[4].asString(), "R");
  // By alias: pairs, NIL for an alias without a slot.
  rt.declarePublic("SAVED", rt.evalText("X_SAVE_FILE({'cont', 'nimic'})"));
  EXPECT_EQ(rt.evalText("LEN(SAVED)").asInt(), 2);
  EXPECT_TRUE(rt.evalText("SAVED[2][2] == NIL").asBool());
  // Changed, then put back; the alias saved as NIL is removed.
  rt.evalText("Z_NEWALIAS('cont', '/tmp/', 'ALTUL', 'Altul', NIL, NIL, 'W')");
  // "nimic" gets a slot after the save, so that the restore has something to remove.
  rt.evalText("Z_NEWALIAS('nimic', '/tmp/', 'NIMIC', 'Nimic')");
  rt.evalText("X_REST_FILE(SAVED)");
  EXPECT_EQ(frame::slotOf(rt, "cont"), slot);
  EXPECT_EQ(frame::slot(rt, slot).name, other + "DATE/CONT");
  EXPECT_EQ(frame::slot(rt, slot).accessMode, "R");
  EXPECT_TRUE(rt.evalText("fil_nimic == NIL").asBool());
  expectEnd([&] { rt.evalText("X_SAVE_FILE(.T.)"); }, "x_save_file() -parametrii eronati!");
  expectEnd([&] { rt.evalText("X_REST_FILE(5)"); }, "x_rest_file() -parametrii eronati!");
}

// When a path is too long, the cut falls at the first separator that lets "..." and the rest fit.
// At width 35, "/intrari/facturi/scan01.pdf" has 27 characters and makes 30 with the dots; adding
// "/documente" would make 40. With no separator to cut at, the last width - 3 characters are kept,
// so width 12 leaves the 9 of "separator".
TEST(FileRight, CutsAfterASeparatorToFit) {
  const std::string p60 = "/date/firma/arhiva/2026/documente/intrari/facturi/scan01.pdf";
  ASSERT_EQ(p60.size(), 60u);
  struct {
    std::string path;
    int width;
    std::string want;
  } cases[] = {
      {p60, 35, ".../intrari/facturi/scan01.pdf"},
      {p60, 60, p60},
      {"/a/b", 10, "/a/b"},
      {"/x/unnumenufoartelungfaraseparator", 12, "...separator"},
  };
  for (auto& c : cases) {
    std::string r = shell::fileRight(c.path, c.width);
    EXPECT_EQ(r, c.want) << c.path << " " << c.width;
    EXPECT_LE((int)r.size(), c.width);
  }
}

class DelTree : public ShellTest {
 protected:
  std::string base;
  void SetUp() override {
    char tmpl[] = "/tmp/deltreeXXXXXX";
    base = std::string(mkdtemp(tmpl)) + "/";
  }
  // Write permission is restored first, because a failed test can leave a read-only directory
  // whose entries rm could not remove.
  void TearDown() override { std::system(("chmod -R u+w " + base + " 2>/dev/null; rm -rf " + base).c_str()); }
  static void touch(const std::string& p) { std::ofstream(p) << "x"; }
  // lstat looks at the entry itself, so a symbolic link counts as existing even when its target is
  // gone.
  static bool exists(const std::string& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0;
  }
};

TEST_F(DelTree, DeletesReadOnlyEntriesButNeverFollowsALink) {
  // Outside the tree: must survive.
  ::mkdir((base + "outside").c_str(), 0777);
  touch(base + "outside/keep.txt");
  ::mkdir((base + "tree").c_str(), 0777);
  ::mkdir((base + "tree/sub").c_str(), 0777);
  touch(base + "tree/a.txt");
  // This file and its directory are made read-only below. The directory is the real obstacle:
  // without write permission on it, an ordinary user cannot unlink what it holds.
  touch(base + "tree/sub/b.txt");
  ::chmod((base + "tree/sub/b.txt").c_str(), 0444);
  ::chmod((base + "tree/sub").c_str(), 0555);
  // The link must itself be removed for the tree to disappear, while the file behind it has to
  // stay.
  ASSERT_EQ(::symlink((base + "outside").c_str(), (base + "tree/link").c_str()), 0);
  EXPECT_TRUE(shell::xDelTree(rt, S(base + "tree")));
  EXPECT_FALSE(exists(base + "tree"));
  EXPECT_TRUE(exists(base + "outside/keep.txt"));
}

TEST_F(DelTree, AnswersForWhatIsNotADirectory) {
  touch(base + "file.txt");
  // The link points to `base` itself, so following it would delete file.txt, which the check after
  // the call would reveal.
  ASSERT_EQ(::symlink((base).c_str(), (base + "dirlink").c_str()), 0);
  EXPECT_FALSE(shell::xDelTree(rt, S(base + "file.txt")));
  EXPECT_TRUE(exists(base + "file.txt"));
  EXPECT_FALSE(shell::xDelTree(rt, S(base + "dirlink")));
  EXPECT_TRUE(exists(base + "file.txt"));
  // A path that does not exist counts as success, since nothing is left to delete, whereas a file,
  // a link to a directory or a value that is not text gives false.
  EXPECT_TRUE(shell::xDelTree(rt, S(base + "nothing")));
  EXPECT_FALSE(shell::xDelTree(rt, N(3)));
}

}  // namespace
