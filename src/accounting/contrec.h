// The account form of the linked chart (view, add, edit, delete of one
// account with its value row and up to two quantity rows), the rules of the
// account tree, the open routine OP_CONT and the chart's pick list HLP_CONT.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}

namespace accounting {

using xb::Runtime;
using xb::Value;

// The tree rules for adding or deleting the account (code trimmed): "" when
// they hold, else the refusal; *function is the function it would take.
std::string treeRefusal(dbf::Table& chart, bool withUnits, const std::string& code, std::string* function);

bool contView(Runtime& rt);
bool contEdit(Runtime& rt);
bool contAdd(Runtime& rt, bool copy);
bool contDelete(Runtime& rt);

// The text between the innermost pair of quotes around the cursor position
// (an account written in a formula), "" when the cursor is not inside quotes.
std::string accountInQuotes(const std::string& text, size_t pos);

// OP_CONT: opens the chart, tests access, runs the operation.
bool opCont(Runtime& rt, const std::string& op, bool copy);
// HLP_CONT: the chart's pick list.
bool hlpCont(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& keyboard);

void registerChartScreens(Runtime& rt);

}  // namespace accounting
