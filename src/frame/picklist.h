// Pick lists: the F1 value list of a field, a table window over one
// catalogued table that hands the chosen code to the calling field by typing
// it ahead (the clearing key, the code, then Enter when the caller asks).
// Every HLP_* routine is one description given to pickFrom.
#pragma once

#include <functional>
#include <string>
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
  std::function<void(Runtime&)> f1 = {};  // the column's own value list
};

// An operation of the list on its current row (view, edit, ...): a key, its
// help line, and an entry of the F10 menu of operations with the same text.
struct PickKey {
  int key;
  std::string help;  // "Alt V      - Vizualizare cont"
  std::function<void(Runtime&)> action;
};

// The prefix filter most pick-list columns use.
inline constexpr const char* kPrefixMatch = "{|v, f| Z_FDOT(v, f)}";

struct PickList {
  std::string alias;  // catalogue alias of the table
  std::string title;  // empty: the table's user name
  std::vector<PickColumn> columns;
  std::string codeField = "CODE";  // its trimmed value is typed on a choice
  bool enter = false;              // an Enter after the code

  // Less often needed.
  Value top, left, bottom, right;  // none: the table window's defaults
  std::string palette = "HELP";
  bool shadow = true;
  std::function<void(dbf::Table&)> position;     // the record to open on (else the first)
  std::function<std::string(dbf::Table&)> text;  // the typed text instead of codeField
  std::vector<int> after;                        // keys typed after the text (before Enter)
  bool typeChoice = true;                        // false: nothing typed, the caller reads the record
  std::function<void(dbf::Table&)> chosen;       // runs on the chosen record while the table is open
  std::function<bool(dbf::Table&)> where;        // only the rows it keeps are listed
  int order = 0;                                 // index order the list shows in (0: the first)
  std::vector<PickKey> keys;                     // operations on the current row
};

// Opens the table (given back as it was afterwards), runs the list and types
// the choice ahead. True when a row was chosen; false on Esc or when the
// table does not open.
bool pickFrom(Runtime& rt, const PickList& p);

// Types keys ahead into the keyboard: the clearing key, the text, then keys.
void typeAhead(Runtime& rt, const std::string& text, const std::vector<int>& after);

}  // namespace frame
