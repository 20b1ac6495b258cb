// Key records, the frame's global keys, and the one key reader of the
// application: function keys of the active window and global keys run
// their actions inside it; the function-key menu and the key help lists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame/window.h"

namespace frame {

// Key record {code, help text, action}.
namespace keyItem {
inline constexpr size_t Code = 1, Help = 2, Action = 3;
}

Value newKey(int code, const std::string& help, const Value& action);
int keyCode(const Value& key);
std::string keyHelp(const Value& key);
// The record of a code in a key list, or NIL.
Value findKey(const Value& list, int code);
// Adds or replaces by code (keeping the position); a record without action
// deletes the code. Returns the previous record, or {code, "", NIL}.
Value setKey(const Value& list, const Value& key);

// The frame's global keys (the live list).
Value globalKeys(Runtime& rt);
// Global keys off keeps only F9 and Ctrl-F1; returns the previous state.
bool switchGlobalKeys(Runtime& rt, std::optional<bool> on);

// The raw read: idle hooks around it, left releases swallowed, a left press
// turned into a double click when one follows within 0.2 s (not with "*").
// wait: none looks once, 0 waits for ever, else seconds.
int readKey(Runtime& rt, std::optional<double> wait, const std::string& options = "");
// The key reader: readKey, then function keys of the active window and
// global keys run their actions and reading starts again.
int zInkey(Runtime& rt, std::optional<double> wait, const std::string& options = "");
// While suspended (the function-key menu is open) no key action runs.
bool suspendKeyActions(Runtime& rt, bool on);

// The function-key menu of w: true when an action was chosen and run.
bool zFx(Runtime& rt, const Window& w);
// Message windows listing the key help texts (invalid when nothing to list).
Window helpExitKeys(Runtime& rt, const Window& w);
Window helpFuncKeys(Runtime& rt, const Window& w);
// Help lines in key order: a key before its Shift, Ctrl and Alt forms, F1-F9
// before F10-F12, Alt plus a letter last.
std::vector<std::string> sortHelpLines(const std::vector<std::string>& lines);

// A pull-down of the menus (kind "p" added) over commands {text, action, , shortcut}, centred
// unless given its top row and left column.
Window newPulldown(Runtime& rt, const std::string& type, const Value& title, const Value& palette,
                   const Value& commands, int current, std::optional<int> top = {}, std::optional<int> left = {});
// A message window (kind "m" added) of the lines, placed as the message routines place it.
Window newMessageWindow(Runtime& rt, const std::string& type, const Value& title, const Value& palette,
                        const std::vector<std::string>& lines);

void registerKeys(Runtime& rt);

}  // namespace frame
