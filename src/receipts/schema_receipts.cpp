// Tables of the subsystem: receipt headers and stock lots.
#include "frame/schema.h"
#include "receipts/receipts.h"

namespace receipts {

void declareReceiptTables(frame::Schema& s) {
  // Receipt headers.

  // Stock lots.

}

}  // namespace receipts
