// The totals of listed columns: the kind a list gives a column (sum, equal
// or unique value per group) and its accumulation record by record, shared
// by the listings and the centralisation.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Value;

enum class TotalKind { None, Sum, Equal, Unique };

// XTIPTOT: the total kind of a field of a kind ("C", "T", "N", "D", ...)
// flagged so in a list of that kind ("C" centraliser, others).
TotalKind xTipTot(const std::string& listKind, char flag, const std::string& fieldKind);
// The letter scripts see: "S" sum, "E" equal, "U" unique, "" none.
std::string totalLetter(TotalKind k);

// A column's accumulator for one group.
struct TotalEntry {
  size_t field = 0;  // table field position
  TotalKind kind = TotalKind::None;
  Value acc;
  enum State { Unset, Set, Blanked } state = Unset;
};

// EMPTYFLD: the empty value of a field kind.
Value emptyFld(const std::string& kind);
// CALCVALTOT: adds a record's value to the entry; blank is the field's
// empty value, taken when equal or unique values disagree.
void calcValTot(TotalEntry& e, const Value& v, const Value& blank);
// Starts the entry again for the next group.
void resetTotal(TotalEntry& e);

}  // namespace userfiles
