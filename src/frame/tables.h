// Table access through the catalogue: opening in the slot's work area with
// a save list that restores the caller's view, bounded retries of opens,
// locks, appends and erasing, and the Retry/Abandon question.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "xbase/runtime.h"

namespace xdb {
struct Area;
}
namespace dbf {
class Table;
}

namespace frame {

using xb::Runtime;
using xb::Value;

// The retry argument: none -> the default budget and the window; positive ->
// that budget and the window; zero or negative -> its absolute value, no window.
struct RetryBudget {
  double amount;
  bool window;
  static RetryBudget from(const Value& v, double def);
};

// An entry of a save list: the alias; for a table that was open before, also
// the order, filter text and record it is given back with.
namespace saved {
inline constexpr size_t Alias = 1, Order = 2, Filter = 3, Record = 4;
inline constexpr size_t Count = 4;
}  // namespace saved

bool useAlias(Runtime& rt, const Value& aliases, const Value& saveList, const std::string& mode, const Value& retries);
void closeAlias(Runtime& rt, const Value& aliases, const Value& saveList);

// The tables a routine opens through the catalogue, held for a scope: when
// it ends, on every path, exceptions included, the tables it opened are
// closed, those that were already open get their order, filter and record
// back, and the caller's work area is selected again.
class OpenTables {
 public:
  explicit OpenTables(Runtime& rt);
  ~OpenTables();
  OpenTables(const OpenTables&) = delete;
  OpenTables& operator=(const OpenTables&) = delete;

  // useAlias into this scope's save list (an alias or an array of them).
  bool use(const Value& aliases, const std::string& mode = "", const Value& retries = Value());
  bool use(const std::string& alias, const std::string& mode = "", const Value& retries = Value()) {
    return use(Value::string(alias), mode, retries);
  }
  // The same for a table that may be absent: not catalogued, or failing to
  // open, is false instead of an error (the default is no retry, no window).
  bool tryUse(const std::string& alias, const std::string& mode = "", const Value& retries = Value::integer(0));
  // Closes now; the end of the scope then does nothing more.
  void close();
  const Value& saveList() const { return save_; }
  int callerArea() const { return area_; }
  // A table the caller had open comes back on this record instead of its own.
  void leaveOn(const std::string& alias, uint32_t recno);

 private:
  Runtime& rt_;
  Value save_;
  int area_;
  bool closed_ = false;
};
// The work area of a catalogued alias, and the table open in it; null when the alias is not
// catalogued or not open.
xdb::Area* areaOf(Runtime& rt, const std::string& alias);
dbf::Table* tableOf(Runtime& rt, const std::string& alias);

// The tables a run locks as it goes, every lock of each released when the scope ends.
struct LockedTables {
  std::vector<dbf::Table*> tables;
  LockedTables() = default;
  LockedTables(const LockedTables&) = delete;
  LockedTables& operator=(const LockedTables&) = delete;
  ~LockedTables();
};

bool netUse(Runtime& rt, const std::string& file, const std::string& mode, const Value& retries,
            const std::string& userName, const std::string& alias);
// An open that is not a work area's (the catalogue itself), tried as netUse tries:
// a second apart for the budget, text on the bottom line, then Retry/Abandon.
bool retriedOpen(Runtime& rt, const Value& retries, const std::string& text, const std::function<bool()>& attempt);

bool filLock(Runtime& rt, const Value& seconds);
bool recLock(Runtime& rt, const Value& seconds);
bool addRec(Runtime& rt, const Value& seconds);
bool unlock(Runtime& rt);
void zap(Runtime& rt);

// The Retry/Abandon question; true for Retry. In batch mode nothing waits:
// the question is collected as an error line and answered Abandon.
bool waitForLan(Runtime& rt, const std::string& text);
bool safeErase(Runtime& rt, const std::string& file, const Value& seconds);

std::string setAccessModeGlobal(Runtime& rt, const std::string& mode);
std::string globalAccessMode(Runtime& rt);
// Whether the user may write the table of the alias: neither the run nor
// the table's catalogue entry is read-only.
bool tableWritable(Runtime& rt, const std::string& alias);
void getAccessMode(Runtime& rt, const Value& slots);
// Opens every catalogued table that has indexes, shared and writable, and closes it again:
// opening adds to each index the records a dead process appended and never wrote back. The
// recovery after a crash runs it, so that read-only opens find those records too.
void coverCatalogueIndexes(Runtime& rt);

// The record version that follows v: 999 is followed by 0.
inline int nextNbUpd(double v) { return v >= 999 || v < 0 ? 0 : int(v) + 1; }

bool vfCode(Runtime& rt, const Value& key, const Value& match, int order);
Value getRec(Runtime& rt);
bool putRec(Runtime& rt, const Value& rec);

void registerTables(Runtime& rt);

}  // namespace frame
