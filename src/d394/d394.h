// The D394 declaration's partner classification: a partner's class, person
// kind, fiscal code and place at a date; the document kinds active for a
// class; the declaration's codes of a VAT operation; invoice numbers split
// into series and number. Documents call these from C++; the declaration
// scripts call them by name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/runtime.h"

namespace d394 {

using xb::Runtime;
using xb::Value;

// What the classification hands back; each starts as shown and keeps that
// value where the rules set nothing.
struct PartnerClass {
  std::string name;
  std::string klass = " ";            // "1" to "4"
  std::string vatOnCollection = " ";  // "D" when the partner applies it
  std::string subType = " ";          // "J" legal, "F" natural person
  std::string fiscalCode;
  std::string prefix = "  ", digits = " ";
  std::string country = "  ", countryName;
  std::string county = "  ", countyCode2 = "  ", countyName;
  std::string locality, address;
  std::string error;  // empty when classified
  // Arguments 4 to 18 of the routine, in order.
  std::vector<std::string*> results() {
    return {&name,    &klass,       &vatOnCollection, &subType,    &fiscalCode, &prefix,   &digits,  &country,
            &countryName, &county, &countyCode2,     &countyName, &locality,   &address,  &error};
  }
};

// TIP_PART394 (): the partners the installation's command "TXP394"
// classifies itself; false when there is no such command or it answered
// wrongly (shown).
bool tipPart394Init(Runtime& rt);
// TIP_PART394 (reference, number, date, ...): number is NIL or a number.
// False with out.error set when the partner cannot be classified.
bool tipPart394(Runtime& rt, const std::string& reference, const Value& number, int64_t date, PartnerClass& out);

// D394T_VDOCA: a document kind active for the class and sub-type.
bool d394tVDocA(Runtime& rt, const std::string& klass, const std::string& subType, const std::string& kind);

struct DocKind {
  std::string kind, description1, description2, sortKey;
};
// D394T_HDOCA: the active kinds, one per letter, by sort key; nullopt: any.
std::vector<DocKind> d394tHDocA(Runtime& rt, const std::optional<std::string>& klass = std::nullopt,
                                const std::optional<std::string>& subType = std::nullopt);

// The declaration's four codes of a VAT operation.
struct D394Codes {
  std::string c1 = " ", c3 = "    ", c4 = " ", c5 = " ";
  std::string message;
};
// D394T_OPA (purchases) and D394T_OPL (sales).
bool d394tOpA(Runtime& rt, const std::string& operation, const std::string& c2, const std::string& c3,
              const std::string& c4, const std::string& kind, D394Codes& out);
bool d394tOpL(Runtime& rt, const std::string& operation, const std::string& c2, const std::string& c3,
              const std::string& c4, const std::string& kind, D394Codes& out);

// Z_TRSFNRFAC: the invoice number rewritten by the formulas of its number range.
bool zTrsfNrFac(Runtime& rt, const std::string& journal, int64_t date, const std::string& nrRs,
                const std::string& nrFac, std::string& series, std::string& number, std::string& message);
// Z_SPLITNRFAC: series and number by the series models.
bool zSplitNrFac(Runtime& rt, const std::string& series, const std::string& number, std::string& outSeries,
                 std::string& outNumber);
// BLD_ASERIIMODEL: the series models {{key, pattern}, ...}, the last "~~~".
Value bldASeriiModel(Runtime& rt);
// Z_CMPCHEI: "~" in the pattern matches any character.
bool zCmpChei(std::string_view value, std::string_view pattern);

// Every routine under the name scripts call it by.
void registerD394(Runtime& rt);

}  // namespace d394
