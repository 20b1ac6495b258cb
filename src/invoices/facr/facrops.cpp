// The operations on the lines of the current output document: view, add
// (with the split over lots and return lines), edit, the VAT type's
// change, delete and delete all, each under the header's version.
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "invoices/facr/facr.h"
#include "invoices/facr/facrall.h"
#include "shell/access.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace invoices {

namespace {

using frame::str;
using frame::Fields;

using frame::tableOf;
// True for the answer "D" alone; a question left without an answer counts as no.
bool yes(Runtime& rt, const std::string& question) {
  std::string answer;
  return frame::askQuestion(rt, question, "DN", answer) && answer == "D";
}

// The line may have been deleted from another station since it was shown, so operations test this
// before they touch it.
bool onLine(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "facr");
  return t && !t->eof() && !t->deleted();
}

// The header's row locked for a save of lines, released by the scope.
struct HeaderLock {
  // The lock can fail, and held also stays false when there is no header row, so callers must test
  // it before they write. The current area is switched to fac for the locking and then given back.
  Runtime& rt;
  bool held = false;
  explicit HeaderLock(Runtime& r) : rt(r) {
    dbf::Table* fac = tableOf(rt, "fac");
    if (!fac || fac->eof()) return;
    auto& w = xdb::workAreas(rt);
    const int caller = w.currentArea();
    w.selectArea(frame::slotOf(rt, "fac"));
    held = frame::recLock(rt, Value());
    w.selectArea(caller);
  }
  ~HeaderLock() {
    if (!held) return;
    // Unlocks the record fac stands on at that moment, so whatever runs while the lock lives has
    // to leave fac on the header's row.
    if (dbf::Table* fac = tableOf(rt, "fac")) fac->unlockRecord(fac->recno());
  }
};

// The returned invoice of a return document has lines: the return copies them.
bool referenceHasLines(Runtime& rt, const LineHeader& h) {
  // A document that is not a return, or a return without a reference, has nothing to copy from.
  if (!h.returnDoc() || xb::trimmed(h.reference).empty()) return false;
  dbf::Table* fac = tableOf(rt, "fac");
  dbf::Table* lines = tableOf(rt, "facr");
  if (!fac || !lines) return false;
  const uint32_t rec = fac->recno();
  const size_t order = fac->order();
  bool has = false;
  // The search by reference needs the fifth index; without it the answer is no.
  if (fac->indexCount() >= 5) {
    fac->setOrder(5);
    if (fac->seek("MVF  " + h.reference) && !fac->deleted()) {
      // Read while fac still stands on the returned invoice, as its own type and number are the
      // key to its lines.
      const std::string key = Fields{*fac}.str("TIP") + Fields{*fac}.str("NRFAC");
      const uint32_t lr = lines->recno();
      const size_t lo = lines->order();
      lines->setOrder(1);
      has = lines->seek(key) && !lines->deleted();
      lines->setOrder(lo);
      lines->goTo(lr);
    }
  }
  // Both tables are shared with the window and the current header, so each one's order and record
  // are restored, whether or not the invoice was found.
  fac->setOrder(order);
  fac->goTo(rec);
  return has;
}

// The add's buffer: the header read, a copied line of the returned
// invoice, or a new one; false when nothing is to be added.
bool prepareLine(Runtime& rt, bool returnLine, bool copyFromReference) {
  // The header comes first because the line number and the flags used below are worked out from
  // it.
  readHeader(rt);
  rt.setVar("FACR_RETUR", Value::logical(returnLine));
  rt.setVar("FACR_NRRIND", str(xNrRind(rt)));
  LineHeader h = currentHeader(rt);
  if (copyFromReference) {
    // No line chosen means nothing to add, and this false is what ends the loop of facrAdd.
    if (!pickInvoiceLine(rt, h)) return false;
    rt.setVar("FACR_COPIE", Value::logical(true));
  } else {
    facrInit(rt);
    // Set a second time because facrInit has prepared the buffer in between; the return mark must
    // hold after it.
    rt.setVar("FACR_RETUR", Value::logical(returnLine));
    rt.setVar("FACR_COPIE", Value::logical(false));
  }
  // Mode "<" blanks the extra descriptions first, so those of the previous line are not carried
  // into this one.
  if (bufferFlags(rt).has('o')) runFacrd(rt, "<");
  return true;
}

}  // namespace

