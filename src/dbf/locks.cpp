#include "dbf/locks.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <thread>

#include "dbf/error.h"
#include "dbf/file.h"

namespace dbf {

static struct flock makeFlock(uint64_t start, uint64_t length, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  fl.l_len = static_cast<off_t>(length);
  fl.l_pid = 0;  // required by OFD locks
  return fl;
}

bool tryLock(const File& f, uint64_t start, uint64_t length, LockType type) {
  struct flock fl = makeFlock(start, length, type == LockType::Write ? F_WRLCK : F_RDLCK);
  for (;;) {
    if (::fcntl(f.fd(), F_OFD_SETLK, &fl) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw Error(ErrorCode::Lock, f.path(), "lock failed", errno);
  }
}

void waitLock(const File& f, uint64_t start, uint64_t length, LockType type, int timeoutMs) {
  if (tryLock(f, start, length, type)) return;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::microseconds(20);
  while (!tryLock(f, start, length, type)) {
    if (std::chrono::steady_clock::now() > deadline)
      throw Error(ErrorCode::Lock, f.path(), "timed out waiting for the update lock");
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
}

void unlock(const File& f, uint64_t start, uint64_t length) {
  struct flock fl = makeFlock(start, length, F_UNLCK);
  while (::fcntl(f.fd(), F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) throw Error(ErrorCode::Lock, f.path(), "unlock failed", errno);
  }
}

bool tryOpenModeLock(const File& f, bool exclusive) {
  if (!exclusive) return tryLock(f, lockpos::kOpenMode, 1, LockType::Read);
  if (!f.readOnly()) return tryLock(f, lockpos::kOpenMode, 1, LockType::Write);
  if (lockedElsewhere(f, lockpos::kOpenMode, 1, LockType::Write)) return false;
  return tryLock(f, lockpos::kOpenMode, 1, LockType::Read);
}

bool lockedElsewhere(const File& f, uint64_t start, uint64_t length, LockType type) {
  struct flock fl = makeFlock(start, length, type == LockType::Write ? F_WRLCK : F_RDLCK);
  while (::fcntl(f.fd(), F_OFD_GETLK, &fl) != 0) {
    if (errno != EINTR) throw Error(ErrorCode::Lock, f.path(), "lock query failed", errno);
  }
  return fl.l_type != F_UNLCK;
}

}  // namespace dbf
