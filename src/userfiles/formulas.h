// Formula texts of the user files: field codes in a text, their
// translation before compiling (fields of the same file become buffer
// variables, fields of other user files keyed look-ups), renames and the
// compiled blocks of the validation formulas.
#pragma once

#include <functional>
#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

using Translation = std::function<std::string(const std::string& identifier)>;

// Identifier characters of field codes (upper case only).
bool isFirstChar(char c);
bool isFollowingChar(char c);

// CMPS_EXPR: every identifier of 2 to 6 characters that begins with the
// code of a slot is replaced by the translation's result; text inside
// quotes is copied as it is.
std::string cmpsExpr(Runtime& rt, const std::string& text, const Translation& translate);
// CVIMPI: an identifier of another user file becomes its keyed look-up.
std::string cvImpI(Runtime& rt, const std::string& identifier);
// SAL_TRSFALIAS: another file's key in the selected file's buffer variables.
std::string salTrsfAlias(const std::string& key, const std::string& other, const std::string& self);
// CMPS_EXPR with CVIMPI, the translation every formula gets.
std::string translateFormula(Runtime& rt, const std::string& text);
// The index-key translation: identifiers of the file get their "S".
std::string storedNames(Runtime& rt, const std::string& text);
// SAL_F2EXPR: the reverse of storedNames for the file of code.
std::string salF2Expr(const std::string& code, const std::string& text);

// CMPS_FLDINCL / CMPS_TRAN: whole-identifier occurrences of a code.
bool cmpsFldIncl(const std::string& text, const std::string& code);
std::string cmpsTran(const std::string& text, const std::string& oldCode, const std::string& newCode);
// CMPS_EXPRC: the stored name of old replaced by that of new.
std::string cmpsExprC(const std::string& text, const std::string& oldCode, const std::string& newCode);
// CMPS_ID: the first field code of a user file in a text, "" when none.
std::string cmpsId(Runtime& rt, const std::string& text);
// CMPS_ISIKEY: an index key of the selected file names the stored field.
bool cmpsIsIKey(Runtime& rt, const std::string& storedName);

// BLDFVAL: a validation formula with its leading or trailing operator;
// the block is NIL (and the operator "") when the text has neither.
struct ValidationFormula {
  Value block;
  std::string op;
};
ValidationFormula bldFVal(Runtime& rt, const std::string& text);
// The translated text compiled into a block, NIL for an empty text.
Value compileFormula(Runtime& rt, const std::string& text);

// IMPI: a field of another user file, read from its record of the key.
Value impI(Runtime& rt, const std::string& code, const std::string& keyExpr, const std::string& storedName);

void registerFormulas(Runtime& rt);

}  // namespace userfiles
