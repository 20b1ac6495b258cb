// Forms: fixed texts (SAY items) and input fields in one window, read by
// the form reader. Every field carries a status (new, invalid, valid,
// skipped) shown by its colour; the form cannot be left while a field is
// new or invalid; a change re-computes and re-checks the fields that depend
// on it; a whole-form check can send the user back to the first field.
#pragma once

#include <string>

#include "console/getfield.h"
#include "frame/window.h"

namespace frame {

// SAY item {row, column, value action, picture}.
namespace say {
inline constexpr size_t Row = 1, Col = 2, Value = 3, Picture = 4;
inline constexpr size_t Count = 4;
}  // namespace say

Window newGetWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                    const Value& right, const Value& title, const Value& palette, const Value& items,
                    const Value& selection);
// The form reader: the action result of the exit key that ended the read.
Value zRead(Runtime& rt, const Window& w);
// Sets a field's status and colour; the previous status.
int setGetStatus(Runtime& rt, const con::GetPtr& g, int status, bool noDisplay, bool force);
// Colours a field by its status (both colours), without drawing it.
void colourByStatus(Runtime& rt, con::GetField& g);

// A one-field form for scripts: true when accepted (value then holds the field's value).
bool getParam(Runtime& rt, Value& value, const Value& title, const Value& label, const Value& f1Expr,
              const Value& validExpr, const Value& picture, const Value& top, const Value& left);

// The field being read is refused with the text shown under it (false).
bool refuseField(Runtime& rt, const std::string& text);
// Z_VALDATE: the date given (none: the field's) is not empty.
bool valDate(Runtime& rt, const Value& given);

void registerForms(Runtime& rt);

}  // namespace frame
