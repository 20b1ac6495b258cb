// Memo lines: a text cut into display lines of a width, with tabs expanded,
// hard (CR LF) and soft (0x8D LF) line ends, and optional word wrap. Shared by
// MEMOLINE/MLCOUNT/MLPOS and by everything that reads texts line by line.
#pragma once

#include <cstdint>
#include <string>

namespace xb {

// The line that starts at byte pos (tabs expanded, not padded) into *out when
// given; returns where the next line starts.
size_t memoLineAt(const std::string& s, size_t pos, int64_t width, int64_t tab, bool wrap, std::string* out);
// Number of lines of the text.
int64_t memoLineCount(const std::string& s, int64_t width, int64_t tab, bool wrap);

}  // namespace xb
