#include "frame/stop.h"

#include <csignal>
#include <string>

#include "frame/frame.h"
#include "frame/journal.h"

namespace frame {

namespace {

std::string signalName(int sig) {
  switch (sig) {
    case SIGHUP:
      return "SIGHUP";
    case SIGINT:
      return "SIGINT";
    default:
      return "SIGTERM";
  }
}

}  // namespace

void endOnRequest(Runtime& rt, int sig) {
  FrameState& st = state(rt);
  // Asked while the exit itself waits for a key: the exit goes on without it.
  if (st.ending) throw xb::ProgramExit{st.endLevel, st.endMessage};
  if (inTransaction(rt)) {
    try {
      rollbackTransaction(rt, currentTransaction(rt));
    } catch (xb::ProgramExit&) {
      throw;
    } catch (...) {
      // The journal stays; the next start offers the rollback.
    }
  }
  // Nobody may be there to press a key, nor a terminal to show it on.
  st.quietEnd = true;
  zEnd(rt, 1, "Program oprit la cererea sistemului (" + signalName(sig) + ")");
}

}  // namespace frame
