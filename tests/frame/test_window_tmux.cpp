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

namespace {

class Pane {
 public:
  Pane()
      : socket_(std::filesystem::temp_directory_path() / ("frame-test-" + std::to_string(getpid()) + ".sock")),
        tmux_("env -u TMUX tmux -S '" + socket_.string() + "' -f /dev/null ") {}
  ~Pane() {
    std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str());
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }
  bool start(const std::string& program) {
    return std::system((tmux_ + "new-session -d -x 80 -y 25 -s frame '" + program + "'").c_str()) == 0;
  }
  bool alive() { return std::system((tmux_ + "has-session -t frame >/dev/null 2>&1").c_str()) == 0; }
  void keys(const std::string& k) { std::system((tmux_ + "send-keys -t frame " + k).c_str()); }
  // The pane as code-page 852 cells, one string of 80 per row (tmux drops trailing blanks).
  std::vector<std::string> cells() {
    std::string text;
    if (FILE* p = popen((tmux_ + "capture-pane -p -t frame 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
      pclose(p);
    }
    std::vector<std::string> rows;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
      rows.push_back(con::codepage(852).from_utf8(text.substr(start, nl - start)));
      rows.back().resize(80, ' ');
    }
    return rows;
  }
  // Waits until a row holds the text (UTF-8); the row, or -1.
  int waitFor(const std::string& utf8, double seconds = 5) {
    const std::string want = con::codepage(852).from_utf8(utf8);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      auto rows = cells();
      for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].find(want) != std::string::npos) return int(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }

 private:
  std::filesystem::path socket_;
  std::string tmux_;
};

std::string cp(const char* utf8) { return con::codepage(852).from_utf8(utf8); }

TEST(FrameInTmux, MessageWindowRetryQuestionAndBottomLine) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  Pane pane;
  ASSERT_TRUE(pane.start(FRAME_DEMO_PATH));
  ASSERT_EQ(pane.waitFor("Atenţie"), 10) << "the message window did not appear";
  auto rows = pane.cells();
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
  ASSERT_GE(pane.waitFor(" Reluare "), 0) << "the Retry/Abandon question did not appear";
  rows = pane.cells();
  // An option window: an empty line, then the text.
  EXPECT_EQ(rows[12].substr(24, 31), cp("Fişier blocat de alt utilizator"));
  EXPECT_EQ(rows[13].substr(23, 10), std::string(10, ' '));  // the message window is gone
  // The question sounds its warning and then empties the keyboard buffer,
  // so that nothing typed ahead answers it: the answer comes after that.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  pane.keys("Right");
  pane.keys("Enter");
  ASSERT_EQ(pane.waitFor("Ales: Abandon ..."), 24) << con::codepage(852).to_utf8(pane.cells().back());
  EXPECT_EQ(pane.cells()[12].substr(24, 10), std::string(10, ' '));

  pane.keys("x");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (pane.alive() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pane.alive()) << "a key after the last message should end the demo";
}

}  // namespace
