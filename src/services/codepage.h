// Code-page conversions: national letters made plain (file names, search
// keys), text for HTML with character references, and UTF-8 for mail.
// Text inside the program is in code page 852.
//
// Script routines: Z_CVCHAR, Z_CVHTML, Z_CVLOC.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

enum class CodePage { CP852, CP437, CP1250 };

// "852", "437", "1250" (or the numbers).
std::optional<CodePage> codePageOf(const xb::Value& v);
// Unicode of a byte; 0 for a byte the page leaves undefined.
char32_t toUnicode(unsigned char b, CodePage cp = CodePage::CP852);

std::string toUtf8(std::string_view text, CodePage cp = CodePage::CP852);
// Characters the page lacks go by look-alike (ș as ş), else become the replacement.
std::string fromUtf8(std::string_view utf8, CodePage cp = CodePage::CP852, char replacement = '?');

// Text for HTML and XML: the special characters by their pairs (the
// default set: line feed, quotes, "&", "<", ">" and a few more as character
// references), other bytes above 127 by the high pairs, else by their
// Unicode reference in the page when one is given.
using HtmlPairs = std::vector<std::pair<std::string, std::string>>;
const HtmlPairs& htmlSpecials();
std::string cvHtml(std::string_view text, const HtmlPairs& special, const HtmlPairs& high = {},
                   std::optional<CodePage> cp = std::nullopt);

// The Romanian and neighbouring letters of code page 852 made plain
// ("ăîâşţ" -> "aiast"), everything else kept.
std::string plainNational(std::string_view text);
// Every byte 128-255 of the page made plain ASCII.
std::string plainText(std::string_view text, CodePage cp);

// Search key of a place name: national letters plain, upper case, "I" as
// "A", text in parentheses dropped, only A-Z and 0-9 kept; positions
// (1-based) of the kept characters in the text.
struct PlaceKey {
  std::string key;
  std::vector<int> positions;
};
PlaceKey placeKey(std::string_view text);

void registerCodePageTools(xb::Runtime& rt);

}  // namespace services
