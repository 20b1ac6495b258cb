// The annex directory listing: entries in the order a user looks for them
// (directories first, then by name whatever the case, hidden files included),
// sizes and directories shown as such, the count, and the work table gone.
#include <sys/stat.h>

#include <fstream>

#include "output/output.h"
#include "scripts/scripts.h"
#include "text_fixture.h"
#include "support/print_setup.h"

namespace {

using xb::Value;

// SetUp builds a small annex tree under the data directory. The names are created out of order
// (zeta before Alfa, b.txt before .ascuns), so creation order cannot pass for the sorted one.
class AnnexList : public texttest::TextScreen {
 protected:
  std::string annex;

  void declare(frame::Schema& s) override {
    TextScreen::declare(s);
    scripts::declareScriptTables(s);
  }
  void SetUp() override {
    TextScreen::SetUp();
    ev(testsupport::printerAndPaper("LAT", 200, "1B,40,"));
    // The trailing slash matters: the names below are appended to this path directly.
    annex = dir + "ANEXE/";
    ::mkdir(annex.c_str(), 0755);
    for (const char* d : {"zeta", "Alfa"}) ::mkdir((annex + d).c_str(), 0755);
    // The unnamed stream closes at the end of the statement, so all 1234567 bytes are on disk
    // before the listing reads the size.
    std::ofstream(annex + "b.txt") << std::string(1234567, 'x');
    std::ofstream(annex + "A.doc") << "a";
    std::ofstream(annex + ".ascuns") << "h";
    // Must exist before the tests pass it by reference as @MSG; the refusal's reason is read back
    // from it.
    rt.declarePublic("MSG");
  }
  bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  }
};

TEST_F(AnnexList, ListsDirectoriesFirstThenFilesByNameWithTheCount) {
  std::string viewed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { viewed = v.file; };
  // The destination list, its third entry: the screen.
  vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
  ASSERT_TRUE(ev("LIST_ANEXE('" + annex + "', @MSG)").asBool());
  ASSERT_EQ(viewed, dir + "LISTE/ECRAN07.LST");
  const std::string text = texttest::readFile(viewed);
  EXPECT_NE(text.find("Catalog anexe: " + annex), std::string::npos) << text;
  EXPECT_NE(text.find("Nume fisier/ catalog"), std::string::npos);
  std::vector<size_t> at;
  for (const char* name : {" Alfa ", " zeta ", " .ascuns ", " A.doc ", " b.txt "}) {
    at.push_back(text.find(name));
    // npos is the largest size_t, so a missing last name would still count as sorted below; the
    // test stops here instead.
    ASSERT_NE(at.back(), std::string::npos) << name << "\n" << text;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << text;
  EXPECT_NE(text.find("<DIR>"), std::string::npos);
  EXPECT_NE(text.find("        1,234,567"), std::string::npos) << text;
  // Two directories and three files make 5; "." and ".." are not counted.
  EXPECT_NE(text.find("Nr.total fisiere/ cataloage: 5"), std::string::npos);
  EXPECT_FALSE(exists("/tmp/ANXLST07.DBF") || exists(dir + "ANXLST07.DBF")) << "the work table is erased";
  // SELECT gives 0 for an alias open in no work area.
  EXPECT_EQ(ev("SELECT('anexe')").asInt(), 0);
}

TEST_F(AnnexList, MissingDirectoryIsRefusedWithItsReason) {
  // No keys are queued here, as the refusal should come before the destination list.
  EXPECT_FALSE(ev("LIST_ANEXE('" + dir + "NUEXISTA', @MSG)").asBool());
  EXPECT_EQ(ev("MSG").asString(), "Catalog anexe inexistent!");
  EXPECT_FALSE(exists(dir + "LISTE/ANXLST.LST"));
}

}  // namespace
