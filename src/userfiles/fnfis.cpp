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
  RunHold h;
  if (!releaseForRun(rt, h)) return;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  areas.selectArea(h.area);
  if (!frame::useAlias(rt, Value::string(h.alias), Value(), "EW", Value()))
    frame::zEnd(rt, 1, "Fisierul " + h.title + " nu poate fi deschis !");
  dbf::Table& t = *areas.area(h.area)->table;
  if (zap)
    t.zap();
  else
    t.pack();
  areas.close(h.area);
  areas.selectArea(caller);
  reopenForRun(rt, h);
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
