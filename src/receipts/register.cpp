// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "receipts/receipts.h"

namespace receipts {

void registerReceipts(xb::Runtime& rt) {
  // Receipt headers.

  // Stock lots.

}

}  // namespace receipts
