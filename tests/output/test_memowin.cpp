// Memo windows on the virtual console: saving and abandoning, view and
// delete modes, NUL characters, printer codes typed with Alt keys, box
// drawing, the status area, the character table, and the file and page
// format editors.
#include "console/keys.h"
#include "frame/keys.h"
#include "output/memowin.h"
#include "text_fixture.h"
#include "xbase/text.h"

namespace {

using xb::Value;

class MemoWin : public texttest::TextScreen {
 protected:
  void SetUp() override {
    TextScreen::SetUp();
    rt.declarePublic("W");
    rt.declarePublic("T");
    snapOnF12();
  }
  // A memo window at rows 2 to 12, columns 5 to 60, over the text in T:
  // its text rows are 5 to 11 and columns 6 to 59.
  Value run(const std::string& mode, const std::string& keys, const std::string& sel = "") {
    ev("W := Z_NEWMEMO('', 2, 5, 12, 60, 'Nota', NIL, {T}, {'" + mode + "'" + sel + "})");
    vt->type(keys);
    return ev("Z_POPUPWINDOW(W)");
  }
  std::string text() { return ev("W[12][1]").asString(); }
};

TEST_F(MemoWin, SavedOnlyWithCtrlW) {
  ev("T := 'first line'");
  EXPECT_TRUE(run("E", "new {Ctrl-W}").asBool());
  EXPECT_EQ(text(), "new first line");
  ev("T := 'first line'");
  EXPECT_FALSE(run("E", "new {Esc}").asBool());
  EXPECT_EQ(text(), "first line");
  // Mode A starts from an empty text.
  EXPECT_TRUE(run("A", "fresh{Ctrl-W}").asBool());
  EXPECT_EQ(text(), "fresh");
  // Viewing: typing changes nothing and Ctrl-W only goes back.
  ev("T := 'seen'");
  EXPECT_FALSE(run("V", "{Del}x{Ctrl-W}").asBool());
  EXPECT_EQ(text(), "seen");
}

TEST_F(MemoWin, DeleteModeAsksAndEmpties) {
  ev("T := 'to go'");
  EXPECT_TRUE(run("D", "{Enter}").asBool());
  EXPECT_EQ(text(), "");
  ev("T := 'to stay'");
  EXPECT_FALSE(run("D", "{Esc}").asBool());
  EXPECT_EQ(text(), "to stay");
}

TEST_F(MemoWin, NulCharactersAndPrinterCodes) {
  ev("T := 'a' + CHR(0) + 'b'");
  EXPECT_TRUE(run("E", "{F12}{End}{Alt-Z}{Alt-B}x{Alt-B}{Alt-E}{Alt-I}{Alt-S}{Alt-F}{Ctrl-W}").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0][5].substr(6, 3),
            "a\x17"
            "b");
  EXPECT_EQ(text(), std::string("a\0b\0\x0Fx\x0F\x1B\x0E\x11\x15", 11));
}

TEST_F(MemoWin, BoxesDrawnWithTheArrows) {
  ev("T := REPLICATE(CHR(13) + CHR(10), 4)");
  EXPECT_TRUE(run("E", "{F2}{Right}{Right}{Right}{Down}{Down}{Left}{Left}{Left}{Up}{Up}{Right}{Ctrl-W}").asBool());
  EXPECT_EQ(text(), "\xDA\xC4\xC4\xBF\r\n\xB3  \xB3\r\n\xC0\xC4\xC4\xD9\r\n\r\n");
  // Drawing took overwrite and no wrap, and the window remembers both.
  EXPECT_FALSE(ev("W[13][3]").asBool());
  EXPECT_FALSE(ev("W[13][4]").asBool());
  // Double lines cross a single one with the mixed joints.
  ev("T := CHR(13) + CHR(10) + REPLICATE(CHR(196), 3) + CHR(13) + CHR(10)");
  EXPECT_TRUE(run("E", "{Right}{F3}{Down}{Down}{Ctrl-W}").asBool());
  EXPECT_EQ(text(), " \xBA\r\n\xC4\xD7\xC4\r\n");
}

TEST_F(MemoWin, StatusAreaFollowsTheCursor) {
  ev("T := 'abc'");
  run("E", "{F12}{End}{F12}{Ctrl-P}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(snaps[0][3].substr(31, 28), "Pag:  1 Lin:  1 Col:  1 Glis");
  EXPECT_EQ(snaps[1][3].substr(31, 28), "Pag:  1 Lin:  1 Col:  4 Glis");
  EXPECT_EQ(snaps[2][3].substr(55, 4), "    ");  // word wrap off
  snaps.clear();
  ev("T := REPLICATE('x' + CHR(13) + CHR(10), 70)");
  run("V", "{Ctrl-PgDn}{F12}{Esc}", ", 4, .T., .T., 54, 66");
  ASSERT_EQ(snaps.size(), 1u);
  // Line 71 is the fifth of page 2; no drawing mode item when viewing.
  EXPECT_EQ(snaps[0][3].substr(36, 23), "Pag:  2 Lin:  5 Col:  1");
}

// The status items stand apart on a long title: the title does not show between them.
TEST_F(MemoWin, TheStatusAreaCoversALongTitle) {
  ev("T := 'abc'");
  ev("W := Z_NEWMEMO('', 2, 5, 12, 60, REPLICATE('t', 50), NIL, {T}, {'E'})");
  vt->type("{F12}{Esc}");
  ev("Z_POPUPWINDOW(W)");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0][3].substr(31, 29), "Pag:  1 Lin:  1 Col:  1 Glis ");
}

