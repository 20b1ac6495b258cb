// A DBF table with its DBT memo and up to eight NTX indexes, shared between processes.
//
// Navigation follows the xBase rules: the record after the last is lastRec()+1 with a blank
// buffer and eof(); skipping back before the first visible record stays on it and sets bof();
// a seek sets found(). "Visible" means not hidden by the deleted setting nor by the filter.
//
// Writes go to a record buffer, written back (with the index keys) when the table moves, on
// commit(), unlockAll() and close(). In a shared table writing a record needs its lock or the
// table lock; appendBlank() leaves the new record locked.
//
// Records are held in blocks (read ahead while access is sequential) only while no other
// process can change them: the table open exclusively, or its table lock held. An exclusive
// table also writes records and the record count behind: they reach the file, records first,
// on commit(), close(), pack, zap, an index build, before any of its index pages is written,
// and when the cache is over budget; nobody else can look at the file before that.
//
// Index keys and conditions are C++ callbacks evaluated on the current record; the table never
// parses expressions. A key, FOR condition or filter that moves, changes, locks or closes its
// own table gets ErrorCode::Argument instead (it would recurse or run on freed state); a locate
// condition may move the table but not close it.
//
// Crash safety: a record write and the index changes it brings are one bracketed sequence: the
// indexes' busy marks first (under their update locks, taken in the order attached), then the
// record, then the index pages, then each header clearing its mark (see ntx.h). An index found
// marked (its writer died) is rebuilt from the records, and the repair notice says which. A
// table longer than its record count (an append cut short) is trimmed when opened for writing.
// An appended record's entries go in when it is written back; until then it is above each
// index's coverage mark (see ntx.h), and one left so by a dead process is added when the index
// is next opened or updated, unless another process holds its lock (it is appending it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/cache.h"
#include "dbf/dbf_format.h"
#include "dbf/error.h"
#include "dbf/file.h"
#include "dbf/memo.h"
#include "dbf/ntx.h"
#include "dbf/structure.h"

namespace dbf {

class Table;

// Returns the key of the current record; the table pads or cuts it to the key size.
using KeyFunction = std::function<std::string(Table&)>;
// A condition on the current record (filter, locate).
using Condition = std::function<bool()>;
// An index FOR condition on the current record.
using RecordCondition = std::function<bool(Table&)>;
// The key and condition of an index, made from what its header stores.
struct OrderFunctions {
  KeyFunction key;
  RecordCondition forCond;
};
using OrderMaker = std::function<OrderFunctions(const IndexInfo&)>;
// Told the index file rebuilt after an interrupted update.
using RepairNotice = std::function<void(const std::string& indexPath)>;

struct OpenOptions {
  bool shared = true;
  bool readOnly = false;
  // A shared append holds its lock and writes with the record's write-back (see appendBlank):
  // for callers whose waits call settleAppends first (the program's work areas).
  bool holdAppends = false;
};

struct IndexCheck {
  bool ok = true;
  std::string problem;  // names the index file
  size_t entries = 0;
};

class Table {
 public:
  static constexpr size_t kMaxIndexes = 8;

  // Writes an empty table (and its .dbt when a field is a memo). Throws ErrorCode::Argument for
  // a bad structure, ErrorCode::Create when a file cannot be written.
  static void create(const std::string& path, const Structure& fields);
  // The memo file beside a table: same name, extension .dbt (.DBT when the table's is upper case).
  static std::string memoPathFor(const std::string& dbfPath);

  // Opens a table. Throws ErrorCode::InUse when another process's open conflicts (the caller's
  // NETERR), ErrorCode::Open or ErrorCode::Corrupt otherwise.
  explicit Table(const std::string& path, OpenOptions options = {});
  ~Table();
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Writes pending changes, releases the locks and closes the files.
  void close();
  bool isOpen() const { return file_.isOpen(); }

  // --- structure
  const std::string& path() const { return file_.path(); }
  size_t fieldCount() const { return fields_.size(); }
  const FieldDesc& field(size_t i) const { return fields_.at(i); }
  const Structure& structure() const { return fields_; }
  // Case-insensitive; -1 when there is no such field.
  int fieldIndex(std::string_view name) const;
  uint16_t recordLength() const { return recLen_; }
  uint16_t headerLength() const { return hdrLen_; }
  bool shared() const { return opt_.shared; }
  bool readOnly() const { return opt_.readOnly; }
  bool hasMemo() const { return memo_ != nullptr; }
  // Date of the last update from the header, "YYYYMMDD".
  std::string lastUpdate() const;

