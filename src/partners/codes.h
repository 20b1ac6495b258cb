// Checks of Romanian identification codes: the fiscal code, the personal
// numeric code, the bank account number and the trade-register number.
// Each answers the reason of a failure ("" when valid) and never shows it:
// the caller does.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "xbase/runtime.h"

namespace partners {

using xb::Runtime;
using xb::Value;

struct CifCheck {
  std::string prefix, digits, message;
  bool valid() const { return message.empty(); }
};

// Z_VALCIF: a fiscal code of 2 to 10 digits with its control digit, or "0".
CifCheck valCif(const std::string& code);

// Z_VALCNP: sex "M"/"F" or "" (not checked), birth date as a day number (0
// not checked), county code "" (not checked).
std::string valCnp(const std::string& code, const std::string& sex, int64_t birth, const std::string& county,
                   int epoch = 1950);

// Z_VERIFIBAN: a Romanian account number of 24 characters (blanks ignored).
std::string verifIban(const std::string& account);

// EXT_CRC: letter, county digits, "/", register number, "/", year.
struct CrcCheck {
  std::string county;  // letter and county digits, "" on failure
  int number = 0, year = 0;
  std::string message;
};
CrcCheck extCrc(const std::string& text);

// A locality as the fiscal-code check needs it: its country code.
struct LocalityCountry {
  std::string country;
};
// Z_VALCIFCIF with the locality looked up by the caller (nullopt: unknown).
CifCheck valCifFor(const std::string& code, const std::string& locality,
                   const std::function<std::optional<LocalityCountry>(const std::string&)>& lookup);

// A code argument as text: text as it is, a number in decimal without
// leading blanks; anything else ends the program with message.
std::string codeArgument(Runtime& rt, const Value& v, const std::string& message);

void registerCodes(Runtime& rt);

}  // namespace partners
