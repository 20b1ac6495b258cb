// A child process that runs an update and kills itself with SIGKILL at a
// given write step of the journal, for crash tests: the parent then does
// what the next start does and looks at the files.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "frame/journal.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace testsupport {

// Runs body in a child armed to die at the step (0: never); the steps it
// passed when it lived to its end, else 0. status receives the child's: 0
// when body answered true, 4 when false, 3 when it threw. Nothing the
// parent has open is shared with the child.
inline long runKilledAt(xb::Runtime& rt, long killAt, int* status, const std::function<bool()>& body) {
  xdb::workAreas(rt).closeAll();
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    frame::crashpoint::arm(killAt);
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      _exit(3);
    }
    long steps = frame::crashpoint::passed();
    (void)!write(fds[1], &steps, sizeof steps);
    _exit(ok ? 0 : 4);
  }
  close(fds[1]);
  long steps = 0;
  if (read(fds[0], &steps, sizeof steps) != ssize_t(sizeof steps)) steps = 0;
  close(fds[0]);
  waitpid(child, status, 0);
  return steps;
}

// The next start's recovery of the transaction of the name: true when none
// was left or it was rolled back.
inline bool recoverJournal(xb::Runtime& rt, const std::string& name = "JURDOLMA") {
  const xb::Value found = frame::existTransaction(rt, name);
  const bool ok = !found.isNil() && (!found.asBool() || frame::rollbackTransaction(rt, name).asBool());
  xdb::workAreas(rt).closeAll();
  return ok;
}

}  // namespace testsupport
