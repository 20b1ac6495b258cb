// The demo in a real terminal: tmux runs it in an 80x25 pane, the pane is
// read back as UTF-8 text and keys are sent to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console/codepage.h"
#include "support/tmux_pane.h"

namespace {

// A pane line as the code-page bytes it shows, so that columns are indexes.
std::string cells(const std::string& utf8) { return con::codepage(852).from_utf8(utf8); }

// The demo centres a 60x11 double frame, title on its first inner row and a
// joint line under it, and a help line on the bottom row.
void expect_window(const std::vector<std::string>& lines, int rows, int cols) {
  ASSERT_EQ(lines.size(), static_cast<size_t>(rows));
  const int top = (rows - 11) / 2, left = (cols - 60) / 2;
  std::string frame_top = std::string(left, ' ') + "\xC9" + std::string(58, '\xCD') + "\xBB";
  EXPECT_EQ(cells(lines[top]).substr(0, frame_top.size()), frame_top) << lines[top];
  for (int r = top + 1; r < top + 10; ++r) {
    const std::string row = cells(lines[r]);
    ASSERT_GE(row.size(), static_cast<size_t>(left + 60)) << r;
    EXPECT_EQ(row[left], r == top + 2 ? '\xCC' : '\xBA') << lines[r];  // ╠ under the title, else ║
    EXPECT_EQ(row[left + 59], r == top + 2 ? '\xB9' : '\xBA') << lines[r];
  }
  EXPECT_EQ(cells(lines[top + 10]).substr(left, 60), "\xC8" + std::string(58, '\xCD') + "\xBC");
  EXPECT_EQ(cells(lines[top + 1]).substr(left + 17, 26), cells("Gestiune stocuri - Intrări"));
  EXPECT_NE(lines[top + 4].find("Litere: ăâîşţ ĂÂÎŞŢ"), std::string::npos) << lines[top + 4];
  EXPECT_NE(lines[top + 5].find("► ◄ ↑ ↓ ▲ ▼"), std::string::npos) << lines[top + 5];
  EXPECT_NE(lines[top + 5].find("░▒▓█"), std::string::npos) << lines[top + 5];
  EXPECT_EQ(lines[rows - 1].substr(0, 17), " Esc - Abandonare");
}

TEST(TerminalInTmux, DemoShowsFramesAndRomanianTextAndReadsKeys) {
  if (!testsupport::TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxPane tmux;
  ASSERT_TRUE(tmux.start(CONSOLE_DEMO_PATH));
  ASSERT_GE(tmux.waitForLine("Esc - Abandonare"), 0) << "the demo did not draw its window";
  expect_window(tmux.lines(), 25, 80);
  // Colours as drawn: title GR+/B, frame W+/B, inside W/B, help line N/W.
  const auto colours = tmux.colours();
  ASSERT_GE(colours.size(), 25u);
  ASSERT_GE(colours[8].size(), 60u);
  EXPECT_EQ(colours[8][27], 0x1E);
  EXPECT_EQ(colours[8][10], 0x1F);
  EXPECT_EQ(colours[7][30], 0x1F);
  EXPECT_EQ(colours[12][15], 0x17);
  ASSERT_GE(colours[24].size(), 5u);
  EXPECT_EQ(colours[24][3], 0x70);

  const std::pair<const char*, const char*> keys[] = {
      {"F2", "Tasta: -1 F2"},
      {"C-Left", "Tasta: 26 Ctrl-Left"},
      {"S-F3", "Tasta: -12 Shift-F3"},
      {"M-b", "Tasta: 304 Alt-B"},
      {"C-a", "Tasta: 513 Ctrl-A"},
      {"-l ă", "Tasta: 199"},
      {"BTab", "Tasta: 271 Shift-Tab"},
      {"PageDown", "Tasta: 3 PgDn"},
      // raw SGR mouse reports, as the terminal would send them
      {"-H 1b 5b 3c 30 3b 31 31 3b 36 4d", "Tasta: 1002 LeftDown la 5,10"},
      {"-H 1b 5b 3c 36 35 3b 32 3b 33 4d", "Tasta: 1015 WheelDown la 2,1"},
  };
  for (const auto& [send, shown] : keys) {
    tmux.keys(send);
    EXPECT_GE(tmux.waitForLine(shown), 0) << send;
  }

  // A resized terminal resizes the screen; the demo draws itself again.
  tmux.resize(100, 30);
  ASSERT_EQ(tmux.waitForLine("Esc - Abandonare", 29, 5), 29);
  expect_window(tmux.lines(), 30, 100);

  tmux.keys("Escape");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (tmux.alive() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(tmux.alive()) << "Esc should end the demo";
}

}  // namespace
