// The print dialog every listing passes through (list code, printer and
// paper type, font, densities, page format and range, summary switch,
// installed printer, destination) and the standard list of a table window,
// whose column filters become the list's selection title. Destinations: the
// printer, a disc list, the screen (the viewer on the list file) and text
// files handed to the general command "RUND".
//
// Script routines: X_LIST, X_HFLIST, X_SELLIST, X_HFSELLIST, X_PRINTWINDOW,
// X_VALPRINT, X_VALPRTS, X_VALDEST, X_CHEADER, X_LHEADERI, X_PRINTTITLE,
// X_PRINTMONIT, X_VIEWFORMAT, X_MAXWIDTH, X_FIRSTLOWER, X_SPLIT_SINI,
// X_MERGE_SINI, X_SHEX2SCAR, X_SCAR2SHEX.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Value;

// The standard list of the current table: print object, dialog (NIL: built
// here), body (NIL: the listing engine) and table window (NIL: none). With
// keepFilter the table's own filter stays alone and the help context is the
// caller's. True when something was printed.
bool xList(Runtime& rt, const Value& print, const Value& dialog, const Value& body, const Value& fileWindow,
           bool keepFilter);
// A print object of the columns and groups in X_OPRINT, listed over X_WFILE.
bool xSelList(Runtime& rt, const Value& columns, const Value& groups, const Value& body, const Value& leftOdd,
              const Value& leftEven, bool keepFilter);

// The dialog over the print object in X_OPRINT; NIL when the printer and
// paper catalogues cannot be read.
Value printWindow(Runtime& rt);
// The dialog with its cursor on the destination field: the Enter a document's
// print types ahead for a destination asked for accepts it at once.
Value onDestination(const Value& dialog);
// Applies the dialog to X_OPRINT; false (with the reason shown) keeps the dialog open.
bool valPrint(Runtime& rt);

// Adds the column filters of a table window to the list's name, title and titles.
void printTitle(Runtime& rt, const Value& print, const Value& fileWindow);
// Page start of dialog listings: the page format and the page printing shown in the dialog.
void printMonit(Runtime& rt, const Value& print);
// The company header lines for a listing of that width.
std::vector<std::string> cHeader(Runtime& rt, int width);
// The page formats help file of the lists directory, viewed.
void viewFormat(Runtime& rt);
// The widest listing the printers and papers in use allow (0 when none can be read).
int xMaxWidth(Runtime& rt);

void registerPrintDialog(Runtime& rt);

}  // namespace output
