// The sheet extraction: the documents of the side (invoices with their
// returns, or the three parts of each goods receipt) and their receipts or
// payments, gathered per group in memory, then netted, totalled and written
// in key order. Each table is read once, in date order.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "ledgers/facf/facf.h"
#include "ledgers/facf/sheetrun.h"
#include "ledgers/lotf/lotfparts.h"
#include "output/memowin.h"
#include "partners/csch.h"
#include "partners/partref.h"
#include "frame/fields.h"
#include "services/common.h"
#include "services/dates.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace ledgers {

namespace {

namespace key = con::key;
using frame::Fields;

// Sums are rounded after each addition, so that the comparisons with 0 in total and vatCheck are
// not upset by binary remainders.
double r2(double v) { return xb::roundHalfAway(v, 2); }
bool holds(const std::string& s, char c) { return s.find(c) != std::string::npos; }
// The filter is a prefix once its trailing blanks are cut, so a blank filter passes everything.
// "411  " accepts "4111" but refuses "41", which is shorter than the filter.
bool begins(const std::string& value, const std::string& filter) {
  const std::string f(xb::rtrim(filter));
  return value.compare(0, f.size(), f) == 0;
}
std::string dmy(int64_t d) { return services::formatDate(d, "zz/ll/aaaa"); }

}  // namespace

SheetRun::SheetRun(Runtime& rt, Side side, const SheetCriteria& c) : rt_(rt), side_(side), c_(c) {
  const std::string g = c.grouping;
  // Currency amounts are gathered when the currency is a grouping level or the selection is for
  // currency documents; otherwise those columns stay 0.
  withCurrency_ = g.find('B') != std::string::npos || c.currencyKind == 'V';
  // The last level that is filled in decides: "AF" ends in the invoice, "FA" does not. VAT is
  // followed just in the first case, where a group stands for a single document.
  size_t last = g.find_last_not_of(' ');
  lastF_ = last != std::string::npos && g[last] == 'F';
  method2_ = reevTip(rt, side) == "2";
  clients_ = side == Side::Clients;
}

// Each line is appended and the file closed again, so what was logged survives an abandoned run.
// Until run sets the file name nothing is written. The flag makes run show the list at the end.
void SheetRun::error(const std::string& line) {
  if (errorFile_.empty()) return;
  std::ofstream f(errorFile_, std::ios::binary | std::ios::app);
  f << line << "\r\n";
  errorsWritten_ = true;
}

// The key is looked at first and taken from the queue just when it is Esc, so other typed keys
// stay there. As the Esc is then consumed, a second call would return false: callers must leave at
// once, and later steps test stopped_ instead.
bool SheetRun::stopped() {
  con::Console& con = frame::console(rt_);
  if (con.nextkey() != key::Esc) return false;
  con.inkey();
  frame::showWarning(rt_, "ESC apasat => Abandon", 1);
  stopped_ = true;
  return true;
}

void SheetRun::progress(const std::string& journal, const std::string& document, int64_t date) {
  // The line is redrawn for calls 1, 33, 65 and so on, to spare the screen. The counter is shared
  // with the writing of the groups in run.
  if (++shown_ % 32 != 1) return;
  con::Console& con = frame::console(rt_);
  con.say(14, 14, frame::padded("Jurnal:" + journal + " Document:" + document + " Data: " + dmy(date), 52));
}

// Each partner is looked up once and kept under a reference such as "F-123    ", failures
// included, so an unknown code is not searched again. The document is filled in either case; the
// result tells whether the partner exists, and callers log a missing one without dropping the
// document for it.
bool SheetRun::partner(char type, const std::string& code, SheetDoc& d) {
  const std::string ref = std::string(1, type) + "-" + frame::padded(code, 7);
  auto it = partners_.find(ref);
  if (it == partners_.end()) {
    Partner p;
    partners::PartnerData data;
    p.found = partners::vfPart(rt_, ref, &data, 11);
    if (p.found) {
      p.name = data.name;
      p.locality = data.locality;
      // The first character of the kind is dropped, and a kind of one character or none becomes
      // empty.
      p.kind = data.kind.size() > 1 ? data.kind.substr(1) : std::string();
    }
    it = partners_.emplace(ref, p).first;
  }
  d.k.partnerType = std::string(1, type);
  d.k.partner = code;
  d.k.name = it->second.name;
  d.locality = it->second.locality;
  d.firmKind = it->second.kind;
  return it->second.found;
}

// The criteria every document passes, on the values loaded.
bool SheetRun::criteria(const SheetDoc& d) const {
  // Journal, document type, account and partner code are matched as prefixes, so a short account
  // takes in its subaccounts. The currency kind is tested by the callers, because it means
  // something different for each part of a receipt.
  if (!begins(d.journal, c_.journal) || !begins(d.type, c_.docType) || !begins(d.k.account, c_.account) ||
      !begins(d.k.partner, c_.partnerCode))
    return false;
  if (c_.partnerType != ' ' && d.k.partnerType != std::string(1, c_.partnerType)) return false;
  const std::string firm(xb::alltrim(c_.firmType));
  // The firm type may stand anywhere in the partner's kind, since the kind can hold more than one
  // mark.
  return firm.empty() || d.firmKind.find(firm) != std::string::npos;
}

