#include "dbf/cache.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "dbf/dbf_format.h"
#include "dbf/error.h"

namespace dbf {

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr uint32_t kMaxAhead = 16;  // blocks read at once while access is sequential
constexpr size_t kWriteChunk = 1 << 20;

struct Budget {
  size_t limit;
  size_t used = 0;
  std::vector<CacheUser*> users;
  Budget() {
    size_t mb = 64;
    if (const char* env = std::getenv("DOLMA_DBF_CACHE_MB")) {
      char* end = nullptr;
      long v = std::strtol(env, &end, 10);
      if (end != env && *end == '\0' && v >= 0) mb = static_cast<size_t>(v);
    }
    limit = mb << 20;
  }
};

Budget& budget() {
  static Budget b;
  return b;
}

// The room of blocks dropped is kept, a bounded amount, for the next block any cache takes:
// while the budget is full blocks come and go by the thousand, and the allocator costs more
// than the reads. Never destroyed: caches closed late in the exit give their room back here.
std::vector<std::vector<char>>& spareRoom() {
  static auto* s = new std::vector<std::vector<char>>;
  return *s;
}

std::vector<char> takeRoom(size_t size) {
  std::vector<std::vector<char>>& sp = spareRoom();
  std::vector<char> v;
  if (size <= kBlockBytes && !sp.empty()) {
    v = std::move(sp.back());
    sp.pop_back();
  } else if (size <= kBlockBytes) {
    v.reserve(kBlockBytes);
  }
  v.resize(size);  // what reused room held beyond a block's valid records is never read
  return v;
}

// At most 1/32 of the budget is kept so, outside it.
void giveRoom(std::vector<char>&& v) {
  std::vector<std::vector<char>>& sp = spareRoom();
  if (v.capacity() == kBlockBytes && sp.size() < std::max<size_t>(16, budget().limit / 32 / kBlockBytes))
    sp.push_back(std::move(v));
}

}  // namespace

size_t cacheLimit() { return budget().limit; }
void setCacheLimit(size_t bytes) { budget().limit = bytes; }

CacheUser::CacheUser() { budget().users.push_back(this); }

CacheUser::~CacheUser() {
  Budget& b = budget();
  b.used -= bytes_;
  b.users.erase(std::find(b.users.begin(), b.users.end(), this));
}

void CacheUser::account(ptrdiff_t delta) {
  bytes_ = static_cast<size_t>(static_cast<ptrdiff_t>(bytes_) + delta);
  budget().used = static_cast<size_t>(static_cast<ptrdiff_t>(budget().used) + delta);
}

bool CacheUser::overBudget() { return budget().used > budget().limit; }

void CacheUser::makeRoom() {
  Budget& b = budget();
  std::vector<CacheUser*> tried;
  while (b.used > b.limit) {
    CacheUser* most = nullptr;
    size_t mostClean = 0;
    for (CacheUser* u : b.users) {
      if (u != this && !u->sheddable()) continue;
      size_t clean = u->cleanBytes();
      if (clean == 0 || clean <= mostClean) continue;
      if (std::find(tried.begin(), tried.end(), u) != tried.end()) continue;
      most = u;
      mostClean = clean;
    }
    if (!most) return;  // only dirty entries left: their owners write them in their turn
    size_t before = most->bytes_;
    // A little more than the excess, so that the next few entries find room: what goes is
    // taken again by the entries that follow, from the spare room, while the cache stays full.
    most->shedClean(b.used - b.limit + std::max<size_t>(b.limit / 64, kMaxAhead * kBlockBytes));
    if (most->bytes_ == before) tried.push_back(most);
  }
}

// --- records --------------------------------------------------------------------------------

RecordCache::RecordCache(File& file, uint64_t dataStart, uint16_t recLen)
    : file_(file), dataStart_(dataStart), recLen_(recLen), per_(std::max<uint32_t>(1, kBlockBytes / recLen)) {}

RecordCache::~RecordCache() {
  for (Block* blk : byBlock_) {
    if (!blk) continue;
    giveRoom(std::move(blk->data));
    delete blk;
  }
}

RecordCache::Block* RecordCache::get(uint32_t b) { return b < byBlock_.size() ? byBlock_[b] : nullptr; }

RecordCache::Block* RecordCache::fresh(uint32_t b) {
  if (b >= byBlock_.size()) byBlock_.resize(std::max<size_t>(b + 1, byBlock_.size() * 2), nullptr);
  Block* blk = new Block;
  blk->data = takeRoom(blockBytes());
  byBlock_[b] = blk;
  ring(b, blk);
  account(static_cast<ptrdiff_t>(blk->data.size()));
  return blk;
}

