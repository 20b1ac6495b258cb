// Text encodings of field values and of index keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dbf {

// Writes v right-aligned in width characters with the given decimals, rounding half away from
// zero as xBase does. When it does not fit, fills with '*' and returns false.
bool formatNumber(double v, int width, int decimals, char* out);
std::string formatNumber(double v, int width, int decimals);

// Reads a numeric field's text (blanks around, optional sign); blank or unreadable text is 0.
double parseNumber(std::string_view text);

// True for the logical field bytes that mean true.
inline bool logicalTrue(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// Checks "YYYYMMDD" with a real calendar date.
bool validDate(std::string_view yyyymmdd);

// Index key values as stored in NTX files.
// Number: STR(v, size, decimals) with leading blanks as '0'; a negative number has its '-' as
// '0' and each digit d as the byte 0x2C - d, so that byte order is numeric order.
std::string numericKey(double v, int size, int decimals);
// Inverse of numericKey, for reporting the current key of a numeric order.
double numericKeyValue(std::string_view key);
// A date key is DTOS: "YYYYMMDD", or 8 blanks for an empty date.
std::string dateKey(std::string_view yyyymmdd);
inline std::string logicalKey(bool v) { return v ? "T" : "F"; }
// Pads with blanks or cuts a character key to the key size.
std::string charKey(std::string_view s, size_t size);

}  // namespace dbf
