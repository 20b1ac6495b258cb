/*
 * Turns the text of an expression into a list of tokens in one left-to-right pass. run looks at
 * the character at i, and at times the one after it, to pick a reader; the reader appends to out
 * and moves i past what it took, which keeps the loop going. out is also read back, since its last
 * token decides what a "[" means. Text that no reader accepts ends in syntax, which throws, so
 * tokenize gives either a complete list closed by End or no list.
 */
#include "xbase/lexer.h"

#include <cctype>
#include <cmath>

#include "xbase/error.h"
#include "xbase/text.h"

namespace xb {

namespace {

// The cast is needed because isalpha is undefined for a negative char, which bytes above 0x7F are
// where char is signed.
bool identStart(char c) { return std::isalpha((unsigned char)c) || c == '_'; }
bool identChar(char c) { return std::isalnum((unsigned char)c) || c == '_'; }

[[noreturn]] void syntax(std::string_view text, size_t pos, const char* what) {
  auto e = makeError(EG_SYNTAX, 1449, std::string(text) + " (coloana " + std::to_string(pos + 1) + ")");
  e->description = std::string("Eroare de sintaxa: ") + what;
  e->args = {Value::string(std::string(text)), Value::integer(double(pos + 1))};
  throw XbError(e);
}

// After an operand a "[" indexes; elsewhere it opens a string.
bool endsOperand(Tok t) {
  // The closing brackets are among them so that f(x)[1] and a[1][2] index; after "(" or "," a "["
  // opens a string.
  switch (t) {
    case Tok::Number:
    case Tok::String:
    case Tok::Ident:
    case Tok::MacroName:
    case Tok::True:
    case Tok::False:
    case Tok::Nil:
    case Tok::RParen:
    case Tok::RBracket:
    case Tok::RBrace:
    case Tok::Inc:
    case Tok::Dec:
      return true;
    default:
      return false;
  }
}

// The operators and punctuation, longest first within a starting character.
struct Symbol {
  const char* text;
  Tok kind;
};
// symbol() takes the first entry that fits, so "**" must stand before "*", or 2**3 would give two
// Star tokens. Several spellings share a kind: "!=", "<>" and "#" are all Ne.
constexpr Symbol kSymbols[] = {
    {":=", Tok::Assign},     {"+=", Tok::PlusAssign}, {"-=", Tok::MinusAssign}, {"*=", Tok::StarAssign},
    {"/=", Tok::SlashAssign}, {"%=", Tok::PercentAssign}, {"^=", Tok::CaretAssign}, {"**", Tok::Caret},
    {"++", Tok::Inc},        {"--", Tok::Dec},        {"->", Tok::Arrow},       {"==", Tok::EqEq},
    {"=>", Tok::HashArrow},  {"!=", Tok::Ne},         {"<>", Tok::Ne},          {"<=", Tok::Le},
    {">=", Tok::Ge},         {"+", Tok::Plus},        {"-", Tok::Minus},        {"*", Tok::Star},
    {"/", Tok::Slash},       {"%", Tok::Percent},     {"^", Tok::Caret},        {"=", Tok::Eq},
    {"#", Tok::Ne},          {"<", Tok::Lt},          {">", Tok::Gt},           {"$", Tok::Dollar},
    {"!", Tok::Not},         {"(", Tok::LParen},      {")", Tok::RParen},       {"[", Tok::LBracket},
    {"]", Tok::RBracket},    {"{", Tok::LBrace},      {"}", Tok::RBrace},       {",", Tok::Comma},
    {"|", Tok::Pipe},        {":", Tok::Colon},       {"@", Tok::At},           {";", Tok::Semicolon},
};

// One pass over an expression's text; each kind of token has its own reader, which starts at
// i and leaves i after the token.
struct Lexer {
  std::string_view s;
  size_t i = 0;
  std::vector<Token> out;

  explicit Lexer(std::string_view text) : s(text) {}
  size_t n() const { return s.size(); }
  // False past the end, so look-ahead needs no bounds check of its own.
  bool at(size_t k, char c) const { return k < n() && s[k] == c; }
  bool digitAt(size_t k) const { return k < n() && std::isdigit((unsigned char)s[k]); }

  void push(Tok k, size_t pos, std::string text = {}) {
    Token t;
    t.kind = k;
    t.pos = pos;
    t.text = std::move(text);
    out.push_back(std::move(t));
  }

