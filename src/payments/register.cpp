// The subsystem's routines, registered under the names scripts and
// templates call them by.
#include "payments/payments.h"

namespace payments {

void registerPayments(xb::Runtime&) {}

}  // namespace payments
