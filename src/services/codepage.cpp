/*
 * Converts text between code pages and plain letters, builds HTML character references and makes
 * search keys for place names. Most conversions are byte lookups: nationalTable covers a chosen
 * set of letters of page 852, the tables in cptables cover bytes 128-255 of a page, and the
 * console pages supply Unicode. The script routines check the argument types, turn script arrays
 * into pairs and then call the same functions that C++ callers use. A wrong argument ends in
 * badArg, which does not return.
 */
#include "services/codepage.h"

#include <array>

#include "console/codepage.h"
#include "frame/frame.h"
#include "services/codepage_tables.h"
#include "xbase/text.h"

namespace services {

namespace {

// Code page 852 bytes of "ăîâşţĂÎÂŞŢáÁéÉíÍóÓöÖőŐúÚüÜűŰäÄëË" and their plain letters.
const unsigned char kNational852[] = {0xC7, 0x8C, 0x83, 0xAD, 0xEE, 0xC6, 0xD7, 0xB6, 0xB8, 0xDD, 0xA0,
                                      0xB5, 0x82, 0x90, 0xA1, 0xD6, 0xA2, 0xE0, 0x94, 0x99, 0x8B, 0x8A,
                                      0xA3, 0xE9, 0x81, 0x9A, 0xFB, 0xEB, 0x84, 0x8E, 0x89, 0xD3};
const char kNationalPlain[] = "aiastAIASTaAeEiIoOoOoOuUuUuUaAeE";

// Starts as the identity, so bytes outside the list map to themselves, then overwrites the listed
// letters. The two lists run in parallel: a letter added to one needs its partner at the same
// place in the other. The table is built once, on the first call.
const std::array<char, 256>& nationalTable() {
  static const std::array<char, 256> t = [] {
    std::array<char, 256> a{};
    for (int i = 0; i < 256; ++i) a[i] = char(i);
    for (size_t i = 0; i < sizeof kNational852; ++i) a[kNational852[i]] = kNationalPlain[i];
    return a;
  }();
  return t;
}

const con::CodePage& consolePage(CodePage cp) {
  switch (cp) {
    case CodePage::CP437:
      return con::codepage(437);
    case CodePage::CP1250:
      return con::codepage(1250);
    default:
      return con::codepage(852);
  }
}

const char* plainTable(CodePage cp) {
  switch (cp) {
    case CodePage::CP437:
      return cptables::kPlain437;
    case CodePage::CP1250:
      return cptables::kPlain1250;
    default:
      return cptables::kPlain852;
  }
}

[[noreturn]] void badArg(xb::Runtime& rt, const char* routine) {
  frame::zEnd(rt, 1, std::string("tip parametru eronat in ") + routine + "()");
}

// {from, to} pairs of texts; false when the value is not such a list.
bool pairList(const xb::Value& v, std::vector<std::pair<std::string, std::string>>& out) {
  // Pairs read before a bad element stay in out, so a false result means out must not be used. An
  // empty first text is refused because cvHtml matches on its first byte.
  if (!v.isArray()) return false;
  for (const xb::Value& p : v.arrayPtr()->items) {
    if (!p.isArray() || p.arrayPtr()->items.size() < 2) return false;
    const auto& it = p.arrayPtr()->items;
    if (!it[0].isString() || !it[1].isString() || it[0].asString().empty()) return false;
    out.emplace_back(it[0].asString(), it[1].asString());
  }
  return true;
}

}  // namespace

// Values that are neither text nor number leave s empty and give no page, as does an unknown
// number. Callers rely on this to go on and try the value as an array.
std::optional<CodePage> codePageOf(const xb::Value& v) {
  std::string s;
  if (v.isString())
    s = xb::trimmed(v.asString());
  else if (v.isNumber())
    s = std::to_string(v.asInt());
  if (s == "852") return CodePage::CP852;
  if (s == "437") return CodePage::CP437;
  if (s == "1250") return CodePage::CP1250;
  return std::nullopt;
}

// U+FFFD is the console page's mark for a byte without a character. It becomes 0 so that cvHtml
// can test for it simply.
char32_t toUnicode(unsigned char b, CodePage cp) {
  char32_t u = consolePage(cp).to_unicode(b);
  return u == 0xFFFD ? 0 : u;
}

std::string toUtf8(std::string_view text, CodePage cp) { return consolePage(cp).to_utf8(text); }

std::string fromUtf8(std::string_view utf8, CodePage cp, char replacement) {
  return consolePage(cp).from_utf8(utf8, replacement);
}

std::string plainNational(std::string_view text) {
  const auto& t = nationalTable();
  std::string out(text);
  for (char& c : out) c = t[(unsigned char)c];
  return out;
}

std::string plainText(std::string_view text, CodePage cp) {
  const char* t = plainTable(cp);
  std::string out(text);
  for (char& c : out)
    if ((unsigned char)c >= 128) c = t[(unsigned char)c - 128];
  return out;
}

// Parentheses are counted first, so nested ones are dropped whole; a stray ")" is ignored and an
// unclosed "(" drops the rest. The change of "I" to "A" comes after the plain and upper-case
// steps, so it also catches "i" and its accented forms. "Iasi (x)" gives the key "AASA" with
// positions 1, 2, 3, 4, while in "Cluj-Napoca" the hyphen is left out and position 5 is skipped.
PlaceKey placeKey(std::string_view text) {
  PlaceKey k;
  const auto& t = nationalTable();
  int depth = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '(') {
      ++depth;
      continue;
    }
    if (c == ')') {
      if (depth > 0) --depth;
      continue;
    }
    if (depth) continue;
    c = xb::upperChar(t[(unsigned char)c]);
    if (c == 'I') c = 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      k.key += c;
      k.positions.push_back(int(i + 1));
    }
  }
  return k;
}

