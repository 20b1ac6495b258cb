// The work tables of a station.
#include "receipts/worktable.h"

#include <cstdio>

#include "frame/catalogue.h"
#include "services/common.h"
#include "xbase/fsutil.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace receipts {

WorkTable::WorkTable(xb::Runtime& rt, const std::string& name, const dbf::Structure& fields, const std::string& alias,
                     const std::vector<std::pair<std::string, std::string>>& indexes)
    : rt_(rt), alias_(alias) {
  // The station id is part of each file name, so stations sharing the directory do not collide:
  // stem LOTECH at station 07 gives LOTECH07.DBF.
  const std::string dir = services::tempDir(rt), station = services::stationId(rt);
  path_ = xb::nativePath(services::joinPath(dir, name + station + ".DBF"));
  for (auto& [stem, key] : indexes)
    indexes_.push_back({xb::nativePath(services::joinPath(dir, stem + station + ".NTX")), key});
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  area_ = areas.freeArea(frame::kFirstFreeArea);
  try {
    // Index files of the same name left from an earlier run go first; a missing one is no error,
    // as the result is ignored.
    for (auto& [file, key] : indexes_) std::remove(file.c_str());
    dbf::Table::create(path_, fields);
    areas.selectArea(area_);
    if (areas.use(path_, alias_, false, false)) table_ = areas.area(area_)->table.get();
    if (table_)
      areas.inArea(area_, [&] {
        xdb::Area& a = *areas.area(area_);
        for (auto& [file, key] : indexes_) areas.createIndex(a, file, key, false);
        if (a.table->indexCount() >= 1) a.table->setOrder(1);
        return 0;
      });
  } catch (const std::exception&) {
    // A failure does not reach the caller as an exception; it shows as ok() being false, to be
    // tested before table() is used.
    table_ = nullptr;
  }
  areas.selectArea(caller);
}

void WorkTable::empty() {
  if (!table_) return;
  table_->zap();
  if (table_->indexCount() >= 1) table_->setOrder(1);
}

// After release() neither the area nor the files are touched. Otherwise the table is closed before
// its files are erased, as some systems refuse to remove an open file.
WorkTable::~WorkTable() {
  if (released_) return;
  auto& areas = xdb::workAreas(rt_);
  // A script may have closed it and opened another table in the area.
  if (xdb::Area* a = areas.area(area_); a && a->table.get() == table_ && a->alias == xb::upper(alias_)) areas.close(area_);
  std::remove(path_.c_str());
  for (auto& [file, key] : indexes_) std::remove(file.c_str());
}

}  // namespace receipts
