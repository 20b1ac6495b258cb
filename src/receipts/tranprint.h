// The print of a receipt through the print form of its document type:
// every copy walks the receipt and its lots as validation does, rendering
// the form's sections with the receipt's template variables.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// TRAN_MODEL: the current receipt printed through the print dialog to the
// destination ("P" printer, "D" list file, "" the dialog's choice). An
// incomplete receipt or a missing type is refused with its message.
bool tranModel(Runtime& rt, const std::string& destination);
// TRAN_PROM: the body of that print, all copies, on the print object.
void tranProm(Runtime& rt, const Value& print);

void registerTranPrint(Runtime& rt);

}  // namespace receipts
