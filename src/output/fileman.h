// The file manager: a list window over one directory (its subdirectories
// first, then the files matching a mask) in which the user walks the tree
// and chooses a file or a directory.
//
// Script routines: Z_FILEMAN, Z_NEWFILEMAN, Z_RESCANFMAN and the window's
// own READDIR, TITLE, NEWMZONE, RUNFMAN.
#pragma once

#include <string>

#include "frame/window.h"

namespace output {

// Selection of the file-manager window (after the list window's three).
namespace fman {
inline constexpr size_t Start = 4, Chosen = 5, Extra = 6;
// Element 14.
inline constexpr size_t Rows = 1, Entries = 2, Directory = 3, Mask = 4;
}  // namespace fman

// The chosen path, or "" when the user left without a choice.
std::string zFileMan(xb::Runtime& rt, const xb::Value& top, const xb::Value& left, const xb::Value& bottom,
                     const std::string& pathMask);
frame::Window newFileMan(xb::Runtime& rt, const xb::Value& type, const xb::Value& top, const xb::Value& left,
                         const xb::Value& bottom, const xb::Value& right, const xb::Value& palette,
                         const xb::Value& selection);
// Reads the directory again and repaints.
void rescanFileMan(xb::Runtime& rt, const frame::Window& w);

void registerFileMan(xb::Runtime& rt);

}  // namespace output
