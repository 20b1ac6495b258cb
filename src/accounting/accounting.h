// The link to the sibling accounting product's database: its chart of
// accounts read and kept (analytic accounts only), and its balances and
// turnovers read for formulas.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace frame {
class Schema;
}

namespace accounting {

void registerAccounting(xb::Runtime& rt);
// The link's directory row for a new data directory, with an empty
// accounting database in it.
void declareAccountingTables(frame::Schema& s);
// The accounting database's own tables, as its product lays them out.
void declareAccountingDatabase(frame::Schema& s);
// Creates an empty accounting database in dir whose data owner is owner.
void createAccountingDatabase(const std::string& dir, const std::string& owner);

}  // namespace accounting
