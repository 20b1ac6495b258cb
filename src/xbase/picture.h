// The xBase picture language: a function part ("@" and letters, up to the
// first blank) and a template. TRANSFORM formats values with it; the input
// fields of the console reuse the per-position rules to edit a buffer.
//
// Functions: B left-justify numbers, C " CR" after positive numbers, X " DB"
// after negative ones (no minus sign then), ( negatives in parentheses (leading
// blanks inside), ) the same with the blanks outside, Z zero as blanks, L or 0
// leading zeros, E European (decimal comma, thousands point, dd/mm/yy dates),
// D dates in the SET DATE format, R template literals inserted into strings
// (without R they overwrite), ! upper case, S<n> visible width, A letters only
// and K clear on first key (editing only).
// Template: 9 # digits (with a sign for numbers), A letters, N letters and
// digits, X anything, ! upper-cased, L logical T/F, Y logical Y/N, $ and *
// digit positions that fill leading blanks with themselves, . the decimal
// point, , a thousands mark shown only after a digit; any other character is
// a literal.
#pragma once

#include <string>
#include <string_view>

#include "xbase/settings.h"
#include "xbase/value.h"

namespace xb {

struct Picture {
  std::string functions;  // upper-cased function letters, without "@" and the S width
  std::string tmpl;       // the template (empty when the picture has none)
  int scroll = 0;         // @S<n>: the visible width, 0 when not given
  bool has(char f) const { return functions.find(f) != std::string::npos; }
};

Picture parsePicture(std::string_view picture);

// TRANSFORM(): the value as text; NIL gives "", arrays and other objects "".
std::string formatPicture(const Value& v, const Picture& p, const Settings& s);
std::string transform(const Value& v, std::string_view picture, const Settings& s);

// ---- editing support for input fields

// The template a field edits for a value: the picture's own, or the one the
// value implies (strings: one X per character; numbers: 9s and the point from
// the display width and decimals; dates: 9s in the date format; logicals: L).
std::string editTemplate(const Picture& p, const Value& v, const Settings& s);

// The buffer a field shows and edits: the value formatted with the edit
// template and the picture's functions, without the @S cut and without the
// display-only number functions (B, C, X, parentheses), so that every
// character stays on its template position.
std::string editBuffer(const Picture& p, const Value& v, const Settings& s);

// Template characters that take a typed character for a value of type t.
bool isTemplateSymbol(char c, Type t);
// Position pos of the template takes typed characters (literals do not).
bool isEditable(const std::string& tmpl, size_t pos, Type t);
// The character stored when c is typed at pos, or 0 when the position refuses
// it: 9 takes digits (and signs for numbers), ! upper-cases, L takes T/F/Y/N
// and stores T or F, @! upper-cases every position, @A allows letters only.
char acceptChar(const Picture& p, const std::string& tmpl, size_t pos, Type t, char c);
// The position of the decimal point in a numeric template, npos when none.
size_t decimalPosition(const std::string& tmpl);

// The value an edited buffer holds: numbers read from their digits, sign and
// decimal mark; dates through CTOD; logicals true for T or Y; strings as shown,
// without the literals that @R inserted.
Value bufferValue(const Picture& p, const std::string& tmpl, const std::string& buffer, Type t, const Settings& s);

}  // namespace xb
