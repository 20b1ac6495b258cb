// The subsystem's parts as they meet: the header screens call the lines
// window and the validation; each part registers its own routines.
#pragma once

#include <string>

#include "frame/window.h"
#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;

// Output-document headers, their screens and look-ups (fac/).
void registerFacHeaders(Runtime& rt);
// The lines window, the line form and the lot pick lists (facr/).
void registerFacLines(Runtime& rt);
// Validation and the document context of templates (valid/).
void registerFacValidation(Runtime& rt);
// Printing through the document type and the e-document commands (print/).
void registerFacPrint(Runtime& rt);

// Output documents as packages (fac/facimp.cpp): FAC_EXPORT, FAC_IMPORT
// (false when the package was abandoned; the routine of scripts returns
// true all the same) and FACR_CRRIND.
bool facExport(Runtime& rt, const std::string& code);
bool facImport(Runtime& rt, const std::string& code);
void registerFacPackages(Runtime& rt);

// The lines window of the current `fac` row from this screen row (FACR_WFILE).
frame::Window facrWFile(Runtime& rt, int topRow);
// Validates, computes or cancels the current `fac` row (FAC_VALID):
// "V  ", "P  ", "C  " or "   ".
bool facValid(Runtime& rt, const std::string& action);
// Prints the current `fac` row: "P" printer, "E" screen, "" the dialog's choice (FAC_MODEL).
bool facModel(Runtime& rt, const std::string& destination);
// Runs the e-document command "FAC_EE", "FAC_EF" or "FAC_ET" on the current
// `fac` row when the installation has it; false when not.
bool facUserCommand(Runtime& rt, const std::string& code);

}  // namespace invoices
