// The price build-up of a lot: the four layouts driven value by value, as
// the form types them, with the prices of a worked import, a domestic
// purchase, a production and a service lot.
#include <gtest/gtest.h>

#include "receipts/lotm_prices.h"

namespace {

using receipts::LotPrices;
using receipts::PriceNode;
using N = PriceNode;

struct Step {
  N node;
  double value;
};
struct Expect {
  N node;
  double value;
};
struct Case {
  const char* name;
  char type;
  double rate, vat, excise;
  std::vector<Step> typed;
  std::vector<Expect> expected;
  double pini;
};

LotPrices run(const Case& c) {
  LotPrices p;
  p.type = c.type;
  p.rate = c.rate;
  p.vatRate = c.vat;
  p.exciseRate = c.excise;
  p.quantity = 10;
  p.expenses = true;
  for (const Step& s : c.typed) receipts::typePrice(p, s.node, s.value);
  return p;
}

TEST(LotPrices, BuildUps) {
  const Case cases[] = {
      {"import",
       'I',
       4.95,
       19,
       0,
       {{N::PACHDOL, 10}, {N::INVAMA_PCT, 100}, {N::VAMA_PCT, 10}, {N::MARKUP_PCT, 20}},
       {{N::PACH, 49.50},
        {N::PINVAMA, 49.50},
        {N::PVAMA, 4.95},
        {N::PINR, 54.45},
        {N::MARKUP, 10.89},
        {N::PLIV, 65.34},
        {N::VTVA, 12.41},
        {N::PVIN, 77.75},
        {N::VALDOL, 100},
        {N::VALLEI, 495}},
       54.45},
      // the sale price typed back as it is keeps its VAT
      {"import, sale price kept",
       'I',
       4.95,
       19,
       0,
       {{N::PACHDOL, 10}, {N::INVAMA_PCT, 100}, {N::VAMA_PCT, 10}, {N::MARKUP_PCT, 20}, {N::PVIN, 77.75}},
       {{N::VTVA, 12.41}, {N::PLIV, 65.34}, {N::MARKUP, 10.89}},
       54.45},
      {"import, sale price changed",
       'I',
       4.95,
       19,
       0,
       {{N::PACHDOL, 10}, {N::INVAMA_PCT, 100}, {N::VAMA_PCT, 10}, {N::MARKUP_PCT, 20}, {N::PVIN, 80}},
       {{N::VTVA, 12.77}, {N::PLIV, 67.23}, {N::MARKUP, 12.78}, {N::PINR, 54.45}},
       54.45},
      // excise on customs value + duty, non-deductible VAT on all three, then a lei price typed
      {"import, excise and taxes, lei price typed",
       'I',
       5,
       19,
       0,
       {{N::PACHDOL, 20}, {N::INVAMA_PCT, 50}, {N::VAMA_PCT, 10}, {N::ACCR_PCT, 10}, {N::TAXE_PCT, 10},
        {N::PACH, 110}},
       {{N::PACHDOL, 22}, {N::PINVAMA, 55}, {N::PVAMA, 5.5}, {N::PACCR, 6.05}, {N::PTAXE, 6.66},
        {N::PINR, 128.21}, {N::VALDOL, 220}},
       128.21},
      {"domestic with expenses",
       'C',
       0,
       19,
       0,
       {{N::PACH, 100}, {N::CHELT_PCT, 5}, {N::MARKUP_PCT, 30}},
       {{N::PCHELT, 5}, {N::VCHELT, 50}, {N::PINR, 105}, {N::MARKUP, 31.5}, {N::PLIV, 136.5}, {N::PVIN, 162.44},
        {N::VALLEI, 1000}},
       105},
      // typing the expenses gives back their percentage
      {"domestic, expenses typed",
       'C',
       0,
       9,
       0,
       {{N::PACH, 80}, {N::PCHELT, 4}, {N::PLIV, 100}},
       {{N::CHELT_PCT, 5}, {N::PINR, 84}, {N::MARKUP, 16}, {N::VTVA, 9}, {N::PVIN, 109}},
       84},
      {"production",
       'P',
       0,
       19,
       10,
       {{N::PACH, 80}, {N::PCHELT, 20}, {N::MARKUP_PCT, 25}},
       {{N::PINR, 100}, {N::MARKUP, 25}, {N::PLIV, 125}, {N::PACC, 11.36}, {N::PVIN, 148.75}},
       125},
      // a delivery price typed gives the margin and its percentage back
      {"production, delivery price typed",
       'P',
       0,
       19,
       10,
       {{N::PACH, 80}, {N::PCHELT, 20}, {N::PLIV, 112.4}},
       {{N::MARKUP, 12.4}, {N::MARKUP_PCT, 12}, {N::PACC, 10.22}},
       112.4},
      {"service",
       'S',
       0,
       19,
       10,
       {{N::PACH, 200}, {N::MARKUP_PCT, 10}},
       {{N::PINR, 200}, {N::MARKUP, 20}, {N::PLIV, 220}, {N::PACC, 0}, {N::PVIN, 261.8}},
       220},
  };
  for (const Case& c : cases) {
    LotPrices p = run(c);
    for (const Expect& e : c.expected)
      EXPECT_DOUBLE_EQ(p[e.node], e.value) << c.name << ": node " << int(e.node);
    EXPECT_DOUBLE_EQ(p.pini, c.pini) << c.name;
  }
}

// A node reached twice in one change is refreshed once, and the typed node
// is never refreshed back by its own dependants.
TEST(LotPrices, NetworkRefreshesOnceAndKeepsTheTypedValue) {
  LotPrices p;
  p.type = 'I';
  p.rate = 4.95;
  p.vatRate = 19;
  p.quantity = 3;
  receipts::typePrice(p, N::PACHDOL, 10.0001);
  // PACH is rounded to lei, but the typed currency price stays as typed
  EXPECT_DOUBLE_EQ(p[N::PACH], 49.5);
  EXPECT_DOUBLE_EQ(p[N::PACHDOL], 10.0001);
  // every node a node may refresh is a real dependant, never itself
  for (int n = 0; n < receipts::kPriceNodes; ++n)
    for (N d : receipts::possibleDependents(N(n))) EXPECT_NE(int(d), n);
}

TEST(LotPrices, AgreementAndTheMarkOfReadPrices) {
  struct {
    double pliv, pvin;
    bool agree;
  } cases[] = {{100, 119, true}, {100, 118, false}, {65.34, 77.75, true}, {67.23, 80, true}, {0, 0, true}};
  for (auto c : cases) {
    EXPECT_EQ(receipts::pricesAgree(c.pliv, c.pvin, 19), c.agree) << c.pliv << " " << c.pvin;
    LotPrices p;
    p.type = 'C';
    p.vatRate = 19;
    p[N::PLIV] = c.pliv;
    p[N::PVIN] = c.pvin;
    receipts::derivePrices(p);
    EXPECT_EQ(p.disagree, !c.agree);
  }
  // a typed sale price clears the mark
  LotPrices p;
  p.type = 'C';
  p.vatRate = 19;
  p[N::PLIV] = 100;
  p[N::PVIN] = 118;
  receipts::derivePrices(p);
  receipts::typePrice(p, N::PVIN, 119);
  EXPECT_FALSE(p.disagree);
  EXPECT_DOUBLE_EQ(p[N::PLIV], 100);
}

TEST(LotPrices, ReadingDerivesThePercentages) {
  LotPrices p;
  p.type = 'I';
  p.vatRate = 19;
  p.quantity = 2;
  p[N::PACH] = 49.5;
  p[N::PINVAMA] = 49.5;
  p[N::PVAMA] = 4.95;
  p[N::PINR] = 54.45;
  p.pini = 54.45;
  p[N::PLIV] = 65.34;
  p[N::PVIN] = 77.75;
  receipts::derivePrices(p);
  EXPECT_DOUBLE_EQ(p[N::INVAMA_PCT], 100);
  EXPECT_DOUBLE_EQ(p[N::VAMA_PCT], 10);
  EXPECT_DOUBLE_EQ(p[N::MARKUP], 10.89);
  EXPECT_NEAR(p[N::MARKUP_PCT], 20, 1e-9);
  EXPECT_DOUBLE_EQ(p[N::VTVA], 12.41);
  EXPECT_DOUBLE_EQ(p[N::VALLEI], 99);
  EXPECT_FALSE(p.disagree);
}

}  // namespace
