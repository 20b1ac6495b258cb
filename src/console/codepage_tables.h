// Raw code page data; use codepage.h instead.
#pragma once

#include <array>
#include <string_view>

namespace con::tables {

extern const std::array<char16_t, 128> kCp852High;
extern const std::array<char16_t, 128> kCp437High;
extern const std::array<char16_t, 128> kCp1250High;
extern const std::array<char16_t, 128> kIso8859_2High;
extern const std::array<char16_t, 32> kPcControlGlyphs;
extern const char16_t kPcDelGlyph;
extern const std::string_view kLatinBase;  // U+00C0..U+017F

}  // namespace con::tables
