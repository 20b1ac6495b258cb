// Routines the document screens (receipts, invoices, payments, ledgers)
// share: due dates, the options of the unpaid and overdue lists with their
// ageing buckets, cost-centre captions and the fiscal-receipt type, the
// cash/card/voucher split of a payment, the payment-reference check,
// duplicate supplier documents, an XML reader and small script helpers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace shell::docs {

using xb::Runtime;
using xb::Value;

// ---- due dates
// The due date shown first: the reference plus the constant of the kind
// ("F" invoices: SCADENTA-C, else SCADENTA-F), 0 days without it.
int64_t defaultDueDate(Runtime& rt, const std::string& kind, int64_t reference);
// The calculator window; the accepted due date (0 on Esc), typed into the calling field.
int64_t calcScadenta(Runtime& rt, const std::string& kind, int64_t reference, int64_t due, int row, int col);

// ---- unpaid and overdue lists
// The last validated payment ("R") or receipt ("F") in inc, or the last
// receipt (tran) or invoice (fac) when later; 0 when none.
int64_t lastDocumentDate(Runtime& rt, const std::string& kind);
// The list type's check: the refusal text, "" when it is right.
std::string tiplError(const std::string& kind, const std::string& type, int64_t date, int64_t last);
bool getDataTipl(Runtime& rt, const std::string& kind, const std::string& title, int64_t& date, std::string& type);

// One ageing bucket: {bucket value, lower bound, upper bound, amount, currency amount}.
namespace ab {
inline constexpr size_t Bucket = 1, Lower = 2, Upper = 3, Amount = 4, Currency = 5;
}
// The buckets of an interval function, bucket 0 left out, by bucket value.
Value funiCitInt(Runtime& rt, const std::string& code);
// Adds the amounts, rounded to 2 decimals, to the bucket the function gives for x.
void putXInt(Runtime& rt, const Value& function, const Value& rows, const Value& x, double amount, double currency);
// nLen - nDec - 1 nines, ".", nDec nines.
std::string bldPict(int length, int decimals);

// ---- settings
std::string getCentru(Runtime& rt, const std::string& key, bool reload);
std::string getBonf(Runtime& rt, bool reload);
Value centHlpKey(Runtime& rt, const Value& code, const Value& value, const std::string& mode);

// ---- payments
struct PaymentSplit {
  double total = 0, cash = 0, card = 0, voucher = 0, rest = 0;
};
// The amounts shown first: cash fills what card and voucher leave.
PaymentSplit initialSplit(double total, double card, double voucher, const Value& cash);
// The change to give back: what was paid beyond the total, else 0.
double changeOf(const PaymentSplit& s);
// The split window: false on Esc (all amounts then 0).
bool docTipInc(Runtime& rt, const std::string& title, PaymentSplit& split);
// The destination of a document's print: "IMPRIMANTA", "ECRAN", or "" on Esc.
std::string docPrintW(Runtime& rt);

// ---- payment references
bool estEnRevid(const std::string& text);
// A 23-digit reference: its period ("l..l aaaa"), the check digits it
// should end in (when the digits can be summed) and the refusal text.
// Check digits typed as "00" are answered with the right ones.
bool verifNrEvid(const std::string& reference, std::string& period, std::string& check, std::string& message);

// ---- supplier documents
// The receipt numbers of the other validated receipts of the supplier with
// this document number (and date, when given).
std::vector<std::string> getTranDoc(Runtime& rt, const std::string& kind, const std::string& number, const Value& date,
                                    const std::string& supplier);

// ---- XML
Value xml2Hash(Runtime& rt, const std::string& file, const Value& conversion);

// ---- script helpers
// "<" puts a global key with the expression as its action, the definition
// before it kept; ">" gives the key its previous definition back.
void xFx(Runtime& rt, const std::string& mode, int code, const std::string& help, const std::string& action);
// Positions the table on its n-th record satisfying the condition (the program ends when there is none).
void xgridSetPos(Runtime& rt, int64_t n, const std::string& alias, const Value& cond);
bool xgridEmpty(Runtime& rt, const std::string& alias, const Value& cond);
std::string zPadi(const std::string& text, const std::string& sep);
std::string dolmp(Runtime& rt);

void registerDocumentRoutines(Runtime& rt);

}  // namespace shell::docs
