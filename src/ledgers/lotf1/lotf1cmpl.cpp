// The monthly weighted average cost: the month's outputs of the cards that
// follow it are revalued at the card's average price, then the validated
// output lines of the month and their documents' totals are rewritten. The
// documents are rewritten in one journal transaction for the whole run: a
// crash or a stop anywhere leaves every document of the month as it was, and
// the cards, which only the run reads, are set again by the next run.
#include <cmath>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "ledgers/lotf1/lotf1.h"
#include "ledgers/lotf1/lotf1parts.h"
#include "frame/fields.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::str;
using frame::Fields;

// Peeks at the waiting key and takes it from the buffer only when it is Esc, so any other typed
// key stays for whoever reads the console next.
bool escaped(Runtime& rt) {
  if (frame::console(rt).nextkey() != key::Esc) return false;
  frame::console(rt).inkey();
  frame::showError(rt, "ESC apasat => Abandon");
  return true;
}

bool isAverage(Fields& f) { return xb::alltrim(f.str("METSTOC")) == "CMPL"; }

// Step 4: walking the cards from the end, the closing row of a card gives
// its outputs the average and receives their total.
bool revalueCards(Runtime& rt, dbf::Table& cards) {
  Fields f{cards};
  cards.setOrder(1);
  // Record number of the closing row whose total is still being summed; 0 means no closing row has
  // been met yet.
  uint32_t pending = 0;
  std::string card;
  double average = 0, total = 0;
  // Stores the total on the pending closing row, then returns to the row the walk stood on;
  // otherwise the next skip(-1) would start from the wrong place.
  auto settle = [&] {
    if (!pending) return;
    const uint32_t here = cards.recno();
    cards.goTo(pending);
    f.put("VALE", total);
    cards.goTo(here);
  };
  long n = 0;
  // Order 1 must put a card's closing row after its outputs, so that going backwards the average
  // is known before the first output is met.
  for (cards.goBottom(); !cards.eof() && !cards.bof(); cards.skip(-1)) {
    if (++n % 500 == 1) {
      if (escaped(rt)) return false;
      frame::bottomLine(rt, "Asteptati ! " + f.str("CODMAT"), frame::paletteItem::Help);
    }
    if (cards.deleted() || !isAverage(f)) continue;
    const std::string kind = f.str("TIP");
    // The first 52 characters of CHEIE name the card; the date, row kind and mark that follow
    // differ between its rows.
    const std::string key = f.str("CHEIE").substr(0, 52);
    if (kind == kTipClosing) {
      settle();
      pending = cards.recno();
      card = key;
      total = 0;
      average = f.num("PUMED");
      // documents() later takes the price of the lines from PUSTOC of the closing row, so the
      // average has to be copied there.
      f.put("PUSTOC", average);
    } else if (kind == kTipOutput && pending && key == card) {
      if (f.str("TRSF") != "D") {
        f.put("PUSTOC", average);
        f.put("VALE", average * f.num("CANTE"));
        // Each output is rounded before it is added, as documents() does with its lines: 3 pieces
        // at 1.234 give 3.702 and count as 3.70.
        total += xb::roundHalfAway(average * f.num("CANTE"), 2);
      } else {
        // A row with TRSF "D" keeps its own price and value, but still counts in the card's total
        // of outputs.
        total += f.num("VALE");
      }
    }
  }
  // No further closing row follows the last card of the walk, so its total is written here.
  settle();
  cards.commit();
  return true;
}

struct Revaluation {
  Runtime& rt;
  dbf::Table &cards, &heads, &lines;
  dbf::Table* lots;
  CardsPeriod p;

