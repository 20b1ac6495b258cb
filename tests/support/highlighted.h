// Which of some texts shown in a list is on the highlighted row: the one
// drawn in a colour that none of the others has.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "console/virtual_terminal.h"

namespace testsupport {

inline std::string highlightedOf(const con::VirtualTerminal& vt, const std::vector<std::string>& texts) {
  std::vector<std::pair<std::string, char>> shown;
  for (int r = 0; r < vt.size().first; ++r)
    for (const std::string& t : texts)
      if (size_t at = vt.line(r).find(t); at != std::string::npos) shown.push_back({t, vt.attrs(r)[at]});
  for (auto& [t, a] : shown)
    if (std::count_if(shown.begin(), shown.end(), [&](auto& o) { return o.second == a; }) == 1) return t;
  return "";
}

}  // namespace testsupport
