#include "dbf/ntx.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>

#include "dbf/error.h"
#include "dbf/locks.h"
#include "dbf/ntx_format.h"

namespace dbf {

using namespace ntxlayout;

namespace {
constexpr uint32_t kPagesAhead = 32;

std::string cString(const uint8_t* p, size_t max) {
  size_t n = 0;
  while (n < max && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

// How a build sorts: the leading key bytes become one word, each position that varies giving
// its byte's rank among the values seen there as one digit of a mixed-radix number (digits hold
// few values, so many positions fit), above the key's place in the list. Sorting the words
// sorts the keys by those bytes, equal ones in list order; the bytes after them are compared
// only among keys alike in all the word holds.
struct SortWords {
  int placeBits = 0;   // low bits: the key's place in the list (at most 32)
  int codeBits = 0;    // the digits above them
  size_t covered = 0;  // key bytes before this one are all in the word (or the same in every key)
  struct Digit {
    size_t pos;
    uint64_t add[256];  // what each byte adds to the word: its rank times the digit's weight
  };
  std::vector<Digit> digits;

  SortWords(const char* keys, size_t n, size_t ks, bool descending) {
    while ((uint64_t(1) << placeBits) < n) ++placeBits;
    const int budget = 64 - placeBits;
    unsigned __int128 span = 1;  // values the digits so far can take
    std::vector<uint64_t> bases;
    std::vector<std::array<uint8_t, 256>> ranks;
    bool full = false;
    // Positions are surveyed in one pass over the keys for the first 32, more only when the
    // word still has room.
    for (size_t from = 0; from < ks && !full; from += 32) {
      const size_t to = std::min(ks, from + 32);
      std::vector<std::array<uint8_t, 256>> seen(to - from, std::array<uint8_t, 256>{});
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* k = reinterpret_cast<const uint8_t*>(keys) + i * ks;
        for (size_t p = from; p < to; ++p) seen[p - from][k[p]] = 1;
      }
      for (size_t p = from; p < to; ++p) {
        std::array<uint8_t, 256> rank{};
        uint64_t base = 0;
        for (int v = 0; v < 256; ++v)
          if (seen[p - from][v]) rank[v] = static_cast<uint8_t>(base++);
        if (base > 1) {
          if (span * base > (static_cast<unsigned __int128>(1) << budget)) {
            full = true;
            break;
          }
          span *= base;
          if (descending)
            for (int v = 0; v < 256; ++v) rank[v] = static_cast<uint8_t>(base - 1 - rank[v]);
          digits.push_back(Digit{p, {}});
          bases.push_back(base);
          ranks.push_back(rank);
        }
        covered = p + 1;
      }
    }
    while (codeBits < budget && (static_cast<unsigned __int128>(1) << codeBits) < span) ++codeBits;
    // The last digit weighs one, each before it as much as all the digits after it can hold.
    uint64_t weight = uint64_t(1) << placeBits;
    for (size_t d = digits.size(); d-- > 0;) {
      for (int v = 0; v < 256; ++v) digits[d].add[v] = ranks[d][v] * weight;
      weight *= bases[d];
    }
  }

  uint64_t word(const char* key, size_t place) const {
    uint64_t w = place;
    for (const Digit& d : digits) w += d.add[static_cast<uint8_t>(key[d.pos])];
    return w;
  }
};

// Sorts n words by their bits from lowBits up (bits of them), keeping the order of equal ones:
// one pass per digit of up to eleven bits, skipping a digit that is the same in every word.
// from and to hold n words each; returns where the result is.
uint64_t* radixSort(uint64_t* from, uint64_t* to, size_t n, int lowBits, int bits) {
  if (bits <= 0 || n < 2) return from;
  const int passes = (bits + 10) / 11, width = (bits + passes - 1) / passes;
  const uint64_t mask = (uint64_t(1) << width) - 1;
  std::vector<uint32_t> counts(size_t(passes) << width, 0);
  for (size_t i = 0; i < n; ++i)
    for (int p = 0; p < passes; ++p) ++counts[(size_t(p) << width) + ((from[i] >> (lowBits + p * width)) & mask)];
  for (int p = 0; p < passes; ++p) {
    uint32_t* c = counts.data() + (size_t(p) << width);
    if (std::find(c, c + mask + 1, static_cast<uint32_t>(n)) != c + mask + 1) continue;
    uint32_t sum = 0;
    for (uint64_t v = 0; v <= mask; ++v) {
      uint32_t x = c[v];
      c[v] = sum;
      sum += x;
    }
    const int shift = lowBits + p * width;
    for (size_t i = 0; i < n; ++i) to[c[(from[i] >> shift) & mask]++] = from[i];
    std::swap(from, to);
  }
  return from;
}

// memcmp's sign for the short keys of a tree search, compared inline eight bytes at a time: the
// library call costs more than the comparison on every step of every descent.
inline int keyOrder(const char* a, const char* b, size_t n) {
  for (; n >= 8; a += 8, b += 8, n -= 8) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (x != y) {
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y ? -1 : 1;
    }
  }
  for (; n > 0; ++a, ++b, --n)
    if (*a != *b) return static_cast<uint8_t>(*a) < static_cast<uint8_t>(*b) ? -1 : 1;
  return 0;
}

std::string baseTag(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.size() > 10) name.resize(10);
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}
}  // namespace

uint16_t Index::maxKeysFor(uint16_t keySize) {
  int m = (1024 - 2) / (keySize + 10) - 1;
  if (m > 2 && (m % 2) == 1) --m;
  return static_cast<uint16_t>(m);
}

void Index::create(const std::string& path, const IndexInfo& in) {
  if (in.keySize == 0 || in.keySize > 256 || maxKeysFor(in.keySize) < 2)
    throw Error(ErrorCode::Argument, path, "key size " + std::to_string(in.keySize) + " is not supported");
  if (in.keyExpr.size() >= kExprSize || in.forExpr.size() >= kExprSize)
    throw Error(ErrorCode::Argument, path, "key or condition text longer than 255 characters");
  uint16_t m = maxKeysFor(in.keySize);
  uint16_t itemSize = static_cast<uint16_t>(in.keySize + 8);
  std::vector<uint8_t> buf(2 * kPageSize, 0);
  uint8_t* h = buf.data();
  putLE16(h + kSignatureAt, in.forExpr.empty() ? kSignature : kSignatureFor);
  putLE16(h + kVersionAt, 1);
  putLE32(h + kRootAt, kPageSize);
  putLE32(h + kFreeListAt, 0);
  putLE16(h + kItemSizeAt, itemSize);
  putLE16(h + kKeySizeAt, in.keySize);
  putLE16(h + kKeyDecimalsAt, in.keyDecimals);
  putLE16(h + kMaxKeysAt, m);
  putLE16(h + kHalfAt, static_cast<uint16_t>(m / 2));
  std::memcpy(h + kExprAt, in.keyExpr.data(), in.keyExpr.size());
  h[kUniqueAt] = in.unique ? 1 : 0;
  h[kDescendAt] = in.descending ? 1 : 0;
  std::memcpy(h + kForAt, in.forExpr.data(), in.forExpr.size());
  std::string tag = in.tag.empty() ? baseTag(path) : in.tag.substr(0, kTagSize - 1);
  std::memcpy(h + kTagAt, tag.data(), tag.size());
  // The empty root: count 0 and the full slot table.
  uint8_t* p = h + kPageSize;
  size_t base = 2 + 2 * (m + 1);
  for (int i = 0; i <= m; ++i) putLE16(p + 2 + 2 * i, static_cast<uint16_t>(base + i * itemSize));
  File f = File::create(path);
  f.writeAt(buf.data(), buf.size(), 0);
}

