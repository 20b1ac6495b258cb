/*
 * Writes the operations log into the events table, whose area number is in FIL_ZLOG. The calls go
 * in order: logLock opens and locks the table, zLog with "<" adds the entry, zLog with "-" or ">"
 * changes or closes it, and logUnlock or logClose lets the table go. The number kept in LogState
 * ties the later calls to the entry this process wrote. The letter in X_OPER decides whether an
 * operation is logged and which fields it fills.
 */
#include "frame/oplog.h"

#include <cstdio>
#include <cstdlib>

#include "frame/catalogue.h"
#include "frame/journal.h"
#include "frame/lifecycle.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// Nothing is logged until logState sets on. viewPrint is only stored here for callers to ask
// about; the code below does not act on it.
struct LogState {
  bool on = false;
  bool viewPrint = false;
  std::string last;     // SA00 of this process's last entry, as written
  bool ending = false;  // the abnormal-end record is being written
};

LogState& lstate(Runtime& rt) { return rt.state<LogState>(); }

// Only a text of exactly one character can match; an empty or longer one is refused.
bool oneOf(const std::string& letter, const char* set) {
  return letter.size() == 1 && std::string_view(set).find(letter[0]) != std::string_view::npos;
}

// Answers 0 when the variable is missing, not a number or outside the catalogue; callers take 0 as
// no log.
int zlogSlot(Runtime& rt) {
  Value v = rt.getVarOr("FIL_ZLOG");
  if (!v.isNumber()) return 0;
  int n = (int)v.asInt();
  return n >= 1 && n <= catalogueSize(rt) ? n : 0;
}

std::string textVar(Runtime& rt, const char* name) {
  Value v = rt.getVarOr(name);
  return v.isString() ? v.asString() : std::string();
}

// A value into a field of whatever type the installation's table gives it.
void put(dbf::Table& t, const char* name, const Value& v) {
  int fi = t.fieldIndex(name);
  // A field the table lacks is skipped without an error, so a table with fewer columns can still
  // be used.
  if (fi < 0) return;
  size_t f = size_t(fi);
  const dbf::FieldDesc& d = t.field(f);
  switch (d.type) {
    case dbf::FieldType::Character:
    case dbf::FieldType::Memo: {
      // An empty date, and a value of a type not listed here, are written as empty text.
      std::string s;
      if (v.isString())
        s = v.asString();
      else if (v.isDate())
        s = v.asDate() ? xb::dtos(v.asDate()) : "";
      else if (v.isNumber())
        s = xb::formatNumber(v.asNumber(), d.length, 0);
      else if (v.isLogical())
        s = v.asBool() ? "T" : "F";
      if (d.type == dbf::FieldType::Memo)
        t.putMemo(f, s);
      else
        t.putString(f, s);
      break;
    }
    case dbf::FieldType::Numeric:
      // Text is read as far as it forms a number: "12ab" gives 12, and text with no number gives
      // 0.
      t.putNumber(f, v.isNumber() ? v.asNumber() : std::strtod(v.isString() ? v.asString().c_str() : "0", nullptr));
      break;
    case dbf::FieldType::Date:
      t.putDate(f, v.isDate() && v.asDate() ? xb::dtos(v.asDate()) : std::string());
      break;
    case dbf::FieldType::Logical:
      t.putLogical(f, v.asBool());
      break;
  }
}

// (42, 6) gives "000042" and (-42, 6) gives "-00042", the sign counting in the width. A number
// longer than the width comes back whole.
std::string zeroPadded(long long n, size_t width) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  size_t sign = n < 0 ? 1 : 0;
  if (digits.size() + sign < width) digits.insert(0, width - digits.size() - sign, '0');
  return (sign ? "-" : "") + digits;
}