// Loads the current invoice into d and tells whether it belongs to the extraction. It relies on
// the table's position, and d is overwritten even when the answer is false.
bool SheetRun::facFiltru(dbf::Table& fac, SheetDoc& d) {
  Fields f{fac};
  d = SheetDoc();
  d.journal = f.str("NRJUR");
  d.type = f.str("TIP");
  d.k.number = f.str("NRFAC");
  d.k.part = " ";
  d.k.account = f.str("CONT");
  d.k.order = f.str("NRCMD");
  d.currency = f.trimmed("MONEDA");
  // The currency enters the key fields just when currency amounts are gathered; otherwise it stays
  // empty on the rows.
  d.k.currency = withCurrency_ ? f.str("MONEDA") : std::string();
  d.optva = f.str("OPTVA");
  // The first three characters are skipped. The min keeps the start inside the string, as substr
  // throws when the start lies beyond the end.
  d.regime = xb::trimmed(f.str("NRRS").substr(std::min<size_t>(3, f.str("NRRS").size())));
  d.date = f.date("DATAFAC");
  d.due = f.date("DSCAD");
  d.vatDueDate = f.date("DSCADTVA");
  d.lei = f.num("VALINC");
  d.cur = f.num("DOLINC");
  d.vat = f.num("VALICM");
  d.leiExcluded = holds(f.str("CODL"), 'T');
  // VAT is followed when the document is marked 'z', the last level is the invoice and no currency
  // kind is selected. This flag governs the VAT columns in addDocument and addMovement.
  d.vatFollowed = holds(d.optva, 'z') && lastF_ && c_.currencyKind == ' ';
  const std::string code = f.str("CODBENEF");
  const char type = f.str("TIPBENEF").empty() ? ' ' : f.str("TIPBENEF")[0];
  if (xb::alltrim(code).empty()) return false;
  if (!partner(type, code, d))
    error("*   Fac:" + d.journal + "/" + d.k.number + " client inexistent: " + std::string(1, type) + "-" +
          xb::trimmed(code) + ", se include");
  if (c_.currencyKind == 'V' && d.currency.empty()) return false;
  if (c_.currencyKind == 'L' && !d.currency.empty()) return false;
  return criteria(d);
}

// One receipt record holds up to three documents, and part picks the columns: 'F' the supplier's
// invoice, 'V' customs, 'C' expenses. The last two have partner type 'F', amounts in lei and no
// VAT. A part without a partner code does not exist for this receipt and gives false.
bool SheetRun::tranFiltru(dbf::Table& tran, char part, SheetDoc& d) {
  Fields f{tran};
  d = SheetDoc();
  d.journal = f.str("NRJUR");
  d.type = f.str("TIPDCM");
  d.k.number = f.str("NRTRAN");
  d.k.part = std::string(1, part);
  d.k.order = f.str("NRCMD");
  d.optva = f.str("OPTVA");
  d.date = f.date("DATAINT");
  d.currency = part == 'F' ? f.trimmed("MONEDA") : std::string();
  d.k.currency = withCurrency_ && part == 'F' ? f.str("MONEDA") : std::string();
  // Read from the record and not from d.currency, which is blank for customs and expenses even on
  // a receipt in currency.
  const bool currencyReceipt = !f.trimmed("MONEDA").empty();
  // "T" keeps the supplier invoice's own values out of the opening; customs and expenses stay.
  d.leiExcluded = part == 'F' && holds(f.str("CODL"), 'T');
  char type = 'F';
  std::string code;
  if (part == 'F') {
    type = f.str("TIPFURN").empty() ? ' ' : f.str("TIPFURN")[0];
    code = f.str("FURNIZOR");
    d.regime = f.trimmed("NRDOC");
    d.docDate = f.date("DATADOC");
    d.due = f.date("FDSCAD");
    d.k.account = f.str("CONT");
    d.lei = f.num("VAL");
    d.cur = f.num("VALDOL");
    d.vatFollowed = holds(d.optva, 'z') && lastF_ && c_.currencyKind == ' ';
    // The part held in TVANED is taken out first: 190 with 40 there leaves 150 to follow.
    d.vat = r2(f.num("TVA") - f.num("TVANED"));
  } else if (part == 'V') {
    code = f.str("FURVAMA");
    d.regime = f.trimmed("NRVAMA");
    d.docDate = f.date("DATAVAMA");
    d.due = f.date("VDSCAD");
    d.k.account = f.str("CONTVAMA");
    d.lei = f.num("VALVAMA");
  } else {
    code = f.str("FURCHEL");
    d.regime = f.trimmed("NRCHEL");
    d.docDate = f.date("DATACHEL");
    d.due = f.date("CDSCAD");
    d.k.account = f.str("CONTCHEL");
    d.lei = f.num("VALCHEL");
  }
  if (xb::alltrim(code).empty()) return false;
  if (!partner(type, code, d))
    error("*   Rec:" + d.journal + "/" + d.k.number + " furnizor inexistent: " + std::string(1, type) + "-" +
          xb::trimmed(code) + ", se include");
  // A currency selection keeps just the supplier part of receipts in currency. A lei selection
  // drops that part but keeps the customs and expenses of the same receipt, which are in lei.
  if (c_.currencyKind == 'V' && (part != 'F' || !currencyReceipt)) return false;
  if (c_.currencyKind == 'L' && part == 'F' && currencyReceipt) return false;
  return criteria(d);
}

std::string SheetRun::keyOf(const SheetDoc& d) const { return groupKey(c_.grouping, d.k); }

