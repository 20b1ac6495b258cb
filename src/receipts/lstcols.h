// Columns of the document and lot listings: headings padded to their
// values' pictures (the engine places columns by their headings) and made
// the same number of lines.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>

#include "output/report.h"
#include "xbase/runtime.h"

namespace receipts::lstcols {

using xb::Runtime;
using xb::Value;

// The width of a value's picture ("@Z " left out).
size_t pictureWidth(const std::string& picture);
// A heading (a text or its lines) padded to at least `width`.
Value padHeading(const Value& heading, size_t width);
// A heading of several lines.
Value headingLines(std::initializer_list<const char*> l);
// A column of an expression, or of a C++ value, its heading as wide as its picture (or `width`).
Value exprColumn(Runtime& rt, const Value& heading, const std::string& e, const std::string& picture = "",
                 size_t width = 0);
Value computedColumn(Runtime& rt, const Value& heading, std::function<Value(Runtime&)> fn,
                     const std::string& picture = "", size_t width = 0);
// Every heading the same number of lines, a blank after each column.
void shapeHeadings(const Value& cols);
// The year and month of a monthly listing: the working month (DATADOLMA);
// false with "Luna curenta nu este definita !" when none is set.
bool listingMonth(Runtime& rt, int* year, int* month);

// Lists the print with its headings shaped, through the print dialog in a
// private frame, over the table of the alias ("": the current work area),
// the titles taking the file window's filters; the work area comes back.
void listShaped(Runtime& rt, output::NewPrintArgs& a, const std::string& alias, const Value& fileWindow);

}  // namespace receipts::lstcols
