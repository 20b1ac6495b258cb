// The period-end runs over an extraction grouped down to documents: the
// revaluation of open currency documents (both methods, both sides) and the
// client provisions. Every candidate is checked before anything is written;
// then each record is written with its document in a transaction of its own,
// under file locks on inc and the documents' table for the whole run.
#include <fstream>
#include <map>
#include <optional>

#include "frame/catalogue.h"
#include "frame/docupdate.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/messages.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "invoices/fac/fac.h"
#include "ledgers/facf/facf.h"
#include "output/memowin.h"
#include "partners/cf.h"
#include "partners/csch.h"
#include "payments/inc.h"
#include "frame/fields.h"
#include "scripts/gcmd.h"
#include "scripts/tdoclib.h"
#include "services/common.h"
#include "services/dates.h"
#include "services/numbers.h"
#include "shell/access.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

using frame::Fields;
using frame::str;

// Balances are rounded to two decimals before they are compared with zero, so the residue of a
// floating-point subtraction such as 0.0000001 does not make a settled document look open.
double r2(double v) { return xb::roundHalfAway(v, 2); }
// A number as LTRIM(STR(...)) writes it.
std::string num(double v, int width, int decimals) { return xb::trimmed(xb::formatNumber(v, width, decimals)); }
// Day first, for the error lines and the progress text; ymd gives the year-first form that the
// confirmation shows.
std::string dmy(int64_t d) { return services::formatDate(d, "zz/ll/aaaa"); }
std::string ymd(int64_t d) { return services::formatDate(d, "aaaa/ll/zz"); }
// The sheet named by a date, "aallzz".
std::string sheetOfDate(int64_t d) { return xb::dtos(d).substr(2, 6); }
// Calls that work on the current area, such as the access test and the installation's command,
// need this before them.
void select(Runtime& rt, const char* alias) { xdb::workAreas(rt).selectArea(frame::slotOf(rt, alias)); }

// Reev1 adds the new difference to what the document already carries in VALREV. Reev2 and Prov
// compute the whole value anew, store it in VALREV2 or VALPRV2, and record just the change against
// what was booked before.
enum class Run { Reev1, Reev2, Prov };

// What a run writes and the words it uses.
struct Kind {
  // Side and run together decide the table, the record type and the texts. Provisions are started
  // for clients alone, so the Prov branches that ignore the side are sufficient.
  Side side;
  Run run;
  bool clients() const { return side == Side::Clients; }
  const char* docTable() const { return clients() ? "fac" : "tran"; }
  std::string docWord() const { return clients() ? " Factura " : " Receptia "; }
  // The codes are filled to five characters because TIPDOC is compared whole, without trimming, in
  // gather and existingRecord.
  std::string type() const { return run == Run::Prov ? "PRV  " : clients() ? "REVC " : "REVF "; }
  // The value of TIPIP in the run's records. checkReev uses the same value to recognise the
  // payments of a document, so records of the other direction are passed over.
  std::string kind() const { return clients() ? "I" : "P"; }
  std::string reminder() const {
    if (run == Run::Prov) return "Executati Extragere pentru includere PRV create/actualizate";
    return clients() ? "Executati Extragere pentru includere REVC create/actualizate"
                     : "Executati Extragere pentru includere REVF create/actualizate";
  }
  std::string logText() const {
    if (run == Run::Prov) return "Calcul provizioane facturi";
    return clients() ? "Reevaluare facturi clienti externe" : "Reevaluare facturi furnizori externe";
  }
  // Name of the installation's command that writeOne runs on the filled buffer before the record
  // is written.
  std::string hook() const { return run == Run::Prov ? "PFACF" : clients() ? "RFACF" : "RFURF"; }
  std::string abandoned() const { return run == Run::Prov ? "Calcul provizioane abandonat" : "Reevaluare abandonata"; }
};

// A closing row of the extraction that qualifies, with its group's opening.
struct Candidate {
  // Number, account, type and partner keep the blanks of the extraction. The currency is trimmed,
  // so an empty one means a document in lei.
  std::string number, part, currency, account, partnerType, partner, name;
  // Zero when the row has no due date; such a document gets no new provision.
  int64_t due = 0;
  // Invoiced less paid, in currency and in lei, rounded to two decimals.
  double cur = 0, lei = 0;          // the balances at the end of the period
  double openCur = 0;               // the opening currency balance
  double booked = 0;                // revaluation (method 2) or provisions booked before the period
  // Filled for method 1 alone. checkReev compares it with the record in inc to find out whether
  // the extraction is still current.
  double held = 0;                  // what the extraction holds of this run's records of the end date
  // Set when the balance is gone but an earlier amount remains to be taken back; the record then
  // carries that amount with the opposite sign.
  bool reversal = false;
  std::string journal, sheet;       // where its record goes
  std::string code;                 // the provision code
};

// Lives for one run: gather fills the candidates, the checks complete or drop them, and writeOne
// reads them. Once errors is set nothing clears it, and the run ends before the first write.
struct RunState {
  Kind k{Side::Clients, Run::Reev1};
  SheetCriteria c;
  std::string errorFile;
  bool errors = false;
  std::vector<Candidate> candidates;
  std::map<std::string, std::string> journalOf;  // currency -> "MIR" journal ("" none)
};