// Finds the group of the document, or creates it with its opening and closing rows. These two rows
// carry just the fields that the grouping makes common to the whole group; the others stay blank,
// because documents gathered together may differ in them.
SheetGroup& SheetRun::group(const SheetDoc& d) {
  const std::string key = keyOf(d);
  auto it = groups_.find(key);
  if (it != groups_.end()) return it->second;
  SheetGroup& g = groups_[key];
  g.key = key;
  SheetRow& o = g.open;
  o.kind = "B3+";
  const std::string& gr = c_.grouping;
  auto has = [&](const char* letters) { return gr.find_first_of(letters) != std::string::npos; };
  if (has("CF")) o.k.order = d.k.order;
  // Grouping by invoice fixes everything about the document, so the order, partner and account
  // tests also include 'F'.
  if (has("F")) {
    o.journal = d.journal;
    o.k.number = d.k.number;
    o.k.part = d.k.part;
    o.optva = d.optva;
    o.nrdoc = d.regime;
    o.due = d.due;
    o.vatDueDate = d.vatDueDate;
  }
  if (has("DEF")) {
    o.k.partnerType = d.k.partnerType;
    o.k.partner = d.k.partner;
    o.k.name = d.k.name;
    o.locality = d.locality;
  }
  if (has("AF")) o.k.account = d.k.account;
  if (has("B") || c_.currencyKind == 'V') o.k.currency = d.k.currency;
  o.tipdoc = "SOLDP";
  // The opening is dated the day before the period, 29 February 2024 for a period from 1 March, so
  // its key sorts ahead of the rows of the period.
  o.date = o.keyDate = c_.from - 1;
  // Copied while the opening still has no amounts, so the closing inherits the identity alone;
  // total adds the sums later. Its kind "D2 " sorts after the "C1" rows dated on the last day.
  g.closing = o;
  g.closing.kind = "D2 ";
  g.closing.tipdoc = "TSUME";
  g.closing.date = g.closing.keyDate = c_.to;
  return g;
}

// The row of a document in the period, with every key field of the document.
SheetRow SheetRun::documentRow(const SheetDoc& d) const {
  SheetRow r;
  r.kind = "C1+";
  r.k = d.k;
  r.locality = d.locality;
  r.journal = d.journal;
  r.optva = d.optva;
  r.tipdoc = d.type;
  r.due = d.due;
  r.vatDueDate = d.vatDueDate;
  r.nrdoc = d.regime;
  r.date = r.keyDate = d.date;
  // A document without its own date, such as an invoice or a return, shows the date of entry
  // instead.
  r.datadoc = d.docDate ? d.docDate : d.date;
  return r;
}

// A document dated before the period is melted into the opening sums; otherwise it gets a row of
// its own. The end of the period is not tested here, so callers must hold back later documents.
void SheetRun::addDocument(const SheetDoc& d) {
  SheetGroup& g = group(d);
  if (d.vatFollowed) g.vat = true;
  if (d.date < c_.from) {
    // For suppliers the exclusion mark keeps both the lei and the currency amount out of the
    // opening; for clients it keeps out the lei amount alone.
    if (withCurrency_ && !(side_ == Side::Suppliers && d.leiExcluded)) g.open.dolfac = r2(g.open.dolfac + d.cur);
    if (!d.leiExcluded) g.open.valfac = r2(g.open.valfac + d.lei);
    if (d.vatFollowed) g.open.valtva = r2(g.open.valtva + d.vat);
    return;
  }
  SheetRow r = documentRow(d);
  r.valfac = d.lei;
  if (d.vatFollowed) r.valtva = d.vat;
  if (withCurrency_ && !d.currency.empty()) {
    r.dolfac = d.cur;
    r.curs = partners::cschCalcul(r.dolfac, r.valfac);
  }
  g.moves.push_back(r);
}

// Adds the current record of inc to the group of d. Before the period it goes into the opening
// sums, with revaluations on the invoiced side and settlements on the paid side; in the period it
// becomes a row carrying the document's key fields and the movement's own journal, sheet and
// dates.
void SheetRun::addMovement(const SheetDoc& d, dbf::Table& inc) {
  Fields m{inc};
  SheetGroup& g = group(d);
  // Clients in mode 'D' are placed by the date of the payment document, the rest by the date of
  // the sheet. movementDue uses the same choice, and the two must agree.
  const int64_t date = clients_ && c_.mode == 'D' ? m.date("DATADOC") : m.date("DATA");
  const double revaluation = m.num("SUMAREV");
  if (date < c_.from) {
    if (withCurrency_) g.open.dolpla = r2(g.open.dolpla + m.num("SUMAVAL"));
    g.open.valfac = r2(g.open.valfac + revaluation);
    g.open.valpla = r2(g.open.valpla + m.num("SUMAFAC"));
    g.open.rev2 = r2(g.open.rev2 + m.num("SUMAREV2"));
    if (clients_) g.open.prv2 = r2(g.open.prv2 + m.num("SUMAPRV2"));
    // The opening holds the VAT not yet due: 190 invoiced with 100 due through earlier payments
    // leaves 90.
    if (d.vatFollowed) g.open.valtva = r2(g.open.valtva - m.num("TVAIP"));
    return;
  }
  SheetRow r = documentRow(d);
  // On the same day the kinds sort as "C1+", "C1-", "C1r", so a document comes before its
  // settlement and a revaluation follows both.
  r.kind = revaluation != 0 ? "C1r" : "C1-";
  r.jurip = m.str("NRJUR");
  r.nrfila = m.str("NRFILA");
  r.date = m.date("DATA");
  r.datadoc = m.date("DATADOC");
  // The row sorts by the date chosen above but still shows both of its own dates, so in mode 'D'
  // the order can differ from the DATA column.
  r.keyDate = date;
  r.tipdoc = m.str("TIPDOC");
  r.nrdoc = m.trimmed("NRDOC");
  r.valfac = revaluation;
  r.valpla = m.num("SUMAFAC");
  if (d.vatFollowed) r.vatdue = m.num("TVAIP");
  if (withCurrency_) {
    r.dolpla = m.num("SUMAVAL");
    r.curs = partners::cschCalcul(r.dolpla, r.valpla);
    r.difcurs = partners::cschCalcul(r.dolpla, m.num("SUMA"));
    // The difference is the revaluation itself, or else what the payment is worth less what it
    // settles: SUMA 510 against SUMAFAC 500 passes 10 on. Journals outside the sums get no
    // difference.
    if (!leftOut(r.jurip)) difFavNef(r2(revaluation != 0 ? revaluation : m.num("SUMA") - m.num("SUMAFAC")), &r.fav, &r.nef);
  }
  g.moves.push_back(r);
}