Index::Index(const std::string& path, bool readOnly, bool shared)
    : file_(File::open(path, readOnly)), shared_(shared), readOnly_(readOnly) {
  if (!tryOpenModeLock(file_, !shared)) throw Error(ErrorCode::InUse, path, "index is in use by another process");
  // An interrupted index opens (interrupted() says so); the table repairs it once it has
  // installed its key.
  opening_ = true;
  try {
    ReadScope scope(*this);  // not half-way through another process's update
    readHeader(true);
  } catch (...) {
    opening_ = false;
    throw;
  }
  opening_ = false;
  // A shared index whose file nobody can truncate under us (our whole-file lock is held) reads
  // and writes its header fields in place; elsewhere (network file systems) through the file.
  mapped_ = shared_ && file_.wholeFileLocked() && file_.mapHead();
}

Index::~Index() {
  try {
    flush();
  } catch (...) {}
  for (PageBuf* b : byPage_) delete b;
  for (PageBuf* b : spare_) delete b;
  account(-static_cast<ptrdiff_t>(cached_ * kPageSize));
}

void Index::corrupt(const std::string& what) const { throw Error(ErrorCode::Corrupt, file_.path(), what); }

void Index::readHeader(bool full) {
  rawHeader_.resize(kPageSize);
  if (file_.readSome(rawHeader_.data(), kPageSize, 0) < kPageSize) corrupt("index header is truncated");
  fileEnd_ = file_.size();
  const uint8_t* h = rawHeader_.data();
  uint8_t sig = static_cast<uint8_t>(getLE16(h + kSignatureAt) & 0xFF);
  if (sig != kSignature && sig != kSignatureFor) corrupt("not an NTX index (bad signature)");
  torn_ = getLE32(h + kBusyAt) == kBusyMark;
  putLE32(rawHeader_.data() + kBusyAt, 0);  // the copy written back never carries the mark
  readCoverage(getLE32(h + kCoverAt), getLE32(h + kCoverAt + 4));
  version_ = getLE16(h + kVersionAt);
  root_ = getLE32(h + kRootAt);
  freeList_ = getLE32(h + kFreeListAt);
  if (!full) return;
  itemSize_ = getLE16(h + kItemSizeAt);
  info_.keySize = getLE16(h + kKeySizeAt);
  info_.keyDecimals = getLE16(h + kKeyDecimalsAt);
  maxKeys_ = getLE16(h + kMaxKeysAt);
  half_ = getLE16(h + kHalfAt);
  if (info_.keySize == 0 || info_.keySize > 256 || itemSize_ != info_.keySize + 8)
    corrupt("bad key size in the index header");
  if (maxKeys_ < 2 || 2u + (maxKeys_ + 1u) * (itemSize_ + 2u) > kPageSize)
    corrupt("bad number of keys per page in the index header");
  info_.keyExpr = cString(h + kExprAt, kExprSize);
  info_.unique = h[kUniqueAt] != 0;
  info_.descending = h[kDescendAt] != 0;
  info_.forExpr = cString(h + kForAt, kExprSize);
  info_.tag = cString(h + kTagAt, kTagSize);
  if (torn_) return;  // its pages are for the repair to rewrite
  checkPageOffset(root_);
  if (freeList_ != 0) checkPageOffset(freeList_);
}

void Index::readCoverage(uint32_t w, uint32_t check) {
  coverKnown_ = (w ^ kCoverCheck) == check;
  covered_ = coverKnown_ ? w : 0;
}

void Index::setCovered(uint32_t n) {
  if (coverKnown_ && covered_ == n) return;
  covered_ = n;
  coverKnown_ = true;
  headerDirty_ = true;
}

// The whole header page in one write (a write within one page is never torn by a kill): the
// new version, root and free list, and the busy mark cleared, all at once.
void Index::writeHeader() {
  if (mapped_) {
    storeHeader();
    return;
  }
  uint8_t* h = rawHeader_.data();
  putLE16(h + kVersionAt, version_);
  putLE32(h + kRootAt, root_);
  putLE32(h + kFreeListAt, freeList_);
  if (coverKnown_) {
    putLE32(h + kCoverAt, covered_);
    putLE32(h + kCoverAt + 4, covered_ ^ kCoverCheck);
  }
  file_.writeAt(h, kPageSize, 0);
  headerDirty_ = false;
  busyOnDisk_ = false;
}

// In place, field by field, each an aligned store: a kill between two of them must not leave a
// header that looks whole, so the busy mark goes on first (when an update has not put it there
// already) and its clearing is the last store. A kill in between leaves the mark, and the next
// update rebuilds the index, as after any update cut short. The key description and the other
// bytes never change after the index is built, so they are not written again.
void Index::storeHeader() {
  if (!busyOnDisk_) file_.headStore32(kBusyAt, kBusyMark);
  file_.headStore32(kRootAt, root_);
  file_.headStore32(kFreeListAt, freeList_);
  if (coverKnown_) {
    file_.headStore32(kCoverAt, covered_);
    file_.headStore32(kCoverAt + 4, covered_ ^ kCoverCheck);
  }
  file_.headStore16(kVersionAt, version_);
  file_.headStore32(kBusyAt, 0);
  headerDirty_ = false;
  busyOnDisk_ = false;
}

void Index::writeMark() {
  if (mapped_) {
    file_.headStore32(kBusyAt, kBusyMark);
  } else {
    uint8_t m[4];
    putLE32(m, kBusyMark);
    file_.writeAt(m, sizeof m, kBusyAt);
  }
  busyOnDisk_ = true;
}

void Index::beginUpdate() {
  if (readOnly_) throw Error(ErrorCode::ReadOnly, path(), "index is open read-only");
  if (shared_ && writeDepth_ == 0) throw Error(ErrorCode::Argument, path(), "index update outside its update lock");
  if (!busyOnDisk_) writeMark();
}

void Index::checkPageOffset(uint32_t off) const {
  if (off < kPageSize || off % kPageSize != 0 || off + static_cast<uint64_t>(kPageSize) > fileEnd_)
    corrupt("page offset " + std::to_string(off) + " is outside the index file");
}

void Index::refresh() {
  uint16_t v;
  uint32_t r, fl;
  if (mapped_) {
    torn_ = file_.headLoad32(kBusyAt) == kBusyMark;
    readCoverage(file_.headLoad32(kCoverAt), file_.headLoad32(kCoverAt + 4));
    v = file_.headLoad16(kVersionAt);
    r = file_.headLoad32(kRootAt);
    fl = file_.headLoad32(kFreeListAt);
  } else {
    uint8_t h[kPageSize];
    file_.readExact(h, sizeof h, 0, "the index header");
    torn_ = getLE32(h + kBusyAt) == kBusyMark;
    readCoverage(getLE32(h + kCoverAt), getLE32(h + kCoverAt + 4));
    v = getLE16(h + kVersionAt);
    r = getLE32(h + kRootAt);
    fl = getLE32(h + kFreeListAt);
  }
  if (v != version_ || r != root_ || fl != freeList_) {
    dropCache();
    version_ = v;
    root_ = r;
    freeList_ = fl;
    fileEnd_ = file_.size();
    if (!torn_) checkPageOffset(root_);
  }
}

