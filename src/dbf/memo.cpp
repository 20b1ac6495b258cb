#include "dbf/memo.h"

#include <cstring>
#include <vector>

#include "dbf/error.h"
#include "dbf/locks.h"

namespace dbf {

namespace {
constexpr char kEnd = 0x1A;
constexpr size_t kMaxText = 64u << 20;  // a runaway text means a damaged file

struct UpdateLock {
  const File& f;
  bool held;
  UpdateLock(const File& file, bool shared) : f(file), held(shared) {
    if (held) waitLock(f, lockpos::kIndexUpdate, 1, LockType::Write);
  }
  ~UpdateLock() {
    if (held) {
      try {
        unlock(f, lockpos::kIndexUpdate, 1);
      } catch (...) {}
    }
  }
};
}  // namespace

void MemoFile::create(const std::string& path) {
  File f = File::create(path);
  std::vector<char> header(kBlockSize, 0);
  putLE32(header.data(), 1);
  f.writeAt(header.data(), header.size(), 0);
}

MemoFile::MemoFile(const std::string& path, bool readOnly, bool shared)
    : file_(File::open(path, readOnly)), shared_(shared) {
  if (!tryOpenModeLock(file_, !shared)) throw Error(ErrorCode::InUse, path, "memo file is in use by another process");
  if (file_.size() < 4) throw Error(ErrorCode::Corrupt, path, "memo file header is truncated");
}

uint32_t MemoFile::blocksInFile() const { return static_cast<uint32_t>((file_.size() + kBlockSize - 1) / kBlockSize); }

std::string MemoFile::read(uint32_t block) const {
  if (block == 0) return {};
  uint64_t size = file_.size();
  uint64_t pos = static_cast<uint64_t>(block) * kBlockSize;
  if (pos >= size)
    throw Error(ErrorCode::Corrupt, file_.path(),
                "memo block " + std::to_string(block) + " is beyond the end of the file");
  std::string text;
  char buf[4096];
  while (pos < size) {
    size_t got = file_.readSome(buf, sizeof buf, pos);
    if (got == 0) break;
    const void* end = std::memchr(buf, kEnd, got);
    if (end) {
      text.append(buf, static_cast<const char*>(end) - buf);
      return text;
    }
    text.append(buf, got);
    pos += got;
    if (text.size() > kMaxText)
      throw Error(ErrorCode::Corrupt, file_.path(), "memo at block " + std::to_string(block) + " has no end mark");
  }
  return text;  // a text cut by the end of the file: keep what is there
}

size_t MemoFile::textLength(uint32_t block) const {
  try {
    return read(block).size();
  } catch (const Error&) {
    return SIZE_MAX;  // never reuse blocks we cannot read
  }
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view text) {
  if (text.empty()) return 0;
  size_t blocks = (text.size() + 2 + kBlockSize - 1) / kBlockSize;
  std::vector<char> data(blocks * kBlockSize, 0);
  std::memcpy(data.data(), text.data(), text.size());
  data[text.size()] = kEnd;
  data[text.size() + 1] = kEnd;

  if (oldBlock != 0) {
    size_t oldLen = textLength(oldBlock);
    if (oldLen != SIZE_MAX && (oldLen + 2 + kBlockSize - 1) / kBlockSize >= blocks) {
      // In place: write only the text and its terminator, leaving the rest of its blocks.
      file_.writeAt(data.data(), text.size() + 2, static_cast<uint64_t>(oldBlock) * kBlockSize);
      return oldBlock;
    }
  }

  UpdateLock lock(file_, shared_);
  unsigned char hdr[4];
  file_.readExact(hdr, 4, 0, "the memo header");
  uint32_t next = getLE32(hdr);
  // A header behind the file's end (another writer's leftover) must not make us overwrite texts.
  uint32_t inFile = blocksInFile();
  if (next < inFile) next = inFile;
  if (next == 0) next = 1;
  file_.writeAt(data.data(), data.size(), static_cast<uint64_t>(next) * kBlockSize);
  putLE32(hdr, next + static_cast<uint32_t>(blocks));
  file_.writeAt(hdr, 4, 0);
  return next;
}

void MemoFile::zap() {
  unsigned char hdr[4];
  putLE32(hdr, 1);
  file_.writeAt(hdr, 4, 0);
  file_.truncate(kBlockSize);
}

}  // namespace dbf
