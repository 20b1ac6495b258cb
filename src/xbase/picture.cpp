#include "xbase/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"

namespace xb {

namespace {

bool isDigitSlot(char c) { return c == '9' || c == '#' || c == '$' || c == '*'; }
// Template letters count in either case ("x" is "X").
bool isStringSlot(char c) {
  switch (upperChar(c)) {
    case 'A':
    case 'N':
    case 'X':
    case '9':
    case '#':
    case 'L':
    case 'Y':
    case '!':
      return true;
    default:
      return false;
  }
}
bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 128; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Settings giving the day-first date form for @E, with the current format's separator.
Settings britishDates(const Settings& s) {
  Settings b = s;
  size_t sep = s.dateFormat.find_first_not_of("dDmMyY");
  std::string mark = sep == std::string::npos ? "/" : s.dateFormat.substr(sep, 1);
  b.dateFormat = "dd" + mark + "mm" + mark + (s.century() ? "yyyy" : "yy");
  return b;
}

// The date format as a template of digit slots ("dd/mm/yyyy" is "99/99/9999").
std::string dateTemplate(std::string f) {
  for (char& c : f) {
    char l = lowerChar(c);
    if (l == 'd' || l == 'm' || l == 'y') c = '9';
  }
  return f;
}

// The template STR() would use for a number: its display width and decimals.
std::string numberTemplate(const Value& v, const Settings& s) {
  int len, dec;
  numberDisplay(v, s, len, dec);
  int intLen = len - (dec > 0 ? dec + 1 : 0);
  std::string t(size_t(std::max(intLen, 0)), '9');
  if (dec > 0) t += "." + std::string((size_t)dec, '9');
  return t;
}

std::string formatNumberPicture(const Value& v, const Picture& p, const std::string& t, bool implied) {
  const bool euro = p.has('E');
  const bool zeroFill = p.has('L') || p.has('0');
  size_t dot = t.find('.');
  size_t intEnd = dot == std::string::npos ? t.size() : dot;
  int intSlots = 0, decSlots = 0;
  for (size_t i = 0; i < t.size(); ++i)
    if (isDigitSlot(t[i])) (i < intEnd ? intSlots : decSlots)++;

  double r = roundHalfAway(v.asNumber(), decSlots);
  if (p.has('Z') && r == 0) return std::string(t.size(), ' ');
  bool neg = r < 0;
  bool parens = neg && (p.has('(') || p.has(')'));
  bool debit = neg && p.has('X');
  bool sign = neg && !parens && !debit;

  std::string intDigits, fracDigits;
  bool finite = std::isfinite(r);
  if (finite) {
    // Room for the largest double's 309 integer digits and every decimal.
    std::string buf(size_t(330 + decSlots), '\0');
    int n = snprintf(buf.data(), buf.size(), "%.*f", decSlots, std::fabs(r));
    buf.resize(size_t(std::clamp(n, 0, (int)buf.size() - 1)));
    size_t pt = buf.find('.');
    intDigits = buf.substr(0, pt);
    if (pt != std::string::npos) fracDigits = buf.substr(pt + 1);
    // A zero integer part shows as "0" only when there is room for it.
    if (intDigits == "0" && intSlots == 0) intDigits.clear();
  }
  char point = euro ? ',' : '.';
  char comma = euro ? '.' : ',';

  // "(" takes a position of the template: the digits have one fewer.
  const int room = intSlots - (parens ? 1 : 0);
  std::string out = t;
  if (!finite || (int)intDigits.size() + (sign ? 1 : 0) > room) {
    // Overflow: asterisks in every digit position; STR-like pictures are all stars.
    for (size_t i = 0; i < out.size(); ++i) {
      if (implied || isDigitSlot(t[i]) || t[i] == ',')
        out[i] = '*';
      else if (i == dot)
        out[i] = point;
    }
    if (parens) {
      size_t first = implied ? 0 : t.find_first_of("9#$*");
      if (first != std::string::npos && first < intEnd) out[first] = '(';
      out += ')';
    }
    return out;
  }

  // Leading positions: $ and * show themselves, others a blank (a zero with @L).
  auto fillOf = [&](char slot) { return slot == '$' || slot == '*' ? slot : zeroFill ? '0' : ' '; };
  size_t k = intDigits.size();
  size_t firstSlot = std::string::npos, firstDigit = std::string::npos;
  for (size_t i = intEnd; i-- > 0;) {
    char c = t[i];
    if (isDigitSlot(c)) {
      firstSlot = i;
      if (k > 0) {
        out[i] = intDigits[--k];
        firstDigit = i;
      } else {
        out[i] = fillOf(c);
      }
    } else if (c == ',') {
      // A mark with no digit before it takes the fill of the position on its left.
      size_t j = i;
      while (j > 0 && !isDigitSlot(t[j - 1])) --j;
      char f = j > 0 ? fillOf(t[j - 1]) : ' ';
      out[i] = k > 0 || f == '0' ? comma : f;
    }
  }
  // The position just before the first digit, when it shows a fill (a digit slot or
  // a mark): the sign or the "(" of @) goes there.
  auto beforeDigits = [&]() -> size_t {
    size_t end = firstDigit == std::string::npos ? intEnd : firstDigit;
    for (size_t i = end; i-- > 0;)
      if (isDigitSlot(t[i]) || t[i] == ',') return i;
    return std::string::npos;
  };
  if (sign) {
    // With leading zeros the sign goes in front of them, otherwise next to the digits.
    size_t at = zeroFill ? firstSlot : beforeDigits();
    if (at != std::string::npos) out[at] = '-';
  }
  if (dot != std::string::npos) {
    out[dot] = point;
    size_t j = 0;
    for (size_t i = dot + 1; i < t.size(); ++i)
      if (isDigitSlot(t[i])) out[i] = j < fracDigits.size() ? fracDigits[j++] : '0';
  }

  if (parens) {
    // "@(": "(" in the first digit position, the blanks inside; "@)", and "@(" left-justified
    // by "@B": next to the digits.
    size_t at = p.has('(') && !p.has('B') ? firstSlot : beforeDigits();
    if (at != std::string::npos) out[at] = '(';
    out += ')';
  }
  if (p.has('B')) {
    size_t b = out.find_first_not_of(' ');
    if (b != std::string::npos && b > 0) out = out.substr(b) + std::string(b, ' ');
  }
  if (p.has('C') && r > 0) out += " CR";
  if (debit) out += " DB";
  return out;
}

std::string formatStringPicture(std::string s, const Picture& p) {
  if (p.has('!')) s = upper(s);
  std::string out;
  if (p.tmpl.empty()) {
    out = std::move(s);
  } else {
    const bool insert = p.has('R');
    out.reserve(p.tmpl.size());
    size_t k = 0;
    bool slots = false;
    for (char c : p.tmpl) {
      if (isStringSlot(c)) {
        char ch = k < s.size() ? s[k] : ' ';
        ++k;
        slots = true;
        out += c == '!' ? upperChar(ch) : ch;
      } else {
        out += c;
        if (!insert) ++k;  // literals take the place of the value's character
      }
    }
    // Inserted literals and no position for the value: the value follows them.
    if (insert && !slots) out += s;
  }
  return out;
}

std::string formatLogicalPicture(bool b, const Picture& p) {
  if (p.tmpl.empty()) return b ? "T" : "F";
  std::string out;
  bool done = false;
  for (char c : p.tmpl) {
    // Only the logical letters take the value; the rest are literals.
    char u = upperChar(c);
    if (u == 'L' || u == 'Y') {
      if (done) {
        out += ' ';
      } else {
        out += u == 'Y' ? (b ? 'Y' : 'N') : (b ? 'T' : 'F');
        done = true;
      }
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Picture parsePicture(std::string_view pic) {
  Picture p;
  if (pic.empty() || pic[0] != '@') {
    p.tmpl = std::string(pic);
    return p;
  }
  size_t blank = pic.find(' ');
  std::string_view fns = pic.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1);
  if (blank != std::string_view::npos) p.tmpl = std::string(pic.substr(blank + 1));
  for (size_t i = 0; i < fns.size(); ++i) {
    char c = upperChar(fns[i]);
    if (c == 'S') {
      int n = 0;
      while (i + 1 < fns.size() && isDigit(fns[i + 1]) && n < 100000) n = n * 10 + (fns[++i] - '0');
      p.scroll = n;
    }
    p.functions += c;
  }
  return p;
}

std::string formatPicture(const Value& v, const Picture& p, const Settings& s) {
  std::string out;
  switch (v.type()) {
    case Type::Number:
      // @D lays a number in the date format's slots, whatever template follows.
      if (p.has('D'))
        out = formatNumberPicture(v, p, dateTemplate(s.dateFormat), false);
      else
        out = p.tmpl.empty() ? formatNumberPicture(v, p, numberTemplate(v, s), true)
                             : formatNumberPicture(v, p, p.tmpl, false);
      break;
    case Type::Character:
      out = formatStringPicture(v.asString(), p);
      // @Z blanks a text whatever it holds, keeping its length.
      if (p.has('Z')) out.assign(out.size(), ' ');
      break;
    case Type::Date: {
      std::string text = p.has('E') ? dtoc(v.asDate(), britishDates(s)) : dtoc(v.asDate(), s);
      // A template without functions does not reshape a date.
      if (p.functions.empty()) {
        out = std::move(text);
      } else {
        out = formatStringPicture(text, p);
      }
      break;
    }
    case Type::Logical:
      out = formatLogicalPicture(v.asBool(), p);
      break;
    case Type::Ref:
      return formatPicture(v.deref(), p, s);
    default:
      return "";
  }
  if (p.scroll > 0 && out.size() > (size_t)p.scroll) out.resize((size_t)p.scroll);
  return out;
}

std::string transform(const Value& v, std::string_view picture, const Settings& s) {
  return formatPicture(v, parsePicture(picture), s);
}

// ---------------------------------------------------------------- editing

std::string editTemplate(const Picture& p, const Value& v, const Settings& s) {
  if (!p.tmpl.empty()) return p.tmpl;
  const Value& x = v.deref();
  switch (x.type()) {
    case Type::Number:
      return numberTemplate(x, s);
    case Type::Date:
      return dateTemplate(p.has('E') ? britishDates(s).dateFormat : s.dateFormat);
    case Type::Logical:
      return "L";
    case Type::Character:
      return std::string(x.asString().size(), 'X');
    default:
      return "";
  }
}

std::string editBuffer(const Picture& p, const Value& v, const Settings& s) {
  Picture q = p;
  q.tmpl = editTemplate(p, v, s);
  q.scroll = 0;
  // Justification, CR/DB marks and parentheses are for showing a number, not
  // for editing it: they would move the digits off their template positions.
  std::erase_if(q.functions, [](char f) { return f == 'B' || f == 'C' || f == 'X' || f == '(' || f == ')'; });
  return formatPicture(v, q, s);
}

bool isTemplateSymbol(char c, Type t) {
  switch (t) {
    case Type::Number:
      return isDigitSlot(c);
    case Type::Date:
      return c == '9' || c == '#';
    default:
      return isStringSlot(c);
  }
}

bool isEditable(const std::string& tmpl, size_t pos, Type t) {
  return pos < tmpl.size() && isTemplateSymbol(tmpl[pos], t);
}

size_t decimalPosition(const std::string& tmpl) { return tmpl.find('.'); }

char acceptChar(const Picture& p, const std::string& tmpl, size_t pos, Type t, char c) {
  if (!isEditable(tmpl, pos, t)) return 0;
  char slot = upperChar(tmpl[pos]);
  unsigned char uc = (unsigned char)c;
  if (t == Type::Number) {
    if (isDigit(c) || c == '-' || c == '+') return c;
    if (c == ' ' && slot == '#') return c;
    return 0;
  }
  if (t == Type::Date) return isDigit(c) ? c : 0;
  if (t == Type::Logical || slot == 'L' || slot == 'Y') {
    char u = upperChar(c);
    bool yes = u == 'T' || u == 'Y', no = u == 'F' || u == 'N';
    if (!yes && !no) return 0;
    if (slot == 'Y') return yes ? 'Y' : 'N';
    if (slot == 'L' || t == Type::Logical) return yes ? 'T' : 'F';
    return u;
  }
  if (p.has('A') && !isLetter(uc)) return 0;
  char out = 0;
  switch (slot) {
    case 'A':
      out = isLetter(uc) ? c : 0;
      break;
    case 'N':
      out = isLetter(uc) || isDigit(c) ? c : 0;
      break;
    case '9':
      out = isDigit(c) ? c : 0;
      break;
    case '#':
      out = isDigit(c) || c == ' ' || c == '+' || c == '-' ? c : 0;
      break;
    case '!':
      out = upperChar(c);
      break;
    default:
      out = c;
      break;  // X
  }
  if (out && p.has('!')) out = upperChar(out);
  return out;
}

Value bufferValue(const Picture& p, const std::string& tmpl, const std::string& buf, Type t, const Settings& s) {
  switch (t) {
    case Type::Number: {
      char point = p.has('E') ? ',' : '.';
      size_t dot = decimalPosition(tmpl);
      std::string text;
      bool neg = false;
      int dec = 0;
      for (size_t i = 0; i < buf.size(); ++i) {
        char c = buf[i];
        if (isDigit(c)) {
          text += c;
          if (dot != std::string::npos && i > dot) ++dec;
        } else if (c == '-' || c == '(') {
          neg = true;
        } else if (i == dot || (dot == std::string::npos && c == point && text.find('.') == std::string::npos)) {
          text += '.';
        }
      }
      double n = text.empty() ? 0.0 : std::strtod(text.c_str(), nullptr);
      int decSlots = 0, intSlots = 0;
      for (size_t i = 0; i < tmpl.size(); ++i)
        if (isDigitSlot(tmpl[i])) (dot != std::string::npos && i > dot ? decSlots : intSlots)++;
      return Value::number(neg ? -n : n, intSlots, dot != std::string::npos ? decSlots : dec);
    }
    case Type::Date:
      return Value::date(ctod(buf, p.has('E') ? britishDates(s) : s));
    case Type::Logical: {
      for (char c : buf) {
        char u = upperChar(c);
        if (u == 'T' || u == 'Y') return Value::logical(true);
        if (u != ' ') return Value::logical(false);
      }
      return Value::logical(false);
    }
    default: {
      if (!p.has('R') || p.tmpl.empty()) return Value::string(buf);
      std::string out;
      for (size_t i = 0; i < buf.size(); ++i)
        if (i >= tmpl.size() || isStringSlot(tmpl[i])) out += buf[i];
      return Value::string(std::move(out));
    }
  }
}

}  // namespace xb
