// Package export and import of articles.
#include "goods/nomm/nomm.h"

namespace goods {

bool nommExport(Runtime&, const std::string&) { return true; }
bool nommImport(Runtime&, const std::string&) { return true; }

}  // namespace goods
