// The price recalculations: the delivery prices of the catalogue between
// currency and lei at the rates of a day, and the prices of the stock lots
// from the catalogue. Both run under the whole table's lock; every record
// rewritten gets a new version, so that a form open on it meanwhile cannot
// put the old prices back.
#include <map>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "goods/nomm/nomm.h"
#include "partners/csch.h"
#include "shell/access.h"
#include "shell/formkit.h"
#include "shell/period.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "xbase/make_value.h"

namespace goods {

using xb::make::num;
using xb::make::str;

namespace {

using xb::make::textOf;

// An index below 0 means that the table lacks the column. It then reads as empty text, or as 0 in
// fieldNum, so optional columns need no test at each use.
std::string fieldText(dbf::Table& t, int f) { return f >= 0 ? t.getString(size_t(f)) : std::string(); }
double fieldNum(dbf::Table& t, int f) { return f >= 0 ? t.getNumber(size_t(f)) : 0; }

void stepVersion(dbf::Table& t, int f) {
  if (f >= 0) t.putNumber(size_t(f), frame::nextNbUpd(t.getNumber(size_t(f))));
}

// The answer starts as "D", so accepting the question unchanged means yes; leaving the question or
// answering "N" gives false.
bool askYes(Runtime& rt, const std::string& question) {
  std::string answer = "D";
  return frame::askQuestion(rt, question, "DN", answer) && xb::upper(answer) == "D";
}

// The catalogue window the recalculation was chosen from, when it is one.
frame::Window browse(Runtime& rt) {
  frame::Window w(rt.getVarOr("X_WFILE"));
  if (!w.valid() || w.kind() != 'f') return {};
  // A file window over another table gives an invalid window, so callers test valid() before
  // filtering by it or refreshing it.
  return frame::intOf(frame::element(w.selection(), frame::fileWinSel::Area)) == frame::slotOf(rt, "nomm")
             ? w
             : frame::Window();
}

// The choices of both recalculations: direction and day; true when accepted.
bool askChoices(Runtime& rt, bool withLots, char* direction, int64_t* day) {
  // The form fields edit X_DIR and X_DAY by name, so both must exist before the form is built.
  // They last only as long as this scope, which is why the answers are copied out through the
  // pointers before the return.
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_DIR", str("L"));
  Value today = rt.getVarOr("DATACURENTA");
  rt.declarePrivate("X_DAY", today.isDate() ? today : Value::date(0));
  Value items = Value::newArray();
  auto& it = items.arrayPtr()->items;
  const int top = withLots ? 1 : 1;
  it.push_back(shell::sayItem(
      top, 2,
      str(withLots ? "1. Pentru toate articolele din Nomenclator" : "Pentru articolele selectate din Nomenclator")));
  it.push_back(shell::sayItem(top + 1, 2, str("recalculeaza pretul de livrare")));
  it.push_back(shell::sayItem(top + 2, 2, str("din valuta in lei [L] sau din lei in valuta [V]:")));
  con::GetPtr dir = shell::formField(rt, top + 2, 51, "X_DIR", "!");
  dir->postBlock = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    const std::string d = textOf(a[0]);
    // refuseField is reached only for a letter other than L or V, and its result then becomes the
    // answer of the check.
    return Value::logical(d == "L" || d == "V" || frame::refuseField(rt, "Introduceti L-lei, V-valuta!"));
  });
  it.push_back(dir->self());
  it.push_back(shell::sayItem(top + 3, 2, str("pe baza cursului de schimb din ziua:")));
  con::GetPtr date = shell::formField(rt, top + 3, 39, "X_DAY", "");
  date->postBlock = frame::nativeBlock(rt, [](Runtime& rt, xb::Args& a) {
    return Value::logical(a[0].isDate() && shell::validLuna(rt, a[0].asDate()));
  });
  it.push_back(date->self());
  // The frame holds the title and its rule above the lines.
  int bottom = top + 7;
  if (withLots) {
    it.push_back(shell::sayItem(top + 5, 2, str("2. Recalculeaza pretul de livrare si vinzare")));
    it.push_back(shell::sayItem(top + 6, 2, str("   din toate Loturile de stoc")));
    it.push_back(shell::sayItem(top + 7, 2, str("   (in afara Loturilor de tip MA-marfuri cu amanuntul)")));
    it.push_back(shell::sayItem(top + 8, 2, str("   pe baza pretului in lei si a cotei TVA din Nomenclator")));
    bottom = top + 12;
  }
  const std::string title = withLots ? "RECALCULARE PRET LIVRARE-VINZARE" : "RECALCULARE SELECTIVA PRET LIVRARE";
  // The last row depends on the choices shown: 6 + 8 = 14 for the selective form, 6 + 13 = 19 with
  // the lines about lots. A form that is not accepted leaves direction and day as the caller set
  // them.
  if (!shell::runForm(rt, 6, 8, 6 + bottom, 71, title, items)) return false;
  const std::string d = textOf(rt.getVarOr("X_DIR"));
  *direction = d.empty() ? 'L' : d[0];
  Value v = rt.getVarOr("X_DAY");
  *day = v.isDate() ? v.asDate() : 0;
  return true;
}