// Revaluations of the second method and provisions live outside the sums.
bool SheetRun::leftOut(const std::string& journal) const {
  // The test is on the payment journal. Opening and document rows have none, so they are counted.
  // Rows left out are still written; total skips them.
  return (journal.compare(0, 3, "MIR") == 0 && method2_) || journal.compare(0, 3, "MIO") == 0;
}

// INC_FILTRU of the clients: the receipt's invoice must exist, be validated and collectable.
bool SheetRun::incFiltruClients(dbf::Table& inc, dbf::Table& fac, SheetDoc& d) {
  // Records of another kind are turned away silently, and those that should have an invoice but
  // fail are logged with sheet and number. On success d holds the invoice loaded by facFiltru,
  // ready for addMovement. The position of fac is restored on return.
  Fields m{inc};
  if (m.trimmed("TIPIP") != "I" || m.str("TIPFACT") != " ") return false;
  if (c_.currencyKind == 'V' && m.trimmed("MONEDA").empty()) return false;
  const std::string number = m.str("NRFAC");
  if (xb::alltrim(number).empty()) return false;
  const std::string at = "*** Fila:" + m.str("NRJUR") + "/" + m.str("NRFILA");
  Kept k(fac);
  if (!seekOn(fac, 5, "MVF  " + number)) {
    error(at + " factura inexistenta: " + number + ", incasarea nu se include");
    return false;
  }
  Fields f{fac};
  const std::string state = f.str("STARE");
  if (!holds(state, 'V') && !holds(state, 'P')) {
    error(at + " factura nevalidata: " + number + ", incasarea nu se include");
    return false;
  }
  if (!holds(f.str("CODL"), 'F') && !holds(f.str("CODL"), 'T')) {
    error(at + " factura nu se plateste: " + number + ", incasarea nu se include");
    return false;
  }
  return facFiltru(fac, d);
}

// INC_FILTRU of the suppliers, for the part tried.
bool SheetRun::incFiltruSuppliers(dbf::Table& inc, dbf::Table& tran, char part, SheetDoc& d) {
  // The part must equal the TIPFACT of the payment, so of the three parts movements tries at most
  // one gets past this line, and a failed lookup is logged once and not three times.
  Fields m{inc};
  if (m.trimmed("TIPIP") != "P" || m.str("TIPFACT") != std::string(1, part)) return false;
  if (c_.currencyKind == 'V' && (part != 'F' || m.trimmed("MONEDA").empty())) return false;
  const std::string number = m.str("NRFAC");
  if (xb::alltrim(number).empty()) return false;
  const std::string at = "*** Fila:" + m.str("NRJUR") + "/" + m.str("NRFILA");
  Kept k(tran);
  if (!seekOn(tran, 1, number)) {
    error(at + " receptie inexistenta: " + number + ", plata nu se include");
    return false;
  }
  Fields f{tran};
  if (!holds(f.str("STARE"), 'V')) {
    error(at + " receptie nevalidata: " + number + ", plata nu se include");
    return false;
  }
  // For customs and expenses the receipt must also name the partner of that part, since an empty
  // column means there is nothing to pay there.
  const bool payable = (holds(f.str("CODL"), 'F') || holds(f.str("CODL"), 'T')) &&
                       (part == 'F' || !f.trimmed(part == 'V' ? "FURVAMA" : "FURCHEL").empty());
  if (!payable) {
    error(at + " receptia nu se plateste: " + number + ", plata nu se include");
    return false;
  }
  return tranFiltru(tran, part, d);
}

// There is no lower limit: movements before the period are wanted too, as addMovement puts them in
// the opening.
bool SheetRun::movementDue(dbf::Table& inc) const {
  Fields m{inc};
  if (!holds(m.str("STARE"), 'V')) return false;
  const int64_t date = clients_ && c_.mode == 'D' ? m.date("DATADOC") : m.date("DATA");
  return date <= c_.to;
}

