// Routines of the output-document headers.
#include "invoices/parts.h"

namespace invoices {

void registerFacHeaders(Runtime&) {}

}  // namespace invoices
