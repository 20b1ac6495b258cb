// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "receipts/receipts.h"
#include "receipts/tran/tran.h"

namespace receipts {

void registerReceipts(xb::Runtime& rt) {
  // Receipt headers.
  registerTranLib(rt);
  registerTranVat(rt);
  registerTranScreens(rt);
  registerTranPicks(rt);

  // Stock lots.

}

}  // namespace receipts