TEST_F(MemoWin, CharacterTableRemembersItsPage) {
  ev("T := ''");
  run("E", "{F1}{F12}{Enter}{Esc}{F1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  auto has = [](const std::vector<std::string>& s, const std::string& what) {
    for (auto& r : s)
      if (r.find(what) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has(snaps[0], " Car  Cod  Car  Cod  Car  Cod  "));
  EXPECT_TRUE(has(snaps[0], "\x80 - 128"));
  EXPECT_FALSE(has(snaps[0], " - 221"));
  EXPECT_TRUE(has(snaps[1], "\xDD - 221"));  // the second page comes first now
}

TEST_F(MemoWin, ScrollButtonsBecomeKeys) {
  vt->set_mouse(true);
  frame::mouseRestart(rt);
  std::string code;
  rt.registerFunction("CLICK", [&](xb::Runtime&, xb::Args&) {
    frame::Window w = frame::activeWindow(rt);
    for (auto& z : w.zones().arrayPtr()->items) {
      auto& it = z.arrayPtr()->items;
      if (it[0].asString() == code)
        con().push_event(con::Event{con::key::LeftDown, int(it[1].asInt()), int(it[2].asInt()) + 1});
    }
    return Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| CLICK()}")));
  ev("T := REPLICATE('x' + CHR(13) + CHR(10), 19) + 'last'");
  code = "Z";
  run("V", "{F11}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0][3].substr(36, 23), "Pag:  1 Lin: 20 Col:  5");
  // In an edit window the close mark leaves without saving.
  code = "X";
  ev("T := 'kept'");
  EXPECT_FALSE(run("E", "typed {F11}").asBool());
  EXPECT_EQ(text(), "kept");
}

TEST_F(MemoWin, HelpIndexListsThePagesOfTheMode) {
  auto has = [](const std::vector<std::string>& s, const std::string& what) {
    for (auto& r : s)
      if (r.find(what) != std::string::npos) return true;
    return false;
  };
  ev("T := ''");
  run("E", "{Shift-F1}{F12}{Esc}{Esc}");
  run("V", "{Shift-F1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  for (const char* page : {"Taste de navigare", "Taste de navigare rapida", "Atribute de text"}) {
    EXPECT_TRUE(has(snaps[0], page)) << page;
    EXPECT_TRUE(has(snaps[1], page)) << page;
  }
  EXPECT_TRUE(has(snaps[0], "Taste de editare"));
  EXPECT_TRUE(has(snaps[0], "Desenare tabele"));
  EXPECT_FALSE(has(snaps[1], "Taste de editare"));
  EXPECT_FALSE(has(snaps[1], "Desenare tabele"));
}

TEST_F(MemoWin, EditFileWritesBackUnlessTooLong) {
  std::string path = file("e.txt", "hello\r\nworld\r\n");
  vt->type("X{Ctrl-W}");
  EXPECT_TRUE(ev("Z_EDITFILE('" + path + "', 'Fisier', 80, 66, '')").asBool());
  EXPECT_EQ(texttest::readFile(path), "Xello\r\nworld\r\n");  // overwrite mode
  std::string big(output::kMaxEditedFile + 10, 'a');
  std::string bigPath = file("big.txt", big);
  vt->type("{Ctrl-W}{Enter}{Enter}");
  EXPECT_FALSE(ev("Z_EDITFILE('" + bigPath + "', 'Fisier', 80, 66, '')").asBool());
  EXPECT_EQ(texttest::readFile(bigPath), big);
}

TEST_F(MemoWin, PageFormatsHelpFileInTheListsDirectory) {
  vt->type("formats{Ctrl-W}");
  EXPECT_TRUE(ev("Z_HELPFORMAT('E')").asBool());
  EXPECT_EQ(texttest::readFile(dir + "LISTE/FORMAT.HLP"), "formats");
  vt->type("{F12}{Esc}");
  EXPECT_FALSE(ev("Z_HELPFORMAT('V')").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(snaps[0][9].substr(11, 7), "formats");
  EXPECT_FALSE(ev("Z_HELPFORMAT('X')").asBool());
}

TEST(BoxTable, PatternsAndCharactersAgree) {
  EXPECT_EQ(output::boxChar("  SS"), '\xDA');
  EXPECT_EQ(output::boxChar("SSSS"), '\xC5');
  EXPECT_EQ(output::boxChar("DSDS"), char(215));
  EXPECT_EQ(output::boxChar("  S "), '\xB3');
  EXPECT_EQ(output::boxChar("S D "), ' ');  // no such character
  for (int c = 128; c < 256; ++c) {
    std::string p = output::boxPattern(char(c));
    if (p != "    ") {
      EXPECT_EQ((unsigned char)output::boxChar(p), c) << c;
    }
  }
  EXPECT_EQ(output::boxPattern('a'), "    ");
}

}  // namespace
