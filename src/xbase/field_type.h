// The type of the field a compiled reference reaches, for TYPE() and VALTYPE(): a memo field
// is "M" though its value is a plain string. The table layer answers it; the runtime knows
// fields only through their values.
#pragma once

#include "xbase/runtime.h"

namespace xb {

// The field's type letter ("C", "N", "D", "L", "M"), 0 when not known.
using FieldTypeQuery = char (*)(TableHost& tables, int area, int pos);
void setFieldTypeQuery(FieldTypeQuery query);
char fieldType(TableHost& tables, int area, int pos);

// VALTYPE(x): its compiled calls on a field answer "M" for a memo field.
Value valtypeFunction(Runtime& rt, Args& a);

}  // namespace xb
