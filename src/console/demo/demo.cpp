// Draws a framed window with a Romanian title and shows the code of every
// key pressed until Esc. Used by the end-to-end terminal test.
#include <cstdio>
#include <exception>
#include <string>

#include "console/console.h"
#include "console/terminal.h"

int main() {
    try {
        const con::CodePage& cp = con::codepage(852);
        auto text = [&](const char* utf8) { return cp.from_utf8(utf8); };

        con::TerminalOptions options;
        options.title = text("Gestiune stocuri");
        con::Console c(con::open_terminal(options));
        c.setcursor(0);
        c.setcolor("W/B,N/W");
        c.dispbegin();
        c.cls();
        const int top = 5, left = 10, bottom = 15, right = 69;
        c.dispbox(top, left, bottom, right, 2, "W+/B");
        const std::string title = text("Gestiune stocuri - Intrări");
        c.say(top + 1, left + 1 + (right - left - 1 - static_cast<int>(title.size())) / 2, title, "GR+/B");
        c.say(top + 2, left, std::string("\xCC") + std::string(right - left - 1, '\xCD') + "\xB9", "W+/B");
        c.say(top + 4, left + 3, text("Litere: ăâîşţ ĂÂÎŞŢ"));
        c.say(top + 5, left + 3, text("Săgeţi: \x10 \x11 \x18 \x19 \x1E \x1F  Umbre: ░▒▓█"));
        c.say(top + 7, left + 3, text("Apăsaţi o tastă (Esc: ieşire)"));
        c.say(c.maxrow(), 0, std::string(c.maxcol() + 1, ' '), "N/W");
        c.say(c.maxrow(), 1, text("Esc - Abandonare"), "N/W");
        c.dispend();

        for (;;) {
            const int k = c.inkey(0);
            std::string line = "Tasta: " + std::to_string(k) + " " + con::key::key_name(k);
            if (con::key::is_mouse(k))
                line += " la " + std::to_string(c.mouse_row()) + "," + std::to_string(c.mouse_col());
            line.resize(static_cast<size_t>(right - left - 5), ' ');
            c.say(top + 9, left + 3, line, "W+/B");
            if (k == con::key::Esc) break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "console_demo: %s\n", e.what());
        return 1;
    }
    return 0;
}
