// The standard configuration of an installation: the journals, document
// types with their templates, general commands, parameters, constants,
// dictionary terms and user files a new data directory is given, kept as
// data files (config/standard of the sources) and written item by item, an
// item the directory already has being left as it is.
#pragma once

#include <string>
#include <vector>

namespace app {

// The folder the configuration is read from: the environment variable
// DOLMA_CONFIG when set (empty: none), else the sources' config/standard.
std::string standardConfigDir();

// Writes what the data directory lacks of the configuration in folder;
// returns the items added ("tjur MR", "Parametri [CALENDAR]", ...).
// Throws std::runtime_error naming the file and line of a faulty data file.
std::vector<std::string> installStandard(const std::string& dataDir, const std::string& folder);

}  // namespace app
