// The sheet model of the cash and bank journals: which sheets are closed,
// the journal's currency, the sheet of a new record and the look-ups of inc.
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "payments/inc.h"
#include "scripts/tdoclib.h"
#include "services/numbers.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace payments {

// The test is case-sensitive, and the form code relies on it: 'C' and 'c' are two different flags.
bool hasFlag(const std::string& flags, char f) { return flags.find(f) != std::string::npos; }

namespace {

// Turns a table that is not open into an exception, so callers use the reference without a null
// test of their own.
dbf::Table& incOpen(Runtime& rt) {
  dbf::Table* t = frame::tableOf(rt, "inc");
  if (!t) throw std::runtime_error("inc is not open");
  return *t;
}

// Whether the sheet of the journal has its balance record (order 1 left set).
bool hasBalance(dbf::Table& t, const std::string& journal, const std::string& sheet) {
  return t.seek(frame::padded(journal, 5) + frame::padded(sheet, 6) + "S", true) && Fields{t}.str("TIPIP") == "S";
}

}  // namespace

// The soft seek for "S" passes the sheet's receipts and payments, since "I" and "P" sort before
// it. It stops on the sheet's own balance or, without one, on the first record of the next sheet
// present, whose balance then decides. The end of the table or another journal means an open
// sheet.
bool incExSold(Runtime& rt, const std::string& journal, const std::string& sheet) {
  dbf::Table& t = incOpen(rt);
  KeepPlace keep(t);
  t.setOrder(1);
  const std::string j = frame::padded(journal, 5);
  t.seek(j + frame::padded(sheet, 6) + "S", true);
  if (t.eof()) return false;
  Fields f{t};
  if (f.str("NRJUR") != j) return false;
  if (f.str("NRFILA") == frame::padded(sheet, 6) && f.str("TIPIP") == "S") return true;
  // A later closed sheet makes every earlier one closed.
  return hasBalance(t, j, f.str("NRFILA"));
}

// "z" sorts after "S", so the seek passes the sheet's own balance too and the answer concerns the
// next sheet present.
bool incExUrmSold(Runtime& rt, const std::string& journal, const std::string& sheet) {
  dbf::Table& t = incOpen(rt);
  KeepPlace keep(t);
  t.setOrder(1);
  const std::string j = frame::padded(journal, 5);
  t.seek(j + frame::padded(sheet, 6) + "z", true);
  if (t.eof() || Fields{t}.str("NRJUR") != j) return false;
  return hasBalance(t, j, Fields{t}.str("NRFILA"));
}

// Three blanks come back both for a lei journal and for one without records; a caller that must
// tell them apart passes hasRecords, as incValJur does.
std::string journalCurrency(Runtime& rt, const std::string& journal, bool* hasRecords) {
  dbf::Table& t = incOpen(rt);
  KeepPlace keep(t);
  t.setOrder(1);
  const std::string j = frame::padded(journal, 5);
  const bool found = t.seek(j, true) && Fields{t}.str("NRJUR") == j;
  if (hasRecords) *hasRecords = found;
  return found ? frame::padded(Fields{t}.str("MONEDA"), 3) : std::string(3, ' ');
}

NewSheet incNewSheet(Runtime& rt, const std::string& journal, uint32_t browseRec) {
  dbf::Table& t = incOpen(rt);
  KeepPlace keep(t);
  t.setOrder(1);
  const std::string j = frame::padded(journal, 5);
  const int64_t today = shell::dataCurenta(rt);
  NewSheet n;
  // "\x7f" sorts after digits, letters and "~", so one step back from there gives the journal's
  // last record.
  t.seek(j + "\x7f", true);
  t.skip(-1);
  Fields f{t};
  // A journal without records starts its numbering with the year: a current date in 2031 gives
  // sheet "310001".
  if (t.bof() || t.eof() || f.str("NRJUR") != j) {
    n.date = today;
    int y = 0, m = 0, d = 0;
    xb::ymdFromJulian(today, y, m, d);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d", y % 100);
    n.sheet = std::string(buf) + "0001";
    return n;
  }
  // Reads the record the table stands on, so it must run while that is the balance and before any
  // further seek.
  auto afterBalance = [&] {
    n.date = std::max(today, f.date("DATA"));
    n.sheet = services::nextDocNumber(f.str("NRFILA"));
  };
  if (f.str("TIPIP") == "S") {
    afterBalance();
    // That sheet already exists (a "~" sheet or a number taken): the user types one.
    if (t.seek(j + frame::padded(n.sheet, 6), true) && f.str("NRJUR") == j && f.str("NRFILA") == frame::padded(n.sheet, 6))
      n.sheet = std::string(6, ' ');
    return n;
  }
  // With sheet 250001 closed and 250002 open, the walk starts in 250002, seeks its first record
  // and steps back onto the balance of 250001; the new record then takes the number after 250001.
  if (!browseRec) {
    // A sheet's balance record sorts last in it: the sheets before are passed a seek each,
    // not a record at a time (an import asks for every record it adds).
    for (std::string sheet = f.str("NRFILA");;) {
      t.seek(j + sheet, true);
      t.skip(-1);
      if (t.bof() || t.eof() || f.str("NRJUR") != j) break;
      if (f.str("TIPIP") == "S") {
        afterBalance();
        return n;
      }
      sheet = f.str("NRFILA");
    }
  }
  // Walks back from the journal's last record. If a balance comes before the browsed record, that
  // record lies in a closed sheet and the number after the balance is used; otherwise the new
  // record joins the browsed record's sheet and date.
  for (; browseRec && !t.bof() && f.str("NRJUR") == j; t.skip(-1)) {
    if (f.str("TIPIP") == "S") {
      afterBalance();
      return n;
    }
    if (t.recno() == browseRec) {
      n.date = f.date("DATA");
      n.sheet = f.str("NRFILA");
      return n;
    }
  }
  // No balance record at all before: the journal's first sheet stays open.
  t.seek(j, true);
  n.date = std::max(today, f.date("DATA"));
  n.sheet = f.str("TIPIP") == "S" ? services::nextDocNumber(f.str("NRFILA")) : f.str("NRFILA");
  return n;
}