// The next line number is the count of the document's lines that are not deleted plus one,
// right-aligned to three characters: after two lines it is "  3". Without a header it is "  1".
// The position in facr is left unchanged.
std::string xNrRind(Runtime& rt) {
  dbf::Table* t = tableOf(rt, "facr");
  LineHeader h = currentHeader(rt);
  int count = 0;
  if (t && h.found) {
    const uint32_t rec = t->recno();
    const size_t order = t->order();
    if (t->indexCount() >= 1) t->setOrder(1);
    const std::string key = h.type + h.number;
    Fields f{*t};
    // The soft seek stops at the next key when the document has no lines, and the comparison in
    // the loop then ends it at once.
    for (t->seek(key, true); !t->eof() && f.str("TIP") + f.str("NRFAC") == key; t->skip(1))
      if (!t->deleted()) ++count;
    t->setOrder(order);
    t->goTo(rec);
  }
  return frame::alignedRight(int64_t(count + 1), 3);
}

bool facrView(Runtime& rt) {
  if (!onLine(rt) || !currentHeader(rt).found) {
    frame::showError(rt, "Modificari de alt Utilizator. VIZUALIZARE NEPERMISA !");
    return false;
  }
  // PgDn and PgUp step through the lines window's lines.
  frame::entityView(rt, facrEntity(rt));
  return true;
}