  // --- position
  uint32_t recno() const { return recno_; }
  // Record count; a shared table rereads it from the header.
  uint32_t lastRec();
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }
  bool deleted() const {
    readIfWanted();
    return buf_[0] == '*';
  }

  // Goes to record n regardless of filter and deleted setting; out of range: the end position.
  void goTo(uint32_t n);
  void goTop();
  void goBottom();
  // n == 0 rereads the current record.
  void skip(int64_t n = 1);
  // Seeks key (compared over its own length, so a shorter key finds the first key it starts
  // with) in the controlling order. last: the last record with that key. soft: when not found,
  // stay on the next key instead of going to the end.
  bool seek(std::string_view key, bool soft = false, bool last = false);
  // Scans forward in the controlling order (from the top, or from the current record when rest)
  // for a visible record satisfying cond, while whileCond holds.
  bool locate(Condition cond, Condition whileCond = {}, bool rest = false);
  bool continueLocate();

  // A walk that passes over many records to show a few (a browse under a filter no index
  // serves): while one is open, skip() reads the records it moves over through blocks that
  // may be a moment old, where a shared table outside its table lock reads each from the file,
  // and steps a shared index a run of entries at a time under one lock. A record to be shown
  // is read again with reread(). The blocks go when the last walk ends.
  class Walk {
   public:
    explicit Walk(Table& t) : t_(t) { ++t_.walks_; }
    ~Walk() {
      if (--t_.walks_ == 0) t_.endWalk();
    }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

   private:
    Table& t_;
  };
  // Reads the current record again from the file (the table lock's blocks when held); false
  // when it is no longer visible (deleted and hidden, or filtered out).
  bool reread();

  void setDeletedHidden(bool hide) { hideDeleted_ = hide; }
  bool deletedHidden() const { return hideDeleted_; }
  void setFilter(Condition filter) { filter_ = std::move(filter); }
  void clearFilter() { filter_ = nullptr; }
  bool hasFilter() const { return static_cast<bool>(filter_); }

  // --- fields of the current record
  std::string_view raw(size_t f) const;
  // Exactly the field's length, else ErrorCode::DataWidth.
  void putRaw(size_t f, std::string_view bytes);
  std::string getString(size_t f) const;
  // Padded with blanks or cut to the field's length.
  void putString(size_t f, std::string_view s);
  double getNumber(size_t f) const;
  // Right-aligned with the declared decimals; false (and '*' filled) when it does not fit.
  bool putNumber(size_t f, double v);
  // "YYYYMMDD", or "" for an empty date.
  std::string getDate(size_t f) const;
  // "YYYYMMDD" or "" (empty date); anything else is ErrorCode::Argument.
  void putDate(size_t f, std::string_view yyyymmdd);
  bool getLogical(size_t f) const;
  void putLogical(size_t f, bool v);
  std::string getMemo(size_t f);
  void putMemo(size_t f, std::string_view text);
  // The whole record buffer, deleted flag first.
  std::string_view record() const {
    readIfWanted();
    return std::string_view(buf_.data(), buf_.size());
  }

  // --- records
  // Appends a blank record and goes to it; false when a shared table's append lock or the new
  // record's lock is held by another process. Other record locks are released first. Other
  // processes find the record in the indexes once it is written back.
  //
  // With holdAppends, a shared table keeps the append lock and writes nothing yet: the record
  // and then the count go to the file with the record's first write-back, so that an append
  // filled and written back costs one write. Anything else the process does first (another
  // table's operation, a wait for a lock, a key or a pause, another program) writes the blank
  // record and the count and gives the lock back (settleAppends), as if the append had
  // written them at once.
  bool appendBlank();
  void deleteRecord();
  void recall();
  // Writes the buffer, index pages and header; sync also forces them to disk. A shared table
  // writes every index update at once; an exclusive one keeps changed index pages in memory
  // until commit, close or a full page cache.
  void commit(bool sync = false);
  // Exclusive use only: removes deleted records, then rebuilds the indexes.
  void pack();
  // Exclusive use only: removes every record and memo, then rebuilds the indexes.
  void zap();

