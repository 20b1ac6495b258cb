// The file manager on the virtual console over a small directory tree:
// the starting text read as directory and mask, the order of the entries,
// the made-up parent entry, walking down and up with Enter, choosing with
// Enter and Ctrl-Enter, Esc, and long names cut to their tail.
#include <sys/stat.h>

#include "desk_fixture.h"

namespace {

using xb::Value;

class FileManager : public desktest::DeskScreen {
 protected:
  std::string root;
  void SetUp() override {
    DeskScreen::SetUp();
    root = dir + "date/";
    ::mkdir(root.c_str(), 0777);
    ::mkdir((root + "sub").c_str(), 0777);
    ::mkdir((root + "arhiva").c_str(), 0777);
    for (const char* f : {"b.DBF", "a.dbf", "note.txt", "sub/x.dbf"}) texttest::writeFile(root + f, "x");
    rt.declarePublic("W");
  }
  // The window made for the starting text, its directory read.
  void make(const std::string& start) {
    ev("W := Z_NEWFILEMAN('', 2, 2, 20, NIL, NIL, NIL, NIL, {1, 1, 0, '" + start + "', ''})");
    ev("READDIR(W)");
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (auto& e : ev("W[14][2]").arrayPtr()->items) out.push_back(e.arrayPtr()->items[0].asString());
    return out;
  }
  std::string choose(const std::string& start, const std::string& keys) {
    vt->type(keys);
    return ev("Z_FILEMAN(2, 2, 20, '" + start + "')").asString();
  }
};

TEST_F(FileManager, StartingTextGivesDirectoryAndMask) {
  make(root + "*.DBF");
  EXPECT_EQ(ev("W[14][3]").asString(), root);
  EXPECT_EQ(ev("W[14][4]").asString(), "*.dbf");
  // The parent first, then directories whatever the mask, then the files, by name.
  EXPECT_EQ(names(), (std::vector<std::string>{"..", "arhiva", "sub", "a.dbf", "b.DBF"}));
  make(dir + "date");
  EXPECT_EQ(ev("W[14][3]").asString(), root);
  EXPECT_EQ(ev("W[14][4]").asString(), "*.*");
  EXPECT_EQ(names().back(), "note.txt");
  // A mask that is no file name falls back to all files of the current directory.
  make(root + "a:b*.dbf");
  EXPECT_EQ(ev("W[14][4]").asString(), "*.*");
  EXPECT_EQ(ev("W[14][3]").asString(), ev("Z_ADDSL(Z_ABSPATH(''))").asString());
  // A directory that cannot be listed shows only the way up.
  make(dir + "nu-exista/*.dbf");
  EXPECT_EQ(ev("W[14][3]").asString(), dir + "nu-exista/");
  EXPECT_EQ(names(), std::vector<std::string>{".."});
  // At the root no parent entry is made up.
  make("/");
  EXPECT_NE(names().empty() ? "" : names().front(), "..");
}

TEST_F(FileManager, WalksTheTreeAndChooses) {
  EXPECT_EQ(choose(root + "*.dbf", "{Down}{Down}{Down}{Enter}"), root + "a.dbf");
  // Enter on a directory opens it; there Enter on ".." goes back up.
  EXPECT_EQ(choose(root + "*.dbf", "{Down}{Down}{Enter}{Down}{Enter}"), root + "sub/x.dbf");
  EXPECT_EQ(choose(root + "sub/*.dbf", "{Enter}{End}{Enter}"), root + "b.DBF");
  // Ctrl-Enter chooses a directory instead of opening it.
  EXPECT_EQ(choose(root, "{Down}{Ctrl-Enter}"), root + "arhiva");
  EXPECT_EQ(choose(root, "{Ctrl-Enter}"), root + "..");
  EXPECT_EQ(choose(root, "{Down}{Esc}"), "");
}

TEST_F(FileManager, ScreenShowsTheListAndCutsLongNames) {
  const std::string longName = std::string(60, 'n') + "-sfirsit.txt";
  texttest::writeFile(root + longName, "12345");
  choose(root, "{End}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string all;
  for (auto& l : snaps[0]) all += l + "\n";
  EXPECT_NE(all.find("Nume"), std::string::npos);
  EXPECT_NE(all.find(" Dimens."), std::string::npos);
  EXPECT_NE(all.find("     dir"), std::string::npos);
  // The name column is 48 wide on an 80-column screen: "..." and the tail.
  EXPECT_NE(all.find("..." + longName.substr(longName.size() - 45)), std::string::npos) << all;
  EXPECT_NE(all.find("       5"), std::string::npos) << "its size";
  EXPECT_NE(all.find(root + "*.*"), std::string::npos) << "the title";
}

}  // namespace

// The mouse: the wheel moves, a double click on a file chooses it, a double
// click on a directory opens it, and the status-line "Alege" button chooses
// the current directory where Enter would open it.
TEST_F(FileManager, MouseWalksAndChooses) {
  vt->set_mouse(true);
  choose(root + "*.dbf", "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  int first = -1;  // the screen row of the first entry
  for (size_t r = 0; r < snaps[0].size() && first < 0; ++r)
    if (snaps[0][r].find("..  ") != std::string::npos && snaps[0][r].find("dir") != std::string::npos) first = (int)r;
  ASSERT_GE(first, 0);
  size_t alege = std::string::npos;
  int buttons = -1;
  for (int r = 23; r <= 24 && alege == std::string::npos; ++r)
    if ((alege = snaps[0][size_t(r)].find("Alege")) != std::string::npos) buttons = r;
  ASSERT_NE(alege, std::string::npos) << snaps[0][24];
  auto at = [](const char* what, int r, int c) {
    return std::string("{") + what + " " + std::to_string(r) + "," + std::to_string(c) + "}";
  };
  auto dbl = [&](int r) { return at("LeftDown", r, 6) + at("LeftUp", r, 6) + at("LeftDouble", r, 6); };
  // ".." "arhiva" "sub" "a.dbf" "b.DBF": the wheel goes down two and up one.
  const std::string down = at("WheelDown", first, 6), up = at("WheelUp", first, 6);
  EXPECT_EQ(choose(root + "*.dbf", down + down + up + "{Ctrl-Enter}"), root + "arhiva");
  EXPECT_EQ(choose(root + "*.dbf", dbl(first + 3)), root + "a.dbf");
  EXPECT_EQ(choose(root + "*.dbf", dbl(first + 2) + dbl(first + 1)), root + "sub/x.dbf");
  EXPECT_EQ(choose(root + "*.dbf", "{Down}{Down}" + at("LeftDown", buttons, (int)alege)), root + "sub");
}