// Expects a completed line in the buffer and writes it as several lines, one for each lot used,
// changing just the receipt, quantity and prices between them. When written is given, it receives
// the record number of each saved line in the order of the lots.
bool splitOverStoreLots(Runtime& rt, std::vector<uint32_t>* written) {
  const frame::Entity& e = facrEntity(rt);
  dbf::Table* lots = tableOf(rt, "lotm");
  if (!lots) return false;
  const std::string article = frame::varText(rt, "FACR_CODMAT"), store = frame::varText(rt, "FACR_GEST");
  const std::string storeType = frame::varText(rt, "FACR_TIPGEST");
  // True when the store type begins with "MA". Such lots must also share the chosen lot's sale
  // price, as goods at another price cannot stand on the same sale.
  const bool retail = storeType.rfind("MA", 0) == 0;
  const LineFlags fl = bufferFlags(rt);
  double chosenSale = 0;
  {
    const size_t o = lots->order();
    lots->setOrder(1);
    // The chosen lot is found by receipt, article and store; its sale price is what retail lots
    // are compared with below.
    if (lots->seek(frame::varText(rt, "FACR_NRTRAN") + article + store)) chosenSale = Fields{*lots}.num("PVIN");
    lots->setOrder(o);
  }
  // The lots that can take part: in stock, of the chosen lot's store type (and sale price for retail), validated.
  struct Part {
    std::string receipt;
    double stock, pcont, pini, pliv, pvin;
  };
  std::vector<Part> parts;
  dbf::Table* tran = tableOf(rt, "tran");
  const size_t order = lots->order();
  if (lots->indexCount() >= 3) lots->setOrder(3);
  Fields l{*lots};
  for (lots->seek(article + store, true); !lots->eof() && l.str("CODMAT") + l.str("GEST") == article + store;
       lots->skip(1)) {
    if (lots->deleted()) continue;
    // Entries minus outputs, rounded to three decimals so that a floating-point remainder such as
    // 0.0000001 becomes zero and does not pass for stock.
    const double stock = xb::roundHalfAway(l.num("STOCI") - l.num("IESIRI"), 3);
    if (stock <= 0 || l.str("TIPGEST") != storeType) continue;
    if (retail && l.num("PVIN") != chosenSale) continue;
    // A lot counts as validated when its receipt exists, is not deleted and has a V in its state.
    // If the receipts are not open, no lot qualifies.
    bool valid = false;
    if (tran) {
      const size_t to = tran->order();
      if (tran->indexCount() >= 1) tran->setOrder(1);
      valid = tran->seek(l.str("NRTRAN")) && !tran->deleted() && Fields{*tran}.str("STARE").find('V') != std::string::npos;
      tran->setOrder(to);
    }
    if (valid) parts.push_back({l.str("NRTRAN"), stock, l.num("PCONT"), l.num("PINI"), l.num("PLIV"), l.num("PVIN")});
  }
  lots->setOrder(order);
  std::vector<double> stocks;
  for (const Part& p : parts) stocks.push_back(p.stock);
  double left = 0;
  // The quantities run parallel to parts: the i-th quantity is taken from the i-th lot, in index
  // order. What the stocks cannot cover comes back in left.
  const std::vector<double> quantities = splitOverLots(frame::varNumber(rt, "FACR_CANT"), stocks, &left);
  auto& w = xdb::workAreas(rt);
  for (size_t i = 0; i < quantities.size(); ++i) {
    const Part& p = parts[i];
    // The prices start from the buffer each time, so whatever the lot does not replace stays as
    // entered. An accounting line takes the lot's accounting price for every price; a retail line
    // takes the lot's delivery and sale prices; the others keep the entered ones and take just the
    // accounting and initial price.
    LinePrices pr = pricesFromBuffer(rt);
    pr.cant = quantities[i];
    pr.pucont = p.pcont;
    if (fl.kind == LineFlags::Accounting) {
      pr.puliv = pr.puvin = pr.puini = pr.pucont;
    } else {
      if (retail) {
        pr.puliv = p.pliv;
        pr.puvin = p.pvin;
      }
      pr.puini = p.pini;
    }
    pricesToBuffer(rt, pr);
    rt.setVar("FACR_NRTRAN", str(p.receipt));
    // Selected before each save, so that the new record is added with facr as the current area.
    w.selectArea(frame::slotOf(rt, "facr"));
    if (!frame::entitySaveAdd(rt, e)) return false;
    if (written) written->push_back(tableOf(rt, "facr")->recno());
  }
  // The lines are already written at this point; the message sets the last used lot's stock beside
  // the quantity it was given.
  if (left > 0 && !parts.empty())
    frame::showWarning(rt,
                       "Ultimul lot are" + xb::formatNumber(parts[quantities.size() - 1].stock, 13, 3) +
                           " si ar trebui" + xb::formatNumber(quantities.back(), 13, 3),
                       0);
  return true;
}

