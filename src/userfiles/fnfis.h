// The functions user formulas call: other tables read and written from a
// formula, the current file restructured during an operation, and small
// value functions.
#pragma once

#include <optional>
#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// DIFDATEYM: whole years and months (with the fraction of the two partial
// months) from one date to a later one; false (0 and 0) for an empty date
// or a to before from. Months are not carried into years: 15/01/2024 to
// 20/01/2025 is 0 years and 12.1613 months.
bool difDateYm(int64_t to, int64_t from, int* years, double* months);

// The text line EXT_FIST_ADAUGARE hands to TFLD, with the remembered
// position (none once a field reached the end of the line).
struct TextLine {
  bool active = false;
  std::string line;
  std::optional<size_t> pos;
};
TextLine& textLine(Runtime& rt);
// TFLD on a line: a separator (text) or a width (number); field is the field
// number or the starting character (0: from the remembered position).
std::string tfld(TextLine& l, const Value& separatorOrWidth, int field, const std::string& quote);

void registerExtFunctions(Runtime& rt);
void registerValueFunctions(Runtime& rt);
void registerFisFunctions(Runtime& rt);
void registerFillFunctions(Runtime& rt);
void registerFisFill(Runtime& rt);
void registerFisSequence(Runtime& rt);

}  // namespace userfiles
