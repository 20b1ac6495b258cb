#include "frame/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "dbf/error.h"
#include "dbf/write_barrier.h"
#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/file_errors.h"
#include "frame/files.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "xbase/dates.h"
#include "xbase/fsutil.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "frame/options.h"
#include "frame/window.h"

namespace frame {

namespace crashpoint {
namespace {
long armedAt = 0;
long count = 0;
}  // namespace
void arm(long step) {
  armedAt = step;
  count = 0;
}
long passed() { return count; }
void pass() {
  ++count;
  if (armedAt > 0 && count >= armedAt) ::kill(::getpid(), SIGKILL);
}
}  // namespace crashpoint

namespace {

struct JournalState {
  std::string name;  // running transaction, "" outside one
  std::string file;  // its journal file
  uint64_t offset = 0;
  std::vector<std::string> critical;
  std::vector<std::string> touched;  // the aliases journaled: their tables reach the disk at the end
  std::set<std::pair<std::string, int64_t>> imaged;  // the records whose before-image it holds
  int lockArea = 0;  // work area of the lock table while it is held
};

JournalState& jstate(Runtime& rt) { return rt.state<JournalState>(); }
void forgetPending(const std::string& file);

bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// The journal directory's slot, 0 when the catalogue has none.
int journalSlot(Runtime& rt) {
  Value v = rt.getVarOr("FIL_JRN");
  if (!v.isNumber()) return 0;
  int n = (int)v.asInt();
  return n >= 1 && n <= catalogueSize(rt) ? n : 0;
}

[[noreturn]] void noJournalDir(Runtime& rt) { zEnd(rt, 2, "Fisierul jurnal nu este definit in catalogul fisierelor"); }

std::string jrnDir(Runtime& rt) { return slot(rt, journalSlot(rt)).path; }

int64_t criticalNumber(Runtime& rt) {
  Value v = rt.getVarOr("Z_JURCRRECNB");
  return v.isNumber() ? v.asInt() : kJurCrRecNb;
}

// Always the 8 characters other stations read, whatever the century setting:
// a 10-character date would shift the time into the chain.
std::string ddmmyy(int64_t julian) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(julian, y, m, d);
  char b[16];
  std::snprintf(b, sizeof b, "%02d/%02d/%02d", d % 100, m % 100, ((y % 100) + 100) % 100);
  return b;
}

std::string header(Runtime& rt) {
  int64_t day;
  double secs;
  xb::dayAndTime(rt.clock(), day, secs);
  Value code = rt.getVarOr("Z_APPLCODE");
  std::string h = padded(statId(), kJurStationWidth);
  h += padded(code.isString() ? code.asString() : "", 1);
  h += ddmmyy(day);
  h += xb::timeOfDay(secs);  // "hh:mm:ss": the chain's end group begins over the seconds
  h.resize(kJurNewFileSize, kJurChainEnd);
  return h;
}

// The lock table is created on first use. It is written under a private name
// and linked into place, so that no process ever opens a half-written table
// and an existing one (maybe held by another process) is never replaced.
void ensureLockTable(Runtime& rt, const std::string& path) {
  if (exists(xb::resolvePath(path))) return;
  std::string tmp = path + "." + std::to_string(::getpid()) + ".new";
  try {
    dbf::Table::create(tmp, {dbf::charField("JRN", 1)});
  } catch (const dbf::Error& e) {
    ::unlink(tmp.c_str());
    // A directory nobody may write in is told as such, not as the lock table missing.
    const int os = e.osError();
    if (os == EACCES || os == EROFS || os == EPERM)
      zEnd(rt, 1, "Director numai pentru citire: " + fileErrorText(e) + " !");
    if (os == ENOSPC || os == EDQUOT) endOnFullDisk(rt, fileErrorText(e));
    return;  // the open that follows reports the problem
  }
  if (::link(tmp.c_str(), path.c_str()) != 0 && errno != EEXIST) setFileError(rt, errno);
  ::unlink(tmp.c_str());
}

bool openLockTable(Runtime& rt, const std::string& name) {
  JournalState& js = jstate(rt);
  std::string path = lockTableFile(rt, name);
  ensureLockTable(rt, path);
  auto& w = xdb::workAreas(rt);
  int keep = w.currentArea();
  int area = w.freeArea(kFirstFreeArea);
  w.selectArea(area);
  bool ok = false;
  try {
    ok = netUse(rt, path, "EW", Value(), name, "jrn");
  } catch (...) {
    w.selectArea(keep);
    throw;
  }
  w.selectArea(keep);
  js.lockArea = ok ? area : 0;
  return ok;
}

void closeLockTable(Runtime& rt) {
  JournalState& js = jstate(rt);
  if (js.lockArea) {
    auto& w = xdb::workAreas(rt);
    int keep = w.currentArea();
    w.close(js.lockArea);
    w.selectArea(keep);
  }
  js.lockArea = 0;
}

void endState(Runtime& rt) {
  JournalState& js = jstate(rt);
  js.name.clear();
  js.file.clear();
  js.offset = 0;
  js.critical.clear();
  js.touched.clear();
  js.imaged.clear();
  forgetPending(js.file);
}

void commitAll(Runtime& rt) {
  for (auto& [n, a] : xdb::workAreas(rt).areas()) a->table->commit();
}

// The tables of these aliases, written and forced to the disk: the journal that covers them may
// go only once what it protects cannot be lost by a power cut. The others are committed.
void commitDurably(Runtime& rt, const std::vector<std::string>& aliases) {
  auto& w = xdb::workAreas(rt);
  for (auto& [n, a] : w.areas()) {
    bool named = false;
    for (const std::string& x : aliases) named = named || (a->table && w.areaOfAlias(x) == n);
    a->table->commit(named);
  }
}

// The journals of this process written since their last sync. Write-ahead without a sync a
// record: what a journal holds reaches the disk before the next write of any table (the
// table layer's barrier), so one sync covers every record journaled since the last table
// write, and a record journaled without a table write after it costs none.
struct Pending {
  std::string file;
  bool directory;  // a new journal: its name too
};
std::vector<Pending> pendingJournals;

int syncFile(const std::string& path, bool directory) {
  int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_WRONLY) | O_CLOEXEC);
  // A journal gone (its transaction ended or rolled back elsewhere) covers nothing any more; a
  // directory that cannot be opened has no sync to ask.
  if (fd < 0) return directory || errno == ENOENT ? 0 : errno;
  int rc;
  do rc = directory ? ::fsync(fd) : ::fdatasync(fd);
  while (rc != 0 && errno == EINTR);
  const int err = rc != 0 ? errno : 0;
  ::close(fd);
  return err;
}

