// Number rounding and the fixed-width text of numbers, as STR() and the
// display of values produce them.
#pragma once

#include <string>

#include "xbase/settings.h"
#include "xbase/value.h"

namespace xb {

// Rounds half away from zero at dec decimals, robust to binary fractions
// (2.675 rounds to 2.68).
double roundHalfAway(double x, int dec);
// An amount in lei or currency, as ROUND(x, 2) gives it.
inline double round2(double x) { return roundHalfAway(x, 2); }
// Right-aligned in len characters with dec decimals; len '*' when it does not fit.
std::string formatNumber(double n, int len, int dec);
// The same into out, in place (no string moves on the way to a value).
void formatNumberTo(std::string& out, double n, int len, int dec);
// Total display length and decimals of a number value (width of its integer
// part plus point and decimals; default width for unknown).
void numberDisplay(const Value& v, const Settings& s, int& len, int& dec);
// STR() with no length: the number in its display width.
std::string numberText(const Value& v, const Settings& s);

}  // namespace xb
