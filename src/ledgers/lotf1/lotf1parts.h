// What the keyed stock cards' files share: the row kinds and the division
// that gives 0 for a zero divisor.
#pragma once

namespace ledgers {

inline constexpr const char* kTipOpening = "B3+";
inline constexpr const char* kTipEntry = "C1+";
inline constexpr const char* kTipOutput = "C1-";
inline constexpr const char* kTipClosing = "D2 ";

// Z_DIV: a / b, 0 when b is 0.
double zDiv(double a, double b);

}  // namespace ledgers
