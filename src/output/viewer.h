// The text window: a text file of any size shown read-only, read from byte
// offsets (see linereader.h), scrolled by line, page and column, with the
// rows above and the columns left of the cursor frozen on request, a search,
// the cursor's column, line and page in the title row, and a check at every
// key that nobody changed the file. Also the printing of a text file, or of
// a file a caller holds open, through a print object.
//
// Script routines: Z_NEWTEXTWINDOW, Z_PRINTTEXT, READLN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/window.h"
#include "output/linereader.h"
#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Value;

// Elements of the text window's view state (element 14), from 1.
namespace tv {
inline constexpr size_t Lines = 1, Handle = 2, Stamp = 3, Rows = 4, Width = 5, MaxLen = 6, Block = 7, CurRow = 8,
                        CurCol = 9, Line = 10, Col = 11, FrozenRows = 12, FrozenCols = 13, FrozenOffset = 14,
                        FirstLine = 15, FirstCol = 16, Tab = 17, HlFirstLine = 18, HlLastLine = 19, HlFirstCol = 20,
                        HlLastCol = 21, CacheStart = 22, CacheFor = 23, Wrap = 24;
inline constexpr size_t Count = 24;
}  // namespace tv

// Elements of its selection (element 13).
namespace tsel {
inline constexpr size_t Mode = 1, Tab = 2, Wrap = 3, Unused = 4, PageLen = 5, MaxLen = 6, StartRow = 7, StartCol = 8,
                        StartLine = 9, StartTextCol = 10;
inline constexpr size_t Count = 10;
}  // namespace tsel

frame::Window newTextWindow(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                            const Value& right, const Value& title, const Value& palette, const Value& items,
                            const Value& selection);

// Prints "file:" + path or "handle:" + number through the print object.
void printText(Runtime& rt, const Value& print, const std::string& source, int tab, bool noPageNumbers, int maxLen);

// The width that source prints in: its widest line, at most maxLen.
int printedTextWidth(Runtime& rt, const std::string& source, int maxLen);

// "yyyy.mm.dd" + "hh:mm:ss" of the file, or "" when it cannot be found.
std::string fileStamp(const std::string& path);

// Help pages shown one after the other from the one shown last, or through
// the help index when asked and it is there; Esc stops.
void showHelpPages(Runtime& rt, std::vector<frame::Window> pages, int& remembered, bool viaIndex = true);

void registerTextViewer(Runtime& rt);

}  // namespace output
