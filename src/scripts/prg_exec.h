// The general-command script language: xBase expressions as statements,
// "#" directives for control, read line by line without compiling first.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace scripts {

using xb::Runtime;
using xb::Value;

// Elements of the run record held in the private PRG_EXEC_POBJ (1-based, as
// scripts index it).
enum RunRecordItem : int {
  RR_TEXT = 1,
  RR_LINE,
  RR_LINES,
  RR_POSITION,
  RR_STATEMENT,
  RR_STATEMENT_LINE,
  RR_CODE,
  RR_SECTION,
  RR_LINE_OFFSET,
  RR_SOURCE,
  RR_COUNT = RR_SOURCE,
};

struct RunContext {
  std::string code;
  std::string section;
  int lineOffset = 0;
};

struct RunResult {
  bool ok = true;
  std::string code = "R";  // "R", "C", "A" or "" (see prgExec)
};

// Runs a script text to its end. ok with "R" when the text ends or reaches a
// top-level #RETURN; not ok when broken off: "C" interrupted by Esc, "A" or
// "R" abandoned, "" any other break.
RunResult prgExec(Runtime& rt, const std::string& text, const RunContext& ctx = {});

// Stops the running script from inside a statement (never returns).
[[noreturn]] void abandon(Runtime& rt, const std::string& mode, const std::string& code = "R", bool closeWindow = true);

// Position text of a run record, for the run-time error report.
std::string runRecordPlace(const Value& record);

// Syntax check of a script text without running it; shows the first fault.
bool checkScriptSyntax(Runtime& rt, const std::string& text);

// The escape switch: Esc may interrupt a running script when it is on.
bool escapeSwitch(Runtime& rt);
bool setEscapeSwitch(Runtime& rt, bool on);  // returns the previous value

// The progress window of long scripts.
void initMsg(Runtime& rt, const std::string& title);
void newMsg(Runtime& rt);
void putMsg(Runtime& rt, const std::string& line);
void endMsg(Runtime& rt);
// Lines shown now (for tests and the screen layer); empty when closed.
const std::vector<std::string>& progressLines(Runtime& rt);
bool progressOpen(Runtime& rt);

void registerScriptInterpreter(Runtime& rt);

}  // namespace scripts
