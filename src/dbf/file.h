// A file descriptor with positioned reads and writes that raise dbf::Error naming the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dbf {

class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  // Opens an existing file; throws ErrorCode::Open.
  static File open(const std::string& path, bool readOnly);
  // Creates or empties a file, holding the exclusive open mark; throws ErrorCode::Create, or
  // ErrorCode::InUse when another process has the file open.
  static File create(const std::string& path);

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool readOnly() const { return readOnly_; }

  // Reads up to n bytes; returns how many were there (short only at end of file).
  size_t readSome(void* buf, size_t n, uint64_t offset) const;
  // Reads exactly n bytes or throws: ErrorCode::Corrupt when the file ends early.
  void readExact(void* buf, size_t n, uint64_t offset, const char* what) const;
  void writeAt(const void* buf, size_t n, uint64_t offset);
  uint64_t size() const;
  void truncate(uint64_t size);
  void sync();
  void close();

  // The open holds a shared or exclusive whole-file BSD lock (a local file system): nobody else
  // can truncate or recreate the file meanwhile.
  bool wholeFileLocked() const { return wholeFileLocked_; }
  void setWholeFileLocked(bool on) { wholeFileLocked_ = on; }

  // The first bytes of the file, mapped shared (writable unless the file is read-only): the same
  // page cache that pread and pwrite use, so a load sees what a pread would and a store is what
  // a pwrite of those bytes would leave, a kill included. Each 16- or 32-bit field at an aligned
  // offset is loaded and stored whole. Only for a file that stays at least as long as the bytes
  // used; false (nothing mapped) when the system refuses.
  bool mapHead();
  // Off: no file maps its head, as on a network file system (tests run both ways).
  static void allowHeadMapping(bool on);
  bool headMapped() const { return head_ != nullptr; }
  // Writes n bytes at offset through a shared mapping of the whole file, which leaves the page
  // cache as writeAt would, without a system call. Only for a file mapHead() maps, and only
  // inside the lock that keeps others from making it shorter; false (nothing written) when the
  // bytes lie beyond the length this description last learnt (size(), its own writes).
  bool storeMapped(const void* buf, size_t n, uint64_t offset);
  // Reads n bytes at offset through the same mapping (read-only files too): what a pread would
  // give, without the system call. False (nothing read) as for storeMapped.
  bool loadMapped(void* buf, size_t n, uint64_t offset);
  // Asks the processor for those bytes of the mapping, for a loadMapped a little later.
  void prefetchMapped(uint64_t offset, size_t n);
  uint16_t headLoad16(size_t off) const;
  uint32_t headLoad32(size_t off) const;
  void headStore16(size_t off, uint16_t v);
  void headStore32(size_t off, uint32_t v);

 private:
  void unmapHead();
  // The whole-file mapping reaches past end, which lies within the length known.
  bool reachMapped(uint64_t end);

  int fd_ = -1;
  bool readOnly_ = false;
  bool wholeFileLocked_ = false;
  uint8_t* head_ = nullptr;
  mutable uint64_t known_ = 0;  // the file is at least this long (see storeMapped)
  uint8_t* body_ = nullptr;
  size_t bodyLen_ = 0;
  std::string path_;
};

// A full disk, for tests: from the call on, files may grow by budget bytes in all, and a write
// past that fails with ENOSPC as on a full file system (writes inside a file's length still
// succeed). Negative: no limit (the default).
void setGrowthBudget(int64_t bytes);
// ENOSPC when writing n bytes at offset of fd passes the budget (else 0, the growth counted).
int growthFault(int fd, uint64_t offset, size_t n);

// Little-endian field access used by every file format here.
inline uint16_t getLE16(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t getLE32(const void* p) {
  auto b = static_cast<const uint8_t*>(p);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}
inline void putLE16(void* p, uint16_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
}
inline void putLE32(void* p, uint32_t v) {
  auto b = static_cast<uint8_t*>(p);
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace dbf
