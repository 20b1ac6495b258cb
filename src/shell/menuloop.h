// The main menu bar of the program and the loop that shows it until the
// user leaves.
#pragma once

#include <vector>

#include "frame/window.h"
#include "shell/mainproc.h"

namespace shell {

// The menu bar over the menu tree: each item runs its routine.
frame::Window mainMenuBar(Runtime& rt, const std::vector<MenuCommand>& menu);
// Shows the bar again after every command until a command or Esc ends the program.
void menuLoop(Runtime& rt);

void registerMenuLoop(Runtime& rt);

}  // namespace shell
