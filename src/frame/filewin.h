// Table windows: the records of one work area shown one per row in columns
// computed by actions, a row of column filters under the list (an indexed
// column's filter positions the table through its index instead of
// scanning), deferred navigation brought up to date between keys so that a
// long filtered scan is interrupted by the next key, totals and counts of a
// column, and the file menu that runs a table window with a menu bar.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frame/window.h"

namespace frame {

// Browse column record, 1-based as scripts index it.
namespace fileWinCol {
inline constexpr size_t Heading = 1, ValueAction = 2, Picture = 3, Kind = 4, Match = 5, Filter = 6, Order = 7, F1 = 8,
                        Position = 9, Extra = 10;
inline constexpr size_t Count = 10;
}  // namespace fileWinCol

// Element 14 of a table window.
namespace fileWinState {
inline constexpr size_t FilterRow = 1, ByBar = 2, Jump = 3, Pages = 4, Lines = 5, InterruptOnly = 6, Rows = 7,
                        IndexColumn = 8, AnyMatch = 9, AreaFilter = 10, Recno = 11, Hilite = 12, Fill = 13;
inline constexpr size_t Count = 13;
}  // namespace fileWinState

// Selection of a table window.
namespace fileWinSel {
inline constexpr size_t Area = 1, Column = 2, Row = 3, Order = 4;
inline constexpr size_t Count = 4;
}  // namespace fileWinSel

Value newFColumn(Runtime& rt, const Value& heading, const Value& value, const Value& picture, const Value& kind,
                 const Value& match, const Value& filter, const Value& order, const Value& f1, const Value& extra);
Window newFileWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                     const Value& right, const Value& title, const Value& palette, const Value& columns,
                     const Value& selection);

// A window not shown yet opens on this record instead of the first one.
// Placed on a record (here or by fwRefreshPos), the window keeps its row
// unless that leaves more than the one blank row that shows the end of the
// list: the record then moves down and the records before it fill the page.
void fwStartAt(const Window& w, int64_t recno);

// The run loop; bar is the menu bar driving the window, or none.
Value runFileWindow(Runtime& rt, const Window& w, const Window& bar = {});
// Runs a table window with its menu bar: the result of the exit that ended it.
Value fileMenu(Runtime& rt, const Window& table, const Window& bar, const Window& background = {});

// Brings the window up to date; false when a key interrupted it (in scan mode).
bool fwStabilize(Runtime& rt, const Window& w, bool inScan);
// Brings the window up to date in scan mode before a key is read for it (by its menu bar): a
// key that interrupts the update stays the next one to read.
void fwStabilizeBeforeKey(Runtime& rt, const Window& w);
// Shows the current row highlighted.
void fwHilite(Runtime& rt, const Window& w);
// Makes the record current, drops pending moves and brings the window up to date.
void fwRefreshPos(Runtime& rt, const Window& w, int64_t recno, bool inScan);
// The current record passes every column filter (with keys: and lies in the index range).
bool fwFilter(Runtime& rt, const Window& w, bool keys);
bool fwGoTop(Runtime& rt, const Window& w, bool inScan);
bool fwGoBottom(Runtime& rt, const Window& w, bool inScan);
int fwSkip(Runtime& rt, const Window& w, int n, bool inScan);
// Moves the window n records on with its highlighted row and shows it there:
// a screen that steps through the records itself (a record's view) leaves the
// browse on the record it reached. The records moved (negative up).
int fwStep(Runtime& rt, const Window& w, int n);
// Sets the filter texts of columns (1-based) and brings the window up to date.
void fwSetFilters(Runtime& rt, const Window& w, const std::vector<std::pair<int, std::string>>& filters);
// Gives a column an index order (NIL: none) and chooses the window's index
// column again as its layout does; the window stays on its record.
void fwSetColumnOrder(Runtime& rt, const Window& w, int column, const Value& order);

// The order a listing of the browse runs in: the order of the table window
// in X_WFILE (its work area is given its own order back whenever the window
// stops), else the table's own.
int browseOrder(Runtime& rt, const std::string& alias);

// Filter kinds: the match actions of columns.
bool fEqNe(const std::string& value, const std::string& filter);
bool fName(const std::string& value, const std::string& filter);
bool fNum(double value, const std::string& filter);
bool fDot(const std::string& value, const std::string& filter);
bool fDate(Runtime& rt, const Value& date, const std::string& filter);

void registerFileWindows(Runtime& rt);

}  // namespace frame
