/*
 * Opens, locks, appends to, erases and gives back table files, for C++ callers and for scripts. A
 * catalogue slot's number is also its work area number, so an alias leads through slotOf straight
 * to its area. useAlias records what it did in a save list, and closeAlias reads that list from
 * its end, closing a table or putting its view back; OpenTables ties the pair to a scope. Opens,
 * locks, appends and erasing share one retry loop, which ends in the question of waitForLan.
 * Locks, appends and record copies act on the selected area, so the caller selects it first.
 */
#include "frame/tables.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "xbase/compiler.h"
#include "xbase/fsutil.h"
#include "xbase/ops.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

bool has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// Takes one alias or an array of them; array items that are not strings are skipped and any other
// value gives an empty list. An empty list means "nothing to open" to useAlias, but "every entry"
// or "the current area" to closeAlias.
std::vector<std::string> aliasList(const Value& v) {
  std::vector<std::string> out;
  if (v.isString()) {
    out.emplace_back(xb::alltrim(v.asString()));
  } else if (v.isArray()) {
    for (auto& a : v.arrayPtr()->items)
      if (a.isString()) out.emplace_back(xb::alltrim(a.asString()));
  }
  return out;
}

// Tries op until it succeeds or the budget runs out, showing text between
// tries; then asks Retry/Abandon when the budget allows a window.
template <class Try>
bool retried(Runtime& rt, const RetryBudget& budget, double step, const std::string& text, Try&& attempt) {
  FrameUi& u = ui(rt);
  bool shown = false;
  // Both exits pass through here, so the bottom line is put back exactly when a message was
  // written over it.
  auto done = [&](bool r) {
    if (shown) u.restoreBottom();
    return r;
  };
  for (;;) {
    // Each Retry answer starts again with the full budget. The attempt comes before the check, so
    // a budget of 10 with step 1 makes 11 attempts and 10 waits, with step 0.5 it makes 21
    // attempts, and a budget of 0 still makes one.
    double remaining = budget.amount;
    for (;;) {
      if (attempt()) return done(true);
      if (remaining <= 0) break;
      // The whole step is charged before the wait, however long the wait really lasts, so the
      // number of attempts is bounded.
      remaining -= step;
      u.showBottom(text);
      shown = true;
      u.waitOrKey(step);
    }
    if (!budget.window || !waitForLan(rt, text)) return done(false);
  }
}

// The catalogue name of the current table, for messages.
std::string currentName(Runtime& rt) {
  // An area within the catalogue's range is named by its slot; an area beyond it has no slot and
  // is named by its table's path.
  auto& w = xdb::workAreas(rt);
  int n = w.currentArea();
  if (n >= 1 && n <= catalogueSize(rt)) return slot(rt, n).name;
  if (xdb::Area* a = w.current()) return a->table->path();
  return "";
}

// Any failure of stat counts as absent, not only a missing file.
bool exists(const std::string& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0;
}

// Index files the table engine rebuilt after an update that a dead process left half done.
void reportRepairs(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  if (w.repairedIndexes.empty()) return;
  std::vector<std::string> files;
  // The shared list is emptied before the first warning, so a repair is reported once even if
  // tables are opened again later.
  files.swap(w.repairedIndexes);
  for (auto& f : files) showWarning(rt, "Index refacut dupa o actualizare intrerupta: " + f, 2);
}

}  // namespace

// With a default of 10: no number gives 10 and the window, 5 gives 5 and the window, -3 gives 3
// without it, and 0 gives a single attempt without it.
RetryBudget RetryBudget::from(const Value& v, double def) {
  const Value& x = v.deref();
  if (!x.isNumber()) return {def, true};
  if (x.asNumber() > 0) return {x.asNumber(), true};
  return {std::fabs(x.asNumber()), false};
}

bool waitForLan(Runtime& rt, const std::string& text) {
  if (batchMode(rt)) {
    // The false returned here ends the loop in retried, so a batch run spends the budget once and
    // goes on with a failure.
    collectBatch(rt, "*** " + text);
    return false;
  }
  return ui(rt).retryAbandon(text);
}