// Walks the invoices from the start of the table, since those before the period make up the
// openings. Stopping at the first date past the end relies on index 2 being in date order.
void SheetRun::invoices(dbf::Table& fac, dbf::Table* inc) {
  Fields f{fac};
  fac.setOrder(2);
  for (fac.goTop(); !fac.eof() && f.date("DATAFAC") <= c_.to; fac.skip(1)) {
    if (stopped()) return;
    if (fac.deleted()) continue;
    const std::string state = f.str("STARE"), codl = f.str("CODL");
    if (!(holds(state, 'V') || holds(state, 'P')) || !(holds(codl, 'F') || holds(codl, 'T'))) continue;
    // Returns, in journal "MVR  ", are not taken on their own here but under the invoice they
    // refer to, below.
    if (f.str("NRJUR") != "MVF  ") continue;
    progress(f.str("NRJUR"), f.trimmed("TIP") + "/" + f.str("NRFAC"), f.date("DATAFAC"));
    SheetDoc d;
    if (!facFiltru(fac, d)) continue;
    addDocument(d);
    // Copied now, because f reads whatever record is current and the loop over the returns moves
    // the same table.
    const std::string number = f.str("NRFAC");
    {
      // The returns of the invoice, in its group.
      Kept k(fac);
      // The returns are read through another index of the table being walked. The Kept above puts
      // order and position back at the end of the block; without it the outer loop would go on
      // from the wrong record.
      if (fac.indexCount() >= 4) {
        fac.setOrder(4);
        for (fac.seek(number); !fac.eof() && f.str("NRSEC") == number; fac.skip(1)) {
          if (fac.deleted() || f.str("NRJUR") != "MVR  " || !holds(f.str("STARE"), 'V')) continue;
          // A return past the period is skipped and does not end the loop, since other returns of
          // this invoice may still fall inside it.
          if (f.date("DATAFAC") > c_.to) continue;
          if (d.vatFollowed || holds(d.optva, 'z'))
            error("*   Factura retur: " + f.trimmed("TIP") + "/" + f.str("NRFAC") +
                  " factura referita este cu TVA la incasare !");
          // Starting from a copy of the invoice keeps its number, partner, account and order, so
          // the return has the same key and lands in the same group. The type, date and amounts
          // are then its own, and the zero document date makes the row show the entry date.
          SheetDoc back = d;
          back.type = f.str("TIP");
          back.date = f.date("DATAFAC");
          back.docDate = 0;
          // Invoice 1234 with a return whose NRRS is "MVR56" shows as "1234/56".
          back.regime = xb::trimmed(number) + "/" +
                        xb::trimmed(f.str("NRRS").substr(std::min<size_t>(3, f.str("NRRS").size())));
          back.lei = f.num("VALINC");
          back.cur = f.num("DOLINC");
          back.vat = f.num("VALICM");
          back.leiExcluded = holds(f.str("CODL"), 'T');
          addDocument(back);
        }
      }
    }
    // With a filtered selection the receipts are fetched invoice by invoice through index 3.
    // Without one, run calls movements, which reads them in a single pass. Both tests must stay
    // opposite, or receipts would be added twice or not at all.
    if (c_.filtered() && inc && inc->indexCount() >= 3) {
      Kept k(*inc);
      Fields m{*inc};
      inc->setOrder(3);
      // The search key is the invoice number followed by the part, which is a blank for clients.
      for (inc->seek(number + " "); !inc->eof() && m.str("NRFAC") == number && m.str("TIPFACT") == " ";
           inc->skip(1)) {
        if (inc->deleted() || m.trimmed("TIPIP") != "I" || !movementDue(*inc)) continue;
        if (c_.currencyKind == 'V' && m.trimmed("MONEDA").empty()) continue;
        addMovement(d, *inc);
      }
    }
  }
}

// The same walk as for invoices, by date from the start of the table, with each receipt tried for
// its three parts. Each part is a document on its own, with its own partner and account, and so
// may fall in a different group.
void SheetRun::receipts(dbf::Table& tran, dbf::Table* inc) {
  Fields f{tran};
  tran.setOrder(2);
  for (tran.goTop(); !tran.eof() && f.date("DATAINT") <= c_.to; tran.skip(1)) {
    if (stopped()) return;
    if (tran.deleted()) continue;
    if (!holds(f.str("STARE"), 'V') || !(holds(f.str("CODL"), 'F') || holds(f.str("CODL"), 'T'))) continue;
    progress(f.str("NRJUR"), f.trimmed("TIPDCM") + "/" + f.str("NRTRAN"), f.date("DATAINT"));
    for (char part : {'F', 'V', 'C'}) {
      if (c_.part != ' ' && c_.part != part) continue;
      SheetDoc d;
      if (!tranFiltru(tran, part, d)) continue;
      if (part == 'F' && d.vatFollowed &&
          ((!f.trimmed("FURVAMA").empty() && f.num("TVAVAMA") != 0) ||
           (!f.trimmed("FURCHEL").empty() && f.num("TVACHEL") != 0)))
        error("*   Receptia: " + f.str("NRTRAN") + " cu TVA la plata si cu Vama/Cheltuieli !");
      addDocument(d);
      if (c_.filtered() && inc) {
        // addPaymentsOfLoaded takes the number and part from loaded_, so it must be set just
        // before the call.
        loaded_ = d;
        addPaymentsOfLoaded(*inc);
      }
    }
  }
}