// Adds line after line until the form is left, no invoice line is picked, or a lock, check or save
// fails. The result tells whether at least one turn was saved, so leaving the second form still
// gives true.
bool facrAdd(Runtime& rt, bool returnLine) {
  const frame::Entity& e = facrEntity(rt);
  {
    // This buffer serves the first check of the header alone; its block ends before the loop opens
    // a buffer of its own.
    frame::EntityBuffer probe(rt, e, 'A');
    if (!readHeader(rt) || !headerUnchanged(rt)) {
      frame::showError(rt, "Modificari de alt Utilizator. ADAUGARE NEPERMISA !");
      return false;
    }
  }
  // The window's filter is set again at the end.
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "facr");
  if (!a) return false;
  // Text and block are copied before the filter is cleared, since both are needed to set it again.
  const std::string filterText = a->filterText;
  const Value filterBlock = a->filterBlock;
  if (!filterText.empty()) areas.clearFilter(*a);
  // Runs on every return from the loop: it restores the filter if there was one and removes the
  // return table.
  struct End {
    Runtime& rt;
    xdb::Area* a;
    std::string text;
    Value block;
    ~End() {
      if (!text.empty()) xdb::workAreas(rt).setFilter(*a, block, text);
      returnTable(rt).remove();
    }
  } end{rt, a, filterText, filterBlock};
  // Decided once for the whole run, from the header. An explicit return line is entered by hand
  // even when the returned invoice has lines.
  const bool copying = !returnLine && referenceHasLines(rt, currentHeader(rt));
  bool added = false;
  for (;;) {
    const frame::Entity& le = facrEntity(rt);
    frame::EntityBuffer buffer(rt, le, 'A');
    dbf::Table* lines = tableOf(rt, "facr");
    lines->goBottom();
    if (!prepareLine(rt, returnLine, copying)) return added;
    if (!frame::runEntityForm(rt, facrEntity(rt), 'A')) return added;
    // Locked after the form closes, so the header is not held while the user types. It may have
    // changed in that time, hence the second comparison under the lock. The lock is released at
    // the end of each turn.
    HeaderLock lock(rt);
    if (!lock.held) {
      frame::showError(rt, "ADAUGARE ABANDONATA !");
      return added;
    }
    if (!headerUnchanged(rt)) {
      frame::showError(rt, "Modificari de alt Utilizator. ADAUGARE NEPERMISA !");
      return added;
    }
    const double stock = frame::varNumber(rt, "FACR_STOC");
    areas.selectArea(frame::slotOf(rt, "facr"));
    // The split applies to an ordinary line whose quantity exceeds a positive stock. With a stock
    // of 4, a quantity of 10 is split, while a quantity of 4 is saved as one line; so is any
    // quantity when the stock is zero or below.
    if (bufferFlags(rt).has('S') && !copying && !returnLine &&
        xb::roundHalfAway(frame::varNumber(rt, "FACR_CANT"), 3) > stock && stock > 0) {
      if (!splitOverStoreLots(rt, nullptr)) return added;
    } else if (!frame::entitySaveAdd(rt, facrEntity(rt))) {
      return added;
    }
    added = true;
  }
}

// Serves the plain edit, the VAT type's change and the edit started from the outputs. The line is
// loaded after the header has been read and found unchanged, and nothing is written before the
// form is confirmed.
bool facrEdit(Runtime& rt, bool changeVat, bool fromOutputs) {
  const frame::Entity& e = facrEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'E');
  // Set after the buffer is opened for 'E' and before the form is built, so the form and the save
  // run under the operation "t".
  if (changeVat) rt.setVar("X_OPER", str("t"));
  if (!onLine(rt)) {
    frame::beepKey(rt);
    return false;
  }
  if (!readHeader(rt)) return false;
  LineHeader h = currentHeader(rt);
  if (fromOutputs) {
    Value archive = rt.getVarOr("DATAARHIVA");
    // From the outputs the document must allow the edit through the flag c or 2, and its date must
    // be later than the archive date. With an archive date of 31 January, a document of that day
    // is refused and one of 1 February passes. An archive value that is not a date sets no limit.
    const LineFlags f = lineFlags(h.flags);
    if (!(f.has('c') || f.has('2')) || (archive.isDate() && h.date <= archive.asDate())) {
      frame::beepKey(rt);
      return false;
    }
  }
  if (!headerUnchanged(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. MODIFICARE NEPERMISA !");
    return false;
  }
  facrRead(rt);
  // A return's lines copied from the returned invoice keep their values.
  rt.setVar("FACR_COPIE", Value::logical(referenceHasLines(rt, h)));
  if (!frame::runEntityForm(rt, facrEntity(rt), 'E')) return false;
  // The VAT change asks once more after the form; a plain edit is saved as soon as the form is
  // accepted.
  if (changeVat && !yes(rt, "Salvati ? [D/N] : ")) return false;
  return frame::entitySaveEdit(rt, facrEntity(rt));
}

