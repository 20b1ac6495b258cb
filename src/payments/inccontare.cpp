// INC_CONTARE: the posting pass of the receipts and payments, run by the
// accounting posting from a start date: the posting formulas of every
// validated record, and the unvalidated records and open sheets reported.
#include <cstdio>
#include <set>

#include "console/console.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "scripts/templates/templates.h"
#include "typescreens/cexp.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::str;

// Walks the receipts and payments from a start key, runs the posting formulas of the validated
// ones and logs the rest. incContare counts unvalidated records and collects the sheets not
// closed, naming each sheet once. The totals, set to four places by counted, are logged only when
// the pass was not broken off. Calls made on the way may move the inc table, so the record number
// is kept and goTo(rec) is repeated before its fields are read again. The caller's work area is
// selected again at the end.
std::string counted(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%4d", n);
  return buf;
}

// The record found is compared once more with the padded code, so a deleted entry or a partial
// match does not count as an existing journal.
bool journalTypeExists(Runtime& rt, const std::string& journal) {
  dbf::Table* tj = frame::tableOf(rt, "tjur");
  if (!tj) return false;
  KeepPlace keep(*tj);
  tj->setOrder(1);
  return tj->seek(frame::padded(journal, 5)) && !tj->deleted() && Fields{*tj}.str("NRJUR") == frame::padded(journal, 5);
}

}  // namespace

bool incContare(Runtime& rt, const std::string& startKey) {
  typescreens::cexpMonitor(rt, "<", str("Contare incasari/plati"));
  typescreens::runLog(rt, "");
  typescreens::runLog(rt, "Contare incasari/plati");
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t) return false;
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  KeepPlace keep(*t);
  t->setOrder(5);
  Fields f{*t};
  int unvalidated = 0;
  std::set<std::string> openSheets;
  // One cache for the whole pass, given to both the lookup and the running of the formulas.
  Value cache = Value::newArray();
  bool ok = true;
  for (t->seek(startKey, true); !t->eof(); t->skip(1)) {
    areas.selectArea(frame::slotOf(rt, "inc"));
    // With "D" a false answer ends the pass; the same filter with "" further down only skips the
    // record.
    if (!typescreens::documentFilter(rt, "inc", "D")) break;
    if (frame::console(rt).inkey() == con::key::Esc) {
      typescreens::runLog(rt, "*   ESC apasat => Abandon");
      ok = false;
      break;
    }
    if (t->deleted()) continue;
    const std::string kind = f.str("TIPIP");
    if (!journalTypeExists(rt, f.str("NRJUR")) || (kind != "I" && kind != "P") ||
        !typescreens::documentFilter(rt, "inc", ""))
      continue;
    const uint32_t rec = t->recno();
    Runtime::PrivateFrame privates(rt);
    declareXi(rt);
    if (hasFlag(f.str("STARE"), 'V')) {
      const std::string key = f.str("NRJUR") + f.str("TIPDOC") + "A";
      bool any = false;
      for (const char* s : {"#INCEPUT", "#RIND", "#SFIRSIT"}) {
        Value entries;
        // Once one section is found the others are not looked up; it is enough to know that the
        // journal and type have some formula.
        any = any || scripts::tpl::formulaExists(rt, key, s, scripts::tpl::Language::Posting, cache, &entries);
      }
      t->goTo(rec);
      if (any) {
        typescreens::cexpMonitor(rt, "-",
                                 frame::arrayOf({str(f.str("NRJUR")), str(f.str("TIPDOC")),
                                                 str(f.str("NRDOC").substr(0, 14)), Value::date(f.date("DATA"))}));
        const bool paid = !xb::alltrim(f.str("NRFAC")).empty();
        // A blank NRFAC needs no document. A number that cannot be found ends the whole pass with
        // false, not just this record.
        if (paid && !(kind == "I" ? seekInvoice(rt, f.str("NRFAC")) : seekGoodsReceipt(rt, f.str("NRFAC")))) {
          typescreens::runLog(rt, kind == "I" ? "*** Factura INEXISTENTA !" : "*** Receptie INEXISTENTA !");
          ok = false;
          break;
        }
        t->goTo(rec);
        incInceput(rt);
        for (auto [sub, section] : {std::pair{"MI-I", "#INCEPUT"}, {"MI-S", "#SFIRSIT"}}) {
          // The first run of formulas may have moved the table, so the record is fetched again
          // before the variables of the second are set.
          t->goTo(rec);
          rt.setVar("CEXP_CENTRU", str(f.str("CENTDOC")));
          rt.setVar("CEXP_NRCMD", str(f.str("NRCMD")));
          rt.setVar("X_SUBOP", str(sub));
          scripts::tpl::runFormulas(rt, key, section, scripts::tpl::Language::Posting, cache);
        }
      }
    } else {
      ++unvalidated;
      typescreens::runLog(rt, "*   Incasarea/plata :" + f.str("NRJUR") + "/" + f.str("NRFILA") + "/" +
                                  f.trimmed("NRDOC") + " nu este validata");
    }
    t->goTo(rec);
    const std::string sheet = f.str("NRJUR") + "/" + f.str("NRFILA");
    // A sheet already reported is not checked again, so many records on one open sheet give one
    // line and count once.
    if (!openSheets.count(sheet) && !incExSold(rt, f.str("NRJUR"), f.str("NRFILA"))) {
      openSheets.insert(sheet);
      typescreens::runLog(rt, "*   Fila            :" + sheet + " nu este inchisa");
    }
    t->goTo(rec);
  }
  typescreens::cexpMonitor(rt, ">", str("Contare incasari/plati"));
  if (ok) {
    if (unvalidated) typescreens::runLog(rt, "*   Inregistrari incasare/plata nevalidate:" + counted(unvalidated));
    if (!openSheets.empty())
      typescreens::runLog(rt, "*   File neinchise                        :" + counted(int(openSheets.size())));
  }
  areas.selectArea(caller);
  return ok;
}

}  // namespace payments
