// The prices of an output line: the variant its template flags give, the
// prices an article and a lot bring, the values FACR_CALCUL derives, and the
// rule each price row runs when a value typed into it changed. Plain values,
// no tables: the form and the split feed them.
#pragma once

#include <string>
#include <vector>

namespace invoices {

// The line flags of the header's template (FAC_FL).
struct LineFlags {
  enum Kind { Vat, Discount, Currency, Accounting };
  std::string all;   // as given
  std::string rest;  // without a leading "r"
  char variant = ' ';
  Kind kind = Accounting;
  bool has(char c) const { return all.find(c) != std::string::npos; }
  bool initialEditable() const { return !all.empty() && all[0] == 'r'; }
  // The mark-up variant of the discount rows: the flags begin with "AV" (or the variant is "A").
  bool markupOverDelivery() const { return rest.rfind("AV", 0) == 0; }
};
LineFlags lineFlags(const std::string& fl);

// The prices and values of one line.
struct LinePrices {
  char lotType = 'C';    // the lot's TIP: "I", "C", "P", "S"
  bool retail = false;   // the lot's store type "MA"
  double rate = 0;       // the document's lei per currency unit
  double cant = 0, pucont = 0, puini = 0, puliv = 0, puvin = 0, pudol = 0;
  double tvan = 0, icm = 0, acc = 0;
  std::string tvapoz;
  double lpuini = 0, lpuliv = 0, lpuvin = 0;  // the lot's own prices
  double puadliv = 0, adliv = 0, advin = 0, puicm = 0, rabat = 0;
  double vliv = 0, vvin = 0, vrabat = 0, vdol = 0;
  // Production and service lots take the delivery price as their initial one.
  bool ownMade() const { return lotType == 'P' || lotType == 'S'; }
};

// The document the line belongs to.
struct LineDocument {
  std::string currency;  // trimmed, "" in lei
  double rate = 0;
  bool vat = false;      // FACTVA
  bool exempt = false;   // the VAT operation's lower-case class is one of "bdtifn"
};

// The article of the line as the catalogue gives it.
struct LineArticle {
  std::string currency;  // trimmed
  double pvinv = 0, pvin = 0;
  double vatRate = 0;     // of its VAT type in force at the document date
  std::string vatType;    // that type
  double acz = 0;         // excise of a VAT document
  double tax = 0, taxExcise = 0;  // ICM and ACC of a document without VAT
  double groupMarkupG = 0, groupMarkupD = 0;  // ADCG and ADCD of its group
};

// The lot chosen for the line.
struct LineLot {
  char type = 'C';
  std::string storeType;  // TIPGEST
  double pini = 0, pliv = 0, pvin = 0, pcont = 0;
};

// Which price row a value was typed into.
enum class LineField { ADLIV, PULIV, PUVIN, PUINI, RABAT, PUDOL, CANT };

// FACR_CALCUL: the derived values from the stored prices and the quantity.
void facrCalcul(LinePrices& p, const LineFlags& f);
// A changed quantity: the values and the discount.
void quantityChanged(LinePrices& p, const LineFlags& f);
// The rule of the variant's row for a value typed into it (already in p).
void priceTyped(LinePrices& p, const LineFlags& f, LineField field);
// A VAT type chosen in the "t" operation: its rate and whether the operation is exempt.
void vatTypeChosen(LinePrices& p, const std::string& type, double rate, bool exempt);

// The prices of a changed article; the lot's prices are left to the lot choice.
void articleAccepted(LinePrices& p, const LineFlags& f, const LineDocument& d, const LineArticle& a);
// The prices of the chosen lot; the quantity goes back to 0.
void lotChosen(LinePrices& p, const LineFlags& f, const LineDocument& d, const LineArticle& a, const LineLot& l,
               const std::string& typeInForce);

// The split of a quantity over lots in their order: what each takes, the
// remainder added to the last; *left is what was added (0 when it all fitted).
std::vector<double> splitOverLots(double quantity, const std::vector<double>& stocks, double* left);

// The lower-case class of a VAT operation exempts the line from VAT.
bool exemptClass(const std::string& lowerPart);

}  // namespace invoices