// The number after the last clean one: a text that its own value, written
// back with leading zeros in the field's width, reproduces.
std::string nextSequence(dbf::Table& t, size_t f) {
  const dbf::FieldDesc& d = t.field(f);
  long long next = 1;
  // Goes back from the last record, so the search is short when the end of the table is in order.
  // In a field of 6, a blank reads as 0, and "000000" is not the blank, so it is passed over;
  // "000041" matches and gives "000042". An empty table starts at 1.
  for (uint32_t r = t.lastRec(); r >= 1; --r) {
    t.goTo(r);
    if (d.type == dbf::FieldType::Numeric) {
      next = (long long)t.getNumber(f) + 1;
      break;
    }
    std::string text = t.getString(f);
    long long v = std::strtoll(xb::trimmed(text).c_str(), nullptr, 10);
    if (zeroPadded(v, d.length) == text) {
      next = v + 1;
      break;
    }
  }
  // Width 1 means no leading zeros for a numeric field, whose text is turned back into a number
  // later.
  return zeroPadded(next, d.type == dbf::FieldType::Numeric ? 1 : d.length);
}

// The key of the current record of area n: its log key action, else its
// catalogue key expression, when either gives text.
std::string recordKey(Runtime& rt, int n) {
  if (n < 1 || n > catalogueSize(rt)) return "";
  Slot s = slot(rt, n);
  auto& w = xdb::workAreas(rt);
  Value v;
  // Evaluated with area n selected, so that field names refer to its record. A log key that does
  // not give text falls through to the catalogue key below.
  if (s.logKey.isBlock())
    v = w.inArea(n, [&] { return rt.evalBlock(s.logKey); });
  else if (s.logKey.isString() && !xb::alltrim(s.logKey.asString()).empty())
    v = w.inArea(n, [&] { return rt.evalText(s.logKey.asString()); });
  if (v.isString()) return v.asString();
  if (!xb::alltrim(s.key).empty()) {
    v = w.inArea(n, [&] { return rt.evalText(s.key); });
    if (v.isString()) return v.asString();
  }
  return "";
}

bool keyApplies(const std::string& letter, const Value& lKey, xdb::Area* concerned) {
  // Without an area there is no record to name. A logical lKey overrides the letter in both
  // directions; otherwise only these five letters record a key.
  if (!concerned) return false;
  if (lKey.isLogical()) return lKey.asBool();
  return oneOf(letter, "VEAD!");
}

double nbUpd(dbf::Table& t) {
  int f = t.fieldIndex("NB_UPD");
  // A table without a numeric NB_UPD counts as 0.
  if (f < 0 || t.field(size_t(f)).type != dbf::FieldType::Numeric) return 0;
  return t.getNumber(size_t(f));
}

void commitAll(Runtime& rt) {
  // Each open area is committed, not just the log, so the tables the operation changed are written
  // along with its entry.
  for (auto& [n, a] : xdb::workAreas(rt).areas()) a->table->commit();
}

// The events table's current record must be this process's last entry.
dbf::Table& ourEntry(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* z = w.area(zlogSlot(rt));
  LogState& s = lstate(rt);
  // The current record may have moved since the entry was written. Comparing the numbers keeps a
  // later call from writing over another entry; a mismatch, a closed table or no entry yet ends in
  // zEnd.
  if (z && !s.last.empty() && !z->table->eof()) {
    int f = z->table->fieldIndex("SA00");
    std::string cur = f < 0 ? "" : z->table->getString(size_t(f));
    if (xb::alltrim(cur) == xb::alltrim(s.last)) return *z->table;
  }
  zEnd(rt, 1, "secventa de apelare z_log()");
}

