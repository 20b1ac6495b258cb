// Exchange rates: lei for one unit of a currency from a date on, for
// operations and for month-end revaluation; the rate in force on a day, the
// rate implied by two amounts, and the rates window with its forms, pick
// list, listings and the bank web pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/entity.h"

namespace partners {

using xb::Runtime;
using xb::Value;

// The dictionary rubric of the currencies.
inline constexpr const char* kCurrencyRubric = "Moneda      ";

// DESCEND of the date's DTOS text: each byte b becomes 256 - b, so that on
// order 1 a currency's rows run from the latest date to the earliest.
std::string descendDate(int64_t day);
// The order 1 key: currency padded to 3, then the descending date.
std::string cschKey(const std::string& currency, int64_t day);

// VF_CSCHD / VF_CSCHREV: the rate in force on the day (0 when none) and the
// date of the row that gives it (0 when none). The table is left on that row.
double vfCschD(Runtime& rt, const std::string& currency, int64_t day, int64_t* rateDate);
double vfCschRev(Runtime& rt, const std::string& currency, int64_t day, int64_t* rateDate);
// CSCH_CALCUL: lei / currency to 6 decimals, 0 for no amount in currency.
double cschCalcul(double currency, double lei);

// The currency terms of the dictionary in its order, each cut to the term width.
std::vector<std::string> cschListMonede(Runtime& rt);
// The currency is a term of the dictionary; ord receives its order field.
bool currencyTerm(Runtime& rt, const std::string& code, std::string* ord);

// OP_CSCH: "A" add, "V" bank pages, "E" edit, "D" delete, "H" pick list, else the browse.
bool opCsch(Runtime& rt, const std::string& mode, const Value& arg);
// HLP_CSCH; without a start key, fromField opens it on the value of the
// form field or table cell it was called from.
bool hlpCsch(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const Value& currency, const Value& startKey, bool revaluation, bool fromField = true);
// The enter mode document forms give HLP_CSCH from their rate field: the
// chosen operation rate typed as 9 characters with 6 decimals, then Enter.
Value cschRateTyper(Runtime& rt);
// CSCH_GETBANCI: the pull-down commands of the bank pages; width of the longest name.
Value cschGetBanci(Runtime& rt, int* width);
// The pull-down of the bank pages, or the warning that none is configured.
void cschBankPages(Runtime& rt);

// Continuous add of operation rates, and of revaluation rates (CSCH_ADDREV).
void cschAdd(Runtime& rt, bool revaluation);
// Edit of the current row's operation or revaluation rate.
void cschEdit(Runtime& rt, bool revaluation);
void cschDelete(Runtime& rt);
void cschDeleteSelected(Runtime& rt);
// The two listings of the browse.
void cschList(Runtime& rt, bool revaluation);

const frame::Entity& cschEntity(Runtime& rt, bool revaluation = false);
// The operation form as the delete shows it: both rates, no advice line.
const frame::Entity& cschDeleteEntity(Runtime& rt);
// CSCH_ALL: the rates window over the tables open, in date order on the latest rate.
void cschAll(Runtime& rt);

void registerRates(Runtime& rt);

}  // namespace partners
