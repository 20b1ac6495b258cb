// What the formula functions share: a table named by code, opened through
// the catalogue when it is not open, a key or condition sought in it, and the
// lists of {target, expression} pairs they read and write.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "xbase/compiler.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace userfiles {

using xb::Args;
using xb::Runtime;
using xb::Value;

// The work area of a table named by code: fil_<code> must exist, else the
// program ends ("fisier inexistent <code>").
int namedArea(Runtime& rt, const std::string& code);
// The table of a code, opened through the catalogue when it is not open
// (exclusively or shared; it stays open for the rest of the run); null when
// the open failed.
xdb::Area* openNamed(Runtime& rt, const std::string& code, bool exclusive);

// An expression text compiled, or the program ends with the message (an
// error in an installation's formula).
std::shared_ptr<xb::CompiledExpr> compileOrEnd(Runtime& rt, const Value& text, const std::string& message);
// A compiled expression evaluated with the area selected (the caller's back after).
Value evalIn(Runtime& rt, int area, const xb::CompiledExpr& e);

// Finds the record of a key or condition text in the area: a logical value
// is a condition (the current record when it holds there, else the first
// from the top), any key is sought on the catalogue key; not found leaves
// the table on its end record. message names the function for the checks.
bool findRecord(Runtime& rt, xdb::Area& a, const Value& keyOrCondition, const std::string& message);

// {target, expression} pairs: an array of pairs, or a target and an
// expression given as two arguments (from argument first); the program
// ends with the message when they are neither.
struct Assignment {
  std::string target;  // "" for none (the value is only evaluated)
  std::shared_ptr<xb::CompiledExpr> compiled;  // a text expression
  Value value;                                  // else a block, or a value as it is
};
std::vector<Assignment> assignments(Runtime& rt, Args& a, size_t first, const std::string& message);
// The value of an assignment's expression, evaluated where the caller stands.
Value assignmentValue(Runtime& rt, const Assignment& as);
// Writes a value into a named field of the area's current record; a field
// the table lacks ends the program.
void writeNamedField(Runtime& rt, xdb::Area& a, const std::string& field, const Value& v);

// Empties a table: zapped when open exclusively; held shared, its records
// are marked deleted under the table lock (zap needs the table alone).
// True when it had records.
bool emptyTable(Runtime& rt, xdb::Area& a);

// How the run held the selected file, kept while the file is closed to be
// replaced or packed, and given back the same way after.
struct RunHold {
  int area = 0;
  std::string alias, title;
  bool shared = true, locked = false, readOnly = false;
  size_t order = 0;
  std::string filterText;
  Value filterBlock;
};
// Closes the selected file (false when it is not open).
bool releaseForRun(Runtime& rt, RunHold& h);
// Opens it again as it was held; the program ends when it cannot
// ("Fisierul <title> nu poate fi deschis !"). On its top record.
void reopenForRun(Runtime& rt, const RunHold& h);

}  // namespace userfiles
