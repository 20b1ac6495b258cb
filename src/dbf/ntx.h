// NTX index file: one key per file, a B-tree of 1024-byte pages.
//
// The index knows keys only as bytes of the key size; evaluating a key expression on a record is
// the table's business. Equal keys are ordered by record number; a descending index reverses the
// key order (record numbers still ascend among equal keys).
//
// Concurrency: in a shared index every navigation runs inside a ReadScope and every update inside
// a WriteScope. Both take the update lock (byte 1,000,000,000 of the NTX: read lock for readers,
// write lock for updaters), reread the header and drop the page cache when the version counter or
// the root moved. Cursors are valid only as long as nothing changed (see valid()).
//
// Interrupted updates: an update that writes more than one page (or a table record and its
// index entries) can be cut short by a killed process, leaving a torn tree. So every write
// sequence is bracketed: the busy mark goes into the header (beginUpdate, or the first page
// write) before any page is written, and the header written last clears it. Ordering
// invariants, for any change that defers or batches these writes:
//   1. the mark is on disk before the first page (or the table record it goes with) is written;
//   2. the header write that clears it is the last write of the sequence, one write of the page;
//   3. in a shared index the mark is set only under the update lock and cleared before it is
//      given back, so whoever takes the lock and finds the mark knows its writer died.
// Such an index is rebuilt from the table through the repair routine the table installs.
//
// Appended records: the table adds an appended record's entries when it writes the record back,
// not at the append, so a process killed in between leaves a counted record no index knows. The
// header carries a coverage mark: every record up to it is in the index (or left out by its
// condition or uniqueness); the records above it are checked and added by the table (see
// Table::coverAppends). A sequence that only adds entries for records above the mark and writes
// one page needs no busy mark: a kill before that page leaves such a record, which the check
// adds. Headers written by other programs, which do not keep the mark, leave the coverage
// unknown; the table then trusts the index and starts counting again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/cache.h"
#include "dbf/file.h"
#include "dbf/ntx_format.h"

namespace dbf {

struct IndexInfo {
  std::string keyExpr;   // stored as text; never evaluated here
  uint16_t keySize = 0;  // 1..256
  uint16_t keyDecimals = 0;
  bool unique = false;  // only the first record of each key value is kept
  bool descending = false;
  std::string forExpr;  // condition text, stored only
  std::string tag;      // default: the file's base name, upper case
};

class Index : public CacheUser {
 public:
  static constexpr uint32_t kPageSize = ntxlayout::kPageSize;
  static constexpr int kMaxDepth = 32;

  // (1024 - 2) / (key size + 10) - 1, made even when odd and above 2.
  static uint16_t maxKeysFor(uint16_t keySize);

  // Writes an empty index (header and one empty root page).
  static void create(const std::string& path, const IndexInfo& info);

  Index(const std::string& path, bool readOnly, bool shared);
  ~Index() override;
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  const std::string& path() const { return file_.path(); }
  const IndexInfo& info() const { return info_; }
  uint16_t keySize() const { return info_.keySize; }
  uint16_t maxKeys() const { return maxKeys_; }
  uint16_t version() const { return version_; }
  bool shared() const { return shared_; }

  // The coverage mark as the last header read or our own updates left it (see above); fresh
  // inside a scope.
  bool coverageKnown() const { return coverKnown_; }
  uint32_t covered() const { return covered_; }
  // Inside a WriteScope (or on an exclusive index): written with the header.
  void setCovered(uint32_t n);

  // Position of an entry: the path from the root. Only the index that filled it may read it.
  struct Cursor {
    struct Step {
      uint32_t page;
      uint16_t idx;
    };
    Step path[kMaxDepth];
    int depth = 0;  // 0: no entry (end of index)
    uint64_t stamp = 0;
  };

  // Holds the update lock as a reader for a shared index (no-op otherwise). Nestable.
  class ReadScope {
   public:
    explicit ReadScope(Index& ix);
    ~ReadScope();

   private:
    Index& ix_;
  };
  // Holds the update lock as a writer; at the end bumps the version and, when shared, writes the
  // changed pages and the header before unlocking.
  class WriteScope {
   public:
    explicit WriteScope(Index& ix);
    ~WriteScope() noexcept(false);

   private:
    Index& ix_;
    int uncaught_;
  };

