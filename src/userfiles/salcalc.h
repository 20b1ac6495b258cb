// A record's fields computed from their calculation formulas, the
// initialisation formulas, and the messages formulas leave in the record's
// error fields, all on the record buffer of the selected file.
#pragma once

#include <string>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

// SAL_CALC1: mode 'C' computes every open field, 'R' those the user neither
// types nor copies; with a field code, only the fields after it.
void salCalc1(Runtime& rt, char mode, const std::string& after = "");
// ART_INIT: the initialisation formulas into the buffer.
void artInit(Runtime& rt);
// MESAJEROARE: the record's messages joined by ";" (only the first without all).
std::string mesajEroare(Runtime& rt, bool all);
// NIVEL_ERR: the message is of exactly that level (3 "***", 2 "**", 1 "*").
bool nivelErr(int level, const std::string& message);
// The fields without a usable formula (SAL_FLD_NO_FRM): marks by position
// in the descriptor list (1-based), and their text for the messages.
void noFormulaInit(Runtime& rt, int count);
void noFormulaMark(Runtime& rt, int position, bool marked);
std::string noFormulaText(Runtime& rt);
// Whether a descriptor's code names an error field of the file.
bool isErrorField(const std::string& fileCode, const Value& descriptor);

void registerCalculation(Runtime& rt);

}  // namespace userfiles