// The file is opened and closed for each line, so it is complete on disk when the viewer opens it.
// Binary mode keeps the written CR LF as it is on every platform.
void error(RunState& s, const std::string& line) {
  std::ofstream f(s.errorFile, std::ios::binary | std::ios::app);
  f << line << "\r\n";
  s.errors = true;
}

// The station's number in the name keeps two stations from writing into one list. The provisions
// share the clients' file, which periodRun empties at the start of its checks.
std::string errorFileOf(Runtime& rt, Side side) {
  return services::joinPath(services::tempDir(rt),
                            std::string(side == Side::Clients ? "FISAC_" : "FISAF_") + services::stationId(rt) + ".TXT");
}

// With negatives, -12.30 qualifies; without them it does not. A balance of 0.004 rounds to zero
// and qualifies in neither case.
bool qualifies(double balance, bool negatives) { return negatives ? r2(balance) != 0 : r2(balance) > 0; }

// Off unless the side's section holds the text DA, in either case and with or without blanks
// around it. A missing section, a missing entry or a value of another type all leave negative
// balances out.
bool negativesRevalued(Runtime& rt, Side side) {
  Value pairs = Value::newArray();
  Value v;
  return shell::xparamSct(rt, "S_PARAM", side == Side::Clients ? "FISE_CLIENTI" : "FISE_FURNIZORI", pairs) &&
         shell::xparamGv(pairs, "REEV_FACT_NEGATIVE", &v) && v.isString() && xb::upper(xb::trimmed(v.asString())) == "DA";
}

// The first journal beginning "MIR" whose records carry the currency, in the order of inc.
std::string mirJournal(Runtime& rt, RunState& s, const std::string& currency) {
  // An empty result is remembered too, so a currency without a journal is searched for once and
  // not again for each of its documents.
  auto it = s.journalOf.find(currency);
  if (it != s.journalOf.end()) return it->second;
  std::string found;
  dbf::Table* inc = frame::tableOf(rt, "inc");
  if (inc) {
    payments::KeepPlace keep(*inc);
    // Order 1 begins with the journal and then the sheet, which lets the scan stop at the first
    // journal not beginning with MIR.
    inc->setOrder(1);
    Fields f{*inc};
    for (inc->seek("MIR", true); !inc->eof() && f.str("NRJUR").compare(0, 3, "MIR") == 0; inc->skip(1)) {
      if (inc->deleted()) continue;
      const std::string j = f.str("NRJUR");
      if (xb::trimmed(payments::journalCurrency(rt, j)) == currency) {
        found = j;
        break;
      }
      // The journal's other records carry its currency too: on to the next journal.
      inc->seek(j + "\x7f", true);
      // The soft seek passes the journal's last record, and the step back returns to it. The
      // loop's own skip then reaches the first record of the next journal; without the step back
      // that record would be missed.
      inc->skip(-1);
    }
  }
  s.journalOf[currency] = found;
  return found;
}

// The sheet a new record of the journal goes on: its last sheet, or the next
// one after a balance record; "" when the number cannot grow.
std::string lastSheet(Runtime& rt, const std::string& journal, std::string* last) {
  // Works by seeking just beyond the journal's last key and stepping back, then further back over
  // deleted records while they belong to the same journal.
  dbf::Table& t = *frame::tableOf(rt, "inc");
  payments::KeepPlace keep(t);
  t.setOrder(1);
  const std::string j = frame::padded(journal, 5);
  t.seek(j + "\x7f", true);
  t.skip(-1);
  Fields f{t};
  while (!t.bof() && !t.eof() && f.str("NRJUR") == j && t.deleted()) t.skip(-1);
  // Here last stays empty, which tells the caller that the journal has no records. An empty result
  // with last filled means instead that the sheet number could not be increased.
  if (t.bof() || t.eof() || f.str("NRJUR") != j) return "";
  *last = f.str("NRFILA");
  if (f.str("TIPIP") != "S") return *last;
  // Padded to the field's six characters so that the comparison below detects a number that came
  // back unchanged.
  const std::string next = frame::padded(services::nextDocNumber(f.str("NRFILA")), 6);
  return next == *last ? "" : next;
}

// The run's record of the document at the end date in inc, 0 when none.
uint32_t existingRecord(dbf::Table& inc, const Kind& k, const std::string& number, const std::string& part,
                        int64_t date) {
  // STARE is not tested, so a cancelled record is found as well. checkReev then counts its amount
  // as zero, and writeOne fills that record again instead of adding a second one for the same
  // date.
  payments::KeepPlace keep(inc);
  inc.setOrder(3);
  Fields f{inc};
  // Order 3 is searched by number and part together, so another part of the same document number
  // ends the loop.
  const std::string key = frame::padded(number, 6) + frame::padded(part, 1);
  for (inc.seek(key, true); !inc.eof() && f.str("NRFAC") + frame::padded(f.str("TIPFACT"), 1) == key; inc.skip(1))
    if (!inc.deleted() && f.str("TIPDOC") == k.type() && f.str("TIPIP") == k.kind() && f.date("DATA") == date)
      return inc.recno();
  return 0;
}

// Leaves the table on the found document. checkProv reads its provision code and writeOne takes
// its record number straight after the call.
bool seekDocument(Runtime& rt, const Kind& k, const std::string& number) {
  return k.clients() ? payments::seekInvoice(rt, number) : payments::seekGoodsReceipt(rt, number);
}

