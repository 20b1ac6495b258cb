#include "xbase/memoline.h"

namespace xb {

namespace {

constexpr char kSoftCR = char(0x8D);

bool hardBreakAt(const std::string& s, size_t i) { return s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'; }
bool softBreakAt(const std::string& s, size_t i) { return s[i] == kSoftCR && i + 1 < s.size() && s[i + 1] == '\n'; }

}  // namespace

size_t memoLineAt(const std::string& s, size_t pos, int64_t width, int64_t tab, bool wrap, std::string* out) {
  if (width < 1) width = 1;
  if (tab >= width) tab = width - 1;
  if (tab < 1) tab = 1;
  size_t n = s.size();
  std::string line;
  int64_t col = 0;
  size_t blankOut = std::string::npos;  // length of the line before the last blank
  size_t blankIn = 0;                   // byte index of that blank
  size_t i = pos;
  while (i < n) {
    if (hardBreakAt(s, i)) {
      i += 2;
      break;
    }
    if (softBreakAt(s, i)) {
      i += 2;
      if (wrap) continue;
      break;
    }
    char c = s[i];
    int64_t w = c == '\t' ? tab - col % tab : 1;
    if (col + w > width) {
      if (!wrap) {
        // The rest of the paragraph is not shown.
        while (i < n && !hardBreakAt(s, i) && !softBreakAt(s, i)) ++i;
        if (i < n) i += 2;
        break;
      }
      if (c == ' ' || c == '\t') {
        // A blank at the edge is the break, and so is a line end right after it; the
        // blanks after it begin the next line.
        ++i;
        if (i < n && hardBreakAt(s, i)) i += 2;
      } else if (blankOut != std::string::npos) {
        line.resize(blankOut);
        i = blankIn + 1;
      }
      // else: a word longer than the line is cut here.
      break;
    }
    if (c == ' ' || c == '\t') {
      blankOut = line.size();
      blankIn = i;
    }
    if (c == '\t')
      line.append((size_t)w, ' ');
    else
      line += c;
    col += w;
    ++i;
  }
  if (out) *out = std::move(line);
  return i;
}

int64_t memoLineCount(const std::string& s, int64_t width, int64_t tab, bool wrap) {
  int64_t count = 0;
  for (size_t pos = 0; pos < s.size(); pos = memoLineAt(s, pos, width, tab, wrap, nullptr)) ++count;
  return count;
}

}  // namespace xb
