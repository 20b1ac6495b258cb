/*
 * Gives function keys their codes and translates key codes to readable names and back. key_name
 * and key_from_name share one table of named keys and turn to function_key, alt_char and
 * ctrl_letter for the regular families. Names are matched loosely on the way in, whatever their
 * case and whether the parts are joined by a space, '+', '_' or '-'. event_in_mask sorts codes
 * into the groups that an event mask selects.
 */
#include "console/keys.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace con::key {

// Returns 0 for a number outside 1 to 12. Plain F2 to F10 are the negatives -1 to -9, with F1
// apart; with a modifier the codes run down from F1's, so Shift-F3 is ShiftF1 - 2. F11 and F12
// start from constants of their own.
int function_key(int n, Mod mod) {
  if (n < 1 || n > 12) return 0;
  if (n <= 10) {
    switch (mod) {
      case Mod::None:
        return n == 1 ? F1 : -(n - 1);
      case Mod::Shift:
        return ShiftF1 - (n - 1);
      case Mod::Ctrl:
        return CtrlF1 - (n - 1);
      case Mod::Alt:
        return AltF1 - (n - 1);
    }
  }
  const int i = n - 11;  // 0 for F11, 1 for F12
  switch (mod) {
    case Mod::None:
      return F11 - i;
    case Mod::Shift:
      return ShiftF11 - i;
    case Mod::Ctrl:
      return CtrlF11 - i;
    case Mod::Alt:
      return AltF11 - i;
  }
  return 0;
}

namespace {

struct Named {
  int code;
  std::string_view name;
};

// Both lookups take the first entry that matches. Names are joined with '-', because normalise()
// turns the other separators into it.
constexpr std::array kNamed{
    Named{Enter, "Enter"},
    Named{Esc, "Esc"},
    Named{Tab, "Tab"},
    Named{ShiftTab, "Shift-Tab"},
    Named{Backspace, "Backspace"},
    Named{Space, "Space"},
    Named{Left, "Left"},
    Named{Right, "Right"},
    Named{Up, "Up"},
    Named{Down, "Down"},
    Named{Home, "Home"},
    Named{End, "End"},
    Named{PgUp, "PgUp"},
    Named{PgDn, "PgDn"},
    Named{Ins, "Ins"},
    Named{Del, "Del"},
    Named{CtrlLeft, "Ctrl-Left"},
    Named{CtrlRight, "Ctrl-Right"},
    Named{CtrlUp, "Ctrl-Up"},
    Named{CtrlDown, "Ctrl-Down"},
    Named{CtrlHome, "Ctrl-Home"},
    Named{CtrlEnd, "Ctrl-End"},
    Named{CtrlPgUp, "Ctrl-PgUp"},
    Named{CtrlPgDn, "Ctrl-PgDn"},
    Named{CtrlEnter, "Ctrl-Enter"},
    Named{CtrlIns, "Ctrl-Ins"},
    Named{CtrlDel, "Ctrl-Del"},
    Named{CtrlTab, "Ctrl-Tab"},
    Named{CtrlBackspace, "Ctrl-Backspace"},
    Named{AltEsc, "Alt-Esc"},
    Named{AltBackspace, "Alt-Backspace"},
    Named{AltEnter, "Alt-Enter"},
    Named{AltTab, "Alt-Tab"},
    Named{AltHome, "Alt-Home"},
    Named{AltEnd, "Alt-End"},
    Named{AltUp, "Alt-Up"},
    Named{AltDown, "Alt-Down"},
    Named{AltLeft, "Alt-Left"},
    Named{AltRight, "Alt-Right"},
    Named{AltPgUp, "Alt-PgUp"},
    Named{AltPgDn, "Alt-PgDn"},
    Named{AltIns, "Alt-Ins"},
    Named{AltDel, "Alt-Del"},
    Named{MouseMove, "MouseMove"},
    Named{LeftDown, "LeftDown"},
    Named{LeftUp, "LeftUp"},
    Named{RightDown, "RightDown"},
    Named{RightUp, "RightUp"},
    Named{LeftDouble, "LeftDouble"},
    Named{RightDouble, "RightDouble"},
    Named{WheelUp, "WheelUp"},
    Named{WheelDown, "WheelDown"},
    Named{Resize, "Resize"},
    Named{Terminate, "Terminate"},
};

bool iequal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// "Shift F1", "shift+f1" and "Shift-F1" all become "Shift-F1"-comparable text.
std::string normalise(std::string_view s) {
  std::string out;
  for (char c : s) out += (c == ' ' || c == '+' || c == '_') ? '-' : c;
  return out;
}

}  // namespace

