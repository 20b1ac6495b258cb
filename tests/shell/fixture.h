// The services' runtime with the shell's routines on top.
#pragma once

#include "services/fixture.h"
#include "shell/shell.h"

namespace shelltest {

using namespace servicestest;

class ShellTest : public ServicesTest {
 protected:
  ShellTest() { shell::registerShell(rt); }
};

}  // namespace shelltest
