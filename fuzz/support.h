// Shared pieces of the fuzz targets: a scratch directory on a memory file
// system and whole-file writes, so that the readers see real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// A directory of this process, made on first use and kept until it exits.
const std::string& scratchDir();
void writeFile(const std::string& path, const uint8_t* data, size_t size);
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

}  // namespace fuzz