bool openEntry(Runtime& rt, const std::string& letter, const Value& lKey, const Value& text, const Value& aliasArg,
               const Value& nameArg) {
  auto& w = xdb::workAreas(rt);
  int cur = w.currentArea();
  int zn = zlogSlot(rt);
  xdb::Area* z = w.area(zn);
  if (!z) return false;  // Z_LOGLOCK opens the table
  dbf::Table& t = *z->table;
  // Selects the caller's area again on each way out, exceptions included.
  struct Back {
    xdb::WorkAreas& w;
    int area;
    ~Back() { w.selectArea(area); }
  } back{w, cur};
  // The area selected on entry is taken to be the one the operation is about.
  xdb::Area* concerned = w.area(cur);

  int sf = t.fieldIndex("SA00");
  // Worked out before the record is added, because the search moves the record pointer and the
  // fields below must go into the new record.
  std::string seq = sf >= 0 ? nextSequence(t, size_t(sf)) : "";
  if (!w.inArea(zn, [&] { return addRec(rt, Value()); })) zEnd(rt, 1, "adaugare articol nou la Lista evenimente !");

  put(t, "SA01", Value::string(textVar(rt, "Z_APPLCODE")));
  if (element(rt.getVarOr("Z_APPLIDNT"), appl::Version).isString())
    put(t, "SA021", Value::string(applIdnt(rt, appl::Version)));
  Value work = rt.getVarOr("DATAAPPL");
  put(t, "SA022", work.isDate() ? work : Value::date(0));
  int64_t day;
  double secs;
  // Date and time come from one reading of the clock, so they cannot fall on different sides of
  // midnight.
  xb::dayAndTime(rt.clock(), day, secs);
  put(t, "SA03", Value::date(day));
  put(t, "SA04", Value::string(xb::timeOfDay(secs)));
  put(t, "SB01", Value::string(statId()));
  const char* user = std::getenv("USERNAME");
  const char* computer = std::getenv("COMPUTERNAME");
  put(t, "SB02", Value::string(user ? user : ""));
  put(t, "SB03", Value::string(computer ? computer : ""));

  // One given argument is enough to replace both fields; the one left out is then written empty,
  // not taken from the area.
  if (!aliasArg.isNil() || !nameArg.isNil()) {
    put(t, "SC01", Value::string(xb::lower(aliasArg.isString() ? aliasArg.asString() : "")));
    // Entries with the letters I, < and > name no table. An area beyond the catalogue has no user
    // name and gets "?".
    put(t, "SC011", Value::string(nameArg.isString() ? nameArg.asString() : ""));
  } else if (concerned && !oneOf(letter, "I<>")) {
    put(t, "SC01", Value::string(xb::lower(concerned->alias)));
    put(t, "SC011", Value::string(cur <= catalogueSize(rt) ? slot(rt, cur).userName : "?"));
  }
  std::string key;
  double version = 0;
  if (keyApplies(letter, lKey, concerned)) {
    key = recordKey(rt, cur);
    version = nbUpd(*concerned->table);
  }
  put(t, "SC02", Value::string(key));
  put(t, "SC04", Value::integer(version));

  std::string doc;
  // The document number comes from a variable that depends on the letter; letters not named here
  // leave it empty.
  if (oneOf(letter, "VEAD"))
    doc = textVar(rt, "NRFER");
  else if (letter == "P")
    doc = textVar(rt, "NRLIST");
  else if (letter == "O")
    doc = textVar(rt, "X_NROPER");
  put(t, "SC03", Value::string(doc));
  put(t, "SD01", Value::string(letter == "D" ? "S" : letter));
  // "<" marks an entry that still has to be closed, and closeEntry turns it into ">". The other
  // letters leave it blank, as they have no closing step.
  put(t, "SD02", Value::string(oneOf(letter, "VPEADIO") ? "<" : ""));
  put(t, "SD03", Value::string(text.isString() ? text.asString() : ""));
  // The number goes in by a second write of the whole record: a kill inside either write (the
  // system may cut one at a page boundary) leaves a number that is blank or not clean, which
  // every reader passes over as it passes over a blank record; a clean number means the
  // record is whole.
  t.commit();
  crashpoint::pass();
  if (sf >= 0) {
    if (t.field(size_t(sf)).type == dbf::FieldType::Numeric)
      t.putNumber(size_t(sf), std::strtod(seq.c_str(), nullptr));
    else
      t.putString(size_t(sf), seq);
  }
  // Read back from the table and not taken from seq, because ourEntry compares it with what the
  // table returns.
  lstate(rt).last = sf >= 0 ? t.getString(size_t(sf)) : seq;
  // The second commit is the one that writes the number.
  commitAll(rt);
  return true;
}

