// Text utilities: exact-width padding, blank handling, splitting of list
// texts, line-end conversion, markup detection, identifiers and the
// scrambling of stored passwords.
//
// Script routines: Z_PADC, Z_PADL, Z_PADR, Z_PADM, Z_MLPOS, Z_TYPE, Z_UCARS,
// Z_TRIMDBSPACE, Z_ATB, Z_SPLITSTR, Z_SEPLIST, Z_SEPELEM, Z_EOLCONV,
// Z_ISHTMXML, Z_GETATOM, Z_ENCODE, Z_DECODE.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

// PADL: exactly len characters; a longer text keeps its first len.
std::string padLeft(std::string_view text, size_t len, char fill = ' ');
// left, blanks, right in width; the first width characters of both joined
// when they do not fit.
std::string padBetween(std::string_view left, std::string_view right, size_t width);

// The next line of a text cut at width: before a CR LF (or CR) within the
// width, else after the last break character within it, else hard.
std::string cutLine(std::string& text, size_t width, std::string_view breakChars = " .,;");

std::string squeezeBlanks(std::string_view text);  // runs of blanks -> one blank
std::string nameKey(std::string_view text);        // lower case, no blanks

// First place where the pattern's characters follow each other with only
// blanks between them: 1-based position and the length spanned.
struct Span {
  size_t pos = 0, len = 0;
};
std::optional<Span> findSpaced(std::string_view pattern, std::string_view text);

// A list text split by a one-character separator (a last empty item dropped).
std::vector<std::string> splitList(std::string_view text, char sep);
// An item split by element separators, each present exactly once, in order.
std::optional<std::vector<std::string>> splitElements(std::string_view item, std::string_view seps);

// "W": lone LF -> CR LF (LF after CR or the soft break 141 kept); "L": CR LF -> LF.
std::string convertLineEnds(std::string_view mode, std::string_view text);
bool looksLikeMarkup(std::string_view text);
// The identifier starting at 0-based pos, or "" when none starts there.
std::string identifierAt(std::string_view text, size_t pos);
// (255 - b + k) mod 256: its own inverse.
std::string scramble(std::string_view text);
// Alias names before "->" wrapped in parentheses ("a->b" -> "(a)->b").
std::string parenthesizeAliases(std::string_view expr);

void registerTextTools(xb::Runtime& rt);

}  // namespace services
