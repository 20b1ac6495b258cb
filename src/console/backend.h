// What the console needs from a device: showing the screen, reading input
// events, time, sound and the window title. The terminal and the virtual
// (test) device implement it.
#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "console/codepage.h"
#include "console/event.h"
#include "console/screen.h"

namespace con {

// SETCURSOR shapes.
enum class CursorShape { None = 0, Normal = 1, Insert = 2, Full = 3, UpperHalf = 4 };

struct CursorState {
  int row = 0, col = 0;
  CursorShape shape = CursorShape::Normal;
};

// Raised by a device that can deliver no more input (a test script ran out
// while the program waits for ever).
class InputExhausted : public std::runtime_error {
 public:
  InputExhausted() : std::runtime_error("no more input events") {}
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Size of the device in cells (rows, columns).
  virtual std::pair<int, int> size() const = 0;
  // Shows the screen's dirty rows (all rows after a resize) and the cursor.
  virtual void present(const Screen& screen, const CursorState& cursor) = 0;
  // The next input event. timeout < 0 waits for ever, 0 only looks.
  virtual std::optional<Event> read_event(double timeout) = 0;
  // Drops input the user typed ahead.
  virtual void discard_input() = 0;

  // Seconds on a monotonic clock, and a pause that reads no input.
  virtual double now() = 0;
  virtual void sleep(double seconds) = 0;

  // A tone; returns after it sounded (seconds long).
  virtual void tone(double frequency, double seconds) = 0;
  // Window title, in console code-page bytes.
  virtual void set_title(std::string_view text) = 0;
  // The code page of the screen's bytes and of keyboard input.
  virtual void set_codepage(const CodePage& cp) = 0;
  virtual bool has_mouse() const = 0;

  // Hands the device to another program that uses the terminal itself, and
  // takes it back; the next present() redraws everything.
  virtual void suspend() {}
  virtual void resume() {}
  // Forgets what the device shows: the next present() redraws everything.
  virtual void invalidate() {}
};

}  // namespace con
