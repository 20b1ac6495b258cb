// xBase work areas over the table engine: numbered areas with aliases, the
// bridge through which compiled expressions read and write fields, and the
// translation of table errors into run-time error objects.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dbf/table.h"
#include "xbase/compiler.h"
#include "xbase/runtime.h"

namespace xdb {

using xb::Runtime;
using xb::Value;

// An index order's key: compiled from the text stored in the index file.
struct OrderKey {
  std::string text;
  std::shared_ptr<xb::CompiledExpr> expr;
  std::shared_ptr<xb::CompiledExpr> forExpr;
};

struct Area {
  int number = 0;
  std::string alias;  // upper case
  std::unique_ptr<dbf::Table> table;
  std::string filterText;
  Value filterBlock;
  std::vector<std::shared_ptr<OrderKey>> keys;  // one per order, 1-based order = index + 1
  Value locateFor, locateWhile;
  int pins = 0;  // scans running over the area: it cannot be closed under them
};

// Holds an area open for the length of a scan whose blocks run user code.
struct AreaPin {
  Area& a;
  explicit AreaPin(Area& area) : a(area) { ++a.pins; }
  ~AreaPin() { --a.pins; }
  AreaPin(const AreaPin&) = delete;
  AreaPin& operator=(const AreaPin&) = delete;
};

// An engine error as the run-time error an error block sees, in the user's words.
xb::ErrorPtr tableError(const dbf::Error& e, const std::string& operation);

class WorkAreas : public xb::TableHost {
 public:
  explicit WorkAreas(Runtime& rt) : rt_(rt) {}

  // ---- TableHost
  void selectArea(int area) override { currentArea_ = area; }
  int areaOfAlias(std::string_view alias) override;
  int fieldPos(int area, std::string_view name) override;
  Value fieldGet(int area, int pos) override;
  void fieldPut(int area, int pos, const Value& v) override;

  // ---- areas
  // Null when nothing is open there. Fields are read and written through it many times per
  // record: the last area found is kept until an area opens or closes.
  Area* area(int n) {
    if (n == lastNo_ && lastGen_ == generation_) return last_;
    return findArea(n);
  }
  Area* current() { return area(currentArea_); }
  // The current area's table, or a run-time error (EG_NOTABLE) naming the operation.
  Area& need(const char* operation);
  int freeArea(int from = 1) const;
  // Opens a table in the current area (closing what is there). Returns false
  // with NETERR set when another process's use refuses it.
  bool use(const std::string& file, const std::string& alias, bool shared, bool readOnly);
  void close(int n);
  void closeAll();
  const std::map<int, std::unique_ptr<Area>>& areas() const { return areas_; }

  // ---- orders and filters
  // Attaches an index file to the area; its key text is compiled. False
  // (NETERR set) when the file is in use or the error block defaults the open.
  bool setIndex(Area& a, const std::string& file);
  void createIndex(Area& a, const std::string& file, const std::string& keyText, bool unique);
  // The key bytes of a value for the controlling order of a table.
  std::string seekKey(Area& a, const Value& v);
  void setFilter(Area& a, const Value& block, const std::string& text);
  void clearFilter(Area& a);
  // Applies the runtime's DELETED setting before a navigation.
  void prepare(Area& a) { a.table->setDeletedHidden(rt_.settings.deleted); }

  bool netErr = false;
  // Index files rebuilt after an interrupted update, since the caller last took them.
  std::vector<std::string> repairedIndexes;

  // Evaluates f with area n selected, restoring the current one.
  template <class F>
  auto inArea(int n, F&& f) {
    struct Restore {
      WorkAreas& w;
      int old;
      ~Restore() { w.currentArea_ = old; }
    } r{*this, currentArea_};
    currentArea_ = n;
    return f();
  }

  // A table error as the run-time error the error block sees.
  [[noreturn]] void fail(const dbf::Error& e, const char* operation);
  // Raises an open error that the error block may default (NETERR then set).
  bool openFailed(const dbf::Error& e, const std::string& file);

  Runtime& runtime() { return rt_; }

 private:
  dbf::KeyFunction keyFunction(int areaNo, std::shared_ptr<OrderKey> k, uint16_t keySize, uint16_t dec);
  dbf::RecordCondition forFunction(int areaNo, std::shared_ptr<OrderKey> k);
  void noteKeyFields(Area& a, size_t order, const OrderKey& k);
  // An index expression read from a file, compiled; one that does not compile is a corrupt index.
  std::shared_ptr<xb::CompiledExpr> compileStored(const std::string& text, const std::string& path);
  Area* findArea(int n);
  Runtime& rt_;
  std::map<int, std::unique_ptr<Area>> areas_;
  int lastNo_ = 0;
  uint64_t lastGen_ = 0;
  Area* last_ = nullptr;
};

// The work areas of a runtime (created and installed as its table host on first use).
WorkAreas& workAreas(Runtime& rt);

// Field value conversions between table fields and runtime values.
Value fieldValue(dbf::Table& t, size_t f);
void putFieldValue(Runtime& rt, dbf::Table& t, size_t f, const Value& v);

// Registers the database functions (DBUSEAREA ... __DBLOCATE).
void registerDatabaseFunctions(Runtime& rt);

}  // namespace xdb
