// Touch windows: full-screen dialogs of large buttons, labels, one edit
// field and one list, laid out by the rows of a description table so that
// an installation designs them, and driven by the mouse, a touch screen or
// single keys. The objects are small classes that paint themselves and
// receive keys; scripts reach their members and methods.
//
// Script routines: ZT_READTOUCHWDESCR, Z_NEWTOUCHW, ZT_GETOBJBYNAME,
// ZT_VALSNR, RUNTOUCHW, HLPTOUCHW.
#pragma once

#include <string>

#include "frame/window.h"

namespace frame {

// The objects described for one window in the table of the alias, in table order.
Value readTouchDescription(Runtime& rt, const std::string& alias, const std::string& windowName);
Window newTouchWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                      const Value& right, const Value& title, const Value& palette, const Value& objects,
                      const Value& selection);
// The first object of w whose component name is name or whose key is code (NIL when none).
Value touchObject(Runtime& rt, const std::string& name, int code, const Window& w);

// A number typed as text: message is set (and false returned) when it is
// not a number, negative or zero where refused, or has too many decimals or
// integer digits (checked when either limit is given, i.e. not -1; an
// integer limit of 0 is none).
bool validNumberText(const std::string& text, int intDigits, int decimals, bool rejectZero, bool rejectNegative,
                     std::string& message);

void registerTouchWindows(Runtime& rt);

}  // namespace frame
