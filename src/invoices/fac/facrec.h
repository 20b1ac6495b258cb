// The output-document header's buffer, numbering, form and checks, shared
// by the screen's files.
#pragma once

#include <string>
#include <vector>

#include "frame/entity.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// The header's buffer variables (FAC_<FIELD>), by field name.
namespace facbuf {
// The header whose buffer these are.
const frame::Entity& cur(Runtime& rt);
frame::Buffer facBuf(Runtime& rt);
}  // namespace facbuf

// The template flags of the document type (FAC_FL).
std::string facFlags(Runtime& rt);
bool hasFlag(Runtime& rt, const char* flag);
// The buffer's journal, padded.
std::string facJournal(Runtime& rt);
// The document is validated ("V") or a proforma ("P").
bool facValidated(Runtime& rt);
// The VAT operations the document type allows (XF_LOPTVA, kept as read in
// XF_LOPTVA0): those its initialisation (FAC_INITIALIZARE) leaves when
// initialise, else none.
void facAllowedOperations(Runtime& rt, bool initialise);

// The special-regime number split into series and number, the discount,
// the partner's data shown (after FAC_READ and FAC_INIT).
void facAfterRead(Runtime& rt);
// The value a buffer variable writes (NRRS joined again; the fields the
// header does not own: NIL).
Value facStored(Runtime& rt, const std::string& field, const Value& v);
// FAC_FL and FAC_LATXT of the buffer's document type.
void loadFacTemplate(Runtime& rt);
// The partner's data read for display (PART_*, FIRM_*).
void readPartner(Runtime& rt);

// FAC_INIT: the type picked among the "MV" journals and the buffer of a new
// document with its numbers; false on Esc.
bool facInit(Runtime& rt);
// The same for the document type tdoc stands on; without ownNumbering the
// numbering sections run in the general command already open (a package's).
bool facInitOfType(Runtime& rt, bool ownNumbering = true);
// The numbers of a new document (series, special number, document number);
// keepSeries: the series was typed, else FAC_INTRS is only offered.
void facNumber(Runtime& rt, bool keepSeries = false, bool ownNumbering = true);
// The numbering uses the number ranges (VAL_NRDOC yields a value).
bool numberRangesUsed(Runtime& rt);
// The whole form's check when adding: "" or the refusal; warnings shown.
std::string facAddCheck(Runtime& rt);
// The uniqueness checks under the table lock of a save: "" or the refusal.
std::string facUniqueness(Runtime& rt);

// FAC_LOPTVA: the allowed VAT operations, recomputed when asked; the
// operation set to the first allowed one. False when the company's status
// cannot be read.
bool facLoptva(Runtime& rt, bool recompute, bool onOperationField = false);

// FAC_GETS' fields for the journal and flags; lastRow the first row free below them.
std::vector<frame::EntityField> facFields(Runtime& rt, int* lastRow);
// F2 on the header's partner field: the partner list, the chosen partner's
// unpaid documents once the field takes it; false on any other field.
bool facPartnerPickFirst(Runtime& rt);
// The values the form starts from (its rules run on a change of them).
void facFormShown(Runtime& rt);
// X_READ of the header: the warnings after an accepted form.
void facXRead(Runtime& rt);

// XREAD_NRCMD's shape of the order-number field: picture and whether F1 opens the rubric.
struct OrderField {
  std::string picture;
  bool rubric = false, enter = false;
};
OrderField orderField(Runtime& rt, size_t width, int windowWidth);
// XREAD_NRCMD.
void registerFacForm(Runtime& rt);

}  // namespace invoices