// The candidates of the extraction held by the side's table, in key order.
// Method 1 reads no opening; the coherence of each group is checked.
void gather(Runtime& rt, RunState& s, bool negatives) {
  // One pass in which an opening row sets the group's figures, the rows between may add to held,
  // and a closing row turns them into a candidate. This relies on the order of index 1, where the
  // opening precedes the closing of its group.
  dbf::Table& t = *frame::tableOf(rt, sheetAlias(s.k.side));
  payments::KeepPlace keep(t);
  if (t.indexCount() >= 1) t.setOrder(1);
  Fields f{t};
  // Account, currency, order, partner type, partner, number and part: opening and closing rows
  // belong together when all seven agree.
  auto groupOf = [&] {
    return f.str("CONT") + f.str("MONEDA") + f.str("NRCMD") + f.str("TIPPART") + f.str("PARTENER") + f.str("NR") +
           f.str("TIPFACT");
  };
  std::string openKey;
  bool opened = false;
  double openCur = 0, booked = 0, held = 0;
  long shown = 0;
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    const std::string kind = f.str("TIPINR");
    // The opening row is not itself a candidate. Its figures wait in the local variables until the
    // closing row arrives.
    if (kind == "B3+") {
      openKey = groupOf();
      opened = true;
      openCur = f.num("DOLFAC");
      // What was already recorded before the period; the amount written later is the new value
      // less this one.
      booked = s.k.run == Run::Prov ? f.num("VALPRV2") : f.num("VALREV2");
      held = 0;
      continue;
    }
    // What the extraction holds of this run's records dated at the period end.
    if (f.str("TIPDOC") == s.k.type() && f.date("DATA") == s.c.to) {
      held = r2(held + (s.k.run == Run::Reev1 ? f.num("VALFAC") : 0));
      continue;
    }
    // Invoices, payments and other rows between the opening and the closing are not needed singly,
    // since the closing row carries the totals.
    if (f.str("TIPDOC") != "TSUME") continue;
    Candidate c;
    c.number = f.str("NR");
    c.part = frame::padded(f.str("TIPFACT"), 1);
    c.currency = xb::trimmed(f.str("MONEDA"));
    c.account = f.str("CONT");
    c.partnerType = f.str("TIPPART");
    c.partner = f.str("PARTENER");
    c.name = f.str("DENUMIRE");
    c.due = f.date("DATASCAD");
    // With 100.00 invoiced and 40.00 paid the currency balance is 60.00; the lei balance on the
    // next line is formed the same way.
    c.cur = r2(f.num("DOLFAC") - f.num("DOLPLA"));
    c.lei = r2(f.num("VALFAC") - f.num("VALPLA"));
    c.held = held;
    // The screen is refreshed for closing rows 1, 17, 33 and so on, because writing it for each
    // one would slow the pass.
    if (++shown % 16 == 1)
      frame::console(rt).say(12, 14, frame::padded("Document: " + xb::trimmed(c.number) + " Data: " + dmy(f.date("DATA")), 52));
    // Method 1 leaves here, before the coherence test: it uses neither the opening balance nor the
    // amount booked before.
    if (s.k.run == Run::Reev1) {
      if (c.currency.empty() || !qualifies(c.cur, negatives)) continue;
      s.candidates.push_back(c);
      continue;
    }
    // Evaluated before opened is cleared below. Clearing it makes a second closing row without an
    // opening of its own count as incoherent.
    const bool coherent = opened && openKey == groupOf();
    c.openCur = openCur;
    c.booked = booked;
    opened = false;
    if (s.k.run == Run::Reev2) {
      if (c.currency.empty()) continue;
      const bool open = qualifies(c.cur, negatives);
      // A reversal needs a balance of exactly zero now and an opening balance that qualified. When
      // negatives are not revalued, a balance that has fallen below zero is neither open nor a
      // reversal and is left alone.
      c.reversal = !open && r2(c.cur) == 0 && qualifies(openCur, negatives);
      if (!open && !c.reversal) continue;
    } else {
      // The due date must lie before the end of the period; a document due on the last day gets no
      // provision yet.
      const bool open = c.lei > 0 && c.due && c.due < s.c.to;
      // Paid in full with a provision still booked: that provision is to be taken back.
      c.reversal = c.lei == 0 && booked > 0;
      if (!open && !c.reversal) continue;
    }
    // Tested after the filters, so an incoherent group that the run would not touch does not block
    // it.
    if (!coherent) {
      error(s, " Fisa incoerenta, reextrageti!");
      continue;
    }
    s.candidates.push_back(c);
  }
}

// The revaluation rate of the currency at the end date, 0 when missing or of another month.
double rateAt(Runtime& rt, const std::string& currency, int64_t end) {
  // Receives the date of the rate that was found, which can be earlier than the end date.
  int64_t when = 0;
  const double rate = partners::vfCschRev(rt, currency, end, &when);
  if (!rate || !when) return 0;
  int y1 = 0, m1 = 0, d1 = 0, y2 = 0, m2 = 0, d2 = 0;
  xb::ymdFromJulian(when, y1, m1, d1);
  xb::ymdFromJulian(end, y2, m2, d2);
  // For an end of 31 March a rate of 29 March is accepted and one of 28 February refused. Both the
  // checks and amountsOf go through this function, so they judge a rate alike.
  return y1 == y2 && m1 == m2 ? rate : 0;
}