bool netUse(Runtime& rt, const std::string& file, const std::string& modeIn, const Value& retries,
            const std::string& userName, const std::string& alias) {
  std::string mode = xb::upper(modeIn);
  // E is tested before S and R before W, so the stricter letter wins when both are present. A mode
  // without a letter of a pair takes the run's setting for that pair: "E" alone is exclusive, and
  // read-only only when the global mode is "R".
  bool exclusive = has(mode, 'E') ? true : has(mode, 'S') ? false : rt.settings.exclusive;
  bool readOnly = has(mode, 'R') ? true : has(mode, 'W') ? false : globalAccessMode(rt) == "R";
  std::string text =
      std::string(exclusive ? "Incerc sa deschid EXCLUSIV fisierul " : "Incerc sa deschid PARTAJAT fisierul ") +
      userName;
  auto& w = xdb::workAreas(rt);
  return retried(rt, RetryBudget::from(retries, 10), 1.0, text,
                 [&] { return w.use(file, alias, !exclusive, readOnly); });
}

bool retriedOpen(Runtime& rt, const Value& retries, const std::string& text, const std::function<bool()>& attempt) {
  return retried(rt, RetryBudget::from(retries, 10), 1.0, text, attempt);
}

// Leaves the area of the last alias handled selected, and the list keeps the entries of the
// aliases already done when a later one fails. Without an array in saveList nothing is recorded.
bool useAlias(Runtime& rt, const Value& aliases, const Value& saveList, const std::string& modeIn,
              const Value& retries) {
  auto& w = xdb::workAreas(rt);
  xb::ArrayData* save = saveList.deref().arrayPtr();
  for (const std::string& alias : aliasList(aliases)) {
    int n = slotOf(rt, alias);
    // An alias without a slot goes to zEnd instead of giving false; tryUse looks the alias up
    // first for that reason.
    if (n < 1 || n > catalogueSize(rt)) zEnd(rt, 1, "Fisierul: " + alias + " nu este definit !");
    w.selectArea(n);
    if (xdb::Area* a = w.area(n)) {
      if (save) {
        // The table was open already, so the entry has all four elements and closeAlias will
        // restore the view rather than close the table.
        Value e = Value::newArray(saved::Count);
        setElement(e, saved::Alias, Value::string(alias));
        setElement(e, saved::Order, Value::integer(double(a->table->order())));
        setElement(e, saved::Filter, Value::string(a->filterText));
        setElement(e, saved::Record, Value::integer(a->table->recno()));
        save->items.push_back(e);
      }
      // Only the order changes here; the record and filter stay as the caller left them, and so
      // does the mode the table was opened in.
      if (a->table->indexCount() > 0) a->table->setOrder(1);
      continue;
    }
    Slot s = slot(rt, n);
    std::string mode = xb::upper(modeIn);
    std::string global = globalAccessMode(rt);
    // Without R or W the slot's "R" or the global mode decides: "S" on a read-only slot becomes
    // "SR". An explicit W outranks the global mode but not the slot: "EW" on a read-only slot
    // becomes "ER".
    if (!has(mode, 'W') && !has(mode, 'R')) {
      mode += (global == "R" || s.accessMode == "R") ? "R" : global;
    } else if (has(mode, 'W') && s.accessMode == "R") {
      mode[mode.find('W')] = 'R';
    }
    if (!netUse(rt, s.name, mode, retries, s.userName, alias)) return false;
    xdb::Area* a = w.area(n);
    for (const std::string& ix : s.indexes) {
      std::string text = "Incerc sa deschid PARTAJAT fisierul " + ix;
      // Each index gets a full budget of its own, apart from the one spent on the table.
      if (!retried(rt, RetryBudget::from(retries, 10), 1.0, text, [&] { return w.setIndex(*a, ix); })) {
        // Indexes may have been rebuilt before the one that failed, so repairs are reported on
        // this path too.
        reportRepairs(rt);
        return false;
      }
    }
    // The order is set before goTop, so the table starts on the first record of its first index
    // and not on the first one in the file.
    if (a->table->indexCount() > 0) a->table->setOrder(1);
    w.prepare(*a);
    a->table->goTop();
    if (save) {
      // The entry holds the alias alone. Its length of 1, below saved::Order, is what tells
      // closeAlias to close the table.
      Value e = Value::newArray(saved::Alias);
      setElement(e, saved::Alias, Value::string(alias));
      save->items.push_back(e);
    }
  }
  reportRepairs(rt);
  return true;
}