Index::PageBuf* Index::newBuf() {
  if (spare_.empty()) return new PageBuf;
  PageBuf* b = spare_.back();
  spare_.pop_back();
  b->lines = 0;
  return b;
}

// A few buffers are kept for the next pages; the rest go back to the system.
void Index::releaseBuf(PageBuf* b) {
  if (spare_.size() < 64)
    spare_.push_back(b);
  else
    delete b;
}

void Index::hold(size_t no, PageBuf* b) {
  if (no >= byPage_.size()) byPage_.resize(std::max(no + 1, byPage_.size() * 2), nullptr);
  byPage_[no] = b;
  b->no = static_cast<uint32_t>(no);
  b->list = -1;
  if (!b->dirty) enlist(b);
  ++cached_;
  account(static_cast<ptrdiff_t>(kPageSize));
}

// Leaves go first when the cache sheds: the upper levels are few and on every path. A free
// page holds garbage where a page's first item would be, and goes with the leaves.
void Index::enlist(PageBuf* b) {
  uint16_t slot = getLE16(b->data + 2);
  int l = slot + 4u > kPageSize || getLE32(b->data + slot) == 0 ? 0 : 1;
  CleanList& c = clean_[l];
  b->list = static_cast<int8_t>(l);
  b->prev = c.tail;
  b->next = nullptr;
  (c.tail ? c.tail->next : c.head) = b;
  c.tail = b;
  ++c.count;
}

void Index::delist(PageBuf* b) {
  if (b->list < 0) return;
  CleanList& c = clean_[b->list];
  (b->prev ? b->prev->next : c.head) = b->next;
  (b->next ? b->next->prev : c.tail) = b->prev;
  b->prev = b->next = nullptr;
  b->list = -1;
  --c.count;
}

void Index::markDirty(PageBuf* b, uint16_t lines) {
  b->lines |= lines;
  if (b->dirty) return;
  b->dirty = true;
  delist(b);
  dirtyList_.push_back(b->no);
}

void Index::dropCache() {
  for (auto& p : byPage_) {
    if (p) {
      p->dirty = false;
      p->list = -1;
      releaseBuf(p);
      p = nullptr;
    }
  }
  account(-static_cast<ptrdiff_t>(cached_ * kPageSize));
  cached_ = 0;
  dirtyList_.clear();
  clean_[0] = clean_[1] = CleanList{};
  ++stamp_;
}

// Called where no page pointer is held: the process's cache budget decides.
void Index::trimCache() {
  if (!overBudget()) return;
  makeRoom();
  if (!overBudget() || dirtyList_.empty()) return;
  // What is left is changed pages: ours go to the file (after the records they refer to).
  // Maybe in the middle of an update: the mark stays until its header is written.
  writePages();
  makeRoom();
}

void Index::shedClean(size_t want) {
  size_t freed = 0;
  for (CleanList& c : clean_) {
    while (freed < want && c.head) {
      PageBuf* b = c.head;
      delist(b);
      byPage_[b->no] = nullptr;
      releaseBuf(b);
      --cached_;
      account(-static_cast<ptrdiff_t>(kPageSize));
      freed += kPageSize;
    }
  }
}

// Held pages are looked up here, on every step of every search, without load()'s call.
uint8_t* Index::page(uint32_t off) {
  const size_t no = off / kPageSize;
  if (no < byPage_.size() && byPage_[no]) [[likely]]
    return byPage_[no]->data;
  return load(off, true)->data;
}

bool Index::pageLooksRight(const uint8_t* p) const {
  uint16_t n = getLE16(p);
  if (n > maxKeys_) return false;
  for (int i = 0; i <= n; ++i) {
    uint16_t o = getLE16(p + 2 + 2 * i);
    if (o < 2 + 2 * (n + 1) || o + itemSize_ > kPageSize) return false;
  }
  return true;
}

Index::PageBuf* Index::load(uint32_t off, bool validate) {
  size_t no = off / kPageSize;
  if (no < byPage_.size() && byPage_[no]) return byPage_[no];
  if (shared_ && off + static_cast<uint64_t>(kPageSize) > fileEnd_) fileEnd_ = std::max(fileEnd_, file_.size());
  checkPageOffset(off);
  // Pages wanted in file order (the leaves of a built index lie so) are read ahead, more the
  // longer it lasts; those that do not look like tree pages (free ones) are not kept.
  run_ = lastLoad_ != 0 && off == lastLoad_ + kPageSize ? run_ + 1 : 0;
  uint32_t ahead = validate && run_ > 0 ? std::min<uint32_t>(kPagesAhead, 1u << std::min<uint32_t>(run_, 5)) : 1;
  uint32_t count = 1;
  while (count < ahead && off + static_cast<uint64_t>(count + 1) * kPageSize <= fileEnd_ &&
         !(no + count < byPage_.size() && byPage_[no + count]))
    ++count;
  lastLoad_ = off + (count - 1) * kPageSize;
  PageBuf* b = newBuf();
  b->dirty = false;
  size_t got = 0;
  try {
    if (count == 1) {
      file_.readExact(b->data, kPageSize, off, "an index page");
    } else {
      ahead_.resize(static_cast<size_t>(count) * kPageSize);
      got = file_.readSome(ahead_.data(), ahead_.size(), off);
      if (got < kPageSize) corrupt("file ends inside an index page");
      std::memcpy(b->data, ahead_.data(), kPageSize);
    }
  } catch (...) {
    releaseBuf(b);
    throw;
  }
  if (validate && !pageLooksRight(b->data)) {
    releaseBuf(b);
    corrupt("index page at " + std::to_string(off) + " is damaged");
  }
  hold(no, b);
  for (size_t i = 1; i < got / kPageSize; ++i) {
    const uint8_t* q = ahead_.data() + i * kPageSize;
    if (!pageLooksRight(q)) continue;
    PageBuf* x = newBuf();
    x->dirty = false;
    std::memcpy(x->data, q, kPageSize);
    hold(no + i, x);
  }
  return b;
}

uint8_t* Index::pageForWrite(uint32_t off) {
  uint8_t* p = page(off);
  markDirty(byPage_[off / kPageSize]);
  changed_ = true;
  return p;
}

Index::PageBuf* Index::bufForWrite(uint32_t off) {
  page(off);
  PageBuf* b = byPage_[off / kPageSize];
  markDirty(b, 0);
  changed_ = true;
  return b;
}

void Index::initPage(uint8_t* p) const {
  std::memset(p, 0, kPageSize);
  size_t base = 2 + 2 * (maxKeys_ + 1);
  for (int i = 0; i <= maxKeys_; ++i) putLE16(p + 2 + 2 * i, static_cast<uint16_t>(base + i * itemSize_));
}

