// List windows: numbered items of any source (an array, the lines of a
// file) shown in columns whose value actions receive the item number, the
// array counterpart of the table window; and the field browse, a ready
// table window over the current work area whose editable columns are
// changed in place through a one-row form.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/window.h"

namespace frame {

// List column record {heading or width, value action (item number), picture, position}.
namespace listCol {
inline constexpr size_t Heading = 1, ValueAction = 2, Picture = 3, Position = 4;
inline constexpr size_t Count = 4;
}  // namespace listCol

// Selection of a list window.
namespace listSel {
inline constexpr size_t Current = 1, Row = 2, Items = 3;
inline constexpr size_t Count = 3;
}  // namespace listSel

Value newLColumn(Runtime& rt, const Value& headingOrWidth, const Value& value, const Value& picture);
Window newListWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                     const Value& title, const Value& palette, const Value& columns, const Value& selection);
Value runListWindow(Runtime& rt, const Window& w);
// A list window of items centred on the screen (as many rows as items + 5, at
// most the screen's height - 4), Esc leaving without a choice: the item
// chosen (1-based), 0 on Esc.
int chooseFromList(Runtime& rt, const std::string& title, const Value& columns, int items, int width);
// The list window's own creation step, for kinds built on it.
void createListWindow(Runtime& rt, const Window& w);
// The buttons {code, text} of a list window's status line, those given
// added before the last one (Esc); and whether a code is one of its own.
Value listStatusButtons(const std::vector<std::pair<std::string, std::string>>& added = {});
bool isListStatusButton(const std::string& code);

// Where a list stands: the current item, its row on the page, the items and the rows shown.
// The moves of a list page it as a list window does; false when the move is not possible.
struct ListPlace {
  int current = 0, row = 0, count = 0, rows = 0;
};
bool listUp(ListPlace& p);
bool listDown(ListPlace& p);
bool listHome(ListPlace& p);
bool listEnd(ListPlace& p);
bool listPgUp(ListPlace& p);
bool listPgDn(ListPlace& p);

// Movements on a created list window (activated for the duration); false
// (with the invalid-key signal) when the move is not possible.
void zlRefreshAll(Runtime& rt, const Window& w);
bool zlUp(Runtime& rt, const Window& w);
bool zlDown(Runtime& rt, const Window& w);
bool zlHome(Runtime& rt, const Window& w);
bool zlEnd(Runtime& rt, const Window& w);
bool zlPgUp(Runtime& rt, const Window& w);
bool zlPgDn(Runtime& rt, const Window& w);

// The Shift-F1 help of a list window.
void listWindowHelp(Runtime& rt, const Window& w);

// The field browse over the current work area: false on a malformed column
// list or when the table cannot be locked for editing.
bool fBrowse(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
             const Value& title, const Value& palette, const Value& columns);

void registerListWindows(Runtime& rt);

}  // namespace frame
