// The demo in a real terminal: tmux runs it in an 80x25 pane, the pane is
// read back as UTF-8 text and keys are sent to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
    Tmux() : prefix_("env -u TMUX tmux -L console-test-" + std::to_string(getpid()) + " -f /dev/null ") {}
    ~Tmux() { std::system((prefix_ + "kill-server >/dev/null 2>&1").c_str()); }

    bool start(const std::string& program) {
        return std::system((prefix_ + "new-session -d -x 80 -y 25 -s demo '" + program + "'").c_str()) == 0;
    }
    bool alive() { return std::system((prefix_ + "has-session -t demo >/dev/null 2>&1").c_str()) == 0; }
    void keys(const std::string& args) { std::system((prefix_ + "send-keys -t demo " + args).c_str()); }

    std::vector<std::string> screen() {
        std::vector<std::string> lines;
        std::string text = output_of(prefix_ + "capture-pane -p -t demo 2>/dev/null");
        size_t start = 0;
        for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(text.substr(start, nl - start));
        return lines;
    }
    // Polls the pane until a line holds text; returns that line's index or -1.
    int wait_for(const std::string& text, double seconds = 5) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        do {
            auto lines = screen();
            for (size_t i = 0; i < lines.size(); ++i)
                if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } while (std::chrono::steady_clock::now() < end);
        return -1;
    }

private:
    std::string prefix_;
};

// A pane line as the code-page bytes it shows, so that columns are indexes.
std::string cells(const std::string& utf8) { return con::codepage(852).from_utf8(utf8); }

TEST(TerminalInTmux, DemoShowsFramesAndRomanianTextAndReadsKeys) {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    Tmux tmux;
    ASSERT_TRUE(tmux.start(CONSOLE_DEMO_PATH));
    const int title = tmux.wait_for("Gestiune stocuri - Intrări");
    ASSERT_GE(title, 0) << "the demo did not draw its window";

    const auto lines = tmux.screen();
    ASSERT_GE(lines.size(), 25u);
    EXPECT_EQ(title, 6);
    EXPECT_EQ(lines[5], std::string(10, ' ') + "╔" + [] {
                  std::string s;
                  for (int i = 0; i < 58; ++i) s += "═";
                  return s;
              }() + "╗");
    for (int r = 6; r <= 14; ++r) {
        const std::string row = cells(lines[r]);
        ASSERT_GE(row.size(), 70u) << r;
        EXPECT_EQ(row[10], r == 7 ? '\xCC' : '\xBA') << r;  // ╠ under the title, else ║
        EXPECT_EQ(row[69], r == 7 ? '\xB9' : '\xBA') << r;
    }
    EXPECT_EQ(cells(lines[15]).substr(10, 1), "\xC8");
    EXPECT_EQ(cells(lines[15]).substr(69, 1), "\xBC");
    EXPECT_NE(lines[9].find("Litere: ăâîşţ ĂÂÎŞŢ"), std::string::npos) << lines[9];
    EXPECT_NE(lines[10].find("► ◄ ↑ ↓ ▲ ▼"), std::string::npos) << lines[10];
    EXPECT_NE(lines[10].find("░▒▓█"), std::string::npos) << lines[10];
    EXPECT_NE(lines[24].find("Esc - Abandonare"), std::string::npos);

    const std::pair<const char*, const char*> keys[] = {
        {"F2", "Tasta: -1 F2"},          {"C-Left", "Tasta: 26 Ctrl-Left"}, {"S-F3", "Tasta: -12 Shift-F3"},
        {"M-b", "Tasta: 304 Alt-B"},     {"C-a", "Tasta: 513 Ctrl-A"},      {"-l ă", "Tasta: 199"},
        {"BTab", "Tasta: 271 Shift-Tab"}, {"PageDown", "Tasta: 3 PgDn"},
    };
    for (const auto& [send, shown] : keys) {
        tmux.keys(send);
        EXPECT_GE(tmux.wait_for(shown), 0) << send;
    }

    tmux.keys("Escape");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tmux.alive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(tmux.alive()) << "Esc should end the demo";
}

}  // namespace
