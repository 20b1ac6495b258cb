#include "xbase/lexer.h"

#include <cctype>
#include <cmath>

#include "xbase/error.h"
#include "xbase/text.h"

namespace xb {

namespace {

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

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0, n = s.size();
  auto push = [&](Tok k, size_t pos, std::string text = {}) {
    Token t;
    t.kind = k;
    t.pos = pos;
    t.text = std::move(text);
    out.push_back(std::move(t));
  };
  while (i < n) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    size_t start = i;
    // Numbers: 123, 1.5, .5, 0x1F
    if (std::isdigit((unsigned char)c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
      Token t;
      t.kind = Tok::Number;
      t.pos = start;
      if (c == '0' && i + 1 < n && (s[i + 1] == 'x' || s[i + 1] == 'X') && i + 2 < n &&
          std::isxdigit((unsigned char)s[i + 2])) {
        i += 2;
        double v = 0;
        while (i < n && std::isxdigit((unsigned char)s[i])) {
          char h = s[i++];
          v = v * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (upperChar(h) - 'A' + 10));
        }
        t.number = v;
        t.intDigits = 0;
      } else {
        while (i < n && std::isdigit((unsigned char)s[i])) ++i;
        t.intDigits = int(i - start);
        if (i < n && s[i] == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1])) {
          ++i;
          size_t ds = i;
          while (i < n && std::isdigit((unsigned char)s[i])) ++i;
          t.decimals = int(i - ds);
          t.isInteger = false;
        }
        t.text = std::string(s.substr(start, i - start));
        t.number = std::strtod(t.text.c_str(), nullptr);
      }
      out.push_back(std::move(t));
      continue;
    }
    // Strings
    if (c == '"' || c == '\'' || (c == '[' && (out.empty() || !endsOperand(out.back().kind)))) {
      char close = c == '[' ? ']' : c;
      size_t j = s.find(close, i + 1);
      if (j == std::string_view::npos) syntax(s, start, "sir neterminat");
      push(Tok::String, start, std::string(s.substr(i + 1, j - i - 1)));
      i = j + 1;
      continue;
    }
    // Dotted words: .T. .F. .Y. .N. .AND. .OR. .NOT.
    if (c == '.') {
      size_t j = i + 1;
      while (j < n && std::isalpha((unsigned char)s[j])) ++j;
      if (j < n && s[j] == '.' && j > i + 1) {
        std::string w = upper(s.substr(i + 1, j - i - 1));
        Tok k = Tok::End;
        if (w == "T" || w == "Y")
          k = Tok::True;
        else if (w == "F" || w == "N")
          k = Tok::False;
        else if (w == "AND")
          k = Tok::And;
        else if (w == "OR")
          k = Tok::Or;
        else if (w == "NOT")
          k = Tok::Not;
        if (k != Tok::End) {
          push(k, start);
          i = j + 1;
          continue;
        }
      }
      syntax(s, start, "'.' neasteptat");
    }
    // Names, possibly holding macros: abc, &abc, &abc.def, fil_&abc
    if (identStart(c) || (c == '&' && i + 1 < n && identStart(s[i + 1]))) {
      std::string text;
      bool macro = false;
      while (i < n) {
        if (identChar(s[i])) {
          text += s[i++];
        } else if (s[i] == '&' && i + 1 < n && identStart(s[i + 1])) {
          macro = true;
          text += s[i++];
          while (i < n && identChar(s[i])) text += s[i++];
          // A '.' closes the macro variable's name and is dropped.
          if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
            // Keep ".AND." and friends as operators after a macro.
            size_t j = i + 1;
            while (j < n && std::isalpha((unsigned char)s[j])) ++j;
            bool dottedWord = j < n && s[j] == '.' && j > i + 1;
            if (!dottedWord) {
              text += '.';
              ++i;
            }
          }
        } else {
          break;
        }
      }
      if (macro) {
        push(Tok::MacroName, start, text);
      } else {
        std::string u = upper(text);
        if (u == "NIL")
          push(Tok::Nil, start);
        else
          push(Tok::Ident, start, u);
      }
      continue;
    }
    if (c == '&' && i + 1 < n && s[i + 1] == '(') {
      push(Tok::MacroExpr, start);
      ++i;  // the "(" is its own token
      continue;
    }
    auto two = [&](char a, char b) { return c == a && i + 1 < n && s[i + 1] == b; };
    Tok k = Tok::End;
    size_t len = 1;
    if (two(':', '='))
      k = Tok::Assign, len = 2;
    else if (two('+', '='))
      k = Tok::PlusAssign, len = 2;
    else if (two('-', '='))
      k = Tok::MinusAssign, len = 2;
    else if (two('*', '='))
      k = Tok::StarAssign, len = 2;
    else if (two('/', '='))
      k = Tok::SlashAssign, len = 2;
    else if (two('%', '='))
      k = Tok::PercentAssign, len = 2;
    else if (two('^', '='))
      k = Tok::CaretAssign, len = 2;
    else if (two('*', '*'))
      k = Tok::Caret, len = 2;
    else if (two('+', '+'))
      k = Tok::Inc, len = 2;
    else if (two('-', '-'))
      k = Tok::Dec, len = 2;
    else if (two('-', '>'))
      k = Tok::Arrow, len = 2;
    else if (two('=', '='))
      k = Tok::EqEq, len = 2;
    else if (two('=', '>'))
      k = Tok::HashArrow, len = 2;
    else if (two('!', '='))
      k = Tok::Ne, len = 2;
    else if (two('<', '>'))
      k = Tok::Ne, len = 2;
    else if (two('<', '='))
      k = Tok::Le, len = 2;
    else if (two('>', '='))
      k = Tok::Ge, len = 2;
    else {
      switch (c) {
        case '+':
          k = Tok::Plus;
          break;
        case '-':
          k = Tok::Minus;
          break;
        case '*':
          k = Tok::Star;
          break;
        case '/':
          k = Tok::Slash;
          break;
        case '%':
          k = Tok::Percent;
          break;
        case '^':
          k = Tok::Caret;
          break;
        case '=':
          k = Tok::Eq;
          break;
        case '#':
          k = Tok::Ne;
          break;
        case '<':
          k = Tok::Lt;
          break;
        case '>':
          k = Tok::Gt;
          break;
        case '$':
          k = Tok::Dollar;
          break;
        case '!':
          k = Tok::Not;
          break;
        case '(':
          k = Tok::LParen;
          break;
        case ')':
          k = Tok::RParen;
          break;
        case '[':
          k = Tok::LBracket;
          break;
        case ']':
          k = Tok::RBracket;
          break;
        case '{':
          k = Tok::LBrace;
          break;
        case '}':
          k = Tok::RBrace;
          break;
        case ',':
          k = Tok::Comma;
          break;
        case '|':
          k = Tok::Pipe;
          break;
        case ':':
          k = Tok::Colon;
          break;
        case '@':
          k = Tok::At;
          break;
        case ';':
          k = Tok::Semicolon;
          break;
        default:
          syntax(s, start, "caracter neasteptat");
      }
    }
    push(k, start);
    i += len;
  }
  push(Tok::End, n);
  return out;
}

}  // namespace xb