// The table is searched first, so a code that also falls in a family below keeps its own name.
std::string key_name(int k) {
  for (const auto& n : kNamed)
    if (n.code == k) return std::string(n.name);
  static constexpr std::array<std::pair<Mod, std::string_view>, 4> kMods{
      {{Mod::None, ""}, {Mod::Shift, "Shift-"}, {Mod::Ctrl, "Ctrl-"}, {Mod::Alt, "Alt-"}}};
  for (const auto& [mod, prefix] : kMods)
    for (int n = 1; n <= 12; ++n)
      if (function_key(n, mod) == k) return std::string(prefix) + "F" + std::to_string(n);
  if (k >= CtrlA && k <= CtrlZ) return std::string("Ctrl-") + static_cast<char>('A' + (k - CtrlA));
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-="))
    if (alt_char(c) == k) return std::string("Alt-") + c;
  if (k > 32 && k < 127) return std::string(1, static_cast<char>(k));
  // The last resort is the decimal code, which key_from_name reads back when it has two or more
  // characters.
  return std::to_string(k);
}

std::optional<int> key_from_name(std::string_view name) {
  if (name.empty()) return std::nullopt;
  // A single character stands for itself: "5" is the digit's code 53, not key code 5.
  if (name.size() == 1) return static_cast<unsigned char>(name[0]);
  int number = 0;
  auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), number);
  // The whole text must be a number, minus sign included: "-5" is code -5, while "12ab" goes on to
  // the name lookups.
  if (ec == std::errc() && p == name.data() + name.size()) return number;

  const std::string n = normalise(name);
  for (const auto& k : kNamed)
    if (iequal(k.name, n)) return k.code;
  // The empty prefix matches every name, so it stands last and serves plain F1 to F12.
  static constexpr std::array<std::pair<Mod, std::string_view>, 4> kMods{
      {{Mod::Shift, "Shift-"}, {Mod::Ctrl, "Ctrl-"}, {Mod::Alt, "Alt-"}, {Mod::None, ""}}};
  for (const auto& [mod, prefix] : kMods) {
    // A bare prefix such as "Ctrl-" is skipped, so rest holds at least one character.
    if (n.size() <= prefix.size() || !iequal(std::string_view(n).substr(0, prefix.size()), prefix)) continue;
    std::string_view rest = std::string_view(n).substr(prefix.size());
    if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
      int f = 0;
      auto [q, e] = std::from_chars(rest.data() + 1, rest.data() + rest.size(), f);
      if (e == std::errc() && q == rest.data() + rest.size() && f >= 1 && f <= 12) return function_key(f, mod);
    }
    // "Ctrl+c" arrives here as "Ctrl-c", leaving "c". Shift with a single letter has no match and
    // ends in nullopt.
    if (rest.size() == 1 && mod == Mod::Ctrl && ctrl_letter(rest[0])) return ctrl_letter(rest[0]);
    if (rest.size() == 1 && mod == Mod::Alt && alt_char(rest[0])) return alt_char(rest[0]);
  }
  return std::nullopt;
}

}  // namespace con::key

namespace con {

// A double click counts as a press of its button, since the decoder sends it in place of the
// second down event.
bool event_in_mask(int k, int mask) {
  switch (k) {
    case key::MouseMove:
      return mask & EventMove;
    case key::LeftDown:
    case key::LeftDouble:
      return mask & EventLeftDown;
    case key::LeftUp:
      return mask & EventLeftUp;
    case key::RightDown:
    case key::RightDouble:
      return mask & EventRightDown;
    case key::RightUp:
      return mask & EventRightUp;
    case key::WheelUp:
    case key::WheelDown:
      return mask & EventWheel;
    default:
      // Resize and Terminate land here too, so they pass only when the mask includes
      // EventKeyboard.
      return mask & EventKeyboard;
  }
}

}  // namespace con
