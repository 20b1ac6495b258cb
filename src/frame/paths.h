// Path calculation: environment-variable prefixes, separators, drives,
// absolute and resolved forms, syntax checks and name parts.
//
// This system runs on Linux. Stored paths may still be in Windows form, so
// both "\" and "/" are read as separators everywhere and every computed path
// is written with "/" (kOsPathSep). "X:" is still recognised as a drive
// prefix, but the current drive is "" here: absolute forms of drive-less
// paths start with "/". Z_TRPATH keeps its explicit "W"/"L" targets.
#pragma once

#include <string>
#include <string_view>

#include "frame/frame.h"

namespace frame {

// The system's path separator, the value of Z_OSPATHS.
inline constexpr char kOsPathSep = '/';
inline constexpr const char* kOsPathSeps = "/";
// Separator of the entries of the PATH variable.
inline constexpr char kOsListSep = ':';

inline bool isPathSep(char c) { return c == '\\' || c == '/'; }
// Every separator written as this system's.
std::string toSysSeps(std::string_view p);

// ---- environment prefixes and targets
// A leading %VAR% replaced by the variable's (right-trimmed) value. On a bad
// or undefined variable: with noEnd the message goes to *error (the path is
// returned unchanged), otherwise the program ends. *error is cleared on success.
std::string mapPath(Runtime& rt, std::string_view path, bool noEnd = false, std::string* error = nullptr);
// Separators turned to "\" for target "W" and "/" for "L"; another target ends the program.
std::string trPath(Runtime& rt, std::string_view path, std::string_view target = "W");
// mapPath, then this system's separators.
std::string osPath(Runtime& rt, std::string_view path, bool noEnd = false, std::string* error = nullptr);

// ---- absolute forms
std::string absPath(Runtime& rt, std::string_view path);
// absPath with ".." (and ".") resolved; an invalid path ends the program (level 2).
std::string truePath(Runtime& rt, std::string_view path);
// truePath rewritten through the drive variables A..Z; "/" when Z_STOS names linux.
std::string stPath(Runtime& rt, std::string_view path);

// ---- joining and trailing separators
std::string addPath(std::string_view name, std::string_view path, bool slash = false);
std::string addSl(std::string_view path);
std::string cutSl(std::string_view path);

// ---- syntax
struct PathCheck {
  bool valid = false;
  bool absolute = false;
  int level = 0;  // depth (0 when invalid)
};
// wildcards: "*" and "?" in the last part are accepted (the "G" option).
PathCheck checkPath(std::string_view path, bool wildcards = false);
bool valFName(std::string_view name);

// ---- parts
std::string drive(std::string_view path);
bool isBareDrive(std::string_view trimmedPath);
std::string dirPart(std::string_view path);  // Z_PATH
bool isResource(std::string_view path);
std::string fileName(std::string_view path);
std::string fileFName(std::string_view path);
std::string fileExt(std::string_view path);
std::string curDrive();  // "X:" form of the current drive ("" here)
std::string delToDigit(std::string_view text);

// ---- placeholders of file names
// cif, aaaa, aa, ll, ss (or the given pairs) replaced; pairs is NIL or an array of {text, text}.
std::string trsfFName(Runtime& rt, std::string_view name, const Value& pairs = {});

void registerPaths(Runtime& rt);

}  // namespace frame
