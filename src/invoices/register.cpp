// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "invoices/invoices.h"
#include "invoices/parts.h"

namespace invoices {

void registerInvoices(xb::Runtime& rt) {
  registerFacHeaders(rt);
  registerFacLines(rt);
  registerFacValidation(rt);
  registerFacPrint(rt);
  registerFacPackages(rt);
}

}  // namespace invoices
