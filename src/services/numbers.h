// Rounding variants, safe division, spreading a total over weights, number
// texts with leading zeros and the Romanian number picture, and the stepping
// of document numbers.
//
// Script routines: Z_DIV, Z_REPARTN, DROUND, UROUND, TROUND, OROUND, STR0,
// Z_TRANSFORM, Z_INCNRDOC, Z_MAXNRDOC, Z_LEFTALPHA.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace services {

double roundTowardZero(double n, int dec);    // DROUND
double roundAwayFromZero(double n, int dec);  // UROUND
double roundAtLeastOne(double n);             // TROUND
double roundPositive(double n);               // OROUND

// a / b, 0 when the divisor is 0; with dec, the divisor is rounded first
// and the quotient rounded.
double safeDiv(double a, double b, std::optional<int> dec = std::nullopt);

// Each weight x factor rounded to dec; with a total, the rounding
// difference goes to the first part of largest magnitude.
std::vector<double> spread(std::optional<double> total, const std::vector<double>& weights, double factor, int dec);

// The number right-aligned in len with dec decimals, blanks as zeros (the
// sign, if any, first).
std::string zeroPadded(double n, int len = 15, int dec = 0);

// The last run of digits increased by one, width kept (all nines wrap to
// zeros); unchanged when there are no digits.
std::string nextDocNumber(std::string_view number);
// The last run of digits made all nines.
std::string maxDocNumber(std::string_view number);
// The leading ASCII letters.
std::string leadingLetters(std::string_view text);
// Z_TRANSFORM: TRANSFORM with a picture written with a decimal comma and a
// thousands dot.
std::string commaTransform(xb::Runtime& rt, const xb::Value& v, const std::string& pic);

void registerNumberTools(xb::Runtime& rt);

}  // namespace services
