// Key and mouse event codes returned by the key reader (the classic INKEY
// codes, with Ctrl+letter moved to 512 + letter so it no longer collides
// with the cursor keys), and the event-mask bits.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace con::key {

// Control keys.
inline constexpr int None = 0;
inline constexpr int Home = 1;
inline constexpr int CtrlRight = 2;
inline constexpr int PgDn = 3;
inline constexpr int Right = 4;
inline constexpr int Up = 5;
inline constexpr int End = 6;
inline constexpr int Del = 7;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int CtrlEnter = 10;
inline constexpr int Enter = 13;
inline constexpr int PgUp = 18;
inline constexpr int Left = 19;
inline constexpr int Ins = 22;
inline constexpr int CtrlEnd = 23;
inline constexpr int Down = 24;
inline constexpr int CtrlLeft = 26;
inline constexpr int Esc = 27;
inline constexpr int F1 = 28;
inline constexpr int CtrlHome = 29;
inline constexpr int CtrlPgDn = 30;
inline constexpr int CtrlPgUp = 31;
inline constexpr int Space = 32;

inline constexpr int CtrlBackspace = 127;
inline constexpr int ShiftTab = 271;
inline constexpr int CtrlUp = 397;
inline constexpr int CtrlDown = 401;
inline constexpr int CtrlIns = 402;
inline constexpr int CtrlDel = 403;
inline constexpr int CtrlTab = 404;

inline constexpr int AltEsc = 257;
inline constexpr int AltBackspace = 270;
inline constexpr int AltEnter = 284;
inline constexpr int AltTab = 421;
inline constexpr int AltHome = 407;
inline constexpr int AltUp = 408;
inline constexpr int AltPgUp = 409;
inline constexpr int AltLeft = 411;
inline constexpr int AltRight = 413;
inline constexpr int AltEnd = 415;
inline constexpr int AltDown = 416;
inline constexpr int AltPgDn = 417;
inline constexpr int AltIns = 418;
inline constexpr int AltDel = 419;

// Function keys.
inline constexpr int F2 = -1, F3 = -2, F4 = -3, F5 = -4, F6 = -5;
inline constexpr int F7 = -6, F8 = -7, F9 = -8, F10 = -9;
inline constexpr int F11 = -40, F12 = -41;
inline constexpr int ShiftF1 = -10, ShiftF10 = -19, ShiftF11 = -42, ShiftF12 = -43;
inline constexpr int CtrlF1 = -20, CtrlF10 = -29, CtrlF11 = -44, CtrlF12 = -45;
inline constexpr int AltF1 = -30, AltF10 = -39, AltF11 = -46, AltF12 = -47;

enum class Mod { None, Shift, Ctrl, Alt };

// Fn (n = 1..12) plain or with one modifier.
int function_key(int n, Mod mod = Mod::None);

// Ctrl+letter: 513 (Ctrl-A) .. 538 (Ctrl-Z).
constexpr int ctrl_letter(char c) {
  return (c >= 'a' && c <= 'z') ? 512 + (c - 'a' + 1) : (c >= 'A' && c <= 'Z') ? 512 + (c - 'A' + 1) : 0;
}
inline constexpr int CtrlA = ctrl_letter('A');
inline constexpr int CtrlB = ctrl_letter('B');
inline constexpr int CtrlC = ctrl_letter('C');
inline constexpr int CtrlD = ctrl_letter('D');
inline constexpr int CtrlE = ctrl_letter('E');
inline constexpr int CtrlF = ctrl_letter('F');
inline constexpr int CtrlG = ctrl_letter('G');
inline constexpr int CtrlH = ctrl_letter('H');
inline constexpr int CtrlI = ctrl_letter('I');
inline constexpr int CtrlJ = ctrl_letter('J');
inline constexpr int CtrlK = ctrl_letter('K');
inline constexpr int CtrlL = ctrl_letter('L');
inline constexpr int CtrlM = ctrl_letter('M');
inline constexpr int CtrlN = ctrl_letter('N');
inline constexpr int CtrlO = ctrl_letter('O');
inline constexpr int CtrlP = ctrl_letter('P');
inline constexpr int CtrlQ = ctrl_letter('Q');
inline constexpr int CtrlR = ctrl_letter('R');
inline constexpr int CtrlS = ctrl_letter('S');
inline constexpr int CtrlT = ctrl_letter('T');
inline constexpr int CtrlU = ctrl_letter('U');
inline constexpr int CtrlV = ctrl_letter('V');
inline constexpr int CtrlW = ctrl_letter('W');
inline constexpr int CtrlX = ctrl_letter('X');
inline constexpr int CtrlY = ctrl_letter('Y');
inline constexpr int CtrlZ = ctrl_letter('Z');

