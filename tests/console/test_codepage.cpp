/*
 * Checks conversions between code-page bytes, Unicode and UTF-8. Two sweeps prove that bytes
 * survive a trip to Unicode and back, once by text meaning and once by the picture shown on
 * screen. Tables of known values then pin single characters, since a round trip alone would also
 * accept a consistently wrong mapping. The last tests cover conversion between pages, lookup by
 * name and broken UTF-8.
 */
#include "console/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using con::codepage;

std::string utf8(char32_t c) {
  std::string s;
  con::append_utf8(s, c);
  return s;
}

TEST(CodePage, EveryByteOfEveryPageRoundTripsThroughUnicode) {
  for (int number : {852, 437, 1250, 28592}) {
    const con::CodePage& cp = codepage(number);
    for (int b = 0; b < 256; ++b) {
      const char32_t u = cp.to_unicode(static_cast<uint8_t>(b));
      // U+FFFD marks a byte with no character, so there is nothing to map back. Two bytes sharing
      // a code point would fail below, because from_unicode returns just one of them.
      if (u == 0xFFFD) continue;  // the few holes of 1250
      auto back = cp.from_unicode(u);
      ASSERT_TRUE(back.has_value()) << number << " byte " << b;
      EXPECT_EQ(*back, b) << number << " byte " << b;
    }
  }
}

TEST(CodePage, PcGlyphsMapBackToTheirBytes) {
  // What the terminal shows must be readable back: a screen captured as
  // UTF-8 turns into the same bytes. 852 shows § twice (0x15 and 0xF5).
  for (int number : {852, 437}) {
    const con::CodePage& cp = codepage(number);
    // Starts at 1 because byte 0 is drawn as a space, and a space maps back to 0x20.
    for (int b = 1; b < 256; ++b) {
      if (number == 852 && b == 0x15) continue;
      auto back = cp.from_unicode(cp.glyph(static_cast<uint8_t>(b)));
      ASSERT_TRUE(back.has_value()) << number << " byte " << b;
      EXPECT_EQ(*back, b) << number << " byte " << b;
    }
  }
  // The upper-half byte wins for §, so 0x15 cannot come back in 852.
  EXPECT_EQ(*codepage(852).from_unicode(U'§'), 0xF5);
}

struct Glyph {
  int page;
  uint8_t byte;
  char32_t shown;
};

TEST(CodePage, KnownGlyphs) {
  const Glyph cases[] = {
      // Romanian letters in 852
      {852, 0xC6, U'Ă'},
      {852, 0xC7, U'ă'},
      {852, 0xB6, U'Â'},
      {852, 0x83, U'â'},
      {852, 0xD7, U'Î'},
      {852, 0x8C, U'î'},
      {852, 0xB8, U'Ş'},
      {852, 0xAD, U'ş'},
      {852, 0xDD, U'Ţ'},
      {852, 0xEE, U'ţ'},
      // frames
      {852, 0xDA, U'┌'},
      {852, 0xC4, U'─'},
      {852, 0xBF, U'┐'},
      {852, 0xB3, U'│'},
      {852, 0xD9, U'┘'},
      {852, 0xC0, U'└'},
      {852, 0xC3, U'├'},
      {852, 0xB4, U'┤'},
      {852, 0xC2, U'┬'},
      {852, 0xC1, U'┴'},
      {852, 0xC5, U'┼'},
      {852, 0xC9, U'╔'},
      {852, 0xCD, U'═'},
      {852, 0xBB, U'╗'},
      {852, 0xBA, U'║'},
      {852, 0xBC, U'╝'},
      {852, 0xC8, U'╚'},
      {852, 0xCC, U'╠'},
      {852, 0xB9, U'╣'},
      {852, 0xCE, U'╬'},
      {852, 0xB0, U'░'},
      {852, 0xB1, U'▒'},
      {852, 0xB2, U'▓'},
      {852, 0xDB, U'█'},
      {852, 0xFE, U'■'},
      // control bytes as the PC font draws them
      {852, 0x10, U'►'},
      {852, 0x11, U'◄'},
      {852, 0x18, U'↑'},
      {852, 0x19, U'↓'},
      {852, 0x1A, U'→'},
      {852, 0x1B, U'←'},
      {852, 0x1E, U'▲'},
      {852, 0x1F, U'▼'},
      {852, 0x07, U'•'},
      {852, 0x7F, U'⌂'},
      {852, 0x00, U' '},
      // 437 differs in the upper half
      {437, 0x83, U'â'},
      {437, 0xC6, U'╞'},
      {437, 0xB5, U'╡'},
      {437, 0xE1, U'ß'},
      {437, 0x9B, U'¢'},
      {437, 0xC9, U'╔'},
      {437, 0x10, U'►'},
      // Windows and ISO pages: same letters elsewhere, no pictures
      {1250, 0xE3, U'ă'},
      {1250, 0xBA, U'ş'},
      {1250, 0x80, U'€'},
      {1250, 0x10, U'\x10'},
      {28592, 0xE3, U'ă'},
      {28592, 0xAA, U'Ş'},
  };
  for (const auto& g : cases) {
    EXPECT_EQ(codepage(g.page).glyph(g.byte), g.shown) << g.page << " byte " << int(g.byte);
    // The true argument asks for pictures; without it control bytes pass through, as "\r\n" does
    // below. The count constructor keeps byte 0x00 as a one-character string.
    EXPECT_EQ(codepage(g.page).to_utf8(std::string(1, static_cast<char>(g.byte)), true), utf8(g.shown));
  }
  // In text, control bytes stay control bytes.
  EXPECT_EQ(codepage(852).to_unicode(0x10), U'\x10');
  EXPECT_EQ(codepage(852).to_utf8("\r\n"), "\r\n");
}

