// The standard listing of a browse's records closed by a count: the columns
// of the catalogue screens, the " TOTAL:" line with the number of records
// listed, and the groups a screen adds inside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace output {

// A column: heading and the value of the current record, as an xBase
// expression or computed in C++.
struct ListingColumn {
  std::string heading;
  std::string value = {};
  std::string picture = {};
  std::function<xb::Value(xb::Runtime&)> compute = {};
  std::string heading2 = {};                             // a second heading line
  std::function<xb::Value(xb::Runtime&)> compute2 = {};  // a second line of the record, computed
  int width = 0;                                         // > 0: the heading padded to width + 1
  bool wrap = false;                                     // a long value wraps at blanks
};

// Lists the records through X_SELLIST. The closing line is totalText and the
// count, right-aligned in countWidth positions (countWidth 0: after a blank);
// an empty totalText closes with no line. groups go inside the total.
void countedList(xb::Runtime& rt, const std::vector<ListingColumn>& columns,
                 const std::string& totalText = " TOTAL:", int countWidth = 0, const xb::Value& groups = {});

}  // namespace output