  // Step 5: the output lines of the month's documents take their card's average.
  bool documents(std::string& error) {
    const std::string from = xb::dtos(p.from), to = xb::dtos(p.to);
    heads.setOrder(2);
    lines.setOrder(1);
    cards.setOrder(1);
    Fields h{heads}, l{lines}, c{cards};
    long n = 0;
    // A soft seek on year and month, such as "2024.03", which stops at the next document when the
    // month has none under that exact key.
    heads.seek(from.substr(0, 4) + "." + from.substr(4, 2), true);
    for (; !heads.eof(); heads.skip(1)) {
      const std::string day = xb::dtos(h.date("DATAFAC"));
      // Dates are compared as yyyymmdd text. allowed() admits only a whole month, so a date past
      // its end belongs to a later month and the walk can stop.
      if (day > to) break;
      if (heads.deleted() || day < from) continue;
      // Documents with TIPBENEF "G" are the ones the extraction marks TRSF "D"; revalueCards()
      // leaves their price alone, so their lines are left alone too.
      if (h.str("STARE").find('V') == std::string::npos || h.str("TIPBENEF") == "G") continue;
      if (++n % 100 == 1) frame::bottomLine(rt, "Asteptati ! " + h.str("TIP") + h.str("NRFAC"), frame::paletteItem::Help);
      const std::string doc = h.str("TIP") + h.str("NRFAC");
      const bool mvi = h.str("NRJUR").rfind("MVI", 0) == 0;
      double sum = 0;
      bool changed = false;
      for (lines.seek(doc); !lines.eof() && l.str("TIP") + l.str("NRFAC") == doc; lines.skip(1)) {
        if (lines.deleted()) continue;
        std::string account = "???", group = l.str("GRUPA");
        if (lots && lots->indexCount() >= 3) {
          lots->setOrder(3);
          if (lots->seek(l.str("CODMAT") + l.str("GEST") + l.str("NRTRAN")) && !lots->deleted()) {
            Fields lf{*lots};
            account = lf.str("CONT");
            group = lf.str("GRUPA");
          }
        }
        // The mark that ends CHEIE is left out, so this text is only the leading part of the
        // stored key.
        const std::string closing = facrCheie(rt, p.flags, account, group) + to + kTipClosing;
        if (!cards.seek(closing) || cards.deleted()) {
          error = "TSUME: " + l.str("GEST") + "-" + group + "-" + l.trimmed("CODMAT") + " absent din fisa !";
          return false;
        }
        if (isAverage(c)) {
          const double price = c.num("PUSTOC");
          // A line already at the card's price is neither journalled nor rewritten; for an MVI
          // journal the two other prices must agree as well.
          const bool differs = l.num("PUCONT") != price ||
                               (mvi && (l.num("PULIV") != price || l.num("PUVIN") != price));
          if (differs) {
            frame::writeTransaction(rt, "facr", lines.recno(), "E");
            l.put("PUCONT", price);
            if (mvi) {
              l.put("PULIV", price);
              l.put("PUVIN", price);
            }
            changed = true;
            frame::crashpoint::pass();
          }
        }
        // Unchanged lines are added too, since the head receives the full total: 3 at 1.234 and 4
        // at 2.50 give 3.70 + 10.00 = 13.70.
        sum += xb::roundHalfAway(l.num("PUCONT") * l.num("CANT"), 2);
      }
      if (!changed) continue;
      sum = xb::roundHalfAway(sum, 2);
      frame::writeTransaction(rt, "fac", heads.recno(), "E");
      h.put("VALINR", sum);
      if (mvi) {
        h.put("VALINC", sum);
        h.put("VALLIV", sum);
        h.put("VALVIN", sum);
      }
      frame::crashpoint::pass();
    }
    return true;
  }
};