void RecordCache::ring(uint32_t b, Block* blk) {
  blk->pos = held_.size();
  held_.push_back(b);
}

void RecordCache::unring(Block* blk) {
  size_t at = blk->pos;
  if (at == kNotHeld) return;
  blk->pos = kNotHeld;
  if (at + 1 != held_.size()) {
    held_[at] = held_.back();
    byBlock_[held_[at]]->pos = at;
  }
  held_.pop_back();
  if (hand_ >= held_.size()) hand_ = 0;
}

void RecordCache::drop(uint32_t b) {
  Block* blk = byBlock_[b];
  account(-static_cast<ptrdiff_t>(blk->data.size()));
  unring(blk);
  giveRoom(std::move(blk->data));
  delete blk;
  byBlock_[b] = nullptr;
}

// Reads `blocks` blocks from b on (none of them held) in one read, up to record `records`.
void RecordCache::fill(uint32_t b, uint32_t records, uint32_t blocks) {
  uint64_t first = static_cast<uint64_t>(b) * per_;  // records before the block
  uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(blocks) * per_, records - first);
  // Into room kept from one read to the next: a fresh buffer each time costs the allocator
  // more than the read.
  std::vector<char>& buf = readRoom_;
  if (buf.size() < static_cast<size_t>(want) * recLen_) buf.resize(static_cast<size_t>(want) * recLen_);
  size_t got = file_.readSome(buf.data(), static_cast<size_t>(want) * recLen_, dataStart_ + first * recLen_);
  uint64_t have = got / recLen_;
  for (uint32_t i = 0; i < blocks && static_cast<uint64_t>(i) * per_ < have; ++i) {
    Block* blk = fresh(b + i);
    uint64_t n = std::min<uint64_t>(per_, have - static_cast<uint64_t>(i) * per_);
    std::memcpy(blk->data.data(), buf.data() + static_cast<size_t>(i) * per_ * recLen_,
                static_cast<size_t>(n) * recLen_);
    blk->valid = static_cast<uint32_t>(n);
  }
}

void RecordCache::read(uint32_t n, uint32_t records, char* dst) {
  uint32_t b = (n - 1) / per_, i = (n - 1) % per_;
  Block* blk = get(b);
  if (!blk || i >= blk->valid) {
    // A block held without this record was read when the table was shorter.
    if (blk) {
      if (blk->dirtyHi > blk->dirtyLo) flush(records);
      drop(b);
    }
    run_ = (lastMiss_ != UINT32_MAX && b == lastMiss_ + 1) ? run_ + 1 : 0;
    uint32_t lastBlock = (records - 1) / per_;
    uint32_t start = b, count = 1;
    if (static_cast<uint64_t>(records) * recLen_ <= cacheLimit() / 4) {
      // The whole table fits the cache with room to spare: the group of blocks around this
      // one will be wanted too, whatever the order of access.
      uint32_t group = b - b % kMaxAhead;
      while (start > group && !get(start - 1)) --start;
      while (start + count < group + kMaxAhead && start + count <= lastBlock && !get(start + count)) ++count;
    } else {
      // Ahead only while access is sequential, more the longer it stays so.
      uint32_t ahead = std::min<uint32_t>(kMaxAhead, 1u << std::min<uint32_t>(run_, 4));
      while (count < ahead && b + count <= lastBlock && !get(b + count)) ++count;
    }
    lastMiss_ = start + count - 1;
    if (overBudget()) makeRoom();
    fill(start, records, count);
    blk = get(b);
    if (!blk || i >= blk->valid) throw Error(ErrorCode::Corrupt, file_.path(), "file ends inside a record");
  }
  blk->used = true;
  std::memcpy(dst, blk->data.data() + static_cast<size_t>(i) * recLen_, recLen_);
}

bool RecordCache::roomForRead() { return budget().used + kMaxAhead * kBlockBytes <= budget().limit; }

bool RecordCache::readHeld(uint32_t n, char* dst) {
  uint32_t b = (n - 1) / per_, i = (n - 1) % per_;
  Block* blk = get(b);
  if (!blk || i >= blk->valid) return false;
  blk->used = true;
  std::memcpy(dst, blk->data.data() + static_cast<size_t>(i) * recLen_, recLen_);
  return true;
}

