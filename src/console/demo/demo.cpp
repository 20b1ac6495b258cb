// Draws a centred 60x11 window with a Romanian title and shows the code of
// every key or mouse event until Esc; redraws when the terminal is resized.
// Used by the end-to-end terminal test.
#include <cstdio>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/terminal.h"

namespace {

// Both sizes include the frame, leaving 58 columns inside.
constexpr int kWidth = 60, kHeight = 11;

// Converted text has one byte per cell, so size() gives the width on screen.
std::string text(const char* utf8) { return con::codepage(852).from_utf8(utf8); }

// Computed afresh on each call because the screen may have been resized; 25 rows give (25 - 11) /
// 2 = 7.
int top_of(const con::Console& c) { return (c.maxrow() + 1 - kHeight) / 2; }
int left_of(const con::Console& c) { return (c.maxcol() + 1 - kWidth) / 2; }

void draw(con::Console& c) {
  const int top = top_of(c), left = left_of(c), bottom = top + kHeight - 1, right = left + kWidth - 1;
  c.dispbegin();
  c.cls();
  c.dispbox(top, left, bottom, right, 2, "W+/B");
  const std::string title = text("Gestiune stocuri - Intrări");
  // The title has 26 characters, so (58 - 26) / 2 = 16 columns stay free on its left inside the
  // frame.
  c.say(top + 1, left + 1 + (kWidth - 2 - static_cast<int>(title.size())) / 2, title, "GR+/B");
  // Already code page bytes, so not passed through text(). The 1 + 58 + 1 cells also replace the
  // frame's sides on this row.
  c.say(top + 2, left, "\xCC" + std::string(kWidth - 2, '\xCD') + "\xB9", "W+/B");
  c.say(top + 4, left + 3, text("Litere: ăâîşţ ĂÂÎŞŢ"));
  c.say(top + 5, left + 3, text("Săgeţi: \x10 \x11 \x18 \x19 \x1E \x1F  Umbre: ░▒▓█"));
  c.say(top + 7, left + 3, text("Apăsaţi o tastă (Esc: ieşire)"));
  c.say(c.maxrow(), 0, std::string(static_cast<size_t>(c.maxcol() + 1), ' '), "N/W");
  c.say(c.maxrow(), 1, text("Esc - Abandonare"), "N/W");
  c.dispend();
}

}  // namespace

int main() {
  try {
    con::TerminalOptions options;
    options.title = text("Gestiune stocuri");
    con::Console c(con::open_terminal(options));
    c.setcursor(0);
    c.setcolor("W/B,N/W");
    // Runs inside inkey() after the screen has its new size, so the loop below needs no resize
    // case.
    c.on_resize([&](int, int) { draw(c); });
    draw(c);

    for (;;) {
      const int k = c.inkey(0);
      std::string line = "Tasta: " + std::to_string(k) + " " + con::key::key_name(k);
      if (con::key::is_mouse(k)) line += " la " + std::to_string(c.mouse_row()) + "," + std::to_string(c.mouse_col());
      // Padding to 54 columns wipes what a longer previous line left behind and stops short of the
      // right frame.
      line.resize(kWidth - 6, ' ');
      c.say(top_of(c) + 9, left_of(c) + 3, line, "W+/B");
      if (k == con::key::Esc) break;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "console_demo: %s\n", e.what());
    return 1;
  }
  return 0;
}