// The refusals, in their order; true when the run may go on.
bool allowed(Runtime& rt, const CardsPeriod& p) {
  if (p.empty) {
    frame::showError(rt, "Fisa este vida !");
    return false;
  }
  // With grouping by price the closing row's PUMED is just the key's price, so only cards grouped
  // on plain articles are accepted.
  if (p.flags.article != ' ') {
    frame::askOptions(rt, "", "",
                      {"Pentru calcul C.M.P. lunar executati Extragere cu urmatoarele", "CRITERII DE GRUPARE:",
                       "    Fise pe articole/Pu/Lot [' ',P,L] :  "},
                      {" Abandon "}, 1, str("WARNING"));
    return false;
  }
  const Value archived = shell::lPerArhiva(rt, p.from);
  if (archived.isLogical() && archived.asBool()) {
    frame::showError(rt, "Data inceput perioada <= data arhiva. C.M.P. lunar nu poate fi calculat !");
    return false;
  }
  // With a selection filter some cards would be absent, and documents() fails at the first line
  // whose closing row it cannot find.
  if (!p.unfiltered) {
    frame::showError(rt, "Pentru calcul C.M.P. lunar extrageti fisa fara crirerii de selectie !");
    return false;
  }
  int whole = 0;
  lotfPer(p.from, p.to, &whole);
  if (whole != 1) {
    frame::showError(rt, "Perioada nu este o luna !");
    return false;
  }
  return true;
}

}  // namespace

bool lotfCmpl(Runtime& rt, bool confirm) {
  dbf::Table* cards = frame::tableOf(rt, "lotf");
  if (!cards) return false;
  const CardsPeriod p = cardsPeriod(rt);
  if (!allowed(rt, p)) return false;
  if (confirm && frame::askOptions(rt, "", "Calcul iesiri",
                                   {"C.M.P.lunar se aplica pentru:", "-fisele extrase,",
                                    "-pentru loturile de iesire din luna: " + lotfPer(p.from, p.to), "Executati ?"},
                                   {" Da ", " Nu "}, 1) != 1)
    return false;
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  const int cardsArea = frame::slotOf(rt, "lotf");
  frame::OpenTables tables(rt);
  if (!frame::tableOf(rt, "fac") && !tables.tryUse("fac", "S")) return false;
  if (!frame::tableOf(rt, "facr") && !tables.tryUse("facr", "S")) return false;
  // Declared after the opened tables, so that on an early return it is destroyed before them.
  frame::LockedTables locked;
  for (const char* a : {"tran", "lotm", "fac", "facr"}) {
    dbf::Table* t = frame::tableOf(rt, a);
    if (!t) return false;
    // The lock call names no table and works on the selected area, hence the selection before each
    // one.
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, a));
    if (!frame::filLock(rt, Value())) return false;
    locked.tables.push_back(t);
  }
  // The cards come first because documents() reads the price that this step writes on the closing
  // rows.
  bool ok = revalueCards(rt, *cards);
  if (ok) {
    Revaluation r{rt, *cards, *frame::tableOf(rt, "fac"), *frame::tableOf(rt, "facr"), frame::tableOf(rt, "lotm"), p};
    frame::DocumentUpdate u;
    u.busyText = "ABANDONARE Calcul C.M.P. lunar";
    u.body = [&r](Runtime&, std::string& error) { return r.documents(error); };
    u.logText = [](Runtime&) { return std::string("Calcul C.M.P. lunar"); };
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
    std::string error;
    ok = frame::runDocumentUpdate(rt, u, !frame::inTransaction(rt), &error) == frame::UpdateOutcome::Done;
    // The text is filled when documents() misses a card; a failure that leaves it empty adds no
    // message here.
    if (!ok && !error.empty()) frame::showError(rt, error);
    frame::tableOf(rt, "fac")->commit();
    frame::tableOf(rt, "facr")->commit();
  }
  // Released before the tables this run opened are closed, never after.
  for (dbf::Table* t : locked.tables) t->unlockAll();
  // Emptied so that no pointer is kept to a table that close() is about to shut.
  locked.tables.clear();
  tables.close();
  xdb::workAreas(rt).selectArea(cardsArea);
  if (cards->indexCount() >= 1) cards->setOrder(1);
  cards->goTop();
  return ok;
}

}  // namespace ledgers