const HtmlPairs& htmlSpecials() {
  static const HtmlPairs kDefault = {{"\n", "&#10;"}, {"\x15", "&#21;"}, {"\"", "&#34;"},
                                     {"&", "&#38;"},  {"'", "&#39;"},    {">", "&#62;"},
                                     {"<", "&#60;"},  {"^", "&#94;"},    {"~", "&#126;"}};
  return kDefault;
}

// Goes over the source text once and never over its own output, so the "&" of an inserted
// reference is not converted again. The special pairs go before the high pairs, and those before
// the page. Just the first byte of a pair's first text counts, and when two pairs share it the
// later one wins.
std::string cvHtml(std::string_view text, const HtmlPairs& special, const HtmlPairs& high, std::optional<CodePage> cp) {
  std::string out;
  for (unsigned char c : text) {
    const std::string* rep = nullptr;
    for (const auto& [from, to] : special)
      if ((unsigned char)from[0] == c) rep = &to;
    if (!rep && c > 127) {
      for (const auto& [from, to] : high)
        if ((unsigned char)from[0] == c) rep = &to;
    }
    if (rep)
      out += *rep;
    else if (c > 127 && cp) {
      char32_t u = toUnicode(c, *cp);
      // A byte the page leaves undefined becomes a blank, since there is no number to write in a
      // reference.
      out += u ? "&#" + std::to_string((unsigned)u) + ";" : " ";
    } else {
      out += char(c);
    }
  }
  return out;
}

void registerCodePageTools(xb::Runtime& rt) {
  using xb::Args;
  using xb::Runtime;
  using xb::Value;

  // The second argument chooses the conversion: nil for the national letters, a code page for its
  // whole upper half, or an array {from, to} for a character-by-character exchange.
  rt.registerFunction("Z_CVCHAR", [](Runtime& rt, Args& a) {
    std::string text = a.str(0);
    const Value& table = a[1];
    if (table.isNil()) return Value::string(plainNational(text));
    if (auto cp = codePageOf(table)) return Value::string(plainText(text, *cp));
    if (table.isArray() && table.arrayPtr()->items.size() >= 2 && table.arrayPtr()->items[0].isString() &&
        table.arrayPtr()->items[1].isString()) {
      const std::string& from = table.arrayPtr()->items[0].asString();
      const std::string& to = table.arrayPtr()->items[1].asString();
      for (char& c : text) {
        size_t p = from.find(c);
        // Characters of from that have no partner in a shorter to stay as they are: with "abc" and
        // "xy", "c" is kept.
        if (p != std::string::npos && p < to.size()) c = to[p];
      }
      return Value::string(text);
    }
    badArg(rt, "h_CvChar");
  });

  rt.registerFunction("Z_CVHTML", [](Runtime& rt, Args& a) {
    HtmlPairs special, high;
    const Value& sp = a[1];
    // Nil or .T. takes the default set, .F. leaves special empty so that no special character is
    // converted, and other values must be a list of pairs.
    if (sp.isNil() || (sp.isLogical() && sp.asBool()))
      special = htmlSpecials();
    else if (!sp.isLogical() && !pairList(sp, special))
      badArg(rt, "h_CvHtml");

    const Value& cpv = a[2];
    std::optional<CodePage> cp;
    if (!cpv.isNil()) {
      // The third argument is either a page or a list of high pairs, so cvHtml gets one of the two
      // from here, not both.
      cp = codePageOf(cpv);
      if (!cp && !pairList(cpv, high)) badArg(rt, "h_CvHtml");
    }
    return Value::string(cvHtml(a.str(0), special, high, cp));
  });

  rt.registerFunction("Z_CVLOC", [](Runtime&, Args& a) {
    std::string text = a.str(0);
    PlaceKey k = placeKey(text);
    Value pos = Value::newArray();
    for (int p : k.positions) pos.arrayPtr()->items.push_back(Value::integer(p));
    Value r = Value::newArray();
    r.arrayPtr()->items = {Value::string(text), Value::string(k.key), pos};
    return r;
  });
}

}  // namespace services
