// The pieces of the user-file forms the browse and the pick lists share:
// the form builder, the value lists and checks of fields by their kind and
// reference, and the save of one record.
#pragma once

#include <string>

#include "frame/window.h"
#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// SAL_GETS: the form of record window n for the operation (V, E, A, D).
frame::Window salGets(Runtime& rt, int n, const std::string& title, const std::string& layout, char op);
// The save of the buffer for an operation ('E', 'A', 'D') under record
// window n: locks, version, log entry, the update hook in the journal
// transaction; false, nothing written, when refused (the user told why).
bool salSave(Runtime& rt, char op, int n, const std::string& title);

// A reference field's value exists in its table (alias lower case);
// refuses the input with the table's message when not. A firm field 15
// wide (width) holds a fiscal code.
bool checkReference(Runtime& rt, const std::string& alias, const Value& v, int width);
// A dictionary field's code exists in its rubric.
bool checkDictionary(Runtime& rt, const std::string& rubric, const Value& v);
// SAL_HLPGN: the F1 action of a form input (NIL when none).
Value inputHelp(Runtime& rt, const Value& descriptor);
// SAL_HLPFM / SAL_HLPFME: the F2 action of a reference to a user file with
// several help windows, the chooser among them (NIL for other fields).
Value helpWindowsChooser(Runtime& rt, const Value& descriptor, bool fromForm);
// SAL_HLPF: the F1 action of a browse column (NIL when none).
Value columnHelp(Runtime& rt, const Value& descriptor);

}  // namespace userfiles
