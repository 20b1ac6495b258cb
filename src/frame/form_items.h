// What a form's fields and texts offer the utilities that work on a form
// being read: a fixed text painted again, and the field read next.
#pragma once

#include "console/getfield.h"
#include "frame/window.h"

namespace frame {

// Paints a fixed text of the form's window again, from its value action.
void paintSay(Runtime& rt, const Window& w, const Value& item);
// Z_SETNEXTGET: the active form's reader goes to this field next; false
// when the form does not hold it.
bool setNextGet(Runtime& rt, const con::GetPtr& g);

}  // namespace frame
