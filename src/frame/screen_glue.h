// The console under the runtime: one Console per runtime, the xBase screen
// and keyboard functions registered over it, and the code pages taken from
// Z_TERMCP and Z_HOSTCP.
//
// Until a console is installed a 25x80 virtual one is made on first use and
// the frame's bottom-line messages and questions keep their plain stand-in.
// The program installs the terminal with installTerminal(); tests install a
// VirtualTerminal with installConsole() to see the frame's own drawing.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/terminal.h"
#include "console/virtual_terminal.h"
#include "xbase/runtime.h"

namespace frame {

using xb::Runtime;

con::Console& console(Runtime& rt);
// Puts a console over the device, in step with the runtime's colour and
// cursor settings and the code pages of the environment; the frame's
// messages, waits and questions then go to it.
con::Console& installConsole(Runtime& rt, std::unique_ptr<con::Backend> device);
// The terminal of the program; throws con::TerminalError without one.
con::Console& installTerminal(Runtime& rt, const con::TerminalOptions& options = {});
bool consoleInstalled(Runtime& rt);
// Gives the device back (the terminal as it was found); the frame's messages
// return to the plain stand-in and a later use makes a virtual console again.
void closeConsole(Runtime& rt);
// The virtual device under the console, nullptr on the terminal.
con::VirtualTerminal* virtualDevice(Runtime& rt);

// Code page by the names the environment uses ("852", "CP852", "RO852",
// "1250", "ROWIN", "ISO-8859-2", ...); nullptr for UTF-8 or an unknown name.
const con::CodePage* codePageNamed(std::string_view name);
// Z_TERMCP names the page of the console; Z_HOSTCP, when set too, the page of
// the program's text, which the terminal translates. The screen holds the
// program's bytes, so its page is the host page when given, else the
// console page. Returns the page number in force.
int applyCodePages(Runtime& rt);

// SETCOLOR and SETCURSOR through the console and the runtime's settings.
std::string setColour(Runtime& rt, std::string_view colours);
int setCursorShape(Runtime& rt, int shape);

void registerScreenFunctions(Runtime& rt);

}  // namespace frame
