/*
 * Runs external programs without a shell, either in the foreground or through the file exchange of
 * zWTools. A command text is parsed into arguments and redirections, startCommand spawns it, and
 * waitCommand or pollCommand collects its end. runProgram hands the terminal over and waits, while
 * runZwTools writes command files, starts the program itself and waits for a result file. The
 * state kept per runtime holds the screen hooks and the programs that outlived their wait, which
 * both runners reap when next called. The script routines at the end sit on top of these
 * functions.
 */
#include "services/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "frame/frame.h"
#include "frame/lifecycle.h"
#include "services/common.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/settings.h"
#include "xbase/text.h"

// The spawned program gets this process's environment; POSIX leaves the declaration to the
// program.
extern char** environ;

namespace services {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- command lines

std::optional<CommandLine> parseCommandLine(std::string_view text) {
  // The flag tells a redirection from a quoted word with the same text, such as ">".
  struct Tok {
    std::string text;
    bool op = false;
  };
  std::vector<Tok> toks;
  size_t i = 0;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (i < text.size()) {
    if (blank(text[i])) {
      ++i;
      continue;
    }
    std::string_view rest = text.substr(i);
    std::string op;
    // Longer operators come first, since ">" would otherwise match the start of ">>". "2>" counts
    // only where a token begins: in "file2>x" the word "file2" ends at ">", which then redirects
    // standard output.
    for (const char* o : {"2>&1", "2>>", "2>", ">>", ">", "<"})
      if (rest.substr(0, std::strlen(o)) == o) {
        op = o;
        break;
      }
    if (!op.empty()) {
      toks.push_back({op, true});
      i += op.size();
      continue;
    }
    Tok w;
    bool quoted = false;
    while (i < text.size()) {
      char c = text[i];
      // Quotes may open and close inside a word and are dropped, so a"b c"d is the single word "ab
      // cd" and "" is an empty argument. There is no escape character; a backslash is kept as it
      // stands.
      if (c == '"') {
        quoted = !quoted;
        ++i;
        continue;
      }
      if (!quoted && (blank(c) || c == '<' || c == '>')) break;
      w.text += c;
      ++i;
    }
    // The text ended inside quotes.
    if (quoted) return std::nullopt;
    toks.push_back(std::move(w));
  }
  CommandLine cmd;
  for (size_t k = 0; k < toks.size(); ++k) {
    if (!toks[k].op) {
      cmd.argv.push_back(toks[k].text);
      continue;
    }
    const std::string& op = toks[k].text;
    if (op == "2>&1") {
      cmd.errorToOutput = true;
      continue;
    }
    // A file operator needs a non-empty word after it. Of several redirections of the same stream,
    // the last one wins.
    if (k + 1 >= toks.size() || toks[k + 1].op || toks[k + 1].text.empty()) return std::nullopt;
    const std::string& file = toks[++k].text;
    if (op == "<")
      cmd.input = file;
    else if (op == ">" || op == ">>")
      cmd.output = file, cmd.appendOutput = op == ">>";
    else
      cmd.error = file, cmd.appendError = op == "2>>";
  }
  if (cmd.argv.empty()) return std::nullopt;
  return cmd;
}

// Returns without waiting; the caller must collect the pid through waitCommand or pollCommand, or
// a zombie stays behind. cmd.argv must not be empty. With quiet, each stream that is not
// redirected goes to the null device, so the program cannot touch our terminal.
pid_t startCommand(const CommandLine& cmd, bool quiet, std::string* error) {
  xb::beforeWait();  // the program may open our tables
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  auto writeFlags = [](bool append) { return O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC); };
  if (!cmd.input.empty())
    posix_spawn_file_actions_addopen(&fa, 0, cmd.input.c_str(), O_RDONLY, 0);
  else if (quiet)
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (!cmd.output.empty())
    posix_spawn_file_actions_addopen(&fa, 1, cmd.output.c_str(), writeFlags(cmd.appendOutput), 0644);
  else if (quiet)
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  // The actions run in the order they were added, so stream 1 already points to its file when it
  // is copied to 2. "2>&1" therefore works wherever it stands in the command, and it takes
  // precedence over a separate error file.
  if (cmd.errorToOutput)
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  else if (!cmd.error.empty())
    posix_spawn_file_actions_addopen(&fa, 2, cmd.error.c_str(), writeFlags(cmd.appendError), 0644);
  else if (quiet)
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);

  // The program starts with the default signal dispositions and an empty mask.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  // An ignored signal stays ignored across exec, so each of these is put back to its default for
  // the new program.
  for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, s);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // The pointers refer to the strings in cmd, which stay alive during the call; posix_spawnp does
  // not modify them.
  for (const auto& a : cmd.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // Searches PATH for a name without a slash. A failure comes back as the return value, not in
  // errno.
  int rc = posix_spawnp(&pid, argv[0], &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = std::strerror(rc);
    return -1;
  }
  return pid;
}

