// The lots browse of all receipts (entry lots and stock lots), its
// selective recalculations and the look-ups its columns and listings share.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// A lot's receipt as the browse shows it; found false (blanks) when missing.
struct LotReceipt {
  bool found = false;
  std::string state, journal, docType, supplierType, supplier, order, locality;
  int64_t date = 0;
};
// The receipt of that number (the last one asked is kept until forgotten); its
// supplier's locality is left empty there, read by lotReceiptLocality when asked.
const LotReceipt& lotReceipt(Runtime& rt, const std::string& number);
std::string lotReceiptLocality(Runtime& rt, const std::string& number);
// The article's catalogue name, "???" when it is missing; its unit in *unit.
std::string lotArticleName(Runtime& rt, const std::string& code, std::string* unit = nullptr);
// After a change of receipts or articles the look-ups read again.
void forgetLotLookups(Runtime& rt);

// LOTM_ALL: the browse of the kind in X_INTSTOC ("I" entry lots, "S" stock lots).
bool lotmAll(Runtime& rt, const std::string& mode);

// The three price algorithms of the selective recalculation on one lot.
struct RecalcLot {
  double pliv = 0, pvin = 0;
};
struct RecalcLine {
  bool changed = false;
  bool saleLine = false;  // the line shows the sale prices (" PuVan: ")
  double before = 0, after = 0;
};
// algorithm 1, 2 or 3; rate the article's VAT rate; catalogue prices (0: none).
RecalcLine recalcLotPrices(int algorithm, double rate, double catalogueDelivery, double catalogueSale, RecalcLot& lot);

// LOTM_CONT and LOTM_MODPVIN over the lots of the browse in X_WFILE (choice 0 asks).
bool lotmCont(Runtime& rt, bool ask = true);
bool lotmModPvin(Runtime& rt, int choice = 0);

// The listings over the browse's lots.
bool lotmPrint(Runtime& rt);
bool lotmIntr(Runtime& rt);
bool lotmPrCat(Runtime& rt);
bool lotmPrStoc(Runtime& rt);
bool lotm1PrvStoc(Runtime& rt);
bool lotm2PrvStoc(Runtime& rt);
bool lotmRepo(Runtime& rt);

// A column's value list: a pull-down of the items; the chosen one's first
// codeWidth characters typed into the column's filter.
void valueList(Runtime& rt, const std::vector<std::string>& items, size_t codeWidth);

void registerLotBrowse(Runtime& rt);
void registerLotListings(Runtime& rt);

}  // namespace receipts
