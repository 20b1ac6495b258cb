// Byte-range locks shared with the other xBase programs of an installation.
//
// Open-file-description locks: they belong to one open() of the file, survive the closing of
// another descriptor of the same file, and conflict with other descriptions' locks, including
// another open of the same file in this process and classic fcntl locks of other processes.
#pragma once

#include <cstdint>

namespace dbf {

class File;

namespace lockpos {
constexpr uint64_t kRecordBase = 1'000'000'000;  // record n: byte kRecordBase + n
constexpr uint64_t kAppend = 1'000'000'000;      // append lock of a DBF
constexpr uint64_t kTableStart = 1'000'000'001;  // FLOCK range
constexpr uint64_t kTableLength = 1'000'000'000;
constexpr uint64_t kIndexUpdate = 1'000'000'000;  // update lock of an NTX (also used for a DBT)
constexpr uint64_t kOpenMode = 0x7FFFFFFF;        // read lock: shared open; write lock: exclusive
inline uint64_t record(uint32_t recno) { return kRecordBase + recno; }
}  // namespace lockpos

enum class LockType { Read, Write };

// One non-blocking attempt: false when another description holds a conflicting lock.
// Other failures throw ErrorCode::Lock.
bool tryLock(const File& f, uint64_t start, uint64_t length, LockType type);

// Waits for a short-lived internal lock (index or memo update), polling with back-off; throws
// ErrorCode::Lock after timeoutMs.
void waitLock(const File& f, uint64_t start, uint64_t length, LockType type, int timeoutMs = 30000);

void unlock(const File& f, uint64_t start, uint64_t length);

// Takes the open-mode mark of a freshly opened file: a read lock for a shared open, a write lock
// for an exclusive one. False when another process's opening conflicts ("in use"). A file opened
// read-only cannot hold a write lock; its exclusive open checks that nobody else has the file open
// and holds a read lock.
//
// On a local file system the open is also marked as the other xBase programs on Linux mark theirs:
// a whole-file BSD lock (flock), shared or exclusive, so that an exclusive open on either side keeps
// the other out. Not on NFS or SMB/CIFS, where the kernel turns flock into a byte-range lock over
// the whole file that would collide with every record lock.
// Sets f.wholeFileLocked() when the flock is held.
bool tryOpenModeLock(File& f, bool exclusive);

// False for the file systems (statfs f_type) on which whole-file BSD locks are left out.
bool wholeFileLocksApply(uint64_t fsType);

// True when another description holds a lock that would conflict with one of this type.
bool lockedElsewhere(const File& f, uint64_t start, uint64_t length, LockType type);

}  // namespace dbf
