// File-system helpers for names that come from xBase data: both separators
// accepted, and names matched without regard to case when the exact name
// is missing (tables and catalogues written on other systems).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace xb {

// Backslashes turned into the system's separator.
std::string nativePath(std::string_view path);
// nativePath, then, when that does not exist, each component looked up
// without regard to case; the exact form when nothing matches.
std::string resolvePath(std::string_view path);
// DOS-style error number for an errno value (2 not found, 3 no path, 4 too
// many files, 5 denied, 32 sharing violation, ...).
int dosErrorCode(int err);

struct DirMatch {
  std::string name;  // entry name
  std::string path;  // directory + name
};
// Entries matching a mask with "*" and "?" (case-insensitive; "*.*" is every name).
std::vector<DirMatch> listMatches(std::string_view mask, bool firstOnly);

// Writes all n bytes to a descriptor, resuming after interruptions; false on an error.
bool writeAll(int fd, const char* data, size_t n);
bool readWholeFile(const std::string& path, std::string& out);
// A regular file read whole when it holds at most limit bytes; the size is
// checked before anything is allocated. Devices, pipes and directories are
// not read.
enum class ReadResult { Ok, Missing, NotRegular, TooLarge };
ReadResult readTextFile(const std::string& path, std::string& out, size_t limit);
bool writeWholeFile(const std::string& path, std::string_view data);

}  // namespace xb
