/*
 * Runs the printing programs of the system and decides where the bytes for a device name go.
 * Outside programs are started through runProgram, whose captured output is read by small parsers
 * that work on text alone. resolveDevice turns a name and an initialisation sequence into a
 * DeviceTarget, asking lpstat when nothing nearer settles it; deviceReady tests such a target, and
 * sendRaw hands a finished file to a queue. No state is kept between calls, so the queues are
 * asked for afresh each time.
 */
#include "output/spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "xbase/fsutil.h"
#include "xbase/text.h"

extern char** environ;

namespace output {

namespace {

// Monotonic seconds, so that a change of the system clock neither shortens nor stretches a
// timeout.
double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// The environment with the C locale, so that lpstat answers in English.
std::vector<std::string> cLocaleEnv() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view s(*e);
    // Old locale settings are dropped and not just followed by new ones: with a variable listed
    // twice it is open which value the program sees.
    if (s.rfind("LC_", 0) == 0 || s.rfind("LANG=", 0) == 0 || s.rfind("LANGUAGE=", 0) == 0) continue;
    env.emplace_back(s);
  }
  env.emplace_back("LC_ALL=C");
  env.emplace_back("LANG=C");
  return env;
}

bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

}  // namespace

ProgramRun runProgram(const std::vector<std::string>& argv, double timeoutSeconds) {
  ProgramRun r;
  if (argv.empty()) {
    r.startError = "no program";
    return r;
  }
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps these pipe ends out of the child; dup2 below clears the flag on the copies
  // that become its output and error.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    r.startError = std::strerror(errno);
    return r;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    r.startError = std::strerror(errno);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return r;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<std::string> envText = cLocaleEnv();
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  // The parent's write ends are closed straight after the spawn: while one is open, read on that
  // pipe never reports the end.
  posix_spawn_file_actions_destroy(&fa);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    r.startError = std::strerror(rc);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return r;
  }
  r.started = true;
  double deadline = now() + timeoutSeconds;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  bool killed = false;
  char buf[4096];
  while (open > 0) {
    // The wait is worked out anew on each turn from one fixed deadline, so a program that keeps
    // writing does not extend its time.
    int wait = int((deadline - now()) * 1000);
    if (wait <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int n = ::poll(fds, 2, wait);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up is also answered by a read, since the pipe may still hold text. A read of 0 or a
      // real error closes the pipe; its slot then gets -1, which poll skips, and index 0 stays the
      // output.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? r.out : r.err).append(buf, size_t(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // A program ended by signal 9 gives 137, that is 128 + 9.
  if (WIFEXITED(status))
    r.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    r.exitCode = 128 + WTERMSIG(status);
  if (killed) r.err += "timed out";
  return r;
}

// Takes the first word of each line that is not blank: "office idle", an empty line and "lab" give
// office and lab. The last line needs no newline.
std::vector<std::string> parseDestinations(std::string_view text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    std::string_view line = text.substr(p, e == std::string_view::npos ? std::string_view::npos : e - p);
    p = e == std::string_view::npos ? text.size() : e + 1;
    line = xb::alltrim(line);
    size_t blank = line.find_first_of(" \t");
    if (blank != std::string_view::npos) line = line.substr(0, blank);
    if (!line.empty()) out.emplace_back(line);
  }
  return out;
}

// The colon belongs to the searched text: "no system default destination" has none and so gives
// "".
std::string parseDefault(std::string_view text) {
  static constexpr std::string_view kHead = "system default destination:";
  size_t p = text.find(kHead);
  if (p == std::string_view::npos) return "";
  std::string_view rest = text.substr(p + kHead.size());
  size_t e = rest.find('\n');
  return xb::trimmed(rest.substr(0, e));
}

std::string defaultPrinter() {
  ProgramRun r = runProgram({"lpstat", "-d"}, 15);
  if (!r.started || r.exitCode != 0) return "";
  return parseDefault(r.out);
}

std::vector<InstalledPrinter> installedPrinters() {
  std::vector<InstalledPrinter> out;
  ProgramRun r = runProgram({"lpstat", "-e"}, 15);
  if (!r.started || r.exitCode != 0) return out;
  std::string def = defaultPrinter();
  for (auto& n : parseDestinations(r.out)) out.push_back({n, n == def});
  return out;
}

bool parseSchedulerRunning(std::string_view text) {
  return text.find("scheduler is running") != std::string_view::npos;
}

bool printServiceAnswers() {
  ProgramRun r = runProgram({"lpstat", "-r"}, 15);
  return r.started && r.exitCode == 0 && parseSchedulerRunning(r.out);
}

// True means that lp took the job, not that it was printed. On failure the error is the first line
// lp wrote, or the reason it could not start; on success error is left alone.
bool sendRaw(const std::string& queue, const std::string& file, std::string* error) {
  ProgramRun r = runProgram({"lp", "-d", queue, "-o", "raw", file}, 120);
  if (r.started && r.exitCode == 0) return true;
  if (error) {
    std::string why = r.started ? r.err : r.startError;
    size_t nl = why.find('\n');
    if (nl != std::string::npos) why.resize(nl);
    *error = why;
  }
  return false;
}

