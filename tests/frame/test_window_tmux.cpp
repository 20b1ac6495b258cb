// The frame on a real terminal: tmux runs the frame demo in an 80x25 pane
// on a private server; the pane is read back and keys are sent to it.
#include <gtest/gtest.h>
#include <unistd.h>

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

// The pane as code-page 852 cells, one string of 80 per row (tmux drops trailing blanks).
std::vector<std::string> cells(testsupport::TmuxPane& pane) {
  std::vector<std::string> rows;
  for (const std::string& line : pane.lines()) {
    rows.push_back(con::codepage(852).from_utf8(line));
    rows.back().resize(80, ' ');
  }
  return rows;
}

std::string cp(const char* utf8) { return con::codepage(852).from_utf8(utf8); }

TEST(FrameInTmux, MessageWindowRetryQuestionAndBottomLine) {
  if (!testsupport::TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
  testsupport::TmuxPane pane;
  ASSERT_TRUE(pane.start(FRAME_DEMO_PATH));
  ASSERT_EQ(pane.waitForLine("Atenţie"), 10) << "the message window did not appear";
  auto rows = cells(pane);
  ASSERT_EQ(rows.size(), 25u);
  // The background screen: its title on row 0 and a line above the bottom row.
  EXPECT_EQ(rows[0].substr(32, 16), "Gestiune stocuri");
  EXPECT_EQ(rows[23].substr(0, 20), std::string(20, '\xC4'));
  // The 38x6 message window centred at row 9: frame, title, joints, text.
  EXPECT_EQ(rows[9][21], '\xDA');
  EXPECT_EQ(rows[9][58], '\xBF');
  EXPECT_EQ(rows[14].substr(21, 38), "\xC0" + std::string(36, '\xC4') + "\xD9");
  EXPECT_EQ(rows[10].substr(36, 7), cp("Atenţie"));
  EXPECT_EQ(rows[11].substr(21, 38), "\xC3" + std::string(36, '\xC4') + "\xB4");
  EXPECT_EQ(rows[12].substr(23, 34), cp("Fişierul de preţuri a fost închis."));
  EXPECT_EQ(rows[13].substr(23, 32), cp("Apăsaţi Enter pentru continuare."));
  for (int r = 10; r <= 13; ++r) EXPECT_EQ(rows[size_t(r)][21], r == 11 ? '\xC3' : '\xB3') << r;

  pane.keys("Enter");
  ASSERT_GE(pane.waitForLine(" Reluare "), 0) << "the Retry/Abandon question did not appear";
  rows = cells(pane);
  // An option window: an empty line, then the text.
  EXPECT_EQ(rows[12].substr(24, 31), cp("Fişier blocat de alt utilizator"));
  EXPECT_EQ(rows[13].substr(23, 10), std::string(10, ' '));  // the message window is gone
  // The question sounds its warning and then empties the keyboard buffer,
  // so that nothing typed ahead answers it: the answer comes after that.
  ASSERT_TRUE(pane.waitReading());
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_EQ(pane.waitForLine("Ales: Abandon ..."), 24) << con::codepage(852).to_utf8(cells(pane).back());
  EXPECT_EQ(cells(pane)[12].substr(24, 10), std::string(10, ' '));

  pane.keys("x");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pane.alive() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pane.alive()) << "a key after the last message should end the demo";
}

}  // namespace
