#include "dbf/table.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <new>
#include <span>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <unistd.h>

#include "dbf/dbf_format.h"
#include "dbf/fields.h"
#include "dbf/locks.h"

namespace dbf {

namespace {

using namespace dbflayout;
constexpr uint64_t kFilePage = 4096;  // the system's unit of file caching

bool validName(const std::string& n) {
  if (n.empty() || n.size() > 10 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The tables whose filter is being evaluated now.
thread_local std::vector<const Table*> filtering;

// Counts an evaluation in progress for as long as it lasts.
struct Nested {
  int& n;
  explicit Nested(int& c) : n(++c) {}
  ~Nested() { --n; }
};

// The update locks of the indexes a record write changes, each index marked busy as its lock is
// taken; ended last to first, each clearing its mark. Left by an exception, they keep the marks.
// A scope's end writes the index and may throw (a full disk): each is ended by an explicit
// destructor call, never inside a noexcept reset, so the error reaches the caller.
class UpdateScopes {
 public:
  UpdateScopes() = default;
  UpdateScopes(const UpdateScopes&) = delete;
  UpdateScopes& operator=(const UpdateScopes&) = delete;
  // mark: put the busy mark on disk now, before the record is written.
  void open(Index& ix, bool mark = true) {
    new (slot(n_)) Index::WriteScope(ix);
    ++n_;
    if (mark) ix.beginUpdate();
  }
  void close() {
    std::exception_ptr first;
    while (n_ > 0) {
      --n_;
      try {
        slot(n_)->~WriteScope();
      } catch (...) {
        if (!first) first = std::current_exception();
      }
    }
    if (first) std::rethrow_exception(first);
  }
  ~UpdateScopes() {
    while (n_ > 0) {
      --n_;
      try {
        slot(n_)->~WriteScope();
      } catch (...) {}
    }
  }

 private:
  Index::WriteScope* slot(size_t i) { return std::launder(reinterpret_cast<Index::WriteScope*>(room_[i].bytes)); }
  struct Room {
    alignas(Index::WriteScope) unsigned char bytes[sizeof(Index::WriteScope)];
  };
  std::array<Room, Table::kMaxIndexes> room_;
  size_t n_ = 0;
};

void today(uint8_t* ymd) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  ymd[0] = static_cast<uint8_t>(tm.tm_year);
  ymd[1] = static_cast<uint8_t>(tm.tm_mon + 1);
  ymd[2] = static_cast<uint8_t>(tm.tm_mday);
}
}  // namespace

// --- creation and opening ---------------------------------------------------------------------

std::string Table::memoPathFor(const std::string& dbfPath) {
  size_t slash = dbfPath.find_last_of('/');
  size_t dot = dbfPath.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return dbfPath + ".dbt";
  std::string ext = dbfPath.substr(dot + 1);
  bool up = !ext.empty() &&
            std::all_of(ext.begin(), ext.end(), [](char c) { return !std::islower(static_cast<unsigned char>(c)); });
  return dbfPath.substr(0, dot) + (up ? ".DBT" : ".dbt");
}

void Table::create(const std::string& path, const Structure& in) {
  if (in.empty()) throw Error(ErrorCode::Argument, path, "a table needs at least one field");
  if (in.size() > 2046) throw Error(ErrorCode::Argument, path, "too many fields");
  std::vector<uint8_t> hdr(kHeaderSize + kDescriptorSize * in.size() + 2, 0);
  uint32_t recLen = 1;
  bool memo = false;
  std::vector<std::string> names;
  for (size_t i = 0; i < in.size(); ++i) {
    FieldDesc f = in[i];
    f.name = upper(f.name);
    if (!validName(f.name)) throw Error(ErrorCode::Argument, path, "bad field name \"" + in[i].name + "\"");
    if (std::find(names.begin(), names.end(), f.name) != names.end())
      throw Error(ErrorCode::Argument, path, "field " + f.name + " appears twice");
    names.push_back(f.name);
    switch (f.type) {
      case FieldType::Character:
        if (f.length == 0) throw Error(ErrorCode::Argument, path, "field " + f.name + " has no length");
        f.decimals = 0;
        break;
      case FieldType::Numeric:
        if (f.length == 0 || f.length > 20 || (f.decimals > 0 && f.decimals + 2 > f.length) || f.decimals > 15)
          throw Error(ErrorCode::Argument, path, "bad length or decimals for numeric field " + f.name);
        break;
      case FieldType::Date:
        f.length = 8;
        f.decimals = 0;
        break;
      case FieldType::Logical:
        f.length = 1;
        f.decimals = 0;
        break;
      case FieldType::Memo:
        f.length = 10;
        f.decimals = 0;
        memo = true;
        break;
      default:
        throw Error(ErrorCode::Argument, path, "bad type for field " + f.name);
    }
    uint8_t* d = hdr.data() + kHeaderSize + kDescriptorSize * i;
    std::memcpy(d, f.name.data(), f.name.size());
    d[kTypeAt] = static_cast<uint8_t>(f.type);
    if (f.type == FieldType::Character) {
      putLE16(d + kLengthAt, f.length);
    } else {
      d[kLengthAt] = static_cast<uint8_t>(f.length);
      d[kDecimalsAt] = f.decimals;
    }
    recLen += f.length;
  }
  if (recLen > 65535) throw Error(ErrorCode::Argument, path, "record longer than 65535 bytes");
  hdr[kVersionAt] = memo ? kVersionMemo : kVersion;
  today(hdr.data() + kDateAt);
  putLE32(hdr.data() + kCountAt, 0);
  putLE16(hdr.data() + kHeaderLengthAt, static_cast<uint16_t>(hdr.size()));
  putLE16(hdr.data() + kRecordLengthAt, static_cast<uint16_t>(recLen));
  hdr[hdr.size() - 2] = kDescriptorsEnd;
  hdr[hdr.size() - 1] = 0x00;
  hdr.push_back(kEofMark);
  // The table first: creating it fails while another process has it open, before the memo
  // file is touched.
  File f = File::create(path);
  if (memo) MemoFile::create(memoPathFor(path));
  f.writeAt(hdr.data(), hdr.size(), 0);
}

Table::Table(const std::string& path, OpenOptions options) : file_(File::open(path, options.readOnly)), opt_(options) {
  if (!tryOpenModeLock(file_, !opt_.shared))
    throw Error(ErrorCode::InUse, path,
                opt_.shared ? "table is open exclusively by another process" : "table is in use by another process");
  readHeader();
  // A shared table whose file nobody can truncate under us (our whole-file lock is held) reads
  // and writes its record count and date in place; elsewhere (network file systems) through the
  // file.
  if (opt_.shared && file_.wholeFileLocked()) file_.mapHead();
  bool anyMemo =
      std::any_of(fields_.begin(), fields_.end(), [](const FieldDesc& f) { return f.type == FieldType::Memo; });
  if (anyMemo) {
    std::string mp = memoPathFor(path);
    if (::access(mp.c_str(), F_OK) != 0) {
      // Files copied between systems often change the extension's case.
      std::string other = mp.substr(0, mp.size() - 3) + (mp.back() == 't' ? "DBT" : "dbt");
      if (::access(other.c_str(), F_OK) == 0) mp = other;
    }
    // Bit 3 of the version byte marks dBASE IV's memo file (0x8B).
    memo_ = std::make_unique<MemoFile>(mp, opt_.readOnly, opt_.shared, (header_[kVersionAt] & kVersionDbase4Memo) != 0);
  }
  buf_.assign(recLen_, ' ');
  blank_.assign(recLen_, ' ');
  blank_.push_back(kEofMark);  // an appended record is written with the end mark after it
  cache_ = std::make_unique<RecordCache>(file_, hdrLen_, recLen_);
  if (!opt_.readOnly && checkedSize_ > recordOffset(count_ + 1) + 1) trimTail();
  goTop();
}

// Bytes past the last record and its end mark: an append that died between its record and the
// count. Under the append lock nobody else is appending, so they go.
void Table::trimTail() {
  if (opt_.shared && !tryLock(file_, lockpos::kAppend, 1, LockType::Write)) return;
  try {
    refreshCount();
    uint64_t end = recordOffset(count_ + 1);
    if (file_.size() > end + 1) {
      char eofMark = kEofMark;
      file_.writeAt(&eofMark, 1, end);
      file_.truncate(end + 1);
      checkedSize_ = end + 1;
    }
  } catch (...) {
    if (opt_.shared) unlock(file_, lockpos::kAppend, 1);
    throw;
  }
  if (opt_.shared) unlock(file_, lockpos::kAppend, 1);
}

Table::~Table() {
  try {
    close();
  } catch (...) {}
  if (heldAppend_ == this) heldAppend_ = nullptr;
}

void Table::guardMoveSlow(const char* what) const {
  if (heldAppend_ && heldAppend_ != this) heldAppend_->settleAppend();
  if (inKey_ > 0)
    throw Error(ErrorCode::Argument, file_.path(),
                std::string("an index key or filter cannot ") + what + " its own table");
}

void Table::close() {
  if (!file_.isOpen()) return;
  if (busy()) throw Error(ErrorCode::Argument, file_.path(), "the table cannot be closed while its own condition runs");
  std::exception_ptr err;
  try {
    flushRecord();
    writeBehind();
    for (auto& o : orders_) o.ix->flush();
  } catch (...) {
    err = std::current_exception();
  }
  // An append still held when its write-back failed goes with the file's locks.
  if (heldAppend_ == this) heldAppend_ = nullptr;
  appendHeld_ = false;
  try {
    if (opt_.shared && !opt_.readOnly) {
      if (flocked_) unlock(file_, lockpos::kTableStart, lockpos::kTableLength);
      for (uint32_t r : recLocks_) unlock(file_, lockpos::record(r), 1);
    }
  } catch (...) {}
  flocked_ = false;
  recLocks_.clear();
  orders_.clear();
  memo_.reset();
  cache_->clear();
  if (walkCache_) walkCache_->clear();
  buildRoom_.reset();
  buildRoomWords_ = 0;
  file_.close();
  if (err) std::rethrow_exception(err);
}

void Table::corrupt(const std::string& what) const { throw Error(ErrorCode::Corrupt, file_.path(), what); }

void Table::beyondEnd(const Order& o, uint32_t r) const {
  throw Error(ErrorCode::Corrupt, o.ix->path(),
              "entry for record " + std::to_string(r) + ", beyond the end of " + file_.path());
}

void Table::readHeader() {
  // The header before the size: a process appending meanwhile only makes the file longer.
  if (file_.readSome(header_, kHeaderSize, 0) < kHeaderSize) corrupt("file is too short for a DBF header");
  uint64_t size = file_.size();
  if ((header_[kVersionAt] & kVersionMask) != kVersion) {
    char v[8];
    std::snprintf(v, sizeof v, "0x%02X", header_[kVersionAt]);
    corrupt(std::string("version byte ") + v + " is not that of a dBASE III or IV table");
  }
  count_ = diskCount_ = getLE32(header_ + kCountAt);
  hdrLen_ = getLE16(header_ + kHeaderLengthAt);
  recLen_ = getLE16(header_ + kRecordLengthAt);
  if (hdrLen_ < kHeaderSize + kDescriptorSize + 1 || hdrLen_ > size) corrupt("header length " + std::to_string(hdrLen_) + " is below one field descriptor or beyond the end of the file");
  std::vector<uint8_t> h(hdrLen_);
  file_.readExact(h.data(), hdrLen_, 0, "the table header");
  fields_.clear();
  uint32_t offset = 1;
  size_t pos = kHeaderSize;
  bool terminated = false;
  while (pos < hdrLen_) {
    if (h[pos] == kDescriptorsEnd) {
      terminated = true;
      break;
    }
    if (pos + kDescriptorSize > hdrLen_) break;
    const uint8_t* d = h.data() + pos;
    FieldDesc f;
    size_t n = 0;
    while (n < kNameSize && d[n] != 0) ++n;
    f.name = upper(std::string(reinterpret_cast<const char*>(d), n));
    char t = static_cast<char>(d[kTypeAt]);
    switch (t) {
      case 'C':
        f.type = FieldType::Character;
        f.length = getLE16(d + kLengthAt);
        f.decimals = 0;
        break;
      case 'N':
      case 'F':
        f.type = FieldType::Numeric;
        f.length = d[kLengthAt];
        f.decimals = d[kDecimalsAt];
        break;
      case 'D':
        f.type = FieldType::Date;
        f.length = d[kLengthAt];
        break;
      case 'L':
        f.type = FieldType::Logical;
        f.length = d[kLengthAt];
        break;
      case 'M':
        f.type = FieldType::Memo;
        f.length = d[kLengthAt];
        break;
      default:
        corrupt("field descriptor " + std::to_string(fields_.size() + 1) + " (" + f.name + ") has an unsupported type '" +
                std::string(1, t) + "'");
    }
    if (f.length == 0 || f.name.empty())
      corrupt("field descriptor " + std::to_string(fields_.size() + 1) + " has no name or a length of 0");
    if (f.type == FieldType::Numeric && f.decimals > 15)
      corrupt("field descriptor " + std::to_string(fields_.size() + 1) + " (" + f.name + ") has " +
              std::to_string(f.decimals) + " decimals, more than 15");
    f.offset = offset;
    offset += f.length;
    fields_.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  if (!terminated) corrupt("field descriptors do not end inside the header (bad header length)");
  if (fields_.empty()) corrupt("table has no fields");
  if (offset != recLen_)
    corrupt("record length " + std::to_string(recLen_) + " does not match the fields (" + std::to_string(offset) + ")");
  if (hdrLen_ + static_cast<uint64_t>(count_) * recLen_ > size)
    corrupt("record count " + std::to_string(count_) + " is beyond the end of the file");
  checkedSize_ = size;
}

void Table::refreshCount() {
  if (!opt_.shared) return;  // nobody else appends; the count on disk may be behind ours
  if (appendHeld_) return;   // ours is ahead until the held append is written
  if (heldAppend_) heldAppend_->settleAppend();  // the same file, opened again, must see it
  uint32_t n;
  if (file_.headMapped()) {
    n = file_.headLoad32(kCountAt);
  } else {
    uint8_t c[4];
    file_.readExact(c, 4, kCountAt, "the table header");
    n = getLE32(c);
  }
  if (n != count_) {
    uint64_t need = hdrLen_ + static_cast<uint64_t>(n) * recLen_;
    if (need > checkedSize_) {
      checkedSize_ = file_.size();
      if (need > checkedSize_) corrupt("record count " + std::to_string(n) + " is beyond the end of the file");
    }
    count_ = n;
    putLE32(header_ + kCountAt, n);
  }
}

uint32_t Table::lastRec() {
  if (opt_.shared && file_.isOpen()) refreshCount();
  return count_;
}

std::string Table::lastUpdate() const {
  char s[16];
  std::snprintf(s, sizeof s, "%04d%02d%02d", 1900 + header_[kDateAt], header_[kDateAt + 1] % 100, header_[kDateAt + 2] % 100);
  return s;
}

int Table::fieldIndex(std::string_view name) const {
  // Looked up by name for every field a record's work touches. The names held are upper case
  // (as read and created), and ASCII: the query's case is folded once, without the locale.
  char folded[16];
  if (name.size() > sizeof folded) return -1;  // longer than any field name a table holds
  for (size_t k = 0; k < name.size(); ++k) {
    char c = name[k];
    folded[k] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string& n = fields_[i].name;
    if (n.size() == name.size() && std::memcmp(n.data(), folded, n.size()) == 0)
      return static_cast<int>(i);
  }
  return -1;
}

// --- the record buffer ------------------------------------------------------------------------

void Table::readRecord(uint32_t n, char* dst) {
  if (cacheTrusted())
    cache_->read(n, count_, dst);
  else if (!file_.loadMapped(dst, recLen_, recordOffset(n)))
    file_.readExact(dst, recLen_, recordOffset(n), "a record");
}

void Table::writeRecord(uint32_t n, const char* data) {
  if (writesBehind()) {
    cache_->store(n, data, true);
    return;
  }
  // A record goes in one write, never through the mapping: a process killed in the middle of
  // a copy into the mapping would leave the record half new, while the system finishes a
  // write within a page whole (one spanning two pages is cut only where they meet, which the
  // operations log's numbering counts on).
  file_.writeAt(data, recLen_, recordOffset(n));
  if (cacheTrusted()) cache_->store(n, data, false);
  if (walkCache_) walkCache_->store(n, data, false);
}

void Table::writeBehind() {
  try {
    if (cache_->dirty()) cache_->flush(count_);
    if (countBehind_) {
      writeHeaderDate(true);
      countBehind_ = false;
    }
  } catch (...) {
    // What could not be written is lost, as with a process killed while writing it: the table
    // goes back to the records its header counts, and index changes not yet written go too.
    cache_->clear();
    countBehind_ = false;
    count_ = diskCount_;
    putLE32(header_ + kCountAt, count_);
    for (auto& o : orders_) o.ix->discardChanges();
    forgetPositions();
    if (recno_ > count_) setEof();
    throw;
  }
}

void Table::loadRecord(uint32_t n) {
  if (appendHeld_) settleAppend();  // the buffer it would drop is the append's record
  readRecord(n, buf_.data());
  recno_ = n;
  dirty_ = false;
  appended_ = false;
  unread_ = false;
}

void Table::loadPassed(uint32_t n) {
  if (walks_ == 0 || cacheTrusted()) return loadRecord(n);
  if (!walkCache_) walkCache_ = std::make_unique<RecordCache>(file_, hdrLen_, recLen_);
  // The walk's blocks take only the room the budget has left; once it is spent, records
  // whose block is not held are read alone: more blocks would only push out others this walk
  // still wants.
  if (!walkCache_->readHeld(n, buf_.data())) {
    if (!RecordCache::roomForRead())
      file_.readExact(buf_.data(), recLen_, recordOffset(n), "a record");
    else
      walkCache_->read(n, count_, buf_.data());
  }
  recno_ = n;
  dirty_ = false;
  appended_ = false;
  unread_ = false;
}

void Table::endWalk() {
  if (walkCache_) walkCache_->clear();
  for (auto& o : orders_) {
    o.ahead.recs.clear();
    o.ahead.keys.clear();
  }
}

bool Table::reread() {
  guardMove("move");
  flushRecord();
  if (eof_ || recno_ > count_) return false;
  loadRecord(recno_);
  if (walkCache_) walkCache_->store(recno_, buf_.data(), false);
  return visible();
}

void Table::blankBuffer() {
  std::memcpy(buf_.data(), blank_.data(), recLen_);
  unread_ = false;
}

void Table::setEof() {
  if (appendHeld_) settleAppend();
  if (opt_.shared) refreshCount();
  recno_ = count_ + 1;
  blankBuffer();
  dirty_ = false;
  appended_ = false;
  eof_ = true;
  forgetPositions();
}

// A filter may look at other records of its own table with the filter cleared (the frame's
// group tests do), but not re-enter itself: that recursion would never end.
bool Table::visible() const {
  if (hideDeleted_ && deleted()) return false;
  if (!filter_) return true;
  if (std::find(filtering.begin(), filtering.end(), this) != filtering.end())
    throw Error(ErrorCode::Argument, file_.path(), "a filter cannot move its own table");
  filtering.push_back(this);
  struct Pop {
    ~Pop() { filtering.pop_back(); }
  } pop;
  Nested busy(inCallback_);
  return filter_();
}

void Table::checkField(size_t f) const {
  if (f >= fields_.size())
    throw Error(ErrorCode::Argument, file_.path(), "field number " + std::to_string(f + 1) + " does not exist");
}

std::string_view Table::raw(size_t f) const {
  checkField(f);
  readIfWanted();
  return std::string_view(buf_.data() + fields_[f].offset, fields_[f].length);
}

std::string Table::getString(size_t f) const { return std::string(raw(f)); }

double Table::getNumber(size_t f) const { return parseNumber(raw(f)); }

std::string Table::getDate(size_t f) const {
  std::string_view r = raw(f);
  if (r.size() != 8 || r.find_first_not_of(' ') == std::string_view::npos) return {};
  return std::string(r);
}

bool Table::getLogical(size_t f) const {
  std::string_view r = raw(f);
  return !r.empty() && logicalTrue(r[0]);
}

std::string Table::getMemo(size_t f) {
  std::string_view r = raw(f);
  if (fields_[f].type != FieldType::Memo) return std::string(r);
  size_t b = r.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  uint64_t block = 0;
  for (size_t i = b; i < r.size(); ++i) {
    char c = r[i];
    if (c == ' ' && block == 0) continue;
    if (c < '0' || c > '9') corrupt("record " + std::to_string(recno_) + " has a bad memo pointer");
    block = block * 10 + static_cast<uint64_t>(c - '0');
  }
  if (block == 0) return {};
  if (!memo_ || block > 0xFFFFFFFFull) corrupt("record " + std::to_string(recno_) + " has a bad memo pointer");
  return memo_->read(static_cast<uint32_t>(block));
}

void Table::beginChange() {
  guardMove("change");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  if (recno_ > count_) throw Error(ErrorCode::Argument, file_.path(), "no record to change at the end of the table");
  if (opt_.shared && !flocked_ && !recordLocked(recno_))
    throw Error(ErrorCode::NotLocked, file_.path(), "record " + std::to_string(recno_) + " is not locked");
  if (dirty_) return;
  readIfWanted();
  // An order whose fields are known keeps the record as it was instead: its old key is wanted
  // only if those bytes change.
  bool keep = false;
  for (auto& o : orders_) {
    o.oldPending = o.spansKnown;
    keep = keep || o.spansKnown;
    if (!o.spansKnown) evalKey(o, o.oldKey, o.oldIn);
  }
  if (keep) before_.assign(buf_.begin(), buf_.end());
  dirty_ = true;
}

void Table::putRaw(size_t f, std::string_view bytes) {
  checkField(f);
  if (bytes.size() != fields_[f].length)
    throw Error(ErrorCode::DataWidth, file_.path(),
                "value for field " + fields_[f].name + " is not " + std::to_string(fields_[f].length) + " bytes");
  beginChange();
  std::memcpy(fieldPtr(f), bytes.data(), bytes.size());
}

void Table::putString(size_t f, std::string_view s) {
  checkField(f);
  beginChange();
  size_t len = fields_[f].length;
  size_t n = std::min(len, s.size());
  char* p = fieldPtr(f);
  std::memcpy(p, s.data(), n);
  std::memset(p + n, ' ', len - n);
}

bool Table::putNumber(size_t f, double v) {
  checkField(f);
  beginChange();
  return formatNumber(v, fields_[f].length, fields_[f].decimals, fieldPtr(f));
}

void Table::putDate(size_t f, std::string_view d) {
  checkField(f);
  bool blank = d.find_first_not_of(' ') == std::string_view::npos;
  if (!blank && !validDate(d))
    throw Error(ErrorCode::Argument, file_.path(), "\"" + std::string(d) + "\" is not a date");
  beginChange();
  char* p = fieldPtr(f);
  size_t len = fields_[f].length;
  std::memset(p, ' ', len);
  if (!blank) std::memcpy(p, d.data(), std::min<size_t>(8, len));
}

void Table::putLogical(size_t f, bool v) {
  checkField(f);
  beginChange();
  *fieldPtr(f) = v ? 'T' : 'F';
}

void Table::putMemo(size_t f, std::string_view text) {
  checkField(f);
  if (fields_[f].type != FieldType::Memo) {
    putString(f, text);
    return;
  }
  beginChange();
  std::string_view r = raw(f);
  uint32_t old = 0;
  for (char c : r)
    if (c >= '0' && c <= '9') old = old * 10 + static_cast<uint32_t>(c - '0');
  uint32_t block = memo_->write(old, text);
  char* p = fieldPtr(f);
  if (block == 0) {
    std::memset(p, ' ', fields_[f].length);
  } else {
    char tmp[16];
    int n = std::snprintf(tmp, sizeof tmp, "%*u", static_cast<int>(fields_[f].length), block);
    std::memcpy(p, tmp, static_cast<size_t>(n));
  }
}

void Table::deleteRecord() {
  beginChange();
  buf_[0] = kDeleted;
}

void Table::recall() {
  beginChange();
  buf_[0] = kLive;
}

void Table::evalKey(Order& o, std::string& out, bool& in) {
  Nested busy(inKey_);
  in = !o.forCond || o.forCond(*this);
  out = o.key(*this);
  out.resize(o.ix->keySize(), ' ');
}

// In place (a shared table on a local file system): the version byte and the date are one
// aligned word, the count another, stored after the records it counts.
void Table::writeHeaderDate(bool withCount) {
  if (!dateWritten_) today(header_ + kDateAt);
  if (file_.headMapped()) {
    if (!dateWritten_) {
      uint32_t w = (file_.headLoad32(kVersionAt) & 0xFFu) | uint32_t(header_[kDateAt]) << 8 |
                   uint32_t(header_[kDateAt + 1]) << 16 | uint32_t(header_[kDateAt + 2]) << 24;
      file_.headStore32(kVersionAt, w);
    }
    if (withCount) {
      file_.headStore32(kCountAt, getLE32(header_ + kCountAt));
      diskCount_ = getLE32(header_ + kCountAt);
    }
  } else if (withCount) {
    file_.writeAt(header_ + kDateAt, kCountAt + 4 - kDateAt, kDateAt);
    diskCount_ = getLE32(header_ + kCountAt);
  } else if (!dateWritten_) {
    file_.writeAt(header_ + kDateAt, kCountAt - kDateAt, kDateAt);
  }
  dateWritten_ = true;
}

// The keys first (they may fail), then the marks of the indexes that change, the record, the
// entries, and the headers: a kill anywhere leaves every index either as the record says or
// marked for repair. An exclusive table writes the record behind, but always before the index
// pages and the headers that clear the marks (see Index::writePages).
//
// An appended record above an index's coverage is in no index yet: its entry goes in without
// the mark (a kill leaves it above the coverage, for the next check), and the coverage moves
// over it. At or below the coverage a rebuild has indexed it blank: that entry goes, marked.
void Table::flushRecord() {
  if (!dirty_) return;
  std::array<bool, kMaxIndexes> keys{};
  for (size_t i = 0; i < orders_.size(); ++i) {
    if (appended_) {
      evalKey(orders_[i], orders_[i].newKey, orders_[i].newIn);
      keys[i] = true;
    } else {
      keys[i] = changedKeys(orders_[i]);
    }
  }
  // A held append's record goes with its count before the indexes' scopes: it is above every
  // coverage, as a blank record written by the append would be, and locked by us.
  const bool onDisk = appendHeld_;
  if (appendHeld_) settleAppend(buf_.data());
  bool wasAppended = appended_;
  // Without an index, the record alone.
  if (orders_.empty()) return storeRecord(onDisk, wasAppended);
  std::array<bool, kMaxIndexes> moves{}, drop{};
  UpdateScopes scopes;
  for (size_t i = 0; i < orders_.size(); ++i) {
    Order& o = orders_[i];
    if (wasAppended) {
      // The blank record's key matters only to an order the new one stays out of, or one
      // that already holds it (rebuilt meanwhile): mostly it is not evaluated at all. Where
      // the index as last seen says so, before any mark goes on (an exclusive one is current).
      bool blankKnown = !o.newIn || !(o.ix->coverageKnown() && recno_ > o.ix->covered());
      if (blankKnown) blankKey(o);
      moves[i] = o.newIn || o.oldIn;
      if (!moves[i]) continue;
      scopes.open(*o.ix, !opt_.shared);
      bool above = o.ix->coverageKnown() && recno_ > o.ix->covered();
      if (!above) {
        if (!blankKnown) blankKey(o);  // rebuilt by another process since: still before the mark
        drop[i] = o.oldIn;
        if (opt_.shared) o.ix->beginUpdate();
      }
      continue;
    }
    moves[i] = keys[i] && !(o.oldIn == o.newIn && (!o.oldIn || o.oldKey == o.newKey));
    if (moves[i]) scopes.open(*o.ix);
  }
  storeRecord(onDisk, wasAppended);
  for (size_t i = 0; i < orders_.size(); ++i) {
    if (!moves[i]) continue;
    Order& o = orders_[i];
    bool oldIn = wasAppended ? drop[i] : o.oldIn;
    if (oldIn && o.newIn) {
      o.ix->replace(o.oldKey, o.newKey, recno_);
    } else {
      if (oldIn) o.ix->remove(o.oldKey, recno_);
      if (o.newIn) o.ix->insert(o.newKey, recno_);
    }
    o.posKnown = false;
    o.ahead.recs.clear();
    coverAppends(o, recno_);
  }
  scopes.close();
}

// The record of a write-back, unless it is on disk already: a held append's, written with its
// count, or one appended and written back unchanged.
void Table::storeRecord(bool onDisk, bool wasAppended) {
  if (!onDisk && (!wasAppended || std::memcmp(buf_.data(), blank_.data(), recLen_) != 0))
    writeRecord(recno_, buf_.data());
  writeHeaderDate(false);
  dirty_ = false;
  appended_ = false;
}

bool Table::changedKeys(Order& o) {
  if (o.oldPending) {
    bool same = true;
    for (auto [off, len] : o.keySpans) same = same && std::memcmp(before_.data() + off, buf_.data() + off, len) == 0;
    if (same) return false;
    buf_.swap(before_);
    struct Back {
      std::vector<char>& a;
      std::vector<char>& b;
      ~Back() { a.swap(b); }
    } back{buf_, before_};
    evalKey(o, o.oldKey, o.oldIn);
  }
  evalKey(o, o.newKey, o.newIn);
  return true;
}

void Table::setKeyFields(size_t order, const std::vector<int>& fields) {
  Order& o = orders_.at(order - 1);
  o.keySpans.clear();
  for (int f : fields) {
    const FieldDesc& d = fields_.at(size_t(f));
    o.keySpans.emplace_back(static_cast<uint16_t>(d.offset), d.length);
  }
  o.spansKnown = true;
  o.oldPending = false;
}

// The key of the blank record an append wrote (into oldKey, oldIn), the buffer holding what
// has been put in it since.
void Table::blankKey(Order& o) {
  std::vector<char> filled(blank_.begin(), blank_.begin() + recLen_);
  buf_.swap(filled);
  struct Back {
    std::vector<char>& a;
    std::vector<char>& b;
    ~Back() { a.swap(b); }
  } back{buf_, filled};
  evalKey(o, o.oldKey, o.oldIn);
}

// Inside the order's update: moves its coverage over the records above it that are in the
// index, left out by its condition, or appended by a process that died before writing them
// back (whose entries go in now). It stops at a record still being appended, by another
// process (locked, not in the index) or by us; the records a little further up are still
// looked at, so that one slow append does not keep a dead one out. known: a record whose entry
// was just written.
void Table::coverAppends(Order& o, uint32_t known) {
  constexpr uint32_t kLookAhead = 64;
  Index& ix = *o.ix;
  if (!ix.coverageKnown()) {
    // Last written by another program: trusted as it is.
    ix.setCovered(count_);
    return;
  }
  uint32_t w = ix.covered();
  if (w >= count_) return;
  std::vector<char> saved;
  uint32_t savedRec = recno_;
  struct Restore {
    Table& t;
    std::vector<char>& buf;
    uint32_t rec;
    bool unread;
    ~Restore() {
      if (!buf.empty()) t.buf_.swap(buf);
      t.recno_ = rec;
      t.unread_ = unread;
    }
  } restore{*this, saved, savedRec, unread_};
  unread_ = false;
  std::string key;
  bool in;
  bool stuck = false;
  uint32_t stuckAt = 0;
  for (uint32_t r = w + 1; r <= count_ && !(stuck && r > stuckAt + kLookAhead); ++r) {
    bool pending = r == savedRec && appended_;
    if (r != known && !pending) {
      if (saved.empty()) {
        saved.resize(recLen_);
        buf_.swap(saved);
      }
      readRecord(r, buf_.data());
      recno_ = r;
      evalKey(o, key, in);
      if (in && !ix.holds(key, r)) {
        if (opt_.shared && lockedElsewhere(file_, lockpos::record(r), 1, LockType::Write))
          pending = true;
        else
          ix.insert(key, r);
      }
    }
    if (pending && !stuck) {
      stuck = true;
      stuckAt = r;
    }
    if (!stuck) w = r;
  }
  ix.setCovered(w);
}

void Table::commit(bool sync) {
  guardMove("commit");
  flushRecord();
  writeBehind();
  for (auto& o : orders_) {
    if (sync)
      o.ix->sync();
    else
      o.ix->flush();
  }
  if (sync) {
    file_.sync();
    if (memo_) memo_->sync();
  }
}

// --- orders -----------------------------------------------------------------------------------

void Table::forgetPositions() {
  for (auto& o : orders_) o.posKnown = false;
}

Table::Order& Table::controlling() {
  if (order_ == 0) throw Error(ErrorCode::Argument, file_.path(), "no controlling index");
  return orders_[order_ - 1];
}

// Remembers the cursor's entry as the current position of the order.
void Table::adopt(Order& o) {
  std::string_view k = o.ix->key(o.cur);
  o.posKey.assign(k.data(), k.size());
  o.posRec = o.ix->recno(o.cur);
  if (o.posRec == 0) beyondEnd(o, 0);  // 0 also means "no entry" to the callers
  o.posKnown = true;
}

// One entry forward (dir > 0) or back from the order's position; 0 when there is none. The
// index lock is not held while the caller evaluates filters on the record.
uint32_t Table::stepOrder(Order& o, int dir) {
  if (!o.posKnown) {
    bool in;
    evalKey(o, o.posKey, in);
    o.posRec = recno_;
    o.posKnown = true;
    o.cur.depth = 0;
  }
  if (walks_ > 0 && o.ix->shared()) return stepAhead(o, dir);
  Index::ReadScope scope(*o.ix);
  return stepFrom(o, dir);
}

// Inside a walk: the next of the entries read ahead while the position is the one they
// follow, else a run of them under one lock, longer each time one is used up.
uint32_t Table::stepAhead(Order& o, int dir) {
  constexpr size_t kFirstRun = 8, kLongestRun = 512;
  Order::Ahead& a = o.ahead;
  const size_t ks = o.ix->keySize();
  const bool following = a.dir == dir && a.next > 0 && a.next <= a.recs.size() && a.recs[a.next - 1] == o.posRec &&
                         std::string_view(a.keys).substr((a.next - 1) * ks, ks) == o.posKey;
  if (following && a.next < a.recs.size()) {
    // The records come in index order, scattered over the table's blocks: the memory of
    // those a little ahead is asked for now.
    constexpr size_t kNear = 8, kFar = 16;
    if (walkCache_) {
      if (a.next + kFar < a.recs.size()) walkCache_->prefetch(a.recs[a.next + kFar], false);
      if (a.next + kNear < a.recs.size()) walkCache_->prefetch(a.recs[a.next + kNear], true);
    }
    o.posKey.assign(a.keys, a.next * ks, ks);
    o.posRec = a.recs[a.next++];
    return o.posRec;
  }
  const size_t run = following ? std::min(kLongestRun, 2 * (a.recs.size() - 1)) : kFirstRun;
  a.dir = dir;
  a.keys = o.posKey;
  a.recs.assign(1, o.posRec);
  a.next = 1;
  Index::ReadScope scope(*o.ix);
  const uint32_t r = stepFrom(o, dir);
  if (r == 0) return 0;
  a.keys += o.posKey;
  a.recs.push_back(r);
  while (a.recs.size() <= run && (dir > 0 ? o.ix->next(o.cur) : o.ix->prev(o.cur))) {
    const uint32_t rec = o.ix->recno(o.cur);
    if (rec == 0) break;  // left for the step that reaches it to report
    a.keys += o.ix->key(o.cur);
    a.recs.push_back(rec);
  }
  a.next = 2;
  return r;
}

// One entry on from the order's position, inside the caller's read scope.
uint32_t Table::stepFrom(Order& o, int dir) {
  bool ok;
  if (o.ix->valid(o.cur) && o.ix->recno(o.cur) == o.posRec) {
    ok = dir > 0 ? o.ix->next(o.cur) : o.ix->prev(o.cur);
  } else {
    ok = o.ix->lowerBound(o.cur, o.posKey, o.posRec);
    bool exact = ok && o.ix->recno(o.cur) == o.posRec && o.ix->key(o.cur) == o.posKey;
    if (dir > 0) {
      if (exact) ok = o.ix->next(o.cur);
    } else {
      ok = ok ? o.ix->prev(o.cur) : o.ix->last(o.cur);
    }
  }
  if (!ok) return 0;
  adopt(o);
  return o.posRec;
}

uint32_t Table::firstOrLast(Order& o, bool last) {
  Index::ReadScope scope(*o.ix);
  if (!(last ? o.ix->last(o.cur) : o.ix->first(o.cur))) return 0;
  adopt(o);
  return o.posRec;
}

// --- navigation -------------------------------------------------------------------------------

void Table::goTo(uint32_t n) {
  guardMove("move");
  flushRecord();
  found_ = false;
  if (n > count_ && opt_.shared) refreshCount();
  if (n >= 1 && n <= count_) {
    recno_ = n;
    dirty_ = false;
    appended_ = false;
    unread_ = true;
    // Mostly read soon, after a lock's system call: the record's memory is on its way meanwhile.
    if (!cacheTrusted()) file_.prefetchMapped(recordOffset(n), recLen_);
    bof_ = eof_ = false;
    forgetPositions();
  } else {
    setEof();
    bof_ = true;
  }
}

void Table::topOrBottom(bool bottom) {
  guardMove("move");
  flushRecord();
  found_ = false;
  forgetPositions();
  if (opt_.shared) refreshCount();
  bof_ = eof_ = false;
  if (order_ == 0) {
    uint32_t r = bottom ? count_ : 1;
    if (count_ == 0) {
      setEof();
      bof_ = true;
      return;
    }
    loadRecord(r);
    if (!visible() && !nextVisibleNatural(bottom ? -1 : 1)) {
      setEof();
      bof_ = true;
    }
    return;
  }
  Order& o = controlling();
  uint32_t r = firstOrLast(o, bottom);
  while (r != 0) {
    if (r > count_) refreshCount();
    if (r > count_) beyondEnd(o, r);
    loadRecord(r);
    if (visible()) return;
    r = stepOrder(o, bottom ? -1 : 1);
  }
  setEof();
  bof_ = true;
}

void Table::goTop() { topOrBottom(false); }
void Table::goBottom() { topOrBottom(true); }

// From the loaded record, the next visible one in natural order; false when there is none (the
// buffer then holds whatever was read last).
bool Table::nextVisibleNatural(int dir) {
  uint32_t r = recno_;
  for (;;) {
    if (dir > 0) {
      if (r >= count_ && opt_.shared) refreshCount();
      if (r >= count_) return false;
      ++r;
    } else {
      if (r <= 1) return false;
      --r;
    }
    loadPassed(r);
    if (visible()) return true;
  }
}

void Table::skip(int64_t n) {
  guardMove("move");
  flushRecord();
  found_ = false;
  if (n == 0) {
    if (recno_ <= count_) loadRecord(recno_);  // reread: another process may have changed it
    return;
  }
  int dir = n > 0 ? 1 : -1;
  // In unsigned arithmetic: the most negative count has no positive counterpart.
  uint64_t steps = n > 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n);
  if (order_ == 0) {
    for (uint64_t i = 0; i < steps; ++i) {
      if (dir > 0) {
        if (eof_) break;
        if (!nextVisibleNatural(1)) {
          setEof();
          bof_ = false;
          return;
        }
        bof_ = false;
      } else {
        if (eof_) {
          // From the end: the last visible record.
          if (opt_.shared) refreshCount();
          if (count_ > 0) {
            recno_ = count_ + 1;
            if (nextVisibleNatural(-1)) {
              eof_ = bof_ = false;
              continue;
            }
          }
          goTop();
          bof_ = true;
          return;
        }
        if (!nextVisibleNatural(-1)) {
          goTop();
          bof_ = true;
          return;
        }
        bof_ = false;
      }
    }
    forgetPositions();
    return;
  }
  Order& o = controlling();
  for (uint64_t i = 0; i < steps; ++i) {
    uint32_t r;
    if (eof_) {
      if (dir > 0) break;
      r = firstOrLast(o, true);
    } else {
      r = stepOrder(o, dir);
    }
    for (;;) {
      if (r == 0) break;
      if (r > count_) refreshCount();
      if (r > count_) beyondEnd(o, r);
      loadPassed(r);
      if (visible()) break;
      r = stepOrder(o, dir);
    }
    if (r == 0) {
      if (dir > 0) {
        setEof();
        bof_ = false;
      } else {
        goTop();
        bof_ = true;
      }
      return;
    }
    eof_ = bof_ = false;
  }
  for (size_t i = 0; i < orders_.size(); ++i)
    if (i + 1 != order_) orders_[i].posKnown = false;
}

bool Table::seek(std::string_view key, bool soft, bool last) {
  guardMove("move");
  flushRecord();
  found_ = false;
  forgetPositions();
  Order& o = controlling();
  if (opt_.shared) refreshCount();
  std::string_view prefix = key.substr(0, std::min<size_t>(key.size(), o.ix->keySize()));
  auto matches = [&] { return o.posKey.compare(0, prefix.size(), prefix) == 0; };
  auto load = [&](uint32_t r) {
    if (r > count_) refreshCount();
    if (r > count_) beyondEnd(o, r);
    loadRecord(r);
  };
  uint32_t r = 0;
  bool hit;
  {
    Index::ReadScope scope(*o.ix);
    hit = o.ix->seekPrefix(o.cur, prefix, last);
    if (o.ix->valid(o.cur)) {
      adopt(o);
      r = o.posRec;
    }
  }
  if (last && hit) {
    // The last visible record among the matches, else continue as a plain seek.
    for (uint32_t x = r; x != 0 && matches(); x = stepOrder(o, -1)) {
      load(x);
      if (visible()) {
        found_ = true;
        bof_ = eof_ = false;
        return true;
      }
    }
    Index::ReadScope scope(*o.ix);
    o.ix->seekPrefix(o.cur, prefix, false);
    r = 0;
    if (o.ix->valid(o.cur)) {
      adopt(o);
      r = o.posRec;
    }
  }
  while (r != 0) {
    load(r);
    if (visible()) break;
    r = stepOrder(o, 1);
  }
  if (r == 0 || (!soft && !matches())) {
    setEof();
    bof_ = false;
    return false;
  }
  found_ = matches();
  bof_ = eof_ = false;
  return found_;
}

bool Table::scanLocate() {
  while (!eof_) {
    Nested busy(inCallback_);
    if (locateWhile_ && !locateWhile_()) return false;
    if (locateCond_()) {
      found_ = true;
      return true;
    }
    skip(1);
  }
  return false;
}

bool Table::locate(Condition cond, Condition whileCond, bool rest) {
  guardMove("move");
  locateCond_ = std::move(cond);
  locateWhile_ = std::move(whileCond);
  if (!locateCond_) throw Error(ErrorCode::Argument, file_.path(), "locate without a condition");
  if (!rest) goTop();
  found_ = false;
  return scanLocate();
}

bool Table::continueLocate() {
  guardMove("move");
  if (!locateCond_) return false;
  skip(1);
  found_ = false;
  return scanLocate();
}

// --- appending, pack, zap ---------------------------------------------------------------------

void Table::releaseRecordLocks() {
  if (opt_.shared && !opt_.readOnly && !flocked_)
    for (uint32_t r : recLocks_) unlock(file_, lockpos::record(r), 1);
  recLocks_.clear();
}

bool Table::appendBlank() {
  guardMove("append to");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  flushRecord();
  found_ = false;
  bool locking = opt_.shared;
  if (locking && !tryLock(file_, lockpos::kAppend, 1, LockType::Write)) return false;
  struct Release {
    Table& t;
    bool on;
    ~Release() {
      if (on) {
        try {
          unlock(t.file_, lockpos::kAppend, 1);
        } catch (...) {}
      }
    }
  } release{*this, locking};
  if (locking) refreshCount();
  uint32_t n = count_ + 1;
  if (locking && !flocked_) {
    if (!tryLock(file_, lockpos::record(n), 1, LockType::Write)) return false;
    releaseRecordLocks();
    recLocks_.push_back(n);
  } else if (locking) {
    recLocks_.push_back(n);
  }
  if (locking && !flocked_ && opt_.holdAppends) {
    blankBuffer();
    recno_ = n;
    bof_ = eof_ = false;
    forgetPositions();
    putLE32(header_ + kCountAt, n);
    count_ = n;
    release.on = false;
    appendHeld_ = true;
    // A child forked meanwhile shares our locks: it must not write or release them.
    static const bool forgetInChild = pthread_atfork(nullptr, nullptr, [] { heldAppend_ = nullptr; }) == 0;
    (void)forgetInChild;
    heldAppend_ = this;
    dirty_ = true;
    appended_ = true;
    return true;
  }
  // The record, then the count (a failed write leaves the table as it was); an exclusive table
  // writes both behind, in that order. The entries go in when the record is written back:
  // until then the record is above every index's coverage, and a process killed meanwhile
  // leaves it for the next coverage check to add. A rebuild meanwhile indexes the record as it
  // is on disk, blank: the write-back then takes the blank record's key out (blankKey).
  blankBuffer();
  recno_ = n;
  bof_ = eof_ = false;
  forgetPositions();
  try {
    uint32_t saved = count_;
    if (writesBehind()) {
      writeRecord(n, blank_.data());
      putLE32(header_ + kCountAt, n);
      countBehind_ = true;
    } else {
      file_.writeAt(blank_.data(), blank_.size(), recordOffset(n));
      if (cacheTrusted()) cache_->store(n, blank_.data(), false);
      if (walkCache_) walkCache_->store(n, blank_.data(), false);
      putLE32(header_ + kCountAt, n);
      try {
        writeHeaderDate(true);
      } catch (...) {
        putLE32(header_ + kCountAt, saved);
        throw;
      }
    }
    count_ = n;
  } catch (...) {
    if (count_ < n) setEof();
    throw;
  }
  dirty_ = true;  // the keys go in when the record is written back
  appended_ = true;
  return true;
}

void Table::settleAppend(const char* data) {
  if (!appendHeld_) return;
  if (heldAppend_ == this) heldAppend_ = nullptr;
  appendHeld_ = false;
  const uint32_t n = count_;
  try {
    appendOut_.assign(data, data + recLen_);
    appendOut_.push_back(kEofMark);
    file_.writeAt(appendOut_.data(), appendOut_.size(), recordOffset(n));
    if (cacheTrusted()) cache_->store(n, data, false);
    if (walkCache_) walkCache_->store(n, data, false);
    writeHeaderDate(true);
  } catch (...) {
    // As an append whose write failed: the count and the position go back.
    count_ = n - 1;
    putLE32(header_ + kCountAt, count_);
    try {
      unlock(file_, lockpos::kAppend, 1);
    } catch (...) {}
    setEof();
    throw;
  }
  if (keepAppendLock_) {
    appendLocked_ = true;
  } else {
    unlock(file_, lockpos::kAppend, 1);
  }
}

void settleAppends() noexcept {
  if (!Table::heldAppend_) return;
  try {
    Table::heldAppend_->settleAppend();
  } catch (...) {}
}

void Table::pack() {
  guardMove("pack");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  if (opt_.shared) throw Error(ErrorCode::Shared, file_.path(), "pack needs exclusive use");
  flushRecord();
  writeBehind();
  cache_->clear();
  const size_t per = std::max<size_t>(1, (1 << 20) / recLen_);
  std::vector<char> in(per * recLen_), out;
  out.reserve(per * recLen_);
  uint32_t w = 1;
  for (uint32_t r = 1; r <= count_;) {
    uint32_t cnt = static_cast<uint32_t>(std::min<uint64_t>(per, count_ - r + 1));
    file_.readExact(in.data(), static_cast<size_t>(cnt) * recLen_, recordOffset(r), "a record");
    out.clear();
    uint32_t firstOut = w;
    for (uint32_t i = 0; i < cnt; ++i) {
      const char* rec = in.data() + static_cast<size_t>(i) * recLen_;
      if (rec[0] == '*') continue;
      out.insert(out.end(), rec, rec + recLen_);
      ++w;
    }
    // Moving records down only overwrites deleted records or ones already copied.
    if (!out.empty() && (firstOut != r || out.size() != static_cast<size_t>(cnt) * recLen_))
      file_.writeAt(out.data(), out.size(), recordOffset(firstOut));
    r += cnt;
  }
  count_ = w - 1;
  putLE32(header_ + kCountAt, count_);
  writeHeaderDate(true);
  char eofMark = kEofMark;
  file_.writeAt(&eofMark, 1, recordOffset(count_ + 1));
  file_.truncate(recordOffset(count_ + 1) + 1);
  checkedSize_ = file_.size();
  reindex();
}

void Table::zap() {
  guardMove("zap");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  if (opt_.shared) throw Error(ErrorCode::Shared, file_.path(), "zap needs exclusive use");
  dirty_ = false;
  appended_ = false;
  cache_->clear();
  countBehind_ = false;
  count_ = 0;
  putLE32(header_ + kCountAt, 0);
  writeHeaderDate(true);
  char eofMark = kEofMark;
  file_.truncate(hdrLen_);
  file_.writeAt(&eofMark, 1, hdrLen_);
  checkedSize_ = file_.size();
  if (memo_) memo_->zap();
  reindex();
}

// --- locks ------------------------------------------------------------------------------------

bool Table::recordLocked(uint32_t n) const {
  return std::find(recLocks_.begin(), recLocks_.end(), n) != recLocks_.end();
}

bool Table::lockRecord(uint32_t n) {
  guardMove("lock");
  if (n == 0) n = recno_;
  if (n != recno_) settleAppend();  // the lock may be waited for
  if (!opt_.shared || opt_.readOnly) return true;
  if (!recordLocked(n)) {
    // Inside our own table lock the OS lock is already there; unlocking it later would
    // punch a hole in the table lock.
    if (!flocked_ && !tryLock(file_, lockpos::record(n), 1, LockType::Write)) return false;
    recLocks_.push_back(n);
  }
  if (n == recno_ && !dirty_) {
    // A shared table never gets shorter (pack and zap need exclusive use).
    if (n > count_) refreshCount();
    if (n <= count_) {
      // Read when a field is next used: a lock given back unused costs no read.
      appended_ = false;
      unread_ = true;
    }
  }
  return true;
}

bool Table::lockTable() {
  guardMove("lock");
  settleAppend();
  if (!opt_.shared || opt_.readOnly) {
    flocked_ = true;
    return true;
  }
  if (!flocked_) {
    if (!tryLock(file_, lockpos::kTableStart, lockpos::kTableLength, LockType::Write)) return false;
    cache_->clear();  // nothing should be there: blocks are held only under the lock
    flocked_ = true;
    // Record locks already held are part of the table lock now.
    recLocks_.clear();
  }
  refreshCount();
  if (!dirty_ && recno_ <= count_) {
    appended_ = false;
    unread_ = true;
  }
  return true;
}

void Table::unlockRecord(uint32_t n) {
  guardMove("unlock");
  if (n == recno_) flushRecord();
  auto it = std::find(recLocks_.begin(), recLocks_.end(), n);
  if (it == recLocks_.end()) return;
  recLocks_.erase(it);
  if (opt_.shared && !opt_.readOnly && !flocked_) unlock(file_, lockpos::record(n), 1);
}

void Table::unlockAll() {
  guardMove("unlock");
  // A held append written back here keeps its lock until the record's goes: the append lock,
  // every record's and the table's lie in one range, which one call gives back.
  keepAppendLock_ = true;
  try {
    flushRecord();
  } catch (...) {
    keepAppendLock_ = false;
    if (appendLocked_) {
      appendLocked_ = false;
      try {
        unlock(file_, lockpos::kAppend, 1);
      } catch (...) {}
    }
    throw;
  }
  keepAppendLock_ = false;
  if (opt_.shared && !opt_.readOnly) {
    // Others may change the records once the lock is given back.
    if (flocked_) cache_->clear();
    if (!appendHeld_ && (appendLocked_ || flocked_ || recLocks_.size() > 1)) {
      appendLocked_ = false;
      unlock(file_, lockpos::kAppend, lockpos::kTableStart + lockpos::kTableLength - lockpos::kAppend);
    } else {
      if (flocked_) unlock(file_, lockpos::kTableStart, lockpos::kTableLength);
      for (uint32_t r : recLocks_) unlock(file_, lockpos::record(r), 1);
    }
  }
  flocked_ = false;
  recLocks_.clear();
}

// --- index management -------------------------------------------------------------------------

Index& Table::index(size_t order) {
  if (order == 0 || order > orders_.size())
    throw Error(ErrorCode::Argument, file_.path(), "no index number " + std::to_string(order));
  return *orders_[order - 1].ix;
}

void Table::setOrder(size_t order) {
  guardMove("change the order of");
  if (order > orders_.size())
    throw Error(ErrorCode::Argument, file_.path(), "no index number " + std::to_string(order));
  flushRecord();
  order_ = order;
  forgetPositions();
}

size_t Table::openIndex(const std::string& path, KeyFunction key, RecordCondition forCond) {
  if (!key) throw Error(ErrorCode::Argument, path, "index without a key function");
  return openIndex(path, [&](const IndexInfo&) { return OrderFunctions{std::move(key), std::move(forCond)}; });
}

size_t Table::openIndex(const std::string& path, const OrderMaker& make) {
  guardMove("attach an index to");
  if (orders_.size() >= kMaxIndexes)
    throw Error(ErrorCode::Argument, path, "too many indexes open for " + file_.path());
  flushRecord();
  Order o;
  o.ix = std::make_unique<Index>(path, opt_.readOnly, opt_.shared);
  o.ix->setBeforeWrite([this] { writeBehind(); });
  OrderFunctions f = make(o.ix->info());
  if (!f.key) throw Error(ErrorCode::Argument, path, "index without a key function");
  o.key = std::move(f.key);
  o.forCond = std::move(f.forCond);
  installRepair(o);
  orders_.push_back(std::move(o));
  if (orders_.size() == 1) order_ = 1;
  try {
    orders_.back().ix->repairIfInterrupted();
    checkCoverage(orders_.back());
  } catch (...) {
    orders_.pop_back();
    if (orders_.empty()) order_ = 0;
    throw;
  }
  return orders_.size();
}

// Opening: records appended by a process that died before writing them back go into the index.
void Table::checkCoverage(Order& o) {
  if (opt_.readOnly || !o.ix->coverageKnown() || o.ix->covered() == count_) return;
  Index::WriteScope scope(*o.ix);
  if (opt_.shared) refreshCount();
  if (o.ix->coverageKnown() && o.ix->covered() > count_)
    o.ix->setCovered(count_);  // the table was made shorter elsewhere
  else
    coverAppends(o, 0);
}

void Table::installRepair(Order& o) {
  const Index* ix = o.ix.get();
  o.ix->setRepair([this, ix] { repairOrder(ix); });
}

// Rebuilds one order from the records (its update lock held by the index), keeping the
// position and any pending change of the current record.
void Table::repairOrder(const Index* ix) {
  size_t i = 0;
  while (i < orders_.size() && orders_[i].ix.get() != ix) ++i;
  if (i == orders_.size()) return;
  std::vector<char> buf = buf_;
  uint32_t recno = recno_;
  bool dirty = dirty_, appended = appended_, unread = unread_, bof = bof_, eof = eof_, found = found_;
  bool posKnown = orders_[i].posKnown;
  buildOrders({i});
  buf_ = std::move(buf);
  recno_ = recno;
  dirty_ = dirty;
  appended_ = appended;
  unread_ = unread;
  bof_ = bof;
  eof_ = eof;
  found_ = found;
  orders_[i].posKnown = posKnown;
  if (repairNotice_) repairNotice_(ix->path());
}

size_t Table::createIndex(const std::string& path, IndexInfo info, KeyFunction key, RecordCondition forCond) {
  guardMove("create an index for");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  if (orders_.size() >= kMaxIndexes)
    throw Error(ErrorCode::Argument, path, "too many indexes open for " + file_.path());
  if (!key) throw Error(ErrorCode::Argument, path, "index without a key function");
  flushRecord();
  Index::create(path, info);
  Order o;
  o.ix = std::make_unique<Index>(path, false, opt_.shared);
  o.ix->setBeforeWrite([this] { writeBehind(); });
  o.key = std::move(key);
  o.forCond = std::move(forCond);
  installRepair(o);
  orders_.push_back(std::move(o));
  size_t n = orders_.size();
  try {
    buildOrders({n - 1});
  } catch (...) {
    orders_.pop_back();
    throw;
  }
  order_ = n;
  goTop();
  return n;
}

void Table::closeIndexes() {
  guardMove("detach the indexes of");
  flushRecord();
  for (auto& o : orders_) o.ix->flush();
  orders_.clear();
  order_ = 0;
}

void Table::reindex() {
  guardMove("reindex");
  if (opt_.readOnly) throw Error(ErrorCode::ReadOnly, file_.path(), "table is open read-only");
  flushRecord();
  std::vector<size_t> all;
  for (size_t i = 0; i < orders_.size(); ++i) all.push_back(i);
  if (!all.empty()) buildOrders(all);
  goTop();
}

// For each order, a pass over the records collecting its keys, then a sorted build. One order
// at a time, so that the key lists of all of them are never held at once; the table's block of
// build memory, sized for the widest key, serves every build (fresh pages are dear).
void Table::buildOrders(const std::vector<size_t>& which) {
  settleAppend();
  writeBehind();  // the records are read from the file
  if (opt_.shared) refreshCount();
  const size_t n = count_;
  size_t widest = 0;
  bool anyCondition = false;
  for (size_t w : which) {
    widest = std::max<size_t>(widest, orders_[w].ix->keySize());
    anyCondition = anyCondition || bool(orders_[w].forCond);
  }
  // Two words a record for the sort, then the key list, in one block that is not cleared (every
  // byte is written before it is read). Programs create their indexes one call after another,
  // so the block stays with the table for the next build, sized for keys of 32 bytes at least
  // (pages never written cost nothing): freed in between, it would be cut up by the small
  // blocks allocated next and the next build would fault in fresh pages. It goes back to the
  // heap when the table closes, where the caches reuse its pages, or after the build when it is
  // larger than a quarter of the cache budget: tables stay open all day, a process a user.
  const size_t words = 2 * n + (n * std::max<size_t>(widest, 32) + 7) / 8 + 1;
  if (buildRoomWords_ < words) {
    buildRoom_.reset();
    buildRoom_.reset(new uint64_t[words]);
    buildRoomWords_ = words;
  }
  std::span<uint64_t> scratch(buildRoom_.get(), 2 * n);
  char* keys = reinterpret_cast<char*>(buildRoom_.get() + 2 * n);
  std::vector<uint32_t> recnos;
  if (anyCondition) recnos.reserve(n);
  // A table just filled holds every record in its blocks: read from there. Otherwise in large
  // reads, not through the blocks, which would take fresh memory for the whole table.
  const bool held = cacheTrusted() && cache_->cachedBytes() >= n * recLen_;
  const size_t per = std::max<size_t>(1, (256 << 10) / recLen_);
  std::vector<char> chunk(held ? 0 : std::min<size_t>(per, std::max<size_t>(n, 1)) * recLen_);
  std::string key;
  bool in;
  unread_ = false;
  for (size_t w : which) {
    Order& o = orders_[w];
    const size_t ks = o.ix->keySize();
    recnos.clear();
    char* next = keys;
    auto collect = [&] {
      evalKey(o, key, in);
      if (!in) return;
      std::memcpy(next, key.data(), ks);
      next += ks;
      if (o.forCond) recnos.push_back(recno_);
    };
    if (held) {
      for (recno_ = 1; recno_ <= count_; ++recno_) {
        cache_->read(recno_, count_, buf_.data());
        collect();
      }
    } else {
      for (uint32_t r = 1; r <= count_;) {
        uint32_t cnt = static_cast<uint32_t>(std::min<uint64_t>(per, count_ - r + 1));
        file_.readExact(chunk.data(), static_cast<size_t>(cnt) * recLen_, recordOffset(r), "a record");
        for (uint32_t i = 0; i < cnt; ++i) {
          std::memcpy(buf_.data(), chunk.data() + static_cast<size_t>(i) * recLen_, recLen_);
          recno_ = r + i;
          collect();
        }
        r += cnt;
      }
    }
    o.ix->build({keys, static_cast<size_t>(next - keys)}, recnos, scratch, count_);
    o.posKnown = false;
    o.cur.depth = 0;
  }
  if (buildRoomWords_ * sizeof(uint64_t) > cacheLimit() / 4) {
    buildRoom_.reset();
    buildRoomWords_ = 0;
  }
  dirty_ = false;
  appended_ = false;
}

std::string Table::currentKey(size_t order) {
  if (order == 0) order = order_;
  if (order == 0) return {};
  index(order);
  std::string k;
  bool in;
  evalKey(orders_[order - 1], k, in);
  return k;
}

IndexCheck Table::checkIndex(size_t order) {
  IndexCheck res;
  Order& o = orders_.at((index(order), order - 1));
  flushRecord();
  uint32_t savedRec = recno_;
  bool savedBof = bof_, savedEof = eof_, savedFound = found_;
  const size_t ks = o.ix->keySize();
  std::vector<char> keys;
  std::vector<uint32_t> recs;
  auto fail = [&](const std::string& why) {
    res.ok = false;
    res.problem = o.ix->path() + ": " + why;
  };
  try {
    {
      Index::ReadScope scope(*o.ix);
      o.ix->walk([&](std::string_view k, uint32_t r) {
        keys.insert(keys.end(), k.begin(), k.end());
        recs.push_back(r);
        return true;
      });
    }
    res.entries = recs.size();
    uint32_t total = lastRec();
    std::vector<bool> seen(static_cast<size_t>(total) + 1, false);
    std::string key;
    bool in;
    for (size_t i = 0; i < recs.size() && res.ok; ++i) {
      uint32_t r = recs[i];
      if (r == 0 || r > total) {
        fail("entry for record " + std::to_string(r) + " which does not exist");
        break;
      }
      if (seen[r]) {
        fail("record " + std::to_string(r) + " appears twice");
        break;
      }
      seen[r] = true;
      loadRecord(r);
      evalKey(o, key, in);
      if (!in)
        fail("record " + std::to_string(r) + " does not satisfy the index condition");
      else if (std::memcmp(key.data(), keys.data() + i * ks, ks) != 0)
        fail("key of record " + std::to_string(r) + " does not match its record");
    }
    if (res.ok && o.ix->info().unique) {
      // A unique index holds each key once; which record carries it depends on the history
      // of updates, so records whose key is there through another record are fine.
      for (size_t i = 1; i < recs.size() && res.ok; ++i)
        if (std::memcmp(keys.data() + (i - 1) * ks, keys.data() + i * ks, ks) == 0)
          fail("key of record " + std::to_string(recs[i]) + " appears twice in a unique index");
    } else if (res.ok) {
      // Every record that belongs in the index must be there.
      for (uint32_t r = 1; r <= total && res.ok; ++r) {
        if (seen[r]) continue;
        loadRecord(r);
        evalKey(o, key, in);
        // Above the coverage, another process may be appending it still.
        if (in && o.ix->coverageKnown() && r > o.ix->covered() && opt_.shared &&
            lockedElsewhere(file_, lockpos::record(r), 1, LockType::Write))
          continue;
        if (in) fail("record " + std::to_string(r) + " is missing");
      }
    }
  } catch (const Error& e) {
    res.ok = false;
    res.problem = e.what();
  }
  if (savedRec >= 1 && savedRec <= count_)
    loadRecord(savedRec);
  else
    setEof();
  bof_ = savedBof;
  eof_ = savedEof;
  found_ = savedFound;
  forgetPositions();
  return res;
}

}  // namespace dbf
