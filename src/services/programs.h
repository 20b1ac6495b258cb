// Outside programs. A command text is split into an argument vector and
// started with posix_spawn; no shell ever sees it. Redirections written in
// the text ("<", ">", ">>", "2>", "2>>", "2>&1") are done by the spawn itself.
// The workstation tool zWTools is played here by the process itself: the
// command and batch files of its protocol are written as usual, the command
// file is taken, the program run, and the result file written with the
// marker the caller waits for.
//
// Script routines: Z_DOS, Z_RUNZWTOOLS, Z_STFILEEX, Z_PROGTYPE.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

struct CommandLine {
  std::vector<std::string> argv;
  std::string input, output, error;  // redirections, "" when none
  bool appendOutput = false, appendError = false, errorToOutput = false;
};
// Blanks separate words; double quotes group them (and are removed).
// nullopt for an empty command, an unclosed quote or a redirection
// without a file.
std::optional<CommandLine> parseCommandLine(std::string_view text);

// Starts the program; quiet puts standard input and output on /dev/null
// unless redirected. -1 with the reason in error when it cannot start.
pid_t startCommand(const CommandLine& cmd, bool quiet, std::string* error = nullptr);
// Exit code of a started program (128 + signal when killed); blocks.
int waitCommand(pid_t pid);
// The exit code when it has ended, nullopt while it runs.
std::optional<int> pollCommand(pid_t pid);

// What the console does around a program that uses the terminal itself.
struct ExternalScreen {
  std::function<void()> suspend;  // leave full-screen mode
  std::function<void()> resume;   // take the screen back, repainted as it was
  std::function<void()> waitKey;  // any key, after the program's output
};
void setExternalScreen(xb::Runtime& rt, ExternalScreen hooks);

// Z_DOS: runs a command line on this terminal and waits for it; the exit
// code, or -1 when it could not start.
int runDos(xb::Runtime& rt, std::string_view command, bool clear, bool echo);
// The same for a program given by its argument vector; shown is the text
// echoed before it runs ("" for none).
int runProgram(xb::Runtime& rt, const CommandLine& cmd, bool clear, std::string_view shown);

// The user's own text editor: $VISUAL, else $EDITOR, else vi.
std::string userEditor();

struct ToolRun {
  bool ok = false;
  std::string result;  // the exit code's text, or the failure message
};
// Z_RUNZWTOOLS; waitSeconds nullopt waits until the program ends (a key
// ends the wait early).
ToolRun runZwTools(xb::Runtime& rt, std::string_view prefix, std::string_view command, std::string_view title,
                   std::optional<double> waitSeconds);

// "W", "D", "L" or "U" by the file's header.
std::string programType(const std::string& path);

void registerRunTools(xb::Runtime& rt);

}  // namespace services
