/*
 * Forks a child that runs a body and then sleeps, with one byte over a pipe telling the parent
 * that the body is done.
 */
#include "support/child_hold.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

pid_t holdInChild(const std::function<void()>& body) {
  int ready[2];
  if (pipe(ready) != 0) return 0;
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    body();
    char c = 'r';
    (void)!write(ready[1], &c, 1);
    pause();
    _exit(0);
  }
  // Without this close, read would never see end of file when the child dies before writing.
  close(ready[1]);
  char c;
  const bool held = child > 0 && read(ready[0], &c, 1) == 1;
  close(ready[0]);
  if (held) return child;
  if (child > 0) waitpid(child, nullptr, 0);
  return 0;
}

void releaseChild(pid_t child) {
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace testsupport