void RecordCache::prefetch(uint32_t n, bool near) const {
  uint32_t b = (n - 1) / per_, i = (n - 1) % per_;
  if (b >= byBlock_.size() || !byBlock_[b]) return;
  const Block* blk = byBlock_[b];
  if (!near) {
    __builtin_prefetch(blk);
    return;
  }
  if (i >= blk->valid) return;
  const char* p = blk->data.data() + static_cast<size_t>(i) * recLen_;
  __builtin_prefetch(p);
  __builtin_prefetch(p + recLen_ - 1);
}

void RecordCache::store(uint32_t n, const char* src, bool deferred) {
  uint32_t b = (n - 1) / per_, i = (n - 1) % per_;
  Block* blk = get(b);
  if (deferred && (!blk || i > blk->valid)) {
    if (blk) {
      if (blk->dirtyHi > blk->dirtyLo) flush(n - 1);
      drop(b);
    }
    if (overBudget()) makeRoom();
    if (i == 0) {
      // The block's first record needs nothing before it: the block starts with it, and the
      // records after it are read when wanted. An append run reads nothing so.
      blk = fresh(b);
    } else {
      // What the file holds of the block (deferred records are never dropped, so nothing newer).
      uint32_t records = b * per_ + per_;
      fill(b, records, 1);
      blk = get(b);
    }
    if (!blk || i > blk->valid) {
      // Records before it are neither held nor in the file: write it through.
      file_.writeAt(src, recLen_, dataStart_ + static_cast<uint64_t>(n - 1) * recLen_);
      if (blk) drop(b);
      return;
    }
  }
  if (!blk || i > blk->valid) return;
  std::memcpy(blk->data.data() + static_cast<size_t>(i) * recLen_, src, recLen_);
  if (i == blk->valid) ++blk->valid;
  if (!deferred) return;
  if (blk->dirtyHi == blk->dirtyLo) {
    blk->dirtyLo = i;
    blk->dirtyHi = i + 1;
    unring(blk);
    dirtyBlocks_.push_back(b);
  } else {
    blk->dirtyLo = std::min(blk->dirtyLo, i);
    blk->dirtyHi = std::max(blk->dirtyHi, i + 1);
  }
}

void RecordCache::flush(uint32_t records) {
  if (dirtyBlocks_.empty()) return;
  std::sort(dirtyBlocks_.begin(), dirtyBlocks_.end());
  std::vector<char> out;
  uint64_t outStart = 0, outEnd = 0;  // record numbers (0-based) of the pending run
  auto put = [&] {
    if (out.empty()) return;
    if (outEnd == records) out.push_back(dbflayout::kEofMark);
    file_.writeAt(out.data(), out.size(), dataStart_ + outStart * recLen_);
    out.clear();
  };
  for (uint32_t b : dirtyBlocks_) {
    Block* blk = byBlock_[b];
    uint64_t lo = static_cast<uint64_t>(b) * per_ + blk->dirtyLo, hi = static_cast<uint64_t>(b) * per_ + blk->dirtyHi;
    if (!out.empty() && (lo != outEnd || out.size() >= kWriteChunk)) put();
    if (out.empty()) outStart = lo;
    out.insert(out.end(), blk->data.data() + static_cast<size_t>(blk->dirtyLo) * recLen_,
               blk->data.data() + static_cast<size_t>(blk->dirtyHi) * recLen_);
    outEnd = hi;
  }
  put();
  // Written: the blocks may go again.
  for (uint32_t b : dirtyBlocks_) {
    Block* blk = byBlock_[b];
    blk->dirtyLo = blk->dirtyHi = 0;
    ring(b, blk);
  }
  dirtyBlocks_.clear();
}

void RecordCache::clear() {
  for (const auto* list : {&held_, &dirtyBlocks_}) {
    for (uint32_t b : *list) {
      account(-static_cast<ptrdiff_t>(byBlock_[b]->data.size()));
      giveRoom(std::move(byBlock_[b]->data));
      delete byBlock_[b];
      byBlock_[b] = nullptr;
    }
  }
  held_.clear();
  dirtyBlocks_.clear();
  hand_ = 0;
  lastMiss_ = UINT32_MAX;
  run_ = 0;
}

void RecordCache::shedClean(size_t want) {
  size_t freed = 0;
  // The clock, over clean blocks only: a block read since the hand last passed gets another
  // round.
  for (size_t steps = 0; freed < want && !held_.empty() && steps < 2 * held_.size() + 1; ++steps) {
    if (hand_ >= held_.size()) hand_ = 0;
    uint32_t b = held_[hand_];
    Block* blk = byBlock_[b];
    if (blk->used) {
      blk->used = false;
      ++hand_;
    } else {
      freed += blk->data.size();
      drop(b);  // the hand now points at the block moved into this place
    }
  }
}

}  // namespace dbf