// The receipts or payments on their own, in the order of their date.
void SheetRun::movements(dbf::Table& inc, dbf::Table& docs) {
  // The record numbers are gathered first and the records handled in a second pass, so the order
  // can come from a sort as well as from an index.
  Fields m{inc};
  std::vector<uint32_t> records;
  if (clients_ && c_.mode == 'D') {
    // By document date: a receipt entered on a later sheet still counts on its document's day.
    std::vector<std::pair<int64_t, uint32_t>> byDoc;
    // The whole table is read, since record order says nothing about document dates and there is
    // no date at which to stop.
    inc.setOrder(0);
    for (inc.goTop(); !inc.eof(); inc.skip(1))
      if (!inc.deleted() && m.trimmed("TIPIP") == "I" && movementDue(inc)) byDoc.push_back({m.date("DATADOC"), inc.recno()});
    // A stable sort leaves receipts with the same document date in the order of their records.
    std::stable_sort(byDoc.begin(), byDoc.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& p : byDoc) records.push_back(p.second);
  } else {
    inc.setOrder(inc.indexCount() >= 5 ? 5 : 0);
    for (inc.goTop(); !inc.eof() && m.date("DATA") <= c_.to; inc.skip(1))
      if (!inc.deleted() && holds(m.str("STARE"), 'V')) records.push_back(inc.recno());
  }
  for (uint32_t rec : records) {
    if (stopped()) return;
    inc.goTo(rec);
    progress(m.str("NRJUR"), m.trimmed("TIPDOC") + "/" + m.trimmed("NRDOC"), m.date("DATA"));
    SheetDoc d;
    // The document behind the movement is found and loaded first; one that is missing, not
    // validated or outside the criteria takes its movement out with it.
    if (clients_) {
      if (incFiltruClients(inc, docs, d)) addMovement(d, inc);
    } else {
      for (char part : {'F', 'V', 'C'}) {
        if (c_.part != ' ' && c_.part != part) continue;
        if (incFiltruSuppliers(inc, docs, part, d)) addMovement(d, inc);
      }
    }
  }
}

// The group's totals: the opening netted, the closing summed, RS on every
// row; false for a group with nothing to show.
bool SheetRun::total(SheetGroup& g, dbf::Table* docs) {
  // To be called once per group, as the closing accumulates and a second call would double it. The
  // opening is netted first: 1000 invoiced and 400 paid become 600 invoiced, with the paid side
  // set to 0 so that the closing does not subtract the 400 again.
  SheetRow& o = g.open;
  o.dolfac = r2(o.dolfac - o.dolpla);
  o.valfac = r2(o.valfac - o.valpla);
  o.dolpla = o.valpla = 0;
  o.curs = partners::cschCalcul(o.dolfac, o.valfac);
  o.fav = o.nef = 0;
  // Rows arrived by document and by payment, so they are put in date order here, and by kind
  // within a day.
  std::stable_sort(g.moves.begin(), g.moves.end(), [](const SheetRow& a, const SheetRow& b) {
    return a.keyDate != b.keyDate ? a.keyDate < b.keyDate : a.kind < b.kind;
  });
  SheetRow& z = g.closing;
  auto add = [&](const SheetRow& r) {
    if (leftOut(r.jurip)) return;
    z.dolfac = r2(z.dolfac + r.dolfac);
    z.dolpla = r2(z.dolpla + r.dolpla);
    z.valfac = r2(z.valfac + r.valfac);
    z.valpla = r2(z.valpla + r.valpla);
    z.valtva = r2(z.valtva + r.valtva);
    z.vatdue = r2(z.vatdue + r.vatdue);
    z.fav = r2(z.fav + r.fav);
    z.nef = r2(z.nef + r.nef);
  };
  // The opening counts as the first row: 600 brought forward, 500 invoiced and 300 paid close with
  // 1100 against 300, which leaves 800.
  add(o);
  for (const SheetRow& r : g.moves) add(r);
  z.curs = partners::cschCalcul(r2(z.dolfac - z.dolpla), r2(z.valfac - z.valpla));
  if (g.vat && lastF_ && docs) vatCheck(g, *docs);
  std::string rs;
  // "R" marks a group with rows in the period and "S" one with a balance in lei, in currency or in
  // VAT. A group settled in full during the period has just "R"; one that merely carries an old
  // balance has just "S".
  if (!g.moves.empty()) rs += "R";
  if (r2(z.valfac - z.valpla) != 0 || r2(z.dolfac - z.dolpla) != 0 || r2(z.valtva - z.vatdue) != 0) rs += "S";
  g.rs = rs;
  // A group with movements is kept even when its balance is 0; one that was already closed before
  // the period is dropped.
  return !(g.moves.empty() && rs.empty() && o.valfac == 0 && o.dolfac == 0 && o.valtva == 0);
}