std::string directoryOf(const std::string& file) {
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? "." : file.substr(0, slash + 1);
}

void syncPendingJournals() {
  while (!pendingJournals.empty()) {
    const Pending& p = pendingJournals.back();
    if (int e = syncFile(p.file, false)) throw dbf::Error(dbf::ErrorCode::Write, p.file, "fdatasync failed", e);
    if (p.directory) syncFile(directoryOf(p.file), true);
    pendingJournals.pop_back();
  }
}

void markPending(const std::string& file, bool directory) {
  for (Pending& p : pendingJournals)
    if (p.file == file) {
      p.directory = p.directory || directory;
      return dbf::setWriteBarrier(syncPendingJournals);
    }
  pendingJournals.push_back({file, directory});
  dbf::setWriteBarrier(syncPendingJournals);
}

// A journal about to go: nothing of it needs the disk.
void forgetPending(const std::string& file) {
  std::erase_if(pendingJournals, [&](const Pending& p) { return p.file == file; });
  if (pendingJournals.empty()) dbf::setWriteBarrier(nullptr);
}

// A record's before-image carries a check of its descriptor and image at its end
// (kJurImageCheck): a record a power cut or a kill left torn is told from a whole one.

std::string checkOf(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  char b[16];
  std::snprintf(b, sizeof b, "%08X", h);
  return b;
}

// The width of a before-image of t without its check.
size_t imageWidth(const dbf::Table& t) {
  size_t n = 1;
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    const dbf::FieldDesc& d = t.field(f);
    n += d.type == dbf::FieldType::Date      ? 8
         : d.type == dbf::FieldType::Logical ? 1
         : d.type == dbf::FieldType::Memo    ? 10
                                             : d.length;
  }
  return n;
}

struct FileDesc {
  int fd = -1;
  ~FileDesc() {
    if (fd >= 0) ::close(fd);
  }
};

