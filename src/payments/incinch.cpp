// Closing a sheet: its balance record, and in a currency journal the
// revaluation of the balance at the month's revaluation rate. Every write
// is made inside the log entry and one journal transaction, so that a
// failed log lock or a crash leaves the sheet open and its records as they were.
#include <cctype>

#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "payments/inc.h"
#include "services/dates.h"
#include "shell/access.h"
#include "shell/formkit.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// The width only bounds the number and its padding is cut off: 1250.5 with 12 and 2 gives
// "1250.50".
std::string trimmedNumber(double v, int width, int dec) {
  return xb::trimmed(xb::formatNumber(v, width, dec));
}

// Called before the fields of a record are changed. Outside a transaction it does nothing.
void journalled(Runtime& rt, dbf::Table& t, const char* op) {
  if (frame::inTransaction(rt)) frame::writeTransaction(rt, "inc", t.recno(), op);
}

}  // namespace

// Returns an empty text when the sheet was closed and otherwise the message to show. The checks
// and the walk only read; the changes wait in writeHeader, so a refusal on the way alters no
// record. The table inc must already be open.
std::string closeSheet(Runtime& rt, const std::string& journalIn, const std::string& sheetIn) {
  dbf::Table& t = *frame::tableOf(rt, "inc");
  const std::string journal = frame::padded(journalIn, 5), sheet = frame::padded(sheetIn, 6);
  const std::string currency = journalCurrency(rt, journal);
  const bool inCurrency = !xb::alltrim(currency).empty();
  // No process adds or changes a record of the table while the sheet closes.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
  // The lock goes to the selected area, so the selection above must come first. It is taken before
  // the checks, so what they find still holds at the write. It is not released here; incInch does
  // that in its own guard.
  if (!frame::filLock(rt, Value())) return "Incasari/plati nu poate fi blocat";
  if (sheet[0] == '~') return "Fila nu poate fi inchisa !";
  if (incExSold(rt, journal, sheet)) return "Fila este deja inchisa !";
  if (incExUrmSold(rt, journal, sheet)) return "Fila urmatoare este inchisa !";
  KeepPlace keep(t);
  t.setOrder(1);
  Fields f{t};
  if (!t.seek(journal + sheet, true) || f.str("NRJUR") != journal || f.str("NRFILA") != sheet)
    return "Fila fara incasari/plati !";
  const uint32_t first = t.recno();
  int64_t leiC = 0, val = 0;
  // The record before the sheet's first is the last one of the previous sheet. It must be a
  // balance record, and its sums open this sheet. If the table begins here or another journal
  // precedes, the opening balance stays zero.
  t.skip(-1);
  if (!t.bof() && f.str("NRJUR") == journal) {
    if (f.str("TIPIP") != "S") return "Fila precedenta nu este inchisa !";
    // Sums are kept as whole cents, so that adding many records gathers no fractions.
    leiC = cents(f.num("SUMA"));
    val = cents(f.num("SUMAVAL"));
  }
  // The walk: balances in cents, the revaluation records and the rate of the last.
  // Every revaluation record is zeroed, so the sheet's records add up to its balance.
  std::vector<uint32_t> revaluations;
  uint32_t revaluation = 0;
  double rate = 0;
  int64_t balanceDate = 0;
  // Returns to the sheet's first record, since the look at the previous sheet moved the table.
  for (t.goTo(first); !t.eof() && f.str("NRJUR") == journal && f.str("NRFILA") == sheet; t.skip(1)) {
    if (t.deleted()) continue;
    if (frame::padded(f.str("MONEDA"), 3) != currency) return "Incasari/Plati in diverse monezi in acelasi jurnal !";
    // Ends up as the date of the last live record in order, which the balance record then carries.
    balanceDate = f.date("DATA");
    // The old amounts of a revaluation record are left out of the sums, because they are rewritten
    // below. In a journal without currency such a record counts like any other.
    if (inCurrency && f.str("TIPDOC").compare(0, 4, "REEV") == 0) {
      revaluation = t.recno();
      revaluations.push_back(revaluation);
      int64_t rateDate = 0;
      rate = partners::vfCschRev(rt, currency, balanceDate, &rateDate);
      int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
      xb::ymdFromJulian(balanceDate, y1, m1, d1);
      if (rateDate) xb::ymdFromJulian(rateDate, y2, m2, d2);
      // The rate must fall in the record's own month: for a record of 31 March a rate of 29 March
      // will do, one of 28 February will not. A missing rate date leaves y2 at zero and is refused
      // as well.
      if (rate == 0 || y1 != y2 || m1 != m2)
        return "Lipsa curs reevaluare in luna curenta pentru data: " + services::formatDate(balanceDate, "aaaa/ll/zz");
      continue;
    }
    // Payments lower the balance; the other records raise it.
    const int sign = f.str("TIPIP") == "P" ? -1 : 1;
    leiC += sign * cents(f.num("SUMA"));
    val += sign * cents(f.num("SUMAVAL"));
  }
  // The revaluation: what the currency balance is worth at the rate, against the lei balance.
  int64_t revalued = 0;
  std::string remark;
  if (revaluation) {
    // With 1000.00 in currency, a rate of 4.95 and 4900.00 lei, the result is 4950.00 - 4900.00 =
    // 50.00. With 5000.00 lei it is -50.00.
    revalued = cents(xb::roundHalfAway(rate * lei(val), 2)) - leiC;
    const std::string c = trimmedNumber(lei(val), 12, 2), r = trimmedNumber(rate, 9, 6),
                      l = trimmedNumber(lei(leiC), 15, 2);
    // The terms are turned round for a loss, so the remark works out to the positive amount
    // stored: "= 5000.00 - 1000.00 x 4.950000".
    remark = revalued >= 0 ? "= " + c + " x " + r + " - " + l : "= " + l + " - " + c + " x " + r;
  }

  frame::DocumentUpdate u;
  u.busyText = "Inchidere fila ABANDONATA";
  u.logText = [](Runtime&) { return std::string("Inchidere fila"); };
  u.writeHeader = [&](Runtime& rt) {
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "inc"));
    for (const uint32_t rec : revaluations) {
      t.goTo(rec);
      journalled(rt, t, "E");
      // Only the last revaluation record carries the difference, always as a positive amount; its
      // sign goes into TIPIP. Earlier ones are set to zero, or the sheet would count the
      // difference twice.
      const int64_t amount = rec != revaluation ? 0 : revalued < 0 ? -revalued : revalued;
      if (rec == revaluation) {
        f.put("TIPIP", revalued < 0 ? "P" : "I");
        f.put("OBS2FAC", frame::padded(remark, 40));
      }
      // A revaluation changes the lei balance alone, so its currency amount is zero.
      f.put("SUMAVAL", 0.0);
      f.put("SUMAREV", 0.0);
      f.put("SUMA", lei(amount));
      f.put("SUMAFAC", lei(amount));
      t.commit();
      frame::crashpoint::pass();
    }
    // From here on f writes to the newly added record and no longer to a revaluation record.
    if (!frame::addRecJournaled(rt, "inc")) return;
    f.put("NB_UPD", 0.0);
    f.put("NRJUR", journal);
    f.put("NRFILA", sheet);
    f.putDate("DATA", balanceDate);
    f.putDate("DATADOC", balanceDate);
    f.put("TIPIP", "S");
    f.put("TIPDOC", "SOLD ");
    f.put("MODEL", " ");
    f.put("NRDOC", std::string(20, '-'));
    f.put("OBS1FAC", std::string(40, '-'));
    f.put("OBSPART", std::string(40, '-'));
    f.put("OBS2FAC", std::string(40, ' '));
    f.put("STARE", "   ");
    f.put("MONEDA", currency);
    // These two sums are what the next sheet reads as its opening balance. In the example above
    // they are 1000.00 and 4900.00 + 50.00 = 4950.00.
    f.put("SUMAVAL", lei(val));
    f.put("SUMA", lei(leiC + revalued));
    t.commit();
    frame::crashpoint::pass();
  };
  std::string error;
  // A transaction of its own is asked for only when the caller has none running. A failure without
  // a text is reported as the locked log.
  const frame::UpdateOutcome r = frame::runDocumentUpdate(rt, u, !frame::inTransaction(rt), &error);
  if (r != frame::UpdateOutcome::Done) return error.empty() ? std::string(frame::kLogLocked) : error;
  return "";
}

