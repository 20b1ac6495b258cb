// Receipt headers: the document description of the receipts screen, its
// open routine and browse, the header form and its saves, the record
// checks, the amounts still to pay and the receipt pick lists.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/document.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The receipts document, described once per runtime.
const frame::Document& tranDocument(Runtime& rt);
const frame::Entity& tranEntity(Runtime& rt);

// ---- tranlib.cpp
// TRAN_REST: what is still to pay of a part of the current receipt ("" the
// supplier's, "V" customs, "C" expenses) given its value and what was paid.
double tranRest(dbf::Table& t, double value, double paid, const std::string& part);
// The unpaid amounts of a part in lei: VAL + VALREV - PLA, VALVAMA - PLAVAMA, VALCHEL - PLACHEL.
double unpaidOf(dbf::Table& t, char part);
// The due date of a supplier document dated base: base plus the constant "SCADENTA-F" (0 days without it).
int64_t supplierDueDate(Runtime& rt, int64_t base);
// TRAN_PROV: the provenance label of a lot type, 12 characters.
std::string tranProv(const std::string& type);
// VF_TRAN / VF_TRAN5: found on order 1 (number) or 5 (journal + number);
// the version of the record found (0 when absent).
bool vfTran(Runtime& rt, const std::string& key, int order, std::string* name, int* version);

// One unpaid part of a supplier's receipt.
struct UnpaidPart {
  char part = ' ';  // ' ' supplier, 'V' customs, 'C' expenses
  std::string number, document;
  int64_t date = 0, due = 0;
  double amount = 0;
  std::string docType;  // the receipt's document type, the list's "Tip"
};
// The unpaid parts of the partner (type, code), walking the receipts from
// the record given (0: the newest) back; with limit not 0 the walk stops
// after that many payable receipts in a row without anything unpaid.
std::vector<UnpaidPart> unpaidParts(Runtime& rt, dbf::Table& t, const std::string& type, const std::string& code,
                                    int limit, uint32_t from = 0);
// The constant "NRFAC_PLA_F2", 0 when absent.
int unpaidLimit(Runtime& rt);
struct UnpaidSum {
  double total = 0, overdue = 0;
  int days = 0;
};
// XR_SUMNEPLA over the parts: overdue before the work date (the expenses
// part: before the reference date).
UnpaidSum sumUnpaid(const std::vector<UnpaidPart>& parts, int64_t workDate, int64_t reference);

// ---- tranvat.cpp
// PTVAI_PART: the supplier's VAT-on-collection mark at the date.
// family: the rule table's document family ("MR" receipts, "MV" output documents).
std::string ptvaiPart(Runtime& rt, const std::string& type, const std::string& code, int64_t date,
                      std::string* message, const std::string& family = "MR");

// ---- tranfil.cpp
// OP_TRAN: "V" views the current receipt, anything else the browse.
bool opTran(Runtime& rt, const std::string& mode);
// TRAN_VIEW: the current receipt viewed.
void tranView(Runtime& rt);
// TRAN_RECOP: the header saved under its version ('E') or appended with a
// number still free ('A', then 'E'); false when nothing was written.
bool tranRecop(Runtime& rt, char& op);

// ---- tranhlp.cpp
// HLP_TRAN: the receipts pick list; part, currency and partner narrow it to
// the documents of a payment.
bool hlpTran(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
             const std::string& part, const std::string& currency, const std::string& partner, bool toPay);
// F1 of a receipt state column: "V - validat", "  - anulat", "X - incomplet".
void stateValueList(Runtime& rt);
// The e-transport record (user file "F5") of a receipt (type + number)
// exists; with a field, its value into *value.
bool f5Record(Runtime& rt, const std::string& key, const std::string& field = "", std::string* value = nullptr);
// A field of the e-transport record (user file "F5") of a receipt (type + number); absent when none.
std::string f5Field(Runtime& rt, const std::string& key, const std::string& field, const std::string& absent);
// HLP_TRANNEIN: the unpaid documents of the current receipt's partner (F2 of the browse).
void hlpTranNein(Runtime& rt);

void registerTranLib(Runtime& rt);
void registerTranVat(Runtime& rt);
void registerTranScreens(Runtime& rt);
void registerTranPicks(Runtime& rt);

}  // namespace receipts