  // --- locks (single non-blocking attempts; retrying is the caller's business)
  // Locks record n (0: the current one) in addition to those already held; the buffer is
  // reread so that it shows the record as it is under the lock.
  bool lockRecord(uint32_t n = 0);
  bool lockTable();
  void unlockRecord(uint32_t n);
  // Writes pending changes and releases the table lock and every record lock.
  void unlockAll();
  bool recordLocked(uint32_t n) const;
  bool tableLocked() const { return flocked_; }
  const std::vector<uint32_t>& lockedRecords() const { return recLocks_; }

  // --- indexes; orders are numbered from 1 in the order attached, 0 is the natural order
  // Creates an index file from info (tag defaults to the file name), builds it from every
  // record, attaches it and makes it the controlling order; positioned at the top.
  size_t createIndex(const std::string& path, IndexInfo info, KeyFunction key, RecordCondition forCond = {});
  // Attaches an existing index; the first one attached becomes the controlling order.
  size_t openIndex(const std::string& path, KeyFunction key, RecordCondition forCond = {});
  // The same, the key made from the header; when make throws nothing is attached. An index
  // left marked by an interrupted update is rebuilt here.
  size_t openIndex(const std::string& path, const OrderMaker& make);
  void setRepairNotice(RepairNotice notice) { repairNotice_ = std::move(notice); }
  // A key, condition or filter of this table is being evaluated: it must not be closed.
  bool busy() const { return inKey_ > 0 || inCallback_ > 0; }
  void closeIndexes();
  size_t indexCount() const { return orders_.size(); }
  Index& index(size_t order);
  void setOrder(size_t order);
  size_t order() const { return order_; }
  // Rebuilds every attached index from the records; positioned at the top.
  void reindex();
  // The key and condition of an order (1-based) read only these fields of the record, their
  // bytes deciding them: a write-back that leaves those bytes as they were leaves the order
  // alone without evaluating either.
  void setKeyFields(size_t order, const std::vector<int>& fields);
  // The key of the current record in the given order (0: controlling), as stored.
  std::string currentKey(size_t order = 0);
  // Walks the tree and checks every entry against its record's key and FOR condition, and that
  // every record that belongs to the index is there (for a unique index: that no key appears
  // twice, since which record carries a shared key depends on the update history). The
  // position is kept.
  IndexCheck checkIndex(size_t order);

 private:
  struct Order {
    std::unique_ptr<Index> ix;
    KeyFunction key;
    RecordCondition forCond;
    Index::Cursor cur;
    bool posKnown = false;  // posKey/posRec hold the current record's place in this order
    std::string posKey;
    uint32_t posRec = 0;
    std::string oldKey;  // key before the buffer was changed
    bool oldIn = false;
    // The record's bytes the key and condition read (setKeyFields), as offset and length.
    std::vector<std::pair<uint16_t, uint16_t>> keySpans;
    bool spansKnown = false;
    bool oldPending = false;  // oldKey is made at the write-back, from before_, if it is wanted
    std::string newKey;
    bool newIn = false;
    // Inside a walk: entries read ahead under one lock, the first the position they follow.
    struct Ahead {
      std::string keys;  // key size each
      std::vector<uint32_t> recs;
      size_t next = 0;  // the entry stepOrder gives next
      int dir = 0;
    } ahead;
  };

