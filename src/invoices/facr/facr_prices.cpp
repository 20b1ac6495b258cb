// The price variants of an output line and their recalculations.
#include "invoices/facr/facr_prices.h"

#include <algorithm>

#include "xbase/numfmt.h"

namespace invoices {

namespace {

// Computes the unit prices, percentages and values of one output line, in place on a LinePrices.
// lineFlags turns the template's flags into a kind, and priceTyped uses it to send a typed value
// to vatRow, discountRow or currencyRow. articleAccepted and lotChosen set the unit prices first
// and end with facrCalcul, which derives the rest. Later steps read amounts that are already
// rounded, so the order of the assignments is part of the result.
double r2(double x) { return xb::roundHalfAway(x, 2); }
double r3(double x) { return xb::roundHalfAway(x, 3); }
// A percentage of b, 0 on a zero divisor.
double pct(double a, double b) { return b == 0 ? 0 : r2(a * 100 / b); }
// The currency price of a lei price, 0 without a rate.
double inCurrency(double lei, double rate, int decimals) {
  return rate == 0 ? 0 : xb::roundHalfAway(lei / rate, decimals);
}
double withVat(double liv, double icm) { return r2(liv + r2(liv * icm / 100)); }

// The initial price is the base of both percentages: puini 80, puliv 100 and puvin 119 give
// puadliv 20, adliv 25 and advin 48.75.
void markups(LinePrices& p) {
  p.puadliv = r2(p.puliv - p.puini);
  p.adliv = pct(p.puadliv, p.puini);
  p.advin = pct(p.puvin - p.puini, p.puini);
}
// Needs vvin and vliv up to date. With 120 and 100 the gap of 20 is 20% under the AV flags and
// 16.67% otherwise.
void discountOf(LinePrices& p, const LineFlags& f) {
  p.vrabat = r2(p.vvin - p.vliv);
  p.rabat = f.markupOverDelivery() ? pct(p.vrabat, p.vliv) : pct(p.vrabat, p.vvin);
}
void ownInitial(LinePrices& p) {
  if (p.ownMade()) p.puini = p.puliv;
}

// Cases that break share the tail, which climbs from delivery price to sale price. PUVIN works
// downwards and returns, because the tail could alter the typed price: 0.03 at 19% gives puliv
// 0.03, and climbing again would make it 0.04.
void vatRow(LinePrices& p, const LineFlags& f, LineField field) {
  switch (field) {
    case LineField::ADLIV:
      p.puadliv = r2(p.puini * p.adliv / 100);
      p.puliv = r2(p.puini + p.puadliv);
      break;
    case LineField::PULIV:
      p.puadliv = r2(p.puliv - p.puini);
      p.adliv = pct(p.puadliv, p.puini);
      break;
    case LineField::PUVIN:
      p.vvin = r2(p.cant * p.puvin);
      p.puicm = r2(p.puvin * p.icm / (100 + p.icm));
      p.puliv = r2(p.puvin - p.puicm);
      p.vliv = r2(p.cant * p.puliv);
      p.puadliv = r2(p.puliv - p.puini);
      p.adliv = pct(p.puadliv, p.puini);
      p.advin = pct(p.puvin - p.puini, p.puini);
      return;
    case LineField::PUINI:
      // Without a or A only the mark-ups are restated. With one of them adliv holds and the prices
      // move: puini 50 at adliv 20 gives puliv 60.
      if (!f.has('a') && !f.has('A')) {
        markups(p);
        return;
      }
      p.puadliv = r2(p.puini * p.adliv / 100);
      // Both terms carry 2 decimals already.
      p.puliv = xb::roundHalfAway(p.puini + p.puadliv, 5);
      break;
    default: return;
  }
  p.vliv = r2(p.cant * p.puliv);
  p.puicm = r2(p.puliv * p.icm / 100);
  p.puvin = r2(p.puliv + p.puicm);
  p.vvin = r2(p.cant * p.puvin);
  p.advin = pct(p.puvin - p.puini, p.puini);
}

void discountRow(LinePrices& p, const LineFlags& f, LineField field) {
  switch (field) {
    case LineField::PUINI: markups(p); return;
    case LineField::PULIV:
      ownInitial(p);
      p.vliv = r2(p.cant * p.puliv);
      if (!f.has('V')) {
        p.puvin = p.puliv;
        p.vvin = r2(p.cant * p.puvin);
      }
      markups(p);
      p.vrabat = r2(p.vvin - p.vliv);
      p.rabat = pct(p.vrabat, p.vvin);
      return;
    case LineField::RABAT:
      // A typed 10 turns a delivery price of 100 into a sale price of 110 (A), a sale price of 100
      // into a delivery price of 90 (V), or a delivery price of 90 into a sale price of 100 (L).
      if (f.markupOverDelivery() || f.variant == 'A') {
        p.puvin = r2(p.puliv + p.puliv * p.rabat / 100);
        p.vvin = r2(p.cant * p.puvin);
      } else if (f.variant == 'V') {
        p.puliv = r2(p.puvin * (100 - p.rabat) / 100);
        ownInitial(p);
        p.vliv = r2(p.cant * p.puliv);
      } else if (f.variant == 'L') {
        p.puvin = p.rabat == 100 ? 0 : r2(100 * p.puliv / (100 - p.rabat));
        p.vvin = r2(p.cant * p.puvin);
      }
      p.vrabat = r2(p.vvin - p.vliv);
      markups(p);
      return;
    case LineField::PUVIN:
      p.vvin = r2(p.cant * p.puvin);
      if (!f.has('L') && !f.markupOverDelivery()) {
        p.puliv = p.puvin;
        ownInitial(p);
        p.vliv = r2(p.cant * p.puliv);
      }
      // Here the percentage holds and the delivery price gives way: cant 3, puvin 10 and rabat 10
      // give vvin 30, vrabat 3, vliv 27 and puliv 9.
      if ((f.has('G') || f.has('D')) && f.all.find("LRV") != std::string::npos) {
        p.vrabat = r2(p.vvin * p.rabat / 100);
        p.vliv = r2(p.vvin - p.vrabat);
        // Without a quantity the unit price takes the same discount.
        p.puliv = p.cant == 0 ? r2(p.puvin * (100 - p.rabat) / 100) : r2(p.vliv / p.cant);
        ownInitial(p);
      } else {
        discountOf(p, f);
      }
      markups(p);
      return;
    default: return;
  }
}

void currencyRow(LinePrices& p, LineField field) {
  if (field == LineField::PUDOL) {
    p.vdol = r2(p.cant * p.pudol);
    p.puliv = r2(p.pudol * p.rate);
    ownInitial(p);
  } else if (field == LineField::PUINI) {
    if (p.ownMade()) p.puliv = p.puini;
    p.pudol = inCurrency(p.puliv, p.rate, 4);
    p.vdol = r2(p.cant * p.pudol);
  } else {
    return;
  }
  p.vliv = r2(p.cant * p.puliv);
  p.puadliv = r2(p.puliv - p.puini);
  p.adliv = pct(p.puadliv, p.puini);
  p.puvin = p.puliv;
  p.vvin = r2(p.cant * p.puvin);
}

}  // namespace

// Trailing blanks go first, then a leading r, and the next letter picks the kind: "rLRV" gives
// variant L and Discount. Case counts, since v is a VAT variant and V a discount one. Empty or
// unknown flags mean Accounting.
LineFlags lineFlags(const std::string& fl) {
  LineFlags f;
  f.all = fl;
  while (!f.all.empty() && f.all.back() == ' ') f.all.pop_back();
  f.rest = f.initialEditable() ? f.all.substr(1) : f.all;
  f.variant = f.rest.empty() ? ' ' : f.rest[0];
  f.kind = std::string("altv").find(f.variant) != std::string::npos && f.variant != ' ' ? LineFlags::Vat
           : std::string("LRAV").find(f.variant) != std::string::npos && f.variant != ' ' ? LineFlags::Discount
           : f.variant == 'E' ? LineFlags::Currency
                              : LineFlags::Accounting;
  return f;
}

bool exemptClass(const std::string& lowerPart) {
  for (char c : lowerPart)
    if (std::string("bdtifn").find(c) != std::string::npos) return true;
  return false;
}

void facrCalcul(LinePrices& p, const LineFlags& f) {
  markups(p);
  p.vliv = r2(p.cant * p.puliv);
  p.puicm = r2(p.puvin - p.puliv);
  p.vvin = r2(p.cant * p.puvin);
  discountOf(p, f);
  p.vdol = r2(p.cant * p.pudol);
}

void quantityChanged(LinePrices& p, const LineFlags& f) {
  p.vliv = r2(p.cant * p.puliv);
  p.vvin = r2(p.cant * p.puvin);
  p.vdol = r2(p.cant * p.pudol);
  discountOf(p, f);
}

// The quantity follows one rule in every kind, so it is handled before the switch. Accounting
// ignores the other rows.
void priceTyped(LinePrices& p, const LineFlags& f, LineField field) {
  if (field == LineField::CANT) return quantityChanged(p, f);
  switch (f.kind) {
    case LineFlags::Vat: vatRow(p, f, field); break;
    case LineFlags::Discount: discountRow(p, f, field); break;
    case LineFlags::Currency: currencyRow(p, field); break;
    case LineFlags::Accounting: break;
  }
}

// An exempt line keeps the rate in tvan but calculates with icm 0. The delivery price stands and
// the sale price moves.
void vatTypeChosen(LinePrices& p, const std::string& type, double rate, bool exempt) {
  p.tvapoz = type.substr(0, std::min<size_t>(3, type.size()));
  p.tvan = rate;
  p.icm = exempt ? 0 : rate;
  p.puicm = r2(p.puliv * p.icm / 100);
  p.puvin = r2(p.puliv + p.puicm);
  p.vvin = r2(p.cant * p.puvin);
  p.advin = pct(p.puvin - p.puini, p.puini);
}

void articleAccepted(LinePrices& p, const LineFlags& f, const LineDocument& d, const LineArticle& a) {
  // Lei documents and lei articles both have no currency: the lei price serves.
  if (!d.currency.empty() && d.currency == a.currency) {
    p.pudol = a.pvinv;
    p.puliv = r2(a.pvinv * d.rate);
  } else {
    p.puliv = a.pvin;
    p.pudol = inCurrency(p.puliv, d.rate, 3);
  }
  if (d.vat) {
    p.tvan = a.vatRate;
    p.icm = d.exempt ? 0 : p.tvan;
    p.tvapoz = a.vatType.substr(0, std::min<size_t>(3, a.vatType.size()));
    p.acc = a.acz;
  } else {
    p.tvan = p.icm = a.tax;
    p.tvapoz.clear();
    p.acc = a.taxExcise;
  }
  p.puini = 0;
  p.puvin = f.kind == LineFlags::Vat || f.kind == LineFlags::Currency ? withVat(p.puliv, p.icm) : p.puliv;
  facrCalcul(p, f);
}

void lotChosen(LinePrices& p, const LineFlags& f, const LineDocument& d, const LineArticle& a, const LineLot& l,
               const std::string& typeInForce) {
  p.lotType = l.type;
  p.retail = l.storeType.rfind("MA", 0) == 0;
  p.rate = d.rate;
  // The rates first: the lot's sale price follows them.
  if (d.vat) {
    p.tvan = a.vatRate;
    p.icm = d.exempt ? 0 : p.tvan;
    p.tvapoz = typeInForce.substr(0, std::min<size_t>(3, typeInForce.size()));
    p.acc = l.type == 'P' ? a.acz : 0;
  } else {
    p.tvan = p.icm = a.tax;
    p.acc = (l.type == 'I' || l.type == 'P' || l.type == 'S') ? a.taxExcise : 0;
    p.tvapoz.clear();
  }
  p.lpuini = l.pini;
  // The article's currency price serves only while the lot's delivery price equals the article's
  // lei price. Retail lots and lots priced differently keep their own prices.
  if (!p.retail && !d.currency.empty() && d.currency == a.currency && l.pliv == a.pvin) {
    p.pudol = a.pvinv;
    p.lpuliv = r2(a.pvinv * d.rate);
    p.lpuvin = p.lpuliv + r2(p.lpuliv * p.icm / 100);
  } else {
    p.lpuliv = l.pliv;
    p.lpuvin = l.pvin;
    p.pudol = inCurrency(l.pliv, d.rate, 3);
  }
  p.pucont = l.pcont;
  p.puini = p.lpuini;
  if (f.kind == LineFlags::Accounting) {
    p.puliv = p.puvin = p.pucont;
  } else {
    p.puliv = p.lpuliv;
    p.puvin = p.lpuvin;
    // Each mark-up starts again from the lot's initial price, so they do not add up: pini 100 with
    // G at 10 and D at 20 ends at 120, D being last.
    for (auto [letter, markup] : {std::pair{'G', a.groupMarkupG}, std::pair{'D', a.groupMarkupD}}) {
      if (!f.has(letter) || markup == 0) continue;
      p.puliv = r2(l.pini + l.pini * markup / 100);
      p.puvin = p.puliv + r2(p.puliv * p.icm / 100);
      p.puicm = r2(p.puvin - p.puliv);
      p.pudol = inCurrency(p.puliv, d.rate, 3);
    }
  }
  ownInitial(p);
  if (d.vat) {
    if (d.exempt) {
      p.puvin = p.puliv;
    } else if (!(p.puvin == withVat(p.puliv, p.icm) || r2(p.puvin / (100 + p.icm) * 100) == p.puliv)) {
      p.puvin = withVat(p.puliv, p.icm);
    }
  }
  if (f.kind != LineFlags::Vat) {
    p.puvin = p.puliv;
    p.puicm = 0;
  }
  p.cant = 0;
  facrCalcul(p, f);
}

// Entry i belongs to lot i, and the list stops once the quantity is covered: 5 over stocks 4, 3, 2
// gives 4, 1. A quantity of 10 gives 4, 3, 3 with left 1. Without lots the list is empty and left
// is the whole quantity.
std::vector<double> splitOverLots(double quantity, const std::vector<double>& stocks, double* left) {
  std::vector<double> out;
  double rest = r3(quantity);
  for (double s : stocks) {
    if (rest <= 0) break;
    const double q = std::min(s, rest);
    out.push_back(q);
    rest = r3(rest - q);
  }
  if (left) *left = out.empty() ? rest : std::max(rest, 0.0);
  if (rest > 0 && !out.empty()) out.back() = r3(out.back() + rest);
  return out;
}

}  // namespace invoices
