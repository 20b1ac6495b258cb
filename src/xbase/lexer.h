// Tokens of the xBase expression language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xb {

enum class Tok {
  End,
  Number,
  String,
  Ident,      // plain name
  MacroName,  // a name holding "&": "&x", "&x.y", "fil_&x"
  MacroExpr,  // "&(" ... the expression follows as tokens, closed by ")"
  True,
  False,
  Nil,
  // operators and punctuation
  Plus,
  Minus,
  Star,
  Slash,
  Percent,
  Caret,
  Eq,
  EqEq,
  Ne,
  Lt,
  Le,
  Gt,
  Ge,
  Dollar,
  And,
  Or,
  Not,
  Assign,
  PlusAssign,
  MinusAssign,
  StarAssign,
  SlashAssign,
  PercentAssign,
  CaretAssign,
  Inc,
  Dec,
  LParen,
  RParen,
  LBracket,
  RBracket,
  LBrace,
  RBrace,
  Comma,
  Pipe,
  Arrow,
  Colon,
  At,
  HashArrow,
  Semicolon,
};

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier (upper case), string contents, macro text, number text
  double number = 0;
  int intDigits = 0;  // digits before the point of a number literal
  int decimals = 0;   // digits after it
  bool isInteger = true;
  size_t pos = 0;  // 0-based offset in the source
};

// Splits the text into tokens; throws XbError (EG_SYNTAX) on a bad character
// or an unterminated string.
std::vector<Token> tokenize(std::string_view text);

}  // namespace xb
