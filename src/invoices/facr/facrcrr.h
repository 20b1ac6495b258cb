// The lines of an imported output document drawn from the article's stock
// lots: the walk over the lots and the prices the package gives a line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "invoices/facr/facr_prices.h"
#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;

// A lot as the drawing sees it: its inputs and its outputs, those of the
// lines this import already drew from it included.
struct LotStock {
  double stock = 0, out = 0;
};
// One line of the draw: the lot (index into the lots) and its quantity.
struct LotDraw {
  size_t lot = 0;
  double quantity = 0;
};
// The draw of a quantity (negative: a return) over the lots in their order.
// A positive quantity takes the lots with stock in turn and over-draws the
// last of them (or, without stock, a lot with no input, an over-drawn or an
// exhausted one); a negative one goes back first to the over-drawn lots.
// Empty for a quantity 0 or no lots.
std::vector<LotDraw> drawFromLots(double quantity, const std::vector<LotStock>& lots);

// What the package record gives of a line's prices (0: not given).
struct GivenPrices {
  double delivery = 0, sale = 0, saleInCurrency = 0;
  std::string currency;  // of the document, trimmed
  double rate = 0;
  double lotCost = 0;  // the lot's accounting price
};
// The delivery, sale and currency prices of an imported line from the given
// ones and the line's VAT (p.icm), and its values.
void importedPrices(LinePrices& p, const LineFlags& f, const GivenPrices& g);

// FACR_CRRIND: the current package line written, as one or more lines of
// the current `fac` row drawn from lots; "" or the error text.
std::string facrCrrind(Runtime& rt);
// Forgets what the lines of the last import drew (a new import begins).
void resetLotDrawing(Runtime& rt);

}  // namespace invoices
