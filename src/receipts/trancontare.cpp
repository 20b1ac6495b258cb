/*
 * Runs the posting formulas over the receipts from a start key onwards. For each validated receipt
 * it loads the formulas of its document type, then runs the opening section, the line section once
 * per lot and the closing section. The formulas get their data through runtime variables: the XR
 * variables, X_SUBOP, CEXP_CENTRU and CEXP_NRCMD, which must be set before each section runs. The
 * walk relies on tran standing on the right record and order, so both are put back after the
 * formulas.
 */
#include "receipts/trancontare.h"

#include <cstdio>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/fields.h"
#include "receipts/tranwalk.h"
#include "receipts/xr.h"
#include "scripts/templates/templates.h"
#include "typescreens/cexp.h"
#include "xdb/workareas.h"

namespace receipts {

namespace {

using frame::str;
using scripts::tpl::Language;

using frame::tableOf;

// All sections of a run share one cache array, the same one loadFormulas is given.
void post(Runtime& rt, const std::string& key, const char* section, const Value& cache) {
  scripts::tpl::runFormulas(rt, key, section, Language::Posting, cache);
}

// The sub-operation and the cost centre the posting lines of a section carry.
void lineContext(Runtime& rt, const char* subOperation, const std::string& centre) {
  rt.setVar("X_SUBOP", str(subOperation));
  rt.setVar("CEXP_CENTRU", str(centre));
}

}  // namespace

bool tranContare(Runtime& rt, const std::string& startKey) {
  auto& areas = xdb::workAreas(rt);
  dbf::Table* tran = tableOf(rt, "tran");
  if (!tran) return true;
  const int callerArea = areas.currentArea();
  struct Back {
    xdb::WorkAreas& areas;
    int area;
    dbf::Table& t;
    size_t order;
    uint32_t rec;
    // Runs on every way out, Esc included, so the caller finds tran's order and record and its own
    // work area as they were.
    ~Back() {
      t.setOrder(order);
      t.goTo(rec);
      areas.selectArea(area);
    }
  } back{areas, callerArea, *tran, tran->order(), tran->recno()};
  Runtime::PrivateFrame privates(rt);
  declareXr(rt);
  // Called by name outside the run, the run's variables are its own.
  for (const char* v : {"X_SUBOP", "CEXP_CENTRU", "CEXP_NRCMD"})
    if (!rt.isVariable(v)) rt.declarePrivate(v, str(""));
  frame::OpenTables tables(rt);
  for (const char* a : {"lotm", "nomm", "tdoc", "tjur", "firm", "per", "gest"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");

  typescreens::cexpMonitor(rt, "<", str("Contare intrari"));
  typescreens::runLog(rt, "");
  typescreens::runLog(rt, "Contare intrari");
  Value cache = Value::newArray();
  int skipped = 0;
  const int tranArea = frame::slotOf(rt, "tran");
  if (tran->indexCount() >= 2) tran->setOrder(2);
  frame::Fields f{*tran};
  for (tran->seek(startKey, true); !tran->eof(); tran->skip(1)) {
    areas.selectArea(tranArea);
    // The "D" test ends the whole walk, while the "" test below only passes over one receipt.
    if (!typescreens::documentFilter(rt, "tran", "D")) break;
    // Values of the previous receipt must not show through in the formulas of this one.
    for (const std::string& n : xrNames()) rt.releaseVar(n);
    if (frame::console(rt).inkey() == con::key::Esc) {
      typescreens::runLog(rt, "ESC apasat => Abandon");
      // Leaves before the closing messages; receipts already walked are not undone here.
      return false;
    }
    if (tran->deleted() || !typescreens::documentFilter(rt, "tran", "")) continue;
    const std::string journal = f.str("NRJUR"), number = f.str("NRTRAN");
    typescreens::cexpMonitor(
        rt, "-", frame::arrayOf({str(journal), str(f.str("TIPDCM")), str(number), Value::date(f.date("DATAINT"))}));
    // A receipt without "V" in STARE is logged and counted, never posted.
    if (f.str("STARE").find('V') == std::string::npos) {
      ++skipped;
      typescreens::runLog(rt, "*   Receptie/intrare:" + f.trimmed("NRJUR") + "/" + number + " nu este validata");
      continue;
    }
    const std::string key = tranTypeKey(rt);
    // Loaded once for the three sections (a missing type says so once).
    auto formulas = scripts::tpl::loadFormulas(rt, key, Language::Posting, cache);
    if (!formulas || (!formulas->find("#INCEPUT") && !formulas->find("#RIND") && !formulas->find("#SFIRSIT")))
      continue;
    const uint32_t rec = tran->recno();
    const std::string centre = f.str("CENTDOC");
    tranInceput(rt);
    rt.setVar("CEXP_NRCMD", str(f.str("NRCMD")));
    lineContext(rt, "MR-I", centre);
    post(rt, key, "#INCEPUT", cache);
    tran->goTo(rec);
    if (formulas->find("#RIND")) {
      dbf::Table* lots = tableOf(rt, "lotm");
      forEachLot(rt, number, [&](bool found) {
        frame::Fields lf{*lots};
        if (!found) {
          // Called with found false for a lot whose article is missing: only that lot is left out,
          // the others and the closing section still run.
          typescreens::runLog(rt, "*** Articolul: " + lf.trimmed("CODMAT") + " NU EXISTA in Nomenclator !");
          return;
        }
        tranRind(rt, true);
        const std::string lotCentre = lf.str("CENTLOT");
        // A lot's own centre wins; a blank CENTLOT falls back to the receipt's CENTDOC.
        lineContext(rt, "MR-R", xb::alltrim(lotCentre).empty() ? centre : lotCentre);
        post(rt, key, "#RIND", cache);
        // The lot's formulas may have moved tran, and the next lot needs the receipt's record
        // again.
        tran->goTo(rec);
      });
    }
    tranSfirsit(rt);
    lineContext(rt, "MR-S", centre);
    post(rt, key, "#SFIRSIT", cache);
    // The loop's skip moves on from the current record in the current order, so both must be
    // restored here; otherwise receipts could be missed or walked twice.
    tran->setOrder(tran->indexCount() >= 2 ? 2 : tran->order());
    tran->goTo(rec);
  }
  typescreens::cexpMonitor(rt, ">", str("Contare intrari"));
  if (skipped) {
    char count[16];
    std::snprintf(count, sizeof count, "%3d", skipped);
    typescreens::runLog(rt, std::string("*   Documente de intrare nevalidate/anulate:") + count);
  }
  return true;
}

void registerTranContare(Runtime& rt) {
  rt.registerFunction("TRAN_CONTARE",
                      [](Runtime& rt, xb::Args& a) { return Value::logical(tranContare(rt, a.str(0))); });
}

}  // namespace receipts
