// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "ledgers/ledgers.h"
#include "ledgers/facf/facf.h"
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf1/lotf1.h"

namespace ledgers {

void registerLedgers(xb::Runtime& rt) {
  registerStockCards(rt);
  registerAverageCards(rt);
  registerPartnerSheets(rt);
}

}  // namespace ledgers
