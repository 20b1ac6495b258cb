// The record buffer of a user file: one private variable per field, named
// by the field's code, plus SAL_NB_UPD and the scratch variables formulas
// and look-ups use; filled from the selected file's current record, blanked
// for a new one and written back under the record version.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}

namespace userfiles {

using xb::Runtime;

// Declares the buffer of the selected file for a scope (all NIL until filled).
class SalBuffer {
 public:
  explicit SalBuffer(Runtime& rt);

 private:
  Runtime::PrivateFrame frame_;
};

// The table of the selected file, null when it is not open.
dbf::Table* selectedTable(Runtime& rt);
// SAL_INIT: blank values, version 0, then the initialisation formulas.
void salInit(Runtime& rt);
// SAL_READ: the current record into the buffer, read again until its version holds still.
void salRead(Runtime& rt);
// SAL_WRITE: the buffer into the current record, the version advanced.
void salWrite(Runtime& rt);
// SAL_COPY: the fields record window n copies ("C") from the current record.
void salCopy(Runtime& rt, int window);
// The blank value of a descriptor's field.
xb::Value blankOf(const xb::Value& descriptor);

void registerBuffer(Runtime& rt);

}  // namespace userfiles
