/*
 * Gives the fuzz targets a scratch directory of their own and whole-file reads and writes. The
 * first call of scratchDir makes the directory, under /dev/shm if that is a directory and else
 * under /tmp, and later calls return the same path. Failing to make it or to open a file for
 * writing throws, while a file that can't be opened for reading comes back as an empty string.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace fuzz {

namespace {
std::string makeScratch() {
  struct stat st {};
  std::string base = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) ? "/dev/shm" : "/tmp";
  std::string tmpl = base + "/fuzzXXXXXX";
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no scratch directory");
  std::string dir = tmpl;
  // Removed when the process ends; a crash leaves it for the artifact's rerun.
  static std::string forCleanup = dir;
  // The handler captures nothing, as atexit takes a plain function; the static string is built
  // before it is registered and so outlives it.
  std::atexit([] { std::system(("rm -rf " + forCleanup).c_str()); });
  return dir;
}
}  // namespace

const std::string& scratchDir() {
  static const std::string dir = makeScratch();
  return dir;
}

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + path);
  size_t done = 0;
  // One write may take fewer bytes than asked, so the loop goes on from done.
  while (done < size) {
    ssize_t w = ::write(fd, data + done, size - done);
    if (w <= 0) break;
    done += size_t(w);
  }
  ::close(fd);
}

void writeFile(const std::string& path, const std::string& bytes) {
  writeFile(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string readFile(const std::string& path) {
  std::string out;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buf[65536];
  for (;;) {
    ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) break;
    out.append(buf, size_t(r));
  }
  ::close(fd);
  return out;
}

}  // namespace fuzz
