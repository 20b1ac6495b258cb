// A field descriptor's parts as the listings and exports read them, and the
// list definitions (tfl order "5") they are laid out by.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace userfiles {

using xb::Runtime;
using xb::Value;

struct FieldInfo {
  std::string code, kind, name, lists;
  int width = 0, decimals = 0;
  bool open = false;
  std::vector<std::string> listTitles;  // the non-empty ones of TL1..TL4
  // The field's flag in list n (1-based), blank when none.
  char listFlag(int n) const { return n >= 1 && size_t(n) <= lists.size() ? lists[size_t(n - 1)] : ' '; }
};
FieldInfo fieldInfo(const Value& descriptor);

// A list definition of the selected file.
struct ListDef {
  bool found = false;
  std::string nr, name, kind, filter, gr1, gr2, gr3;
  std::vector<std::string> heading;  // SAL_BLDANTET: the evaluated pieces of the heading
  std::string density;                // first character of OPER2
  bool ff1 = false, ff2 = false, ff3 = false;
  int across = 0;
};
// The list numbered nr ("" or a bad number: not found) of the file of code.
ListDef readListDef(Runtime& rt, const std::string& code, const std::string& nr);

// SAL_IFLD: a field's value in its form picture, for index keys ("\"\"" when it has no descriptor).
std::string salIFld(Runtime& rt, const std::string& code);
// SAL_PRINT: prints list nr of the selected file over the records the browse
// shows (action, when a block, prints instead); the programmed list's answer.
bool salPrint(Runtime& rt, const std::string& nr, const Value& action);
// SAL_PRINTF: the extracts of list def over the records from the current one.
void salPrintF(Runtime& rt, const ListDef& def);
void registerListings(Runtime& rt);

}  // namespace userfiles