// On true the log stays locked until logClose, so each success must be paired with it. On false
// the error has been shown and there is nothing to close.
bool logOpen(Runtime& rt, const std::string& text) {
  if (!frame::logLock(rt)) {
    frame::showError(rt, frame::kLogLocked);
    return false;
  }
  frame::zLog(rt, "<", Value(), str(text));
  return true;
}

void logClose(Runtime& rt) {
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
}

bool mayRecalculate(Runtime& rt) { return shell::accessTest(rt, str("E"), Value()); }

}  // namespace

// Takes no lock itself: the caller must already hold the one on nomm. False means that nomm is not
// open in an area or lacks MONEDA, PVINV or PVIN; nothing has been written then.
bool recalcCatalogue(Runtime& rt, char direction, int64_t day, bool selected) {
  auto& areas = xdb::workAreas(rt);
  xdb::Area* a = frame::areaOf(rt, "nomm");
  if (!a) return false;
  dbf::Table& t = *a->table;
  areas.selectArea(a->number);
  const uint32_t rec = t.recno();
  const frame::Window w = selected ? browse(rt) : frame::Window();
  const int fMoneda = t.fieldIndex("MONEDA"), fPvinv = t.fieldIndex("PVINV"), fPvin = t.fieldIndex("PVIN"),
            fPvina = t.fieldIndex("PVINA"), fTva = t.fieldIndex("TVA"), fVer = t.fieldIndex("NB_UPD");
  if (fMoneda < 0 || fPvinv < 0 || fPvin < 0) return false;
  // Currency prices are rounded to the decimals of their own column, whereas lei prices are
  // rounded to 2.
  const int decimals = t.field(size_t(fPvinv)).decimals;
  // Each currency is looked up once per run, so all its articles use the same rate.
  std::map<std::string, double> rates;
  auto rateOf = [&](const std::string& currency) {
    auto found = rates.find(currency);
    if (found != rates.end()) return found->second;
    const double r = partners::vfCschD(rt, currency, day, nullptr);
    // The rate look-up may leave another work area selected, while the filter block of the next
    // rows has to run on the catalogue.
    areas.selectArea(a->number);
    return rates[currency] = r;
  };
  for (t.goTop(); !t.eof(); t.skip(1)) {
    if (t.deleted()) continue;
    if (selected) {
      // A selected row must pass both tests: the area's filter block, which has to give a logical
      // true, and the window's own filter when there is a window.
      if (a->filterBlock.isBlock()) {
        const Value keep = rt.evalBlock(a->filterBlock);
        if (!(keep.isLogical() && keep.asBool())) continue;
      }
      if (w.valid() && !frame::fwFilter(rt, w, true)) continue;
    }
    const std::string currency(xb::alltrim(fieldText(t, fMoneda)));
    // Articles without a currency have nothing to convert and keep their prices and version in
    // both directions.
    if (currency.empty()) continue;
    const double rate = rateOf(currency);
    // With PVINV 10.00, rate 4.95 and TVA 20, PVIN becomes 49.50 and PVINA 59.40. PVINA is worked
    // out from the rounded PVIN, so it agrees with the price stored beside it.
    if (direction == 'L') {
      const double pvin = xb::roundHalfAway(fieldNum(t, fPvinv) * rate, 2);
      t.putNumber(size_t(fPvin), pvin);
      if (fPvina >= 0) t.putNumber(size_t(fPvina), xb::roundHalfAway(pvin * (1 + fieldNum(t, fTva) / 100), 2));
    } else {
      // The lei prices stay as they are: PVIN 49.50 at 4.95 gives PVINV 10.00. A rate of 0 stores
      // 0 instead of dividing by it.
      t.putNumber(size_t(fPvinv), rate == 0 ? 0 : xb::roundHalfAway(fieldNum(t, fPvin) / rate, decimals));
    }
    stepVersion(t, fVer);
  }
  t.commit();
  t.goTo(rec);
  return true;
}

