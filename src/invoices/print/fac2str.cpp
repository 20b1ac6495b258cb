// The text of one printed copy of an output document: its print form's
// sections over the header, the article groups of its lines and the end;
// and the same walk of the lines for the electronic-document scripts.
#include <optional>
#include <vector>

#include "frame/catalogue.h"
#include "frame/tables.h"
#include "invoices/print/facprint.h"
#include "invoices/valid/xf.h"
#include "frame/fields.h"
#include "receipts/tranprint.h"
#include "scripts/gcmd.h"
#include "scripts/templates/templates.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::Fields;

using frame::tableOf;

std::string docOf(dbf::Table& fac) {
  Fields f{fac};
  return f.str("TIP") + f.str("NRFAC");
}

// Tables the context reads beside the document's own, when catalogued.
void openContextTables(Runtime& rt, frame::OpenTables& tables) {
  for (const char* a : {"facr", "lotm", "nomm", "tdoc", "tjur", "firm", "per", "gest", "grm", "tran", "loc", "tari",
                        "u3"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
}

}  // namespace

void forEachFacLine(Runtime& rt,
                    const std::function<void(bool articleFound, const std::string& group, const std::string& next)>& line) {
  auto& w = xdb::workAreas(rt);
  dbf::Table* fac = tableOf(rt, "fac");
  dbf::Table* lines = tableOf(rt, "facr");
  if (!fac || fac->eof() || !lines) return;
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* goods = tableOf(rt, "nomm");
  const int caller = w.currentArea(), lineArea = frame::slotOf(rt, "facr");
  struct Back {
    dbf::Table* t;
    size_t order;
    ~Back() {
      if (t) t->setOrder(order);
    }
  } lineBack{lines, lines->order()}, lotBack{lots, lots ? lots->order() : 0},
      goodsBack{goods, goods ? goods->order() : 0};
  if (lines->indexCount() >= 4) lines->setOrder(4);
  if (lots && lots->indexCount() >= 1) lots->setOrder(1);
  if (goods && goods->indexCount() >= 1) goods->setOrder(1);
  // The lines and their group keys first: a group's end needs the next line's key.
  w.selectArea(lineArea);
  const std::string doc = docOf(*fac);
  Fields rf{*lines};
  std::vector<std::pair<uint32_t, std::string>> rows;
  for (bool at = lines->seek(doc); at && !lines->eof() && rf.str("TIP") + rf.str("NRFAC") == doc; lines->skip(1)) {
    if (lines->deleted()) continue;
    Value key = xfCheie(rt, 4, true);
    rows.push_back({lines->recno(), key.isString() ? key.asString() : std::string()});
  }
  const uint32_t facRec = fac->recno();
  for (size_t i = 0; i < rows.size(); ++i) {
    lines->goTo(rows[i].first);
    if (lots && (!lots->seek(rf.str("NRTRAN") + rf.str("CODMAT") + rf.str("GEST")) || lots->deleted()))
      lots->goTo(lots->lastRec() + 1);
    const bool found = goods && goods->seek(rf.str("CODMAT")) && !goods->deleted();
    if (goods && !found) goods->goTo(goods->lastRec() + 1);
    fac->goTo(facRec);
    w.selectArea(lineArea);
    line(found, rows[i].second, i + 1 < rows.size() ? rows[i + 1].second : std::string());
    // The formulas may have moved the tables.
    if (lines->indexCount() >= 4) lines->setOrder(4);
    if (lots && lots->indexCount() >= 1) lots->setOrder(1);
    if (goods && goods->indexCount() >= 1) goods->setOrder(1);
  }
  fac->goTo(facRec);
  w.selectArea(caller);
}

std::string fac2Str(Runtime& rt, bool* valid) {
  if (valid) *valid = false;
  dbf::Table* fac = tableOf(rt, "fac");
  if (!fac || fac->eof()) return "";
  const std::string key = facTypeKey(rt);
  // Called by name outside a print, it keeps the document's variables to itself.
  std::optional<Runtime::PrivateFrame> own;
  if (!rt.isVariable("XF_NREX")) {
    own.emplace(rt);
    declareXf(rt);
  }
  std::optional<frame::OpenTables> tables;
  if (!tableOf(rt, "facr")) {
    tables.emplace(rt);
    openContextTables(rt, *tables);
  }
  const uint32_t rec = fac->recno();
  // Asked for outside the copies, the text is the first copy's.
  if (!rt.getVar("XF_NREX").isNumber()) rt.setVar("XF_NREX", Value::integer(1));
  rt.setVar("XF_SDCM", Value::string(""));
  rt.setVar("XF_SF", Value::logical(false));
  rt.setVar("XF_SFGRUPA", Value::logical(false));
  // The first line's VAT kind and rate stand for the document's.
  std::string vatKind;
  double vat = 0;
  if (dbf::Table* lines = tableOf(rt, "facr")) {
    const size_t order = lines->order();
    if (lines->indexCount() >= 4) lines->setOrder(4);
    Fields rf{*lines};
    const std::string doc = docOf(*fac);
    for (bool at = lines->seek(doc); at && !lines->eof() && rf.str("TIP") + rf.str("NRFAC") == doc; lines->skip(1))
      if (!lines->deleted()) {
        vatKind = rf.str("TVAPOZ");
        vat = rf.num("ICM");
        break;
      }
    lines->setOrder(order);
  }
  facInceput(rt);
  // The text is a print's while it is built, and only then.
  struct Mark {
    Runtime& rt;
    const bool was = facPrinting(rt);
    ~Mark() { setFacPrinting(rt, was); }
  } mark{rt};
  setFacPrinting(rt, true);
  rt.setVar("XF_TIPTVA", Value::string(vatKind));
  rt.setVar("XF_TVA", Value::number(vat));
  Value cache = Value::newArray();
  std::string text;
  auto render = [&](const char* section) {
    text += scripts::tpl::runForm(rt, key, receipts::withPageSections(section), cache);
    rt.setVar("XF_SDCM", Value::string(text));
    fac->goTo(rec);
  };
  render("#INCEPUT");
  std::optional<std::string> previous;
  forEachFacLine(rt, [&](bool found, const std::string& group, const std::string& next) {
    facRind(rt, found, true);
    if (previous != group) render("#INCEPUTGRUPA");
    previous = group;
    render("#RIND");
    if (next != group) {
      rt.setVar("XF_SFGRUPA", Value::logical(true));
      render("#SFIRSITGRUPA");
      rt.setVar("XF_SFGRUPA", Value::logical(false));
    }
  });
  rt.setVar("XF_SF", Value::logical(true));
  render("#SFIRSIT");
  if (valid) *valid = true;
  return text;
}

bool facUserCommand(Runtime& rt, const std::string& code) {
  dbf::Table* fac = tableOf(rt, "fac");
  if (!fac || fac->eof() || !scripts::gcmdAvailable(rt, code)) return false;
  auto& w = xdb::workAreas(rt);
  const int caller = w.currentArea();
  const uint32_t rec = fac->recno();
  Runtime::PrivateFrame context(rt);
  declareXf(rt);
  frame::OpenTables tables(rt);
  openContextTables(rt, tables);
  fac->goTo(rec);
  facInceput(rt);
  // The lines tell the risk flags; the e-transport totals stay the header's.
  const Value mass = rt.getVarOr("XF_ETMASA"), value = rt.getVarOr("XF_ETVLIV");
  forEachFacLine(rt, [&](bool found, const std::string&, const std::string&) { facRind(rt, found); });
  rt.setVar("XF_ETMASA", mass);
  rt.setVar("XF_ETVLIV", value);
  w.selectArea(frame::slotOf(rt, "fac"));
  const bool ok = scripts::gcmdExec(rt, code);
  fac->goTo(rec);
  w.selectArea(caller);
  return ok;
}

}  // namespace invoices
