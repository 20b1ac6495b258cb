// Memory held between reads: DBF record blocks and NTX pages, under one budget per process.
//
// The budget is 64 MB unless the environment variable DOLMA_DBF_CACHE_MB or setCacheLimit()
// says otherwise. A cache that grows past it sheds clean entries, its own or another cache's
// (the one with most clean bytes first); dirty entries are written by their owner only, so the
// owner keeps its write order. Each cache keeps its clean entries apart from its dirty ones, so
// that shedding costs what it frees, however much is dirty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dbf/file.h"

namespace dbf {

size_t cacheLimit();
void setCacheLimit(size_t bytes);

// One cache drawing on the budget.
class CacheUser {
 public:
  CacheUser();
  virtual ~CacheUser();
  CacheUser(const CacheUser&) = delete;
  CacheUser& operator=(const CacheUser&) = delete;

  size_t cachedBytes() const { return bytes_; }

 protected:
  // Drops clean entries until about want bytes are given back (or none are left).
  virtual void shedClean(size_t want) = 0;
  // What shedClean() could give back.
  virtual size_t cleanBytes() const = 0;
  // False while the owner works on its entries (pointers into them are held).
  virtual bool sheddable() const { return true; }
  // Accounts for bytes taken (positive) or given back (negative).
  void account(ptrdiff_t delta);
  // After growing: when the process is over budget, clean entries go, the cache with most of
  // them first.
  void makeRoom();
  static bool overBudget();

 private:
  size_t bytes_ = 0;
};

// Records of a DBF held in blocks of whole records, with reads ahead while access is
// sequential, and records written behind (kept dirty until flush()) when the owner says so.
// The owner decides when the blocks can be trusted and clears them when they cannot.
class RecordCache : public CacheUser {
 public:
  RecordCache(File& file, uint64_t dataStart, uint16_t recLen);
  ~RecordCache() override;

  // Copies record n (1-based, n <= records) into dst, reading its block when it is not held.
  void read(uint32_t n, uint32_t records, char* dst);
  // The same when its block is held; false otherwise.
  bool readHeld(uint32_t n, char* dst);
  // Asks the processor for what a read of record n a few reads on will touch: far, the
  // block's description; near (once the description is in), the record.
  void prefetch(uint32_t n, bool near) const;
  // Whether a read would find room for the blocks it reads without pushing others out.
  static bool roomForRead();
  // Stores record n: written behind when deferred (flush() writes it), else the caller has
  // written it and a held copy is updated.
  void store(uint32_t n, const char* src, bool deferred);
  bool dirty() const { return !dirtyBlocks_.empty(); }
  // Writes every deferred record in file order, in as few writes as runs allow; the record
  // `records` (the last) is followed by the end-of-file mark.
  void flush(uint32_t records);
  // Forgets every block; deferred records must have been flushed.
  void clear();

 private:
  struct Block {
    std::vector<char> data;
    uint32_t valid = 0;                 // records held from the start of the block
    uint32_t dirtyLo = 0, dirtyHi = 0;  // deferred records [lo, hi) within the block
    bool used = false;                  // for the clock
    size_t pos = 0;                     // place in held_, kNotHeld while dirty
  };
  static constexpr size_t kNotHeld = SIZE_MAX;
  void shedClean(size_t want) override;
  size_t cleanBytes() const override { return held_.size() * blockBytes(); }
  size_t blockBytes() const { return static_cast<size_t>(per_) * recLen_; }
  void ring(uint32_t b, Block* blk);
  void unring(Block* blk);
  Block* get(uint32_t b);
  Block* fresh(uint32_t b);
  void drop(uint32_t b);
  void fill(uint32_t b, uint32_t records, uint32_t blocks);

  File& file_;
  uint64_t dataStart_;
  uint16_t recLen_;
  uint32_t per_;  // records a block
  std::vector<Block*> byBlock_;
  std::vector<uint32_t> held_;  // clean block numbers, in the clock's order
  size_t hand_ = 0;
  std::vector<uint32_t> dirtyBlocks_;  // held apart from the clock until flushed
  std::vector<char> readRoom_;  // what fill() reads into
  uint32_t lastMiss_ = UINT32_MAX;
  uint32_t run_ = 0;  // consecutive misses in file order
};

}  // namespace dbf
