// The price recalculations of the catalogue and of the stock lots.
#include "goods/nomm/nomm.h"

namespace goods {

void nommRecalcSelective(Runtime&) {}
void nommRecalcAll(Runtime&) {}
bool recalcCatalogue(Runtime&, char, int64_t, bool) { return false; }
bool recalcLots(Runtime&) { return false; }

}  // namespace goods