// The checks of the revaluation; the journal and sheet of each candidate set.
void checkReev(Runtime& rt, RunState& s) {
  // Faults are collected for the whole list instead of stopping at the first, so the operator sees
  // them together.
  dbf::Table& inc = *frame::tableOf(rt, "inc");
  const int64_t end = s.c.to;
  // Keeps the journal's own faults from being reported again for each further document in the same
  // currency.
  std::map<std::string, bool> journalsChecked;
  for (Candidate& c : s.candidates) {
    const std::string doc = s.k.docWord() + xb::trimmed(c.number) + "-" + xb::trimmed(c.part);
    if (!rateAt(rt, c.currency, end))
      error(s, doc + " lipsa curs reev.:" + c.currency + " data:" + dmy(end));
    c.journal = mirJournal(rt, s, c.currency);
    if (c.journal.empty()) {
      error(s, doc + " jurnal MIR absent/neinitializat pentru moneda:" + c.currency);
    } else if (s.k.run == Run::Reev1) {
      // Method 1 files its records on the sheet of the end date: for 31 March 2024 that is 240331.
      c.sheet = frame::padded(sheetOfDate(end), 6);
      if (!journalsChecked.count(c.journal)) {
        journalsChecked[c.journal] = true;
        dbf::Table& t = inc;
        payments::KeepPlace keep(t);
        t.setOrder(1);
        // The seek may stop on a later key, so journal and sheet are both compared before the
        // sheet counts as existing.
        const bool exists = t.seek(c.journal + c.sheet, true) && Fields{t}.str("NRJUR") == c.journal &&
                            Fields{t}.str("NRFILA") == c.sheet;
        // A balance on the sheet or on one after it would no longer agree if a record were added
        // here. A sheet that does not exist yet is not tested.
        if (exists && (payments::incExSold(rt, c.journal, c.sheet) || payments::incExUrmSold(rt, c.journal, c.sheet)))
          error(s, " Fila " + c.journal + "/" + c.sheet + " sau fila urmatoare este inchisa");
      }
    } else if (!journalsChecked.count(c.journal)) {
      journalsChecked[c.journal] = true;
      std::string last;
      c.sheet = lastSheet(rt, c.journal, &last);
      if (last.empty())
        error(s, " " + c.journal + " -jurnalul nu este initializat in Incasari/Plati!");
      else if (c.sheet.empty())
        error(s, " " + c.journal + "-" + last + " -nr.fila nu poate fi incrementata!");
    } else {
      // The journal was already checked for an earlier document; just the sheet is needed, and a
      // fault is not reported twice.
      std::string last;
      c.sheet = lastSheet(rt, c.journal, &last);
    }
    if (s.k.run == Run::Reev1) {
      // A receipt after the revaluation date would be revalued with it.
      payments::KeepPlace keep(inc);
      inc.setOrder(3);
      Fields f{inc};
      const std::string key = frame::padded(c.number, 6) + c.part;
      for (inc.seek(key, true); !inc.eof() && f.str("NRFAC") + frame::padded(f.str("TIPFACT"), 1) == key; inc.skip(1)) {
        // Only records with V in STARE and of the run's own TIPIP count as payments; cancelled
        // ones do not hinder the revaluation.
        if (inc.deleted() || f.str("TIPIP") != s.k.kind() || f.str("STARE").find('V') == std::string::npos) continue;
        if (f.date("DATA") <= end) continue;
        error(s, doc + " cu plata dupa data reev.: " + f.str("NRJUR") + "-" + f.str("NRFILA") + "-" + dmy(f.date("DATA")) +
                     "-" + xb::trimmed(f.str("NRDOC")));
        // One late payment is enough to refuse the document, so the others are not listed.
        break;
      }
      // A revaluation of the date that the extraction does not hold (a second run, or a
      // retry after a run that stopped) would be added to the document again.
      // Likewise one cancelled or gone since the extraction would be left out of the new amount.
      double booked = 0;
      // If inc holds a valid 50.00 for the date but the extraction holds 0.00, the lei balance
      // lacks those 50.00 and they would be booked twice. Equal amounts let a repeated run add
      // just the remaining difference.
      if (const uint32_t rec = existingRecord(inc, s.k, c.number, c.part, end)) {
        payments::KeepPlace k2(inc);
        inc.goTo(rec);
        Fields r{inc};
        if (r.str("STARE").find('V') != std::string::npos) booked = r.num("SUMAREV");
      }
      // Compared as cents, since two doubles for the same amount may differ in their last bits.
      if (payments::cents(booked) != payments::cents(c.held))
        error(s, doc + " reevaluarea din " + dmy(end) + " difera de cea din fise: " + s.k.reminder());
    }
    if (!seekDocument(rt, s.k, c.number)) error(s, s.k.docWord() + xb::trimmed(c.number) + " nu exista");
  }
}

