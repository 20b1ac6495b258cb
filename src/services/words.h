// Numbers and amounts written in Romanian words, as invoices and receipts
// print them ("douamiicincisute", "Un leu 50 bani").
//
// Script routines: Z_NRLITERE, Z_MONLITERE, Z_LEILITERE.
#pragma once

#include <string>
#include <string_view>

#include "xbase/runtime.h"

namespace services {

// Gender of the units: ' ' (unu, doi), 'F' (una, doua), 'N' (unu, doua).
// digits: an optional '-' and decimal digits (leading zeros allowed). Words
// are joined without blanks; more than 12 digits give asterisks. A line
// width of 35 or more pads with '-' so that no group is split over lines.
// A negative number is written "minus " + the words of its magnitude.
std::string numberWords(std::string_view digits, int lineWidth = 0, char gender = ' ');

// The amount rounded to 2 decimals, in words, with the unit ("lei", or the
// currency code) and the cents ("00 bani"). First letter upper case.
std::string amountWords(double amount, std::string_view currency = "", int lineWidth = 0);

void registerWordTools(xb::Runtime& rt);

}  // namespace services
