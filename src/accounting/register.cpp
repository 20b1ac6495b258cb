// The link's routines, registered under the names scripts, templates and
// formulas call them by.
#include "accounting/accounting.h"
#include "accounting/balances.h"
#include "accounting/contlib.h"
#include "accounting/contrec.h"

namespace accounting {

void registerAccounting(xb::Runtime& rt) {
  registerChartLookups(rt);
  registerChartScreens(rt);
  registerBalances(rt);
}

}  // namespace accounting