// The checks of the provisions: the invoice and its provision function, the journal "MIOL ".
void checkProv(Runtime& rt, RunState& s) {
  dbf::Table* fac = frame::tableOf(rt, "fac");
  // Without the field COD_PRV the code stays empty for each invoice, and the loop below drops them
  // all.
  const bool codes = fac && fac->fieldIndex("COD_PRV") >= 0;
  std::vector<Candidate> kept;
  for (Candidate& c : s.candidates) {
    if (!payments::seekInvoice(rt, c.number)) {
      error(s, " Factura " + xb::trimmed(c.number) + " nu exista");
      continue;
    }
    c.code = codes ? Fields{*fac}.str("COD_PRV") : std::string();
    // Without a provision code the invoice is neither verified nor written.
    if (xb::trimmed(c.code).empty()) continue;
    // A reversal takes back the booked amount and needs no percentage, so its provision function
    // is not tried.
    if (!c.reversal) {
      std::string why;
      // A trial call with the same function and the same number of days as amountsOf will use. Its
      // result is dropped here; what matters is the message in why, which must stop the run before
      // anything is written.
      partners::coFct(rt, str("CAL-PRV-" + frame::padded(c.code, 5).substr(3, 2)), Value::number(double(s.c.to - c.due), 10, 0),
                      Value(), &why);
      if (!why.empty()) error(s, " Factura " + xb::trimmed(c.number) + " " + why);
    }
    kept.push_back(c);
  }
  // Invoices without a code leave the list here, so the progress counter and the writing see just
  // the remaining ones.
  s.candidates = kept;
  const std::string journal = "MIOL ";
  bool has = false;
  const std::string currency = payments::journalCurrency(rt, journal, &has);
  std::string last, sheet;
  if (!has) {
    error(s, " " + journal + " -jurnalul nu este initializat in Incasari/Plati!");
  } else if (!xb::trimmed(currency).empty()) {
    // Provisions are kept in lei, therefore the journal must not be bound to a currency.
    error(s, " " + journal + " -jurnal initializat pentru valuta!");
  } else if ((sheet = lastSheet(rt, journal, &last)).empty()) {
    error(s, " " + journal + "-" + last + " -nr.fila nu poate fi incrementata!");
  }
  // The provisions of a run share one journal and one sheet, determined once above.
  for (Candidate& c : s.candidates) {
    c.journal = journal;
    c.sheet = sheet;
  }
}

// The amounts of a candidate's record: its amount, the document's new value, the remark.
struct Amounts {
  // amount goes into the record in inc. value replaces the document's field for method 2 and the
  // provisions; method 1 leaves it at zero because it adds amount to the field.
  double amount = 0, value = 0;
  std::string obs1, obs2;
  // False when no rate is found; writeOne then stops before it changes anything.
  bool ok = true;
};

// The document's table must already stand on the candidate's document, as its number and date are
// read for the remark.
Amounts amountsOf(Runtime& rt, RunState& s, const Candidate& c, dbf::Table& doc) {
  Amounts a;
  Fields d{doc};
  const int64_t end = s.c.to;
  if (s.k.run == Run::Prov) {
    a.obs1 = xb::trimmed(c.number);
    if (c.reversal) {
      a.value = 0;
      a.amount = r2(-c.booked);
      a.obs2 = "=" + num(a.amount, 12, 2);
    } else {
      const long days = long(end - c.due);
      std::string why;
      const Value p = partners::coFct(rt, str("CAL-PRV-" + frame::padded(c.code, 5).substr(3, 2)),
                                      Value::number(double(days), 10, 0), Value(), &why);
      // A result that is not a number counts as 0 percent, which brings the provision down to
      // zero.
      const double percent = p.isNumber() ? p.asNumber() : 0;
      // With 1000.00 lei open and 30 percent the provision is 300.00. If 100.00 was booked before,
      // the record carries 200.00 and the document's field becomes 300.00.
      a.value = r2(c.lei / 100 * percent);
      a.amount = r2(a.value - c.booked);
      // For the same invoice, 45 days late, the remark reads 45 zile=1000.00X30%-100.00, so the
      // amount can be recomputed from it.
      a.obs2 = std::to_string(days) + " zile" + "=" + num(c.lei, 15, 2) + "X" + num(percent, 3, 0) + "%";
      if (c.booked != 0) a.obs2 += "-" + num(c.booked, 12, 2);
    }
    return a;
  }
  const double rate = rateAt(rt, c.currency, end);
  if (!rate) {
    a.ok = false;
    return a;
  }
  a.obs1 = s.k.clients() ? xb::trimmed(d.str("NRFAC")) : xb::trimmed(d.str("NRDOC"));
  if (s.k.run == Run::Reev1 || !s.k.clients())
    a.obs1 += "-" + payments::incDateText(rt, s.k.clients() ? d.date("DATAFAC") : d.date("DATADOC"));
  if (s.k.run == Run::Reev1) {
    // 100.00 in currency at 4.95 make 495.00 lei; against a lei balance of 490.00 the difference
    // is 5.00. A fall in the rate gives a negative amount.
    a.amount = r2(c.cur * rate - c.lei);
    a.obs2 = "= " + num(c.cur, 12, 2) + " " + c.currency + " X " + num(rate, 9, 6) + " - " + num(c.lei, 15, 2);
    return a;
  }
  const bool collected = c.reversal && r2(c.openCur) != 0;
  // For 100.00 at 4.95 against 490.00 lei the value is 5.00. With 2.00 booked before, the record
  // gets 3.00; a collected document with 2.00 booked gets value 0 and amount -2.00.
  a.value = collected ? 0 : r2(c.cur * rate - c.lei);
  a.amount = collected ? r2(-c.booked) : r2(a.value - c.booked);
  if (collected) {
    a.obs2 = "=" + num(a.amount, 12, 2);
  } else {
    a.obs2 = "=" + num(c.cur, 12, 2) + "X" + num(rate, 9, 6) + "-" + num(c.lei, 15, 2);
    if (c.booked != 0) a.obs2 += "-" + num(c.booked, 12, 2);
  }
  return a;
}