uint32_t Index::allocPage() {
  uint32_t off;
  if (freeList_ != 0) {
    // A free page holds only the next free page's offset, in its first 4 bytes.
    off = freeList_;
    PageBuf* b = load(off, false);
    uint32_t next = getLE32(b->data);
    if (next != 0) checkPageOffset(next);
    freeList_ = next;
    markDirty(b);
    initPage(b->data);
  } else {
    // Only an update makes the file longer, and every update moves the header, whose change
    // refresh() meets by learning the size again: fileEnd_ is the end of the file.
    uint64_t end = (fileEnd_ + kPageSize - 1) / kPageSize * kPageSize;
    if (end + kPageSize > 0xFFFFFFFFull) corrupt("index file is full");
    off = static_cast<uint32_t>(end);
    fileEnd_ = end + kPageSize;
    size_t no = off / kPageSize;
    PageBuf* b = newBuf();
    initPage(b->data);
    b->dirty = true;
    b->lines = 0xFFFF;
    dirtyList_.push_back(static_cast<uint32_t>(no));
    hold(no, b);
  }
  changed_ = true;
  headerDirty_ = true;
  return off;
}

void Index::freePage(uint32_t off) {
  uint8_t* p = pageForWrite(off);
  std::memset(p, 0, kPageSize);
  putLE32(p, freeList_);
  freeList_ = off;
  headerDirty_ = true;
}

// A shared index writes only inside its update lock (at the end of each WriteScope); a marked
// one keeps its mark on disk, for the repair.
void Index::flush() {
  if (shared_ || torn_) return;
  writePages();
  if (headerDirty_ || busyOnDisk_) {
    if (beforeWrite_) beforeWrite_();
    writeHeader();
  }
}

// The mark, then the records the pages refer to (an exclusive table writes them behind), then
// the pages. One page that only gained entries of records above the coverage is whole either
// way a kill falls: without it the records are still above the mark (see ntx.h). A mapped
// index stores its pages in place, where a kill may fall inside a page: it always marks, which
// costs it no system call either.
void Index::writePages(bool last) {
  if (!dirtyList_.empty()) {
    if (!busyOnDisk_ && !(last && shared_ && onlyAbove_ && dirtyList_.size() == 1 && !mapped_)) writeMark();
    if (beforeWrite_) beforeWrite_();
    std::sort(dirtyList_.begin(), dirtyList_.end());
    for (uint32_t no : dirtyList_) {
      PageBuf* b = no < byPage_.size() ? byPage_[no] : nullptr;
      if (b && b->dirty) {
        storePage(b, static_cast<uint64_t>(no) * kPageSize);
        b->dirty = false;
        b->lines = 0;
        enlist(b);
      }
    }
    dirtyList_.clear();
  }
}

// Through the mapping, only the lines that changed: the others hold what the buffer holds.
// Pages past the file's end (new ones) make it longer: those are written, whole.
void Index::storePage(const PageBuf* b, uint64_t off) {
  if (mapped_) {
    bool stored = true;
    for (uint32_t at = 0; at < kPageSize / kLine && stored;) {
      if (!(b->lines >> at & 1)) {
        ++at;
        continue;
      }
      uint32_t end = at + 1;
      while (end < kPageSize / kLine && (b->lines >> end & 1)) ++end;
      stored = file_.storeMapped(b->data + at * kLine, (end - at) * kLine, off + at * kLine);
      at = end;
    }
    if (stored) return;
  }
  file_.writeAt(b->data, kPageSize, off);
}

void Index::discardChanges() {
  if (dirtyList_.empty() && !headerDirty_) return;
  dropCache();
  headerDirty_ = false;
  readHeader(false);
}

void Index::sync() {
  flush();
  file_.sync();
}

// --- scopes ---------------------------------------------------------------------------------

void Index::acquire(bool write) {
  const LockType type = write ? LockType::Write : LockType::Read;
  for (;;) {
    waitLock(file_, lockpos::kIndexUpdate, 1, type);
    try {
      refresh();
      if (!torn_ || opening_) return;
      if (!repair_ || readOnly_) corrupt("an update of the index was interrupted: it must be rebuilt");
      if (write) {
        runRepair();
        return;
      }
    } catch (...) {
      unlock(file_, lockpos::kIndexUpdate, 1);
      throw;
    }
    // A reader repairs under the update lock, then reads.
    unlock(file_, lockpos::kIndexUpdate, 1);
    waitLock(file_, lockpos::kIndexUpdate, 1, LockType::Write);
    try {
      refresh();
      fileEnd_ = file_.size();
      if (torn_) runRepair();
    } catch (...) {
      unlock(file_, lockpos::kIndexUpdate, 1);
      throw;
    }
    unlock(file_, lockpos::kIndexUpdate, 1);
  }
}

// The table's repair rebuilds the tree (build() nests in the update held here); the header
// written at the end clears the mark.
void Index::runRepair() {
  if (readOnly_) corrupt("an update of the index was interrupted: it must be rebuilt");
  ++writeDepth_;
  changed_ = false;
  try {
    repair_();
    torn_ = false;
    ++version_;
    ++stamp_;
    headerDirty_ = true;
    writePages();
    writeHeader();
  } catch (...) {
    --writeDepth_;
    changed_ = false;
    dropCache();
    try {
      readHeader(false);
    } catch (...) {}
    throw;
  }
  --writeDepth_;
  changed_ = false;
}

void Index::repairIfInterrupted() {
  if (!torn_ || !repair_ || readOnly_) return;
  if (shared_) {
    WriteScope scope(*this);  // acquiring it repairs
  } else {
    runRepair();
  }
}

Index::ReadScope::ReadScope(Index& ix) : ix_(ix) {
  if (ix_.readDepth_ == 0 && ix_.writeDepth_ == 0) {
    if (ix_.shared_)
      ix_.acquire(false);
    else if (ix_.torn_ && ix_.repair_)
      ix_.runRepair();
  }
  ++ix_.readDepth_;
}

Index::ReadScope::~ReadScope() {
  if (--ix_.readDepth_ == 0 && ix_.shared_ && ix_.writeDepth_ == 0) {
    try {
      unlock(ix_.file_, lockpos::kIndexUpdate, 1);
    } catch (...) {}
  }
}

Index::WriteScope::WriteScope(Index& ix) : ix_(ix), uncaught_(std::uncaught_exceptions()) {
  if (ix_.readOnly_) throw Error(ErrorCode::ReadOnly, ix_.path(), "index is open read-only");
  if (ix_.writeDepth_ == 0) {
    if (ix_.readDepth_ > 0) throw Error(ErrorCode::Argument, ix_.path(), "index update inside a read scope");
    if (ix_.shared_)
      ix_.acquire(true);
    else if (ix_.torn_ && ix_.repair_)
      ix_.runRepair();
    ix_.changed_ = false;
    ix_.onlyAbove_ = true;
  }
  ++ix_.writeDepth_;
}

