// Validation, calculation and cancellation of a receipt, and the
// initialisation run of a new or edited one.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace receipts {

using xb::Runtime;
using xb::Value;

// The actions of TRAN_VALID.
inline constexpr const char* kValidate = "V  ";
inline constexpr const char* kCalculate = "C  ";
inline constexpr const char* kCancel = "   ";

// TRAN_VALID: on the current tran record (the buffer TRAN_STARE and
// TRAN_NB_UPD, when declared, must still describe it). Every outcome is a
// message; true whether or not it succeeded, as the menus expect. succeeded
// receives whether the receipt was written.
bool tranValid(Runtime& rt, const std::string& action, bool* succeeded = nullptr);
// TRAN_INITIALIZARE: the "#INCEPUT" initialisation formulas of the
// receipt's type (XR_LOPTVA emptied first); false when the type is missing.
bool tranInitializare(Runtime& rt);

// The lines of a calculated or validated document against what its type's
// formulas made of them: a line with a quantity and a price that the
// formulas leave unpriced, and a document total left at 0, are warned of.
struct PricedLines {
  int valued = 0, unpriced = 0;
  void line(double quantity, double entered, double priced) {
    if (quantity == 0 || entered == 0) return;
    ++valued;
    if (priced == 0) ++unpriced;
  }
  // totalWhere: where the document's total comes from.
  void warn(Runtime& rt, bool totalZero, const std::string& totalWhere = kByTheFormulas) const;
  static constexpr const char* kByTheFormulas = "Formulele tipului: Tipuri/Documente";
};

// Whether a validation run is under way (the template functions that only
// make sense inside one), and its action.
bool validationRunning(Runtime& rt, std::string* action = nullptr);

}  // namespace receipts
