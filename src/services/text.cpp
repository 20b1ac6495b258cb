/*
 * Text helpers for padding, cutting, splitting, searching and rewriting strings, and the script
 * routines built on them. The helpers are plain functions over bytes that keep no state; cutLine
 * alone changes its argument, taking the line off the front of the caller's text.
 * registerTextTools wraps them for scripts, turning arguments into text, limiting lengths and
 * converting between the scripts' 1-based positions and 0-based offsets. Splitting has two levels,
 * a list separator and then element separators, which splitText checks before calling splitList
 * and splitElements.
 */
#include "services/text.h"

#include <algorithm>

#include "frame/records.h"
#include "services/common.h"
#include "xbase/convert.h"
#include "xbase/text.h"
#include "services/upcalls.h"
#include "xbase/compiler.h"
#include "xbase/make_value.h"

namespace services {

namespace {

// Offset of the password scrambling; the same in both directions.
constexpr int kScrambleOffset = 37;

// Plain ASCII ranges, so the result does not depend on the locale and accented letters do not
// count.
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isIdentChar(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

// Just the first byte of the argument is used; an empty text means a blank.
char fillOf(const Args& a, size_t i) {
  std::string f = a.str(i);
  return f.empty() ? ' ' : f[0];
}

using xb::make::textOf;

Value stringArray(const std::vector<std::string>& items) {
  Value r = Value::newArray();
  for (const auto& s : items) r.arrayPtr()->items.push_back(Value::string(s));
  return r;
}

// The whole split: NIL for wrong or conflicting separators.
Value splitText(const Value& textV, const Value& listV, const Value& elemV) {
  // With list separator ";" and element separator "=", the text "a=1;b=2" becomes
  // {{"a","1"},{"b","2"}}. With one kind of separator the result is a flat array.
  if (!textV.isString()) return Value();
  bool hasList = !listV.isNil(), hasElem = !elemV.isNil();
  if (!hasList && !hasElem) return Value();
  if (hasList && (!listV.isString() || listV.asString().size() != 1)) return Value();
  if (hasElem && (!elemV.isString() || elemV.asString().empty())) return Value();
  std::string seps = hasElem ? elemV.asString() : "";
  // A repeated element separator is refused, because splitElements wants each one exactly once in
  // an item.
  for (size_t i = 0; i < seps.size(); ++i)
    if (seps.find(seps[i], i + 1) != std::string::npos) return Value();
  // The list split would remove this character from the items, and the element split would then
  // never find it.
  if (hasList && seps.find(listV.asString()[0]) != std::string::npos) return Value();

  const std::string& text = textV.asString();
  // Comes after the separator checks, so wrong separators give NIL even for an empty text. Without
  // it an element split of "" would give NIL instead of {}.
  if (text.empty()) return Value::newArray();
  if (!hasElem) return stringArray(splitList(text, listV.asString()[0]));
  if (!hasList) {
    auto parts = splitElements(text, seps);
    return parts ? stringArray(*parts) : Value();
  }
  Value r = Value::newArray();
  for (const std::string& item : splitList(text, listV.asString()[0])) {
    auto parts = splitElements(item, seps);
    // One item that does not fit makes the whole result NIL, not a shorter array.
    if (!parts) return Value();
    r.arrayPtr()->items.push_back(stringArray(*parts));
  }
  return r;
}

}  // namespace

// A text that is too long keeps its beginning: "1234" at length 3 gives "123".
std::string padLeft(std::string_view text, size_t len, char fill) {
  if (text.size() >= len) return std::string(text.substr(0, len));
  return std::string(len - text.size(), fill) + std::string(text);
}

// "ab" and "cd" at width 6 give "ab", two blanks, "cd". When both do not fit, the right end is
// cut; testing this first keeps the unsigned subtraction below from wrapping.
std::string padBetween(std::string_view left, std::string_view right, size_t width) {
  if (left.size() + right.size() > width) return (std::string(left) + std::string(right)).substr(0, width);
  return std::string(left) + std::string(width - left.size() - right.size(), ' ') + std::string(right);
}

// Takes the next line off text and returns it without its line end. At width 8 "hello world foo"
// gives "hello " and leaves "world foo". Width must be at least 1 for a caller that loops until
// text is empty, as width 0 removes no ordinary characters.
std::string cutLine(std::string& text, size_t width, std::string_view breakChars) {
  std::string_view head = std::string_view(text).substr(0, width);
  size_t crlf = head.find("\r\n");
  if (crlf != std::string_view::npos) {
    std::string line = text.substr(0, crlf);
    text.erase(0, crlf + 2);
    return line;
  }
  size_t cr = head.find('\r');
  if (cr != std::string_view::npos) {
    std::string line = text.substr(0, cr);
    text.erase(0, cr + 1);
    return line;
  }
  // Tested after the line ends, since a short text may still hold several lines.
  if (text.size() <= width) {
    std::string line;
    line.swap(text);
    return line;
  }
  size_t cut = head.find_last_of(breakChars);
  // The break character stays at the end of the line; with none in reach the word is cut at width.
  size_t n = cut == std::string_view::npos ? width : cut + 1;
  std::string line = text.substr(0, n);
  text.erase(0, n);
  return line;
}

// Compares with the last character written, so a run of blanks shrinks to one, also at either end
// of the text.
std::string squeezeBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
  return out;
}

std::string nameKey(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += xb::lowerChar(c);
  return out;
}

// Blanks are ignored on both sides. Pattern "ab c" in "xa bc" gives position 2 and length 4: the
// position counts from 1, and the length includes the blanks inside the match but none after it.
std::optional<Span> findSpaced(std::string_view pattern, std::string_view text) {
  std::string pat;
  for (char c : pattern)
    if (c != ' ') pat += c;
  if (pat.empty()) return std::nullopt;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != pat[0]) continue;
    size_t j = i + 1, k = 1;
    while (k < pat.size()) {
      while (j < text.size() && text[j] == ' ') ++j;
      if (j >= text.size() || text[j] != pat[k]) break;
      ++j, ++k;
    }
    if (k == pat.size()) return Span{i + 1, j - i};
  }
  return std::nullopt;
}