// With a save list, undoes the entries of the named aliases, or all entries when no alias is
// given. Without a list it closes the named tables, or the current area when there are no names
// either. The area selected on entry is selected again at the end, so a caller that wants another
// one must select it afterwards, as OpenTables::close does.
void closeAlias(Runtime& rt, const Value& aliases, const Value& saveList) {
  auto& w = xdb::workAreas(rt);
  int keep = w.currentArea();
  std::vector<std::string> names = aliasList(aliases);
  auto named = [&](const std::string& a) {
    if (names.empty()) return true;
    for (auto& n : names)
      if (xb::upperEquals(n, a)) return true;
    return false;
  };
  xb::ArrayData* save = saveList.deref().arrayPtr();
  if (save) {
    // Runs from the newest entry to the oldest. A table passed to useAlias twice has two entries,
    // and the older one, with the caller's own view, must be applied last. Going down also keeps
    // the remaining positions valid while entries are erased.
    for (size_t i = save->items.size(); i-- > 0;) {
      Value e = save->items[i];
      if (!element(e, saved::Alias).isString()) continue;
      std::string alias = element(e, saved::Alias).asString();
      if (!named(alias)) continue;
      int n = slotOf(rt, alias);
      // When the table has been closed in the meantime there is nothing to restore, and the entry
      // is only dropped.
      if (xdb::Area* a = n > 0 ? w.area(n) : nullptr) {
        if (itemsOf(e).size() < saved::Order) {
          w.close(n);
        } else {
          dbf::Table& t = *a->table;
          int64_t order = element(e, saved::Order).isNumber() ? element(e, saved::Order).asInt() : -1;
          // The saved order is used only if the table still has that many indexes: with two open,
          // 0 to 2 are accepted and 3 leaves the order as it is.
          if (order >= 0 && size_t(order) <= t.indexCount()) t.setOrder(size_t(order));
          const Value& f = element(e, saved::Filter);
          std::string filter = f.isString() ? f.asString() : "";
          if (xb::alltrim(filter).empty()) {
            w.clearFilter(*a);
          } else {
            // The entry keeps only the filter's text, so the block is compiled anew and this can
            // throw: "QTY>0" becomes "{||QTY>0}".
            Value block = xb::compileBlock(rt, "{||" + filter + "}");
            w.setFilter(*a, block, filter);
          }
          w.prepare(*a);
          // The record comes after order and filter, so neither has the last word on the position.
          // A negative number becomes 0 before the unsigned cast.
          if (const Value& r = element(e, saved::Record); r.isNumber())
            t.goTo(uint32_t(std::max<int64_t>(0, r.asInt())));
          // The saved record may have been deleted while the routine ran; the caller then comes
          // back on a following one.
          if (!t.eof() && t.deleted()) t.skip(1);
        }
      }
      // The erase changes the caller's own array, so a second call does not undo the same entry
      // again.
      save->items.erase(save->items.begin() + long(i));
    }
  } else if (!names.empty()) {
    for (auto& a : names)
      if (int n = slotOf(rt, a); n > 0 && w.area(n)) w.close(n);
  } else {
    w.close(w.currentArea());
  }
  w.selectArea(keep);
}

// The caller's area is noted here, before use() selects others, so the object must be created
// before the routine changes area.
OpenTables::OpenTables(Runtime& rt) : rt_(rt), save_(Value::newArray()), area_(xdb::workAreas(rt).currentArea()) {}

OpenTables::~OpenTables() {
  try {
    close();
  } catch (...) {
    // A filter that no longer compiles must not turn an unwinding into an abort.
  }
}

bool OpenTables::use(const Value& aliases, const std::string& mode, const Value& retries) {
  return useAlias(rt_, aliases, save_, mode, retries);
}

// Unlike useAlias this neither opens nor selects anything.
xdb::Area* areaOf(Runtime& rt, const std::string& alias) {
  const int n = slotOf(rt, alias);
  return n > 0 ? xdb::workAreas(rt).area(n) : nullptr;
}

// The pointers do not own their tables, which must still be open here. Declared after the
// OpenTables that opened them, this object is destroyed first and the locks go before the tables
// close.
LockedTables::~LockedTables() {
  for (dbf::Table* t : tables) t->unlockAll();
}

// The area keeps ownership, so the pointer is good only while the table stays open there.
dbf::Table* tableOf(Runtime& rt, const std::string& alias) {
  xdb::Area* a = areaOf(rt, alias);
  return a ? a->table.get() : nullptr;
}

