// Memo windows: a long text (a memo field, a file) shown or edited inside a
// window over the memo editor, with scroll buttons for the mouse, a status
// area (page, line, column, wrap or drawing mode), printer attribute codes
// typed with Alt keys, box drawing with the arrow keys and a table of the
// special characters. Also the viewing and editing of text files, the page
// formats help file, and the printing of a memo page by page.
//
// Script routines: Z_NEWMEMO, RUNMEMO, MEMOHELP, Z_MEMOF_V, Z_MEMOF_E,
// Z_ASCII_HELP, Z_VIEWFILE, Z_EDITFILE, Z_HELPFORMAT, Z_PRINTMEMO.
#pragma once

#include <string>
#include <string_view>

#include "frame/window.h"
#include "xbase/runtime.h"

namespace output {

using xb::Runtime;
using xb::Value;

// Elements of the memo window's selection (element 13) and state (element 14), from 1.
namespace msel {
inline constexpr size_t Mode = 1, Tab = 2, Wrap = 3, Insert = 4, LineLen = 5, PageLen = 6;
inline constexpr size_t Count = 6;
}  // namespace msel
namespace mst {
inline constexpr size_t LetThrough = 1, Result = 2, LastRow = 3, LastCol = 4, DrawMode = 5, Pending = 6;
inline constexpr size_t Count = 6;
}  // namespace mst

frame::Window newMemo(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                      const Value& right, const Value& title, const Value& palette, const Value& text,
                      const Value& selection);
Value runMemo(Runtime& rt, const frame::Window& w);
// The table of the special characters, whose choice is typed into the field being edited.
void asciiHelp(Runtime& rt);

// The box character of a connection pattern (up, left, down, right, each
// ' ', 'S' or 'D'), blank when there is none; and the pattern of a byte
// ("    " for anything that is not a box character).
char boxChar(std::string_view pattern);
std::string boxPattern(char c);

// The character table pages: the byte codes listed on each of the four.
const std::vector<std::vector<unsigned char>>& characterPages();

void viewFile(Runtime& rt, const std::string& file, const Value& title, int width, int length,
              const std::string& options);
bool editFile(Runtime& rt, const std::string& file, const Value& title, int width, int length,
              const std::string& options);
bool helpFormat(Runtime& rt, const std::string& mode);
// Runs the general command "RUND" with X_1 = the file (opens it with an outside program).
void runRund(Runtime& rt, const std::string& file);
// The installation has an open general command "RUND".
bool rundActive(Runtime& rt);
void printMemo(Runtime& rt, const Value& print, const std::string& text, int tab, bool noPageNumbers, int width);

// The longest text a file edit may write back.
inline constexpr size_t kMaxEditedFile = 60000;

void registerMemoWindows(Runtime& rt);

}  // namespace output
