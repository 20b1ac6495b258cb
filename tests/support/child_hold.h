// A child process that takes something (a lock, an open table, a
// transaction) and holds it while the test looks on from the parent.
#pragma once

#include <sys/types.h>

#include <functional>

namespace testsupport {

// Forks a child that runs body and then waits to be killed; returns its pid
// once body is done, 0 when the child did not get that far. What body takes
// is held only while it lives on: body keeps it (on the heap) past its return.
pid_t holdInChild(const std::function<void()>& body);
// Kills a holding child and waits for it (nothing for 0).
void releaseChild(pid_t child);

}  // namespace testsupport
