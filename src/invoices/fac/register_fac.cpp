// Routines of the output-document headers.
#include "invoices/fac/fac.h"
#include "invoices/fac/faclst.h"
#include "invoices/fac/facrec.h"
#include "invoices/parts.h"

namespace invoices {

void registerFacHeaders(Runtime& rt) {
  registerFacLib(rt);
  registerFacScreens(rt);
  registerFacPicks(rt);
  registerFacForm(rt);
  registerFacLists(rt);
}

}  // namespace invoices
