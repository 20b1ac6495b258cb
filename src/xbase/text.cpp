/*
 * Folds case and trims byte strings without using the locale. The view-returning functions
 * allocate nothing: each result points into the caller's buffer and must not outlive it.
 */
#include "xbase/text.h"

namespace xb {

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = upperChar(c);
  return r;
}

std::string lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = lowerChar(c);
  return r;
}

// The length test comes first, so the loop can index both strings by one counter.
bool upperEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upperChar(a[i]) != upperChar(b[i])) return false;
  return true;
}

std::string_view rtrim(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view ltrim(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
  return s.substr(i);
}

// Blanks only at the end: "\t x\t " becomes "x\t".
std::string_view alltrim(std::string_view s) { return ltrim(rtrim(s)); }

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && upperEquals(s.substr(0, prefix.size()), prefix);
}

}  // namespace xb