// The form edits a private variable, and sheet is changed only when the form is accepted; on false
// it keeps the caller's value.
bool incGetFila(Runtime& rt, const std::string& title, std::string& sheet) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("INC_GFILA", str(frame::padded(sheet, 6)));
  con::GetPtr g = shell::formField(rt, 2, 12, "INC_GFILA", "@!", false);
  const Value items = frame::arrayOf({shell::sayItem(2, 6, str("Fila:")), g->self()});
  if (!shell::runForm(rt, 8, 24, 14, 55, title, items, "GET")) return false;
  const Value v = rt.getVarOr("INC_GFILA");
  sheet = frame::padded(v.isString() ? v.asString() : "", 6);
  return true;
}

void incInch(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t) return;
  Runtime::PrivateFrame privates(rt);
  // Declared before the access test and private, so the caller's X_OPER is back on return.
  rt.declarePrivate("X_OPER", str("A"));
  if (!shell::accessTest(rt, str("A"), Value())) return;
  xdb::WorkAreas& areas = xdb::workAreas(rt);
  areas.selectArea(frame::slotOf(rt, "inc"));
  if (!frame::filLock(rt, Value())) return;
  // Releases the lock on every way out. Being declared before the other two guards, it is
  // destroyed last, after the filter and the repaint.
  struct Unlock {
    dbf::Table& t;
    ~Unlock() { t.unlockAll(); }
  } unlock{*t};
  // Destroyed after the filter is back: the browse shows the balance record written.
  struct Repaint {
    Runtime& rt;
    dbf::Table& t;
    bool on = false;
    ~Repaint() {
      if (!on) return;
      if (const frame::Window w = frame::browseWindow(rt, incEntity(rt)); w.valid())
        frame::fwRefreshPos(rt, w, t.eof() ? 0 : t.recno(), false);
    }
  } repaint{rt, *t};
  // The browse filter is off while the sheet is walked.
  xdb::Area* area = frame::areaOf(rt, "inc");
  // Both parts are copied before clearFilter, for the guard to put back. With the filter on, the
  // walk could miss records and give a wrong balance.
  const Value filter = area->filterBlock;
  const std::string filterText = area->filterText;
  areas.clearFilter(*area);
  struct Refilter {
    xdb::WorkAreas& areas;
    xdb::Area* area;
    Value block;
    std::string text;
    ~Refilter() {
      if (!text.empty()) areas.setFilter(*area, block, text);
    }
  } refilter{areas, area, filter, filterText};
  Fields f{*t};
  // At end of file there is no record to read, so the journal comes from the browse and the sheet
  // is offered blank.
  const std::string journal = t->eof() ? frame::padded(frame::documentBrowseState(rt).journal, 5) : f.str("NRJUR");
  // The sheet of the current record, closed or not: the checks say why it cannot be closed.
  std::string sheet = t->eof() ? std::string(6, ' ') : f.str("NRFILA");
  if (!incGetFila(rt, "Inchidere FILA", sheet)) return;
  const std::string refused = closeSheet(rt, journal, sheet);
  if (!refused.empty()) frame::showError(rt, refused);
  // Set only after a successful closing; a refusal leaves the browse where it was.
  repaint.on = refused.empty();
}