// Shows the line, asks, and then takes the header's lock. The header is compared again under the
// lock because the question may have stayed open for a long time.
bool facrDelete(Runtime& rt) {
  const frame::Entity& e = facrEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'D');
  if (!onLine(rt) || !readHeader(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. STERGERE NEPERMISA !");
    return false;
  }
  facrRead(rt);
  frame::Window w = frame::entityForm(rt, e, 'D');
  frame::begWindow(rt, w);
  const bool confirmed = yes(rt, "Stergeti ? [D/N] : ");
  // Closed before the answer is looked at, so that both outcomes leave the screen as it was.
  frame::endWindow(rt, w);
  if (!confirmed) return false;
  HeaderLock lock(rt);
  if (!lock.held || !headerUnchanged(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. STERGERE NEPERMISA !");
    return false;
  }
  dbf::Table& t = *tableOf(rt, "facr");
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facr"));
  // Without the flag S there was no split, and the current line goes alone.
  if (!bufferFlags(rt).has('S')) return frame::entitySaveDelete(rt, e);
  // The lines a split wrote with this one: the following lines of the article (and sale price for retail).
  Fields f{t};
  const std::string group = f.str("TIP") + f.str("NRFAC") + f.str("CODMAT");
  const bool retail = frame::varText(rt, "FACR_TIPGEST").rfind("MA", 0) == 0;
  // Prices are compared as text with two decimals, so differences beyond the second decimal do not
  // separate lines of the same sale.
  const std::string sale = xb::formatNumber(f.num("PUVIN"), 13, 2);
  std::vector<uint32_t> following;
  const uint32_t rec = t.recno();
  const size_t order = t.order();
  if (t.indexCount() >= 4) t.setOrder(4);
  // Placed again on the line after the order changes, since the walk must begin from its position
  // in the fourth index. Lines standing before it there are not collected.
  t.goTo(rec);
  for (t.skip(1); !t.eof() && f.str("TIP") + f.str("NRFAC") + f.str("CODMAT") == group; t.skip(1))
    if (!t.deleted() && (!retail || xb::formatNumber(f.num("PUVIN"), 13, 2) == sale)) following.push_back(t.recno());
  t.setOrder(order);
  t.goTo(rec);
  bool stopped = false;
  // Every following line is locked before anything is deleted. If one lock is refused, the list is
  // unlocked and the whole delete is given up, so the group is not left half removed.
  for (uint32_t r : following) {
    if (!t.lockRecord(r)) {
      stopped = true;
      break;
    }
  }
  if (stopped) {
    for (uint32_t r : following) t.unlockRecord(r);
    frame::showError(rt, "STERGERE ABANDONATA !");
    return false;
  }
  // The following lines are deleted inside the save of the first one. The record numbers are
  // captured by value, and each delete is enclosed by its own pair of log entries, "<" with the
  // record before and ">" after.
  return frame::entitySaveDelete(rt, e, [following](Runtime& rt) {
    dbf::Table& t = *tableOf(rt, "facr");
    for (uint32_t r : following) {
      t.goTo(r);
      frame::zLog(rt, "<", Value(), str("Loturi de iesire"));
      t.deleteRecord();
      frame::zLog(rt, ">");
    }
  });
}

// Deletes all lines of the current document after a single question. It takes the header's lock
// and then a lock on the whole lines table, and compares the header once both are held.
bool facrDeleteAll(Runtime& rt) {
  const int choice = frame::ui(rt).choose("Stergere toate", {"Stergeti toate randurile documentului de iesire ?"},
                                          {" Stergere toate ", " Abandon "}, 2);
  if (choice != 1) return false;
  const frame::Entity& e = facrEntity(rt);
  frame::EntityBuffer buffer(rt, e, 'D');
  if (!readHeader(rt)) return false;
  auto& w = xdb::workAreas(rt);
  HeaderLock lock(rt);
  if (!lock.held) return false;
  w.selectArea(frame::slotOf(rt, "facr"));
  if (!frame::filLock(rt, Value())) return false;
  dbf::Table& t = *tableOf(rt, "facr");
  // Created once the table lock is held, so it frees the table on each later return, including a
  // refusal halfway through.
  struct Release {
    dbf::Table& t;
    ~Release() { t.unlockAll(); }
  } release{t};
  if (!headerUnchanged(rt)) {
    frame::showError(rt, "Modificari de alt Utilizator. STERGERE NEPERMISA !");
    return false;
  }
  LineHeader h = currentHeader(rt);
  // The record numbers are gathered first and the deletes done afterwards, so deleting cannot
  // disturb the walk through the index.
  std::vector<uint32_t> records;
  const size_t order = t.order();
  if (t.indexCount() >= 1) t.setOrder(1);
  Fields f{t};
  for (t.seek(h.type + h.number, true); !t.eof() && f.str("TIP") + f.str("NRFAC") == h.type + h.number; t.skip(1))
    if (!t.deleted()) records.push_back(t.recno());
  t.setOrder(order);
  for (uint32_t r : records) {
    t.goTo(r);
    w.selectArea(frame::slotOf(rt, "facr"));
    // The log is locked for one line at a time, and each delete is committed before its closing
    // entry is written. If the log cannot be locked, the loop stops there.
    if (!frame::logLock(rt)) {
      frame::showError(rt, frame::kLogLocked);
      return false;
    }
    frame::zLog(rt, "<", Value(), str("Loturi de iesire"));
    t.deleteRecord();
    t.commit();
    frame::zLog(rt, ">");
    frame::logUnlock(rt);
  }
  return true;
}

// The entry point for one operation by its mode letter: opens the tables, checks access, runs the
// operation and leaves facr on the line concerned. It returns true in every case, so the outcome
// of the operation is not reported to the caller.
bool opFacr(Runtime& rt, const std::string& mode, const std::string& arg) {
  // An operation outside a window lets go of the hooks it read itself.
  struct HooksKept {
    Runtime& rt;
    // Taken before anything runs. If a window already held the hooks they stay; otherwise they are
    // forgotten on leaving, and a later change to the commands is read afresh.
    const bool held = facrHooksHeld(rt);
    ~HooksKept() {
      if (!held) runFacrd(rt, ">");
    }
  } hooks{rt};
  frame::OpenTables tables(rt);
  // The lines' table is the one that must open; the others are tried, and the code that uses them
  // copes with their absence.
  if (!tables.use("facr", "S")) return true;
  for (const char* a : {"grm", "fac", "nomm", "gest", "tran", "loc", "lotm", "tdoc", "tjur", "cf", "funi", "dict"})
    tables.tryUse(a, "S");
  for (const char* a : {"csch", "firm", "jud", "tari", "per", "um", "u3", "c5", "icm", "cont"}) tables.tryUse(a, "RS");
  ApplicationJournals journals(rt);
  if (!shell::accessTest(rt, Value(), Value())) return true;
  dbf::Table* lines = tableOf(rt, "facr");
  // Zero when the table is at its end. This is the fallback position if the operation leaves facr
  // without a current line.
  uint32_t rec = lines && !lines->eof() ? lines->recno() : 0;
  if (mode == "V") {
    facrView(rt);
  } else if (mode == "A") {
    facrAdd(rt, arg == "R");
  } else if (mode == "E") {
    facrEdit(rt);
  } else if (mode == "t") {
    // Changing the VAT type is offered for documents whose flags contain t; for the others a
    // message explains why.
    if (lineFlags(currentHeader(rt).flags).has('t')) {
      facrEdit(rt, true);
    } else {
      frame::askOptions(rt, "", "Modificare TVA",
                        {"Poate fi executata doar pentru tipurile de documente ",
                         "pentru care este activata linia de TVA (\"t\" in Parametri)"},
                        {" Continuare "}, 1);
    }
  } else if (mode == "D") {
    facrDelete(rt);
  } else if (mode == "d") {
    facrDeleteAll(rt);
  } else {
    // Other modes go to facrAll with the mode passed on, and the hooks are dropped afterwards
    // whoever read them.
    facrAll(rt, mode);
    runFacrd(rt, ">");
  }
  // After a change to a single line, the caller's table is left on the line the operation ended
  // on, or on the earlier one if facr is at its end. Viewing and deleting all lines leave no such
  // position.
  if (lines && (mode == "A" || mode == "E" || mode == "D" || mode == "t")) {
    if (!lines->eof()) rec = lines->recno();
    if (rec) tables.leaveOn("facr", rec);
  }
  return true;
}

}  // namespace invoices
