/*
 * Runs a program inside a tmux server of its own and drives it by tmux commands handed to the
 * shell. The constructor settles the socket path and the command prefix, and start then makes the
 * one session, named pane, that the other calls address. Keys go in through send-keys; text and
 * colours come back from capture-pane. The waits poll the pane until a steady-clock deadline,
 * looking at least once even when given no time.
 */
#include "support/tmux_pane.h"

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace testsupport {

std::string outputOf(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

std::string shellQuoted(const std::string& s) {
  std::string out = "'";
  // A quote in the text closes the quoted run, adds an escaped quote and opens a new run: a'b
  // becomes 'a'\''b'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {
// Joined with the process id in the socket name, it gives each pane of this process a server of
// its own.
std::atomic<int> panes{0};
}

// Unsetting TMUX lets tests run from inside another tmux session, and -f /dev/null keeps the
// user's configuration out. prefix_ is built from socket_, so socket_ must stay declared first.
TmuxPane::TmuxPane()
    : socket_(std::filesystem::temp_directory_path() /
              ("pane-" + std::to_string(getpid()) + "-" + std::to_string(panes++) + ".sock")),
      prefix_("env -u TMUX tmux -S " + shellQuoted(socket_.string()) + " -f /dev/null ") {}

TmuxPane::~TmuxPane() {
  kill();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

bool TmuxPane::available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

void TmuxPane::tmux(const std::string& args) {
  if (std::system((prefix_ + args).c_str()) < 0) return;
}

bool TmuxPane::start(const std::string& commandLine, int cols, int rows) {
  // With -d the call returns once the session exists, perhaps before the program has drawn
  // anything, hence the waits.
  return std::system((prefix_ + "new-session -d -s pane -x " + std::to_string(cols) + " -y " + std::to_string(rows) +
                      " " + shellQuoted(commandLine))
                         .c_str()) == 0;
}

void TmuxPane::kill() {
  // The pid has to be asked for while the server still answers. With no server the format is
  // empty, atoi gives 0 and the loop below is skipped; otherwise it lasts about 10 seconds at most
  // (400 times 25 ms).
  const int server = std::atoi(format("#{pid}").c_str());
  tmux("kill-server >/dev/null 2>&1");
  // Gone, and its socket with it, before a new server may start on the socket.
  for (int i = 0; server > 0 && i < 400 && ::kill(server, 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
}

bool TmuxPane::alive() { return std::system((prefix_ + "has-session -t pane >/dev/null 2>&1").c_str()) == 0; }

void TmuxPane::keys(const std::string& args) { tmux("send-keys -t pane " + args); }

void TmuxPane::resize(int cols, int rows) {
  tmux("resize-window -t pane -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

std::string TmuxPane::format(const std::string& fmt) {
  // Unquoted, a leading # would start a shell comment.
  std::string v = outputOf(prefix_ + "display-message -p -t pane " + shellQuoted(fmt));
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

int TmuxPane::programPid() {
  const std::string shell = format("#{pane_pid}");
  if (shell.empty()) return 0;
  // The kernel lists the child pids separated by spaces, and atoi takes the first.
  const std::string children = outputOf("cat /proc/" + shell + "/task/" + shell + "/children 2>/dev/null");
  return children.empty() ? 0 : std::atoi(children.c_str());
}

std::string TmuxPane::screen() { return outputOf(prefix_ + "capture-pane -p -t pane 2>/dev/null"); }

std::vector<std::string> TmuxPane::lines() {
  std::vector<std::string> out;
  const std::string text = screen();
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    out.push_back(text.substr(start, nl - start));
  return out;
}

std::vector<std::vector<int>> TmuxPane::colours() {
  std::vector<std::vector<int>> rows(1);
  const std::string text = outputOf(prefix_ + "capture-pane -p -e -t pane 2>/dev/null");
  static constexpr int kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI red = 1 is PC red = 4
  int fg = 7, bg = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char ch = text[i];
    if (ch == '\n') {
      rows.emplace_back();
      ++i;
    } else if (ch == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      const size_t end = text.find('m', i);
      if (end == std::string::npos) break;
      const std::string params = text.substr(i + 2, end - i - 2);
      i = end + 1;
      for (size_t p = 0; p <= params.size();) {
        // An empty parameter counts as 0, so a bare ESC[m still makes one pass and resets both
        // colours.
        const size_t semi = std::min(params.find(';', p), params.size());
        const int n = semi > p ? std::atoi(params.substr(p, semi - p).c_str()) : 0;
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
      // Foreground in the low four bits, background above them: after ESC[31;44m, fg is 4 and bg
      // is 1, giving 0x14.
      rows.back().push_back(fg | bg << 4);
    }
  }
  return rows;
}

bool TmuxPane::waitFor(const std::string& text, double seconds) { return waitForLine(text, -1, seconds) >= 0; }

int TmuxPane::waitForLine(const std::string& text, int line, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    const auto rows = lines();
    for (size_t i = 0; i < rows.size(); ++i)
      if ((line < 0 || int(i) == line) && rows[i].find(text) != std::string::npos) return int(i);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return -1;
}

bool TmuxPane::waitGone(const std::string& text, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    if (screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

namespace {

// Whether a process is blocked in poll, where the program waits for keys;
// true when the kernel does not say.
bool inPoll(int pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/syscall");
  long call = -1;
  if (!(f >> call)) return true;
#ifdef SYS_poll
  // Some architectures, arm64 among them, have no poll call and reach ppoll instead.
  if (call == SYS_poll) return true;
#endif
  return call == SYS_ppoll;
}

}  // namespace

bool TmuxPane::waitReading(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int pid = 0;
  std::string last;
  int settled = 0;
  do {
    if (pid <= 0) pid = programPid();
    // A pane whose command line is the program alone runs it with no shell above it.
    if (pid <= 0) {
      const std::string pane = format("#{pane_pid}");
      // With no pane to ask, both strings are empty and pid stays 0, so the next pass searches
      // again.
      if (outputOf("cat /proc/" + pane + "/comm 2>/dev/null").find("sh") == std::string::npos) pid = std::atoi(pane.c_str());
    }
    const std::string now = screen();
    // Any change of screen, or a program not in poll, starts the count anew. At the earliest the
    // first pass fills last, the second counts 1 and the third 2, so the screen has held for some
    // 80 ms.
    settled = pid > 0 && inPoll(pid) && now == last ? settled + 1 : 0;
    if (settled >= 2) return true;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace testsupport
