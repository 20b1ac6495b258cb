// The main procedure: start-up, the menu bar or one batch code, close-down.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

struct MenuItem {
  std::string text;
  std::string routine;  // registered routine, "" for a separator
  std::string args;     // argument list as xBase text, e.g. "NIL, \"I\""
};

struct MenuCommand {
  std::string text;
  std::vector<MenuItem> items;  // empty: the command runs routine itself
  std::string routine, args;
};

// The main menu tree, with user-file entries only for the slots present.
std::vector<MenuCommand> mainMenu(Runtime& rt);
// Runs a menu routine by name; a routine of a subsystem not yet built says
// so and changes nothing. Returns the routine's result (.T. goes on).
bool runMenuRoutine(Runtime& rt, const std::string& routine, const std::string& args);

// Between two operations: every lock released, every table closed, work area 1.
void resetBetweenOperations(Runtime& rt);
// The flag that is true only while the menu bar waits.
void setMenuShown(Runtime& rt, bool shown);

// The declarations of a section of the open general command ("DECLARATII"):
// one statement a line, ";" joining lines, each evaluated when it compiles.
void runDeclarations(Runtime& rt, const std::string& section);

// Package batch codes: the routine run for a code ("" for a general command).
std::string batchRoutine(const std::string& code, std::string* logText = nullptr);

// Troubleshooting mode (the start's "$"): user-file definitions writable.
bool troubleshooting(Runtime& rt);

// The workstation check of the start: the warning's line, "" when STATION is
// a code of its own (one or two characters, or none on exclusive tables).
std::string stationWarning(Runtime& rt);

// A routine or key that does not run inside itself (a second press while its
// window is open): entered() is false for the call that finds it running,
// which beeps when asked to.
class RunsOnce {
 public:
  RunsOnce(Runtime& rt, std::string name, bool beep = true);
  ~RunsOnce();
  RunsOnce(const RunsOnce&) = delete;
  RunsOnce& operator=(const RunsOnce&) = delete;
  bool entered() const { return entered_; }

 private:
  Runtime& rt_;
  std::string name_;
  bool entered_;
};

// The prune of the user-file table at start (slots without a catalogued table
// lose their code) and, in a writable run, the access modes of the user-file
// definitions: read-only unless troubleshooting. False when the names fail to load.
bool pruneUserFiles(Runtime& rt);

// The batch code of the run, "" when the menu runs.
std::string batchCode(Runtime& rt);
// An error the user must see: on the console in a batch run (nobody reads
// the screen), else on the bottom line.
void reportError(Runtime& rt, const std::string& text);

// The information line at the top of the screen: product, company, work month.
void showInfoLine(Runtime& rt);

// Runs the program; ends through the frame's exit (xb::ProgramExit).
// askCompany: an interactive start on a configured directory, where the
// company's data are asked first while the company has no name of its own.
[[noreturn]] void runMain(Runtime& rt, const std::string& dataDir, const std::string& mode, bool askCompany = false);

void registerMainProcedure(Runtime& rt);

}  // namespace shell
