// Routines of the output-document lines.
#include "invoices/parts.h"

namespace invoices {

void registerFacLines(Runtime&) {}

frame::Window facrWFile(Runtime&, int) { return {}; }

}  // namespace invoices
