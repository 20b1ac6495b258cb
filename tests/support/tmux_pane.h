// A program in a real terminal for tests: a tmux server of its own, one
// pane, keys typed into it and its screen read back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// The standard output of a shell command.
std::string outputOf(const std::string& command);

// A string quoted for the shell, whatever it holds.
std::string shellQuoted(const std::string& s);

class TmuxPane {
 public:
  TmuxPane();
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  static bool available();

  // Runs a shell command line in a new pane of cols x rows.
  bool start(const std::string& commandLine, int cols = 80, int rows = 25);
  // Ends the server and the programs in it.
  void kill();
  bool alive();

  // tmux send-keys arguments, e.g. "Down Enter" or "-l text".
  void keys(const std::string& args);
  void resize(int cols, int rows);
  // A format of the pane, such as #{pane_pid}.
  std::string format(const std::string& fmt);
  // The program the pane's shell runs (0 when none).
  int programPid();

  // The pane as text (UTF-8), one line a row.
  std::string screen();
  std::vector<std::string> lines();
  // The colour of every cell as PC attributes, read back from the pane's SGR codes.
  std::vector<std::vector<int>> colours();

  // Waits until the screen shows the text; false when it did not in time.
  bool waitFor(const std::string& text, double seconds = 10);
  // Waits until a row (the given one, or any) holds the text; that row, or -1.
  int waitForLine(const std::string& text, int line = -1, double seconds = 10);
  bool waitGone(const std::string& text, double seconds = 10);
  // Waits until the program sits reading the terminal with its screen
  // settled, so that a key sent now is not lost to a window that empties the
  // keyboard when it starts; false when it did not in time.
  bool waitReading(double seconds = 30);

 private:
  void tmux(const std::string& args);
  std::filesystem::path socket_;
  std::string prefix_;
};

}  // namespace testsupport