// A sequence without the second Esc part yields a kind and length 4. Esc WIN, Esc p, "Lab" and a
// zero byte give length 4 + 2 + 3 + 1 = 10, where the rest of the sequence begins.
DriverPrefix parseDriverPrefix(std::string_view s) {
  DriverPrefix p;
  if (s.size() < 4 || s[0] != '\x1B') return p;
  std::string kind(s.substr(1, 3));
  if (kind != "DOS" && kind != "WIN" && kind != "WIS") return p;
  p.kind = kind;
  size_t i = 4;
  if (i + 2 <= s.size() && s[i] == '\x1B' && (s[i + 1] == 'p' || s[i + 1] == 'd')) {
    p.chosen = s[i + 1] == 'p';
    i += 2;
    while (i < s.size() && (unsigned char)s[i] >= 0x20) p.name += s[i++];
    if (i < s.size() && s[i] == '\0') ++i;
  }
  p.length = i;
  return p;
}

// The prefix is given in capitals; the name may be in either case. "lpt2:" gives 2, while "LPT0"
// and "LPT10" give 0, so resolveDevice takes them for file names.
int portNumber(std::string_view nameIn, std::string_view prefix) {
  std::string name = xb::upper(xb::alltrim(nameIn));
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (prefix == "LPT" && name == "PRN") return 1;
  if (name.size() != prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0) return 0;
  char d = name.back();
  return d >= '1' && d <= '9' ? d - '0' : 0;
}

DeviceTarget resolveDevice(std::string_view nameIn, std::string_view initSeq) {
  DeviceTarget t;
  std::string name(xb::alltrim(nameIn));
  std::string up = xb::upper(name);
  if (!up.empty() && up.back() == ':') up.pop_back();
  if (up == "NUL") {
    t.kind = DeviceTarget::Null;
    t.path = "/dev/null";
    return t;
  }
  if (int n = portNumber(name, "LPT")) {
    t.port = true;
    const char* test = std::getenv("TEST_LPT1");
    std::string testFile = test ? xb::trimmed(test) : "";
    std::string testUp = xb::upper(testFile);
    if (n == 1 && !testFile.empty() && testUp != "OFF" && testUp != "ON") {
      t.kind = DeviceTarget::File;
      t.path = xb::nativePath(testFile);
      return t;
    }
    DriverPrefix p = parseDriverPrefix(initSeq);
    // WIN and WIS use a name even after Esc d; DOS does so only after Esc p. A blank name falls
    // through to the device files.
    if ((p.kind == "WIN" || p.kind == "WIS" || p.chosen) && !xb::alltrim(p.name).empty()) {
      t.kind = DeviceTarget::Queue;
      t.queue = xb::trimmed(p.name);
      return t;
    }
    for (std::string dev : {"/dev/lp" + std::to_string(n - 1), "/dev/usb/lp" + std::to_string(n - 1)}) {
      if (exists(dev)) {
        t.kind = DeviceTarget::CharDevice;
        t.path = dev;
        return t;
      }
    }
    std::string def = defaultPrinter();
    if (!def.empty()) {
      t.kind = DeviceTarget::Queue;
      t.queue = def;
      return t;
    }
    t.kind = DeviceTarget::Missing;
    return t;
  }
  if (int n = portNumber(name, "COM")) {
    t.port = true;
    t.path = "/dev/ttyS" + std::to_string(n - 1);
    t.kind = exists(t.path) ? DeviceTarget::CharDevice : DeviceTarget::Missing;
    return t;
  }
  t.kind = DeviceTarget::File;
  t.path = xb::resolvePath(name);
  return t;
}

bool deviceReady(const DeviceTarget& t) {
  switch (t.kind) {
    case DeviceTarget::Null:
      return true;
    case DeviceTarget::File: {
      size_t slash = t.path.find_last_of('/');
      std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : t.path.substr(0, slash));
      // A file already there must itself be writable; for a new one the directory must be, with
      // "out.txt" tested in "." and "/out.txt" in "/".
      if (exists(t.path)) return ::access(t.path.c_str(), W_OK) == 0;
      return ::access(dir.c_str(), W_OK) == 0;
    }
    case DeviceTarget::CharDevice: {
      // O_NONBLOCK keeps the open from waiting on a device that is not ready, and O_NOCTTY keeps a
      // serial line from becoming the controlling terminal.
      int fd = ::open(t.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0) return false;
      ::close(fd);
      return true;
    }
    case DeviceTarget::Queue: {
      ProgramRun r = runProgram({"lpstat", "-e"}, 15);
      // Without an answer from CUPS the state is unknown, and so ready.
      if (!r.started || r.exitCode != 0) return true;
      for (auto& n : parseDestinations(r.out))
        if (n == t.queue) return true;
      return false;
    }
    case DeviceTarget::Missing:
      return false;
  }
  return false;
}

}  // namespace output
