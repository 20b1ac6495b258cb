// The real device: the terminal on stdin/stdout through ncursesw. Output is
// UTF-8 of the code-page glyphs in 16 colours; input is read raw and decoded
// by KeyDecoder, with xterm mouse reporting.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "console/backend.h"

namespace con {

struct TerminalOptions {
  bool mouse = true;
  // How long the terminal may pause inside an escape sequence; a lone ESC
  // is the Esc key once this has passed.
  double escape_timeout = 0.05;
  double double_click = 0.5;
  std::string title;  // console code-page bytes; empty leaves the title alone
};

class TerminalError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Takes over the terminal until the device is destroyed (one at a time).
// Throws TerminalError when stdin or stdout is not a terminal.
std::unique_ptr<Backend> open_terminal(const TerminalOptions& options = {});

}  // namespace con
