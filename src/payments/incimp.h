// Receipts and payments travelling as packages: the export over the journal
// records and the row importer that turns each package record into a new,
// unvalidated record of its journal.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace payments {

using xb::Runtime;

// INC_EXPORT: with a journal, only the records whose journal begins with it.
bool incExport(Runtime& rt, const std::string& code, const std::string& journal);
// INC_JIMPORT: with a journal, the rows of other journals are passed over.
// False when the package was abandoned.
bool incJImport(Runtime& rt, const std::string& code, const std::string& journal);
// INC_IMPORT: the batch entry, rows of any journal.
bool incImport(Runtime& rt, const std::string& code);

void registerIncPackages(Runtime& rt);

}  // namespace payments