Index::WriteScope::~WriteScope() noexcept(false) {
  if (--ix_.writeDepth_ > 0) return;
  bool failing = std::uncaught_exceptions() > uncaught_;
  std::exception_ptr err;
  if (failing) {
    // A half-done update must not reach the file; a marked one (its table record may be
    // written) keeps the mark, so that the next update repairs it.
    if (ix_.changed_) {
      ix_.dropCache();
      try {
        ix_.readHeader(false);
      } catch (...) {}
    }
    if (ix_.busyOnDisk_) ix_.torn_ = true;
  } else {
    if (ix_.changed_) {
      ++ix_.version_;
      ix_.headerDirty_ = true;
      ++ix_.stamp_;
    }
    if (ix_.shared_ && (ix_.changed_ || ix_.busyOnDisk_ || ix_.headerDirty_)) {
      try {
        ix_.writePages(true);
        if (ix_.headerDirty_ || ix_.busyOnDisk_) ix_.writeHeader();
      } catch (...) {
        err = std::current_exception();
        ix_.dropCache();
      }
    }
  }
  ix_.changed_ = false;
  if (ix_.shared_) {
    try {
      unlock(ix_.file_, lockpos::kIndexUpdate, 1);
    } catch (...) {
      if (!err) err = std::current_exception();
    }
  }
  if (err && !failing) std::rethrow_exception(err);
}

// --- navigation -------------------------------------------------------------------------------

int Index::compare(const char* keyA, uint32_t recA, const char* keyB, uint32_t recB) const {
  int c = keyOrder(keyA, keyB, info_.keySize);
  if (c != 0) return info_.descending ? -c : c;
  return recA < recB ? -1 : (recA > recB ? 1 : 0);
}

uint32_t Index::childChecked(uint8_t* p, int i) {
  uint32_t c = child(p, i);
  if (c == 0) corrupt("index page has a missing child page");
  checkPageOffset(c);
  return c;
}

std::string_view Index::key(const Cursor& c) {
  const Cursor::Step& s = c.path[c.depth - 1];
  return std::string_view(keyAt(page(s.page), s.idx), info_.keySize);
}

uint32_t Index::recno(const Cursor& c) {
  const Cursor::Step& s = c.path[c.depth - 1];
  return rec(page(s.page), s.idx);
}

// The path from the root to a leaf, at each page the first item not before the target.
template <class Before>
void Index::descendPath(Cursor& c, Before before) {
  c.depth = 0;
  c.stamp = stamp_;
  uint32_t off = root_;
  for (;;) {
    if (c.depth >= kMaxDepth) corrupt("index tree is too deep (a page loop)");
    uint8_t* p = page(off);
    for (uint32_t at = 64; at < kPageSize; at += 64) __builtin_prefetch(p + at);
    int lo = 0, hi = count(p);
    while (lo < hi) {
      int mid = (lo + hi) / 2;
      if (before(keyAt(p, mid), rec(p, mid)))
        lo = mid + 1;
      else
        hi = mid;
    }
    c.path[c.depth++] = {off, static_cast<uint16_t>(lo)};
    if (child(p, 0) == 0) break;
    off = childChecked(p, lo);
  }
}

template <class Before>
bool Index::descend(Cursor& c, Before before) {
  trimCache();
  descendPath(c, before);
  return settle(c);
}

// The level of the path holding exactly (key, recno), or -1.
int Index::exactLevel(const Cursor& c, const char* k, uint32_t recno) {
  for (int level = 0; level < c.depth; ++level) {
    uint8_t* p = page(c.path[level].page);
    int i = c.path[level].idx;
    if (i < count(p) && rec(p, i) == recno && std::memcmp(keyAt(p, i), k, info_.keySize) == 0) return level;
  }
  return -1;
}

bool Index::settle(Cursor& c) {
  while (c.depth > 0) {
    const Cursor::Step& s = c.path[c.depth - 1];
    if (s.idx < count(page(s.page))) return true;
    --c.depth;
  }
  return false;
}

bool Index::first(Cursor& c) {
  return descend(c, [](const char*, uint32_t) { return false; });
}

bool Index::last(Cursor& c) {
  trimCache();
  c.depth = 0;
  c.stamp = stamp_;
  uint32_t off = root_;
  for (;;) {
    if (c.depth >= kMaxDepth) corrupt("index tree is too deep (a page loop)");
    uint8_t* p = page(off);
    uint16_t n = count(p);
    if (child(p, 0) == 0) {
      if (n == 0) {
        // Only an empty tree has an empty leaf; step back to the parent's last item.
        c.path[c.depth++] = {off, 0};
        goto back;
      }
      c.path[c.depth++] = {off, static_cast<uint16_t>(n - 1)};
      return true;
    }
    c.path[c.depth++] = {off, n};
    off = childChecked(p, n);
  }
back:
  --c.depth;
  while (c.depth > 0) {
    Cursor::Step& s = c.path[c.depth - 1];
    if (s.idx > 0) {
      --s.idx;
      return true;
    }
    --c.depth;
  }
  return false;
}

bool Index::next(Cursor& c) {
  if (c.depth == 0) return false;
  trimCache();
  Cursor::Step& s = c.path[c.depth - 1];
  uint8_t* p = page(s.page);
  ++s.idx;
  if (child(p, 0) != 0) {
    uint32_t off = childChecked(p, s.idx);
    for (;;) {
      if (c.depth >= kMaxDepth) corrupt("index tree is too deep (a page loop)");
      uint8_t* q = page(off);
      c.path[c.depth++] = {off, 0};
      if (child(q, 0) == 0) break;
      off = childChecked(q, 0);
    }
  }
  return settle(c);
}

bool Index::prev(Cursor& c) {
  if (c.depth == 0) return false;
  trimCache();
  Cursor::Step& s = c.path[c.depth - 1];
  uint8_t* p = page(s.page);
  if (child(p, 0) != 0) {
    uint32_t off = childChecked(p, s.idx);
    for (;;) {
      if (c.depth >= kMaxDepth) corrupt("index tree is too deep (a page loop)");
      uint8_t* q = page(off);
      uint16_t n = count(q);
      if (child(q, 0) == 0) {
        if (n > 0) {
          c.path[c.depth++] = {off, static_cast<uint16_t>(n - 1)};
          return true;
        }
        break;  // empty leaf: the parent's item before it
      }
      c.path[c.depth++] = {off, n};
      off = childChecked(q, n);
    }
  } else {
    if (s.idx > 0) {
      --s.idx;
      return true;
    }
    --c.depth;
  }
  while (c.depth > 0) {
    Cursor::Step& t = c.path[c.depth - 1];
    if (t.idx > 0) {
      --t.idx;
      return true;
    }
    --c.depth;
  }
  return false;
}

bool Index::lowerBound(Cursor& c, std::string_view k, uint32_t recno) {
  const char* kp = k.data();
  return descend(c, [&](const char* ek, uint32_t er) { return compare(ek, er, kp, recno) < 0; });
}

bool Index::seekPrefix(Cursor& c, std::string_view prefix, bool lastOne) {
  size_t len = std::min<size_t>(prefix.size(), info_.keySize);
  const char* pp = prefix.data();
  bool desc = info_.descending;
  auto cmp = [&](const char* ek) {
    int r = keyOrder(ek, pp, len);
    return desc ? -r : r;
  };
  auto matches = [&](const Cursor& cur) { return std::memcmp(key(cur).data(), pp, len) == 0; };
  if (!lastOne) {
    auto before = [&](const char* ek, uint32_t) { return cmp(ek) < 0; };
    bool any = descend(c, before);
    if (any && matches(c)) return true;
    checkPathOrder(before);
    return false;
  }
  Cursor after;
  auto before = [&](const char* ek, uint32_t) { return cmp(ek) <= 0; };
  bool any = descend(after, before);
  c = after;
  bool got = any ? prev(c) : last(c);
  if (got && matches(c)) return true;
  checkPathOrder(before);
  c = after;
  return false;
}

