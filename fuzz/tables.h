// Walks of an open table for the table-file targets: every record read
// field by field, the pointer moved both ways, and one record written.
#pragma once

#include <functional>
#include <string>

#include "dbf/table.h"

namespace fuzz {

// Reads every field of the current record (memos included).
void readRecord(dbf::Table& t);
// From the top forwards and from the bottom backwards, a bounded number of
// records each way, then a jump into the middle.
void walk(dbf::Table& t, int limit = 200);
// Appends a record and fills every field, then changes the first record.
void writeSome(dbf::Table& t);
// The round every table-file target makes: the table read-only and walked,
// then opened for writing, changed (writeSome, then more) and walked again
// limit records each way. A table error is a clean end of either step.
void readThenChange(const std::string& dbfPath, int limit, const std::function<void(dbf::Table&)>& more = {});

}  // namespace fuzz
