// Field descriptors: the list every user-file screen, formula and listing
// reads, built once per file from the rows of the field table.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}

namespace userfiles {

using xb::Runtime;
using xb::Value;

// Positions of a field descriptor (0-based here; scripts count from 1).
namespace fieldDesc {
inline constexpr size_t Code = 0, Kind = 1, Width = 2, Decimals = 3, Condition = 4, RefKind = 5, RefName = 6, Valid = 7,
                        ValidOp = 8, Init = 9, FileWindows = 10, FileTitle = 11, RecordWindows = 12, RecordTitle = 13,
                        Lists = 14, ListTitle1 = 15, Formulas = 19, Column = 20, Order = 21, Open = 22, Name = 23,
                        ExportConditions = 24;
inline constexpr size_t Count = 43;
}  // namespace fieldDesc

// CMPS_BLDCMPLIST: builds the selected file's descriptors when its slot has
// none. False when the field table could not be read or locked: the slot
// then keeps no list (the next use tries again) and the user was told.
bool cmpsBldCmpList(Runtime& rt);
// The descriptor list of the selected file, built when needed (NIL on failure).
Value fieldList(Runtime& rt);
// The descriptor of a field code in the selected file, NIL when none.
Value descriptorOf(Runtime& rt, const std::string& code);
// The calculation formulas {condition value, compiled formula} of a field,
// in the order of their conditions (cmpf open, its position moved).
Value formulaList(Runtime& rt, dbf::Table* cmpf, const std::string& code);
// A condition value of "~" only: the formula of every value, applied when
// none of a value does.
bool isEveryValue(const std::string& condition);
// A formula's condition value applies to the condition field's value: "~",
// or beginning with that value, its trailing blanks included (an empty value
// matches any entry).
bool conditionApplies(const std::string& entry, const std::string& value);
// Forgets the descriptors of a slot (0: of every slot).
void forgetDescriptors(Runtime& rt, int slot);

// BLDINDORD: for orders 1-8 of the selected file the code of the field that
// begins each key ("" for the others).
std::vector<std::string> bldIndOrd(Runtime& rt);
// Z_MODCIMP: the field is open and editable in some record window.
bool zModCimp(Runtime& rt, const std::string& code);

void registerDescriptors(Runtime& rt);

}  // namespace userfiles