struct FromText {
  int page;
  const char* utf8;
  const char* bytes;
};

TEST(CodePage, Utf8TextToBytesUsesLookAlikes) {
  // An exact byte comes first, then a look-alike, then '?': 437 has î and gives 0x8C, while ă, ş
  // and ţ drop to plain letters. A hex escape swallows any hex digits after it, so split the
  // literal when the next character is 0-9 or a-f.
  const FromText cases[] = {
      {852, "Intrări", "Intr\xC7ri"},
      {852, "ĂÂÎŞŢ ăâîşţ", "\xC6\xB6\xD7\xB8\xDD \xC7\x83\x8C\xAD\xEE"},
      // comma-below letters have no byte in 852: the cedilla ones stand in
      {852, "ȘȚșț", "\xB8\xDD\xAD\xEE"},
      {852, "a – b — „c” …", "a - b - \"c\" ."},
      {852, "€", "?"},
      {437, "ăîşţ Ș", "a\x8Cst S"},  // î exists in 437
      {437, "é", "\x82"},
      {1250, "șț", "\xBA\xFE"},
  };
  for (const auto& t : cases) EXPECT_EQ(codepage(t.page).from_utf8(t.utf8), t.bytes) << t.utf8;
  // Broken UTF-8 becomes the replacement, whatever follows is still read.
  EXPECT_EQ(codepage(852).from_utf8("a\xC3(b\xE2\x82"), "a?(b?");
}

TEST(CodePage, TranscodeBetweenDosAndWindowsPages) {
  // Page 852 stores comma-below letters as cedilla ones, so the text read back has ş and Ţ. Both
  // pages hold those, so the way back loses nothing more.
  const std::string dos = codepage(852).from_utf8("Brașov, Țară, Iași: îţ");
  const std::string win = con::transcode(dos, codepage(852), codepage(1250));
  EXPECT_EQ(codepage(1250).to_utf8(win), "Braşov, Ţară, Iaşi: îţ");
  EXPECT_EQ(con::transcode(win, codepage(1250), codepage(852)), dos);
  // A frame has no place in 1250.
  EXPECT_EQ(con::transcode("\xC9\xCD", codepage(852), codepage(1250)), "??");
}

TEST(CodePage, FoundByTheNamesSettingsUse) {
  const std::pair<const char*, int> names[] = {
      {"852", 852},           {"CP852", 852},        {"cp852", 852},    {"IBM852", 852},
      {" 437 ", 437},         {"cp437", 437},        {"1250", 1250},    {"WIN1250", 1250},
      {"windows-1250", 1250}, {"ISO-8859-2", 28592}, {"latin2", 28592},
  };
  // Case, outer blanks and the prefix do not matter. An unknown name gives null, whereas an
  // unknown number makes codepage() throw.
  for (const auto& [name, number] : names) {
    const con::CodePage* cp = con::find_codepage(name);
    ASSERT_NE(cp, nullptr) << name;
    EXPECT_EQ(cp->number(), number) << name;
  }
  for (const char* bad : {"", "CP", "850", "utf-8"}) EXPECT_EQ(con::find_codepage(bad), nullptr) << bad;
  EXPECT_THROW(codepage(850), std::invalid_argument);
}

TEST(Utf8, DecodeRejectsMalformedSequences) {
  struct Case {
    std::string bytes;
    char32_t cp;
    size_t length;
  };
  // Length counts the bytes consumed. Zero means the input ended inside a sequence, so a loop
  // advancing by length must handle it or it would never move on. Malformed input has a length
  // above zero: 0xC4 before a bracket gives 1, leaving the bracket to be read next.
  const Case cases[] = {
      {"A", U'A', 1},
      {"\xC4\x83", U'ă', 2},
      {"\xE2\x95\x94", U'╔', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC4", 0xFFFD, 0},          // cut short
      {"\xE2\x95", 0xFFFD, 0},      // cut short
      {"\xC4(", 0xFFFD, 1},         // not a continuation byte
      {"\xC0\x80", 0xFFFD, 2},      // overlong
      {"\xED\xA0\x80", 0xFFFD, 3},  // surrogate
      {"\x80", 0xFFFD, 1},          // stray continuation
      {"\xFF", 0xFFFD, 1},
  };
  for (const auto& c : cases) {
    const con::Utf8Char u = con::decode_utf8(c.bytes);
    EXPECT_EQ(u.cp, c.cp) << testing::PrintToString(c.bytes);
    EXPECT_EQ(u.length, c.length) << testing::PrintToString(c.bytes);
  }
  for (char32_t cp : {U'a', U'ă', U'╔', U'\U0001F600'}) EXPECT_EQ(con::decode_utf8(utf8(cp)).cp, cp);
}

}  // namespace
