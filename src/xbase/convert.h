// The C++ forms of the built-ins that the layers above call directly.
#pragma once

#include <string>
#include <string_view>

#include "xbase/runtime.h"

namespace xb {

// TRANSFORM(v, picture); a value that is not NIL, number, text, date or
// logical is an argument error (the error block may give the text).
std::string transformText(Runtime& rt, const Value& v, std::string_view picture);
// STR(v, len, dec); a value that is not a number is an argument error.
std::string strOf(Runtime& rt, const Value& v, int len, int dec);
// STR(v): the number's own display width and decimals.
std::string strOf(Runtime& rt, const Value& v);
// DTOC(v); a value that is not a date is an argument error.
std::string dtocText(Runtime& rt, const Value& v);
// PADC(s, width): centred, cut to the width when longer.
std::string padCentre(std::string_view s, size_t width, char fill = ' ');

}  // namespace xb