// A key not found may be one a damaged page hides: the pages the search passed through must
// hold their keys in order, else the index is damaged (not the key absent).
template <class Before>
void Index::checkPathOrder(Before before) {
  Cursor probe;
  descendPath(probe, before);
  const bool desc = info_.descending;
  for (int level = 0; level < probe.depth; ++level) {
    uint8_t* p = page(probe.path[level].page);
    for (int i = 1; i < count(p); ++i) {
      const int r = keyOrder(keyAt(p, i - 1), keyAt(p, i), info_.keySize);
      if (desc ? r < 0 : r > 0)
        corrupt("keys out of order in the page at offset " + std::to_string(probe.path[level].page));
    }
  }
}

// --- updates ----------------------------------------------------------------------------------

void Index::insertAt(PageBuf* b, int i, const char* k, uint32_t recno, uint32_t rightChild) {
  uint8_t* p = b->data;
  int n = count(p);
  uint16_t slot = getLE16(p + 2 + 2 * (n + 1));
  if (slot < 2 + 2 * (maxKeys_ + 1) || slot + itemSize_ > kPageSize) corrupt("index page has a damaged slot table");
  uint32_t leftChild = child(p, i);
  std::memmove(p + 2 + 2 * (i + 1), p + 2 + 2 * i, 2 * static_cast<size_t>(n + 1 - i));
  putLE16(p + 2 + 2 * i, slot);
  uint8_t* it = p + slot;
  putLE32(it, leftChild);
  putLE32(it + 4, recno);
  std::memcpy(it + 8, k, info_.keySize);
  const uint16_t next = getLE16(p + 2 + 2 * (i + 1));
  putLE32(p + next, rightChild);
  putLE16(p, static_cast<uint16_t>(n + 1));
  b->lines |= static_cast<uint16_t>(linesOf(0, 2 + 2 * static_cast<size_t>(n + 2)) |
                                    linesOf(slot, slot + itemSize_) | linesOf(next, next + 4u));
}

void Index::unpack(uint8_t* p, Items& out) const {
  int n = count(p);
  out.child.resize(n + 1);
  out.rec.resize(n);
  out.keys.resize(static_cast<size_t>(n) * info_.keySize);
  for (int i = 0; i <= n; ++i) out.child[i] = child(p, i);
  for (int i = 0; i < n; ++i) {
    out.rec[i] = rec(p, i);
    std::memcpy(&out.keys[static_cast<size_t>(i) * info_.keySize], keyAt(p, i), info_.keySize);
  }
}

void Index::pack(uint8_t* p, const Items& in) const {
  initPage(p);
  int n = static_cast<int>(in.rec.size());
  for (int i = 0; i < n; ++i) {
    uint8_t* it = item(p, i);
    putLE32(it, in.child[i]);
    putLE32(it + 4, in.rec[i]);
    std::memcpy(it + 8, &in.keys[static_cast<size_t>(i) * info_.keySize], info_.keySize);
  }
  putLE32(item(p, n), in.child[n]);
  putLE16(p, static_cast<uint16_t>(n));
}

bool Index::insert(std::string_view k, uint32_t recno) {
  const size_t ks = info_.keySize;
  if (k.size() != ks) throw Error(ErrorCode::Argument, path(), "key of the wrong size");
  WriteScope scope(*this);
  Cursor c;
  if (info_.unique) {
    if (lowerBound(c, k, 0) && std::memcmp(key(c).data(), k.data(), ks) == 0) return false;
  }
  trimCache();
  auto before = [&](const char* ek, uint32_t er) { return compare(ek, er, k.data(), recno) < 0; };
  descendPath(c, before);
  if (exactLevel(c, k.data(), recno) >= 0) return true;
  if (!coverKnown_ || recno <= covered_) onlyAbove_ = false;
  std::string carryKey(k);
  uint32_t carryRec = recno, right = 0;
  // A split's lists keep their room for the next one (every few dozen inserts).
  thread_local Items items, leftPart, rightPart;
  for (int level = c.depth - 1; level >= 0; --level) {
    PageBuf* b = bufForWrite(c.path[level].page);
    uint8_t* p = b->data;
    int i = c.path[level].idx;
    if (count(p) < maxKeys_) {
      insertAt(b, i, carryKey.data(), carryRec, right);
      return true;
    }
    unpack(p, items);
    items.rec.insert(items.rec.begin() + i, carryRec);
    items.keys.insert(static_cast<size_t>(i) * ks, carryKey);
    items.child.insert(items.child.begin() + i + 1, right);
    int h = maxKeys_ / 2;
    leftPart.rec.assign(items.rec.begin(), items.rec.begin() + h);
    leftPart.keys.assign(items.keys, 0, static_cast<size_t>(h) * ks);
    leftPart.child.assign(items.child.begin(), items.child.begin() + h + 1);
    rightPart.rec.assign(items.rec.begin() + h + 1, items.rec.end());
    rightPart.keys.assign(items.keys, static_cast<size_t>(h + 1) * ks);
    rightPart.child.assign(items.child.begin() + h + 1, items.child.end());
    uint32_t newOff = allocPage();
    pack(pageForWrite(c.path[level].page), leftPart);
    pack(pageForWrite(newOff), rightPart);
    carryRec = items.rec[h];
    carryKey.assign(items.keys, static_cast<size_t>(h) * ks, ks);
    right = newOff;
  }
  uint32_t newRoot = allocPage();
  Items r;
  r.child = {root_, right};
  r.rec = {carryRec};
  r.keys = carryKey;
  pack(pageForWrite(newRoot), r);
  root_ = newRoot;
  headerDirty_ = true;
  return true;
}

bool Index::remove(std::string_view k, uint32_t recno) {
  const size_t ks = info_.keySize;
  if (k.size() != ks) throw Error(ErrorCode::Argument, path(), "key of the wrong size");
  WriteScope scope(*this);
  trimCache();
  Cursor c;
  descendPath(c, [&](const char* ek, uint32_t er) { return compare(ek, er, k.data(), recno) < 0; });
  int found = exactLevel(c, k.data(), recno);
  if (found < 0) return false;
  onlyAbove_ = false;
  c.depth = found + 1;
  PageBuf* pb = bufForWrite(c.path[found].page);
  uint8_t* p = pb->data;
  int i = c.path[found].idx;
  PageBuf* lb = pb;
  int leafPos = i;
  if (child(p, 0) != 0) {
    // Replace by the predecessor, the last entry of the left subtree's rightmost leaf.
    uint32_t o = childChecked(p, i);
    for (;;) {
      if (c.depth >= kMaxDepth) corrupt("index tree is too deep (a page loop)");
      uint8_t* q = page(o);
      uint16_t n = count(q);
      if (child(q, 0) == 0) {
        if (n == 0) corrupt("index has an empty leaf page");
        c.path[c.depth++] = {o, static_cast<uint16_t>(n - 1)};
        break;
      }
      c.path[c.depth++] = {o, n};
      o = childChecked(q, n);
    }
    lb = bufForWrite(c.path[c.depth - 1].page);
    leafPos = c.path[c.depth - 1].idx;
    const uint16_t at = getLE16(p + 2 + 2 * i);
    putLE32(p + at + 4, rec(lb->data, leafPos));
    std::memcpy(p + at + 8, keyAt(lb->data, leafPos), ks);
    pb->lines |= linesOf(at + 4u, at + 8u + ks);
  }
  uint8_t* leaf = lb->data;
  int n = count(leaf);
  uint16_t slot = getLE16(leaf + 2 + 2 * leafPos);
  std::memmove(leaf + 2 + 2 * leafPos, leaf + 2 + 2 * (leafPos + 1), 2 * static_cast<size_t>(n - leafPos));
  putLE16(leaf + 2 + 2 * n, slot);
  putLE16(leaf, static_cast<uint16_t>(n - 1));
  lb->lines |= linesOf(0, 2 + 2 * static_cast<size_t>(n + 1));
  rebalance(c, c.depth - 1);
  return true;
}

