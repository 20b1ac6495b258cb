// The late-payment penalties listing: placeholder while it is written.
#include "ledgers/facf/facf.h"
namespace ledgers {
Side penaltySide(Runtime&) { return Side::Clients; }
void sheetPenal(Runtime&, Side) {}
bool sheetParPen(Runtime&, Side, double*, int64_t*) { return false; }
long penaltyDays(const PenaltyRow&, int64_t, int64_t) { return 0; }
long sheetZile(Runtime&, Side) { return 0; }
std::string bldPenGrBeg(Runtime&, Side, int, bool) { return ""; }
std::string bldPenGrEnd(Runtime&, Side, int) { return ""; }
}  // namespace ledgers
