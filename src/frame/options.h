// Option windows (text lines and a row of buttons), message windows (text
// lines), pages of message windows, and the help index that Shift-F1 opens
// from every window: documentation commands first, then the window's pages.
#pragma once

#include <string>
#include <vector>

#include "frame/window.h"

namespace frame {

// ---- option windows (kind "o")
// items {lines, buttons}; selection {chosen button}; element 14 {button row, {column of each button}}.
Window newOptions(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& title,
                  const Value& palette, const Value& items, const Value& selection);
// Asks through a centred option window: the button accepted (1-based), 0 when refused.
int askOptions(Runtime& rt, const std::string& type, const std::string& title, const std::vector<std::string>& lines,
               const std::vector<std::string>& buttons, int defaultButton, const Value& palette = {});

// ---- message windows (kind "m")
// items = text lines; element 14 = the status-line buttons {code, text} shown with a mouse.
Window newMessage(Runtime& rt, const Value& type, const Value& top, const Value& left, const Value& bottom,
                  const Value& right, const Value& title, const Value& palette, const Value& lines);
Window newMessage(Runtime& rt, const std::string& type, const std::string& title, const std::vector<std::string>& lines,
                  const Value& palette = {});
// A modal help window (kind "O", palette "HELP") at row, col; its run result.
Value showHelp(Runtime& rt, const Value& row, const Value& col, const std::string& title,
               const std::vector<std::string>& lines);

// ---- pages and the help index
// Shows the windows one at a time as pages from first: the page shown last (0 when none).
int showPages(Runtime& rt, const Value& windows, int first);
// The help index over the windows: the entry chosen (0 on Esc); last is where
// it starts and, after a choice, the entry chosen or the page shown last.
int helpIndex(Runtime& rt, const Value& windows, int& last);
// The Shift-F1 help of a window with a navigation page between its exit and
// function keys (invalid page: left out).
void keyHelp(Runtime& rt, const Window& w, const Window& navigation, int* last = nullptr);

// Small conversions for the records.
Value stringList(const std::vector<std::string>& v);
std::vector<std::string> textList(const Value& a);

void registerOptions(Runtime& rt);

}  // namespace frame
