// The table catalogue's rows as the user files read them: titles, record
// titles and index keys that the loaded catalogue arrays do not keep.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "xbase/runtime.h"

namespace userfiles {

// FILES.DBF of the data directory, read-only; null when it cannot be opened.
std::unique_ptr<dbf::Table> openCatalogue(xb::Runtime& rt);
// The index keys INDK1..INDK8 of an alias's catalogue row (empty ones left out).
std::vector<std::string> catalogueKeys(xb::Runtime& rt, const std::string& alias);

}  // namespace userfiles
