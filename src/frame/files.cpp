/*
 * Does the file and directory work behind the Z_ functions bound at its end. A FileState reached
 * through the Runtime holds the last error, the case setting and the directory stack. memoRead and
 * memoWrit store their error there and call checkFileError, which ends the program unless it is 0;
 * makeDir, copyFile and dirRemove store it too but return a logical result, leaving the check to
 * the caller, for instance through Z_FILEERR. Listings start from the names in a directory, and
 * entryOf makes each row.
 */
#include "frame/files.h"

#include "frame/errorsys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "frame/paths.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"

namespace frame {

namespace {

// lastError is an errno value, 0 after success. dirStack is last in, first out, for pushDir and
// popDir.
struct FileState {
  int lastError = 0;
  int fileCase = 0;
  std::vector<std::string> dirStack;
};

FileState& fileState(Runtime& rt) { return rt.state<FileState>(); }

// stat follows links, so a link whose target is gone counts as absent.
bool statOf(const std::string& p, struct stat& st) { return !p.empty() && ::stat(p.c_str(), &st) == 0; }

// Doubles the buffer while getcwd answers ERANGE (4096, then 8192). Another failure gives "", to
// which popDir cannot change and so returns false.
std::string currentDir() {
  std::vector<char> buf(4096);
  while (!getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return "";
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool hasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool hiddenName(const std::string& n) { return n.size() > 1 && n[0] == '.' && n != ".."; }

// Date and time are local, and a directory's size is given as 0. The letters add up: a read-only
// file ".a" gets "RHA", a writable directory "D". R looks at the owner's write bit alone.
DirEntry entryOf(const std::string& name, const struct stat& st) {
  DirEntry e;
  e.name = name;
  bool dir = S_ISDIR(st.st_mode);
  e.size = dir ? 0 : (int64_t)st.st_size;
  struct tm tm {};
  time_t t = st.st_mtime;
  localtime_r(&t, &tm);
  e.date = xb::julianFromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  e.time = buf;
  // In the order of the DOS attribute bits.
  if (!(st.st_mode & S_IWUSR)) e.attributes += 'R';
  // listTree passes a whole path, so the part after the last separator decides H.
  size_t slash = name.rfind(kOsPathSep);
  if (hiddenName(slash == std::string::npos ? name : name.substr(slash + 1))) e.attributes += 'H';
  e.attributes += dir ? 'D' : 'A';
  return e;
}

// A directory that cannot be opened gives an empty list and stores no error. readdir promises no
// order, hence the sort, which goes by byte value: "B" comes before "a".
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* de = ::readdir(d)) names.emplace_back(de->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// ---------------------------------------------------------------- file errors

int lastFileError(Runtime& rt) { return fileState(rt).lastError; }
void setFileError(Runtime& rt, int osError) { fileState(rt).lastError = osError; }

// Does nothing when the last error is 0. Errors that mean no room go to endOnFullDisk, others to
// zEnd with level 1. Call it before another operation stores its own result over the one to be
// checked.
void checkFileError(Runtime& rt, std::string_view file) {
  int e = lastFileError(rt);
  if (e == ENOSPC || e == EDQUOT || e == EFBIG)
    endOnFullDisk(rt, "Disc plin: " + xb::trimmed(file) + ": nu poate fi scris (discul este plin)");
  if (e != 0) zEnd(rt, 1, "Eroare DOS " + std::to_string(e) + " ptr. fisierul " + xb::upper(xb::alltrim(file)));
}

std::string sysFileName(std::string_view name) { return toSysSeps(xb::alltrim(name)); }

// ---------------------------------------------------------------- whole files

std::string memoRead(Runtime& rt, std::string_view file) {
  std::string name = sysFileName(file);
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  // The check must come before the read loop, since fd is -1 after a failed open.
  setFileError(rt, fd < 0 ? errno : 0);
  checkFileError(rt, file);
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      // errno is stored before close can change it, and the check waits until the descriptor is
      // closed. At end of file r is 0, which clears the error.
      setFileError(rt, r < 0 ? errno : 0);
      break;
    }
    text.append(buf, (size_t)r);
  }
  ::close(fd);
  checkFileError(rt, file);
  return text;
}

void memoWrit(Runtime& rt, std::string_view file, std::string_view text) {
  FileCaseSuspended asGiven(rt);
  std::string name = sysFileName(file);
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  setFileError(rt, fd < 0 ? errno : 0);
  checkFileError(rt, file);
  // 600 bytes go out as 256, 256 and 88; the first piece that fails ends the loop.
  for (size_t at = 0; at < text.size(); at += 256) {
    size_t n = std::min<size_t>(256, text.size() - at);
    if (!xb::writeAll(fd, text.data() + at, n)) {
      setFileError(rt, errno);
      break;
    }
  }
  // close can report a write that failed late. It is stored only when no earlier error is, so the
  // first cause is the one shown.
  if (::close(fd) != 0 && lastFileError(rt) == 0) setFileError(rt, errno);
  checkFileError(rt, file);
}

// ---------------------------------------------------------------- tests

std::string fdExist(std::string_view path) {
  std::string p(xb::alltrim(path));
  if (!checkPath(p).valid || isBareDrive(p)) return "";
  struct stat st;
  if (!statOf(toSysSeps(p), st)) return "";
  return S_ISDIR(st.st_mode) ? "D" : "F";
}

bool isDir(std::string_view path) {
  struct stat st;
  return statOf(sysFileName(path), st) && S_ISDIR(st.st_mode);
}

bool fileEx(std::string_view path) {
  struct stat st;
  return statOf(sysFileName(path), st) && !S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------- listings

bool maskMatch(std::string_view mask, std::string_view name) {
  // star remembers the last "*" passed and back how far into the name it reaches. On a mismatch
  // the star takes one more character and matching restarts behind it. With "*ab" and "aab" the
  // second "a" fails against "b", so back becomes 1 and "ab" then fits. Without a star a mismatch
  // is final.
  auto match = [](std::string_view m, std::string_view n) {
    size_t mi = 0, ni = 0, star = std::string_view::npos, back = 0;
    while (ni < n.size()) {
      if (mi < m.size() && (m[mi] == '?' || xb::upperChar(m[mi]) == xb::upperChar(n[ni]))) {
        ++mi;
        ++ni;
      } else if (mi < m.size() && m[mi] == '*') {
        star = mi++;
        back = ni;
      } else if (star != std::string_view::npos) {
        mi = star + 1;
        ni = ++back;
      } else {
        return false;
      }
    }
    while (mi < m.size() && m[mi] == '*') ++mi;
    // Once the name is used up, only stars may be left in the mask: "a*" takes "a", "a?" does not.
    return mi == m.size();
  };
  if (match(mask, name)) return true;
  // "x.*" takes "x" too, so "*.*" takes every name.
  if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
    return match(mask.substr(0, mask.size() - 2), name);
  return false;
}

std::vector<DirEntry> directory(std::string_view maskIn, std::string_view attributes) {
  std::string mask = sysFileName(maskIn);
  size_t s = mask.rfind(kOsPathSep);
  std::string dir = s == std::string::npos ? "" : mask.substr(0, s + 1);
  std::string pattern = s == std::string::npos ? mask : mask.substr(s + 1);
  if (pattern.empty()) pattern = "*";
  std::string attr = xb::upper(attributes);
  bool withDirs = attr.find('D') != std::string::npos;
  bool withHidden = attr.find_first_of("HS") != std::string::npos;

  std::vector<std::string> names;
  struct stat st;
  // When a plain name is not found as written, the directory is read and maskMatch ignores case,
  // so "A.DBF" can still find "a.dbf".
  if (!hasWildcard(pattern) && statOf(dir + pattern, st))
    names.push_back(pattern);  // an exact name wins over its case variants
  else
    names = namesIn(dir);

  std::vector<DirEntry> out;
  for (const std::string& n : names) {
    if (!maskMatch(pattern, n)) continue;
    std::string full = dir + n;
    // lstat is the fallback for a link whose target is gone: it is listed with the link's own
    // data.
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode) && !withDirs) continue;
    if (hiddenName(n) && !withHidden) continue;
    out.push_back(entryOf(n, st));
  }
  return out;
}

namespace {
// prefix must be empty or end in a separator, because names are appended to it directly. Files go
// out first; subdirectories are held back in dirs so that each entry is followed by its own
// subtree. Hidden names are included.
void listTree(const std::string& prefix, std::vector<DirEntry>& out) {
  std::vector<std::string> dirs;
  for (const std::string& n : namesIn(prefix)) {
    if (n == "." || n == "..") continue;
    std::string full = prefix + n;
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 && ::lstat(full.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      dirs.push_back(n);
    else
      out.push_back(entryOf(full, st));
  }
  for (const std::string& n : dirs) {
    std::string full = prefix + n;
    struct stat st, lst;
    if (::stat(full.c_str(), &st) != 0) continue;
    out.push_back(entryOf(full, st));
    // A link to a directory is listed but not entered: it may lead back up.
    if (::lstat(full.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) continue;
    listTree(full + kOsPathSep, out);
  }
}
}  // namespace

std::vector<DirEntry> dirRec(std::string_view dir) {
  std::vector<DirEntry> out;
  listTree(addSl(sysFileName(dir)), out);
  return out;
}

Value entriesValue(const std::vector<DirEntry>& entries) {
  Value list = Value::newArray();
  for (const DirEntry& e : entries) {
    Value row = Value::newArray();
    row.arrayPtr()->items = {Value::string(e.name), Value::number((double)e.size), Value::date(e.date),
                             Value::string(e.time), Value::string(e.attributes)};
    list.arrayPtr()->items.push_back(std::move(row));
  }
  return list;
}

// Long names are not cut: the result is a sort key that must keep them apart.
std::string alignExt(std::string_view name) {
  if (name.empty() || name[0] == '.') return std::string(name);
  size_t dot = name.find('.');
  std::string base(name.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? "" : std::string(name.substr(dot + 1, 3));
  // Pads the part before the first dot to nine places, so that extensions line up: "ab.dbf" gives
  // "ab", seven blanks and "dbf". A longer base is left unpadded.
  if (base.size() < 9) base.resize(9, ' ');
  return base + ext;
}

// ---------------------------------------------------------------- changes

bool makeDir(Runtime& rt, std::string_view dir) {
  std::string a = absPath(rt, dir);
  // A stored drive has no meaning here; creating "X:" as a directory would be wrong.
  if (!drive(a).empty()) {
    setFileError(rt, ENOENT);
    return false;
  }
  a = cutSl(a);
  if (a.empty()) a = kOsPathSeps;
  if (isDir(a)) {
    setFileError(rt, 0);
    return true;
  }
  // Starts behind the leading separator, or behind both of a leading "//", so that the root is not
  // taken for a level to create.
  size_t from = a.rfind(kOsPathSep, 0) == 0 ? 1 : 0;
  if (a.compare(0, 2, "//") == 0) from = 2;
  setFileError(rt, 0);
  // The <= makes the end of the path count as a separator: "/a/b" tries "/a" at 2 and "/a/b" at 4.
  // EEXIST is let through because another process may create the level after the isDir test; the
  // last isDir gives the result.
  for (size_t at = from; at <= a.size(); ++at) {
    if (at < a.size() && a[at] != kOsPathSep) continue;
    std::string level = a.substr(0, at);
    if (level.empty() || isDir(level)) continue;
    if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) {
      setFileError(rt, errno);
      break;
    }
  }
  return isDir(a);
}

bool copyFile(Runtime& rt, std::string_view from, std::string_view to) {
  FileCaseSuspended asGiven(rt);
  std::string src = sysFileName(from), dst = sysFileName(to);
  // err arrives by value, so the calls below cannot change it, and a descriptor of -1 is left
  // alone. removeTarget is true only once the target has been opened; the incomplete copy is then
  // deleted.
  auto fail = [&](int err, int in, int out, bool removeTarget) {
    setFileError(rt, err);
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    if (removeTarget) ::unlink(dst.c_str());
    return false;
  };
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return fail(errno, -1, -1, false);
  struct stat sst, dstt;
  if (::fstat(in, &sst) != 0) return fail(errno, in, -1, false);
  // open accepts a directory for reading, so it is turned away here, before the target is touched.
  if (S_ISDIR(sst.st_mode)) return fail(EISDIR, in, -1, false);
  // Copying a file onto itself would truncate it before reading it.
  if (::stat(dst.c_str(), &dstt) == 0 && dstt.st_dev == sst.st_dev && dstt.st_ino == sst.st_ino) {
    ::close(in);
    setFileError(rt, 0);
    return true;
  }
  int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, sst.st_mode & 0777);
  if (out < 0) return fail(errno, in, -1, false);
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(in, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return fail(errno, in, out, true);
    if (r == 0) break;
    if (!xb::writeAll(out, buf, (size_t)r)) return fail(errno, in, out, true);
  }
  // The copy keeps the original's modification time, as the system's copy does.
  struct timespec times[2] = {sst.st_atim, sst.st_mtim};
  ::futimens(out, times);
  ::close(in);
  if (::close(out) != 0) return fail(errno, -1, -1, true);
  setFileError(rt, 0);
  return fileEx(dst);
}

bool dirRemove(Runtime& rt, std::string_view dir) {
  FileCaseSuspended asGiven(rt);
  std::string d = cutSl(sysFileName(dir));
  bool ok = !d.empty() && ::rmdir(d.c_str()) == 0;
  // An empty name never reaches rmdir, so errno would be left over from some earlier call; ENOENT
  // is stored instead.
  setFileError(rt, ok ? 0 : (d.empty() ? ENOENT : errno));
  return ok;
}

int diskChange(const Value& v) {
  if (!v.isString() || drive(v.asString()).empty()) return -1;
  return ENODEV;  // there are no drives to change to
}

// 0 is success, -1 an argument that is blank or no text, and other values are the errno of chdir.
// The stored last error is not touched.
int dirChange(const Value& v) {
  if (!v.isString() || xb::alltrim(v.asString()).empty()) return -1;
  return ::chdir(sysFileName(v.asString()).c_str()) == 0 ? 0 : errno;
}

// The previous directory is pushed even when the change fails, so that every
// push still pairs with a pop.
bool pushDir(Runtime& rt, std::string_view dir) {
  fileState(rt).dirStack.push_back(currentDir());
  std::string d = sysFileName(dir);
  return !d.empty() && ::chdir(d.c_str()) == 0;
}

// The entry is removed even if the change back fails, so one pop uses up one push. An empty stack
// changes nothing.
bool popDir(Runtime& rt) {
  auto& stack = fileState(rt).dirStack;
  if (stack.empty()) return false;
  std::string d = stack.back();
  stack.pop_back();
  return ::chdir(d.c_str()) == 0;
}

// The old value lets FileCaseSuspended put the setting back. Suspensions can nest: the inner one
// saves and restores 0, the outer one restores the original.
int setFileCase(Runtime& rt, int nCase, bool set) {
  if (!set) return 0;
  FileState& st = fileState(rt);
  int prev = st.fileCase;
  st.fileCase = nCase;
  return prev;
}

std::string fileOnPath(std::string_view file) {
  std::string f(xb::alltrim(file));
  if (f.empty()) return "";
  if (fileEx(f)) return f;
  const char* path = std::getenv("PATH");
  if (!path) return "";
  std::string_view list(path);
  // After the last entry e is the length and s one past it, which ends the loop. Empty entries are
  // skipped and do not stand for the current directory.
  for (size_t s = 0; s <= list.size();) {
    size_t e = list.find(kOsListSep, s);
    if (e == std::string_view::npos) e = list.size();
    std::string_view dir = list.substr(s, e - s);
    if (!dir.empty()) {
      std::string candidate = addPath(f, dir);
      if (fileEx(candidate)) return candidate;
    }
    s = e + 1;
  }
  return "";
}

// ---------------------------------------------------------------- registration

void registerFiles(Runtime& rt) {
  using xb::Args;
  auto yes = Value::logical(true);
  rt.registerFunction("Z_FILEERR", [yes](Runtime& rt, Args& a) -> Value {
    checkFileError(rt, a.str(0));
    return yes;
  });
  rt.registerFunction("Z_MEMOREAD",
                      [](Runtime& rt, Args& a) -> Value { return Value::string(memoRead(rt, a.str(0))); });
  rt.registerFunction("Z_MEMOWRIT", [yes](Runtime& rt, Args& a) -> Value {
    memoWrit(rt, a.str(0), a.str(1));
    return yes;
  });
  rt.registerFunction("Z_FDEXIST", [](Runtime&, Args& a) -> Value { return Value::string(fdExist(a.str(0))); });
  rt.registerFunction("Z_ISDIR", [](Runtime&, Args& a) -> Value { return Value::logical(isDir(a.str(0))); });
  rt.registerFunction("Z_FILEEX", [](Runtime&, Args& a) -> Value { return Value::logical(fileEx(a.str(0))); });
  rt.registerFunction("Z_DIRECTORY",
                      [](Runtime&, Args& a) -> Value { return entriesValue(directory(a.str(0), a.str(1))); });
  rt.registerFunction("Z_DIRREC", [](Runtime&, Args& a) -> Value { return entriesValue(dirRec(a.str(0))); });
  rt.registerFunction("Z_ALIGNEXT", [](Runtime&, Args& a) -> Value { return Value::string(alignExt(a.str(0))); });
  rt.registerFunction("Z_MD", [](Runtime& rt, Args& a) -> Value { return Value::logical(makeDir(rt, a.str(0))); });
  rt.registerFunction("Z_COPYFILE",
                      [](Runtime& rt, Args& a) -> Value { return Value::logical(copyFile(rt, a.str(0), a.str(1))); });
  rt.registerFunction("Z_DIRREMOVE",
                      [](Runtime& rt, Args& a) -> Value { return Value::logical(dirRemove(rt, a.str(0))); });
  // This and Z_DIRCHANGE pass the raw value, so an argument that is no text reaches the type test
  // and gives -1.
  rt.registerFunction("Z_DISKCHANGE", [](Runtime&, Args& a) -> Value { return Value::integer(diskChange(a[0])); });
  rt.registerFunction("Z_DIRCHANGE", [](Runtime&, Args& a) -> Value { return Value::integer(dirChange(a[0])); });
  rt.registerFunction("Z_PUSHD", [](Runtime& rt, Args& a) -> Value { return Value::logical(pushDir(rt, a.str(0))); });
  rt.registerFunction("Z_POPD", [](Runtime& rt, Args&) -> Value { return Value::logical(popDir(rt)); });
  rt.registerFunction("Z_SETFILECASE", [](Runtime& rt, Args& a) -> Value {
    return Value::integer(setFileCase(rt, (int)a.integer(0, 2), a.logical(1)));
  });
  // Answers true whatever the arguments are.
  rt.registerFunction("Z_HFDATTRIB", [yes](Runtime&, Args&) -> Value { return yes; });
  rt.registerFunction("Z_FILEONPATH", [](Runtime&, Args& a) -> Value { return Value::string(fileOnPath(a.str(0))); });
}

}  // namespace frame
