// FAC_CONTARE: the output documents' pass of the posting run, each validated
// document run through the posting formulas of its type.
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/valid/xf.h"
#include "frame/fields.h"
#include "scripts/templates/templates.h"
#include "typescreens/cexp.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::num;
using frame::str;
using frame::Fields;

// Both codes are padded to the five characters of NRJUR, because they are compared with the raw
// field and open the fixed-width key of fac order 5.
constexpr const char* kReturnJournal = "MVR  ";
constexpr const char* kInvoiceJournal = "MVF  ";

using frame::tableOf;

// True when at least one of the three sections exists for the key. facContare asks this first for
// the document's own type and then for the key it finally settles on.
bool anySection(Runtime& rt, const std::string& key, const Value& cache) {
  for (const char* s : {"#INCEPUT", "#RIND", "#SFIRSIT"})
    if (scripts::tpl::formulaExists(rt, key, s, scripts::tpl::Language::Posting, cache, nullptr)) return true;
  return false;
}

// Asked once per document, before any of its formulas run, so Esc stops the pass between two
// documents.
bool escPressed(Runtime& rt) { return frame::console(rt).inkey() == con::key::Esc; }

}  // namespace

// Walks the headers by date from startKey, which has the layout of fac order 2 (aaaa.ll.zz, then
// TIP and NRFAC). Returns false when one of the four required tables is not open or when Esc
// stopped the pass; missing lots, missing articles and unvalidated documents are logged and do not
// change the result.
bool facContare(Runtime& rt, const std::string& startKey) {
  auto& w = xdb::workAreas(rt);
  const int caller = w.currentArea();
  frame::OpenTables tables(rt);
  // Tables already open are left alone. Failed opens are tolerated here; the test below insists on
  // fac, facr, lotm and nomm, while the other four may be absent.
  for (const char* a : {"fac", "facr", "lotm", "nomm", "tran", "grm", "csch", "u3"})
    if (frame::slotOf(rt, a) > 0 && !tableOf(rt, a)) tables.tryUse(a, "S");
  dbf::Table* fac = tableOf(rt, "fac");
  dbf::Table* facr = tableOf(rt, "facr");
  dbf::Table* lots = tableOf(rt, "lotm");
  dbf::Table* goods = tableOf(rt, "nomm");
  if (!fac || !facr || !lots || !goods) {
    w.selectArea(caller);
    return false;
  }
  frame::ui(rt).showBottom("Contare iesiri");
  typescreens::runLog(rt, "");
  typescreens::runLog(rt, "Contare iesiri:");
  const int facArea = frame::slotOf(rt, "fac"), lineArea = frame::slotOf(rt, "facr");
  const size_t facOrder = fac->order(), lineOrder = facr->order();
  struct Back {
    dbf::Table &a, &b;
    size_t oa, ob;
    ~Back() { a.setOrder(oa), b.setOrder(ob); }
  } back{*fac, *facr, facOrder, lineOrder};
  // The orders must match the keys sought below: fac by date, facr by document and then article,
  // lots by NRTRAN+CODMAT+GEST, goods by article code.
  fac->setOrder(2);
  facr->setOrder(4);
  lots->setOrder(1);
  goods->setOrder(1);
  Fields hf{*fac}, rf{*facr};
  Value cache = Value::newArray();
  int unvalidated = 0;
  bool stopped = false;
  for (fac->seek(startKey, true); !fac->eof(); fac->skip(1)) {
    // Selected again for each document because the line loop leaves facr as the current area.
    w.selectArea(facArea);
    // A refusal in mode "D" ends the whole walk, whereas the filter with an empty mode further
    // down skips just one document.
    if (!typescreens::documentFilter(rt, "fac", "D")) break;
    if (escPressed(rt)) {
      typescreens::runLog(rt, "*   ESC apasat => Abandon");
      stopped = true;
      break;
    }
    if (fac->deleted() || !typescreens::documentFilter(rt, "fac", "")) continue;
    const std::string state = hf.str("STARE");
    if (state.find('V') == std::string::npos && state.find('P') == std::string::npos) {
      ++unvalidated;
      typescreens::runLog(rt, "*   Factura/iesirea : " + hf.str("NRJUR") + "/" + hf.str("NRFAC") + " nu este validata");
      continue;
    }
    // The context lives for one document only.
    Runtime::PrivateFrame context(rt);
    declareXf(rt);
    const uint32_t rec = fac->recno();
    typescreens::cexpMonitor(rt, "-", frame::arrayOf({str(hf.str("NRJUR")), str(hf.str("TIP")), str(hf.str("NRFAC")),
                                                      Value::date(hf.date("DATAFAC"))}));
    // The formula key is 5+5+1=11 characters wide: journal, type and model.
    std::string key = hf.str("NRJUR") + hf.str("TIP") + hf.str("MODEL");
    // A return whose type has no posting section borrows the key of the invoice named in its
    // NRSEC. The key is built while fac stands on that invoice; order and record are then put
    // back, since everything after this reads the return again.
    if (hf.str("NRJUR") == kReturnJournal && !anySection(rt, key, cache)) {
      const size_t order = fac->order();
      fac->setOrder(5);
      if (fac->seek(kInvoiceJournal + hf.str("NRSEC")) && !fac->deleted()) key = hf.str("NRJUR") + hf.str("TIP") + hf.str("MODEL");
      fac->setOrder(order);
      fac->goTo(rec);
    }
    if (!anySection(rt, key, cache)) continue;
    const std::string doc = hf.str("TIP") + hf.str("NRFAC"), centre = hf.str("CENTDOC");
    const bool lines = facr->seek(doc) && !facr->deleted();
    rt.setVar("XF_TIPTVA", str(lines ? rf.str("TVAPOZ") : std::string()));
    rt.setVar("XF_TVA", num(lines ? rf.num("ICM") : 0));
    // Kept across facInceput and set again after it, so that the first line's VAT position and
    // rate hold whatever that call leaves in the two variables.
    const Value tipTva = rt.getVar("XF_TIPTVA"), tva = rt.getVar("XF_TVA");
    facInceput(rt);
    rt.setVar("XF_TIPTVA", tipTva);
    rt.setVar("XF_TVA", tva);
    rt.setVar("CEXP_CENTRU", str(centre));
    rt.setVar("CEXP_NRCMD", str(hf.str("NRCMD")));
    rt.setVar("X_SUBOP", str("MV-I"));
    // A formula may move fac, so each section ends with the header back on its record.
    auto run = [&](const char* section) {
      scripts::tpl::runFormulas(rt, key, section, scripts::tpl::Language::Posting, cache);
      fac->goTo(rec);
    };
    run("#INCEPUT");
    if (scripts::tpl::formulaExists(rt, key, "#RIND", scripts::tpl::Language::Posting, cache, nullptr)) {
      for (bool at = facr->seek(doc); at && !facr->eof() && rf.str("TIP") + rf.str("NRFAC") == doc; facr->skip(1)) {
        if (facr->deleted()) continue;
        const uint32_t line = facr->recno();
        const std::string code = rf.str("CODMAT");
        // The pass logs a line without its lot and goes on with the next one, while validation
        // fails the whole document in the same case.
        if (!lots->seek(rf.str("NRTRAN") + code + rf.str("GEST")) || lots->deleted()) {
          typescreens::runLog(rt, "*** Lotul: " + rf.str("NRTRAN") + "/" + code + "/" + rf.str("GEST") + " NU EXISTA !");
          continue;
        }
        if (!goods->seek(code) || goods->deleted()) {
          typescreens::runLog(rt, "*** Articolul: " + code + " NU EXISTA in Nomenclator !");
          continue;
        }
        w.selectArea(lineArea);
        facRind(rt, true);
        // The trimmed copy serves just to detect a blank CENTLOT. A blank one falls back to the
        // document's centre; otherwise the field is passed at its full width.
        const std::string lineCentre(xb::alltrim(rf.str("CENTLOT")));
        rt.setVar("CEXP_CENTRU", str(lineCentre.empty() ? centre : rf.str("CENTLOT")));
        rt.setVar("X_SUBOP", str("MV-R"));
        run("#RIND");
        // Without this the skip of the loop would continue from wherever the formulas left facr.
        facr->goTo(line);
      }
    }
    // The lines have overwritten the centre, so the document's own is restored for the closing
    // section.
    rt.setVar("CEXP_CENTRU", str(centre));
    rt.setVar("X_SUBOP", str("MV-S"));
    run("#SFIRSIT");
  }
  if (unvalidated)
    typescreens::runLog(rt, "*   Documente de iesire nevalidate/anulate:" + xb::formatNumber(unvalidated, 3, 0));
  frame::ui(rt).restoreBottom();
  w.selectArea(caller);
  return !stopped;
}

}  // namespace invoices
