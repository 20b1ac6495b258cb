// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "partners/cf.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "partners/partners.h"

namespace partners {

void registerPartners(xb::Runtime& rt) {
  registerDictionary(rt);
  registerConstants(rt);
  registerRates(rt);
}

}  // namespace partners
