// The catalogue's listings.
#include "goods/nomm/nomm.h"

namespace goods {

void nommList(Runtime&, int) {}

}  // namespace goods