  // 123, 1.5, .5, 0x1F
  void number() {
    const size_t start = i;
    Token t;
    t.kind = Tok::Number;
    t.pos = start;
    // A hex digit must follow the x; otherwise "0x" is the number 0 followed by a name. For 0x1F,
    // v is 1, then 1 * 16 + 15 = 31.
    if (s[i] == '0' && (at(i + 1, 'x') || at(i + 1, 'X')) && i + 2 < n() && std::isxdigit((unsigned char)s[i + 2])) {
      i += 2;
      double v = 0;
      while (i < n() && std::isxdigit((unsigned char)s[i])) {
        char h = s[i++];
        v = v * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (upperChar(h) - 'A' + 10));
      }
      t.number = v;
      t.intDigits = 0;
    } else {
      while (digitAt(i)) ++i;
      t.intDigits = int(i - start);
      // A point belongs to the number only with a digit after it, which leaves the ".AND." of
      // 5.AND.x to dottedWord. 12.50 gives intDigits 2 and decimals 2; .5 gives 0 and 1.
      if (at(i, '.') && digitAt(i + 1)) {
        size_t ds = ++i;
        while (digitAt(i)) ++i;
        t.decimals = int(i - ds);
        t.isInteger = false;
      }
      t.text = std::string(s.substr(start, i - start));
      t.number = std::strtod(t.text.c_str(), nullptr);
    }
    out.push_back(std::move(t));
  }

  // "..." '...' [...]
  void string() {
    const size_t start = i;
    const char close = s[i] == '[' ? ']' : s[i];
    // There is no escape: the first closing character ends the string, so a quote inside needs
    // another kind of delimiter.
    size_t j = s.find(close, i + 1);
    if (j == std::string_view::npos) syntax(s, start, "sir neterminat");
    push(Tok::String, start, std::string(s.substr(i + 1, j - i - 1)));
    i = j + 1;
  }

  // The end of a dotted word starting at k (".AND." and friends), or npos.
  size_t dottedWordEnd(size_t k) const {
    size_t j = k + 1;
    while (j < n() && std::isalpha((unsigned char)s[j])) ++j;
    return at(j, '.') && j > k + 1 ? j : std::string_view::npos;
  }

  // .T. .F. .Y. .N. .AND. .OR. .NOT.
  void dottedWord() {
    const size_t start = i;
    const size_t j = dottedWordEnd(i);
    if (j != std::string_view::npos) {
      std::string w = upper(s.substr(i + 1, j - i - 1));
      Tok k = w == "T" || w == "Y" ? Tok::True
              : w == "F" || w == "N" ? Tok::False
              : w == "AND"           ? Tok::And
              : w == "OR"            ? Tok::Or
              : w == "NOT"           ? Tok::Not
                                     : Tok::End;
      // End stands here for an unknown word, which falls through to the error below.
      if (k != Tok::End) {
        push(k, start);
        i = j + 1;
        return;
      }
    }
    syntax(s, start, "'.' neasteptat");
  }

  // Names, possibly holding macros: abc, &abc, &abc.def, fil_&abc
  void name() {
    const size_t start = i;
    std::string text;
    bool macro = false;
    while (i < n()) {
      if (identChar(s[i])) {
        text += s[i++];
      } else if (s[i] == '&' && i + 1 < n() && identStart(s[i + 1])) {
        macro = true;
        text += s[i++];
        while (i < n() && identChar(s[i])) text += s[i++];
        // A '.' closes the macro variable's name and is dropped; ".AND." and friends after a
        // macro stay operators.
        if (at(i, '.') && !at(i + 1, '.') && dottedWordEnd(i) == std::string_view::npos) {
          // The point stays in the text for expandMacroName, which skips it: with abc holding "x",
          // "&abc.def" gives "xdef".
          text += '.';
          ++i;
        }
      } else {
        break;
      }
    }
    if (macro)
      push(Tok::MacroName, start, text);
    else if (std::string u = upper(text); u == "NIL")
      push(Tok::Nil, start);
    else
      push(Tok::Ident, start, u);
  }

  void symbol() {
    for (const Symbol& sym : kSymbols)
      if (s.substr(i).starts_with(sym.text)) {
        push(sym.kind, i);
        i += std::char_traits<char>::length(sym.text);
        return;
      }
    syntax(s, i, "caracter neasteptat");
  }

  void run() {
    while (i < n()) {
      // The number test comes before the one for a point, so .5 is a number and .T. a dotted word.
      // A "&" with neither a name nor "(" after it fails in symbol(), whose table has no such
      // entry.
      const char c = s[i];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        ++i;
      else if (std::isdigit((unsigned char)c) || (c == '.' && digitAt(i + 1)))
        number();
      else if (c == '"' || c == '\'' || (c == '[' && (out.empty() || !endsOperand(out.back().kind))))
        string();
      else if (c == '.')
        dottedWord();
      else if (identStart(c) || (c == '&' && i + 1 < n() && identStart(s[i + 1])))
        name();
      else if (c == '&' && at(i + 1, '('))
        push(Tok::MacroExpr, i++);  // the "(" is its own token
      else
        symbol();
    }
    // Empty text gives just this token; its position is one past the last character.
    push(Tok::End, n());
  }
};

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
  Lexer lx(s);
  lx.run();
  // The move is needed: out is a member, and returning it plain would copy the vector.
  return std::move(lx.out);
}

}  // namespace xb
