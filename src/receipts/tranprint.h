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

// The document type's working copy as private variables of the caller's
// frame, so that a type screen's own copy is never overwritten by a print.
void declareTypeCopy(Runtime& rt);

// A section of a print form with the page-end and page-start sections used
// when it does not fit on the page.
Value withPageSections(const char* section);
// A document's print object from the working copy's page values: its page
// length, margins and text width, no heading of the listing's own.
Value typePrint(Runtime& rt, const std::string& destination, const std::string& name, const std::string& title);

void registerTranPrint(Runtime& rt);

}  // namespace receipts
