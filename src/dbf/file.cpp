#include "dbf/file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dbf/error.h"
#include "dbf/locks.h"

namespace dbf {

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), readOnly_(other.readOnly_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    readOnly_ = other.readOnly_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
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

void File::writeAt(const void* buf, size_t n, uint64_t offset) {
  size_t done = 0;
  auto p = static_cast<const char*>(buf);
  while (done < n) {
    ssize_t r = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw Error(ErrorCode::Write, path_, "write failed", errno);
    }
    done += static_cast<size_t>(r);
  }
}

uint64_t File::size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw Error(ErrorCode::Read, path_, "cannot stat", errno);
  return static_cast<uint64_t>(st.st_size);
}

void File::truncate(uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) throw Error(ErrorCode::Write, path_, "cannot truncate", errno);
}

void File::sync() {
  if (::fsync(fd_) != 0) throw Error(ErrorCode::Write, path_, "fsync failed", errno);
}

void File::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

}  // namespace dbf