bool OpenTables::tryUse(const std::string& alias, const std::string& mode, const Value& retries) {
  if (slotOf(rt_, alias) <= 0) return false;
  // Only xb::XbError becomes false; other exceptions pass through to the caller.
  try {
    return use(Value::string(alias), mode, retries);
  } catch (xb::XbError&) {
    return false;
  }
}

// Only changes the save list; the move happens when closeAlias reads it. Entries with the alias
// alone are left as they are, since those tables will be closed.
void OpenTables::leaveOn(const std::string& alias, uint32_t recno) {
  for (auto& entry : itemsOf(save_))
    if (itemsOf(entry).size() >= saved::Record && element(entry, saved::Alias).isString() &&
        xb::upperEquals(element(entry, saved::Alias).asString(), alias))
      setElement(entry, saved::Record, Value::integer(recno));
}

void OpenTables::close() {
  if (closed_) return;
  // Set before the work, so that after a close() that throws the destructor does not try again.
  // Tables opened through use() after this point are not given back by this object.
  closed_ = true;
  auto& w = xdb::workAreas(rt_);
  try {
    // No alias is passed, so every entry of the list is undone.
    closeAlias(rt_, Value(), save_);
  } catch (...) {
    w.selectArea(area_);
    throw;
  }
  w.selectArea(area_);
}

bool filLock(Runtime& rt, const Value& seconds) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.current();
  // Without a table in the area the answer is false at once, with no waiting and no question.
  if (!a) return false;
  return retried(rt, RetryBudget::from(seconds, 10), 0.5, "Incerc sa blochez fisierul " + currentName(rt),
                 [&] { return a->table->lockTable(); });
}

bool recLock(Runtime& rt, const Value& seconds) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.current();
  if (!a) return false;
  // Other record locks of the caller are kept: a document locks several records.
  return retried(rt, RetryBudget::from(seconds, 10), 0.5, "Incerc sa blochez un articol in fis. " + currentName(rt),
                 [&] { return a->table->lockRecord(0); });
}

bool addRec(Runtime& rt, const Value& seconds) {
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.current();
  if (!a) return false;
  bool ok = retried(rt, RetryBudget::from(seconds, 10), 0.5, "Incerc sa adaug un articol in fis. " + currentName(rt),
                    [&] { return a->table->appendBlank(); });
  // The frame's append is on disk at once: a journal entry or a recovery may name it.
  if (ok) dbf::settleAppends();
  // Set on success as well as on failure, so an earlier error does not linger. With no table in
  // the area it keeps its old value.
  w.netErr = !ok;
  return ok;
}

bool unlock(Runtime& rt) {
  if (xdb::Area* a = xdb::workAreas(rt).current()) a->table->unlockAll();
  return true;
}

void zap(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  try {
    w.need("Z_ZAP").table->zap();
  } catch (const dbf::Error& e) {
    w.fail(e, "Z_ZAP");
  }
}

// Success means the file is gone, whoever removed it: the result of unlink is ignored and
// existence is checked again. A file that was never there is a success too. The message shows the
// name as given, not the resolved path.
bool safeErase(Runtime& rt, const std::string& fileIn, const Value& seconds) {
  std::string file = xb::resolvePath(fileIn);
  if (!exists(file)) return true;
  return retried(rt, RetryBudget::from(seconds, 10), 0.5, "Incerc sa sterg fisierul " + fileIn, [&] {
    ::unlink(file.c_str());
    return !exists(file);
  });
}

std::string globalAccessMode(Runtime& rt) { return state(rt).globalAccessMode; }

// Accepts only R or W, in either case and with blanks around: " r " sets "R". Anything else
// changes nothing and just returns the current mode. The old mode is returned so that a caller can
// put it back.
std::string setAccessModeGlobal(Runtime& rt, const std::string& mode) {
  std::string old = state(rt).globalAccessMode;
  std::string m = xb::upper(xb::alltrim(mode));
  if (m == "R" || m == "W") state(rt).globalAccessMode = m;
  return old;
}

bool tableWritable(Runtime& rt, const std::string& alias) {
  if (globalAccessMode(rt) == "R") return false;
  const int n = slotOf(rt, alias);
  // An alias outside the catalogue has no entry to forbid writing, so only the run's mode counts
  // for it.
  return n <= 0 || slot(rt, n).accessMode != "R";
}

