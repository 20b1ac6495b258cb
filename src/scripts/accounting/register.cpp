// The link's routines, registered under the names scripts, templates and
// formulas call them by.
#include "scripts/accounting/accounting.h"
#include "scripts/accounting/balances.h"
#include "scripts/accounting/contlib.h"
#include "scripts/accounting/contrec.h"

namespace accounting {

void registerAccounting(xb::Runtime& rt) {
  registerChartLookups(rt);
  registerChartScreens(rt);
  registerBalances(rt);
}

}  // namespace accounting
