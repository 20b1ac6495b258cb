// The price build-up of a stock lot: every price of the lot form as a node
// of a dependency network. A typed value refreshes its dependants, each
// recomputed by its formula and refreshing its own in turn, depth first;
// a node already refreshed in the same change is not refreshed again, so
// formulas that feed each other (a price and its percentage) cannot loop.
// Some formulas and some dependants depend on which node caused the refresh
// (a mark-up follows the registration price one way, the delivery price the
// other). The lot form runs the same network through the form reader.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace receipts {

enum class PriceNode : int {
  PACHDOL,     // purchase price in the currency
  PACH,        // purchase (cost) price in lei
  VALDOL,      // purchase value in the currency
  VALLEI,      // purchase value in lei
  INVAMA_PCT,  // customs value, % of PACH
  PINVAMA,
  VAMA_PCT,  // duty, % of the customs value
  PVAMA,
  ACCR_PCT,  // excise, % of customs value + duty
  PACCR,
  TAXE_PCT,  // non-deductible VAT, % of what comes before
  PTAXE,
  CHELT_PCT,  // expenses, % of PACH (domestic lots)
  PCHELT,
  VCHELT,      // expenses value
  PINR,        // registration price (and the base PINI of "I"/"C")
  MARKUP_PCT,  // mark-up (margin) %
  MARKUP,
  PLIV,  // delivery price (and PINI of "P"/"S")
  VTVA,  // VAT per unit
  PVIN,  // sale price
  PACC,  // excise included in a production price
  Count
};
inline constexpr int kPriceNodes = int(PriceNode::Count);

// The lot's prices and what the formulas read besides.
struct LotPrices {
  char type = 'C';        // "I", "C", "P", "S"
  double rate = 0;        // lei per currency unit
  double vatRate = 0;     // the article's VAT rate
  double exciseRate = 0;  // the article's excise % (production lots)
  double quantity = 0;    // STOCI
  int currencyDecimals = 4;
  bool expenses = false;  // template flag "H": domestic expenses are computed from their %
  double pini = 0;
  bool disagree = false;  // the "!!!" mark of the form
  std::array<double, kPriceNodes> v{};

  double& operator[](PriceNode n) { return v[size_t(n)]; }
  double operator[](PriceNode n) const { return v[size_t(n)]; }
};

// The node a value was typed into, as the cause of its dependants' refresh.
inline constexpr PriceNode kTyped = PriceNode::Count;

// Recomputes one node by its formula, given the node that refreshed it.
void recomputePrice(LotPrices& p, PriceNode n, PriceNode cause);
// The nodes a node refreshes after it changed (cause: what refreshed it, kTyped when typed).
std::vector<PriceNode> priceDependents(const LotPrices& p, PriceNode n, PriceNode cause);
// Every node a node may ever refresh, whatever the cause (the form's dependants lists).
std::vector<PriceNode> possibleDependents(PriceNode n);
// A value typed into a node: set, then its dependants refreshed through the network.
void typePrice(LotPrices& p, PriceNode n, double value);

// The sale price agrees with the delivery price at the rate (either rule).
bool pricesAgree(double pliv, double pvin, double rate);
// The derived values of a lot read from its record (percentages, mark-up,
// VAT per unit, the disagreement mark) from the stored prices.
void derivePrices(LotPrices& p);

// The stored fields of a node ("" for the form's own values).
const char* priceField(PriceNode n);

}  // namespace receipts