void criticalWarning(Runtime& rt, const std::vector<std::string>& aliases) {
  std::vector<std::string> lines = {"", "Fisiere implicate in jurnalizare,",
                                    "care au depasit numarul critic de articole:"};
  for (const std::string& a : aliases) {
    std::string line = "-" + a;
    if (int n = slotOf(rt, a); n >= 1 && n <= catalogueSize(rt)) line += " -" + slot(rt, n).userName;
    lines.push_back(line);
  }
  lines.push_back("");
  lines.push_back("Luati legatura cu administratorul de sistem !");
  if (batchMode(rt)) {
    for (auto& l : lines)
      if (!l.empty()) collectBatch(rt, "*   " + l);
    return;
  }
  if (consoleInstalled(rt)) {
    Value text = Value::newArray();
    for (auto& l : lines) text.arrayPtr()->items.push_back(Value::string(l));
    Value buttons = Value::newArray();
    buttons.arrayPtr()->items.push_back(Value::string(" Continuare "));
    Value items = Value::newArray();
    items.arrayPtr()->items = {text, buttons};
    Value sel = Value::newArray();
    sel.arrayPtr()->items.push_back(Value::integer(1));
    popupWindow(rt, newOptions(rt, Value::string("W"), Value(), Value(), Value::string("Atentie !"),
                               Value::string("WARNING"), items, sel));
    return;
  }
  // Until option windows exist the warning stands on the bottom line until a key.
  std::string text = "Atentie ! ";
  for (size_t i = 1; i < lines.size(); ++i)
    if (!lines[i].empty()) text += (text.size() > 10 ? " " : "") + lines[i];
  FrameUi& u = ui(rt);
  u.showBottom(text);
  u.waitOrKey(10);
  u.restoreBottom();
}

struct ChainRecord {
  uint64_t offset;
  size_t length;
  std::string alias;
  int64_t recno;
  char op;
};

bool parseDescriptor(const std::string& d, ChainRecord& r) {
  char* end = nullptr;
  std::string len = xb::trimmed(d.substr(kJurLengthAt, kJurLengthWidth));
  std::string rec = xb::trimmed(d.substr(kJurRecnoAt, kJurRecnoWidth));
  if (len.empty() || rec.empty()) return false;
  long l = std::strtol(len.c_str(), &end, 10);
  if (*end || l < 0) return false;
  long long n = std::strtoll(rec.c_str(), &end, 10);
  if (*end) return false;
  r.length = size_t(l);
  r.alias = xb::trimmed(d.substr(kJurAliasAt, kJurAliasWidth));
  r.recno = n;
  r.op = d[kJurOpAt];
  return true;
}

// A record whose image is as long as its table's with the check: written whole in one write.
// One as long as the image alone comes from an older station, which wrote the fill, the image,
// then the descriptor: the chain holds it only once whole, and it is taken as it stands. An
// older station rolling back a checked record reads the fields and leaves the check over.
bool checkedRecord(Runtime& rt, const ChainRecord& r) {
  xdb::Area* a = frame::areaOf(rt, r.alias);
  return a && a->table && r.length == imageWidth(*a->table) + kJurImageCheck;
}

// The record is all in the file and its image passes its check.
bool wholeRecord(int fd, const std::string& desc, const ChainRecord& r, uint64_t size) {
  if (r.offset + kJurDescriptor + r.length > size) return false;
  if (r.length == 0) return true;
  std::string img(r.length, '\0');
  if (::pread(fd, img.data(), img.size(), off_t(r.offset + kJurDescriptor)) != ssize_t(img.size())) return false;
  const size_t body = r.length - kJurImageCheck;
  return checkOf(desc + img.substr(0, body)) == img.substr(body);
}

}  // namespace

std::string journalFile(Runtime& rt, const std::string& name) {
  return jrnDir(rt) + xb::trimmed(name) + ".JUR";
}

std::string lockTableFile(Runtime& rt, const std::string& name) {
  return jrnDir(rt) + xb::trimmed(name) + ".DBF";
}

bool inTransaction(Runtime& rt) { return !jstate(rt).name.empty(); }
std::string currentTransaction(Runtime& rt) { return jstate(rt).name; }
uint64_t journalWriteOffset(Runtime& rt) { return jstate(rt).offset; }
std::vector<std::string> criticalAliases(Runtime& rt) { return jstate(rt).critical; }

