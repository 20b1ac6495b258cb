// Pointer zones: the areas of a window that a click or a pointer move means
// something in (status-line buttons, the close mark, items), and the clicks
// that every window kind treats alike.
#pragma once

#include <functional>
#include <string>

#include "console/keys.h"
#include "frame/window.h"

namespace frame {

bool showsCloseMark(Runtime& rt, const Window& w);
bool pointerInside(Runtime& rt, const Window& w);
bool onCloseMark(Runtime& rt, const Window& w);
// The close mark's zone ("X" on the frame's top right), when the window shows one.
void addCloseZone(Runtime& rt, const Window& w);

// First active zone of w under the pointer whose code starts with prefix; its index (1-based) or 0.
int zoneUnderPointer(Runtime& rt, const Window& w, const std::string& prefix);
// The code of the zone under the pointer, "" when none; its text as a number in *textNumber.
std::string zoneCodeAt(Runtime& rt, const Window& w, const std::string& prefix = "", int* textNumber = nullptr);
// The item number that the "M" zone under the pointer stands for, 0 when none.
int itemZoneUnderPointer(Runtime& rt, const Window& w);
Value newZone(const std::string& code, int top, int left, int bottom, int right, const std::string& text,
              bool active = true);

// Moves the window's own zones with it; the status-line buttons stay.
void shiftZones(Runtime& rt, const Window& w, int dr, int dc);

// Status-line buttons {code, text[, active]} laid centred on the last two rows.
void buildStatusZones(Runtime& rt, const Value& zones, const Value& buttons);
// The usual buttons "Help", "Fx" and "Esc" (or "Esc" alone) when a mouse is used.
void addStatusButtons(Runtime& rt, const Window& w, bool onlyEsc = false);
void paintStatusZones(Runtime& rt, const Value& zones);
bool isStatusZone(Runtime& rt, const Value& zone);

// A click on what every window shares: the close mark and the "x" (Esc) button end the
// window, "f" opens the function-key menu and "?" the window's own help, both then handled.
// Each window kind ends in its own way, so the caller is told which.
enum class CommonClick { None, CloseMark, EscButton, Handled };
CommonClick commonClick(Runtime& rt, const Window& w, const std::function<void()>& help);
// The usual ending of those: the Esc button leaves Esc as the window's last key; true when
// the window ends (false for Handled and None).
bool closedByClick(CommonClick hit, const Window& w);

inline bool isClick(int k) { return k == con::key::LeftDown || k == con::key::LeftDouble; }

}  // namespace frame