// A document wholly settled must have all its VAT become due.
void SheetRun::vatCheck(const SheetGroup& g, dbf::Table& docs) {
  // The opening row holds the number because vatCheck is called when the last level is the
  // invoice.
  const std::string number = g.open.k.number;
  Kept k(docs);
  Fields f{docs};
  if (clients_) {
    if (!seekOn(docs, 5, "MVF  " + number)) {
      error("*** Factura MVF  " + number + " nu exista");
      return;
    }
    const bool collectable = holds(f.str("CODL"), 'F') || holds(f.str("CODL"), 'T');
    // What has not become due yet: 190 of VAT with 150 already due leaves 40. At 0 there is
    // nothing to report, whatever was paid.
    const double rest = r2(f.num("VALICM") - f.num("TVAI"));
    if (!collectable || rest == 0) return;
    // Settlement is judged in the document's own currency, in lei when MONEDA is blank, so
    // exchange differences do not make it look unpaid.
    const bool lei = f.trimmed("MONEDA").empty();
    const double total = lei ? f.num("VALINC") : f.num("DOLINC"), paid = lei ? f.num("VALPLA") : f.num("DOLPLA");
    // For a negative total the comparison turns round: -100 is settled once the paid sum reaches
    // -100 or goes below it.
    if (total >= 0 ? paid >= total : paid <= total)
      error("*** Factura: " + number + " incasata integral, TVA neexigibil " +
            xb::trimmed(xb::formatNumber(rest, 15, 2)) + " != 0");
  } else {
    if (!seekOn(docs, 1, number)) {
      error("*** Receptia " + number + " nu exista");
      return;
    }
    const bool payable = holds(f.str("CODL"), 'F') || holds(f.str("CODL"), 'T');
    const double rest = r2(f.num("TVA") - f.num("TVAP"));
    if (!payable || rest == 0) return;
    const bool lei = f.trimmed("MONEDA").empty();
    const double total = lei ? f.num("VAL") : f.num("VALDOL"), paid = lei ? f.num("PLA") : f.num("PLADOL");
    if (total >= 0 ? paid >= total : paid <= total)
      error("*** Receptia: " + number + " platita integral, TVA neexigibil " +
            xb::trimmed(xb::formatNumber(rest, 15, 2)) + " != 0");
  }
}

void SheetRun::write(dbf::Table& t, const SheetRow& r, const SheetGroup& g) {
  if (!t.appendBlank()) return;
  Fields w{t};
  // The key is the group, the date as eight digits and the kind: 5 March 2024 with a payment ends
  // in "20240305C1-". A missing date takes eight blanks, so the kind stays at the same place.
  w.put("CHEIE", g.key + (r.keyDate ? xb::dtos(r.keyDate) : std::string(8, ' ')) + r.kind);
  w.put("GRUPARE", c_.grouping);
  w.put("FILTRU", c_.filtru());
  w.put("TIPINR", r.kind);
  w.put("TIPPART", r.k.partnerType);
  w.put("PARTENER", r.k.partner);
  w.put("DENUMIRE", r.k.name);
  w.put("LOCALITATE", r.locality);
  w.put("CONT", r.k.account);
  w.put("NRCMD", r.k.order);
  w.put("JUR", r.journal);
  w.put("NR", r.k.number);
  w.put("TIPFACT", r.k.part);
  w.put("TIPDOC", r.tipdoc);
  w.put("NRDOC", r.nrdoc);
  w.putDate("DATA", r.date);
  // Opening and closing rows have no document date and repeat their own date.
  w.putDate("DATADOC", r.datadoc ? r.datadoc : r.date);
  w.putDate("DATASCAD", r.due);
  w.putDate("DSCADTVA", r.vatDueDate);
  w.put("OPTVA", r.optva);
  w.put("MONEDA", r.k.currency);
  w.put("CURS", r.curs);
  w.put("VALFAC", r.valfac);
  w.put("DOLFAC", r.dolfac);
  w.put("VALPLA", r.valpla);
  w.put("DOLPLA", r.dolpla);
  w.put("VALTVA", r.valtva);
  // The VAT that became due has a different column name in each side's table.
  w.put(clients_ ? "INCTVA" : "PLATVA", r.vatdue);
  w.put("DIFCURS", r.difcurs);
  w.put("DIFFAV", r.fav);
  w.put("DIFNEF", r.nef);
  w.put("VALREV2", r.rev2);
  w.put("VALPRV2", r.prv2);
  w.put("JURIP", r.jurip);
  w.put("NRFILA", r.nrfila);
  w.put("RS", g.rs);
  w.put("NB_UPD", 0.0);
}

// The rows as written, in key order: each group must begin with its opening row.
bool SheetRun::sequenceBroken(dbf::Table& sheets) const {
  // An empty extraction has no sequence to check, and without an index there is no key order to
  // walk. The early return also protects the groups_.begin() below.
  if (sheets.indexCount() < 1 || groups_.empty()) return false;
  // Every group key of a grouping has the same width.
  const size_t width = groups_.begin()->first.size();
  const Kept kept(sheets);
  sheets.setOrder(1);
  Fields f{sheets};
  std::string group;
  for (sheets.goTop(); !sheets.eof(); sheets.skip(1)) {
    if (sheets.deleted()) continue;
    const std::string g = f.str("CHEIE").substr(0, width);
    if (g == group) continue;
    group = g;
    // Just the first row met for each key prefix is tested; the rest of the group is passed over
    // by the comparison above.
    if (f.str("TIPINR") != "B3+") return true;
  }
  return false;
}

namespace {
// One pointer for each runtime, so that code called during an extraction can reach it through
// SheetRun::current. It is null when no run is under way.
struct RunUnderWay {
  SheetRun* run = nullptr;
};
}  // namespace

SheetRun* SheetRun::current(Runtime& rt) { return rt.state<RunUnderWay>().run; }