// Works on nomm and lotm as the caller opened and locked them. False means that one of them is not
// open or that lotm lacks CODMAT, PLIV or PVIN.
bool recalcLots(Runtime& rt) {
  xdb::Area* n = frame::areaOf(rt, "nomm");
  xdb::Area* l = frame::areaOf(rt, "lotm");
  if (!n || !l) return false;
  dbf::Table& goods = *n->table;
  dbf::Table& lots = *l->table;
  const uint32_t rec = goods.recno();
  const size_t order = goods.order();
  // The seek by CODMAT below goes through order 1, so the order in use is remembered first and put
  // back after the walk.
  if (goods.indexCount() >= 1) goods.setOrder(1);
  const int fCod = lots.fieldIndex("CODMAT"), fTip = lots.fieldIndex("TIPGEST"), fPliv = lots.fieldIndex("PLIV"),
            fPvin = lots.fieldIndex("PVIN"), fVer = lots.fieldIndex("NB_UPD");
  const int gPvin = goods.fieldIndex("PVIN"), gPvina = goods.fieldIndex("PVINA");
  if (fCod < 0 || fPliv < 0 || fPvin < 0) return false;
  for (lots.goTop(); !lots.eof(); lots.skip(1)) {
    // The test is on the first two characters of TIPGEST; without that column the text is empty
    // and no lot is left out as retail.
    if (lots.deleted() || fieldText(lots, fTip).rfind("MA", 0) == 0) continue;
    if (!goods.seek(fieldText(lots, fCod), false) || goods.deleted()) continue;
    const double pvin = fieldNum(goods, gPvin);
    // An article with no delivery price leaves its lots untouched, so a 0 never overwrites a lot's
    // delivery price.
    if (pvin == 0) continue;
    // The column names do not match across the tables: the lot's PLIV takes the catalogue's PVIN,
    // and the lot's PVIN takes the catalogue's PVINA. An article at 49.50 and 59.40 gives PLIV
    // 49.50 and PVIN 59.40.
    lots.putNumber(size_t(fPliv), pvin);
    lots.putNumber(size_t(fPvin), fieldNum(goods, gPvina));
    stepVersion(lots, fVer);
  }
  lots.commit();
  goods.setOrder(order);
  goods.goTo(rec);
  return true;
}

void nommRecalcSelective(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  if (!mayRecalculate(rt)) return;
  char direction = 'L';
  int64_t day = 0;
  // Both questions come before the lock, so the catalogue is not held while the user decides.
  if (!askChoices(rt, false, &direction, &day) || !askYes(rt, "Executati operatia ? [D,N] : ")) return;
  auto& areas = xdb::workAreas(rt);
  const int area = frame::slotOf(rt, "nomm");
  areas.selectArea(area);
  if (!frame::filLock(rt, Value())) return;
  // When the log cannot be opened nothing is recalculated, but control still reaches the unlock
  // below.
  if (logOpen(rt, std::string("Recalc.sel.pu livr.in ") + (direction == 'L' ? "lei" : "valuta") + " in nomenclator")) {
    recalcCatalogue(rt, direction, day, true);
    logClose(rt);
  }
  if (xdb::Area* a = areas.area(area)) a->table->unlockAll();
  if (frame::Window w = browse(rt); w.valid()) frame::fwRefreshPos(rt, w, areas.area(area)->table->recno(), false);
}

void nommRecalcAll(Runtime& rt) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  if (!mayRecalculate(rt)) return;
  char direction = 'L';
  int64_t day = 0;
  if (!askChoices(rt, true, &direction, &day)) return;
  auto& areas = xdb::workAreas(rt);
  const int area = frame::slotOf(rt, "nomm");
  frame::OpenTables tables(rt);
  // When lotm has no slot or cannot be opened, the run goes on with the catalogue alone.
  const bool withLots = frame::slotOf(rt, "lotm") > 0 && tables.tryUse("lotm", "S");
  areas.selectArea(area);
  if (!frame::filLock(rt, Value())) return;
  // Releases the locks on every return from here on: lots that cannot be locked, a refused
  // question, a log that does not open, or the normal end. It is declared after tables and so
  // destroyed before it, while lotm is still open.
  struct Unlock {
    Runtime& rt;
    int area;
    ~Unlock() {
      auto& areas = xdb::workAreas(rt);
      if (xdb::Area* a = areas.area(area)) a->table->unlockAll();
      if (xdb::Area* l = frame::areaOf(rt, "lotm")) l->table->unlockAll();
    }
  } unlock{rt, area};
  if (withLots) {
    areas.selectArea(frame::slotOf(rt, "lotm"));
    if (!frame::filLock(rt, Value())) return;
  }
  // Both locks are already held here, so after a yes only the log can still stop the run, and a no
  // has changed nothing.
  if (!askYes(rt, "Executati operatiile ? [D,N] : ")) return;
  if (!logOpen(rt, "Recalc.pu livr.in nomenclator si lot")) return;
  // The catalogue must come first, because the lots copy its lei prices; in the reverse order they
  // would receive the prices from before the conversion.
  recalcCatalogue(rt, direction, day, false);
  if (withLots) recalcLots(rt);
  logClose(rt);
  areas.selectArea(area);
  if (frame::Window w = browse(rt); w.valid()) frame::fwRefreshPos(rt, w, areas.area(area)->table->recno(), false);
}

}  // namespace goods