bool closeEntry(Runtime& rt, const std::string& letter, const Value& lKey) {
  auto& w = xdb::workAreas(rt);
  int cur = w.currentArea();
  dbf::Table& t = ourEntry(rt);
  xdb::Area* concerned = w.area(cur);
  int sd = t.fieldIndex("SD02");
  if (sd >= 0) put(t, "SD02", Value::string(oneOf(letter, "VPEADIO") ? ">" : ""));
  // An explicit false empties the key written at the opening. Otherwise, where a key applies, it
  // is read again, since the operation may have changed the record or its update count; in the
  // remaining cases the opening values stay.
  if (lKey.isLogical() && !lKey.asBool()) {
    put(t, "SC02", Value::string(""));
  } else if (keyApplies(letter, lKey, concerned)) {
    put(t, "SC02", Value::string(recordKey(rt, cur)));
    put(t, "SC04", Value::integer(nbUpd(*concerned->table)));
  }
  commitAll(rt);
  w.selectArea(cur);
  return true;
}

}  // namespace

std::string xOper(Runtime& rt) {
  Value v = rt.getVarOr("X_OPER");
  return v.isString() ? v.asString() : std::string("?");
}

bool logActive(Runtime& rt, const std::string& letter) {
  int n = zlogSlot(rt);
  if (!n || !lstate(rt).on) return false;
  std::string mode = slot(rt, n).accessMode;
  // A log table that may only be read takes no entries at all.
  if (mode == "R") return false;
  // A consultation-only run logs its start and end only.
  if (globalAccessMode(rt) == "R" && mode == "W" && letter != "<" && letter != ">") return false;
  return true;
}

bool xLog(Runtime& rt) { return logActive(rt, xOper(rt)); }

bool logState(Runtime& rt, const Value& on, const Value& viewPrint) {
  // Arguments that are not logical leave their setting alone, so a call without arguments just
  // asks for the on flag.
  LogState& s = lstate(rt);
  bool old = s.on;
  if (on.isLogical()) s.on = on.asBool();
  if (viewPrint.isLogical()) s.viewPrint = viewPrint.asBool();
  return old;
}

bool logVpState(Runtime& rt) { return lstate(rt).viewPrint; }

std::string lastLogEntry(Runtime& rt) { return lstate(rt).last; }

bool logLock(Runtime& rt, const std::string& mode) {
  // An operation that is not logged counts as locked, so callers go on without a special case.
  if (!xLog(rt)) return true;
  int n = zlogSlot(rt);
  auto& w = xdb::workAreas(rt);
  int cur = w.currentArea();
  struct Back {
    xdb::WorkAreas& w;
    int area;
    ~Back() { w.selectArea(area); }
  } back{w, cur};
  std::string open = std::string("S") + (slot(rt, n).accessMode == "W" ? "W" : "R");
  if (!useAlias(rt, Value::string("zlog"), Value(), open, Value())) return false;
  w.selectArea(n);
  // The locks work on the selected area, hence the selection before them. "R" asks for a record
  // lock; anything else, an empty mode included, locks the whole file.
  return xb::upper(xb::alltrim(mode)) == "R" ? recLock(rt, Value()) : filLock(rt, Value());
}

