// Low-level file functions of the runtime (FOPEN, FREAD, DIRECTORY, ...).
// Handles are the system's descriptors; errors are kept for FERROR() as the
// DOS-style codes xBase programs test (2 not found, 3 no path, 5 denied).
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <ctime>

#include "xbase/builtins.h"
#include "xbase/dates.h"
#include "xbase/fn_common.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace xb {

namespace {

struct FileState {
  int lastError = 0;
};

FileState& fstate(Runtime& rt) { return rt.state<FileState>(); }

void setError(Runtime& rt, int err) { fstate(rt).lastError = err ? dosErrorCode(err) : 0; }

Value fileEntry(const std::string& name, const struct stat& st) {
  Value e = Value::newArray(5);
  auto& it = e.arrayPtr()->items;
  it[0] = Value::string(name);
  it[1] = Value::number(double(st.st_size), 0, 0);
  std::tm tm{};
  localtime_r(&st.st_mtime, &tm);
  it[2] = Value::date(julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  it[3] = Value::string(buf);
  std::string attr;
  if (S_ISDIR(st.st_mode)) attr += "D";
  if (!(st.st_mode & S_IWUSR)) attr += "R";
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr += "H";
  it[4] = Value::string(attr.empty() ? "A" : attr);
  return e;
}

// Reads up to n bytes (at most the longest string) in pieces, so that the
// buffer grows with what the file gives, not with what was asked; with
// toNul, reading stops at the first NUL byte (which is not kept). Returns
// the count read, -1 on an error (kept for FERROR).
ssize_t readUpTo(Runtime& rt, int fd, int64_t n, bool toNul, std::string& out) {
  out.clear();
  size_t want = n <= 0 ? 0 : size_t(std::min<int64_t>(n, int64_t(fn::kMaxString)));
  constexpr size_t kPiece = 64 * 1024;
  while (out.size() < want) {
    size_t ask = std::min(kPiece, want - out.size());
    size_t at = out.size();
    out.resize(at + ask);
    ssize_t got = ::read(fd, out.data() + at, ask);
    if (got < 0 && errno == EINTR) {
      out.resize(at);
      continue;
    }
    if (got < 0) {
      setError(rt, errno);
      out.resize(at);
      return -1;
    }
    out.resize(at + size_t(got));
    if (toNul) {
      size_t z = out.find('\0', at);
      if (z != std::string::npos) {
        out.resize(z);
        break;
      }
    }
    if (size_t(got) < ask) break;  // the end of the file, or all a pipe had
  }
  setError(rt, 0);
  return ssize_t(out.size());
}

}  // namespace

void registerFileFunctions(Runtime& rt) {
  builtin(rt, "FOPEN", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) return Value::integer(-1);
    int mode = int(a.integer(1, 0)) & 3;
    int flags = mode == 1 ? O_WRONLY : mode == 2 ? O_RDWR : O_RDONLY;
    std::string path = resolvePath(a[0].asString());
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    setError(rt, fd < 0 ? errno : 0);
    return Value::integer(fd);
  });
  builtin(rt, "FCREATE", [](Runtime& rt, Args& a) {
    if (!a[0].isString()) return Value::integer(-1);
    std::string path = resolvePath(a[0].asString());
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    setError(rt, fd < 0 ? errno : 0);
    return Value::integer(fd);
  });
  builtin(rt, "FCLOSE", [](Runtime& rt, Args& a) {
    int r = ::close(int(a.integer(0, -1)));
    setError(rt, r < 0 ? errno : 0);
    return Value::logical(r == 0);
  });
  builtin(rt, "FREAD", [](Runtime& rt, Args& a) {
    std::string buf;
    // The buffer's room bounds the read, as the classic runtime never writes past it.
    std::string target = a[1].isString() ? a[1].asString() : std::string();
    const int64_t room = std::min<int64_t>(a.integer(2, 0), int64_t(target.size()));
    ssize_t got = std::max<ssize_t>(0, readUpTo(rt, int(a.integer(0, -1)), room, false, buf));
    // Only the bytes read replace the start of the buffer variable.
    target.replace(0, size_t(got), buf.data(), size_t(got));
    a.set(1, Value::string(std::move(target)));
    return Value::integer(double(got));
  });
  builtin(rt, "FREADSTR", [](Runtime& rt, Args& a) {
    std::string buf;
    readUpTo(rt, int(a.integer(0, -1)), a.integer(1, 0), true, buf);
    return Value::string(std::move(buf));
  });
  builtin(rt, "FWRITE", [](Runtime& rt, Args& a) {
    const std::string& s = a[1].asString();
    size_t n =
        a[2].isNumber() ? size_t(std::max<int64_t>(0, std::min<int64_t>(a[2].asInt(), (int64_t)s.size()))) : s.size();
    size_t done = 0;
    int fd = int(a.integer(0, -1));
    while (done < n) {
      ssize_t w = ::write(fd, s.data() + done, n - done);
      if (w < 0) {
        if (errno == EINTR) continue;
        setError(rt, errno);
        return Value::integer(double(done));
      }
      done += size_t(w);
    }
    setError(rt, 0);
    return Value::integer(double(done));
  });
  builtin(rt, "FSEEK", [](Runtime& rt, Args& a) {
    int origin = int(a.integer(2, 0));
    int whence = origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : SEEK_SET;
    const int fd = int(a.integer(0, -1));
    off_t r = ::lseek(fd, off_t(a.integer(1, 0)), whence);
    // Before the start is the start; past the end is allowed, as on the classic system.
    if (r < 0 && errno == EINVAL) r = ::lseek(fd, 0, SEEK_SET);
    setError(rt, r < 0 ? errno : 0);
    return Value::integer(double(r < 0 ? 0 : r));
  });
  builtin(rt, "FERROR", [](Runtime& rt, Args&) { return Value::integer(fstate(rt).lastError); });
  builtin(rt, "FERASE", [](Runtime& rt, Args& a) {
    int r = ::unlink(resolvePath(a.str(0)).c_str());
    setError(rt, r < 0 ? errno : 0);
    return Value::integer(r < 0 ? -1 : 0);
  });
  builtin(rt, "FRENAME", [](Runtime& rt, Args& a) {
    int r = ::rename(resolvePath(a.str(0)).c_str(), nativePath(a.str(1)).c_str());
    setError(rt, r < 0 ? errno : 0);
    return Value::integer(r < 0 ? -1 : 0);
  });
  builtin(rt, "FILE", [](Runtime&, Args& a) {
    if (!a[0].isString()) return Value::logical(false);
    return Value::logical(!listMatches(a[0].asString(), true).empty());
  });
  builtin(rt, "DIRECTORY", [](Runtime&, Args& a) {
    std::string mask = a.str(0, "*");
    std::string attrs = upper(a.str(1));
    bool dirs = attrs.find('D') != std::string::npos;
    bool hidden = attrs.find('H') != std::string::npos;
    Value out = Value::newArray();
    for (auto& m : listMatches(mask, false)) {
      struct stat st {};
      if (::stat(m.path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode) && !dirs) continue;
      if (!hidden && !m.name.empty() && m.name[0] == '.' && m.name != "." && m.name != "..") continue;
      out.arrayPtr()->items.push_back(fileEntry(m.name, st));
    }
    return out;
  });
  builtin(rt, "DIRMAKE", [](Runtime& rt, Args& a) {
    int r = ::mkdir(nativePath(a.str(0)).c_str(), 0777);
    return Value::integer(r < 0 ? dosErrorCode(errno) : 0);
  });
  builtin(rt, "MAKEDIR", [](Runtime& rt, Args& a) {
    int r = ::mkdir(nativePath(a.str(0)).c_str(), 0777);
    return Value::integer(r < 0 ? dosErrorCode(errno) : 0);
  });
  builtin(rt, "DIRREMOVE", [](Runtime& rt, Args& a) {
    int r = ::rmdir(resolvePath(a.str(0)).c_str());
    return Value::integer(r < 0 ? dosErrorCode(errno) : 0);
  });
  builtin(rt, "DIRCHANGE", [](Runtime& rt, Args& a) {
    int r = ::chdir(resolvePath(a.str(0)).c_str());
    return Value::integer(r < 0 ? dosErrorCode(errno) : 0);
  });
  builtin(rt, "CURDIR", [](Runtime&, Args&) {
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return Value::string("");
    // Without the leading separator, as xBase gives it.
    std::string s = buf;
    while (!s.empty() && s[0] == '/') s.erase(0, 1);
    return Value::string(s);
  });
  builtin(rt, "DISKSPACE", [](Runtime&, Args&) {
    struct statvfs v {};
    if (::statvfs(".", &v) != 0) return Value::integer(0);
    return Value::number(double(v.f_bavail) * double(v.f_frsize), 0, 0);
  });
  builtin(rt, "MEMOREAD", [](Runtime& rt, Args& a) {
    std::string text;
    switch (readTextFile(resolvePath(a.str(0)), text, fn::kMaxString)) {
      case ReadResult::Ok:
        // The end-of-file byte MEMOWRIT adds is not part of the text.
        if (!text.empty() && text.back() == '\x1A') text.pop_back();
        return Value::string(std::move(text));
      case ReadResult::TooLarge:
        return fn::overflowError(rt, "MEMOREAD", a);
      default:
        return Value::string("");
    }
  });
  builtin(rt, "MEMOWRIT", [](Runtime& rt, Args& a) {
    std::string text = a.str(1);
    // The end-of-file byte is written unless the third argument says no.
    if (a.logical(2, true)) text += '\x1A';
    bool ok = writeWholeFile(nativePath(a.str(0)), text);
    setError(rt, ok ? 0 : errno);
    return Value::logical(ok);
  });
}

}  // namespace xb
