// VAT types and their rates through time: the rate in force on a date
// walks a type's rows back through the predecessor links; the check of a
// type against a rate; the rate of a list that best explains a base and
// its VAT.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace goods {

using xb::Runtime;
using xb::Value;

// The start date in the keys of order 1: "aaaa.ll.zz" (blanks for an empty date).
inline constexpr const char* kIcmDateKey = "LEFT(DTOS(DATA),4)+\".\"+SUBSTR(DTOS(DATA),5,2)+\".\"+RIGHT(DTOS(DATA),2)";
std::string icmDateKey(int64_t julian);

struct RateInForce {
  std::string type;  // blank when none
  double rate = 0;
  bool found = false;
};
// GET_TVACT: the type and rate in force on the date for a type.
RateInForce rateInForce(Runtime& rt, int64_t date, const std::string& type);

// VAL_TVAC: a row whose type begins with the type (padded to 3) has exactly this rate.
bool typeHasRate(Runtime& rt, const std::string& type, double rate);

struct BestRate {
  double base = 0, vat = 0, rate = 0, difference = 0;
};
// CAUT_CTVA: one row per rate; only the first rate with the smallest
// difference keeps its base, VAT and difference.
std::vector<BestRate> bestRate(double base, double vat, const std::vector<double>& rates);

void registerIcmLib(Runtime& rt);

}  // namespace goods