std::string xFRead(Runtime& rt, int fd, size_t n, const std::string& what) {
  std::string buf(n, '\0');
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, buf.data() + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += size_t(r);
  }
  if (got != n) zEnd(rt, 2, "Fisier " + (what.empty() ? std::string("jurnal") : what) + " distrus");
  return buf;
}

void xFWrite(Runtime& rt, const std::string& file, uint64_t offset, const std::string& data) {
  // A record the journal names must be in its table first: a held append is written now.
  dbf::settleAppends();
  FileDesc f;
  f.fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  setFileError(rt, f.fd < 0 ? errno : 0);
  checkFileError(rt, file);
  size_t done = 0;
  int err = dbf::growthFault(f.fd, offset, data.size());
  while (err == 0 && done < data.size()) {
    ssize_t w = ::pwrite(f.fd, data.data() + done, data.size() - done, off_t(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err = w < 0 ? errno : EIO;
      break;
    }
    done += size_t(w);
  }
  setFileError(rt, err);
  checkFileError(rt, file);
  int rc = ::close(f.fd);
  f.fd = -1;
  setFileError(rt, rc != 0 ? errno : 0);
  checkFileError(rt, file);
}

std::string beforeImage(const dbf::Table& t) {
  std::string img;
  img.reserve(t.recordLength());
  img += t.deleted() ? '*' : ' ';
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    const dbf::FieldDesc& d = t.field(f);
    switch (d.type) {
      case dbf::FieldType::Date:
        img += padded(std::string(t.raw(f)), 8);
        break;
      case dbf::FieldType::Logical:
        img += t.getLogical(f) ? 'T' : 'F';
        break;
      case dbf::FieldType::Numeric:
        img += xb::formatNumber(t.getNumber(f), d.length, d.decimals);
        break;
      case dbf::FieldType::Memo:
        img.append(10, ' ');
        break;
      case dbf::FieldType::Character:
        img += t.raw(f);
        break;
    }
  }
  return img;
}

void restoreOldFields(dbf::Table& t, const std::string& img) {
  if (img.empty()) return;
  if (img[0] == '*') {
    if (!t.deleted()) t.deleteRecord();
  } else if (t.deleted()) {
    t.recall();
  }
  size_t at = 1;
  for (size_t f = 0; f < t.fieldCount(); ++f) {
    const dbf::FieldDesc& d = t.field(f);
    size_t width = d.type == dbf::FieldType::Date      ? 8
                   : d.type == dbf::FieldType::Logical ? 1
                   : d.type == dbf::FieldType::Memo    ? 10
                                                       : d.length;
    if (at + width > img.size()) break;  // an image of another structure: restore what fits
    std::string s = img.substr(at, width);
    at += width;
    switch (d.type) {
      case dbf::FieldType::Date:
        t.putRaw(f, s);
        break;
      case dbf::FieldType::Logical:
        t.putLogical(f, s[0] == 'T');
        break;
      case dbf::FieldType::Numeric:
        t.putNumber(f, std::strtod(xb::trimmed(s).c_str(), nullptr));
        break;
      case dbf::FieldType::Memo:
        break;  // memos are not journaled
      case dbf::FieldType::Character:
        t.putRaw(f, s);
        break;
    }
  }
}

Value begTransaction(Runtime& rt, const std::string& nameIn) {
  if (!journalSlot(rt)) noJournalDir(rt);
  JournalState& js = jstate(rt);
  std::string name(xb::alltrim(nameIn));
  if (!js.name.empty()) zEnd(rt, 2, "Tranzactia " + js.name + " este deja inceputa !");
  if (!openLockTable(rt, name)) return Value();
  std::string file = xb::resolvePath(journalFile(rt, name));
  if (exists(file)) {
    closeLockTable(rt);
    return Value::logical(false);
  }
  crashpoint::pass();
  // One write for the whole header: a file shorter than it can only come
  // from a process that died right here, before any record.
  {
    FileDesc f;
    f.fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    setFileError(rt, f.fd < 0 ? errno : 0);
    checkFileError(rt, file);
    std::string h = header(rt);
    int fault = dbf::growthFault(f.fd, 0, h.size());
    ssize_t w = fault ? -1 : ::write(f.fd, h.data(), h.size());
    setFileError(rt, w == ssize_t(h.size()) ? 0 : (fault ? fault : w < 0 ? errno : EIO));
    checkFileError(rt, file);
    // Whole on the disk, its name too, before any table write it is to cover.
    markPending(file, true);
    int rc = ::close(f.fd);
    f.fd = -1;
    setFileError(rt, rc != 0 ? errno : 0);
    checkFileError(rt, file);
  }
  crashpoint::pass();
  js.name = name;
  js.file = file;
  js.offset = kJurChainStart;
  js.critical.clear();
  return Value::logical(true);
}

