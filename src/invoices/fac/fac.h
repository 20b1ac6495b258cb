// Output-document headers: the document description of the invoices
// screen, its open routine and browse, the header buffer, form and saves,
// the numbering of a new document, the record checks, the amounts still to
// collect and the pick lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/document.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

inline constexpr const char* kInvoice = "MVF  ";
inline constexpr const char* kReturn = "MVR  ";
inline constexpr const char* kInternal = "MVI  ";

// The output-documents document, described once per runtime.
const frame::Document& facDocument(Runtime& rt);
const frame::Entity& facEntity(Runtime& rt);

// ---- faclib.cpp
// FAC_REST: what is left to collect of the current row given its total and
// what was collected (only a validated or proforma document to collect owes).
double facRest(dbf::Table& t, double total, double collected);
// VF_FAC / VF_FAC5 / VF_FACR: the document on order 1 (type + number) or 5
// (journal + number), or the first line of a document; the version of the
// record found (0 when absent).
bool vfFac(Runtime& rt, const std::string& key, int order, std::string* name, int* version);
bool vfFacr(Runtime& rt, const std::string& key, std::string* name, int* version);

// One unpaid invoice of a partner.
struct UnpaidInvoice {
  std::string type, number;
  int64_t date = 0, due = 0;
  double amount = 0, collecting = 0;
};
// The partner's unpaid invoices walking back (order 3) from its last
// document dated on or before `until` (0: from its last one); with limit
// not 0 the walk stops after that many fully collected invoices in a row.
std::vector<UnpaidInvoice> unpaidInvoices(Runtime& rt, dbf::Table& t, const std::string& type,
                                          const std::string& code, int limit, int64_t until = 0);
// The constant "NRFAC_INC_F2", 0 when absent.
int unpaidLimit(Runtime& rt);
struct UnpaidSum {
  double total = 0, overdue = 0, collecting = 0;
  int days = 0;
};
// XF_SUMNEINC over the invoices: overdue when due before the reference date.
UnpaidSum sumUnpaid(const std::vector<UnpaidInvoice>& rows, int64_t reference);
// The journal types kept to those of this application not deleted (and,
// given a prefix, to the journals it begins), while it lives.
class ApplicationJournals {
 public:
  explicit ApplicationJournals(Runtime& rt, const std::string& prefix = "");
  ~ApplicationJournals();
  ApplicationJournals(const ApplicationJournals&) = delete;
  ApplicationJournals& operator=(const ApplicationJournals&) = delete;

 private:
  Runtime& rt_;
  int area_ = 0;
  std::string text_;
  Value block_;
};
// A field of the document's row (type + number) in user file "C5", its
// transport document; found tells whether the row exists.
std::string c5Field(Runtime& rt, const std::string& key, const char* field, bool* found = nullptr);
// The date as the date orders hold it: "aaaa.ll.zz".
std::string dateKey(int64_t d);

// ---- fachlp.cpp
// The value list of a state column: the four states, the letter typed.
void facStateList(Runtime& rt);
// HLP_FACNEIN: the partner's unpaid invoices in a list; true when left with Enter.
bool hlpFacNein(Runtime& rt, const std::string& type, const std::string& code);
// HLP_FAC: the documents pick list, the chosen number typed into the calling field.
bool hlpFac(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
            const std::string& journal, const std::string& type, const std::string& number,
            const std::string& currency, const std::string& partner, bool wide);
// HLP_FACTVAI: the invoices with VAT on collection not yet due.
bool hlpFacTvai(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode,
                const std::string& number);

// ---- facfil.cpp
// OP_FAC: "V" views the current document, anything else the browse.
bool opFac(Runtime& rt, const std::string& mode);
// FAC_VIEW: the current document viewed.
void facView(Runtime& rt);
// FAC_RECOP: the header saved under its version ('E') or appended with its
// numbers still free ('A', then 'E'); false when nothing was written.
bool facRecop(Runtime& rt, char& op);

void registerFacLib(Runtime& rt);
void registerFacScreens(Runtime& rt);
void registerFacPicks(Runtime& rt);

}  // namespace invoices
