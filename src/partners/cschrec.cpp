// The rate forms: continuous add, edit of one rate saved without a
// question, delete of one row and of every row the browse's filters pass.
#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "services/ui.h"
#include "shell/period.h"
#include "xbase/compiler.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;

namespace {

xdb::Area* ratesArea(Runtime& rt) { return frame::areaOf(rt, "csch"); }

void refreshBrowse(Runtime& rt) {
  frame::Window b(rt.getVarOr("X_WFILE"));
  xdb::Area* a = ratesArea(rt);
  if (b.valid() && b.kind() == 'f' && a) frame::fwRefreshPos(rt, b, a->table->eof() ? 0 : a->table->recno(), false);
}

}  // namespace

void cschAdd(Runtime& rt, bool revaluation) {
  // Each new row keeps the date of the one before; the form comes back,
  // after a saved or a refused row alike, until the user leaves it.
  frame::Entity e = cschEntity(rt, revaluation);
  int64_t lastDay = shell::dataCurenta(rt);
  bool accepted = false;
  e.init = [&lastDay](Runtime& rt, bool) { rt.setVar("CSCH_DATAC", Value::date(lastDay)); };
  auto accept = e.accept;
  e.accept = [&accepted, &lastDay, accept](Runtime& rt) {
    if (accept && !accept(rt)) return false;
    accepted = true;
    Value d = rt.getVarOr("CSCH_DATAC");
    if (d.isDate() && d.asDate() > 0) lastDay = d.asDate();
    return true;
  };
  for (;;) {
    accepted = false;
    frame::entityAdd(rt, e, false);
    if (!accepted) break;
  }
}

void cschEdit(Runtime& rt, bool revaluation) { frame::entityEdit(rt, cschEntity(rt, revaluation)); }

void cschDelete(Runtime& rt) { frame::entityDelete(rt, cschDeleteEntity(rt)); }

void cschDeleteSelected(Runtime& rt) {
  std::string answer = "N";
  if (!frame::askQuestion(rt, "Stergeti cursurile selectate ? [D,N] : ", "DN", answer) || xb::upper(answer) != "D")
    return;
  xdb::Area* a = ratesArea(rt);
  if (!a) return;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  areas.selectArea(a->number);
  frame::ui(rt).showBottom("Asteptati !");
  dbf::Table& t = *a->table;
  if (!frame::filLock(rt, num(0))) {
    frame::showWarning(rt, "Stergere NEREUSITA !", 1);
    areas.selectArea(caller);
    return;
  }
  if (!frame::logLock(rt)) {
    t.unlockAll();
    frame::showWarning(rt, "Stergere NEREUSITA !", 1);
    areas.selectArea(caller);
    return;
  }
  areas.selectArea(a->number);
  frame::zLog(rt, "<", Value(), str("Cursuri de schimb - stergere selectiva"));
  areas.selectArea(a->number);
  // The rows the browse shows go: those its column filters pass, within the table's own filter.
  std::vector<uint32_t> rows;
  {
    const std::string ownText = a->filterText;
    const Value ownBlock = a->filterBlock;
    if (frame::Window(rt.getVarOr("X_WFILE")).valid()) {
      std::string text = "ZF_FILTER(X_WFILE)";
      if (!xb::alltrim(ownText).empty()) text += " .AND. (" + ownText + ")";
      areas.setFilter(*a, xb::compileBlock(rt, "{|| " + text + "}"), text);
    }
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted()) rows.push_back(t.recno());
    if (ownText.empty())
      areas.clearFilter(*a);
    else
      areas.setFilter(*a, ownBlock, ownText);
  }
  for (uint32_t r : rows) {
    t.goTo(r);
    t.deleteRecord();
  }
  t.commit();
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
  t.unlockAll();
  areas.selectArea(a->number);
  t.goTop();
  refreshBrowse(rt);
  areas.selectArea(caller);
}

}  // namespace partners