  bool valid(const Cursor& c) const { return c.depth > 0 && c.stamp == stamp_; }
  std::string_view key(const Cursor& c);
  uint32_t recno(const Cursor& c);

  // Each positions c and returns false (c at the end) when there is no such entry.
  bool first(Cursor& c);
  bool last(Cursor& c);
  bool next(Cursor& c);
  bool prev(Cursor& c);
  // First entry not before (key, recno); key must be keySize bytes.
  bool lowerBound(Cursor& c, std::string_view key, uint32_t recno);
  // First (or last) entry whose key starts with prefix; when there is none, c is at the first
  // entry after where prefix would be and the result is false.
  bool seekPrefix(Cursor& c, std::string_view prefix, bool last);

  // Updates; key must be keySize bytes. insert returns false when a unique index already has the key.
  bool insert(std::string_view key, uint32_t recno);
  bool remove(std::string_view key, uint32_t recno);
  // The entry of recno moves from oldKey to newKey (remove, then insert): in place when the new
  // place lies inside the leaf of the old one, as a record's changed key mostly does.
  void replace(std::string_view oldKey, std::string_view newKey, uint32_t recno);
  // Whether the entry (key, recno) is there; for a unique index, any entry with the key.
  bool holds(std::string_view key, uint32_t recno);
  // Rewrites the whole tree from keys (keySize bytes each, in record order), sorting them first.
  // recnos: the record of each key, or empty when the keys are those of records 1, 2, ... in
  // turn; covered: the records the keys were made from. scratch: room for the sort, two words a
  // key, kept by a caller that builds several indexes in a row (fresh memory costs a page fault
  // a page).
  void build(std::span<const char> keys, std::span<const uint32_t> recnos, std::span<uint64_t> scratch,
             uint32_t covered);

  // Visits every entry in order, checking the tree's shape; throws ErrorCode::Corrupt on a
  // structural fault. visit returns false to stop.
  void walk(const std::function<bool(std::string_view key, uint32_t recno)>& visit);

  // Writes pages and header held back by an exclusive index (clearing the busy mark).
  void flush();
  // Forgets pages and header held back by an exclusive index (its table failed to write).
  void discardChanges();
  // Runs before any page or header is written: the table writes the records they refer to.
  void setBeforeWrite(std::function<void()> f) { beforeWrite_ = std::move(f); }
  void sync();

  // Puts the busy mark on disk before a write sequence (a shared index: inside a WriteScope).
  void beginUpdate();
  // The header carries the mark of an update that never finished: the tree may be torn.
  bool interrupted() const { return torn_; }
  // Rebuilds the whole tree from the table (through build()); installed by the table.
  void setRepair(std::function<void()> repair) { repair_ = std::move(repair); }
  // Runs the repair now when the index is marked as interrupted (under the update lock).
  void repairIfInterrupted();

  // Compares (keyA, recA) with (keyB, recB) in index order.
  int compare(const char* keyA, uint32_t recA, const char* keyB, uint32_t recB) const;

 private:
  // The bookkeeping comes first, in the line that also holds the count and the first slots,
  // which every use of the page reads.
  struct alignas(64) PageBuf {
    PageBuf* prev = nullptr;
    PageBuf* next = nullptr;
    uint32_t no = 0;
    // Dirty: the lines of the page changed since it was last written, bit i for its bytes
    // 64 i .. 64 i + 63, so that a mapped index stores only those.
    uint16_t lines = 0;
    bool dirty = false;
    // Held clean: in one of the lists the cache sheds from, oldest first.
    int8_t list = -1;
    uint8_t data[kPageSize];
  };
  static constexpr uint32_t kLine = 64;
  static_assert(kPageSize / kLine == 16, "one bit of PageBuf::lines a line");
  // The lines bytes [from, to) of a page lie in.
  static uint16_t linesOf(size_t from, size_t to) {
    const size_t a = from / kLine, b = (to + kLine - 1) / kLine;
    return static_cast<uint16_t>(((1u << b) - 1) & ~((1u << a) - 1));
  }
  struct CleanList {
    PageBuf* head = nullptr;
    PageBuf* tail = nullptr;
    size_t count = 0;
  };
  struct Items {                  // a page unpacked, for the rarer restructuring operations
    std::vector<uint32_t> child;  // count + 1
    std::vector<uint32_t> rec;
    std::string keys;
  };