// The table file of a slot: its catalogue name, with ".DBF" when it has no extension.
static std::string slotTablePath(Runtime& rt, int n) {
  std::string file = slot(rt, n).name;
  // Only the part after the last separator is searched for a dot, so a dot in a directory does not
  // pass for an extension: "ARH.1/CLI" becomes "ARH.1/CLI.DBF".
  std::string base = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
  if (base.find('.') == std::string::npos) file += ".DBF";
  return xb::resolvePath(file);
}

// Finds each slot's mode by trying to open its file for writing: "A" when the file is absent, "W"
// when it opens, "R" on any dbf::Error. useAlias and tableWritable compare with "R" alone, so "A"
// does not stop a write there. Items that are not slot numbers are skipped.
void getAccessMode(Runtime& rt, const Value& slots) {
  const xb::ArrayData* list = slots.deref().arrayPtr();
  if (!list) return;
  for (auto& v : list->items) {
    if (!v.isNumber()) continue;
    int n = (int)v.asInt();
    if (n < 1 || n > catalogueSize(rt)) continue;
    std::string path = slotTablePath(rt, n);
    if (!exists(path)) {
      setAccessMode(rt, n, "A");
      continue;
    }
    std::string mode = "W";
    try {
      dbf::Table probe(path, dbf::OpenOptions{!rt.settings.exclusive, false});
      probe.close();
    } catch (const dbf::Error&) {
      mode = "R";
    }
    setAccessMode(rt, n, mode);
  }
}

// Quietly: a table that is absent, read-only for this user, held exclusively elsewhere or
// damaged is left to whoever opens it next, without the error handler's window. A run for
// consultation only writes nothing.
void coverCatalogueIndexes(Runtime& rt) {
  if (globalAccessMode(rt) == "R") return;
  auto& w = xdb::workAreas(rt);
  int keep = w.currentArea();
  // One free area serves the tables in turn, which leaves the slots' own areas untouched.
  int area = w.freeArea(kFirstFreeArea);
  WithoutErrorBlock quiet(rt);
  for (int n = 1; n <= catalogueSize(rt); ++n) {
    Slot s = slot(rt, n);
    // A table open here adds them at its next update.
    if (s.indexes.empty() || s.accessMode == "R" || w.area(n)) continue;
    std::string path = slotTablePath(rt, n);
    // Tested before the open, so a table that is missing or not writable costs no attempt.
    if (::access(path.c_str(), R_OK | W_OK) != 0) continue;
    w.selectArea(area);
    try {
      if (w.use(path, "ZCOVER", true, false))
        for (const std::string& ix : s.indexes)
          if (!w.setIndex(*w.area(area), ix)) break;
    } catch (const xb::XbError&) {
    } catch (const dbf::Error&) {
    }
    // Reached after success, failure and exception alike, as the area must be empty for the next
    // table.
    w.close(area);
  }
  w.selectArea(keep);
}

// Tells whether a record exists for the key, through index number order, or by scanning the file
// when order is 0 or less. The order in use before is put back; the record is put back only when
// softseek is off, otherwise the table stays where the search stopped.
bool vfCode(Runtime& rt, const Value& key, const Value& match, int order) {
  auto& w = xdb::workAreas(rt);
  xdb::Area& a = w.need("Z_VFCODE");
  dbf::Table& t = *a.table;
  uint32_t rec = t.recno();
  size_t oldOrder = t.order();
  // A match that is not a block accepts every record.
  auto matches = [&] { return !match.deref().isBlock() || xb::truth(rt, rt.evalBlock(match), "Z_VFCODE"); };
  bool result;
  w.prepare(a);
  if (order > 0) {
    if (size_t(order) <= t.indexCount()) t.setOrder(size_t(order));
    bool found = t.seek(w.seekKey(a, key), rt.settings.softseek);
    // The index led to a record that is deleted or that the match block refuses, which is taken as
    // a damaged index. The old order is put back before zEnd is called.
    if (found && (!matches() || t.deleted())) {
      t.setOrder(oldOrder);
      int n = w.currentArea();
      std::string user = n >= 1 && n <= catalogueSize(rt) ? slot(rt, n).userName : a.alias;
      zEnd(rt, 1, "Indecsii fisierului " + user + " distrusi !");
    }
    // Tests the position and not found: with softseek on, a missing key that stops on the next
    // higher one also gives true.
    result = !t.eof();
  } else {
    // The key is not used here. The scan runs in file order and the match block alone decides, on
    // records that are not deleted.
    t.setOrder(0);
    result = false;
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (!t.deleted() && matches()) {
        result = true;
        break;
      }
    }
  }
  t.setOrder(oldOrder);
  if (!rt.settings.softseek) t.goTo(rec);
  return result;
}

