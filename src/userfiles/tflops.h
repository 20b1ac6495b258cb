// The definitions of a user file (table tfl) as the designer keeps them:
// the numbers each kind admits, the computed field counts and widths, and
// the copy, move and clearing of a window or list number with the fields'
// flags.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// A definition number of a kind (ORD): two digits in the kind's range;
// exports 01-09 and 0A-0J.
bool tflNumberValid(const std::string& ord, const std::string& nr);

// TFL_REFR: NCOL and LAT of every definition of the selected file, from its
// open fields' flags; nothing when tfl cannot be locked.
bool tflRefr(Runtime& rt);
// TFL_AFNCOL, TFL_AFLAT: the computed values as the designer shows them.
std::string tflAfNCol(const std::string& ord, int count);
std::string tflAfLat(const std::string& ord, int width);

// TFL_OPER: "COPIERE", "MUTARE" or "GOLIRE" of definition ord + nr of the
// selected file into number dest (not used for "GOLIRE"), the fields' flags
// with it, in one journal transaction. False with the reason shown.
bool tflOper(Runtime& rt, const std::string& op, const std::string& ord, const std::string& nr,
             const std::string& dest);

void registerTflOperations(Runtime& rt);
// TFL_VIEW: the form of the current definition of tfl, viewed.
void tflView(Runtime& rt);
// OP_TFL, VF_TFL and TFL_VIEW, the designer's screens.
void registerTflScreens(Runtime& rt);

}  // namespace userfiles
