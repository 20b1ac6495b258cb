// The formulas of the lot's price build-up and the edges of its network.
#include "receipts/lotm_prices.h"

#include <set>

#include "services/numbers.h"
#include "xbase/numfmt.h"

namespace receipts {

namespace {

using N = PriceNode;

// Keeps the prices of a lot consistent as a network of nodes, where changing one recomputes those
// that depend on it. derivePrices fills in percentages, markup and totals from the stored prices.
// typePrice then takes a typed value and follows priceDependents, calling recomputePrice on each
// node reached. Both depend on the cause, the node the change came from, because the sale prices
// and markup can be worked out in either direction. The edges and the formulas must therefore be
// changed together.
double r2(double x) { return xb::roundHalfAway(x, 2); }
double zdiv(double a, double b) { return services::safeDiv(a, b); }
double zdiv(double a, double b, int dec) { return services::safeDiv(a, b, dec); }

bool imported(const LotPrices& p) { return p.type == 'I'; }
bool bought(const LotPrices& p) { return p.type == 'I' || p.type == 'C'; }

// Goes depth first, and each node is recomputed at most once per typed value. That ends the loops
// of the network, but it also means a node's inputs must be reached before the node itself.
void refresh(LotPrices& p, N n, N cause, std::set<N>& seen) {
  for (N d : priceDependents(p, n, cause)) {
    if (!seen.insert(d).second) continue;
    recomputePrice(p, d, n);
    refresh(p, d, n, seen);
  }
}

}  // namespace

// Either direction of rounding is enough. At 19%, 10.03 gives 11.94 and not 11.93, yet 11.93 less
// its VAT of 1.90 gives 10.03, so the pair agrees. The comparison is exact, so both prices must
// already have two decimals.
bool pricesAgree(double pliv, double pvin, double rate) {
  return pvin == r2(pliv * (100 + rate) / 100) || pliv == r2(pvin - r2(pvin * rate / (100 + rate)));
}

void recomputePrice(LotPrices& p, N n, N cause) {
  switch (n) {
    case N::PACHDOL:
      p[n] = p.rate == 0 ? 0 : xb::roundHalfAway(p[N::PACH] / p.rate, p.currencyDecimals);
      break;
    case N::PACH:
      p[n] = r2(p[N::PACHDOL] * p.rate);
      break;
    case N::VALDOL:
      p[n] = r2(p[N::PACHDOL] * p.quantity);
      break;
    case N::VALLEI:
      p[n] = r2(p[N::PACH] * p.quantity);
      break;
    case N::INVAMA_PCT:
      // With either price at zero the percentage is left as it was.
      if (p[N::PINVAMA] != 0 && p[N::PACH] != 0) p[n] = zdiv(p[N::PINVAMA] * 100, p[N::PACH], 2);
      break;
    case N::PINVAMA:
      p[n] = r2(p[N::INVAMA_PCT] * p[N::PACH] / 100);
      break;
    case N::PVAMA:
      p[n] = r2(p[N::PINVAMA] * p[N::VAMA_PCT] / 100);
      break;
    case N::PACCR:
      p[n] = r2(p[N::ACCR_PCT] * (p[N::PINVAMA] + p[N::PVAMA]) / 100);
      break;
    case N::PTAXE:
      p[n] = r2(p[N::TAXE_PCT] * (p[N::PINVAMA] + p[N::PVAMA] + p[N::PACCR]) / 100);
      break;
    case N::CHELT_PCT:
      p[n] = zdiv(p[N::PCHELT] * 100, p[N::PACH]);
      break;
    case N::PCHELT:
      p[n] = r2(p[N::PACH] * p[N::CHELT_PCT] / 100);
      break;
    case N::VCHELT:
      p[n] = r2(p[N::PCHELT] * p.quantity);
      break;
    case N::PINR:
      switch (p.type) {
        case 'I':
          p[n] = r2(p[N::PACH] + p[N::PVAMA] + p[N::PACCR] + p[N::PTAXE] + p[N::PCHELT]);
          break;
        case 'C':
          p[n] = r2(p[N::PACH] + p[N::PTAXE] + p[N::PCHELT]);
          break;
        case 'P':
          p[n] = r2(p[N::PACH] + p[N::PCHELT]);
          break;
        default:
          p[n] = p[N::PACH];
      }
      if (bought(p)) p.pini = p[n];
      break;
    case N::MARKUP_PCT:
      p[n] = bought(p) ? zdiv(p[N::MARKUP] * 100, p.pini) : zdiv(p[N::MARKUP] * 100, p[N::PINR], 0);
      p.disagree = false;
      break;
    case N::MARKUP: {
      const double base = bought(p) ? p.pini : p[N::PINR];
      // Coming from the sale price, the markup is what remains over the base: 100 - 80 = 20.
      // Otherwise the percentage is kept: 25% of 80 gives 20.
      p[n] = cause == N::PLIV ? r2(p[N::PLIV] - base) : r2(base * p[N::MARKUP_PCT] / 100);
      break;
    }
    case N::PLIV:
      if (cause == N::VTVA)
        p[n] = r2(p[N::PVIN] - p[N::VTVA]);
      else
        p[n] = r2((bought(p) ? p.pini : p[N::PINR]) + p[N::MARKUP]);
      if (!bought(p)) p.pini = p[n];
      p.disagree = false;
      break;
    case N::VTVA:
      // A sale price that agrees keeps its VAT: the difference of the two
      // prices, which is also right for a lot read with prices that disagreed.
      if (p[N::PVIN] == r2(p[N::PLIV] * (100 + p.vatRate) / 100)) {
        p[n] = r2(p[N::PVIN] - p[N::PLIV]);
        break;
      }
      // VAT is added to a price without it, 19% of 100 being 19, or taken out of a price that
      // includes it: 238 * 19 / 119 = 38, which leaves 200 for PLIV.
      p[n] = cause == N::PLIV ? r2(p[N::PLIV] * p.vatRate / 100) : r2(p[N::PVIN] * p.vatRate / (100 + p.vatRate));
      break;
    case N::PVIN:
      p[n] = r2(p[N::PLIV] + p[N::VTVA]);
      p.disagree = false;
      break;
    case N::PACC:
      // The excise is contained in PLIV: at 10%, a price of 110 holds 10.
      p[n] = p.type == 'P' ? r2(p[N::PLIV] * p.exciseRate / (100 + p.exciseRate)) : 0;
      break;
    default:
      break;
  }
}

// The order of each list matters, since refresh visits a node once: PCHELT stands before PINR,
// which adds it in.
std::vector<N> priceDependents(const LotPrices& p, N n, N cause) {
  const bool typed = cause == kTyped;
  switch (n) {
    case N::PACHDOL:
      return {N::PACH, N::VALDOL};
    case N::PACH: {
      std::vector<N> d;
      if (typed && imported(p)) d.push_back(N::PACHDOL);
      if (imported(p)) d.push_back(N::PINVAMA);
      if (p.type == 'C' && p.expenses) d.push_back(N::PCHELT);
      d.push_back(N::PINR);
      if (imported(p)) d.push_back(N::VALDOL);
      d.push_back(N::VALLEI);
      return d;
    }
    case N::INVAMA_PCT:
      return {N::PINVAMA};
    case N::PINVAMA:
      if (typed) return {N::INVAMA_PCT, N::PVAMA, N::PACCR, N::PTAXE, N::PINR};
      return {N::PVAMA, N::PACCR, N::PTAXE, N::PINR};
    case N::VAMA_PCT:
      return {N::PVAMA};
    case N::PVAMA:
      return {N::PACCR, N::PTAXE, N::PINR};
    case N::ACCR_PCT:
      return {N::PACCR};
    case N::PACCR:
      return {N::PTAXE, N::PINR};
    case N::TAXE_PCT:
      return {N::PTAXE};
    case N::PTAXE:
      return {N::PINR};
    case N::CHELT_PCT:
      return {N::PCHELT};
    case N::PCHELT:
      if (typed && p.type == 'C') return {N::CHELT_PCT, N::PINR, N::VCHELT};
      return {N::PINR, N::VCHELT};
    case N::PINR:
      return {N::MARKUP};
    case N::MARKUP_PCT:
      // A percentage that was itself computed stops here, so its rounding does not flow back into
      // the markup.
      return typed ? std::vector<N>{N::MARKUP} : std::vector<N>{};
    case N::MARKUP:
      return cause == N::PLIV ? std::vector<N>{N::MARKUP_PCT} : std::vector<N>{N::PLIV};
    case N::PLIV:
      // The change moves on, away from where it came: from the markup towards VAT, from VAT
      // towards the markup, and both ways when PLIV is typed.
      if (cause == N::MARKUP) return {N::VTVA, N::PACC};
      if (cause == N::VTVA) return {N::MARKUP, N::PACC};
      return {N::MARKUP, N::VTVA, N::PACC};
    case N::VTVA:
      return cause == N::PLIV ? std::vector<N>{N::PVIN} : std::vector<N>{N::PLIV};
    case N::PVIN:
      return {N::VTVA};
    default:
      return {};
  }
}

// Joins the edges over the four types and every cause, with expenses on so that the PCHELT edge is
// included. The result has no duplicates and is in node order.
std::vector<N> possibleDependents(N n) {
  std::set<N> all;
  for (char type : {'I', 'C', 'P', 'S'}) {
    LotPrices p;
    p.type = type;
    p.expenses = true;
    for (int c = 0; c <= kPriceNodes; ++c)
      for (N d : priceDependents(p, n, N(c))) all.insert(d);
  }
  return {all.begin(), all.end()};
}

// The typed node is marked as seen from the start, so the chain cannot overwrite the user's value.
// A typed PVIN runs through VTVA, PLIV and MARKUP to MARKUP_PCT.
void typePrice(LotPrices& p, N n, double value) {
  p[n] = value;
  if (n == N::PLIV && !bought(p)) p.pini = value;
  if (n == N::MARKUP_PCT || n == N::PLIV || n == N::PVIN) p.disagree = false;
  std::set<N> seen{n};
  refresh(p, n, kTyped, seen);
}

void derivePrices(LotPrices& p) {
  // Cleared first, because the branches below fill just the ones their type uses.
  for (N n : {N::INVAMA_PCT, N::VAMA_PCT, N::ACCR_PCT, N::TAXE_PCT, N::CHELT_PCT, N::PACC}) p[n] = 0;
  switch (p.type) {
    case 'I':
      p[N::INVAMA_PCT] = zdiv(p[N::PINVAMA] * 100, p[N::PACH], 2);
      p[N::VAMA_PCT] = zdiv(p[N::PVAMA] * 100, p[N::PINVAMA], 2);
      p[N::ACCR_PCT] = zdiv(p[N::PACCR] * 100, p[N::PINVAMA] + p[N::PVAMA], 2);
      p[N::TAXE_PCT] = zdiv(p[N::PTAXE] * 100, p[N::PINVAMA] + p[N::PVAMA] + p[N::PACCR], 2);
      p[N::MARKUP] = r2(p[N::PLIV] - p.pini);
      break;
    case 'C':
      p[N::PACHDOL] = 0;
      p[N::TAXE_PCT] = zdiv(p[N::PTAXE] * 100, p[N::PACH], 2);
      p[N::CHELT_PCT] = zdiv(p[N::PCHELT] * 100, p[N::PACH]);
      p[N::MARKUP] = r2(p[N::PLIV] - p.pini);
      break;
    default:
      p[N::PACHDOL] = 0;
      p[N::MARKUP] = r2(p[N::PLIV] - p[N::PINR]);
      if (p.type == 'P') p[N::PACC] = r2(p[N::PLIV] * p.exciseRate / (100 + p.exciseRate));
  }
  p[N::MARKUP_PCT] = bought(p) ? zdiv(p[N::MARKUP] * 100, p.pini) : zdiv(p[N::MARKUP] * 100, p[N::PINR], 0);
  p[N::VALDOL] = r2(p[N::PACHDOL] * p.quantity);
  p[N::VALLEI] = r2(p[N::PACH] * p.quantity);
  p[N::VCHELT] = r2(p[N::PCHELT] * p.quantity);
  // VAT is the difference of the stored prices, so a pair that does not agree is kept as read and
  // flagged in disagree.
  p[N::VTVA] = r2(p[N::PVIN] - p[N::PLIV]);
  p.disagree = !pricesAgree(p[N::PLIV], p[N::PVIN], p.vatRate);
}

// Nodes without a field of their own, such as percentages and totals, give an empty name.
const char* priceField(N n) {
  switch (n) {
    case N::PACHDOL: return "PACHDOL";
    case N::PACH: return "PACH";
    case N::PINVAMA: return "PINVAMA";
    case N::PVAMA: return "PVAMA";
    case N::PACCR: return "PACCR";
    case N::PTAXE: return "PTAXE";
    case N::PCHELT: return "PCHELT";
    case N::PINR: return "PINR";
    case N::PLIV: return "PLIV";
    case N::PVIN: return "PVIN";
    default: return "";
  }
}

}  // namespace receipts