void writeTransaction(Runtime& rt, const std::string& aliasIn, int64_t recno, const std::string& opIn) {
  JournalState& js = jstate(rt);
  if (js.name.empty()) zEnd(rt, 2, "Incercare de jurnalizare in afara unei tranzactii !");
  std::string op = xb::upper(xb::alltrim(opIn));
  if (op != "E" && op != "D" && op != "A") zEnd(rt, 2, "Operatie eronata la jurnalizare articole");
  std::string alias(xb::alltrim(aliasIn));
  // The descriptor has 4 characters for the alias: a longer one would shift
  // the chain or make the rollback restore another table.
  if (alias.empty() || alias.size() > kJurAliasWidth)
    zEnd(rt, 2, "Alias eronat la jurnalizare articole (1-4 caractere): \"" + alias + "\"");
  // The rollback opens every journaled table through the catalogue.
  if (int n = slotOf(rt, alias); n < 1 || n > catalogueSize(rt))
    zEnd(rt, 2, "Fisierul " + alias + " nu este definit in catalogul fisierelor, nu poate fi jurnalizat");
  if (recno < 1) zEnd(rt, 2, "Numar de articol eronat la jurnalizare in " + alias + ": " + std::to_string(recno));
  if (recno >= kJurMaxRecNb) zEnd(rt, 1, "depasire numar maxim de articole admise in " + alias);
  // A record whose image the journal holds already: the rollback puts that one back, the first.
  if (op == "E" && js.imaged.contains({xb::upper(alias), recno})) return;

  std::string img;
  if (op == "E") {
    auto& w = xdb::workAreas(rt);
    int area = w.areaOfAlias(alias);
    if (!area) rt.fail(xb::EG_NOALIAS, 1002, alias);
    dbf::Table& t = *w.area(area)->table;
    uint32_t keep = t.recno();
    if (keep != uint32_t(recno)) {
      t.goTo(uint32_t(recno));
      img = beforeImage(t);
      t.goTo(keep);
    } else {
      img = beforeImage(t);
    }
  }
  const size_t length = img.empty() ? 0 : img.size() + kJurImageCheck;
  std::string desc =
      alignedRight(std::to_string(length), kJurLengthWidth) + padded(alias, kJurAliasWidth) +
      alignedRight(std::to_string(recno), kJurRecnoWidth) + op;
  if (!img.empty()) img += checkOf(desc + img);
  // Descriptor, checked image and the chain's new end in one write over the old end: a record
  // cut short by a kill or a power cut fails its check (or lacks its descriptor) and ends the
  // chain. Write-ahead: it reaches the disk before the next table write (the barrier), so a
  // torn record covers no change the disk holds.
  crashpoint::pass();
  xFWrite(rt, js.file, js.offset, desc + img + std::string(kJurDescriptor, kJurChainEnd));
  markPending(js.file, false);
  crashpoint::pass();
  if (op == "E") js.imaged.insert({xb::upper(alias), recno});
  bool touched = false;
  for (auto& a : js.touched) touched = touched || xb::upperEquals(a, alias);
  if (!touched) js.touched.push_back(alias);
  js.offset += kJurDescriptor + length;
  if (recno >= criticalNumber(rt)) {
    bool known = false;
    for (auto& a : js.critical) known = known || xb::upperEquals(a, alias);
    if (!known) js.critical.push_back(alias);
  }
}

bool addRecJournaled(Runtime& rt, const std::string& alias, const Value& seconds) {
  xdb::Area* a = xdb::workAreas(rt).current();
  if (!a || !inTransaction(rt)) return addRec(rt, seconds);
  dbf::Table& t = *a->table;
  const bool ahead = t.tableLocked() || !t.shared();
  if (ahead) writeTransaction(rt, alias, int64_t(t.lastRec()) + 1, "A");
  if (!addRec(rt, seconds)) return false;
  crashpoint::pass();
  if (!ahead) writeTransaction(rt, alias, int64_t(t.recno()), "A");
  return true;
}

