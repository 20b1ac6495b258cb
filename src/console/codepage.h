// Single-byte code pages (852, 437, 1250, ISO 8859-2) to and from Unicode,
// and the UTF-8 helpers the terminal needs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace con {

class CodePage {
 public:
  // high: the 128 code points of bytes 0x80..0xFF; pc_glyphs: the page is a
  // PC font page whose control bytes show as pictures (smileys, arrows).
  CodePage(int number, std::string_view name, const std::array<char16_t, 128>& high, bool pc_glyphs);

  int number() const { return number_; }
  std::string_view name() const { return name_; }

  // The character a byte stands for in text; control bytes are themselves.
  char32_t to_unicode(uint8_t b) const { return text_[b]; }
  // What the screen shows for the byte: as to_unicode, except that the
  // control bytes of PC pages are their font pictures (0x10 is ►).
  char32_t glyph(uint8_t b) const { return glyph_[b]; }

  // Exact reverse of to_unicode, also accepting the control pictures.
  std::optional<uint8_t> from_unicode(char32_t c) const;
  // As from_unicode, then by look-alike: ș ț (comma) as ş ţ (cedilla),
  // typographic dashes and quotes as ASCII, and a letter without its accent.
  std::optional<uint8_t> from_unicode_lossy(char32_t c) const;

  std::string to_utf8(std::string_view bytes, bool glyphs = false) const;
  // Characters that have no byte, even by look-alike, become replacement.
  std::string from_utf8(std::string_view utf8, char replacement = '?') const;

 private:
  int number_;
  std::string name_;
  std::array<char32_t, 256> text_{};
  std::array<char32_t, 256> glyph_{};
  std::vector<std::pair<char32_t, uint8_t>> reverse_;  // sorted by code point
};

// Known pages: 852 (the default), 437, 1250, 28592 (ISO 8859-2).
// codepage() throws std::invalid_argument for a number it does not know.
const CodePage& codepage(int number);
// By name as found in settings and environment variables: "852", "CP852",
// "IBM852", "437", "1250", "WIN1250", "ISO-8859-2", "LATIN2"; nullptr if unknown.
const CodePage* find_codepage(std::string_view name);

std::string transcode(std::string_view bytes, const CodePage& from, const CodePage& to, char replacement = '?');

// UTF-8.
void append_utf8(std::string& out, char32_t c);
struct Utf8Char {
  char32_t cp;    // U+FFFD for a malformed sequence
  size_t length;  // bytes taken; 0 when the sequence is cut short
};
// Decodes the sequence at the start of s (s not empty).
Utf8Char decode_utf8(std::string_view s);

}  // namespace con
