// Another program's tables mapped into this catalogue: the sibling
// database's own catalogue read, the owners compared, and the chosen tables
// added read-only under slot names of ours; catalogue entries kept and put
// back around such changes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "xbase/runtime.h"

namespace shell {

using xb::Runtime;
using xb::Value;

// Owner check of a mapping: 'D' refuse a different data owner, 'd' warn, 'x' none.
char mapCheckLetter(const Value& check);

// Maps the tables (aliases, or {alias, new name} pairs) of the database in
// the directory of slot fil_<code>; true when every step passed.
bool xMapw(Runtime& rt, const std::string& code, const std::string& name, const Value& tables, const Value& check,
           bool showErrors);
// The company record of the database in the directory of slot fil_<code>
// given the fields (name, value) when its owner is still `owner`: a database
// made with this one keeps one owner with it, so that the mapping's owner
// check holds after the company's data is entered. True when written.
bool carryOwner(Runtime& rt, const std::string& code, const std::string& owner,
                const std::vector<std::pair<std::string, std::string>>& fields);
// The path of a file of the database in dbPath, by that database's catalogue.
std::string xFileFnp(Runtime& rt, const std::string& file, const std::string& dbPath);

// Saved entries: a slot number gives its entry; an alias or a list of
// aliases gives {alias, entry or NIL} pairs (a list of them for a list).
Value xSaveFile(Runtime& rt, const Value& slots);
// Puts back entries saved by alias; a NIL entry removes the alias.
void xRestFile(Runtime& rt, const Value& saved);
// Clears the entries of the aliases and their slot variables.
void xDelFile(Runtime& rt, const Value& aliases);

void registerMapping(Runtime& rt);

}  // namespace shell