// A separator at the end adds no empty item, but one in the middle does: "a,b," gives two items,
// "a,,b" three. An empty text gives none.
std::vector<std::string> splitList(std::string_view text, char sep) {
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t p = text.find(sep, start);
    if (p == std::string_view::npos) {
      if (start < text.size()) items.emplace_back(text.substr(start));
      break;
    }
    items.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
  return items;
}

// The separators must occur in the order of seps, each once in the item: "a=b;c" with "=;" gives
// "a", "b", "c". Unlike splitList, a trailing separator yields an empty last part.
std::optional<std::vector<std::string>> splitElements(std::string_view item, std::string_view seps) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (char s : seps) {
    size_t p = item.find(s, start);
    if (p == std::string_view::npos || std::count(item.begin(), item.end(), s) != 1) return std::nullopt;
    parts.emplace_back(item.substr(start, p - start));
    start = p + 1;
  }
  parts.emplace_back(item.substr(start));
  return parts;
}

std::string convertLineEnds(std::string_view mode, std::string_view text) {
  std::string out;
  if (mode == "W" || mode == "w") {
    for (size_t i = 0; i < text.size(); ++i) {
      // Looks at the input and not at out, so an existing CR LF is not doubled; byte 141 before
      // the LF counts as a CR too.
      if (text[i] == '\n' && (i == 0 || (text[i - 1] != '\r' && (unsigned char)text[i - 1] != 141))) out += '\r';
      out += text[i];
    }
    return out;
  }
  if (mode == "L" || mode == "l") {
    for (size_t i = 0; i < text.size(); ++i)
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
  }
  return std::string(text);
}

// An opening name alone is not enough; its closing counterpart must follow. nameKey has already
// removed blanks and case differences, so "< B >x</b>" counts.
bool looksLikeMarkup(std::string_view text) {
  std::string t = nameKey(text);
  auto nameChar = [](char c) { return isIdentChar(c) || c == ':' || c == '-' || c == '.'; };
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] != '<' || !isIdentStart(t[i + 1])) continue;
    size_t e = i + 1;
    while (e < t.size() && nameChar(t[e])) ++e;
    std::string close = "</" + t.substr(i + 1, e - i - 1);
    for (size_t p = t.find(close, e); p != std::string::npos; p = t.find(close, p + 1)) {
      size_t after = p + close.size();
      // The closing name must end here: for "<b>" the text "</body>" does not count, and the
      // search goes on.
      if (after >= t.size() || !nameChar(t[after])) return true;
    }
  }
  return false;
}

// pos counts from 0. From the middle of a name the rest of it is returned; a digit or a position
// past the end gives "".
std::string identifierAt(std::string_view text, size_t pos) {
  if (pos >= text.size() || !isIdentStart(text[pos])) return "";
  size_t e = pos + 1;
  while (e < text.size() && isIdentChar(text[e])) ++e;
  return std::string(text.substr(pos, e - pos));
}

// Each byte c becomes 292 - c modulo 256, which undoes itself: 65 becomes 227, and 227 becomes 65
// again.
std::string scramble(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char((255 - (unsigned char)c + kScrambleOffset) & 0xFF);
  return out;
}

// Turns "cust->name" into "(cust)->name" and copies quoted text unchanged. At each "->" it looks
// back through what is already written to out for the name before the arrow.
std::string parenthesizeAliases(std::string_view expr) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < expr.size(); ++i) {
    char c = expr[i];
    if (quote) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
      out += c;
      continue;
    }
    if (c == '-' && i + 1 < expr.size() && expr[i + 1] == '>') {
      size_t e = out.size();
      while (e > 0 && out[e - 1] == ' ') --e;
      size_t b = e;
      while (b > 0 && isIdentChar(out[b - 1])) --b;
      // After "(cust)" the character before the arrow is ")", so b equals e and nothing is added
      // twice.
      if (b < e && isIdentStart(out[b]) && !(b > 0 && out[b - 1] == '(' && e < out.size() && out[e] == ')')) {
        // The closing bracket goes in first; inserting at b first would shift e.
        out.insert(e, ")");
        out.insert(b, "(");
      }
    }
    out += c;
  }
  return out;
}

