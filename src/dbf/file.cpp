#include "dbf/file.h"

#include <cerrno>
#include <atomic>
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf/error.h"
#include "dbf/locks.h"
#include "dbf/write_barrier.h"

namespace dbf {

File::~File() { close(); }

File::File(File&& other) noexcept
    : fd_(other.fd_),
      readOnly_(other.readOnly_),
      wholeFileLocked_(other.wholeFileLocked_),
      head_(other.head_),
      known_(other.known_),
      body_(other.body_),
      bodyLen_(other.bodyLen_),
      path_(std::move(other.path_)) {
  other.fd_ = -1;
  other.head_ = nullptr;
  other.body_ = nullptr;
  other.bodyLen_ = 0;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    wholeFileLocked_ = other.wholeFileLocked_;
    head_ = other.head_;
    known_ = other.known_;
    body_ = other.body_;
    bodyLen_ = other.bodyLen_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
    other.head_ = nullptr;
    other.body_ = nullptr;
    other.bodyLen_ = 0;
  }
  return *this;
}

File File::open(const std::string& path, bool readOnly) {
  File f;
  f.path_ = path;
  f.readOnly_ = readOnly;
  f.fd_ = ::open(path.c_str(), (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (f.fd_ < 0) throw Error(ErrorCode::Open, path, "cannot open", errno);
  return f;
}

File File::create(const std::string& path) {
  File f;
  f.path_ = path;
  f.fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (f.fd_ < 0) throw Error(ErrorCode::Create, path, "cannot create", errno);
  // Never truncate a file that another process has open.
  if (!tryOpenModeLock(f, true)) throw Error(ErrorCode::InUse, path, "cannot recreate: in use by another process");
  f.truncate(0);
  return f;
}

size_t File::readSome(void* buf, size_t n, uint64_t offset) const {
  size_t done = 0;
  auto p = static_cast<char*>(buf);
  while (done < n) {
    ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorCode::Read, path_, "read failed", errno);
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return done;
}

void File::readExact(void* buf, size_t n, uint64_t offset, const char* what) const {
  if (readSome(buf, n, offset) != n) throw Error(ErrorCode::Corrupt, path_, std::string("file ends inside ") + what);
}

namespace {
std::atomic<int64_t> growthBudget{-1};
std::atomic<void (*)()> writeBarrier{nullptr};

// The descriptors written since their last sync, by number: a sync of a file this process did
// not write since is skipped (a commit that makes a transaction's tables durable syncs only
// those it changed).
std::vector<bool> writtenFds;

void markWritten(int fd) {
  if (fd < 0) return;
  if (size_t(fd) >= writtenFds.size()) writtenFds.resize(size_t(fd) + 64);
  writtenFds[size_t(fd)] = true;
}

bool takeWritten(int fd) {
  if (fd < 0 || size_t(fd) >= writtenFds.size() || !writtenFds[size_t(fd)]) return false;
  writtenFds[size_t(fd)] = false;
  return true;
}

// The write that follows may reach the disk at any time: the journal first.
inline void beforeWrite(int fd) {
  if (auto fn = writeBarrier.load(std::memory_order_relaxed)) [[unlikely]] {
    writeBarrier.store(nullptr, std::memory_order_relaxed);
    try {
      fn();
    } catch (...) {
      writeBarrier.store(fn, std::memory_order_relaxed);
      throw;
    }
  }
  markWritten(fd);
}
}  // namespace

void setWriteBarrier(void (*fn)()) { writeBarrier.store(fn, std::memory_order_relaxed); }

void setGrowthBudget(int64_t bytes) { growthBudget = bytes; }

int growthFault(int fd, uint64_t offset, size_t n) {
  if (growthBudget.load(std::memory_order_relaxed) < 0) [[likely]]
    return 0;
  struct stat st;
  if (::fstat(fd, &st) != 0) return 0;
  const uint64_t end = offset + n, size = static_cast<uint64_t>(st.st_size);
  if (end <= size) return 0;
  const int64_t grow = static_cast<int64_t>(end - size);
  if (grow > growthBudget) {
    growthBudget = 0;
    return ENOSPC;
  }
  growthBudget -= grow;
  return 0;
}

// A long write goes in aligned pieces of this size. The system caches a file in pieces as
// large as the writes that filled it (up to megabytes), and every later small write, a shared
// record's, costs in proportion to the piece it falls in; a short write stays one write.
constexpr size_t kWritePiece = size_t(64) << 10;

void File::writeAt(const void* buf, size_t n, uint64_t offset) {
  if (int e = growthFault(fd_, offset, n)) [[unlikely]]
    throw Error(ErrorCode::Write, path_, "write failed", e);
  beforeWrite(fd_);
  size_t done = 0;
  auto p = static_cast<const char*>(buf);
  while (done < n) {
    const uint64_t at = offset + done;
    const size_t piece = n <= kWritePiece ? n - done : std::min(n - done, kWritePiece - size_t(at % kWritePiece));
    ssize_t r = ::pwrite(fd_, p + done, piece, static_cast<off_t>(at));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorCode::Write, path_, "write failed", errno);
    }
    done += static_cast<size_t>(r);
  }
  known_ = std::max(known_, offset + n);
}

