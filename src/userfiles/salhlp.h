// The pick list of a user file (HLP_SAL) with its column-set object
// (HLP_SALC) and its F10 menu of record windows (SAL_X_F10).
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// The column set of a pick list: field specifications ("A"), ready
// table-window columns ("F", from a window definition), or "a".
struct ColumnSet {
  std::string type = "A";
  Value title, key;  // NIL when empty
  int ncol = 0;
  Value fields = Value::newArray();
};
// HLP_SALC:New(type, fields, title, key expression, column number).
ColumnSet newColumnSet(const Value& type, const Value& fields, const Value& title, const Value& key,
                       const Value& ncol);

// HLP_SAL_XX: the pick list of file code in its window, the file being edited kept on its record.
bool hlpSalXX(Runtime& rt, const std::string& code, const Value& window);
// HLP_SAL: true when a record was chosen (its key typed into the caller).
// columns: an array of field specifications, an HLP_SALC object, a window
// number (text) or NIL.
bool hlpSal(Runtime& rt, const std::string& code, const Value& top, const Value& left, const Value& bottom,
            const Value& enter, const Value& columns, bool noPositioning);
// SAL_X_F10: the record windows of the selected file that may view the current record.
void salXF10(Runtime& rt);
// VF_SAL that leaves the caller's slot and, when code is the file being
// edited (slot caller), its current record where they were.
bool vfSalKeep(Runtime& rt, const std::string& code, const Value& key, int caller);

void registerPickList(Runtime& rt);

}  // namespace userfiles
