// FAC_INITIALIZARE: the initialisation formulas of a document opened for
// entry, which may name the allowed VAT operations and a condition on the
// lots offered; FAC_LOTMFILT and FAC_TERMINARE put that condition on the
// lots table and take it off again.
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/valid/xf.h"
#include "scripts/tdoclib.h"
#include "scripts/templates/templates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

struct LotFilter {
  bool set = false;
  std::string previous;
  Value previousBlock;
};

xdb::Area* lotArea(Runtime& rt) { return frame::areaOf(rt, "lotm"); }

std::string filterText(Runtime& rt) {
  Value v = rt.getVarOr("XF_FILTLOT");
  return xb::trimmed(v);
}

}  // namespace

bool facInitializare(Runtime& rt) {
  frame::OpenTables tables(rt);
  tables.tryUse("tdoc", "S");
  tables.tryUse("tjur", "S");
  const std::string key = facTypeKey(rt);
  if (!scripts::srTdoc(rt, key)) {
    frame::showError(rt, "Tip document inexistent ! Validare/anulare interzisa");
    return true;
  }
  if (!rt.isVariable("XF_LOPTVA")) rt.declarePrivate("XF_LOPTVA");
  rt.setVar("XF_LOPTVA", Value::newArray());
  if (!rt.isVariable("XF_FILTLOT")) rt.declarePrivate("XF_FILTLOT");
  scripts::tpl::runFormulas(rt, key, "#INCEPUT", scripts::tpl::Language::Initialisation, Value());
  return true;
}

bool facLotmFilt(Runtime& rt) {
  Value v = rt.getVarOr("XF_FILTLOT");
  xdb::Area* a = lotArea(rt);
  if (!v.isString() || !a) return true;
  const std::string text = filterText(rt);
  Value block;
  if (!text.empty()) {
    // Only a condition that compiles is put on the lots.
    try {
      block = frame::block(rt, "{|| " + text + "}");
    } catch (std::exception&) {
      return true;
    }
  }
  LotFilter& s = rt.state<LotFilter>();
  if (!s.set) {
    s.previous = a->filterText;
    s.previousBlock = a->filterBlock;
  }
  s.set = true;
  rt.setVar("XF_FILTLOT0", Value::string(s.previous));
  auto& w = xdb::workAreas(rt);
  if (text.empty()) w.clearFilter(*a);
  else w.setFilter(*a, block, text);
  return true;
}

bool facTerminare(Runtime& rt) {
  LotFilter& s = rt.state<LotFilter>();
  if (!s.set) return true;
  s.set = false;
  xdb::Area* a = lotArea(rt);
  if (!a) return true;
  auto& w = xdb::workAreas(rt);
  if (s.previous.empty() || s.previousBlock.isNil()) w.clearFilter(*a);
  else w.setFilter(*a, s.previousBlock, s.previous);
  // The current lot must pass the filter put back.
  if (!a->filterBlock.isNil() && !a->table->eof()) {
    const int caller = w.currentArea();
    w.selectArea(a->number);
    Value ok = rt.evalBlock(a->filterBlock);
    w.selectArea(caller);
    if (!(ok.isLogical() && ok.asBool())) a->table->goTo(a->table->lastRec() + 1);
  }
  s.previous.clear();
  s.previousBlock = Value();
  return true;
}

}  // namespace invoices
