/*
 * Collects printed bytes in a buffer and passes them to a device, a plain file or a spool file.
 * Text, movements and printer codes go through put(), which drops them while the channel is closed
 * or nulled, yet the position still advances, so page layout runs on unchanged. An open comes
 * first; close() sends what is buffered and, for a queue, strips the driver prefix and submits the
 * spool file.
 */
#include "output/channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace output {

namespace {
constexpr size_t kFlushAt = 64 * 1024;
}

// Bytes still buffered are dropped here and a queue job is not submitted; close() has to be called
// for that.
PrintChannel::~PrintChannel() {
  if (fd_ >= 0) ::close(fd_);
  if (target_.kind == DeviceTarget::Queue && !file_.empty()) ::unlink(file_.c_str());
}

bool PrintChannel::openFd(bool truncate) {
  int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
  struct stat st {};
  // A path that does not exist counts as regular, so it is created; a device is opened as it is,
  // without create or truncate flags.
  bool regular = ::stat(file_.c_str(), &st) != 0 || S_ISREG(st.st_mode);
  if (regular) flags |= O_CREAT | (truncate ? O_TRUNC : O_APPEND);
  fd_ = ::open(file_.c_str(), flags, 0666);
  return fd_ >= 0;
}

bool PrintChannel::open(const DeviceTarget& target, const std::string& spoolDir) {
  close(true);
  target_ = target;
  buf_.clear();
  nul_ = false;
  row_ = col_ = 0;
  if (target.kind == DeviceTarget::Missing) {
    errno = ENODEV;
    return false;
  }
  if (target.kind == DeviceTarget::Queue) {
    std::string tmpl = spoolDir;
    if (!tmpl.empty() && tmpl.back() != '/') tmpl += '/';
    tmpl += "prtjobXXXXXX";
    fd_ = ::mkstemp(tmpl.data());
    if (fd_ < 0) return false;
    // Taken after mkstemp, which writes the real name over the X's in place.
    file_ = tmpl;
  } else {
    file_ = target.path;
    if (!openFd(true)) return false;
  }
  open_ = true;
  return true;
}

void PrintChannel::toNul() {
  if (nul_ || !open_) return;
  flush();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  nul_ = true;
}

bool PrintChannel::reopen() {
  if (!open_) return false;
  if (!nul_) flush();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buf_.clear();
  nul_ = false;
  // Truncating drops what a plain or spool file had received before.
  return openFd(true);
}

void PrintChannel::put(std::string_view b) {
  if (nul_ || !open_) return;
  buf_.append(b);
  if (buf_.size() >= kFlushAt) flush();
}

void PrintChannel::write(std::string_view b) {
  put(b);
  col_ += int(b.size());
}

void PrintChannel::writeInPlace(std::string_view b) { put(b); }

// From 5,10 a move to 7,3 sends two CR LF and three blanks; a move to 5,4 sends a CR and four
// blanks on the same line.
void PrintChannel::devPos(int row, int col) {
  if (row < row_) eject();
  if (row > row_) {
    std::string s;
    for (int r = row_; r < row; ++r) s += "\r\n";
    put(s);
    row_ = row;
    col_ = 0;
  }
  if (col < col_) {
    put("\r");
    col_ = 0;
  }
  if (col > col_) {
    put(std::string(size_t(col - col_), ' '));
    col_ = col;
  }
}

void PrintChannel::eject() {
  put("\f");
  row_ = col_ = 0;
}

void PrintChannel::flush() {
  size_t done = 0;
  while (done < buf_.size()) {
    if (fd_ < 0) {
      buf_.clear();
      return;
    }
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    int err = n < 0 ? errno : EIO;
    // The handler may give up by throwing: the bytes sent so far stay sent.
    buf_.erase(0, done);
    // The buffer now starts at the first unsent byte, so the retry neither repeats nor skips any.
    done = 0;
    if (onError)
      onError(err);
    else {
      buf_.clear();
      return;
    }
  }
  buf_.clear();
}

std::string PrintChannel::close(bool discard) {
  std::string refusal;
  if (!open_) return refusal;
  if (!discard && !nul_) {
    // The error handler may throw out of flush(); the descriptor and spool file are released
    // first, so that the channel is left closed.
    try {
      flush();
    } catch (...) {
      buf_.clear();
      if (fd_ >= 0) ::close(fd_);
      fd_ = -1;
      open_ = false;
      if (target_.kind == DeviceTarget::Queue) ::unlink(file_.c_str());
      throw;
    }
  }
  buf_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  open_ = false;
  nul_ = false;
  if (target_.kind == DeviceTarget::Queue) {
    if (!discard) {
      // The driver prefix chose the queue: the printer itself gets the rest.
      std::string data;
      int in = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
      if (in >= 0) {
        char b[8192];
        ssize_t n;
        while ((n = ::read(in, b, sizeof b)) > 0) data.append(b, size_t(n));
        ::close(in);
      }
      DriverPrefix p = parseDriverPrefix(data);
      // The spool file is rewritten in place without the prefix, since sendRaw takes the file and
      // not the text.
      if (p.length > 0) {
        int out = ::open(file_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (out >= 0) {
          std::string_view rest = std::string_view(data).substr(p.length);
          size_t off = 0;
          while (off < rest.size()) {
            ssize_t n = ::write(out, rest.data() + off, rest.size() - off);
            if (n <= 0) break;
            off += size_t(n);
          }
          ::close(out);
        }
      }
      // A job with no bytes for the printer (every page outside the range) is not sent.
      if (data.size() > p.length && !sendRaw(target_.queue, file_, &refusal) && refusal.empty()) refusal = "lp";
    }
    ::unlink(file_.c_str());
  }
  return refusal;
}

}  // namespace output
