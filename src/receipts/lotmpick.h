// The lot pick lists an output line chooses its lot through: the lots of
// one article with their availability mark (HLP_LOTMF, its help
// X_HLOTDISP), and the stocks of an article and its equivalents (HLP_LOTME).
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The lot a list was left on.
struct LotChoice {
  std::string location, receipt, article;
};

// The availability expression of the lot list (XF_FILTLOT2), set to the
// default when the memvar is absent or holds no expression.
inline constexpr const char* kDefaultAvailability = "lotm->STOCI=0.OR.lotm->STOCI-lotm->IESIRI>0";
std::string availabilityExpression(Runtime& rt);

// HLP_LOTMF: the lots of the article (a full code: that article only; else
// those beginning so), sale prices when the price kind holds "v". The
// choice comes back in chosen; with typing, the location (full code) or the
// article code and Enter are typed ahead.
bool hlpLotmf(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& article,
              const std::string& priceKind, LotChoice* chosen, bool typing = true);
// X_HLOTDISP: the help of the availability mark.
void xHlotDisp(Runtime& rt);

// HLP_LOTME: the stocks of the article and of the catalogue articles that
// share its equivalence code, by location, largest stocks first. at: the
// location + article to open on (or the article alone). fromLine: called
// from an output line's article field, which takes location and receipt
// back and the article code with Enter; elsewhere the code alone, Enter
// after it with withEnter.
bool hlpLotme(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const std::string& article,
              const std::string& at, bool fromLine, bool withEnter, LotChoice* chosen);

void registerLotPicks(Runtime& rt);

}  // namespace receipts
