// Account functions: the accounts that the goods of one stock location and
// one goods group use, with the kind of goods, found from the most specific
// group of the location down to its default row.
#pragma once

#include <array>
#include <string>

#include "xbase/runtime.h"

namespace scripts {

using xb::Runtime;
using xb::Value;

// The answer of a look-up: the kind, then the four financial and the four
// management accounts, in the order of the table's fields.
struct AccountSet {
  static constexpr std::array<const char*, 9> kFields{"TIP",  "CONT",  "CONTD", "CONTV", "CONTC",
                                                      "GESI", "GESID", "GESE",  "GESED"};
  std::array<std::string, 9> values{"??",          "???????????", "???????????", "???????????", "???????????",
                                    "???????????", "???????????", "???????????", "???????????"};
};

// CNTS_GETCONT: every row of the location (first 4 characters) whose group is
// blank or a prefix of the group asked replaces the answer, in key order, so
// the longest matching group wins. False (and question marks) when none does.
bool cntsGetCont(Runtime& rt, const std::string& location, const std::string& group, AccountSet* out);
// VF_CNTS: location + group on order 1 (scanned without an order); the version found.
bool vfCnts(Runtime& rt, const std::string& key, int* version);

void registerAccountFunctions(Runtime& rt);

}  // namespace scripts