  [[noreturn]] void corrupt(const std::string& what) const;
  void readHeader(bool full);
  void readCoverage(uint32_t mark, uint32_t check);
  void writeHeader();
  void storeHeader();  // writeHeader of a mapped header
  // last: the end of a shared update, where a sequence of inserts above the coverage that
  // changed one page may leave the busy mark out.
  void writePages(bool last = false);
  void writeMark();
  void refresh();  // shared: reread the header, drop the cache on change
  // Takes the update lock (shared), repairing an interrupted index first.
  void acquire(bool write);
  void runRepair();
  void dropCache();
  void trimCache();
  void shedClean(size_t want) override;
  size_t cleanBytes() const override { return (clean_[0].count + clean_[1].count) * kPageSize; }
  void enlist(PageBuf* b);
  void delist(PageBuf* b);
  void markDirty(PageBuf* b, uint16_t lines = 0xFFFF);
  bool sheddable() const override { return readDepth_ == 0 && writeDepth_ == 0; }
  bool pageLooksRight(const uint8_t* p) const;
  PageBuf* newBuf();
  void releaseBuf(PageBuf* b);
  void hold(size_t no, PageBuf* b);
  uint8_t* page(uint32_t off);
  PageBuf* load(uint32_t off, bool validate);
  uint8_t* pageForWrite(uint32_t off);
  // The page's buffer, to be changed in the lines the caller marks (b->lines).
  PageBuf* bufForWrite(uint32_t off);
  void storePage(const PageBuf* b, uint64_t off);
  uint32_t allocPage();
  void freePage(uint32_t off);
  void initPage(uint8_t* p) const;
  void checkPageOffset(uint32_t off) const;

  uint16_t count(const uint8_t* p) const { return getLE16(p); }
  uint8_t* item(uint8_t* p, int i) const { return p + getLE16(p + ntxlayout::kSlotsAt + 2 * i); }
  uint32_t child(uint8_t* p, int i) const { return getLE32(item(p, i)); }
  uint32_t rec(uint8_t* p, int i) const { return getLE32(item(p, i) + 4); }
  const char* keyAt(uint8_t* p, int i) const { return reinterpret_cast<const char*>(item(p, i) + 8); }
  uint32_t childChecked(uint8_t* p, int i);

  void unpack(uint8_t* p, Items& out) const;
  void pack(uint8_t* p, const Items& in) const;
  void insertAt(PageBuf* b, int i, const char* key, uint32_t recno, uint32_t rightChild);
  void rebalance(Cursor& path, int level);

  template <class Before>
  void descendPath(Cursor& c, Before before);
  template <class Before>
  bool descend(Cursor& c, Before before);
  int exactLevel(const Cursor& c, const char* key, uint32_t recno);
  template <class Before>
  void checkPathOrder(Before before);
  bool settle(Cursor& c);

  File file_;
  bool shared_;
  bool readOnly_;
  IndexInfo info_;
  uint16_t itemSize_ = 0;
  uint16_t maxKeys_ = 0;
  uint16_t half_ = 0;
  uint16_t version_ = 0;
  uint32_t root_ = 0;
  uint32_t freeList_ = 0;
  uint64_t fileEnd_ = 0;  // known file size
  bool headerDirty_ = false;
  int readDepth_ = 0;
  int writeDepth_ = 0;
  bool changed_ = false;     // inside a WriteScope: something was modified
  bool busyOnDisk_ = false;  // our busy mark is in the file's header
  bool torn_ = false;        // the header holds a mark no live update owns
  bool opening_ = false;
  bool mapped_ = false;  // header fields are read and written through the file's head mapping
  uint32_t covered_ = 0;
  bool coverKnown_ = false;
  bool onlyAbove_ = true;  // this update only added entries for records above the coverage
  std::function<void()> repair_;
  uint64_t stamp_ = 1;  // moves whenever cursors may be stale
  std::vector<uint8_t> rawHeader_;
  uint32_t lastLoad_ = 0;  // the last page read, and how many before it came in file order
  uint32_t run_ = 0;
  std::vector<uint8_t> ahead_;
  std::vector<PageBuf*> byPage_;
  std::vector<PageBuf*> spare_;
  size_t cached_ = 0;
  std::vector<uint32_t> dirtyList_;  // page numbers
  CleanList clean_[2];               // leaves (and free pages), then the pages above them
  std::function<void()> beforeWrite_;
};

}  // namespace dbf
