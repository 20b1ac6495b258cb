// The output-document context of the document-type formulas: the XF_*
// variables that validation, printing, posting and report forms declare and
// fill from the current fac and facr rows, and the template functions of
// output documents.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace invoices {

using xb::Runtime;
using xb::Value;

// The actions of FAC_VALID.
inline constexpr const char* kFinal = "V  ";
inline constexpr const char* kProforma = "P  ";
inline constexpr const char* kCompute = "C  ";
inline constexpr const char* kCancel = "   ";

// Every XF_* variable, declared private (NIL) in the caller's frame, with
// XVALINC and XTOTINC.
const std::vector<std::string>& xfNames();
void declareXf(Runtime& rt);

// FAC_INCEPUT: the header variables from the current fac record.
void facInceput(Runtime& rt);
// FAC_RIND: the line variables from the current facr record, its lot in lotm
// and, when the article was found, the current nomm record. printing adds
// the deposit-return suffix to the description. Adds the line to the
// e-transport totals.
void facRind(Runtime& rt, bool articleFound, bool printing = false);
// XF_VARIABILE: for a report run on fac or facr (the current work area).
void xfVariabile(Runtime& rt);

// The validation running (the header takes the partner's debit account and
// XF_INCASARE creates receipts), with its requested state.
bool facValidationRunning(Runtime& rt, std::string* action = nullptr);
void setFacValidationRunning(Runtime& rt, bool running, const std::string& action);
// The context was last filled for printing.
bool facPrinting(Runtime& rt);
// Marks the context as a print's (the header filler clears the mark).
void setFacPrinting(Runtime& rt, bool printing);

// The template flags of the current fac record's document type: FAC_FL of
// the header buffer when declared, else the type's "MACHETA" first line.
std::string facTypeFlags(Runtime& rt);
// The document type's key journal + type + model of the current fac row
// (the header buffer's when it names one).
std::string facTypeKey(Runtime& rt);

// The template functions.
Value xfIncasare(Runtime& rt, xb::Args& a);
Value xfCalcCmp(Runtime& rt, xb::Args& a);
Value xfCoteTva(Runtime& rt);
Value xfFctInt(const Value& value, const Value& table);
Value xfCheie(Runtime& rt, int order, bool group);
std::string xfDenOpTva(Runtime& rt, const std::string& operation);

// FAC_INITIALIZARE, FAC_LOTMFILT, FAC_TERMINARE.
bool facInitializare(Runtime& rt);
bool facLotmFilt(Runtime& rt);
bool facTerminare(Runtime& rt);

// FAC_CONTARE: the output documents of the posting run from the start key
// (order 2); false when stopped by Esc.
bool facContare(Runtime& rt, const std::string& startKey);

}  // namespace invoices
