/*
 * Finds, lists, reads and writes files by names whose separators or letter case may differ from
 * those on disk. resolvePath and listMatches put a name through rtrim and nativePath first;
 * listMatches then relies on resolvePath for the directory of its mask, or for the whole mask when
 * it has no wildcard. The read and write functions open the path as given, without resolving it.
 */
#include "xbase/fsutil.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "xbase/text.h"

namespace xb {

std::string nativePath(std::string_view path) {
  std::string p(path);
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

namespace {

bool exists(const std::string& p) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link counts as existing even when its target is
  // gone.
  return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

std::string resolvePath(std::string_view path) {
  std::string p = nativePath(rtrim(path));
  if (p.empty() || exists(p)) return p;
  // Walk the components, fixing the case of each one that is missing.
  std::string out;
  size_t i = 0;
  if (p[0] == '/') {
    out = "/";
    i = 1;
  }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string comp = p.substr(i, j - i);
    if (!comp.empty()) {
      std::string base = out.empty() ? "." : out;
      std::string candidate = out + comp;
      // For "DATA/Clients.dbf" with data/clients.dbf on disk, out grows from "data" to "data/" to
      // "data/clients.dbf". A component with no match stays as written, and opendir then fails
      // below it, so the rest stays too.
      if (!exists(candidate) && comp != "." && comp != "..") {
        if (DIR* d = ::opendir(base.c_str())) {
          while (dirent* e = ::readdir(d)) {
            if (upperEquals(e->d_name, comp)) {
              candidate = out + e->d_name;
              break;
            }
          }
          ::closedir(d);
        }
      }
      out = candidate;
    }
    if (j < p.size()) out += "/";
    i = j + 1;
  }
  return out;
}

int dosErrorCode(int err) {
  switch (err) {
    case 0:
      return 0;
    case ENOENT:
      return 2;
    case ENOTDIR:
      return 3;
    case EMFILE:
    case ENFILE:
      return 4;
    case EACCES:
    case EPERM:
    case EROFS:
      return 5;
    case EBADF:
      return 6;
    case ENOMEM:
      return 8;
    case EEXIST:
      return 80;
    case EAGAIN:
    case EBUSY:
      return 32;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 112;
    default:
      return 31;  // general failure
  }
}

std::vector<DirMatch> listMatches(std::string_view maskIn, bool firstOnly) {
  std::string mask = nativePath(rtrim(maskIn));
  std::vector<DirMatch> out;
  std::string dir = ".", pattern = mask, prefix;
  size_t slash = mask.rfind('/');
  if (slash != std::string::npos) {
    dir = mask.substr(0, slash + 1);
    prefix = dir;
    pattern = mask.substr(slash + 1);
    dir = resolvePath(dir);
    prefix = dir;
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
  }
  // fnmatch would ask for a point in the name, so "*.*" as it stands would leave out README.
  if (pattern == "*.*") pattern = "*";
  bool wild = pattern.find_first_of("*?") != std::string::npos;
  if (!wild) {
    std::string p = resolvePath(mask);
    if (exists(p)) {
      size_t s = p.rfind('/');
      out.push_back({s == std::string::npos ? p : p.substr(s + 1), p});
    }
    return out;
  }
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return out;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (::fnmatch(pattern.c_str(), n.c_str(), FNM_CASEFOLD) == 0) {
      out.push_back({n, prefix + n});
      // readdir promises no order, so this is whichever match the directory gives first.
      if (firstOnly) break;
    }
  }
  ::closedir(d);
  return out;
}

bool readWholeFile(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // Cleared only once the file is open: a failed open leaves out as it was, a failed read leaves
  // the part read so far.
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

ReadResult readTextFile(const std::string& path, std::string& out, size_t limit) {
  out.clear();
  // O_NONBLOCK keeps the open of a pipe with no writer from waiting; the fstat check below then
  // turns it away.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return ReadResult::Missing;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadResult::NotRegular;
  }
  if (uint64_t(st.st_size) > limit) {
    ::close(fd);
    return ReadResult::TooLarge;
  }
  // What the file holds now; a file growing meanwhile is read as it was.
  out.resize(size_t(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  out.resize(got);
  ::close(fd);
  return ReadResult::Ok;
}

bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take only a part: of 10 bytes with 4 taken, p moves on by 4 and 6 remain for the
    // next round.
    p += w;
    n -= size_t(w);
  }
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  if (!writeAll(fd, data.data(), data.size())) {
    // close may change errno, so the write's error is kept for the caller.
    int e = errno;
    ::close(fd);
    errno = e;
    return false;
  }
  // Some file systems report a failed write only at close, so its result counts too.
  return ::close(fd) == 0;
}

}  // namespace xb
