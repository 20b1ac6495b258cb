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

namespace {

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class Tmux {
 public:
  // A server of its own, on a socket removed afterwards.
  Tmux()
      : socket_(std::filesystem::temp_directory_path() / ("console-test-" + std::to_string(getpid()) + ".sock")),
        prefix_("env -u TMUX tmux -S '" + socket_.string() + "' -f /dev/null ") {}
  ~Tmux() {
    std::system((prefix_ + "kill-server >/dev/null 2>&1").c_str());
    std::error_code ignored;
    std::filesystem::remove(socket_, ignored);
  }

  bool start(const std::string& program) {
    return std::system((prefix_ + "new-session -d -x 80 -y 25 -s demo '" + program + "'").c_str()) == 0;
  }
  bool alive() { return std::system((prefix_ + "has-session -t demo >/dev/null 2>&1").c_str()) == 0; }
  void run(const std::string& args) { std::system((prefix_ + args).c_str()); }
  void keys(const std::string& args) { run("send-keys -t demo " + args); }

  std::vector<std::string> screen() {
    std::vector<std::string> lines;
    std::string text = output_of(prefix_ + "capture-pane -p -t demo 2>/dev/null");
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    return lines;
  }
  // The colour of every cell, as PC attributes (the pane's SGR codes read back).
  std::vector<std::vector<int>> colours() {
    std::vector<std::vector<int>> rows(1);
    const std::string text = output_of(prefix_ + "capture-pane -p -e -t demo 2>/dev/null");
    static constexpr int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI red = 1 is PC red = 4
    int fg = 7, bg = 0;
    for (size_t i = 0; i < text.size();) {
      const unsigned char ch = text[i];
      if (ch == '\n') {
        rows.emplace_back();
        ++i;
      } else if (ch == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
        const size_t end = text.find('m', i);
        std::string params = text.substr(i + 2, end - i - 2);
        i = end + 1;
        for (size_t p = 0; p <= params.size();) {
          const size_t semi = std::min(params.find(';', p), params.size());
          const int n = semi > p ? std::stoi(params.substr(p, semi - p)) : 0;
          p = semi + 1;
          if (n == 0)
            fg = 7, bg = 0;
          else if (n >= 30 && n <= 37)
            fg = kFromAnsi[n - 30];
          else if (n >= 90 && n <= 97)
            fg = kFromAnsi[n - 90] + 8;
          else if (n >= 40 && n <= 47)
            bg = kFromAnsi[n - 40];
          else if (n >= 100 && n <= 107)
            bg = kFromAnsi[n - 100] + 8;
          else if (n == 1)
            fg |= 8;
        }
      } else {
        // one cell per character, whatever its UTF-8 length
        i += ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        rows.back().push_back(fg | bg << 4);
      }
    }
    return rows;
  }

  // Polls the pane until a line (the given one, or any) holds text;
  // returns that line's index or -1.
  int wait_for(const std::string& text, int line = -1, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      auto lines = screen();
      for (size_t i = 0; i < lines.size(); ++i)
        if ((line < 0 || static_cast<int>(i) == line) && lines[i].find(text) != std::string::npos)
          return static_cast<int>(i);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }

 private:
  std::filesystem::path socket_;
  std::string prefix_;
};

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
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  ASSERT_TRUE(tmux.start(CONSOLE_DEMO_PATH));
  ASSERT_GE(tmux.wait_for("Esc - Abandonare"), 0) << "the demo did not draw its window";
  expect_window(tmux.screen(), 25, 80);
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
    EXPECT_GE(tmux.wait_for(shown), 0) << send;
  }

  // A resized terminal resizes the screen; the demo draws itself again.
  tmux.run("resize-window -t demo -x 100 -y 30");
  ASSERT_EQ(tmux.wait_for("Esc - Abandonare", 29), 29);
  expect_window(tmux.screen(), 30, 100);

  tmux.keys("Escape");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (tmux.alive() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(tmux.alive()) << "Esc should end the demo";
}

}  // namespace
