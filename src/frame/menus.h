// Menus: the horizontal menu bar whose commands run an action or open a
// pull-down, the pull-down (also used alone as a pick list), the button row,
// and the menu help. A bar may drive a table window beside it: it then reads
// keys with a short time-out so that the table can bring itself up to date,
// and hands the table every key it does not use.
#pragma once

#include <string>

#include "frame/window.h"

namespace frame {

// Bar command {text, action or array of pull-down commands, reserved, on-focus action}.
namespace bc {
inline constexpr size_t Text = 1, Action = 2, Reserved = 3, OnFocus = 4;
}
// Pull-down command {text, action, reserved, shortcut key code}.
namespace pc {
inline constexpr size_t Text = 1, Action = 2, Reserved = 3, Shortcut = 4;
}
// Element 14 of a bar: {column of each command, row of the texts, some command has an on-focus action}.
namespace bs {
inline constexpr size_t Columns = 1, TextRow = 2, OnFocus = 3;
}
// Element 14 of a pull-down or button row: {column of the texts, row of the
// first item, parent bar, first item shown (a list longer than the screen scrolls)}.
namespace ps {
inline constexpr size_t TextCol = 1, FirstRow = 2, Parent = 3, Shown = 4;
}

Value newBarCommand(const Value& text, const Value& action, const Value& reserved, const Value& onFocus);
Value newPullCommand(const Value& text, const Value& action, const Value& reserved, const Value& shortcut);
// A command whose trimmed text begins and ends with a line character or "-".
bool isMenuSeparator(const Value& command);

Window newMenuBar(Runtime& rt, const Value& type, const Value& row, const Value& left, const Value& right,
                  const Value& title, const Value& palette, const Value& commands, const Value& selection);
Window newPulldownMenu(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                       const Value& right, const Value& title, const Value& palette, const Value& commands,
                       const Value& selection);
Window newButtonRow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                    const Value& right, const Value& title, const Value& palette, const Value& commands,
                    const Value& selection);

// Like popupWindow, the window left behind deactivated without the wait line.
Value pulldownWindow(Runtime& rt, const Window& w, const Window& background = {});
// The bar loop; table is the table window the bar drives, or none.
Value runMenuBar(Runtime& rt, const Window& bar, const Window& table = {});
Value runPulldownMenu(Runtime& rt, const Window& w);
// A pull-down whose Enter is an exit key ("Revenire cu selectie") ends on
// it without running the command: runs the current command's action after
// such a window returned true.
void runChosenCommand(Runtime& rt, const Window& w, const Value& result);
// From a pull-down command's action: once the action is done the pull-down
// closes, and so does the bar it belongs to, which returns result (a
// pull-down of its own returns it itself). Only the menu whose command asked
// is closed: the request does not reach the menus around it.
void closeMenu(Runtime& rt, const Value& result);
// Help index of a menu: its exit keys, the navigation keys, its function keys.
void menuHelp(Runtime& rt, const Window& w);
// The menu's navigation page of that index, "Taste de navigare si selectare".
Window menuNavigationPage(Runtime& rt, const Window& w);

void registerMenus(Runtime& rt);

}  // namespace frame