// Writes one candidate's record and its document in a transaction of its own;
// "" when written, else why the run stops.
std::string writeOne(Runtime& rt, RunState& s, const Candidate& c) {
  // Decides first, writes last: the document is sought and the amounts computed, then the buffer
  // is filled, and the tables change only inside the update at the end.
  dbf::Table& inc = *frame::tableOf(rt, "inc");
  dbf::Table* doc = frame::tableOf(rt, s.k.docTable());
  const std::string stop = s.k.run == Run::Prov ? "Calcul provizioane ABANDONAT" : "Reevaluare ABANDONATA";
  if (!doc || !seekDocument(rt, s.k, c.number) || c.journal.empty()) return stop;
  // Remembered because the steps that follow can move the table; writeHeader returns to this
  // record by its number.
  const uint32_t docRec = doc->recno();
  const Amounts a = amountsOf(rt, s, c, *doc);
  if (!a.ok) return stop;
  const int64_t end = s.c.to;
  const uint32_t found = existingRecord(inc, s.k, c.number, c.part, end);
  // Method 2 and the provisions write this amount even over an existing record, since booked
  // excludes what the period itself recorded.
  double suma = a.amount;
  if (found) {
    inc.goTo(found);
    Fields r{inc};
    // Method 1 keeps in the record the whole revaluation of the date.
    if (s.k.run == Run::Reev1 && r.str("STARE").find('V') != std::string::npos) suma = r2(r.num("SUMAREV") + a.amount);
    // Loads the existing record, so the fields not set below keep their contents.
    payments::incRead(rt);
  } else {
    frame::entityInit(rt, payments::incEntity(rt), false);
  }
  auto put = [&](const char* field, const Value& v) { payments::incBuf(rt).put(field, v); };
  auto money = [](double v) { return Value::number(v, 12, 2); };
  put("NRJUR", str(frame::padded(c.journal, 5)));
  // An existing record stays on its sheet; a new one takes the sheet found by the checks.
  put("NRFILA", str(frame::padded(found ? payments::incBuf(rt).str("NRFILA") : c.sheet, 6)));
  put("DATA", Value::date(end));
  put("DATADOC", Value::date(end));
  put("TIPIP", str(s.k.kind()));
  put("TIPDOC", str(s.k.type()));
  put("MODEL", str("A"));
  // Built from the sheet now in the buffer, so NRFILA must be put before it. Sheet 240331, number
  // 1001 and part F give 240331-1001-F.
  put("NRDOC",
      str(frame::padded(payments::incBuf(rt).trimmed("NRFILA") + "-" + xb::trimmed(c.number) + "-" + c.part, 20)));
  put("NRFAC", str(frame::padded(c.number, 6)));
  put("TIPFACT", str(c.part));
  put("CENTDOC", str(std::string(11, ' ')));
  put("OBS1FAC", str(frame::padded(a.obs1, 40)));
  // The numbers are trimmed; what still does not fit is cut at the field's width.
  put("OBS2FAC", str(frame::padded(a.obs2, 40)));
  put("TIPPART", str(frame::padded(c.partnerType, 1)));
  put("PARTENER", str(frame::padded(c.partner, 7)));
  put("OBSPART", str(frame::padded(c.name, 40)));
  put("CONTCR", str(frame::padded(c.account, 11)));
  put("MONEDA", str(frame::padded(s.k.run == Run::Prov ? "" : c.currency, 3)));
  put("SUMAVAL", money(0));
  put("SUMAFAC", money(0));
  put("TVAIP", money(0));
  // The amount stands here and in just one of the three fields that follow, according to the run;
  // the other two are cleared, which matters when an existing record is refilled.
  put("SUMA", money(suma));
  put("SUMAREV", money(s.k.run == Run::Reev1 ? suma : 0));
  put("SUMAREV2", money(s.k.run == Run::Reev2 ? suma : 0));
  put("SUMAPRV2", money(s.k.run == Run::Prov ? suma : 0));
  put("STARE", str(payments::kValidate));
  put("CODL", str(frame::padded(s.k.run == Run::Prov ? "O" : "R", 10)));
  // An installation's command may change the record before it is written.
  if (scripts::gcmdAvailable(rt, s.k.hook())) {
    select(rt, "inc");
    scripts::gcmdExec(rt, s.k.hook());
  }
  const char* docField = s.k.run == Run::Prov ? "VALPRV2" : s.k.run == Run::Reev2 ? "VALREV2" : "VALREV";
  frame::DocumentUpdate u;
  u.busyText = stop;
  u.body = [&](Runtime& rt, std::string&) {
    // The document, and the record if it exists, are entered in the transaction before their
    // contents change.
    frame::writeTransaction(rt, s.k.docTable(), docRec, "E");
    if (found) {
      inc.goTo(found);
      frame::writeTransaction(rt, "inc", found, "E");
    } else {
      select(rt, "inc");
      // A new record cannot be entered by number before it exists, so it is appended through the
      // journaled call. A failure ends the update and the run.
      if (!frame::addRecJournaled(rt, "inc")) return false;
    }
    // The sheet is read from the buffer, as the installation's command may have altered it. The
    // same stamp goes to the document in writeHeader and ties the two together.
    const std::string stamp = payments::incStamp(rt, c.journal, payments::incBuf(rt).str("NRFILA"));
    payments::incBuf(rt).put("UPD_ID", str(stamp));
    // An existing record continues its own count, while a new one starts from zero.
    payments::incBuf(rt).put("NB_UPD",
                             Value::number(double(frame::nextNbUpd(found ? Fields{inc}.num("NB_UPD") : 0)), 3, 0));
    payments::incWrite(rt);
    inc.commit();
    frame::crashpoint::pass();
    select(rt, s.k.docTable());
    return true;
  };
  u.logText = [&](Runtime&) { return s.k.logText(); };
  // Reads the UPD_ID that the body placed in the buffer, so it depends on the body having run
  // first.
  u.writeHeader = [&](Runtime& rt) {
    doc->goTo(docRec);
    Fields d{*doc};
    // Method 1 adds: a VALREV of 50.00 and an amount of 5.00 give 55.00. The other runs overwrite
    // with the full value, so running them again does not accumulate.
    const double value = s.k.run == Run::Reev1 ? r2(d.num(docField) + a.amount) : a.value;
    d.put(docField, value);
    d.put("UPD_ID", payments::incBuf(rt).str("UPD_ID"));
    d.put("NB_UPD", double(frame::nextNbUpd(d.num("NB_UPD"))));
    doc->commit();
    frame::crashpoint::pass();
  };
  std::string why;
  const frame::UpdateOutcome outcome = frame::runDocumentUpdate(rt, u, true, &why);
  if (outcome == frame::UpdateOutcome::Done) return "";
  // Another transaction is still unfinished; this has its own text, because it has to be settled
  // before the run can be repeated.
  if (outcome == frame::UpdateOutcome::Busy)
    return s.k.run == Run::Prov ? "Tranzactie JURDOLMA neterminata ! Calcul provizioane ABANDONAT"
                                : "Tranzactie JURDOLMA neterminata ! Reevaluare ABANDONATA";
  return why.empty() ? stop : why;
}

