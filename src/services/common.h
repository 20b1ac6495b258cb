// Small helpers the shell's tool modules share: messages through the frame,
// calls to routines other layers may have registered, the workstation id and
// the catalogue's directories.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "xbase/runtime.h"

namespace services {

using xb::Args;
using xb::Runtime;
using xb::Value;
using xb::Values;

// The workstation identifier (Z_STATID): the last two characters of STATION
// (right-trimmed, padded to two; "" when unset).
std::string stationId(Runtime& rt);

// Directory of a catalogue entry by its slot variable ("FIL_TMP"), with a
// trailing separator; "" when the installation has no such entry.
std::string catalogueDir(Runtime& rt, std::string_view slotVar);
// The catalogue's temporary directory, else the system's.
std::string tempDir(Runtime& rt);

// Joins a directory (with or without trailing separator) and a name.
std::string joinPath(const std::string& dir, const std::string& name);

}  // namespace services
