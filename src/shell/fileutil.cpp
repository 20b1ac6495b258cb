/*
 * Cuts paths to a width, deletes directory trees and looks up the program's name, and offers these
 * to scripts. The deletion works through directory descriptors: xDelTree opens the top directory
 * without following a link, emptyDirectory removes the entries and calls itself for
 * subdirectories, and the emptied directory goes last. The name lookup compares the running
 * executable's file name with the applications table.
 */
#include "shell/fileutil.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "frame/fields.h"
#include "frame/paths.h"
#include "frame/tables.h"
#include "xbase/fsutil.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace shell {

namespace {

using xb::Args;

// Empties the directory open on fd (which it closes); false at the first failure.
bool emptyDirectory(int fd) {
  // From here the stream owns fd and closedir closes it; when fdopendir fails, fd is still ours to
  // close.
  DIR* d = ::fdopendir(fd);
  if (!d) {
    ::close(fd);
    return false;
  }
  bool ok = true;
  while (ok) {
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    dirent* e = ::readdir(d);
    if (!e) {
      ok = errno == 0;
      break;
    }
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      // A read-only directory (no write bit) gets it back so that its entries can go.
      if (!(st.st_mode & S_IWUSR) || !(st.st_mode & S_IXUSR))
        ::fchmodat(::dirfd(d), e->d_name, (st.st_mode & 07777) | S_IRWXU, 0);
      int sub = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      // The recursive call closes sub itself, and the directory is removed only after it was
      // emptied.
      ok = sub >= 0 && emptyDirectory(sub) && ::unlinkat(::dirfd(d), e->d_name, AT_REMOVEDIR) == 0;
    } else {
      // A symbolic link is removed itself, whatever it points at.
      ok = ::unlinkat(::dirfd(d), e->d_name, 0) == 0;
    }
  }
  ::closedir(d);
  return ok;
}

std::string programFileName() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "";
  buf[n] = 0;
  return frame::fileFName(buf);
}

}  // namespace

// Example with "/home/data/file.txt" (19 characters): width 12 leaves room for 9, and the
// separator at offset 10 gives ".../file.txt"; width 11 leaves 8 without a separator, giving
// "...file.txt".
std::string fileRight(const std::string& path, int width) {
  if (width <= 0) return "";
  if ((int)path.size() <= width) return path;
  // Too narrow for the dots and one more character: the bare last characters are returned.
  if (width <= 3) return path.substr(path.size() - size_t(width));
  // The longest end that starts at a separator and fits after "...".
  size_t room = size_t(width - 3);
  for (size_t i = path.size() - room; i < path.size(); ++i)
    if (frame::isPathSep(path[i])) return "..." + path.substr(i);
  return "..." + path.substr(path.size() - room);
}

bool xDelTree(Runtime& rt, const Value& pathIn) {
  const Value& p = pathIn.deref();
  if (!p.isString()) return false;
  std::string path = xb::trimmed(p.asString());
  if (path.empty() || !frame::checkPath(path).valid) return false;
  std::string native = frame::cutSl(frame::osPath(rt, path, true));
  if (native.empty()) native = "/";
  struct stat st {};
  // A path that does not exist counts as deleted. lstat looks at a link itself, so a link to a
  // directory fails the next test and stays.
  if (::lstat(native.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return false;
  if (!(st.st_mode & S_IWUSR) || !(st.st_mode & S_IXUSR)) ::chmod(native.c_str(), (st.st_mode & 07777) | S_IRWXU);
  int fd = ::open(native.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 || !emptyDirectory(fd)) return false;
  return ::rmdir(native.c_str()) == 0;
}

Value xNumeProgram(Runtime& rt) {
  std::string program = xb::lower(programFileName());
  Value code = rt.getVarOr("Z_APPLCODE");
  std::string appl = xb::trimmed(code);
  frame::OpenTables tables(rt);
  if (program.empty() || !tables.tryUse("apl", "R")) return Value();
  dbf::Table& t = *xdb::workAreas(rt).current()->table;
  t.setOrder(0);
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted() || frame::Fields{t}.trimmed("CODE") != appl) continue;
    std::string exe = xb::lower(frame::Fields{t}.trimmed("EXE_FILE"));
    // A prefix match in lower case: a program file "abc" finds the EXE_FILE "ABC.EXE".
    if (!exe.empty() && exe.rfind(program, 0) == 0) return Value::string(frame::Fields{t}.trimmed("NAME"));
  }
  return Value();
}

void registerFileUtilities(Runtime& rt) {
  rt.registerFunction("X_FILERIGHT",
                      [](Runtime& rt, Args& a) { return Value::string(fileRight(a.str(0), int(a.integer(1, 0)))); });
  rt.registerFunction("X_DELTREE", [](Runtime& rt, Args& a) { return Value::logical(xDelTree(rt, a[0])); });
  rt.registerFunction("X_NUMEPROGRAM", [](Runtime& rt, Args&) { return xNumeProgram(rt); });
  // A hook of the file manager that has no effect in this product.
  rt.registerFunction("X_FILEMAN", [](Runtime&, Args&) { return Value(); });
}

}  // namespace shell
