// Printing on Linux. A printer is a CUPS queue: the installed queues and the
// default one come from lpstat, a job is handed to lp as raw bytes. Device
// names of the listing engine ("PRN", "LPT1", "COM1", "NUL") map to device
// files or queues. Every outside program is started with an argument vector;
// no shell ever sees a name or a path.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace output {

struct ProgramRun {
  bool started = false;
  int exitCode = -1;  // 128 + signal when killed
  std::string out, err;
  std::string startError;  // why it did not start
};

// Runs a program found on PATH with the C locale, standard input empty,
// output and errors captured; killed after timeout seconds.
ProgramRun runProgram(const std::vector<std::string>& argv, double timeoutSeconds = 30);

struct InstalledPrinter {
  std::string name;
  bool isDefault = false;
};
// The queues CUPS offers ("lpstat -e") with the default marked ("lpstat -d");
// empty when CUPS is absent.
std::vector<InstalledPrinter> installedPrinters();
// The default queue, "" when there is none or CUPS is absent.
std::string defaultPrinter();
// Parsers of lpstat's output, apart for the tests.
std::vector<std::string> parseDestinations(std::string_view lpstatE);
std::string parseDefault(std::string_view lpstatD);

// Whether a print scheduler answers ("lpstat -r"); false without CUPS.
bool printServiceAnswers();
// Parser of "lpstat -r", apart for the tests.
bool parseSchedulerRunning(std::string_view lpstatR);

// Hands a file to a queue as raw bytes: "lp -d <queue> -o raw <file>". False
// with lp's reason in error when the job was not accepted.
bool sendRaw(const std::string& queue, const std::string& file, std::string* error);

// The driver prefix of an initialisation sequence: Esc "DOS", "WIN" or "WIS",
// then Esc "p" (a printer is chosen) or Esc "d", the printer name and a zero byte.
struct DriverPrefix {
  std::string kind;     // "DOS", "WIN", "WIS" or "" when there is no prefix
  bool chosen = false;  // Esc "p"
  std::string name;     // the printer's name
  size_t length = 0;    // bytes of the prefix at the start of the sequence
};
DriverPrefix parseDriverPrefix(std::string_view seq);

// Where the bytes for a device name go.
struct DeviceTarget {
  enum Kind { Null, File, CharDevice, Queue, Missing };
  Kind kind = Missing;
  std::string path;   // Null, File, CharDevice
  std::string queue;  // Queue
  bool port = false;  // "PRN", "LPTn" or "COMn"
};
// "NUL" -> /dev/null. "PRN" is "LPT1". "LPTn": for LPT1 the file named by the
// environment variable TEST_LPT1 (unless "OFF" or "ON"); else the queue the
// prefix of the initialisation sequence names; else /dev/lp<n-1> or
// /dev/usb/lp<n-1> when present; else the default queue. "COMn" ->
// /dev/ttyS<n-1>. Any other name is a file.
DeviceTarget resolveDevice(std::string_view name, std::string_view initSeq = {});
// Number n of "LPTn" ("PRN" is 1) or of "COMn", optional ":" after; 0 otherwise.
int portNumber(std::string_view name, std::string_view prefix);
// Readiness as far as the platform can tell (an unknown state is ready).
bool deviceReady(const DeviceTarget& t);

}  // namespace output
