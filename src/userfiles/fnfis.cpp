// Formula functions that restructure the current user file during an
// operation: pack, zap, and the checks of a file kind this installation has
// none of.
#include "frame/frame.h"
#include "frame/tables.h"
#include "userfiles/fnfis.h"
#include "userfiles/fnlib.h"
#include "userfiles/slots.h"
#include "xbase/make_value.h"
#include "xbase/text.h"

namespace userfiles {

using xb::make::logical;

namespace {

// ZAPPACK: the file is closed, reopened alone, packed or zapped, and opened
// again as the run had it (shared or not, locked or not, its filter and order).
void zapPack(Runtime& rt, bool zap) {
  auto& areas = xdb::workAreas(rt);
  const int n = slotArea(rt, selectedSlot(rt));
  xdb::Area* a = areas.area(n);
  if (!a) return;
  const std::string alias = xb::lower(selectedCode(rt));
  const std::string title = slotTitle(rt, selectedSlot(rt));
  const bool shared = a->table->shared(), locked = a->table->tableLocked(), readOnly = a->table->readOnly();
  const size_t order = a->table->order();
  const std::string filterText = a->filterText;
  const Value filterBlock = a->filterBlock;
  const int caller = areas.currentArea();
  areas.close(n);
  auto reopen = [&](const std::string& mode) {
    areas.selectArea(n);
    if (!frame::useAlias(rt, Value::string(alias), Value(), mode, Value()))
      frame::zEnd(rt, 1, "Fisierul " + title + " nu poate fi deschis !");
    return areas.area(n);
  };
  xdb::Area* alone = reopen("EW");
  if (zap)
    alone->table->zap();
  else
    alone->table->pack();
  areas.close(n);
  xdb::Area* back = reopen(std::string(shared ? "S" : "E") + (readOnly ? "R" : "W"));
  if (locked) back->table->lockTable();
  back->table->setOrder(order);
  if (!filterText.empty()) areas.setFilter(*back, filterBlock, filterText);
  back->table->goTop();
  areas.selectArea(caller);
}

}  // namespace

void registerFisFunctions(Runtime& rt) {
  rt.registerFunction("FIS_REORG", [](Runtime& rt, Args&) {
    zapPack(rt, false);
    return logical(true);
  });
  rt.registerFunction("FIS_ZSTERGERE", [](Runtime& rt, Args&) {
    zapPack(rt, true);
    return logical(true);
  });
  rt.registerFunction("FIS_CORECTIE", [](Runtime& rt, Args&) {
    if (selectedCode(rt).rfind("T", 0) != 0) frame::showError(rt, "Tip fisier eronat");
    return logical(true);
  });
}

}  // namespace userfiles