bool zLog(Runtime& rt, const std::string& whatIn, const Value& lKey, const Value& text, const Value& alias,
          const Value& name) {
  std::string letter = xOper(rt);
  // As in logLock, success is reported when there is nothing to log.
  if (!logActive(rt, letter)) return true;
  std::string what(xb::alltrim(whatIn));
  auto& w = xdb::workAreas(rt);
  try {
    if (what == "<") return openEntry(rt, letter, lKey, text, alias, name);
    // Asks whether this process's last entry is current and still open. Unlike "-" and ">", which
    // end in zEnd on a mismatch, it just answers false.
    if (what == "?") {
      xdb::Area* z = w.area(zlogSlot(rt));
      LogState& s = lstate(rt);
      if (!z || s.last.empty() || z->table->eof()) return false;
      int f = z->table->fieldIndex("SA00");
      int d = z->table->fieldIndex("SD02");
      return f >= 0 && xb::alltrim(z->table->getString(size_t(f))) == xb::alltrim(s.last) && d >= 0 &&
             xb::alltrim(z->table->getString(size_t(d))) == "<";
    }
    if (what == "-") {
      dbf::Table& t = ourEntry(rt);
      put(t, "SD03", Value::string(text.isString() ? text.asString() : ""));
      commitAll(rt);
      return true;
    }
    if (what == ">") return closeEntry(rt, letter, lKey);
  } catch (const dbf::Error& e) {
    // Table errors from any of the steps above are handed on under the name Z_LOG.
    w.fail(e, "Z_LOG");
  }
  return false;
}

void logUnlock(Runtime& rt) {
  if (!xLog(rt)) return;
  // Releases the locks but leaves the table open, so a later logLock is needed before the next
  // entry.
  if (xdb::Area* z = xdb::workAreas(rt).area(zlogSlot(rt))) z->table->unlockAll();
}

void logClose(Runtime& rt) {
  if (!xLog(rt)) return;
  auto& w = xdb::workAreas(rt);
  int n = zlogSlot(rt);
  if (w.area(n)) {
    // The selected area is noted before the close and selected again after it.
    int cur = w.currentArea();
    w.close(n);
    w.selectArea(cur);
  }
}

void logAbnormalEnd(Runtime& rt, const std::string& message) {
  LogState& s = lstate(rt);
  // A failure while this entry is written may lead back here; the flag stops the second round.
  if (s.ending) return;
  s.ending = true;
  {
    Runtime::PrivateFrame frame(rt);
    // The letter "!" is seen by logLock, zLog and logClose through xOper, and goes away with the
    // private frame. Its entry records the current record's key when there is one, and is not
    // marked as open.
    rt.declarePrivate("X_OPER", Value::string("!"));
    try {
      // The empty mode asks for the file lock.
      if (logLock(rt, "")) {
        zLog(rt, "<", Value(), Value::string(message));
        logClose(rt);
      }
    } catch (...) {
      // Whatever failed in the log, the end goes on with its own reason.
      try {
        // A second try at closing, since the failure may have come before the normal close; its
        // own errors are dropped.
        logClose(rt);
      } catch (...) {}
    }
  }
  s.ending = false;
}

void registerOpLog(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_LOGLOCK", [](Runtime& rt, Args& a) { return Value::logical(logLock(rt, a.str(0))); });
  rt.registerFunction("Z_LOG",
                      [](Runtime& rt, Args& a) { return Value::logical(zLog(rt, a.str(0), a[1], a[2], a[3], a[4])); });
  // Unlocking and closing answer true whether or not there was anything to release.
  rt.registerFunction("Z_LOGUNLOCK", [](Runtime& rt, Args&) {
    logUnlock(rt);
    return Value::logical(true);
  });
  rt.registerFunction("Z_LOGCLOSE", [](Runtime& rt, Args&) {
    logClose(rt);
    return Value::logical(true);
  });
  rt.registerFunction("Z_LOGSTATE", [](Runtime& rt, Args& a) { return Value::logical(logState(rt, a[0], a[1])); });
  rt.registerFunction("Z_LOGVPSTATE", [](Runtime& rt, Args&) { return Value::logical(logVpState(rt)); });
  rt.registerFunction("XOPER", [](Runtime& rt, Args&) { return Value::string(xOper(rt)); });
  rt.registerFunction("XLOG", [](Runtime& rt, Args&) { return Value::logical(xLog(rt)); });
}

}  // namespace frame
