// The price rows of an output line and their recalculations, the prices an
// article and a lot bring, and the split of a quantity over lots.
#include <gtest/gtest.h>

#include "invoices/facr/facr_prices.h"

namespace invoicestest {

namespace {

using invoices::LineField;
using invoices::LinePrices;

// A line as the form holds it when a value has just been typed.
struct L {
  LinePrices p;
  L& cant(double v) { return p.cant = v, *this; }
  L& puini(double v) { return p.puini = v, *this; }
  L& puliv(double v) { return p.puliv = v, *this; }
  L& puvin(double v) { return p.puvin = v, *this; }
  L& pudol(double v) { return p.pudol = v, *this; }
  L& icm(double v) { return p.icm = v, *this; }
  L& adliv(double v) { return p.adliv = v, *this; }
  L& rabat(double v) { return p.rabat = v, *this; }
  L& vliv(double v) { return p.vliv = v, *this; }
  L& vvin(double v) { return p.vvin = v, *this; }
  L& rate(double v) { return p.rate = v, *this; }
  L& lot(char t) { return p.lotType = t, *this; }
};

struct Typed {
  const char* name;
  const char* flags;
  L before;
  LineField field;
  // What the rule must leave: delivery, sale, initial, currency price, VAT per unit, discount (-1: not
  // the row's concern), values.
  double puliv, puvin, puini, pudol, puicm, rabat, vliv, vvin;
};

TEST(FacrPrices, EachRowRecomputesTheLineAsItsVariantSays) {
  const Typed cases[] = {
      // VAT variant: a sale price of 119.00 at 19 % is 100.00 delivered and 19.00 VAT a unit.
      {"sale price with VAT", "lv", L().cant(2).puini(80).puvin(119).icm(19), LineField::PUVIN, 100, 119, 80, 0, 19, -1,
       200, 238},
      {"delivery price", "lv", L().cant(2).puini(80).puliv(100).icm(19), LineField::PULIV, 100, 119, 80, 0, 19, -1, 200,
       238},
      {"mark-up over the initial price", "alv", L().cant(1).puini(80).adliv(25).icm(19), LineField::ADLIV, 100, 119, 80,
       0, 19, -1, 100, 119},
      {"initial price under a mark-up", "alv", L().cant(1).puini(80).adliv(25).icm(19), LineField::PUINI, 100, 119, 80,
       0, 19, -1, 100, 119},
      // 9.99 at 19 % rounds its VAT per unit first.
      {"odd sale price", "v", L().cant(3).puvin(9.99).icm(19), LineField::PUVIN, 8.39, 9.99, 0, 0, 1.6, -1, 25.17,
       29.97},
      // Discount variants: delivery, discount and sale price follow each other.
      {"discount over the delivery price", "LRV", L().cant(1).puini(70).puliv(80).vliv(80).rabat(20), LineField::RABAT,
       80, 100, 70, 0, 0, 20, 80, 100},
      {"discount off the sale price", "VRL", L().cant(2).puini(70).puvin(100).vvin(200).rabat(10), LineField::RABAT, 90,
       100, 70, 0, 0, 10, 180, 200},
      {"mark-up over delivery", "AV", L().cant(1).puini(70).puliv(80).vliv(80).rabat(25), LineField::RABAT, 80, 100, 70,
       0, 0, 25, 80, 100},
      {"sale price alone", "V", L().cant(2).puini(40).puvin(50), LineField::PUVIN, 50, 50, 40, 0, 0, 0, 100, 100},
      {"sale price kept over a new delivery", "LRV", L().cant(1).puini(70).puliv(90).puvin(100).vvin(100),
       LineField::PULIV, 90, 100, 70, 0, 0, 10, 90, 100},
      {"sale price under group mark-ups", "LRVG", L().cant(2).puini(70).puvin(120).rabat(10), LineField::PUVIN, 108,
       120, 70, 0, 0, 10, 216, 240},
      // Without a quantity the unit price takes the discount instead of dividing by zero.
      {"sale price under group mark-ups, no quantity", "LRVG", L().puini(70).puvin(100).rabat(10), LineField::PUVIN,
       90, 100, 70, 0, 0, 10, 0, 0},
      {"own-made lot takes its delivery as initial", "L", L().cant(1).puini(70).puliv(85).lot('P'), LineField::PULIV,
       85, 85, 85, 0, 0, 0, 85, 85},
      // Currency variant: 10.0000 EUR at 4.95.
      {"currency price", "E", L().cant(2).puini(40).pudol(10).rate(4.95), LineField::PUDOL, 49.5, 49.5, 40, 10, 0, -1,
       99, 99},
      {"initial price of an own-made lot in currency", "E", L().cant(1).puini(99).rate(4.95).lot('S'),
       LineField::PUINI, 99, 99, 99, 20, 0, -1, 99, 99},
      // The accounting variant has no rule.
      {"accounting", "", L().cant(1).puini(10).puliv(12).puvin(12), LineField::PULIV, 12, 12, 10, 0, 0, 0, 0, 0},
  };
  for (const Typed& c : cases) {
    LinePrices p = c.before.p;
    invoices::priceTyped(p, invoices::lineFlags(c.flags), c.field);
    EXPECT_DOUBLE_EQ(p.puliv, c.puliv) << c.name;
    EXPECT_DOUBLE_EQ(p.puvin, c.puvin) << c.name;
    EXPECT_DOUBLE_EQ(p.puini, c.puini) << c.name;
    EXPECT_DOUBLE_EQ(p.pudol, c.pudol) << c.name;
    if (c.puicm || c.field == LineField::PUVIN) {
      EXPECT_DOUBLE_EQ(p.puicm, c.puicm) << c.name;
    }
    if (c.rabat >= 0) {
      EXPECT_DOUBLE_EQ(p.rabat, c.rabat) << c.name;
    }
    EXPECT_DOUBLE_EQ(p.vliv, c.vliv) << c.name;
    EXPECT_DOUBLE_EQ(p.vvin, c.vvin) << c.name;
  }
}

TEST(FacrPrices, TheFlagsGiveTheVariant) {
  using K = invoices::LineFlags::Kind;
  const std::pair<const char*, K> cases[] = {{"lvt", K::Vat}, {"rav", K::Vat}, {"LRV", K::Discount},
                                             {"rAV", K::Discount}, {"E", K::Currency}, {"", K::Accounting},
                                             {"S", K::Accounting}, {"r", K::Accounting}};
  for (auto& [flags, kind] : cases) EXPECT_EQ(invoices::lineFlags(flags).kind, kind) << flags;
  EXPECT_TRUE(invoices::lineFlags("rE").initialEditable());
  EXPECT_FALSE(invoices::lineFlags("Er").initialEditable());
}

// The discount of the values is over the delivery value only in the mark-up variant "AV".
TEST(FacrPrices, TheDiscountIsOverTheSaleOrTheDeliveryValue) {
  LinePrices p = L().cant(4).puliv(80).puvin(100).p;
  invoices::facrCalcul(p, invoices::lineFlags("LRV"));
  EXPECT_DOUBLE_EQ(p.vrabat, 80);
  EXPECT_DOUBLE_EQ(p.rabat, 20);
  invoices::facrCalcul(p, invoices::lineFlags("AV"));
  EXPECT_DOUBLE_EQ(p.rabat, 25);
  // A zero divisor gives 0.
  LinePrices zero = L().puliv(80).puvin(100).p;
  invoices::facrCalcul(zero, invoices::lineFlags("LRV"));
  EXPECT_DOUBLE_EQ(zero.rabat, 0);
  EXPECT_DOUBLE_EQ(zero.adliv, 0);
}

TEST(FacrPrices, AnArticleAndALotBringTheirPrices) {
  invoices::LineArticle a;
  a.currency = "EUR";
  a.pvinv = 20;
  a.pvin = 100;
  a.vatRate = 19;
  a.vatType = "19A   ";
  a.acz = 5;
  invoices::LineDocument lei;
  lei.vat = true;
  invoices::LineDocument eur = lei;
  eur.currency = "EUR";
  eur.rate = 4.95;

  LinePrices p;
  invoices::articleAccepted(p, invoices::lineFlags("lv"), lei, a);
  EXPECT_DOUBLE_EQ(p.puliv, 100);
  EXPECT_DOUBLE_EQ(p.puvin, 119);
  EXPECT_DOUBLE_EQ(p.icm, 19);
  EXPECT_EQ(p.tvapoz, "19A");
  EXPECT_DOUBLE_EQ(p.acc, 5);
  // In the article's currency the catalogue's currency price serves.
  invoices::articleAccepted(p, invoices::lineFlags("E"), eur, a);
  EXPECT_DOUBLE_EQ(p.pudol, 20);
  EXPECT_DOUBLE_EQ(p.puliv, 99);
  // An exempt operation carries no VAT.
  invoices::LineDocument exempt = lei;
  exempt.exempt = true;
  invoices::articleAccepted(p, invoices::lineFlags("lv"), exempt, a);
  EXPECT_DOUBLE_EQ(p.icm, 0);
  EXPECT_DOUBLE_EQ(p.puvin, 100);

  invoices::LineLot lot;
  lot.pini = 70;
  lot.pliv = 100;
  lot.pvin = 119;
  lot.pcont = 65;
  // A lot whose sale price agrees keeps it; the quantity goes back to 0.
  p.cant = 5;
  invoices::lotChosen(p, invoices::lineFlags("lv"), lei, a, lot, "19A   ");
  EXPECT_DOUBLE_EQ(p.puliv, 100);
  EXPECT_DOUBLE_EQ(p.puvin, 119);
  EXPECT_DOUBLE_EQ(p.puini, 70);
  EXPECT_DOUBLE_EQ(p.pucont, 65);
  EXPECT_DOUBLE_EQ(p.cant, 0);
  EXPECT_DOUBLE_EQ(p.acc, 0);  // excise only for production lots
  // A disagreeing sale price is recomputed from the delivery price.
  lot.pvin = 150;
  invoices::lotChosen(p, invoices::lineFlags("lv"), lei, a, lot, "19A");
  EXPECT_DOUBLE_EQ(p.puvin, 119);
  // The group's mark-up "G" over the initial price.
  a.groupMarkupG = 50;
  invoices::lotChosen(p, invoices::lineFlags("lvG"), lei, a, lot, "19A");
  EXPECT_DOUBLE_EQ(p.puliv, 105);
  EXPECT_DOUBLE_EQ(p.puvin, 124.95);
  // The accounting variant takes the accounting price.
  invoices::lotChosen(p, invoices::lineFlags(""), lei, a, lot, "19A");
  EXPECT_DOUBLE_EQ(p.puliv, 65);
  EXPECT_DOUBLE_EQ(p.puvin, 65);
  // Outside the VAT variant the sale price is the delivery price; production lots take it as initial.
  lot.type = 'P';
  invoices::lotChosen(p, invoices::lineFlags("LRV"), lei, a, lot, "19A");
  EXPECT_DOUBLE_EQ(p.puvin, p.puliv);
  EXPECT_DOUBLE_EQ(p.puini, p.puliv);
  EXPECT_DOUBLE_EQ(p.acc, 5);
}

TEST(FacrPrices, AQuantityIsSplitOverTheLotsInTheirOrder) {
  struct {
    double quantity;
    std::vector<double> stocks, parts;
    double left;
  } cases[] = {{10, {4, 3, 5}, {4, 3, 3}, 0},
               {10, {4, 4}, {4, 6}, 2},
               {7, {4, 3, 5}, {4, 3}, 0},
               {5.5, {2.25, 4}, {2.25, 3.25}, 0},
               {2, {}, {}, 2}};
  for (auto& c : cases) {
    double left = -1;
    EXPECT_EQ(invoices::splitOverLots(c.quantity, c.stocks, &left), c.parts) << c.quantity;
    EXPECT_DOUBLE_EQ(left, c.left) << c.quantity;
  }
}

}  // namespace

}  // namespace invoicestest