// The confirmation of a run.
bool confirmed(Runtime& rt, const RunState& s, bool negatives) {
  std::vector<std::string> lines;
  std::string title;
  const bool clients = s.k.clients();
  if (s.k.run == Run::Prov) {
    title = "CALCUL PROVIZIOANE";
    lines = {"", "Calculeaza provizioanele pentru facturile neincasate.",
             "Data documentelor de provizioane este sfarsitul perioadei: " + ymd(s.c.to), "", "Executati ?"};
  } else {
    title = "REEVALUARE FACTURI IN VALUTA";
    lines = {"",
             std::string("Executa reevaluarea facturilor in valuta cu sold ") + (negatives ? "# 0" : "> 0"),
             "Data documentelor de reevaluare este sfarsitul perioadei: " + ymd(s.c.to),
             clients ? "Cursurile utilizate vor fi cele din ultima zi bancara a perioadei."
                     : "Cursurile utilizate vor fi cele diin ultima zi bancara a perioadei.",
             clients ? "Documentele de reevaluare REVC se creeaza in jurnalele MIRx"
                     : "Documentele de reevaluare REVF se creeaza in jurnalele MIRx",
             "",
             "Inainte de lansare:"};
    if (s.k.run == Run::Reev1) {
      lines.push_back(clients ? "-Anulati documentele de incasare corespunzatoare facturilor"
                              : "-Anulati documentele de plata corespunzatoare facturilor");
      lines.push_back(" in valuta care sunt ulterioare datei reevaluarii.");
    }
    lines.push_back("-Incarcati cursurile de schimb pentru ultima zi bancara din");
    lines.push_back(" perioada/luna.");
    lines.push_back("");
    lines.push_back("Executati ?");
  }
  // Just the first answer starts the run; the other one, or leaving the question, does not.
  return frame::askOptions(rt, "", title, lines, {" Da ", " Nu "}, 2) == 1;
}

// The tables a run needs beyond those of the sheets' window.
bool openMore(Runtime& rt, frame::OpenTables& tables, const Kind& k) {
  // Without these two the run cannot write, so a failure ends it. The tables in the next loop are
  // optional: one without a slot is skipped, and one that cannot be opened does not stop the run
  // here.
  for (const char* a : {"inc", k.docTable()})
    if (!frame::tableOf(rt, a) && !tables.tryUse(a, "S")) return false;
  for (const char* a : {"tdoc", "tjur", "csch", "cf", "funi", "gcmd"})
    if (frame::slotOf(rt, a) > 0 && !frame::tableOf(rt, a)) tables.tryUse(a, "S");
  return true;
}

