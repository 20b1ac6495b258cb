#include "dbf/memo.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dbf/dbf_format.h"
#include "dbf/error.h"
#include "dbf/locks.h"

namespace dbf {

namespace {
using namespace dbflayout;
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

MemoFile::MemoFile(const std::string& path, bool readOnly, bool shared, bool dbase4)
    : file_(File::open(path, readOnly)), shared_(shared), dbase4_(dbase4) {
  if (!tryOpenModeLock(file_, !shared)) throw Error(ErrorCode::InUse, path, "memo file is in use by another process");
  if (file_.size() < 4) throw Error(ErrorCode::Corrupt, path, "memo file header is truncated");
  if (dbase4_) {
    unsigned char h[kMemoDbase4SizeAt + 2];
    if (file_.size() < sizeof h) throw Error(ErrorCode::Corrupt, path, "dBASE IV memo file header is truncated");
    file_.readExact(h, sizeof h, 0, "the memo file header");
    uint32_t size = getLE16(h + kMemoDbase4SizeAt);
    if (size == 0) size = kBlockSize;
    if (size % kBlockSize != 0 || size > kMemoDbase4MaxBlocks * kBlockSize)
      throw Error(ErrorCode::Corrupt, path,
                  "dBASE IV memo file block size " + std::to_string(size) + " is not a multiple of 512 up to 16384");
    blockSize_ = size;
  }
}

uint64_t MemoFile::blocksInFile() const { return (file_.size() + blockSize_ - 1) / blockSize_; }

uint32_t MemoFile::entryLength(uint32_t block) const {
  const uint64_t pos = static_cast<uint64_t>(block) * blockSize_;
  const std::string where = "memo block " + std::to_string(block);
  if (pos + kMemoDbase4HeadSize > file_.size()) throw Error(ErrorCode::Corrupt, file_.path(), where + " is beyond the end of the file");
  unsigned char h[kMemoDbase4HeadSize];
  file_.readExact(h, sizeof h, pos, "a memo block header");
  if (std::memcmp(h, kMemoDbase4BlockHead, sizeof kMemoDbase4BlockHead) != 0)
    throw Error(ErrorCode::Corrupt, file_.path(), where + " has no dBASE IV block header (FF FF 08 00)");
  const uint32_t len = getLE32(h + kMemoDbase4LengthAt);
  if (len < kMemoDbase4HeadSize || len - kMemoDbase4HeadSize > kMaxText || pos + len > file_.size())
    throw Error(ErrorCode::Corrupt, file_.path(),
                where + " gives a length of " + std::to_string(len) + " bytes, which the file does not hold");
  return len;
}

// Reads from block on, up to the end mark, the end of the file or limit bytes, whichever
// comes first; found says whether the end mark was seen.
std::string MemoFile::scan(uint32_t block, size_t limit, bool& found) const {
  found = false;
  uint64_t size = file_.size();
  uint64_t pos = static_cast<uint64_t>(block) * kBlockSize;
  if (pos >= size)
    throw Error(ErrorCode::Corrupt, file_.path(),
                "memo block " + std::to_string(block) + " is beyond the end of the file");
  std::string text;
  std::vector<char> buf(64 * 1024);
  while (pos < size && text.size() < limit) {
    size_t want = static_cast<size_t>(std::min<uint64_t>({buf.size(), size - pos, limit - text.size()}));
    size_t got = file_.readSome(buf.data(), want, pos);
    if (got == 0) break;
    const void* end = std::memchr(buf.data(), kMemoTextEnd, got);
    if (end) {
      text.append(buf.data(), static_cast<const char*>(end) - buf.data());
      found = true;
      return text;
    }
    text.append(buf.data(), got);
    pos += got;
  }
  return text;
}

std::string MemoFile::read(uint32_t block) const {
  if (block == 0) return {};
  if (dbase4_) {
    std::string text(entryLength(block) - kMemoDbase4HeadSize, '\0');
    file_.readExact(text.data(), text.size(), static_cast<uint64_t>(block) * blockSize_ + kMemoDbase4HeadSize, "a memo text");
    // Some writers end the text with dBASE III's mark as well, inside the length.
    while (!text.empty() && text.back() == kMemoTextEnd) text.pop_back();
    return text;
  }
  bool found = false;
  std::string text = scan(block, kMaxText + 1, found);
  if (!found && text.size() > kMaxText)
    throw Error(ErrorCode::Corrupt, file_.path(), "memo at block " + std::to_string(block) + " has no end mark");
  return text;  // without its mark, a text cut by the end of the file: keep what is there
}

// Whether the text at block takes at least `blocks` blocks: only that many are read, so a
// damaged chain costs no more than the text being written.
bool MemoFile::fitsInPlace(uint32_t block, size_t blocks) const {
  bool found;
  std::string old;
  try {
    old = scan(block, blocks * kBlockSize, found);
  } catch (const Error&) {
    return false;  // never reuse blocks we cannot read
  }
  // A text without its mark within those blocks is at least as long as the new one.
  return (old.size() + 2 + kBlockSize - 1) / kBlockSize >= blocks;
}

uint32_t MemoFile::write(uint32_t oldBlock, std::string_view text) {
  if (text.empty()) return 0;
  if (dbase4_) {
    if (text.size() > kMaxText) throw Error(ErrorCode::Write, file_.path(), "memo text is too long");
    const size_t len = text.size() + kMemoDbase4HeadSize;
    const size_t blocks = (len + blockSize_ - 1) / blockSize_;
    std::vector<char> data(blocks * blockSize_, 0);
    std::memcpy(data.data(), kMemoDbase4BlockHead, sizeof kMemoDbase4BlockHead);
    putLE32(data.data() + kMemoDbase4LengthAt, static_cast<uint32_t>(len));
    std::memcpy(data.data() + kMemoDbase4HeadSize, text.data(), text.size());
    if (oldBlock != 0) {
      bool fits = false;
      try {
        fits = (entryLength(oldBlock) + blockSize_ - 1) / blockSize_ >= blocks;
      } catch (const Error&) {}  // never reuse blocks we cannot read
      if (fits) {
        file_.writeAt(data.data(), len, static_cast<uint64_t>(oldBlock) * blockSize_);
        return oldBlock;
      }
    }
    return append(data, blocks);
  }
  size_t blocks = (text.size() + 2 + kBlockSize - 1) / kBlockSize;
  std::vector<char> data(blocks * kBlockSize, 0);
  std::memcpy(data.data(), text.data(), text.size());
  data[text.size()] = kMemoTextEnd;
  data[text.size() + 1] = kMemoTextEnd;

  if (oldBlock != 0) {
    if (fitsInPlace(oldBlock, blocks)) {
      // In place: write only the text and its terminator, leaving the rest of its blocks.
      file_.writeAt(data.data(), text.size() + 2, static_cast<uint64_t>(oldBlock) * kBlockSize);
      return oldBlock;
    }
  }

  return append(data, blocks);
}

uint32_t MemoFile::append(const std::vector<char>& data, size_t blocks) {
  UpdateLock lock(file_, shared_);
  // New texts go at the end of the file: a header behind it (another writer's leftover) must
  // not make us overwrite texts, and one far beyond it (a damaged header) must not leave a
  // gap of terabytes that every damaged chain would then run through. No text lies past the
  // end, so the end is always free.
  uint64_t next = std::max<uint64_t>(blocksInFile(), 1);
  if (next + blocks > 0xFFFFFFFFull) throw Error(ErrorCode::Write, file_.path(), "memo file is full");
  file_.writeAt(data.data(), data.size(), next * blockSize_);
  unsigned char hdr[4];
  putLE32(hdr, static_cast<uint32_t>(next + blocks));
  file_.writeAt(hdr, 4, 0);
  return static_cast<uint32_t>(next);
}

void MemoFile::zap() {
  unsigned char hdr[4];
  putLE32(hdr, 1);
  file_.writeAt(hdr, 4, 0);
  file_.truncate(blockSize_);
}

}  // namespace dbf