// Takes the loaded document when it dates from before the period, and addLoadedRow takes it when
// it falls inside, so at most one of them adds it. A document past the end is refused by both.
bool SheetRun::addLoadedOpening() {
  if (loaded_.date >= c_.from) return false;
  addDocument(loaded_);
  return true;
}

bool SheetRun::addLoadedRow() {
  if (loaded_.date < c_.from || loaded_.date > c_.to) return false;
  addDocument(loaded_);
  return true;
}

// The current record of inc is added to the loaded document without comparing their numbers, so
// the caller must already stand on one of its payments.
bool SheetRun::addPayment(dbf::Table& inc) {
  if (inc.eof() || inc.deleted() || !movementDue(inc)) return false;
  addMovement(loaded_, inc);
  return true;
}

// Adds the payments of the loaded document and returns how many there were, 0 also when index 3
// does not exist. The position and order of inc are put back for the caller.
int SheetRun::addPaymentsOfLoaded(dbf::Table& inc) {
  if (inc.indexCount() < 3) return 0;
  Kept k(inc);
  Fields m{inc};
  // Number and part must keep their full field widths, because the joined key is compared with
  // NRFAC and TIPFACT joined in the same way.
  const std::string key = loaded_.k.number + loaded_.k.part;
  int n = 0;
  inc.setOrder(3);
  for (inc.seek(key); !inc.eof() && m.str("NRFAC") + m.str("TIPFACT") == key; inc.skip(1)) {
    if (inc.deleted() || m.trimmed("TIPIP") != (clients_ ? "I" : "P") || !movementDue(inc)) continue;
    if (c_.currencyKind == 'V' && m.trimmed("MONEDA").empty()) continue;
    addMovement(loaded_, inc);
    ++n;
  }
  return n;
}

bool SheetRun::run() {
  RunUnderWay& underWay = rt_.state<RunUnderWay>();
  // The earlier pointer is kept, so a run started inside another gives it back at the end. The
  // destructor of Back does this on every way out, the early returns included.
  SheetRun* outer = underWay.run;
  underWay.run = this;
  struct Back {
    RunUnderWay& u;
    SheetRun* outer;
    ~Back() { u.run = outer; }
  } back{underWay, outer};
  dbf::Table* sheets = frame::tableOf(rt_, sheetAlias(side_));
  dbf::Table* docs = frame::tableOf(rt_, clients_ ? "fac" : "tran");
  dbf::Table* inc = frame::tableOf(rt_, "inc");
  if (!sheets || !docs) return false;
  errorFile_ = services::joinPath(services::tempDir(rt_),
                                  std::string(clients_ ? "FISAC_" : "FISAF_") + services::stationId(rt_) + ".TXT");
  {
    // The list is started afresh for each run; error then appends to it. The name holds the side
    // and the station, so runs at different stations do not mix their messages.
    std::ofstream f(errorFile_, std::ios::binary | std::ios::trunc);
    f << "\r\nLISTA DE ERORI:\r\n\r\n";
  }
  frame::bottomLine(rt_, "Asteptati !", frame::paletteItem::Help);
  // The log is locked before the sheets are emptied, so a refusal leaves the former extraction in
  // place. From here the function must reach logUnlock, with no return in between.
  if (!frame::logLock(rt_)) {
    frame::showError(rt_, frame::kLogLocked);
    return false;
  }
  frame::zLog(rt_, "<", Value(), Value::string(clients_ ? "Extragere fise clienti" : "Extragere fise furnizori"));
  sheets->zap();
  const Kept keptDocs(*docs);
  if (clients_)
    invoices(*docs, inc);
  else
    receipts(*docs, inc);
  // The other half of the choice made in invoices and receipts: an unfiltered selection has not
  // met any payment yet and reads them all here.
  if (!stopped_ && !c_.filtered() && inc) {
    const Kept keptInc(*inc);
    movements(*inc, *docs);
  }
  if (!stopped_) {
    for (auto& [key, g] : groups_) {
      if (++shown_ % 32 == 1) frame::console(rt_).say(14, 14, frame::padded("Fisa: " + key, 52).substr(0, 52));
      // This must come before the writing, since it nets the opening, sorts the rows, sums the
      // closing and sets the RS mark that every row carries.
      if (!total(g, docs)) continue;
      write(*sheets, g.open, g);
      for (const SheetRow& r : g.moves) write(*sheets, r, g);
      write(*sheets, g.closing, g);
    }
  }
  // An abandoned run leaves an empty table, not a part that could be taken for a full extraction.
  if (stopped_) sheets->zap();
  sheets->commit();
  if (!stopped_ && sequenceBroken(*sheets)) {
    // The rows are kept, for the listings' own checks to show.
    frame::showError(rt_, "Eroare secventa inregistrari !");
    // Set after the emptying above, so the rows stay while the run still returns false.
    stopped_ = true;
  }
  frame::zLog(rt_, ">");
  frame::logUnlock(rt_);
  if (errorsWritten_)
    output::viewFile(rt_, errorFile_, Value::string(clients_ ? "EXTRAGERE FISE CLIENTI" : "EXTRAGERE FISE FURNIZOR"),
                     80, 60, "");
  // The table is left on the first row in key order, ready for whoever displays it.
  if (sheets->indexCount() >= 1) sheets->setOrder(1);
  sheets->goTop();
  return !stopped_;
}

bool sheetExtract(Runtime& rt, Side side, const SheetCriteria& c) { return SheetRun(rt, side, c).run(); }

}  // namespace ledgers
