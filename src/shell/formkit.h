// The pieces the shell's small dialogs build their forms from: fixed texts,
// fields over private variables, and the form run as a pop-up.
#pragma once

#include <string>

#include "console/getfield.h"
#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// A fixed text {row, column, value, picture}.
Value sayItem(int row, int col, const Value& value);
// A field over the variable var, its information line the usual Esc help
// (with F1 when it has a value list).
con::GetPtr formField(Runtime& rt, int row, int col, const std::string& var, const std::string& picture,
                      bool hasF1 = false);
// Runs the form as a pop-up; true when it was accepted.
bool runForm(Runtime& rt, int top, int left, int bottom, int right, const std::string& title, const Value& items,
             const std::string& palette = "*");

}  // namespace shell
