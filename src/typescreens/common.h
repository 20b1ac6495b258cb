// Small pieces the screens of the script layer share.
#pragma once

#include <string>
#include <vector>

#include "dbf/table.h"
#include "frame/entity.h"
#include "xbase/runtime.h"

namespace typescreens {

using xb::Runtime;
using xb::Value;

// A field of the current record ("" at the end or without the field).
std::string text(dbf::Table& t, const char* field);
std::string trimmedVar(Runtime& rt, const std::string& name);
// The operation letter of X_OPER.
char operation(Runtime& rt);

// An account of the linked chart (any account while no chart is linked).
// ZCONTVER when the installation catalogues the chart: true when it may be opened.
bool linkChart(Runtime& rt);
bool accountKnown(Runtime& rt, const std::string& account);
void accountList(Runtime& rt);
// The chart's title of an account's row with the unit (false when the chart has no such row).
bool accountTitle(Runtime& rt, const std::string& account, const std::string& unit, std::string* title);
// A term of a dictionary rubric (12 characters), and the rubric's pick list.
bool dictionaryTerm(Runtime& rt, const std::string& rubric, const std::string& term);
void dictionaryList(Runtime& rt, const std::string& rubric);

}  // namespace typescreens

namespace typescreens {

// The delete's form and its question "Stergeti ? [D/N] : "; true on "D".
bool askDelete(Runtime& rt, const frame::Entity& e);
// A record of the table whose journal (NRJUR) begins with the given one and,
// when a type field is named, whose type is code; the scan is announced on
// the bottom line. False when the installation has no such table.
bool usedByDocuments(Runtime& rt, const char* alias, const std::string& journal, const char* progress,
                     const char* typeField = nullptr, const std::string& code = "");

// The views of a screen's "Fereastra" command in a pull-down: the one
// chosen (1-based), or 0 on Esc.
int chooseView(Runtime& rt, const std::string& title, const std::vector<std::string>& views, int current);

}  // namespace typescreens
