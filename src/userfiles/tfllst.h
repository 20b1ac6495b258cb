// The pick list of a user file's definitions of one kind, and the listing
// of all its named definitions.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// HLP_TFL: the definitions of kind ord of the selected file. With mark (and
// CONFIRM on) the chosen number marks "X" at its position in the calling
// flag input; otherwise the number is typed into the caller.
bool hlpTfl(Runtime& rt, const Value& top, const Value& left, const Value& bottom, bool mark, const std::string& ord);

// TFL_PRINT: the named definitions of the designer's window, grouped by kind.
void tflPrint(Runtime& rt);
// The texts of a definition's cells in that listing: its characteristics
// (pieces of the name column's width) and its expressions (lines of 112).
std::string tflPrintCharacteristics(Runtime& rt);
std::string tflPrintExpressions(Runtime& rt);

void registerTflLists(Runtime& rt);

}  // namespace userfiles
