// The calculation and export formulas of the fields (table cmpf): the
// operand lists of export formulas, the formula texts of field listings,
// the formula window and form.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

inline constexpr size_t kExportOperands = 15, kOperandWidth = 100;

// CMPE_GETOPER: the operands of list 1 or 2 of an export formula, 15 texts
// padded to 100; a text that is not of braced operands ends the program.
std::vector<std::string> cmpeGetOper(Runtime& rt, const std::string& text, int list);
// CMPE_PUTOPER: the two lists as stored, trailing empty operands left out.
std::string cmpePutOper(const std::vector<std::string>& list1, const std::vector<std::string>& list2);

// CMPF_PRINT and CMPF_FPRINT: the formulas of a field in the two field listings.
std::string cmpfPrint(Runtime& rt, const std::string& code);
std::string cmpfFPrint(Runtime& rt, const std::string& code);

// The condition field of a field changed to cond ("" cleared): its first
// calculation formula, when it is one of every value ("~"), takes the new
// field's width of "~" (the whole width when cleared). False when its record
// could not be locked.
bool cmpfFollowCondition(Runtime& rt, const std::string& code, const std::string& cond);

// The formula window of the field in CMPS_COMP, under the field form (cmpf
// open): with its operations' keys when editable.
Value cmpfFormulaWindow(Runtime& rt, bool editable);

void registerCmpf(Runtime& rt);
// OP_CMPF and CMPF_WFILE, the formula window and form.
void registerCmpfScreens(Runtime& rt);

}  // namespace userfiles
