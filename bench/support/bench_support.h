// What the benchmarks that run screens, listings and templates share: the
// routines of the layers under the business subsystems, a clock whose waits
// take no time, and the seconds since a moment.
#pragma once

#include <chrono>

#include "frame/frame.h"
#include "frame/schema.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace benchsupport {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// Pauses (a lock retry, a message's wait) must not count in a figure.
struct QuietClock : xb::Clock {
  void sleep(double) override {}
};

// The tables of the frame, printing, shell, scripts and templates, for a new data directory.
inline void declarePlatformTables(frame::Schema& s) {
  frame::declareFrameTables(s);
  output::declareOutputTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  scripts::declareTemplateTables(s);
}

// Runtime, tables, frame, services, shell, scripts and printing, in the order
// the program registers them.
inline void registerPlatform(xb::Runtime& rt) {
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  services::registerServices(rt);
  shell::registerShell(rt);
  scripts::registerScripts(rt);
  output::registerOutput(rt);
}

}  // namespace benchsupport