void Index::replace(std::string_view oldK, std::string_view newK, uint32_t recno) {
  const size_t ks = info_.keySize;
  if (oldK.size() != ks || newK.size() != ks) throw Error(ErrorCode::Argument, path(), "key of the wrong size");
  WriteScope scope(*this);
  if (!info_.unique) {
    trimCache();
    Cursor c;
    descendPath(c, [&](const char* ek, uint32_t er) { return compare(ek, er, oldK.data(), recno) < 0; });
    const int level = c.depth - 1;
    if (exactLevel(c, oldK.data(), recno) == level) {
      uint8_t* p = page(c.path[level].page);
      const int n = count(p), i = c.path[level].idx;
      int lo = 0, hi = n;
      while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compare(keyAt(p, mid), rec(p, mid), newK.data(), recno) < 0)
          lo = mid + 1;
        else
          hi = mid;
      }
      // Its place among the others: with one of them on either side, a search for it comes here.
      const int j = i < lo ? lo - 1 : lo;
      const bool there = lo < n && rec(p, lo) == recno && std::memcmp(keyAt(p, lo), newK.data(), ks) == 0;
      if (j >= 1 && j <= n - 2 && !there) {
        onlyAbove_ = false;
        PageBuf* b = bufForWrite(c.path[level].page);
        const uint16_t slot = getLE16(p + 2 + 2 * i);
        if (j > i)
          std::memmove(p + 2 + 2 * i, p + 2 + 2 * (i + 1), 2 * static_cast<size_t>(j - i));
        else if (j < i)
          std::memmove(p + 2 + 2 * (j + 1), p + 2 + 2 * j, 2 * static_cast<size_t>(i - j));
        putLE16(p + 2 + 2 * j, slot);
        std::memcpy(p + slot + 8, newK.data(), ks);
        b->lines |= static_cast<uint16_t>(linesOf(2 + 2 * static_cast<size_t>(std::min(i, j)),
                                                  2 + 2 * static_cast<size_t>(std::max(i, j) + 1)) |
                                          linesOf(slot + 8u, slot + 8u + ks));
        return;
      }
    }
  }
  remove(oldK, recno);
  insert(newK, recno);
}

bool Index::holds(std::string_view k, uint32_t recno) {
  const size_t ks = info_.keySize;
  if (k.size() != ks) throw Error(ErrorCode::Argument, path(), "key of the wrong size");
  ReadScope scope(*this);
  Cursor c;
  if (info_.unique) return lowerBound(c, k, 0) && std::memcmp(key(c).data(), k.data(), ks) == 0;
  return lowerBound(c, k, recno) && this->recno(c) == recno && std::memcmp(key(c).data(), k.data(), ks) == 0;
}

void Index::rebalance(Cursor& c, int level) {
  const size_t ks = info_.keySize;
  const int minKeys = maxKeys_ / 2;
  // As a split's, the lists keep their room for the next one: every unpack fills them whole.
  thread_local Items a, b, q;
  while (level > 0) {
    uint32_t P = c.path[level].page;
    if (count(page(P)) >= minKeys) return;
    uint32_t Q = c.path[level - 1].page;
    int j = c.path[level - 1].idx;
    uint8_t* qp = page(Q);
    int nq = count(qp);
    uint32_t L = j > 0 ? childChecked(qp, j - 1) : 0;
    uint32_t R = j < nq ? childChecked(qp, j + 1) : 0;
    if (L && count(page(L)) > minKeys) {
      unpack(page(L), a);
      unpack(page(P), b);
      uint8_t* sep = item(qp, j - 1);
      b.rec.insert(b.rec.begin(), getLE32(sep + 4));
      b.keys.insert(0, reinterpret_cast<const char*>(sep + 8), ks);
      b.child.insert(b.child.begin(), a.child.back());
      a.child.pop_back();
      uint8_t* qw = pageForWrite(Q);
      sep = item(qw, j - 1);
      putLE32(sep + 4, a.rec.back());
      std::memcpy(sep + 8, a.keys.data() + a.keys.size() - ks, ks);
      a.rec.pop_back();
      a.keys.resize(a.keys.size() - ks);
      pack(pageForWrite(L), a);
      pack(pageForWrite(P), b);
      return;
    }
    if (R && count(page(R)) > minKeys) {
      unpack(page(P), a);
      unpack(page(R), b);
      uint8_t* sep = item(qp, j);
      a.rec.push_back(getLE32(sep + 4));
      a.keys.append(reinterpret_cast<const char*>(sep + 8), ks);
      a.child.push_back(b.child.front());
      b.child.erase(b.child.begin());
      uint8_t* qw = pageForWrite(Q);
      sep = item(qw, j);
      putLE32(sep + 4, b.rec.front());
      std::memcpy(sep + 8, b.keys.data(), ks);
      b.rec.erase(b.rec.begin());
      b.keys.erase(0, ks);
      pack(pageForWrite(P), a);
      pack(pageForWrite(R), b);
      return;
    }
    // Merge with a sibling: left one into which P goes, or P with its right one.
    uint32_t A = L ? L : P, B = L ? P : R;
    int s = L ? j - 1 : j;
    if (!B) return;
    unpack(page(A), a);
    unpack(page(B), b);
    if (a.rec.size() + 1 + b.rec.size() > maxKeys_) return;
    uint8_t* sep = item(qp, s);
    a.rec.push_back(getLE32(sep + 4));
    a.keys.append(reinterpret_cast<const char*>(sep + 8), ks);
    a.rec.insert(a.rec.end(), b.rec.begin(), b.rec.end());
    a.keys += b.keys;
    a.child.insert(a.child.end(), b.child.begin(), b.child.end());
    pack(pageForWrite(A), a);
    freePage(B);
    unpack(page(Q), q);
    q.rec.erase(q.rec.begin() + s);
    q.keys.erase(static_cast<size_t>(s) * ks, ks);
    q.child.erase(q.child.begin() + s + 1);
    pack(pageForWrite(Q), q);
    --level;
  }
  uint8_t* rp = page(root_);
  if (count(rp) == 0 && child(rp, 0) != 0) {
    uint32_t old = root_;
    root_ = childChecked(rp, 0);
    freePage(old);
    headerDirty_ = true;
  }
}

