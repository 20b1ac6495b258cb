// Stock lots shared by the subsystem's screens and runs: the record check
// VF_LOTM, the stock account of a new lot, the lot of an imported receipt
// line and the values over lots that scripts ask for.
#pragma once

#include <string>

#include "receipts/lotm_prices.h"
#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// VF_LOTM: order 1 with the key or a prefix of it; the version found. Not
// found: the previous record and order come back (unless soft seek is on).
bool vfLotm(Runtime& rt, const std::string& key, std::string* name = nullptr, int* version = nullptr);

// GETTIPCONT: the article type and stock account of a location and group.
// False with the refusal text when the look-up fails or, except for
// services, gives no account.
struct StockAccount {
  std::string type, account;
};
bool getTipCont(Runtime& rt, const std::string& location, const std::string& group, char lotType, StockAccount* out,
                std::string* refusal);
std::string noStockAccountText(const std::string& location, const std::string& group);

// The fill-in of an imported line's prices (purchase, delivery, sale) at
// the VAT rate; PINR and PINI as the form would give them.
struct ImportedPrices {
  double pach = 0, pliv = 0, pvin = 0, pinr = 0, pini = 0;
};
ImportedPrices fillImportedPrices(char lotType, double pach, double pliv, double pvin, double rate);
// LOTM_CRRIND: the lot of the current imported receipt line; "" or the error text.
std::string lotmCrrind(Runtime& rt);

// LOTM_PRET: a value over the lots of validated receipts whose location +
// article begin with the key (order 2).
Value lotmPret(Runtime& rt, const Value& key, const Value& condition, const Value& mode, const Value& expression);

// The VAT rate of a lot's article: for retail lots ("MA") the rate of its
// VAT type in force at the receipt date. The article is the current nomm record.
double lotVatRate(Runtime& rt, const std::string& tipGest, int64_t receiptDate);

}  // namespace receipts