// Adds up the parts of one split document within its sheet and shows the total. It beeps when
// there is no record or its number does not end in a slash and two digits.
void incSum(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t || t->eof()) return frame::beepKey(rt);
  Fields f{*t};
  const std::string number(xb::rtrim(f.str("NRDOC")));
  const size_t n = number.size();
  auto split = [](const std::string& s) {
    return s.size() >= 3 && s[s.size() - 3] == '/' && std::isdigit((unsigned char)s[s.size() - 2]) &&
           std::isdigit((unsigned char)s[s.size() - 1]);
  };
  if (!split(number)) return frame::beepKey(rt);
  const std::string base = number.substr(0, n - 3);
  const std::string journal = f.str("NRJUR"), sheet = f.str("NRFILA");
  // Copied before the walk, since f reads whichever record the table stands on. TIPIP is part of
  // it, so the records summed share one direction and need no sign.
  const std::string same = f.str("TIPIP") + f.str("TIPDOC") + f.str("DATA") + f.str("DATADOC");
  const std::string currency(xb::alltrim(f.str("MONEDA")));
  int64_t leiC = 0, val = 0;
  {
    // The inner block ends the keeper's life before the result is shown.
    KeepPlace keep(*t);
    t->setOrder(1);
    for (t->seek(journal + sheet, true); !t->eof() && f.str("NRJUR") == journal && f.str("NRFILA") == sheet;
         t->skip(1)) {
      const std::string other(xb::rtrim(f.str("NRDOC")));
      // Equal length, equal beginning and a split ending together leave only the last two digits
      // free: "125/01" and "125/02" belong together, "1250/01" does not.
      if (t->deleted() || other.size() != n || other.compare(0, base.size(), base) != 0 || !split(other)) continue;
      if (f.str("TIPIP") + f.str("TIPDOC") + f.str("DATA") + f.str("DATADOC") != same) continue;
      leiC += cents(f.num("SUMA"));
      val += cents(f.num("SUMAVAL"));
    }
  }
  std::string line = "Suma totala   : ";
  if (!currency.empty()) line += xb::formatNumber(payments::lei(val), 12, 2) + " " + currency + " / ";
  line += xb::trimmed(xb::formatNumber(payments::lei(leiC), 12, 2)) + " lei";
  frame::askOptions(rt, "", "", {line, "in documentele: " + base + "/.."}, {" Revenire "}, 1);
}

}  // namespace payments
