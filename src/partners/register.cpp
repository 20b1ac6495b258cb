// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "partners/bnr.h"
#include "partners/cf.h"
#include "partners/csch.h"
#include "partners/codes.h"
#include "partners/dict.h"
#include "partners/partners.h"
#include "partners/firm.h"
#include "partners/partref.h"
#include "partners/persons.h"
#include "partners/places.h"
#include "partners/plic.h"
#include "partners/stockplaces.h"

namespace partners {

void registerPartners(xb::Runtime& rt) {
  registerDictionary(rt);
  registerConstants(rt);
  registerRates(rt);
  registerBnrFeed(rt);
  registerCodes(rt);
  registerPlaces(rt);
  registerFirms(rt);
  registerPersons(rt);
  registerStockPlaces(rt);
  registerPartnerReferences(rt);
  registerEnvelopes(rt);
}

}  // namespace partners
