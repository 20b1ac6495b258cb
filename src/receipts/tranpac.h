// Receipts travelling as packages: the export over the receipts table and
// the import that turns each group of package records into a receipt with
// its lots, checked as the form would check it.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;

// TRAN_EXPORT: with a journal, only the receipts whose journal begins with it.
bool tranExport(Runtime& rt, const std::string& code, const std::string& journal);
// TRAN_JIMPORT: with a journal, the documents of other journals are passed
// over. False when the package was abandoned (the routine of scripts
// returns true all the same).
bool tranJImport(Runtime& rt, const std::string& code, const std::string& journal);
// TRAN_IMPORT: a package of receipts of any journal.
bool tranImport(Runtime& rt, const std::string& code);
// Whether a receipt import is running (a validation from its sections is inside it).
bool tranImportRunning(Runtime& rt);

void registerTranPackages(Runtime& rt);

}  // namespace receipts
