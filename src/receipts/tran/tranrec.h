// The receipt header's buffer, form and checks, shared by the screen's files.
#pragma once

#include <string>
#include <vector>

#include "frame/entity.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The header's buffer variables (TRAN_<FIELD>), by field name.
namespace headerbuf {
// The header whose buffer these are.
const frame::Entity& cur(Runtime& rt);
frame::Buffer tranBuf(Runtime& rt);
}  // namespace headerbuf

// The template flags of the receipt's document type (TRAN_FL).
std::string headerFlags(Runtime& rt);
// 'I' import, 'C' domestic, 'S' simple.
char tranLayout(const std::string& flags);
// The flags as the form reads them: " (s) " after the "I" (or after the "C" with "J").
std::string shownFlags(const std::string& flags);
// The document fields split into kind letter and number, and the rate.
void tranAfterRead(Runtime& rt);
// The value a buffer variable writes: the document fields joined again.
Value tranStored(Runtime& rt, const std::string& field, const Value& v);
// The description of the document type (model "A" of the type, else its own model).
std::string templateOf(Runtime& rt, const std::string& journal, const std::string& type, const std::string& model);
// TRAN_FL of the buffer's document type.
void loadTemplate(Runtime& rt);
// TRAN_INIT: the type picked for the journal, the buffer of a new receipt; false on Esc.
bool tranInit(Runtime& rt, const std::string& journal);
// The buffer of a new receipt of the journal and of the type tdoc stands on.
bool tranInitOfType(Runtime& rt, const std::string& journal);
std::string documentNextNumberOr(Runtime& rt, const std::string& journal, int64_t date);
// TRAN_GETS' fields for the layout of the flags; lastRow the first row free below them.
std::vector<frame::EntityField> tranFields(Runtime& rt, int* lastRow);
// The order-number field of the invoices (XREAD_NRCMD), when installed, into a built form.
void addOrderNumber(Runtime& rt, frame::Window& w, char op);
// The values the form starts from (its rules run on a change of them).
void tranFormShown(Runtime& rt);
// X_EFAC: the header loaded from the electronic invoice of its upload id.
bool xEfac(Runtime& rt, char layout);
// TRAN_LOPTVA: the allowed VAT operations and the operation recomputed when asked.
bool tranLoptva(Runtime& rt, bool recompute, std::string& operation);
// VAL_TVAI: with the template's "J", the operation allowed by the VAT-on-collection
// rules for the company's status and the supplier's mark (a text given with
// the acceptance is a warning). VTRAN_OPTVA: leaving the operation field, that
// and a valid code starting with one of the allowed operations.
bool valTvai(Runtime& rt, const std::string& operation);
bool vtranOptva(Runtime& rt, const std::string& operation);
// The three documents of the header: kind variable, partner type field ("" a
// firm), partner field, date field, the warning of a kind not recommended.
struct DocumentPart {
  const char *kindVar, *typeField, *partner, *dateField, *notRecommended;
};
extern const DocumentPart kParts[3];
// Leaving a kind field: one of the active kinds (blank with no partner).
bool kindValid(Runtime& rt, const DocumentPart& p, const std::string& kind);
// F1 of a kind field: the kinds of the partner's class.
void kindList(Runtime& rt, const DocumentPart& p);
// X_READ's warnings of the kinds not recommended for their partners.
void kindWarnings(Runtime& rt);
// The partner's VAT-on-collection mark by its D394 class.
std::string partnerMark(Runtime& rt, const std::string& type, const std::string& code, int64_t date,
                        std::string* message);
// X_READ: the warnings after an accepted header form.
void xRead(Runtime& rt);
// Entering a kind field still to be entered: cleared without a partner, else
// the first of the partner's kinds proposed when the letter is not among them.
bool kindOnEntry(Runtime& rt, const DocumentPart& p);

// ---- tranchecks.cpp
// The values of the dates and partners as the form started, and as last accepted.
void headerSeenStart(Runtime& rt);
bool headerChanged(Runtime& rt, const std::string& field, const Value& v);
void headerAccepted(Runtime& rt, const std::string& field, const Value& v);
Value headerStart(Runtime& rt, const std::string& field);
// Some retail lot of the receipt has an article whose VAT type or rate differs between the dates.
bool retailRatesDiffer(Runtime& rt, const std::string& number, int64_t from, int64_t to);
// The partner of a payment recorded for the part ('V', 'C') of this receipt other than code; "" when none.
std::string paidToAnother(Runtime& rt, char part, const std::string& code);
// FIRM_VALCIF of the firm, shown as a warning.
void firmCifWarning(Runtime& rt, const std::string& code);
// The due date from its document's date (else the receipt's) and "SCADENTA-F", marked valid;
// with a partner field, cleared while partner and date are blank.
void dueFromDocument(Runtime& rt, const char* due, const char* dateField, const char* partner);
// F1 of a due date: the calculator from the document's date.
void dueCalculator(Runtime& rt, const char* due, const char* dateField);
// The cost centre: a term of the rubric "CENTRU_R" (remembered for its pick list), its list,
// its name (into CENTD_DENUM), and whether the receipt's date lies in the archived period.
bool centreValid(Runtime& rt, const Value& v);
void centreList(Runtime& rt);
std::string centreName(Runtime& rt, size_t width);
bool centreArchived(Runtime& rt);
// The same for any centre field: the code a term of the rubric (refused with "Termen
// INEXISTENT !", else remembered), the rubric's list opened on the last one chosen or on the
// field's current code, and the term's name ("" when none).
bool centreTermValid(Runtime& rt, const std::string& rubric, const std::string& code);
void centreTermList(Runtime& rt, const std::string& rubric, const std::string& current);
std::string centreTermName(Runtime& rt, const std::string& rubric, const std::string& code);

}  // namespace receipts
