// VAT-operation codes: a short code whose digits, upper-case letters,
// lower-case letters and other characters each name a term of the
// dictionary rubric of the document kind ("I" receipts, "E" output
// documents); the check of a code, its parts, and the allowed codes of the
// document being edited.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace goods {

using xb::Runtime;
using xb::Value;

// The term itself among the rubric's (the dictionary's check matches a
// prefix); name receives its name. The dictionary is left on it.
bool termOf(Runtime& rt, const std::string& rubric, const std::string& term, std::string* name);

// The class of a character: '1' digits, 'A' upper-case, 'a' lower-case letters, '*' the rest.
char optvaClass(char c);
// GET_OPTVA: the characters of the code of that class, in their order (trailing blanks ignored).
std::string optvaPart(char cls, const std::string& code);
// PUT_OPTVA: the code with its part of the character's class made that character.
std::string optvaPut(char c, const std::string& code);

struct OptvaCheck {
  bool valid = false;
  std::string text;  // the names of the parts, or the reason of the refusal
};
// VAL_OPTVA.
OptvaCheck optvaCheck(Runtime& rt, const std::string& kind, const std::string& code);
// The allowed codes of the document of that kind (XF_LOPTVA, XR_LOPTVA).
std::vector<std::string> allowedOptva(Runtime& rt, const std::string& kind);
// READ_1OPTVA: the first allowed code that passes the check, padded to 5.
std::string firstOptva(Runtime& rt, const std::string& kind);
// HLP_OPTVA: the valid allowed codes in a pull-down, the choice typed with Enter.
bool pickOptva(Runtime& rt, const std::string& kind, const std::string& current);

void registerOptva(Runtime& rt);

}  // namespace goods
