// Validation, proforma, computation and cancellation of an output document.
#pragma once

#include <string>

#include "invoices/valid/xf.h"

namespace invoices {

// FAC_VALID on the current fac record (the buffer FAC_STARE and FAC_NB_UPD,
// when declared, must still describe it). stockChoice: true accepts a
// negative stock, false refuses it, NIL asks. Every outcome is a message;
// true whether or not it succeeded, as the menus expect. succeeded receives
// whether the document was written.
bool facValidate(Runtime& rt, const std::string& action, const Value& stockChoice = Value(),
                 bool* succeeded = nullptr);

}  // namespace invoices
