// The F1 help pages of the table window's filter kinds, and the small pick
// lists that type the chosen value into the calling field.
#pragma once

#include <string>
#include <vector>

#include "frame/window.h"

namespace frame {

enum class FilterHelp { Dot, Car, Date, Num, EqNe, Code, Name };

// Title and lines of a filter kind's help page.
std::string filterHelpTitle(FilterHelp kind);
std::vector<std::string> filterHelpLines(FilterHelp kind, bool lastLevel = false);
// Shows the page at row, col.
void showFilterHelp(Runtime& rt, FilterHelp kind, const Value& row, const Value& col, bool lastLevel = false);

// The yes/no pick list: true when chosen, "D" or "N" then typed ahead.
bool pickLogical(Runtime& rt, const Value& row, const Value& col, const Value& column, const Value& title);
// A pick list of {text, value[, reserved[, shortcut]]}: true when chosen; the
// value is typed into a table window, and with Enter into a form.
bool pickFromList(Runtime& rt, const Value& row, const Value& col, const Value& column, const Value& title,
                  const Value& choices);

void registerHelps(Runtime& rt);

}  // namespace frame
