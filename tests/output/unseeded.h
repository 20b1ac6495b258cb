// Printer and paper catalogues left empty in a test's data directory, so
// that each test lists exactly the types it declares.
#pragma once

#include <string>

#include "dbf/table.h"
#include "frame/schema.h"

namespace outputtest {

// Before createDataDirectory: the tables exist already, so they get no rows.
inline void createUnseeded(const frame::Schema& s, std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  for (const char* alias : {"prts", "paps"})
    if (const frame::TableDecl* t = s.find(alias)) dbf::Table::create(dir + t->name + ".DBF", t->fields);
}

}  // namespace outputtest