namespace {

// Follows the shell convention for a program ended by a signal: SIGKILL, number 9, gives 137.
int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

int waitCommand(pid_t pid) {
  int status = 0;
  // A signal may interrupt the wait, which is then resumed. Other failures, such as a pid that is
  // not our child, give -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exitCode(status);
}

// No value means that the program is still running. Once a code is returned the process has been
// reaped, so the pid must not be polled again: the system may give it to another process.
std::optional<int> pollCommand(pid_t pid) {
  int status = 0;
  pid_t r = waitpid(pid, &status, WNOHANG);
  if (r == 0) return std::nullopt;
  if (r < 0) return errno == EINTR ? std::nullopt : std::optional<int>(-1);
  return exitCode(status);
}

// ---------------------------------------------------------------- state

namespace {

struct RunState {
  ExternalScreen screen;
  std::vector<pid_t> background;  // programs whose wait timed out, reaped later
};

RunState& runState(Runtime& rt) { return rt.state<RunState>(); }

// A pid that can no longer be waited for polls as -1, which also counts as ended, so it does not
// stay in the list.
void reapBackground(RunState& st) {
  std::erase_if(st.background, [](pid_t p) { return pollCommand(p).has_value(); });
}

// One key from a terminal in non-canonical mode; nothing without a terminal.
void waitAnyKey() {
  if (!isatty(STDIN_FILENO)) return;
  termios old{};
  if (tcgetattr(STDIN_FILENO, &old) != 0) return;
  termios raw = old;
  // Without canonical mode the read returns on a key press instead of a whole line, and without
  // echo the key is not shown.
  raw.c_lflag &= ~(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  char c;
  while (read(STDIN_FILENO, &c, 1) < 0 && errno == EINTR) {}
  // The saved settings must be put back, or the terminal would stay without echo and line editing.
  tcsetattr(STDIN_FILENO, TCSANOW, &old);
}

std::string productName(Runtime& rt) { return xb::trimmed(frame::applIdnt(rt, frame::appl::Title)); }

}  // namespace

void setExternalScreen(Runtime& rt, ExternalScreen hooks) { runState(rt).screen = std::move(hooks); }

// Answers -1 for a command that cannot be parsed and shows nothing itself. An empty shown text
// tells runProgram not to print the command line.
int runDos(Runtime& rt, std::string_view command, bool clear, bool echo) {
  auto cmd = parseCommandLine(command);
  if (!cmd) return -1;
  return runProgram(rt, *cmd, clear, echo ? command : std::string_view());
}

// The program runs between the suspend and resume hooks, so that it has the terminal to itself.
// Returns its exit code, or -1 if it did not start.
int runProgram(Runtime& rt, const CommandLine& cmd, bool clear, std::string_view shown) {
  if (cmd.argv.empty()) return -1;
  RunState& st = runState(rt);
  reapBackground(st);
  if (st.screen.suspend) st.screen.suspend();
  // The escape codes reset the colours, clear the screen and move the cursor home; they are left
  // out when output is not a terminal.
  if (clear && isatty(STDOUT_FILENO)) std::cout << "\x1b[0m\x1b[2J\x1b[H";
  if (!shown.empty()) {
    std::error_code ec;
    std::cout << productName(rt) << " - " << fs::current_path(ec).string() << ">" << shown << "\n";
  }
  // The program writes to the same descriptor, so text still in our buffer would otherwise appear
  // after its output.
  std::cout.flush();
  std::string why;
  pid_t pid = startCommand(cmd, false, &why);
  int code = pid < 0 ? -1 : waitCommand(pid);
  if (clear) {
    // Scripts may set this variable to replace the prompt.
    Value msg = rt.getVarOr("Z_MESANYKEY", Value::string("Tastati orice pentru continuare"));
    std::cout << "\n" << (msg.isString() ? msg.asString() : "") << "..." << std::flush;
    // The hook takes precedence, even in batch mode; the plain terminal wait is skipped there
    // because nobody may be present to press a key.
    if (st.screen.waitKey)
      st.screen.waitKey();
    else if (!frame::batchMode(rt))
      waitAnyKey();
  }
  if (st.screen.resume) st.screen.resume();
  // Shown only after resume, when the application has its screen back.
  if (pid < 0) frame::showError(rt, "Programul " + cmd.argv[0] + " nu poate fi lansat: " + why + " !");
  return code;
}

std::string userEditor() {
  // A variable that is set but blank is passed over like an unset one.
  for (const char* v : {"VISUAL", "EDITOR"})
    if (const char* e = std::getenv(v); e && !xb::alltrim(e).empty()) return xb::trimmed(e);
  return "vi";
}

// ---------------------------------------------------------------- zWTools

namespace {

// Written under ".~~~" and renamed, so that a watcher never sees half a file.
bool writeByRename(Runtime& rt, const std::string& dir, const std::string& base, const std::string& ext,
                   const std::string& content) {
  std::string tmp = dir + base + ".~~~", final = dir + base + ext;
  if (!xb::writeWholeFile(tmp, content)) return false;
  std::error_code ec;
  // A rename can fail for a moment while another process holds the file, so it is tried five
  // times, 0.2 seconds apart.
  for (int attempt = 0; attempt < 5; ++attempt) {
    fs::rename(tmp, final, ec);
    if (!ec) return fs::exists(final, ec);
    rt.clock().sleep(0.2);
  }
  fs::remove(tmp, ec);
  return false;
}

std::string markerTime(Runtime& rt) {
  int y, m, d;
  xb::ymdFromJulian(rt.clock().today(), y, m, d);
  // Seconds since midnight, split by division: 50829 gives 14:07:09.
  int s = (int)rt.clock().seconds();
  char b[40];
  snprintf(b, sizeof b, "%04d.%02d.%02d-%02d:%02d:%02d", y, m, d, s / 3600 % 24, s / 60 % 60, s % 60);
  return b;
}

}  // namespace

// The ok flag of the answer means that a result was received, not that the program succeeded:
// result then holds the exit code as text, for example "1". On failure result holds the message
// instead.
ToolRun runZwTools(Runtime& rt, std::string_view prefix, std::string_view command, std::string_view title,
                   std::optional<double> waitSeconds) {
  ToolRun out;
  std::string scat = catalogueDir(rt, "FIL_SCAT");
  if (scat.empty()) {
    out.result = "scat -nedefinit in Catalogul fisierelor !";
    return out;
  }
  RunState& st = runState(rt);
  reapBackground(st);
  std::string tmp = tempDir(rt);
  // The file names depend only on prefix and station, so successive runs reuse them. The marker
  // adds the time and tells this run's result from that of an earlier one.
  std::string base = std::string(prefix) + stationId(rt);
  std::string batPath = tmp + base + ".BAT", rezPath = tmp + base + ".REZ", cmdPath = scat + base + ".CMD";
  std::string marker = base + "-" + markerTime(rt) + ":";

  std::string bat = "@echo off\r\necho Ruleaza: " + std::string(title) + "\r\necho.\r\n";
  if (xb::lower(command).find("/wait") != std::string::npos)
    bat += "echo Asteptati ... nu inchideti fereastra de comanda !\r\necho.\r\n";
  // The batch line writes the marker followed by the exit code, the same form that writeResult
  // produces and the reader below expects.
  bat += std::string(command) + "\r\n\r\necho " + marker + "%ERRORLEVEL% >" + rezPath + "\r\n";
  std::string cmdFile = "[RUN]\r\nMODE=/MIN\r\nDIRECTORY=\r\nEXE=" + batPath + "\r\nPARAMETERS=\r\n";

  std::error_code ec;
  // Leftovers of an earlier run go first, above all an old result file, which the loop would take
  // for an answer.
  for (const std::string& f : {rezPath, batPath, tmp + base + ".~~~", scat + base + ".~~~"}) fs::remove(f, ec);
  if (!writeByRename(rt, tmp, base, ".BAT", bat)) {
    out.result = "Generare fisier comanda nereusita !";
    return out;
  }
  if (!writeByRename(rt, scat, base, ".CMD", cmdFile)) {
    fs::remove(batPath, ec);
    out.result = "Generare fisier comanda zWTools nereusita !";
    return out;
  }

  // The tool's part: take the command file and start the program.
  pid_t pid = -1;
  auto writeResult = [&](int code) { writeByRename(rt, tmp, base, ".REZ", marker + std::to_string(code) + " \r\n"); };
  std::string taken = scat + base + ".~CM";
  // Renaming claims the command file: only one process can succeed, so the program is not started
  // twice.
  fs::rename(cmdPath, taken, ec);
  if (!ec) {
    fs::remove(taken, ec);
    auto cmd = parseCommandLine(command);
    if (cmd) pid = startCommand(*cmd, true);
    // A command that cannot be parsed or started is answered with 127, the shell's code for a
    // command not found, and so reaches the caller as an ordinary result.
    if (pid < 0) writeResult(127);
  }

  const double start = rt.clock().monotonic();
  // With no program running, the loop looks for the result file once and then gives up instead of
  // waiting.
  bool ended = pid < 0;
  std::string failure;
  while (true) {
    if (fs::exists(rezPath, ec)) {
      std::string text;
      // The file may exist before its content is complete or readable, so it is read up to three
      // times, a second apart, until it begins with our marker.
      for (int attempt = 0; attempt < 3; ++attempt) {
        if (xb::readWholeFile(rezPath, text) && text.compare(0, marker.size(), marker) == 0) break;
        text.clear();
        if (attempt < 2) rt.clock().sleep(1);
      }
      if (text.empty())
        failure = "Rularea porgramului extern nu a decurs corect !";
      else {
        std::string_view rest = std::string_view(text).substr(marker.size());
        // Trims what surrounds the code: "0 \r\n" gives "0".
        size_t b = rest.find_first_not_of(" \t\r\n"), e = rest.find_last_not_of(" \t\r\n");
        out.result = b == std::string_view::npos ? "" : std::string(rest.substr(b, e - b + 1));
      }
      break;
    }
    if (ended) {
      failure = "Rularea porgramului extern nu a decurs corect !";
      break;
    }
    // Checked once per round of up to a second, so the wait can run over by about that much. A
    // limit of 0 starts the program and gives up at once, leaving it running.
    if (waitSeconds && rt.clock().monotonic() - start >= *waitSeconds) {
      failure = "Timpul disponibil pentru asteptare a epuizat !";
      break;
    }
    // Up to a second, watching the program so that its end is answered at once.
    bool keyed = false;
    // Twenty steps of 0.05 seconds. The test of ended also keeps a pid of -1 away from
    // pollCommand, where waitpid would take it to mean any child.
    for (int step = 0; step < 20 && !ended; ++step) {
      if (auto code = pollCommand(pid)) {
        // Writing the file lets the next round pick up the answer by the same path as any other
        // result.
        writeResult(*code);
        ended = true;
        break;
      }
      // Without a time limit the user can stop the wait with a key, which is reported by the same
      // message as a timeout.
      if (waitSeconds)
        rt.clock().sleep(0.05);
      else if ((keyed = frame::ui(rt).waitOrKey(0.05)))
        break;
    }
    if (keyed) {
      failure = "Timpul disponibil pentru asteptare a epuizat !";
      break;
    }
  }
  if (!ended && pid > 0) {
    // One last look, since the program may have ended meanwhile; otherwise it keeps running and is
    // remembered for reaping.
    if (auto code = pollCommand(pid); !code) st.background.push_back(pid);
  }
  fs::remove(rezPath, ec);
  fs::remove(batPath, ec);
  out.ok = failure.empty();
  if (!out.ok) out.result = failure;
  return out;
}

std::string programType(const std::string& path) {
  std::ifstream in(xb::resolvePath(path), std::ios::binary);
  char buf[128] = {};
  in.read(buf, sizeof buf);
  std::string head(buf, (size_t)in.gcount());
  // The literal is split because "E" is a hexadecimal digit and would be read as part of the \x
  // escape.
  if (head.size() >= 4 && head.compare(0, 4,
                                       "\x7f"
                                       "ELF") == 0)
    return "L";
  if (head.size() >= 2 && head.compare(0, 2, "MZ") == 0) {
    // The text must lie wholly within the first 120 bytes. Being 38 characters long, it can start
    // at offset 82 at the latest; an "MZ" file without it there counts as "D".
    std::string first = head.substr(0, 120);
    return first.find("This program cannot be run in DOS mode") != std::string::npos ? "W" : "D";
  }
  // Also the answer for a file that cannot be opened, because nothing was read.
  return "U";
}

void registerRunTools(Runtime& rt) {
  rt.registerFunction("Z_DOS", [](Runtime& rt, Args& a) {
    std::string command = a.str(0);
    if (!xb::alltrim(command).empty()) {
      // Parsed here only to show a message; runDos parses the text again. The routine returns 0
      // whatever the program's exit code.
      if (!parseCommandLine(command))
        frame::showError(rt, "Comanda externa eronata: " + command);
      else
        runDos(rt, command, a.logical(1, false), a.logical(2, false));
    }
    return Value::integer(0);
  });
  // __RUN (the RUN command): the classic one hands the text to the command
  // processor; here it goes through the same runner as Z_DOS, with no shell,
  // so a script's text cannot chain or substitute commands.
  rt.registerFunction("__RUN", [](Runtime& rt, Args& a) {
    std::string command = a.str(0);
    if (!xb::alltrim(command).empty()) {
      if (!parseCommandLine(command))
        frame::showError(rt, "Comanda externa eronata: " + command);
      else
        runDos(rt, command, false, false);
    }
    return Value();
  });
  rt.registerFunction("Z_RUNZWTOOLS", [](Runtime& rt, Args& a) {
    std::optional<double> wait;
    // Anything but a number means no time limit, so a key can end the wait.
    if (a[3].isNumber()) wait = a[3].asNumber();
    ToolRun r = runZwTools(rt, a.str(0), a.str(1), a.str(2), wait);
    a.set(4, Value::string(r.result));
    if (!r.ok && a.logical(5, false)) frame::showError(rt, r.result);
    return Value::logical(r.ok);
  });
  rt.registerFunction("Z_STFILEEX", [](Runtime& rt, Args& a) {
    std::string name(xb::alltrim(a.str(0)));
    std::string msg;
    std::error_code ec;
    bool exists = !name.empty() && fs::exists(xb::resolvePath(name), ec);
    // An absent file is not an error for exists; ec is set only when the check itself failed, for
    // example for lack of rights on a directory.
    if (ec)
      msg = "Verificare nereusita " + name + " !";
    else if (!exists)
      msg = name + " nu se gaseste in calea indicata !";
    a.set(1, Value::string(msg));
    if (!msg.empty() && a.logical(2, false)) frame::showError(rt, msg);
    return Value::logical(msg.empty());
  });
  rt.registerFunction("Z_PROGTYPE", [](Runtime&, Args& a) { return Value::string(programType(a.str(0))); });
}

}  // namespace services