// Alt+letter and Alt+digit follow the PC scan codes: Alt-A 286, Alt-B 304,
// Alt-Q 272, Alt-1 376 .. Alt-0 385. 0 when the character has no Alt code.
constexpr int alt_char(char c) {
  // Scan codes of the letter rows of a PC keyboard; Alt+key is 256 + scan code.
  constexpr std::string_view rowQ = "QWERTYUIOP", rowA = "ASDFGHJKL", rowZ = "ZXCVBNM";
  const char u = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
  if (auto p = rowQ.find(u); p != std::string_view::npos) return 256 + 16 + int(p);
  if (auto p = rowA.find(u); p != std::string_view::npos) return 256 + 30 + int(p);
  if (auto p = rowZ.find(u); p != std::string_view::npos) return 256 + 44 + int(p);
  if (c >= '1' && c <= '9') return 376 + (c - '1');
  if (c == '0') return 385;
  if (c == '-') return 386;
  if (c == '=') return 387;
  return 0;
}
inline constexpr int AltA = alt_char('A');
inline constexpr int AltB = alt_char('B');
inline constexpr int AltC = alt_char('C');
inline constexpr int AltD = alt_char('D');
inline constexpr int AltE = alt_char('E');
inline constexpr int AltF = alt_char('F');
inline constexpr int AltG = alt_char('G');
inline constexpr int AltH = alt_char('H');
inline constexpr int AltI = alt_char('I');
inline constexpr int AltJ = alt_char('J');
inline constexpr int AltK = alt_char('K');
inline constexpr int AltL = alt_char('L');
inline constexpr int AltM = alt_char('M');
inline constexpr int AltN = alt_char('N');
inline constexpr int AltO = alt_char('O');
inline constexpr int AltP = alt_char('P');
inline constexpr int AltQ = alt_char('Q');
inline constexpr int AltR = alt_char('R');
inline constexpr int AltS = alt_char('S');
inline constexpr int AltT = alt_char('T');
inline constexpr int AltU = alt_char('U');
inline constexpr int AltV = alt_char('V');
inline constexpr int AltW = alt_char('W');
inline constexpr int AltX = alt_char('X');
inline constexpr int AltY = alt_char('Y');
inline constexpr int AltZ = alt_char('Z');

// The pick-list convention: clears the field, the chosen text follows.
inline constexpr int ClearField = 537;

// Mouse events.
inline constexpr int MouseMove = 1001;
inline constexpr int LeftDown = 1002;
inline constexpr int LeftUp = 1003;
inline constexpr int RightDown = 1004;
inline constexpr int RightUp = 1005;
inline constexpr int LeftDouble = 1006;
inline constexpr int RightDouble = 1007;
inline constexpr int WheelUp = 1014;
inline constexpr int WheelDown = 1015;

// The terminal changed size; handled inside the console unless asked for.
inline constexpr int Resize = 1101;
// The system asked the program to end (SIGTERM, SIGHUP, SIGINT; the event's
// row holds the signal number); handled by the console's callback.
inline constexpr int Terminate = 1102;

constexpr bool is_mouse(int k) { return (k >= MouseMove && k <= RightDouble) || k == WheelUp || k == WheelDown; }

// Readable name ("Enter", "Shift-F1", "Ctrl-A", "Alt-X", "a") and back.
// Numbers in braces-free form ("537") are accepted by key_from_name too.
std::string key_name(int k);
std::optional<int> key_from_name(std::string_view name);

}  // namespace con::key

namespace con {

// Event-mask bits for INKEY / NEXTKEY.
inline constexpr int EventMove = 1;
inline constexpr int EventLeftDown = 2;
inline constexpr int EventLeftUp = 4;
inline constexpr int EventRightDown = 8;
inline constexpr int EventRightUp = 16;
inline constexpr int EventMiddle = 32;
inline constexpr int EventWheel = 64;
inline constexpr int EventKeyboard = 128;
inline constexpr int EventAll = 255;

// True when event code k passes the mask.
bool event_in_mask(int k, int mask);

}  // namespace con
