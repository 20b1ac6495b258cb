// The goods catalogue: one row per article with its unit, group, taxes and
// prices. The catalogue window in its views, the article form with its
// price rules, the groups of equivalent articles, the price recalculations,
// the listings, the lookups and pick lists, and the package import and
// export of articles.
#pragma once

#include <string>

#include "frame/entity.h"

namespace goods {

using xb::Runtime;
using xb::Value;

// ---- prices (nommlib)
// The prices of the form: currency price, rate, lei price, sale price and
// the VAT rate; currency says whether a currency is set.
struct Prices {
  double pvinv = 0, curs = 0, pvin = 0, pvina = 0;
  double tva = 0;
  bool currency = false;
};
// The currency price or the rate was entered: the lei prices follow (with a currency).
void currencyPriceEntered(Prices& p);
// The lei price was entered: the rate it implies and the sale price.
void leiPriceEntered(Prices& p);
// The sale price was entered: the lei price without VAT and the rate.
void salePriceEntered(Prices& p);
// The VAT rate changed: the sale price follows the lei price.
void vatRateChanged(Prices& p);

// ---- the entity (nommrec)
// The description of the article in a view of the catalogue window (1 to 12).
const frame::Entity& nommEntity(Runtime& rt, int view = 0);
// The form laid out again for the open table's currency-price width (the
// views are first built before the table is open).
void fitNommForm(Runtime& rt);
// The view the catalogue window shows (1 when none runs).
int nommView(Runtime& rt);
// The check of a product code against its rubric: the message, or "" when it is one.
std::string productCodeProblem(Runtime& rt, const std::string& rubric, const std::string& code);
// NOMM_INIT / NOMM_READ / NOMM_WRITE on the buffer of the operation under way.
void nommInit(Runtime& rt, bool copy);
void nommRead(Runtime& rt);
void nommWrite(Runtime& rt);
// The view, edit, add and delete of the current article.
void nommViewOp(Runtime& rt);
bool nommEdit(Runtime& rt);
bool nommAdd(Runtime& rt, bool copy);
bool nommDelete(Runtime& rt);

// ---- equivalence groups (nommlib)
// The group width of COD_ECH.
inline constexpr int kGroupWidth = 5;
// The next group number, right-aligned; empty when the numbers are used up.
std::string nextGroupNumber(Runtime& rt);
// NOMM_WRECH: before the article of the buffer is written ("A", "E") or
// deleted ("D"), the groups it leaves and joins are rewritten. The caller
// holds the table's lock. A new number that does not fit is refused by the
// save before this runs. The articles rewritten get a new version.
void nommWrech(Runtime& rt, char op);

// ---- lookups and pick lists (nommfil)
// VF_NOMM: the article of the code (the table left on it), its name and version.
bool vfNomm(Runtime& rt, const std::string& code, std::string* name, int* version);
// The term pick list of a dictionary rubric, for a field of the article.
void nommDictList(Runtime& rt, const std::string& rubric);
// HLP_NOMM: price columns "l" (delivery) and "v" (sale) as the letters ask.
bool hlpNomm(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& priceLetters);
// HLP_NOMME: the articles of the current article's group.
bool hlpNommE(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode);
// OP_NOMM.
bool opNomm(Runtime& rt, const std::string& mode, const std::string& arg);

// ---- price recalculations (nommcalc)
// "Recalc.pret": selective over the window's rows, or every article and then the lots.
void nommRecalcSelective(Runtime& rt);
void nommRecalcAll(Runtime& rt);
// The first step of both on the rows the filter keeps: direction 'L' (currency
// to lei) or 'V' (lei to currency) at the rates of the day. Under the table's
// lock, each article rewritten with a new version. False when the lock failed.
bool recalcCatalogue(Runtime& rt, char direction, int64_t day, bool selected);
// The lots' prices from the catalogue (not for retail lots). False when a lock failed.
bool recalcLots(Runtime& rt);

// ---- listings (nommlst)
void nommList(Runtime& rt, int which);  // 1 catalogue, 2 lei prices, 3 currency prices

// ---- packages (nommimp)
bool nommExport(Runtime& rt, const std::string& code);
bool nommImport(Runtime& rt, const std::string& code);

void registerNomm(Runtime& rt);

}  // namespace goods