// Runs in a fixed order: criteria of the extraction, confirmation, tables and access, locks,
// gathering, checks, writing. Each step that fails returns false, and up to the writing loop no
// ledger table has been changed.
bool periodRun(Runtime& rt, Side side, Run run) {
  RunState s;
  s.k = Kind{side, run};
  s.errorFile = errorFileOf(rt, side);
  dbf::Table* sheets = frame::tableOf(rt, sheetAlias(side));
  if (!sheets) return false;
  {
    // The first row that is not deleted supplies the criteria; with none there is nothing to run
    // on, and a beep is the answer.
    payments::KeepPlace keep(*sheets);
    sheets->goTop();
    while (!sheets->eof() && sheets->deleted()) sheets->skip(1);
    if (sheets->eof()) {
      frame::beepWarning(rt);
      return false;
    }
    Fields f{*sheets};
    s.c = SheetCriteria::of(f.str("FILTRU"), f.str("GRUPARE"));
  }
  const size_t last = s.c.grouping.find_last_not_of(' ');
  // The runs work per document, so the last grouping level must be F; with a coarser one a closing
  // row would sum several documents.
  if (last == std::string::npos || s.c.grouping[last] != 'F') {
    frame::showError(rt, "Ultimul criteriu de grupare trebuie sa fie: pe facturi !");
    return false;
  }
  const bool negatives = run != Run::Prov && negativesRevalued(rt, side);
  if (!confirmed(rt, s, negatives)) return false;
  // The run's waiting texts leave the bottom row to the window again, however it ends.
  frame::KeepBottom bottomBack(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  frame::OpenTables tables(rt);
  if (!openMore(rt, tables, s.k)) return false;
  // The provisions journals' types, not those of the invoices the window keeps.
  std::optional<invoices::ApplicationJournals> provJournals;
  if (run == Run::Prov) {
    for (const char* a : {"tdoc", "tjur"})
      if (!frame::tableOf(rt, a) && !tables.tryUse(a, "S")) return false;
    // Held in the optional declared above so that it lasts to the end of the run and not just to
    // the end of this block.
    provJournals.emplace(rt, "MIO");
    // The key joins the journal, type and model that writeOne puts into the provision records.
    if (!scripts::srTdoc(rt, "MIOL PRV  A")) {
      frame::showError(rt, "Tip document PRV absent !");
      return false;
    }
  }
  // The right to operate is tested with inc selected, since that is the table receiving new
  // records.
  select(rt, "inc");
  if (!shell::accessTest(rt, str("O"), Value())) return false;
  // A table is added after its lock has succeeded, so a refusal on the second one leaves just the
  // first in the list.
  frame::LockedTables locked;
  for (const char* a : {"inc", s.k.docTable()}) {
    select(rt, a);
    if (!frame::filLock(rt, Value())) return false;
    locked.tables.push_back(frame::tableOf(rt, a));
  }
  {
    // Starts the list afresh, so lines of an earlier run do not appear again.
    std::ofstream f(s.errorFile, std::ios::binary | std::ios::trunc);
    f << "\r\nLISTA DE ERORI:\r\n\r\n";
  }
  frame::bottomLine(rt, run == Run::Prov ? "Verificare, asteptati !" : "Asteptati !", frame::paletteItem::Help);
  gather(rt, s, negatives);
  if (run == Run::Prov)
    checkProv(rt, s);
  else
    checkReev(rt, s);
  // A single fault anywhere stops the whole run; the documents without faults are not written
  // either.
  if (s.errors) {
    output::viewFile(rt, s.errorFile,
                     str(run == Run::Prov ? "CALCUL PROVIZIOANE FACTURI"
                                          : side == Side::Clients ? "REEVALUARE FACTURI CLIENTI"
                                                                  : "REEVALUARE FACTURI FURNIZORI"),
                     100, 60, "");
    frame::showError(rt, s.k.abandoned());
    return false;
  }
  frame::bottomLine(rt,
                    run == Run::Prov ? "Creare documente de provizioane, asteptati !"
                                     : "Creare documente de reevaluare, asteptati !",
                    frame::paletteItem::Help);
  Runtime::PrivateFrame buffer(rt);
  frame::EntityBuffer incBuffer(rt, payments::incEntity(rt), 'A');
  long n = 0;
  // The first failure ends the loop, but documents already written stay written, as each had its
  // own transaction. After that a new extraction is needed before repeating.
  for (const Candidate& c : s.candidates) {
    frame::console(rt).say(12, 14, frame::padded("Document: " + xb::trimmed(c.number) + " " + std::to_string(++n) + "/" +
                                                     std::to_string(s.candidates.size()),
                                                 52));
    const std::string why = writeOne(rt, s, c);
    if (!why.empty()) {
      frame::showError(rt, why);
      return false;
    }
  }
  frame::bottomLine(rt, "Asteptati !", frame::paletteItem::Help);
  // The work table does not contain the records just created, hence the request for a new
  // extraction.
  frame::showWarning(rt, s.k.reminder(), 2);
  return true;
}

}  // namespace

bool sheetReev1(Runtime& rt, Side side) { return periodRun(rt, side, Run::Reev1); }
bool sheetReev2(Runtime& rt, Side side) { return periodRun(rt, side, Run::Reev2); }
// The configured type chooses the method: 2 leads to method 2, and whatever else it returns leads
// to method 1.
bool sheetReev(Runtime& rt, Side side) {
  return reevTip(rt, side) == "2" ? sheetReev2(rt, side) : sheetReev1(rt, side);
}
bool facfProv(Runtime& rt) { return periodRun(rt, Side::Clients, Run::Prov); }

}  // namespace ledgers
