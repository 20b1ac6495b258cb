// Files and directories: existence tests, listings, creation, copying and
// removal, the directory stack, the file-name case setting, and the last
// file error with the check that ends the program on it.
//
// On this system names are case-sensitive and are never converted: the case
// setting is kept (and suspended where the routines ask) but changes no name.
// Masks are matched as DOS matches them: without regard to case, and "*.*"
// also takes names without an extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame.h"

namespace frame {

// ---- the last file error (0: the last file operation succeeded)
int lastFileError(Runtime& rt);
void setFileError(Runtime& rt, int osError);
// Ends the program (level 1) when the last file operation failed.
void checkFileError(Runtime& rt, std::string_view file);

// A name as given (blanks trimmed) written with this system's separators.
std::string sysFileName(std::string_view name);

// ---- whole files (a failure ends the program through checkFileError)
std::string memoRead(Runtime& rt, std::string_view file);
void memoWrit(Runtime& rt, std::string_view file, std::string_view text);

// ---- tests
// "D" directory, "F" file, "" absent or invalid; a bare drive is "V" where
// drives exist, and absent here.
std::string fdExist(std::string_view path);
bool isDir(std::string_view path);
bool fileEx(std::string_view path);

// ---- listings
struct DirEntry {
  std::string name;  // the name alone, or the path for recursive listings
  int64_t size = 0;
  int64_t date = 0;  // day number of the modification date
  std::string time;  // "hh:mm:ss"
  std::string attributes;
};
// Entries matching the mask; "D" in attributes adds directories, "H" or "S"
// hidden files (names beginning with "."). Sorted by name.
std::vector<DirEntry> directory(std::string_view mask, std::string_view attributes = "");
// Files of dir, then each subdirectory's entry followed by its own listing.
std::vector<DirEntry> dirRec(std::string_view dir);
Value entriesValue(const std::vector<DirEntry>& entries);
// DOS mask matching: "*" and "?", case ignored, "x.*" also matches "x".
bool maskMatch(std::string_view mask, std::string_view name);
std::string alignExt(std::string_view name);

// ---- changes
bool makeDir(Runtime& rt, std::string_view dir);
bool copyFile(Runtime& rt, std::string_view from, std::string_view to);
bool dirRemove(Runtime& rt, std::string_view dir);
int diskChange(const Value& drive);
int dirChange(const Value& dir);
bool pushDir(Runtime& rt, std::string_view dir);
bool popDir(Runtime& rt);

// ---- file-name case setting (0 as given, 1 lower, 2 upper)
// Returns the previous setting when set is true, otherwise 0 and nothing changes.
int setFileCase(Runtime& rt, int nCase, bool set);
// Suspends the conversion for one operation, restoring the setting afterwards.
class FileCaseSuspended {
 public:
  explicit FileCaseSuspended(Runtime& rt) : rt_(rt), saved_(setFileCase(rt, 0, true)) {}
  ~FileCaseSuspended() { setFileCase(rt_, saved_, true); }
  FileCaseSuspended(const FileCaseSuspended&) = delete;
  FileCaseSuspended& operator=(const FileCaseSuspended&) = delete;

 private:
  Runtime& rt_;
  int saved_;
};

// cFile when it exists, else the first directory of PATH holding it joined with it, else "".
std::string fileOnPath(std::string_view file);

void registerFiles(Runtime& rt);
// Z_DIRDBF, the directory-list table.
void registerDirDbf(Runtime& rt);

}  // namespace frame