uint64_t File::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw Error(ErrorCode::Read, path_, "cannot stat", errno);
  known_ = static_cast<uint64_t>(st.st_size);
  return known_;
}

void File::truncate(uint64_t size) {
  beforeWrite(fd_);
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw Error(ErrorCode::Write, path_, "cannot truncate", errno);
  known_ = size;
}

// Pages changed through the head mapping are the file's dirty pages too: fsync writes them.
void File::sync() {
  if (!takeWritten(fd_)) return;
  if (::fsync(fd_) != 0) throw Error(ErrorCode::Write, path_, "fsync failed", errno);
}

void File::close() {
  unmapHead();
  if (fd_ >= 0) {
    takeWritten(fd_);
    ::close(fd_);
    fd_ = -1;
  }
  wholeFileLocked_ = false;
}

namespace {
constexpr size_t kHeadBytes = 4096;
std::atomic<bool> headMapping{true};

template <class T>
T fromLE(T v) {
  if constexpr (std::endian::native == std::endian::big) {
    if constexpr (sizeof(T) == 2) return static_cast<T>(__builtin_bswap16(v));
    if constexpr (sizeof(T) == 4) return static_cast<T>(__builtin_bswap32(v));
  }
  return v;
}
}  // namespace

void File::allowHeadMapping(bool on) { headMapping = on; }

bool File::mapHead() {
  if (head_) return true;
  if (!headMapping) return false;
  void* p = ::mmap(nullptr, kHeadBytes, readOnly_ ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return false;
  head_ = static_cast<uint8_t*>(p);
  return true;
}

void File::unmapHead() {
  if (head_) {
    ::munmap(head_, kHeadBytes);
    head_ = nullptr;
  }
  if (body_) {
    ::munmap(body_, bodyLen_);
    body_ = nullptr;
    bodyLen_ = 0;
  }
}

// The mapping reaches past the end of the file, so that it follows the file as it grows; only
// bytes the file holds are touched (a page wholly past the end would fault).
bool File::reachMapped(uint64_t end) {
  if (!head_ || end > known_) return false;
  if (end > bodyLen_) {
    constexpr uint64_t kStep = uint64_t(1) << 20;
    uint64_t len = (std::max<uint64_t>(2 * end, kStep) + kStep - 1) / kStep * kStep;
    void* p = ::mmap(nullptr, len, readOnly_ ? PROT_READ : PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
    if (p == MAP_FAILED) return false;
    if (body_) ::munmap(body_, bodyLen_);
    body_ = static_cast<uint8_t*>(p);
    bodyLen_ = len;
  }
  return true;
}

bool File::storeMapped(const void* buf, size_t n, uint64_t offset) {
  if (readOnly_ || !reachMapped(offset + n)) return false;
  beforeWrite(fd_);
  std::memcpy(body_ + offset, buf, n);
  return true;
}

bool File::loadMapped(void* buf, size_t n, uint64_t offset) {
  if (!reachMapped(offset + n)) return false;
  std::memcpy(buf, body_ + offset, n);
  return true;
}

void File::prefetchMapped(uint64_t offset, size_t n) {
  if (!reachMapped(offset + n)) return;
  for (uint64_t at = offset & ~uint64_t(63); at < offset + n; at += 64) __builtin_prefetch(body_ + at);
}

// Acquire and release: the stores reach the page in program order, so a process killed between
// two of them leaves the earlier ones only.
uint16_t File::headLoad16(size_t off) const {
  return fromLE(__atomic_load_n(reinterpret_cast<const uint16_t*>(head_ + off), __ATOMIC_ACQUIRE));
}
uint32_t File::headLoad32(size_t off) const {
  return fromLE(__atomic_load_n(reinterpret_cast<const uint32_t*>(head_ + off), __ATOMIC_ACQUIRE));
}
// A field that holds the value already (most of a header stored whole after an update) is
// left alone: nothing is written, nothing is to reach the disk.
void File::headStore16(size_t off, uint16_t v) {
  uint16_t* p = reinterpret_cast<uint16_t*>(head_ + off);
  if (__atomic_load_n(p, __ATOMIC_RELAXED) == fromLE(v)) return;
  beforeWrite(fd_);
  __atomic_store_n(p, fromLE(v), __ATOMIC_RELEASE);
}
void File::headStore32(size_t off, uint32_t v) {
  uint32_t* p = reinterpret_cast<uint32_t*>(head_ + off);
  if (__atomic_load_n(p, __ATOMIC_RELAXED) == fromLE(v)) return;
  beforeWrite(fd_);
  __atomic_store_n(p, fromLE(v), __ATOMIC_RELEASE);
}

}  // namespace dbf