void endTransaction(Runtime& rt) {
  JournalState& js = jstate(rt);
  if (js.name.empty()) zEnd(rt, 2, "Incercare de a termina o tranzactie neinceputa");
  commitDurably(rt, js.touched);
  crashpoint::pass();
  js.offset = 0;
  if (!safeErase(rt, js.file, Value())) zEnd(rt, 2, "Fisierul jurnal " + js.file + " nu poate fi sters !");
  crashpoint::pass();
  std::vector<std::string> critical = js.critical;
  endState(rt);
  closeLockTable(rt);
  crashpoint::pass();
  if (!critical.empty()) criticalWarning(rt, critical);
}

Value rollbackTransaction(Runtime& rt, const std::string& nameIn) {
  JournalState& js = jstate(rt);
  bool inside = !js.name.empty();
  if (!inside && !journalSlot(rt)) return Value::logical(true);  // no journal directory: nothing to roll back
  std::string name = inside ? js.name : xb::trimmed(nameIn);
  if (!inside && !openLockTable(rt, name)) return Value();
  // From here on the lock table is given back however the rollback ends.
  struct Release {
    Runtime& rt;
    ~Release() {
      endState(rt);
      try {
        closeLockTable(rt);
      } catch (...) {}
    }
  } release{rt};

  std::string file = xb::resolvePath(journalFile(rt, name));
  if (!exists(file)) return Value::logical(true);

  FrameUi& u = ui(rt);
  u.showBottom("Asteptati !");
  struct Bottom {
    FrameUi& u;
    ~Bottom() { u.restoreBottom(); }
  } bottom{u};

  auto& w = xdb::workAreas(rt);
  int keepArea = w.currentArea();
  FileDesc f;
  f.fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  setFileError(rt, f.fd < 0 ? errno : 0);
  checkFileError(rt, file);
  struct stat st {};
  ::fstat(f.fd, &st);

  OpenTables tables(rt);
  std::vector<ChainRecord> chain;
  std::vector<std::string> opened;
  bool ok = true;
  // A file shorter than its header was left by a process that died while
  // creating it: there is no record to restore.
  // Told all the same: whoever recovers looks at the station's last documents.
  if (uint64_t(st.st_size) < kJurNewFileSize)
    showError(rt, "Jurnalul " + file + " este incomplet (" + std::to_string(st.st_size) +
                      " octeti): programul s-a oprit cind il crea. Nu are articole de refacut;"
                      " verificati ultimul document al statiei.");
  if (uint64_t(st.st_size) >= kJurNewFileSize) {
    uint64_t off = kJurChainStart;
    // A record written whole in one write, its end included, may be cut short by a kill or a
    // power cut: there the chain ends (the barrier kept its table write from being made).
    bool mayBeCut = false;
    for (;;) {
      if (mayBeCut && off + kJurDescriptor > uint64_t(st.st_size)) break;
      ::lseek(f.fd, off_t(off), SEEK_SET);
      std::string d = xFRead(rt, f.fd, kJurDescriptor);
      if (d.find(kJurChainEnd) != std::string::npos) break;
      ChainRecord r{};
      if (!parseDescriptor(d, r)) zEnd(rt, 2, "Fisier jurnal distrus");
      r.offset = off;
      bool met = false;
      for (auto& a : opened) met = met || xb::upperEquals(a, r.alias);
      if (!met) {
        opened.push_back(r.alias);
        if (!tables.use(r.alias) || !filLock(rt, Value())) {
          ok = false;
          break;
        }
      }
      mayBeCut = r.length == 0 || checkedRecord(rt, r);
      if (mayBeCut && !wholeRecord(f.fd, d, r, uint64_t(st.st_size))) break;
      chain.push_back(r);
      off += kJurDescriptor + r.length;
    }
  }
  if (ok) {
    for (size_t i = chain.size(); i-- > 0;) {
      const ChainRecord& r = chain[i];
      ::lseek(f.fd, off_t(r.offset), SEEK_SET);
      std::string data = xFRead(rt, f.fd, kJurDescriptor + r.length);
      int area = slotOf(rt, r.alias);
      w.selectArea(area);
      xdb::Area* a = w.area(area);
      if (!a) continue;
      dbf::Table& t = *a->table;
      // A record beyond the end: the table was packed since.
      if (r.recno > int64_t(t.lastRec())) continue;
      t.goTo(uint32_t(r.recno));
      switch (r.op) {
        case 'A':
          if (!t.deleted()) t.deleteRecord();
          break;
        case 'D':
          if (t.deleted()) t.recall();
          break;
        case 'E':
          restoreOldFields(t, data.substr(kJurDescriptor));
          break;
        default:
          break;
      }
      crashpoint::pass();
    }
  }
  // What the rollback put back reaches the disk before the journal that holds it goes.
  if (ok) commitDurably(rt, opened);
  tables.close();
  commitAll(rt);
  w.selectArea(keepArea);
  ::close(f.fd);
  f.fd = -1;
  crashpoint::pass();
  if (!ok) return Value::logical(false);
  // A dead process's transaction: it may have appended a record and died before journaling
  // it, in a table the journal does not name, whose indexes only an open for writing brings up
  // to its records. Before the journal goes, so that a recovery killed here is made again.
  if (!inside) coverCatalogueIndexes(rt);
  if (!safeErase(rt, file, Value())) zEnd(rt, 2, "Fisierul jurnal " + file + " nu poate fi sters !");
  crashpoint::pass();
  return Value::logical(true);
}

