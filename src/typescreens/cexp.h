// The posting run "Contare automata": the validated documents of a period
// walked through the posting formulas of their types into a work table,
// equal lines summed and the totals written to the entries table cexp.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/runtime.h"

namespace typescreens {

using xb::Runtime;
using xb::Value;

// What the dialog asks.
struct PostingCriteria {
  int64_t start = 0, end = 0;  // day numbers
  std::string journal, type, number;
  bool lock = false;  // document tables locked whole while posted
};

// What a run did.
struct PostingOutcome {
  bool done = false;  // false: abandoned, cexp left empty
  int entries = 0, erroneous = 0, eliminated = 0;
  std::string logFile;
};

// The run over the criteria, with cexp open exclusively and selected
// neither before nor after; progress on the dialog's monitor rows.
PostingOutcome runPosting(Runtime& rt, const PostingCriteria& c);
// CEXP_DOLMA: the dialog, then the run; the log shown when something was written.
bool cexpDolma(Runtime& rt);
// RUN_ACEXP: the hook text loaded for the code, run when not empty.
void runHook(Runtime& rt, const std::string& code);
// TRAN_FILTER / FAC_FILTER / INC_FILTER on the current record of the alias.
bool documentFilter(Runtime& rt, const char* alias, const std::string& mode);
// A line of the run's log ("*** " errors, "*   " warnings).
void runLog(Runtime& rt, const std::string& line);
// CEXP_MONITOR: the progress rows of the run's dialog; mode "<" a kind of
// documents begins, "-" the document {journal, type, number, date}, ">" it ends.
void cexpMonitor(Runtime& rt, const std::string& mode, const Value& data);

// A month as the screens name it: "Martie 2026" ("" outside 1..12).
std::string monthTitle(int year, int month);

// OP_CEXP: the entries screen.
bool opCexp(Runtime& rt, const std::string& mode);

void registerPostingRun(Runtime& rt);

}  // namespace typescreens