// MLPOS must already be in the runtime at this point, otherwise Z_MLPOS is not registered.
void registerTextTools(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  // Clamped before the cast, so a negative length becomes 0 and not a huge size, and one call
  // cannot ask for more than 1048576 characters of padding.
  auto lenOf = [](const Args& a, size_t i) { return (size_t)std::clamp<int64_t>(a.integer(i, 0), 0, 1 << 20); };

  reg("Z_PADC", [=](Runtime&, Args& a) { return Value::string(xb::padCentre(textOf(a[0]), lenOf(a, 1), fillOf(a, 2))); });
  reg("Z_PADL", [=](Runtime&, Args& a) { return Value::string(padLeft(textOf(a[0]), lenOf(a, 1), fillOf(a, 2))); });
  reg("Z_PADR", [=](Runtime& rt, Args& a) {
    size_t len = lenOf(a, 1);
    if (!a[0].isArray()) return Value::string(frame::padded(textOf(a[0]), int(len), fillOf(a, 2)));
    // For an array the third argument is the separator, not the fill, and the fourth holds the
    // break characters.
    std::string sep = a[2].isString() ? a.str(2) : " ";
    std::string joined;
    bool first = true;
    for (const Value& item : a[0].arrayPtr()->items) {
      if (!item.isString()) continue;
      // The flag, not an empty joined, decides on the separator, so an empty first item still
      // counts as one.
      if (!first) joined += sep;
      joined += xb::alltrim(item.asString());
      first = false;
    }
    std::string breaks = a[3].isString() ? a.str(3) : " ,.;:-";
    std::string line;
    if (rt.hasFunction(up::Z_STRLINE)) {
      // The text goes by reference in a cell of its own; just the returned line is used here.
      auto cell = std::make_shared<Value>(Value::string(joined));
      line =
          textOf(rt.callUpward(up::Z_STRLINE, {Value::ref(cell), Value::integer((double)len), Value::string(breaks)}));
    } else {
      line = cutLine(joined, len, breaks);
    }
    return Value::string(frame::padded(line, int(len)));
  });
  reg("Z_PADM", [=](Runtime&, Args& a) { return Value::string(padBetween(textOf(a[0]), textOf(a[1]), lenOf(a, 2))); });
  // Z_MLPOS is another name of MLPOS.
  if (const xb::Function* mlpos = rt.findFunction("MLPOS")) reg("Z_MLPOS", mlpos->fn);
  reg("Z_TYPE",
      [](Runtime& rt, Args& a) { return Value::string(xb::typeOfText(rt, parenthesizeAliases(textOf(a[0])))); });
  reg("Z_UCARS", [](Runtime&, Args& a) { return Value::string(nameKey(textOf(a[0]))); });
  reg("Z_TRIMDBSPACE", [](Runtime&, Args& a) { return Value::string(squeezeBlanks(textOf(a[0]))); });
  // The position is returned and also written to the third argument, the length to the fourth.
  reg("Z_ATB", [](Runtime&, Args& a) {
    auto s = findSpaced(textOf(a[0]), textOf(a[1]));
    Span r = s.value_or(Span{});
    a.set(2, Value::integer((double)r.pos));
    a.set(3, Value::integer((double)r.len));
    return Value::integer((double)r.pos);
  });
  reg("Z_SPLITSTR", [](Runtime&, Args& a) { return splitText(a[0], a[1], a[2]); });
  reg("Z_SEPLIST", [](Runtime&, Args& a) { return splitText(a[0], a[1], Value()); });
  reg("Z_SEPELEM", [](Runtime&, Args& a) { return splitText(a[0], Value(), a[1]); });
  reg("Z_EOLCONV", [](Runtime&, Args& a) { return Value::string(convertLineEnds(textOf(a[0]), textOf(a[1]))); });
  reg("Z_ISHTMXML", [](Runtime&, Args& a) { return Value::logical(looksLikeMarkup(textOf(a[0]))); });
  reg("Z_GETATOM", [](Runtime&, Args& a) {
    int64_t pos = a.integer(1, 0);
    // Positions below 1 are caught before the cast to size_t; they store "" and return .F.
    std::string name = pos >= 1 ? identifierAt(textOf(a[0]), size_t(pos - 1)) : "";
    a.set(2, Value::string(name));
    return Value::logical(!name.empty());
  });
  reg("Z_ENCODE", [](Runtime&, Args& a) { return Value::string(scramble(textOf(a[0]))); });
  reg("Z_DECODE", [](Runtime&, Args& a) { return Value::string(scramble(textOf(a[0]))); });
}

}  // namespace services
