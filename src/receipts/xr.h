// The receipt context of the document-type formulas: the XR_* variables
// that validation, printing, posting and report forms declare and fill from
// the current receipt and lot, and the template functions of receipts.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// Every XR_* variable, declared private (NIL) in the caller's frame.
const std::vector<std::string>& xrNames();
void declareXr(Runtime& rt);

// TRAN_INCEPUT: the document, supplier, customs, expenses, free-text and
// e-transport variables from the current tran record. validating: the
// supplier accounts start from the partners' credit accounts.
void tranInceput(Runtime& rt, bool validating = false);
// TRAN_RIND: the line variables from the current lotm record and, when the
// article was found, the article variables from the current nomm record.
void tranRind(Runtime& rt, bool articleFound);
// TRAN_SFIRSIT: XR_GEST back to the receipt's location.
void tranSfirsit(Runtime& rt);
// XR_VARIABILE: for a report run on tran or lotm (the current work area).
void xrVariabile(Runtime& rt);

// The template functions.
Value xrPlataFurn(Runtime& rt, xb::Args& a);
bool xrCont(Runtime& rt, xb::Args& a);
// The packaging of the current lot for the unit, and the quantity in
// packages, read from the context variables named (the output documents
// have their own).
std::string xrUmAmb(Runtime& rt, const char* unitVar = "XR_UM");
std::string xrCantAmb(Runtime& rt, const char* quantityVar = "XR_CANTIT");

// The validation stamp "R     -aaaa.ll.zz-hh:mm:ss-ss-jjjjj-nnnnnn-"; the
// output documents' begins with "V".
std::string tranStamp(Runtime& rt, const std::string& journal, const std::string& number, char letter = 'R');

// The template flags of the current tran record's document type (entry "MACHETA", its first line).
std::string recordTypeFlags(Runtime& rt);

void registerXr(Runtime& rt);

}  // namespace receipts
