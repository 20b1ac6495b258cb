// The screen laid out again when the terminal changes size: the background
// and the bottom row follow the new edges, windows keep their place or move
// inside, what they covered comes back when they go, and a terminal below
// the least size shows only a notice.
#include <gtest/gtest.h>

#include "frame/repaint.h"
#include "screen_fixture.h"

namespace screentest {
namespace {

using frame::Window;

class Relayout : public ScreenTest {
 protected:
  Window background, dialog;
  void SetUp() override {
    ScreenTest::SetUp();
    loadPalettes();
    con().say(0, 0, "INFO");
    background = Window(ev("Z_NEWSCREEN('', 1, , MAXROW() - 1, , , 'BACKGROUND', {CHR(176)})"));
    frame::createWindow(rt, background);
    frame::bottomLine(rt, "Stare", 11);
  }
  void resize(int rows, int cols) {
    vt->type("{Resize " + std::to_string(rows) + "," + std::to_string(cols) + "}");
    con().inkey(0.01);
  }
  void open(int top, int left, int bottom, int right) {
    dialog = Window(ev("Z_NEWWINDOW('o', " + std::to_string(top) + ", " + std::to_string(left) + ", " +
                       std::to_string(bottom) + ", " + std::to_string(right) + ", 'Dialog')"));
    frame::createWindow(rt, dialog);
    frame::activateWindow(rt, dialog);
  }
  std::string line(int r) { return vt->line(r); }
};

TEST_F(Relayout, LargerAndSmallerWithTheWindowsThatFit) {
  open(5, 60, 12, 75);
  resize(30, 100);
  ASSERT_EQ(con().maxrow(), 29);
  ASSERT_EQ(con().maxcol(), 99);
  // One bottom row, at the new bottom, its text centred again.
  EXPECT_EQ(line(29).find("Stare"), size_t(47)) << line(29);
  EXPECT_EQ(line(24).find("Stare"), std::string::npos) << line(24);
  // The background reaches the new edges, its line on the last row but one.
  EXPECT_EQ(ch(20, 95), '\xB0');
  EXPECT_EQ(ch(27, 10), '\xB0');
  EXPECT_EQ(line(28), std::string(100, '\xC4'));
  // The dialog fits: it stays, whole.
  EXPECT_EQ(dialog.top(), 5);
  EXPECT_EQ(ch(5, 60), '\xDA');
  EXPECT_EQ(ch(12, 75), '\xD9');
  EXPECT_NE(line(6).find("Dialog"), std::string::npos);
  // Back to 80 columns: still whole, and what it covers comes back when it goes.
  resize(25, 80);
  EXPECT_EQ(line(24).find("Stare"), size_t(37)) << line(24);
  EXPECT_EQ(ch(12, 75), '\xD9');
  frame::deactivateWindow(rt, true, true);
  frame::destroyWindow(rt, dialog);
  EXPECT_EQ(ch(8, 70), '\xB0');
  EXPECT_EQ(line(0).substr(0, 4), "INFO");
}

TEST_F(Relayout, AWindowThatNoLongerFitsMovesInside) {
  resize(40, 120);
  open(30, 100, 38, 115);
  resize(25, 80);
  // Moved up and left just enough, whole, above the bottom row.
  EXPECT_EQ(dialog.top(), 15);
  EXPECT_EQ(dialog.bottom(), 23);
  EXPECT_EQ(dialog.left(), 64);
  EXPECT_EQ(dialog.right(), 79);
  EXPECT_EQ(ch(15, 64), '\xDA');
  EXPECT_EQ(ch(23, 79), '\xD9');
  EXPECT_NE(line(16).find("Dialog"), std::string::npos);
  frame::deactivateWindow(rt, true, true);
  frame::destroyWindow(rt, dialog);
  EXPECT_EQ(ch(20, 70), '\xB0');
}

TEST_F(Relayout, BelowTheLeastSizeOnlyANoticeUntilItIsLargeEnough) {
  open(5, 10, 12, 40);
  const std::string before = line(6);
  vt->type("{Resize 20,70}{Resize 26,90}");
  con().inkey(0.01);
  EXPECT_EQ(con().maxrow(), 25);
  EXPECT_EQ(con().maxcol(), 89);
  EXPECT_EQ(line(6).substr(0, 41), before.substr(0, 41));
  // With no larger size in sight the notice stays, and nothing else is shown.
  vt->type("{Resize 24,100}");
  EXPECT_THROW(con().inkey(0.01), con::InputExhausted);
  std::string all;
  for (auto& l : vt->lines()) all += l + "\n";
  EXPECT_NE(all.find("Terminalul este prea mic (100x24)."), std::string::npos) << all;
  EXPECT_EQ(all.find("Dialog"), std::string::npos) << all;
}

// A window wider or taller than the new size is never cut: the notice names
// the size the open windows need until the terminal has it.
TEST_F(Relayout, AWindowLargerThanTheNewSizeWaitsForRoom) {
  resize(40, 120);
  open(2, 5, 33, 104);
  // Too small for it, then large enough: it comes back whole, moved inside above the bottom row.
  vt->type("{Resize 25,80}{Resize 34,106}");
  con().inkey(0.01);
  EXPECT_EQ(con().maxrow(), 33);
  EXPECT_EQ(con().maxcol(), 105);
  EXPECT_EQ(dialog.bottom() - dialog.top(), 31);
  EXPECT_EQ(dialog.right() - dialog.left(), 99);
  EXPECT_LE(dialog.bottom(), 32);
  EXPECT_EQ(ch(dialog.bottom(), dialog.right()), '\xD9');
  EXPECT_NE(line(dialog.top() + 1).find("Dialog"), std::string::npos);
  // While it is too small only the notice shows, naming the size the windows need.
  vt->type("{Resize 25,80}");
  EXPECT_THROW(con().inkey(0.01), con::InputExhausted);
  std::string all;
  for (auto& l : vt->lines()) all += l + "\n";
  EXPECT_NE(all.find("Terminalul este prea mic (80x25)."), std::string::npos) << all;
  EXPECT_NE(all.find("Ferestrele deschise au nevoie de cel putin 100x33:"), std::string::npos) << all;
  EXPECT_EQ(all.find("Dialog"), std::string::npos) << all;
}

}  // namespace
}  // namespace screentest
