// The Romanian words for a file that cannot be used: what went wrong with
// it and what the user can do, for the error handler's report of a damaged
// table or index and for the preparation of a data directory. The file is
// named as the program was given it, never upper-cased.
#pragma once

#include <string>
#include <vector>

#include "xbase/error.h"

namespace dbf {
class Error;
}

namespace frame {

// "<file>: nu poate fi creat (o parte a caii nu este un director)".
std::string fileErrorText(const dbf::Error& e);

// A write refused for want of room: "Disc plin: <file> nu poate fi scris (...)".
bool diskFull(const dbf::Error& e);
bool diskFull(const xb::ErrorObject& e);

// The same for an error of the runtime that names a file (DOS codes).
std::string fileErrorText(const xb::ErrorObject& e);

// A table, index or memo file whose contents cannot be read.
bool isDamagedFile(const xb::ErrorObject& e);
// The message window of a damaged file: the title, then the lines (which
// file, what is wrong with it, what the user can do).
std::vector<std::string> damagedFileLines(const xb::ErrorObject& e);

}  // namespace frame