  [[noreturn]] void corrupt(const std::string& what) const;
  [[noreturn]] void beyondEnd(const Order& o, uint32_t r) const;
  void readHeader();
  void refreshCount();
  uint64_t recordOffset(uint32_t n) const { return hdrLen_ + static_cast<uint64_t>(n - 1) * recLen_; }
  void readRecord(uint32_t n, char* dst);
  // Blocks are trusted only while nobody else can write the table.
  bool cacheTrusted() const { return !opt_.shared || (flocked_ && !opt_.readOnly); }
  bool writesBehind() const { return !opt_.shared && !opt_.readOnly; }
  void writeRecord(uint32_t n, const char* data);
  // Writes the records and the record count held back by an exclusive table.
  void writeBehind();
  void loadRecord(uint32_t n);
  // goTo() reads the record when it is first looked at: a lock rereads it anyway.
  void readIfWanted() const {
    if (unread_) const_cast<Table*>(this)->loadRecord(recno_);
  }
  void setEof();
  void blankBuffer();
  bool visible() const;
  void checkField(size_t f) const;
  char* fieldPtr(size_t f) { return buf_.data() + fields_[f].offset; }
  void beginChange();
  void flushRecord();
  void writeHeaderDate(bool withCount);
  void evalKey(Order& o, std::string& out, bool& in);
  void blankKey(Order& o);
  // The write-back's new key, and its old one where the change began without it; false (neither
  // evaluated) when the bytes they read are as they were.
  bool changedKeys(Order& o);
  void storeRecord(bool onDisk, bool wasAppended);
  // Every operation but a field's: writes another table's held append first, and refuses what
  // a key or filter may not do to its own table.
  void guardMove(const char* what) const {
    if (heldAppend_ || inKey_ > 0) [[unlikely]]
      guardMoveSlow(what);
  }
  void guardMoveSlow(const char* what) const;
  void repairOrder(const Index* ix);
  void coverAppends(Order& o, uint32_t known);
  void checkCoverage(Order& o);
  void installRepair(Order& o);
  void trimTail();
  void forgetPositions();
  Order& controlling();
  uint32_t stepOrder(Order& o, int dir);
  uint32_t stepFrom(Order& o, int dir);
  uint32_t stepAhead(Order& o, int dir);
  // Loads a record skip() passes over: inside a walk, through the walk's blocks.
  void loadPassed(uint32_t n);
  void endWalk();
  uint32_t firstOrLast(Order& o, bool last);
  void adopt(Order& o);
  bool nextVisibleNatural(int dir);
  void topOrBottom(bool bottom);
  bool scanLocate();
  void buildOrders(const std::vector<size_t>& which);
  void releaseRecordLocks();
  // Writes the held append's record (data: the blank one, or the buffer being written back)
  // with the end mark, then the count, and gives the append lock back (unlockAll gives it back
  // itself, later). A failed write leaves the table as it was before the append.
  void settleAppend(const char* data);
  void settleAppend() { settleAppend(blank_.data()); }
  friend void settleAppends() noexcept;

  File file_;
  std::unique_ptr<MemoFile> memo_;
  OpenOptions opt_;
  Structure fields_;
  uint8_t header_[dbflayout::kHeaderSize] = {};
  uint16_t hdrLen_ = 0;
  uint16_t recLen_ = 0;
  uint32_t count_ = 0;
  uint64_t checkedSize_ = 0;

  // The memory of index builds, kept for the next build until the table closes (buildOrders).
  std::unique_ptr<uint64_t[]> buildRoom_;
  size_t buildRoomWords_ = 0;
  std::vector<char> buf_;
  bool unread_ = false;  // buf_ is still to be read for recno_
  std::vector<char> blank_;
  std::vector<char> before_;  // the record as it was when the change began (see Order::oldPending)
  bool dirty_ = false;
  bool appended_ = false;
  bool dateWritten_ = false;
  uint32_t recno_ = 1;
  bool bof_ = true, eof_ = true, found_ = false;
  bool hideDeleted_ = false;
  Condition filter_;
  Condition locateCond_, locateWhile_;

  std::vector<Order> orders_;
  size_t order_ = 0;
  RepairNotice repairNotice_;
  mutable int inKey_ = 0;       // evaluating a key, FOR condition or filter
  mutable int inCallback_ = 0;  // evaluating a locate condition

  bool flocked_ = false;
  std::vector<uint32_t> recLocks_;

  std::unique_ptr<RecordCache> cache_;
  // Blocks read by walks while cache_ cannot be trusted; kept current with our own writes.
  std::unique_ptr<RecordCache> walkCache_;
  int walks_ = 0;
  bool countBehind_ = false;  // the header's record count is still to be written
  bool appendHeld_ = false;   // a shared append whose record and count are not written yet
  bool keepAppendLock_ = false;  // unlockAll writing a held append back: its lock waits for the rest
  bool appendLocked_ = false;    // the append lock kept so, given back with the records' locks
  // The table of this process whose append is held; one at most, as anything another table
  // does writes it first.
  inline static Table* heldAppend_ = nullptr;
  std::vector<char> appendOut_;  // the record and its end mark, written as one
  uint32_t diskCount_ = 0;    // the count the header on disk holds (exclusive use)
};

// Writes the append a table of this process holds (see Table::appendBlank) and gives its lock
// back: called before the process waits. Errors are not thrown: the append is then undone.
void settleAppends() noexcept;

}  // namespace dbf
