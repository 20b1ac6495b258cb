// Byte-string helpers shared by the runtime: xBase case rules (ASCII letters
// only, as the classic runtime), trimming and comparisons.
#pragma once

#include <string>
#include <string_view>

namespace xb {

inline char upperChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
inline char lowerChar(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }
std::string upper(std::string_view s);
std::string lower(std::string_view s);
bool upperEquals(std::string_view a, std::string_view b);
// Blanks for trimming: space only for RTRIM as xBase; ALLTRIM/LTRIM also skip tabs, CR, LF.
std::string_view rtrim(std::string_view s);
std::string_view ltrim(std::string_view s);
std::string_view alltrim(std::string_view s);
// ALLTRIM as an owned string, for values kept past the buffer they were read from.
inline std::string trimmed(std::string_view s) { return std::string(alltrim(s)); }
bool startsWithNoCase(std::string_view s, std::string_view prefix);

}  // namespace xb