void Index::build(std::span<const char> keys, std::span<const uint32_t> recnos, std::span<uint64_t> scratch,
                  uint32_t covered) {
  const size_t ks = info_.keySize;
  const size_t n = keys.size() / ks;
  if (keys.size() != n * ks || (!recnos.empty() && recnos.size() != n) || scratch.size() < 2 * n || n > UINT32_MAX)
    throw Error(ErrorCode::Argument, path(), "key list of the wrong size");
  const char* kb = keys.data();
  const bool desc = info_.descending;
  const SortWords plan(kb, n, ks, desc);
  uint64_t* work = scratch.data();
  for (size_t i = 0; i < n; ++i) work[i] = plan.word(kb + i * ks, i);
  uint64_t* sorted = radixSort(work, work + n, n, plan.placeBits, plan.codeBits);
  if (sorted != work) std::copy(sorted, sorted + n, work);
  const uint64_t placeMask = (uint64_t(1) << plan.placeBits) - 1;
  auto place = [&](uint64_t w) { return static_cast<uint32_t>(w & placeMask); };
  auto code = [&](uint64_t w) { return w >> plan.placeBits; };
  auto recnoOf = [&](uint32_t x) { return recnos.empty() ? x + 1 : recnos[x]; };
  // Keys alike in all the word holds: the rest of the key, then the place (the record order).
  const size_t rest = plan.covered;
  if (rest < ks) {
    auto less = [&](uint64_t x, uint64_t y) {
      int c = std::memcmp(kb + size_t(place(x)) * ks + rest, kb + size_t(place(y)) * ks + rest, ks - rest);
      if (c != 0) return desc ? c > 0 : c < 0;
      return place(x) < place(y);
    };
    for (size_t i = 0; i < n;) {
      size_t j = i + 1;
      while (j < n && code(work[j]) == code(work[i])) ++j;
      if (j - i > 1 && !std::is_sorted(work + i, work + j, less)) std::sort(work + i, work + j, less);
      i = j;
    }
  }
  size_t count = n;
  if (info_.unique) {
    uint64_t* end = std::unique(work, work + n, [&](uint64_t x, uint64_t y) {
      return code(x) == code(y) && (rest >= ks || std::memcmp(kb + size_t(place(x)) * ks + rest,
                                                              kb + size_t(place(y)) * ks + rest, ks - rest) == 0);
    });
    count = static_cast<size_t>(end - work);
  }

  WriteScope scope(*this);
  beginUpdate();
  dropCache();
  changed_ = true;
  file_.truncate(kPageSize);
  fileEnd_ = kPageSize;
  freeList_ = 0;

  std::vector<uint8_t> out;
  out.reserve(256 * kPageSize);
  uint64_t outStart = kPageSize;
  auto flushOut = [&] {
    if (!out.empty()) file_.writeAt(out.data(), out.size(), outStart);
    outStart += out.size();
    out.clear();
  };
  auto writePage = [&](auto at, size_t from, size_t k, const uint32_t* ch) {
    if (out.size() + kPageSize > out.capacity()) flushOut();
    uint32_t off = static_cast<uint32_t>(fileEnd_);
    fileEnd_ += kPageSize;
    out.resize(out.size() + kPageSize);
    uint8_t* p = out.data() + out.size() - kPageSize;
    initPage(p);
    for (size_t i = 0; i < k; ++i) {
      uint8_t* d = item(p, static_cast<int>(i));
      putLE32(d, ch ? ch[i] : 0);
      uint32_t x = at(from + i);
      putLE32(d + 4, recnoOf(x));
      std::memcpy(d + 8, kb + size_t(x) * ks, ks);
    }
    putLE32(item(p, static_cast<int>(k)), ch ? ch[k] : 0);
    putLE16(p, static_cast<uint16_t>(k));
    return off;
  };

  // The leaves take the sorted entries; each level above, the separators left between pages.
  std::vector<uint32_t> items, children, nextItems, nextChildren;
  bool leaves = true;
  const size_t m = maxKeys_;
  for (;;) {
    size_t cnt = leaves ? count : items.size();
    // The keys are read in sorted order, so all over the list: fetched a little ahead.
    auto at = [&](size_t i) {
      if (!leaves) return items[i];
      if (i + 16 < cnt) __builtin_prefetch(kb + size_t(place(work[i + 16])) * ks);
      return place(work[i]);
    };
    if (cnt <= m) {
      root_ = writePage(at, 0, cnt, children.empty() ? nullptr : children.data());
      break;
    }
    size_t pages = (cnt + 1 + m) / (m + 1);
    size_t rest = cnt - (pages - 1);
    size_t base = rest / pages, extra = rest % pages;
    nextItems.clear();
    nextChildren.clear();
    size_t pos = 0, cpos = 0;
    for (size_t j = 0; j < pages; ++j) {
      size_t k = base + (j < extra ? 1 : 0);
      uint32_t off = writePage(at, pos, k, children.empty() ? nullptr : children.data() + cpos);
      nextChildren.push_back(off);
      pos += k;
      cpos += k + 1;
      if (j + 1 < pages) nextItems.push_back(at(pos++));
    }
    leaves = false;
    items.swap(nextItems);
    children.swap(nextChildren);
  }
  flushOut();
  headerDirty_ = true;
  covered_ = covered;
  coverKnown_ = true;
  if (!shared_) flush();
}

void Index::walk(const std::function<bool(std::string_view, uint32_t)>& visit) {
  struct Frame {
    uint32_t off;
    int phase;
  };
  std::vector<Frame> st;
  st.push_back({root_, 0});
  int leafDepth = -1;
  std::string prevKey;
  uint32_t prevRec = 0;
  bool havePrev = false;
  size_t steps = 0;
  auto emit = [&](uint8_t* p, int i) {
    const char* k = keyAt(p, i);
    uint32_t r = rec(p, i);
    if (havePrev && compare(prevKey.data(), prevRec, k, r) >= 0)
      corrupt("index keys out of order at record " + std::to_string(r));
    prevKey.assign(k, info_.keySize);
    prevRec = r;
    havePrev = true;
    return visit(std::string_view(k, info_.keySize), r);
  };
  while (!st.empty()) {
    if (st.size() > static_cast<size_t>(kMaxDepth)) corrupt("index tree is too deep (a page loop)");
    if ((++steps & 1023) == 0) trimCache();
    Frame& f = st.back();
    uint8_t* p = page(f.off);
    int n = count(p);
    if (child(p, 0) == 0) {
      int depth = static_cast<int>(st.size());
      if (leafDepth < 0) leafDepth = depth;
      if (depth != leafDepth) corrupt("index leaves at different depths");
      if (n == 0 && depth > 1) corrupt("index has an empty leaf page");
      for (int i = 0; i < n; ++i)
        if (!emit(p, i)) return;
      st.pop_back();
      continue;
    }
    if (f.phase > 2 * n) {
      st.pop_back();
      continue;
    }
    int ph = f.phase++;
    if (ph % 2 == 0) {
      uint32_t ch = childChecked(p, ph / 2);
      st.push_back({ch, 0});
    } else if (!emit(p, ph / 2)) {
      return;
    }
  }
}

}  // namespace dbf
