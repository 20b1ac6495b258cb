// The structure of a user file follows its field rows: the rebuild writes
// a new copy of the table and its indexes beside the old one and then puts
// the copy in place by renames listed first in a plan file, so that a crash
// at any point leaves the old table or the new one whole (the plan is
// finished by the next process that looks).
#pragma once

#include <string>
#include <vector>

#include "dbf/structure.h"
#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// A column the rebuild adds beside those of the field rows (a field being
// given a new code).
struct ExtraColumn {
  std::string code;
  std::string kind;
  int width = 0, decimals = 0;
};

// CMPS_BLDSTR: the stored structure of the selected file.
dbf::Structure cmpsBldStr(Runtime& rt, const ExtraColumn* extra = nullptr);
// CMPS_SALSTR: rebuilds the selected file's table and indexes; false (the
// user told why) when the table could not be had exclusively or written.
bool cmpsSalStr(Runtime& rt, const ExtraColumn* extra = nullptr);
// The work name (directory, "SALTMP", station) of a table written beside
// another in a directory, before it is put in place.
std::string rebuildWork(const std::string& dir);
// Puts a table written under the work name (work + ".DBF", ".DBT", and the
// work indexes) in the place of table and its indexes, by a plan of renames
// that a crash cannot leave half done; false when the plan could not be written.
bool putInPlace(const std::string& work, const std::string& table, const std::vector<std::string>& indexes,
                const std::vector<std::string>& workIndexes, bool newMemo, bool hadMemo);
// Finishes the renames of every rebuild a crash interrupted in a directory.
void finishRebuilds(const std::string& dir);

void registerRebuild(Runtime& rt);

}  // namespace userfiles