// When the key is found the table stays on that record; otherwise the caller's record is restored
// and version becomes 0. The caller's order is put back in both cases.
bool vfInc(Runtime& rt, const std::string& key, int order, int* version) {
  dbf::Table& t = incOpen(rt);
  const uint32_t rec = t.recno();
  const size_t old = t.order();
  t.setOrder(size_t(order));
  const bool found = t.seek(key);
  if (found) {
    // The index has just claimed a match, so a deleted record or a key with another beginning
    // shows an index that disagrees with the table.
    const std::string k = t.currentKey(size_t(order));
    if (t.deleted() || k.compare(0, key.size(), key) != 0)
      frame::zEnd(rt, 1, "Indecsii fisierului " + frame::slot(rt, frame::slotOf(rt, "inc")).userName + " distrusi !");
    if (version) *version = int(Fields{t}.num("NB_UPD"));
  } else {
    t.goTo(rec);
    if (version) *version = 0;
  }
  t.setOrder(old);
  return found;
}

std::string typeFlags(Runtime& rt, const std::string& journal, const std::string& type) {
  frame::OpenTables tables(rt);
  if (!frame::tableOf(rt, "tdoc")) tables.tryUse("tdoc", "S");
  if (!frame::tableOf(rt, "tjur")) tables.tryUse("tjur", "S");
  // The look-up also places tdoc on the type's record, from which DESCR is read below.
  if (!scripts::srTdoc(rt, frame::padded(journal, 5) + frame::padded(type, 5) + "A")) return "";
  dbf::Table* td = frame::tableOf(rt, "tdoc");
  if (!td) return "";
  const int i = td->fieldIndex("DESCR");
  const std::string descr = i >= 0 ? td->getMemo(size_t(i)) : std::string();
  std::string flags = frame::getSubMemo(rt, descr, "MACHETA");
  // Keeps the first line: "CT\r\nx" becomes "CT". Without a line break find_first_of gives npos,
  // and min leaves the text whole.
  flags.resize(std::min(flags.size(), flags.find_first_of("\r\n")));
  return flags;
}

// An empty result means the journal can take the record; otherwise the text is the refusal to
// show. The form's journal field uses it that way.
std::string incValJur(Runtime& rt, const std::string& journal, const std::string& currency,
                      const std::string& type) {
  const std::string code = frame::padded(journal, 5);
  dbf::Table* inc = frame::tableOf(rt, "inc");
  dbf::Table* tjur = frame::tableOf(rt, "tjur");
  if (!inc || !tjur) return code + " - tip jurnal eronat !";
  {
    KeepPlace keep(*tjur);
    tjur->setOrder(1);
    if (!tjur->seek(code) || Fields{*tjur}.str("NRJUR") != code || tjur->deleted())
      return code + " - tip jurnal eronat !";
  }
  if (!scripts::tjurUnivel(rt, code)) return code + " - nu este de ultimul nivel !";
  bool has = false;
  const std::string own = journalCurrency(rt, code, &has);
  if (!has) return code + " - fara sold inceput !";
  if (own != frame::padded(currency, 3)) return "Moneda jurnalului # moneda inregistrarii !";
  // A blank type skips this test, so the journal can be checked alone.
  if (!xb::alltrim(type).empty()) {
    dbf::Table* td = frame::tableOf(rt, "tdoc");
    std::unique_ptr<KeepPlace> keep;
    if (td) keep = std::make_unique<KeepPlace>(*td);
    if (!scripts::srTdoc(rt, code + frame::padded(type, 5) + "A")) return frame::padded(type, 5) + " - tip document inaccesibil !";
  }
  return "";
}

}  // namespace payments