// Gives a hash of field name to value, or nil when no table is open or it has no records; putRec
// answers false to that nil.
Value getRec(Runtime& rt) {
  xdb::Area* a = xdb::workAreas(rt).current();
  if (!a || a->table->lastRec() == 0) return Value();
  Value h = Value::newHash();
  for (size_t i = 0; i < a->table->fieldCount(); ++i)
    h.hashPtr()->at(Value::string(a->table->field(i).name)) = xdb::fieldValue(*a->table, i);
  return h;
}

bool putRec(Runtime& rt, const Value& recIn) {
  const Value& rec = recIn.deref();
  auto& w = xdb::workAreas(rt);
  xdb::Area* a = w.current();
  if (!a || !rec.isHash() || rec.hashPtr()->entries.empty()) return false;
  // The append comes first, because the values are then written into the new current record. It
  // uses the default budget and may ask the Retry/Abandon question.
  if (!addRec(rt, Value())) return false;
  for (auto& [k, v] : rec.hashPtr()->entries) {
    if (!k.isString()) continue;
    // Names the table lacks are skipped, so a record can be copied between tables that share only
    // some fields. fieldIndex counts from 0 and fieldPut from 1, hence the + 1.
    int f = a->table->fieldIndex(xb::alltrim(k.asString()));
    if (f >= 0) w.fieldPut(w.currentArea(), f + 1, v);
  }
  return true;
}

// Makes the functions above callable from scripts under these names. The functions without a
// result return nil.
void registerTables(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_USEALIAS",
                      [](Runtime& rt, Args& a) { return Value::logical(useAlias(rt, a[0], a[1], a.str(2), a[3])); });
  rt.registerFunction("Z_CLOSEALIAS", [](Runtime& rt, Args& a) {
    closeAlias(rt, a[0], a[1]);
    return Value();
  });
  rt.registerFunction("Z_NETUSE", [](Runtime& rt, Args& a) {
    return Value::logical(netUse(rt, a.str(0), a.str(1), a[2], a.str(3), a.str(4)));
  });
  rt.registerFunction("Z_FILLOCK", [](Runtime& rt, Args& a) { return Value::logical(filLock(rt, a[0])); });
  rt.registerFunction("Z_RECLOCK", [](Runtime& rt, Args& a) { return Value::logical(recLock(rt, a[0])); });
  rt.registerFunction("Z_ADDREC", [](Runtime& rt, Args& a) { return Value::logical(addRec(rt, a[0])); });
  rt.registerFunction("Z_UNLOCK", [](Runtime& rt, Args&) { return Value::logical(unlock(rt)); });
  rt.registerFunction("Z_ZAP", [](Runtime& rt, Args&) {
    zap(rt);
    return Value();
  });
  rt.registerFunction("WAIT_FOR_LAN", [](Runtime& rt, Args& a) { return Value::logical(waitForLan(rt, a.str(0))); });
  rt.registerFunction("Z_SAFEERASE",
                      [](Runtime& rt, Args& a) { return Value::logical(safeErase(rt, a.str(0), a[1])); });
  rt.registerFunction("Z_SETACCESMODE",
                      [](Runtime& rt, Args& a) { return Value::string(setAccessModeGlobal(rt, a.str(0))); });
  rt.registerFunction("Z_GETACCESMODE", [](Runtime& rt, Args& a) {
    getAccessMode(rt, a[0]);
    return Value();
  });
  // Without a third argument the search goes through index 1; a script must pass 0 to get the
  // scan.
  rt.registerFunction(
      "Z_VFCODE", [](Runtime& rt, Args& a) { return Value::logical(vfCode(rt, a[0], a[1], (int)a.integer(2, 1))); });
  rt.registerFunction("Z_GETREC", [](Runtime& rt, Args&) { return getRec(rt); });
  rt.registerFunction("Z_PUTREC", [](Runtime& rt, Args& a) { return Value::logical(putRec(rt, a[0])); });
  // getRec reads the current record before putRec appends, so the new record takes its values from
  // the one the script stood on. On an empty table the result is false and nothing is appended.
  rt.registerFunction("Z_CLONEREC", [](Runtime& rt, Args&) { return Value::logical(putRec(rt, getRec(rt))); });
}

}  // namespace frame
