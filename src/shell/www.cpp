/*
 * Shows a web address and reports whether that worked. The installation's RUND command comes
 * first, and its own result is returned. Only when gcmdBegin does not open that command is a
 * process started directly, and only a failed start there puts up an error.
 */
#include "shell/www.h"

#include <cstdlib>

#include "frame/frame.h"
#include "frame/records.h"
#include "scripts/gcmd.h"
#include "services/programs.h"
#include "xbase/text.h"

namespace shell {

bool wwwRund(xb::Runtime& rt, const std::string& addressIn) {
  const std::string address(xb::alltrim(addressIn));
  if (address.empty()) return false;
  // A Z_EXEHTM set to an empty text counts as unset: both ways below then take xdg-open.
  const char* browser = std::getenv("Z_EXEHTM");
  {
    // The installation's command is given the program and the address.
    xb::Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X_1", frame::arrayOf({xb::Value::string(browser && *browser ? browser : "xdg-open"),
                                             xb::Value::string(address)}));
    if (scripts::gcmdBegin(rt, "RUND", {}, {}, {}, xb::Value::logical(false), xb::Value::logical(false))) {
      scripts::GcmdScope open(rt);
      return scripts::gcmdRun(rt, "");
    }
  }
  services::CommandLine cmd;
  cmd.argv = {browser && *browser ? browser : "xdg-open", address};
  std::string error;
  const pid_t pid = services::startCommand(cmd, true, &error);
  if (pid < 0) {
    frame::showError(rt, "Pagina web nu poate fi deschisa: " + error);
    return false;
  }
  // The desktop's opener hands the address on and ends at once.
  if (!(browser && *browser)) services::waitCommand(pid);
  // True says only that the process started: a configured browser may run on until it is closed,
  // so it is not waited for.
  return true;
}

void registerWww(xb::Runtime& rt) {
  rt.registerFunction("X_WWWRUND",
                      [](xb::Runtime& rt, xb::Args& a) { return xb::Value::logical(wwwRund(rt, a.str(0))); });
}

}  // namespace shell
