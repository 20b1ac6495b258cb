// The print of an output document through the print form of its document
// type and the installation's print script, and the user commands of the
// electronic documents run with the document as their context.
#pragma once

#include <functional>
#include <string>

#include "invoices/parts.h"
#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// FAC_MODEL (parts.h) prints through the script "DOC_PR", or straight
// through FAC_PRINTD when the installation has none; an incomplete document
// or a missing type is refused with its message.
// FAC_PRINTD: the print job inside FAC_MODEL; the result of the listing.
bool facPrintD(Runtime& rt);
// FAC_PRINTOFAC: every copy printed on the print object.
void facPrintOFac(Runtime& rt, const Value& print);
// FAC_2STR: the text of one copy; valid tells whether the document and its
// type were there to render.
std::string fac2Str(Runtime& rt, bool* valid = nullptr);

// The live lines of the current fac row in order 4, each with its lot and
// article looked up and facr selected on it; the line's group key (up to
// "//") and the next line's ("" after the last) are handed over.
void forEachFacLine(Runtime& rt,
                    const std::function<void(bool articleFound, const std::string& group, const std::string& next)>& line);

}  // namespace invoices
