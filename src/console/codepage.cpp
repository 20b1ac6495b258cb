/*
 * Converts text between single-byte code pages, Unicode and UTF-8. A page keeps one table of text
 * meanings, one of screen pictures and a sorted reverse list built from both, so bytes go out by
 * index and characters come back by binary search. A character the page lacks is tried as a
 * look-alike, then as a base letter, and only then becomes the caller's replacement. The pages are
 * shared objects reached through codepage() or find_codepage(), and transcode() relies on there
 * being one object for each.
 */
#include "console/codepage.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "console/codepage_tables.h"

namespace con {

CodePage::CodePage(int number, std::string_view name, const std::array<char16_t, 128>& high, bool pc_glyphs)
    : number_(number), name_(name) {
  for (int b = 0; b < 128; ++b) text_[b] = static_cast<char32_t>(b);
  for (int b = 0; b < 128; ++b) text_[128 + b] = high[b];
  glyph_ = text_;
  // Only the pictures change: text_ keeps the control codes, so the same byte can be read either
  // way.
  if (pc_glyphs) {
    for (int b = 0; b < 32; ++b) glyph_[b] = tables::kPcControlGlyphs[b];
    glyph_[0x7F] = tables::kPcDelGlyph;
  }
  // Text meanings first, so a control picture that duplicates a real
  // character (§ in 852) maps back to the real one.
  for (int b = 0; b < 256; ++b)
    if (text_[b] != 0xFFFD) reverse_.emplace_back(text_[b], static_cast<uint8_t>(b));
  auto known = [&](char32_t c) {
    return std::any_of(reverse_.begin(), reverse_.end(), [c](const auto& p) { return p.first == c; });
  };
  // A picture gets a reverse entry only when no byte already stands for that character. Byte 0 is
  // left out, so its picture never turns into a NUL.
  for (int b = 0; b < 256; ++b)
    if (glyph_[b] != text_[b] && b != 0 && !known(glyph_[b])) reverse_.emplace_back(glyph_[b], static_cast<uint8_t>(b));
  // The search in from_unicode() needs this order. Being stable, the sort leaves the lowest byte
  // first when two bytes have the same text character.
  std::stable_sort(reverse_.begin(), reverse_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

std::optional<uint8_t> CodePage::from_unicode(char32_t c) const {
  auto it =
      std::lower_bound(reverse_.begin(), reverse_.end(), c, [](const auto& p, char32_t v) { return p.first < v; });
  if (it != reverse_.end() && it->first == c) return it->second;
  return std::nullopt;
}

namespace {

// Characters that stand in for one another when a page lacks one of them.
constexpr std::pair<char32_t, char32_t> kLookAlike[] = {
    {0x0218, 0x015E}, {0x0219, 0x015F}, {0x021A, 0x0162}, {0x021B, 0x0163},  // Ș ș Ț ț -> cedilla
    {0x015E, 0x0218}, {0x015F, 0x0219}, {0x0162, 0x021A}, {0x0163, 0x021B},  // and back
    {0x2010, '-'},    {0x2011, '-'},    {0x2012, '-'},    {0x2013, '-'},    {0x2014, '-'}, {0x2212, '-'},
    {0x2018, '\''},   {0x2019, '\''},   {0x201A, ','},    {0x201C, '"'},    {0x201D, '"'}, {0x201E, '"'},
    {0x00AB, '"'},    {0x00BB, '"'},    {0x2026, '.'},    {0x00A0, ' '},    {0x2022, '*'}, {0x00B7, '.'},
};

}  // namespace

std::optional<uint8_t> CodePage::from_unicode_lossy(char32_t c) const {
  if (auto b = from_unicode(c)) return b;
  // The substitute is looked up exactly, not through this method again, so pairs listed in both
  // directions cannot recurse for ever.
  for (const auto& [from, to] : kLookAlike)
    if (from == c)
      if (auto b = from_unicode(to)) return b;
  if (c == 0x0218 || c == 0x021A) return static_cast<uint8_t>(c == 0x0218 ? 'S' : 'T');
  if (c == 0x0219 || c == 0x021B) return static_cast<uint8_t>(c == 0x0219 ? 's' : 't');
  // The table starts at U+00C0, so U+00C9 reads entry 9.
  if (c >= 0xC0 && c < 0xC0 + tables::kLatinBase.size()) return static_cast<uint8_t>(tables::kLatinBase[c - 0xC0]);
  return std::nullopt;
}

std::string CodePage::to_utf8(std::string_view bytes, bool glyphs) const {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (unsigned char b : bytes) append_utf8(out, glyphs ? glyph_[b] : text_[b]);
  return out;
}

std::string CodePage::from_utf8(std::string_view utf8, char replacement) const {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    Utf8Char u = decode_utf8(utf8);
    // Length 0 would never advance the loop, so the whole cut tail gives one replacement.
    if (u.length == 0) {  // cut short at the end
      out += replacement;
      break;
    }
    utf8.remove_prefix(u.length);
    auto b = u.cp == 0xFFFD ? std::nullopt : from_unicode_lossy(u.cp);
    out += b ? static_cast<char>(*b) : replacement;
  }
  return out;
}

namespace {

// Built at the first call and kept until the program ends, so references and pointers to it stay
// valid.
const CodePage& cp852() {
  static const CodePage p(852, "CP852", tables::kCp852High, true);
  return p;
}
const CodePage& cp437() {
  static const CodePage p(437, "CP437", tables::kCp437High, true);
  return p;
}
const CodePage& cp1250() {
  static const CodePage p(1250, "CP1250", tables::kCp1250High, false);
  return p;
}
const CodePage& iso8859_2() {
  static const CodePage p(28592, "ISO-8859-2", tables::kIso8859_2High, false);
  return p;
}

}  // namespace

const CodePage& codepage(int number) {
  switch (number) {
    case 852:
      return cp852();
    case 437:
      return cp437();
    case 1250:
      return cp1250();
    case 28592:
      return iso8859_2();
  }
  throw std::invalid_argument("unknown code page " + std::to_string(number));
}

const CodePage* find_codepage(std::string_view name) {
  std::string n;
  for (char c : name)
    if (!std::isspace(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      n += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // A prefix goes only when a digit follows: "Windows-1250" has become "WINDOWS1250" and ends as
  // "1250", while "ISO88592" stays whole.
  for (std::string_view prefix : {"CP", "IBM", "WINDOWS", "WIN"})
    if (n.rfind(prefix, 0) == 0 && n.size() > prefix.size() &&
        std::isdigit(static_cast<unsigned char>(n[prefix.size()]))) {
      n.erase(0, prefix.size());
      break;
    }
  if (n == "852") return &cp852();
  if (n == "437") return &cp437();
  if (n == "1250") return &cp1250();
  if (n == "ISO88592" || n == "LATIN2" || n == "28592" || n == "88592") return &iso8859_2();
  return nullptr;
}

std::string transcode(std::string_view bytes, const CodePage& from, const CodePage& to, char replacement) {
  // The same page returns the bytes untouched, even those with no character assigned.
  if (&from == &to) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char b : bytes) {
    auto t = to.from_unicode_lossy(from.to_unicode(b));
    out += t ? static_cast<char>(*t) : replacement;
  }
  return out;
}

// U+0219 takes the two-byte form: 0xC0 | 8 and 0x80 | 0x19 give C8 99.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Needs a non-empty s, as the first byte is read unchecked. Malformed input gives U+FFFD with the
// number of bytes to skip; length 0 means the sequence runs past the end.
Utf8Char decode_utf8(std::string_view s) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  if (b0 < 0x80) return {b0, 1};
  size_t n;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    cp = b0 & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  for (size_t i = 1; i < n; ++i) {
    if (i >= s.size()) return {0xFFFD, 0};
    const auto b = static_cast<unsigned char>(s[i]);
    // The offending byte is not consumed: C8 41 gives U+FFFD of length 1, and 41 is then decoded
    // as "A".
    if ((b & 0xC0) != 0x80) return {0xFFFD, i};
    cp = (cp << 6) | (b & 0x3F);
  }
  // Smallest value allowed for each length, which refuses overlong forms: C0 80 decodes to 0,
  // below 0x80. Surrogates and values above U+10FFFF are refused too.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0xFFFD, n};
  return {cp, n};
}

}  // namespace con
