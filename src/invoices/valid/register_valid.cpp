// Routines of the output-document validation and template context.
#include "invoices/parts.h"

namespace invoices {

void registerFacValidation(Runtime&) {}

bool facValid(Runtime&, const std::string&) { return false; }

}  // namespace invoices
