// Balances and turnovers of the linked books for formulas: the chart, the
// trial balance and an archive opened read-only for a period, the short
// functions that read them, and the errors they report or collect.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/runtime.h"

namespace accounting {

using xb::Runtime;
using xb::Value;

struct Period {
  int64_t start = 0, end = 0;  // day numbers
  int firstMonth = 0, lastMonth = 0;
  bool set = false;        // both dates given
  bool singleDay = false;  // start equals end
};

// Opens ("<") or closes (">") the books; false when they cannot be read.
bool contOp(Runtime& rt, const std::string& mode, const Value& openOnly, const Value& entries);
// Sets the period; false (with the reason shown) when it is refused.
bool coSetPeriod(Runtime& rt, const Value& start, const Value& end);
bool coLSetPeriod(Runtime& rt, const Value& first, const Value& last);
const Period& period(Runtime& rt);

// Turnover of a side ('D' or 'C') between accounts over months m1..m2.
double turnoverBetween(Runtime& rt, const Value& debit, const Value& credit, int errorNumber, const Period& p);

// The balance by function of one side: the rules of debit, credit and two-sided accounts.
double sideBalance(char side, char function, double debit, double credit);

void registerBalances(Runtime& rt);

}  // namespace accounting
