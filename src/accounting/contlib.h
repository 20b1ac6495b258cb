// The linked chart of accounts: the check that the link is ready and what
// the accounting database can do, lookups of an account, the units of its
// quantity rows, and the chart's entity description shared by the pick
// list and the account form.
#pragma once

#include <string>

#include "frame/entity.h"
#include "xbase/runtime.h"

namespace accounting {

using xb::Runtime;
using xb::Value;

inline constexpr int kAccountWidth = 11;
inline constexpr int kUnitWidth = 3;

// ZCONTVER: the chart (and with "O" the trial balance) must be catalogued;
// notes the capabilities and marks the link ready.
bool contVer(Runtime& rt, const std::string& mode);
// The link is ready; otherwise the program ends with the message of the caller.
void requireLink(Runtime& rt, const std::string& caller, bool onlyWhenStrict);
// Whether the link was opened with "O" (with the trial balance).
bool linkWithBalance(Runtime& rt);
// Capability letter: "X" quantities (the chart has UM), "I" destination accounts.
bool optC(Runtime& rt, const std::string& letter);
bool withUnits(Runtime& rt);

// The chart records quantities (read from the open chart, else from the link).
bool chartHasUnits(Runtime& rt);
// The key of an account and unit on the chart's order 1.
std::string accountKey(Runtime& rt, const std::string& account, const std::string& unit);
// The unit of the first or second quantity row of an account (three blanks when none).
std::string contUm(Runtime& rt, const Value& account, int which);

// The chart as an entity of the pattern (alias cont).
const frame::Entity& chartEntity(Runtime& rt);

void registerChartLookups(Runtime& rt);

}  // namespace accounting
