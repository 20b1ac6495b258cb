// The print of a receipt through the print form of its document type:
// every copy walks the receipt and its lots as validation does, rendering
// the form's sections with the receipt's template variables.
#pragma once

#include <functional>
#include <string>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}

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
// The document type of key read into the working copy, its print form with it; false, the
// refusal said through refuse, when the type or its print form is missing.
bool readTypeForPrint(Runtime& rt, const std::string& key, const std::function<void(const std::string&)>& refuse);
// The copies the working copy asks for (TDOC_NREX) of the current document of the alias's
// table, each numbered in copyVar and printed through print as the text that text makes
// from that record, in the type's text width (TDOC_LATXT, 254 when unset); the table ends
// on the record again. Called by name outside the document's print (copyVar not a
// variable), the document's variables are declared for it alone.
void printCopies(Runtime& rt, const Value& print, const char* alias, const char* copyVar,
                 void (*declare)(Runtime&), const std::function<std::string(Runtime&)>& text);

void registerTranPrint(Runtime& rt);

}  // namespace receipts
