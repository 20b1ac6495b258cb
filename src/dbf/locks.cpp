/*
 * Takes, polls, queries and releases byte-range locks through fcntl, and marks how a file is
 * opened. The lock calls all send a request built by makeFlock, and waitLock repeats tryLock until
 * it succeeds or time runs out. An opening is marked in two steps, the byte first and then the
 * flock, and the second failing undoes the first.
 */
#include "dbf/locks.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/vfs.h>

#include <thread>

#include "dbf/error.h"
#include "dbf/file.h"
#include "dbf/table.h"

namespace dbf {

// A length of 0 would mean up to the end of the file, however far it grows.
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
    // Either errno may report a conflict, which is an ordinary answer here and not an error.
    if (errno == EAGAIN || errno == EACCES) return false;
    throw Error(ErrorCode::Lock, f.path(), "lock failed", errno);
  }
}

void waitLock(const File& f, uint64_t start, uint64_t length, LockType type, int timeoutMs) {
  if (tryLock(f, start, length, type)) return;
  settleAppends();  // the holder may be waiting for our append lock
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  auto pause = std::chrono::microseconds(20);
  while (!tryLock(f, start, length, type)) {
    // Tested only after a failed attempt, so even a timeout of 0 tries again after settleAppends.
    if (std::chrono::steady_clock::now() > deadline)
      throw Error(ErrorCode::Lock, f.path(), "timed out waiting for the update lock");
    std::this_thread::sleep_for(pause);
    // Doubles from 20 microseconds up to 2560, the first value past the limit, and stays there.
    if (pause < std::chrono::milliseconds(2)) pause *= 2;
  }
}

void unlock(const File& f, uint64_t start, uint64_t length) {
  struct flock fl = makeFlock(start, length, F_UNLCK);
  while (::fcntl(f.fd(), F_OFD_SETLK, &fl) != 0) {
    if (errno != EINTR) throw Error(ErrorCode::Lock, f.path(), "unlock failed", errno);
  }
}

bool wholeFileLocksApply(uint64_t fsType) {
  // Cutting to 32 bits drops the sign extension that a value such as 0xFF534D42 gets where f_type
  // is a 32-bit signed type.
  switch (static_cast<uint32_t>(fsType)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
      return false;
    default:
      return true;
  }
}

namespace {

bool tryByteMark(const File& f, bool exclusive) {
  if (!exclusive) return tryLock(f, lockpos::kOpenMode, 1, LockType::Read);
  if (!f.readOnly()) return tryLock(f, lockpos::kOpenMode, 1, LockType::Write);
  // Only a query, since fcntl refuses a write lock on a descriptor not open for writing; the read
  // lock taken next still makes another opening's write mark fail.
  if (lockedElsewhere(f, lockpos::kOpenMode, 1, LockType::Write)) return false;
  return tryLock(f, lockpos::kOpenMode, 1, LockType::Read);
}

// The flock belongs to this open file description, like the byte locks: closing the file
// releases it. A read-only descriptor may hold LOCK_EX.
bool tryWholeFileMark(File& f, bool exclusive) {
  struct statfs fs {};
  // Success without the flag set: here the byte mark alone stands for the opening. If fstatfs
  // fails, flock is tried anyway.
  if (::fstatfs(f.fd(), &fs) == 0 && !wholeFileLocksApply(static_cast<uint64_t>(fs.f_type))) return true;
  for (;;) {
    if (::flock(f.fd(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
      f.setWholeFileLocked(true);
      return true;
    }
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    throw Error(ErrorCode::Lock, f.path(), "whole-file lock failed", errno);
  }
}

}  // namespace

bool tryOpenModeLock(File& f, bool exclusive) {
  if (!tryByteMark(f, exclusive)) return false;
  if (tryWholeFileMark(f, exclusive)) return true;
  // Gives the byte back, or a file kept open after the refusal would go on blocking others.
  unlock(f, lockpos::kOpenMode, 1);
  return false;
}

bool lockedElsewhere(const File& f, uint64_t start, uint64_t length, LockType type) {
  struct flock fl = makeFlock(start, length, type == LockType::Write ? F_WRLCK : F_RDLCK);
  while (::fcntl(f.fd(), F_OFD_GETLK, &fl) != 0) {
    if (errno != EINTR) throw Error(ErrorCode::Lock, f.path(), "lock query failed", errno);
  }
  // The query takes no lock: the kernel overwrites fl with a conflicting lock, or sets only its
  // type to F_UNLCK when there is none.
  return fl.l_type != F_UNLCK;
}

}  // namespace dbf
