// The frame on the terminal: a background screen, a message window with a
// Romanian text, the Retry/Abandon question, then a bottom-line message
// that names the answer. Used by the end-to-end terminal test.
#include <cstdio>
#include <exception>
#include <string>

#include "frame/console_ui.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "xbase/runtime.h"

namespace {

std::string cp(const char* utf8) { return con::codepage(852).from_utf8(utf8); }

}  // namespace

int main() {
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  frame::registerFrame(rt);
  try {
    con::TerminalOptions options;
    options.title = cp("Gestiune stocuri");
    frame::installTerminal(rt, options);
    frame::Window screen = frame::newScreen(rt, xb::Value(), xb::Value(), xb::Value(),
                                            xb::Value::string(cp("Gestiune stocuri")), xb::Value(), xb::Value());
    frame::createWindow(rt, screen);
    frame::Window w =
        frame::newMessageWindow(rt, "m", xb::Value::string(cp("Atenţie")), xb::Value(),
                                {cp("Fişierul de preţuri a fost închis."), cp("Apăsaţi Enter pentru continuare.")});
    frame::popupWindow(rt, w);
    bool retry = frame::ui(rt).retryAbandon(cp("Fişier blocat de alt utilizator"));
    frame::bottomMessage(rt, frame::kInfo, retry ? "Ales: Reluare" : "Ales: Abandon", 0.0);
    frame::destroyWindow(rt, screen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "frame_demo: %s\n", e.what());
    return 1;
  } catch (const xb::ProgramExit& x) {
    std::fprintf(stderr, "frame_demo: %s\n", x.message.c_str());
    return 1;
  }
  return 0;
}
