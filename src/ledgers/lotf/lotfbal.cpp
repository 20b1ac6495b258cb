// The stock cards' balances and inventory list over the window's rows.
#include "ledgers/lotf/lotf.h"
#include "ledgers/lotf/lotfparts.h"

namespace ledgers {

void lotfPms(Runtime&, int) {}
void lotfPrBal(Runtime&) {}
void lotfPrSin(Runtime&) {}
void lotfPrInv(Runtime&) {}

}  // namespace ledgers
