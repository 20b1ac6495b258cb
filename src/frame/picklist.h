// Pick lists: the F1 value list of a field, a table window over one
// catalogued table that hands the chosen code to the calling field by typing
// it ahead (the clearing key, the code, then Enter when the caller asks).
// Every HLP_* routine is one description given to pickFrom.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbf/table.h"
#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;
using xb::Value;

struct PickColumn {
  std::string heading;  // its length is the column's width
  std::string value;    // expression of the cell, e.g. "CODE"
  std::string picture = "";
  std::string match = "";                 // match action of the column filter; empty: no filter
  Value order = Value();                  // index order the column's filter seeks on
  std::string filter = "";                // filter text the list opens with
  std::string kind = "C";                 // column kind letters ("N" hidden)
  std::function<void(Runtime&)> f1 = {};  // the column's own value list
};

// A key of a table window on its current row (view, edit, ...): its action
// runs with the window's table selected, and the window is then brought up
// to date on the table's record.
struct PickKey {
  using Action = std::function<void(Runtime&, const Value& window)>;
  PickKey(int key, std::string help, Action action, bool inMenu = true, bool needsRecord = true)
      : key(key), help(std::move(help)), action(std::move(action)), inMenu(inMenu), needsRecord(needsRecord) {}
  // An action that needs no window.
  PickKey(int key, std::string help, std::function<void(Runtime&)> action, bool inMenu = true, bool needsRecord = true)
      : PickKey(
            key, std::move(help), [fn = std::move(action)](Runtime& rt, const Value&) { fn(rt); }, inMenu,
            needsRecord) {}

  int key;
  std::string help;  // "Alt V      - Vizualizare cont"
  Action action;
  bool inMenu;       // also an entry of the F10 menu of operations: the help text after its "- "
  bool needsRecord;  // on an empty window: the invalid-key signal
};

// The prefix filter most pick-list columns use.
inline constexpr const char* kPrefixMatch = "{|v, f| Z_FDOT(v, f)}";

struct PickList {
  std::string alias;  // catalogue alias of the table
  std::string title;  // empty: the table's user name
  std::vector<PickColumn> columns;
  std::string codeField = "CODE";  // its trimmed value is typed on a choice
  bool enter = false;              // an Enter after the code
  bool enterChooses = true;        // false: Enter is no exit key, the list only looks

  // Less often needed.
  Value top, left, bottom, right;  // none: the table window's defaults
  std::string palette = "HELP";
  bool shadow = true;
  std::function<void(dbf::Table&)> position;     // the record to open on (else the first)
  std::function<int(dbf::Table&)> columnAt;      // the column to start in on that record (1-based)
  std::function<std::string(dbf::Table&)> text;  // the typed text instead of codeField
  std::vector<int> after;                        // keys typed after the text (before Enter)
  bool typeChoice = true;                        // false: nothing typed, the caller reads the record
  bool clear = true;                             // false: the choice is typed after the field's text
  bool leaveOnChoice = false;                    // a caller that had the table open is left on the choice
  std::function<void(dbf::Table&)> chosen;       // runs on the chosen record while the table is open
  std::function<bool(dbf::Table&)> where;        // only the rows it keeps are listed
  int order = 0;                                 // index order the list shows in (0: the first)
  int startColumn = 1;                           // the column current when the list opens
  std::string mode = "RS";                       // open mode of the table (keys that write need "S")
  std::vector<PickKey> keys;                     // operations on the current row
  // A choice this refuses sounds the invalid-key signal and the list stays open.
  std::function<bool(Runtime&, dbf::Table&)> acceptable;
  // Appends further table-window columns once the table is open and selected.
  std::function<void(Runtime&, const Value& columns)> moreColumns;
};

// Opens the table (given back as it was afterwards), runs the list and types
// the choice ahead. True when a row was chosen; false on Esc or when the
// table does not open.
bool pickFrom(Runtime& rt, const PickList& p);

// Adds the keys to a table window over the work area; those with a menu
// text also form its F10 menu of operations.
void addListKeys(Runtime& rt, const Value& window, const std::vector<PickKey>& keys, int area);

// The action of an F10 key: the pop-up "Operatii" of these pull-down commands.
Value operationsMenu(Runtime& rt, const Value& commands);
// The help text of that key.
inline constexpr const char* kOperationsMenuHelp = "F10        - Meniu de operatii";

// Types keys ahead into the keyboard: the clearing key (unless not clear), the text, then keys.
void typeAhead(Runtime& rt, const std::string& text, const std::vector<int>& after, bool clear = true);

}  // namespace frame