Value existTransaction(Runtime& rt, const std::string& nameIn, Value* info) {
  auto fill = [&](const std::string& h) {
    if (!info) return;
    std::string b = padded(h, kJurChainStart);
    Value a = Value::newArray();
    a.arrayPtr()->items = {Value::string(b.substr(kJurStationAt, kJurStationWidth)), Value::string(b.substr(kJurApplAt, 1)),
                           Value::string(b.substr(kJurDateAt, kJurDateWidth)),
                           Value::string(b.substr(kJurTimeAt, kJurTimeWidth))};
    *info = a;
  };
  fill("");
  if (!journalSlot(rt)) return Value::logical(false);
  JournalState& js = jstate(rt);
  std::string name(xb::alltrim(nameIn));
  if (js.name.empty() || !xb::upperEquals(js.name, name)) {
    // Probed at once: a held lock table means a transaction is running elsewhere.
    std::string lock = xb::resolvePath(lockTableFile(rt, name));
    if (exists(lock)) {
      try {
        dbf::Table probe(lock, dbf::OpenOptions{false, false});
        probe.close();
      } catch (const dbf::Error&) {
        return Value();
      }
    }
  }
  std::string file = xb::resolvePath(journalFile(rt, name));
  if (!exists(file)) return Value::logical(false);
  FileDesc f;
  f.fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  setFileError(rt, f.fd < 0 ? errno : 0);
  checkFileError(rt, file);
  std::string h(kJurChainStart, ' ');
  ssize_t r = ::pread(f.fd, h.data(), h.size(), 0);
  h.resize(r > 0 ? size_t(r) : 0);
  fill(h);
  return Value::logical(true);
}

void registerJournal(Runtime& rt) {
  using xb::Args;
  if (!rt.isVariable("Z_JURCRRECNB")) rt.declarePublic("Z_JURCRRECNB", Value::integer(double(kJurCrRecNb)));
  rt.registerFunction("Z_BEGTRANSACTION", [](Runtime& rt, Args& a) { return begTransaction(rt, a.str(0)); });
  rt.registerFunction("Z_WRITETRANSACTION", [](Runtime& rt, Args& a) {
    writeTransaction(rt, a.str(0), a.integer(1, 0), a.str(2));
    return Value();
  });
  rt.registerFunction("Z_ENDTRANSACTION", [](Runtime& rt, Args&) {
    endTransaction(rt);
    return Value();
  });
  rt.registerFunction("Z_ROLLBACKTRANSACTION", [](Runtime& rt, Args& a) { return rollbackTransaction(rt, a.str(0)); });
  rt.registerFunction("Z_EXISTTRANSACTION", [](Runtime& rt, Args& a) {
    Value info;
    Value r = existTransaction(rt, a.str(0), &info);
    a.set(1, info);
    return r;
  });
  rt.registerFunction("X_FREAD", [](Runtime& rt, Args& a) {
    std::string what = a[3].isString() ? a.str(3) : std::string("jurnal");
    std::string buf = xFRead(rt, (int)a.integer(0, -1), size_t(std::max<int64_t>(0, a.integer(2, 0))), what);
    a.set(1, Value::string(buf));
    return Value::integer(double(buf.size()));
  });
}

}  // namespace frame
