// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "goods/articles/articles.h"
#include "goods/customs/customs.h"
#include "goods/goods.h"
#include "goods/icm/icm.h"
#include "goods/icm/icmlib.h"
#include "goods/icm/optva.h"
#include "goods/nomm/nomm.h"
#include "goods/units/units.h"

namespace goods {

void registerGoods(xb::Runtime& rt) {
  registerIcmLib(rt);
  registerOptva(rt);
  registerIcm(rt);
  registerUnits(rt);
  registerGroups(rt);
  registerCustoms(rt);
  registerExcise(rt);
  registerNomm(rt);
  registerPartnerArticles(rt);
}

}  // namespace goods
