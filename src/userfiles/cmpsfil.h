// The field editor of a user file: its field rows browsed, viewed, edited,
// added, deleted, opened and closed, the table's structure following each
// change; the field pick list and the formula help the editors share.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// OP_CMPS / CMPS_ALL: the editor of the selected file's fields.
bool opCmps(Runtime& rt);
// CMPS_DESCH: opens or closes the current field row; closing empties the
// column in every record of the file.
bool cmpsDesch(Runtime& rt);
// CMPS_OPER: moves ('M'), copies ('C') or clears (any other) position from
// of a flag text ("2" file windows, "3" record windows, "5" lists) in every
// field row of the selected file; to is the target of a move or a copy.
bool cmpsOper(Runtime& rt, const std::string& action, const std::string& order, int from, int to);
// CMPS_CHNGFLDN: gives the current field row a new code, in the table, the
// formulas and the definitions that name it; newCode empty asks for it.
bool cmpsChngFldn(Runtime& rt, const std::string& newCode = "");
// Why a field of that kind cannot take the dictionary rubric ("" when it can);
// width becomes the one the rubric's codes give it.
std::string rubricRefusal(Runtime& rt, const std::string& kind, const std::string& rubric, bool reservedWidth,
                          int* width);
// Why a field code cannot belong to the file of that code ("" when it can): the
// picture shows the file code, but "L", "X" and "N" are letters a user may type over.
std::string fieldCodeRefusal(const std::string& file, const std::string& comp);
// CMPS_REFERIT: where a field is named; "" when nowhere.
std::string cmpsReferit(Runtime& rt, const std::string& code);
// HLP_CMPS: the field pick list (of file code, every file when empty).
bool hlpCmps(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enter,
             const std::string& code);
// HLP_FORMULE: the formula help menu of the topics' letters.
bool hlpFormule(Runtime& rt, const Value& top, const Value& left, const std::string& topics);

// The listings of the fields the browse shows: the whole description, or
// (formulaList) the formulas that compute them.
void cmpsPrint(Runtime& rt, bool formulaList);

void registerFieldEditor(Runtime& rt);

}  // namespace userfiles
