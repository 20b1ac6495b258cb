// Small pieces the user-file screens and runs share.
#pragma once

#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace dbf {
class Table;
}
namespace xdb {
struct Area;
}
namespace frame {
struct Entity;
}

namespace userfiles {

using xb::Runtime;
using xb::Value;

inline bool isTrue(const Value& v) { return v.isLogical() && v.asBool(); }
// The work area of the selected file, null when it is not open.
xdb::Area* fileArea(Runtime& rt);
// The selected file's table with its area selected, null when it is not open.
dbf::Table* fileTable(Runtime& rt);
// A formula text evaluated as written, NIL when empty.
Value evalText(Runtime& rt, const std::string& text);
// Commits every table open for writing.
void commitAll(Runtime& rt);
// The stored record's version (NB_UPD), 0 at the end of the file.
int storedVersion(dbf::Table& t);
// A window or list number as tfl keeps it: two digits.
std::string windowNr(int n);
// A title centred in width (or as long as it is).
std::string centred(const std::string& title, int width);
// Lines laid end to end, each cut or padded to the width: the cell of a
// listing column that shows each line on a line of its own.
std::string cellLines(const std::vector<std::string>& lines, size_t width);
// <E>_GETS(mode) of a designer's entity: the form of the current record for
// the operation ("V", "E", "A" a new one, "D"); true when accepted.
bool entityGets(Runtime& rt, const frame::Entity& e, const std::string& mode);

}  // namespace userfiles
