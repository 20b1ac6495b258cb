// The numbers of a new output document: by the installation's numbering
// command, or from the declared number ranges with their special-regime
// series and the installation's adjusters; and the check of the numbers
// against the ranges when the form is accepted.
#include <optional>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "invoices/fac/fac.h"
#include "invoices/fac/facrec.h"
#include "scripts/gcmd.h"
#include "services/numbers.h"
#include "shell/docs/docs.h"
#include "shell/params.h"
#include "shell/x2.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace invoices {

using xb::make::str;
using xb::make::textOf;
using namespace facbuf;

namespace {

std::string series(Runtime& rt) { return frame::padded(facBuf(rt).str("INTRS"), 3); }
void setSpecial(Runtime& rt, const std::string& n) { facBuf(rt).put("NRRS", str(frame::padded(n, 12))); }
void setNumber(Runtime& rt, const std::string& n) { facBuf(rt).put("NRFAC", str(frame::padded(n, 6))); }

bool invoiceOrReturn(Runtime& rt) {
  const std::string j = facJournal(rt);
  return j == kInvoice || j == kReturn;
}

bool fiscalReceipt(Runtime& rt) {
  const bool bonf =
      invoiceOrReturn(rt) && xb::trimmed(facBuf(rt).trimmed("TIP")) == xb::trimmed(shell::docs::getBonf(rt, false));
  frame::entityTable(rt, cur(rt));
  return bonf;
}

// A live record holds the key on the order (the table stays where it was).
bool used(dbf::Table& t, int order, const std::string& key) {
  if (t.indexCount() < size_t(order)) return false;
  const uint32_t rec = t.recno();
  const size_t before = t.order();
  t.setOrder(size_t(order));
  bool found = false;
  if (t.seek(key, true))
    for (; !t.eof() && t.currentKey().compare(0, key.size(), key) == 0; t.skip(1))
      if (!t.deleted()) {
        found = true;
        break;
      }
  t.setOrder(before);
  t.goTo(rec);
  return found;
}

// A number already taken is left for the user to type.
void blankIfUsed(Runtime& rt) {
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  const std::string number = frame::padded(facBuf(rt).trimmed("NRFAC"), 6);
  if (xb::trimmed(number).empty()) return;
  if (used(t, 1, frame::padded(facBuf(rt).trimmed("TIP"), 5) + number) ||
      (invoiceOrReturn(rt) && used(t, 5, facJournal(rt) + number)))
    setNumber(rt, "");
}

// The highest number on the order whose keys are prefix + number, among
// those of lo's width from lo to hi; "" when none.
std::string highestIn(dbf::Table& t, int order, const std::string& prefix, const char* field, size_t skip,
                      const std::string& lo, const std::string& hi) {
  if (t.indexCount() < size_t(order) || lo.empty() || hi.empty()) return "";
  const uint32_t rec = t.recno();
  const size_t before = t.order();
  t.setOrder(size_t(order));
  std::string out;
  // From the range's last number down: the first of the range met is the highest.
  t.seek(prefix + hi, true);
  const bool atHigh = !t.eof() && !t.deleted() && xb::trimmed(frame::fieldText(t, field).substr(skip)) == hi &&
                      t.currentKey().compare(0, prefix.size(), prefix) == 0;
  if (atHigh) {
    out = hi;
  } else {
    if (t.eof())
      t.goBottom();
    else
      t.skip(-1);
    for (; !t.bof() && !t.eof(); t.skip(-1)) {
      if (t.deleted()) continue;
      if (t.currentKey().compare(0, prefix.size(), prefix) != 0) break;
      const std::string n = xb::trimmed(frame::fieldText(t, field).substr(skip));
      if (n.size() != lo.size()) continue;
      if (n < lo) break;
      if (n <= hi) {
        out = n;
        break;
      }
    }
  }
  t.setOrder(before);
  t.goTo(rec);
  return out;
}

// The ranges' rule: the series, then the next numbers of its range.
void rangeNumbers(Runtime& rt, bool typed) {
  const int64_t date = facBuf(rt).date("DATAFAC");
  frame::OpenTables tables(rt);
  if (!frame::areaOf(rt, "x2")) tables.tryUse("x2", "S");
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  std::string flags;
  // The series of the row the window stood on, when of the same type and still
  // valid at the date; else the series of the type's last document.
  if (!typed && (xb::trimmed(series(rt)).empty() || !shell::x2Search1(rt, flags, "MV", date, series(rt)))) {
    std::string last;
    const std::string type = frame::padded(facBuf(rt).trimmed("TIP"), 5);
    if (t.indexCount() >= 1) {
      const uint32_t rec = t.recno();
      const size_t before = t.order();
      t.setOrder(1);
      t.seek(type + "\x7f", true);
      if (t.eof())
        t.goBottom();
      else
        t.skip(-1);
      while (!t.bof() && !t.eof() && t.deleted()) t.skip(-1);
      if (!t.bof() && !t.eof() && frame::fieldText(t, "TIP") == type) last = frame::fieldText(t, "NRRS").substr(0, 3);
      t.setOrder(before);
      t.goTo(rec);
    }
    facBuf(rt).put("INTRS", str(frame::padded(last, 3)));
  }
  flags.clear();
  setSpecial(rt, "");
  setNumber(rt, "");
  if (!shell::x2Search1(rt, flags, "MV", date, series(rt))) return;
  xdb::Area* xa = frame::areaOf(rt, "x2");
  if (!xa) return;
  dbf::Table& x2 = *xa->table;
  const std::string kind = xb::trimmed(frame::fieldText(x2, "SX2C0")), firstRs = xb::trimmed(frame::fieldText(x2, "SX2D1")),
                    firstDoc = xb::trimmed(frame::fieldText(x2, "SX2E1"));
  const std::string lastRs = shell::x2MaxNrRs(rt), lastDoc = shell::x2MaxNrDoc(rt);
  facBuf(rt).put("X2KIND", str(kind));
  const bool specials = kind != "FA" && kind != "FB" && !firstRs.empty();
  facBuf(rt).put("X2RS", Value::logical(specials));
  dbf::Table& f = frame::entityTable(rt, cur(rt));
  // The special number: the next after the highest the series used in the range.
  if (specials) {
    const std::string high = highestIn(f, 6, series(rt), "NRRS", 3, firstRs, lastRs);
    if (high.empty())
      setSpecial(rt, firstRs);
    else if (high < lastRs)
      setSpecial(rt, services::nextDocNumber(high));
  }
  // The document number: invoices and returns share the range's numbers.
  const std::string highF = highestIn(f, 5, kInvoice, "NRFAC", 0, firstDoc, lastDoc);
  const std::string highR = highestIn(f, 5, kReturn, "NRFAC", 0, firstDoc, lastDoc);
  if (highF == lastDoc || highR == lastDoc) {
    setNumber(rt, "");
  } else {
    const std::string high = std::max(highF, highR);
    setNumber(rt, high.empty() ? firstDoc : services::nextDocNumber(high));
  }
  facBuf(rt).put("MODRS", Value::logical(specials && xb::trimmed(facBuf(rt).value("NRRS")).empty()));
  // The installation may change the numbers of its ranges.
  const std::string adjuster = kind == "FA" ? "X2_AFA" : (kind.empty() || kind == "F" || kind == "FB") ? "X2_AF " : "";
  if (!adjuster.empty() && scripts::gcmdAvailable(rt, adjuster)) {
    Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("X2_INTRS", str(series(rt)));
    rt.declarePrivate("X2_NRRS", str(frame::padded(facBuf(rt).str("NRRS"), 12)));
    rt.declarePrivate("X2_NRFAC", str(frame::padded(facBuf(rt).trimmed("NRFAC"), 6)));
    rt.declarePrivate("X2_TDOC", str(frame::padded(facBuf(rt).trimmed("TIP"), 5)));
    rt.declarePrivate("X2_MODEL", str(frame::padded(facBuf(rt).trimmed("MODEL"), 1)));
    rt.declarePrivate("X2_NRJUR", str(facJournal(rt)));
    scripts::gcmdExec(rt, adjuster);
    const std::string s = textOf(rt.getVarOr("X2_INTRS")), r = textOf(rt.getVarOr("X2_NRRS")),
                      n = textOf(rt.getVarOr("X2_NRFAC"));
    facBuf(rt).put("INTRS", str(frame::padded(s, 3)));
    setSpecial(rt, r);
    setNumber(rt, n);
  }
  frame::entityTable(rt, cur(rt));
}

// The series rule of the numbering command: the series' last special
// number advanced, or typed by hand.
void seriesNumber(Runtime& rt) {
  facBuf(rt).put("MODRS", Value::logical(false));
  if (hasFlag(rt, "#")) {
    setSpecial(rt, "");
    facBuf(rt).put("MODRS", Value::logical(true));
    return;
  }
  if (xb::trimmed(series(rt)).empty() || fiscalReceipt(rt)) {
    setSpecial(rt, "");
    return;
  }
  dbf::Table& t = frame::entityTable(rt, cur(rt));
  std::string last;
  if (t.indexCount() >= 6) {
    const uint32_t rec = t.recno();
    const size_t before = t.order();
    t.setOrder(6);
    t.seek(series(rt) + "\x7f", true);
    if (t.eof())
      t.goBottom();
    else
      t.skip(-1);
    while (!t.bof() && !t.eof() && t.deleted()) t.skip(-1);
    if (!t.bof() && !t.eof() && frame::fieldText(t, "NRRS").substr(0, 3) == series(rt))
      last = std::string(xb::rtrim(frame::fieldText(t, "NRRS").substr(3)));
    t.setOrder(before);
    t.goTo(rec);
  }
  if (xb::trimmed(last).empty()) {
    setSpecial(rt, "");
    facBuf(rt).put("MODRS", Value::logical(true));
  } else {
    setSpecial(rt, services::nextDocNumber(last));
  }
}

}  // namespace

bool numberRangesUsed(Runtime& rt) {
  const Value v = shell::xparamV(rt, "IESIRI", "VAL_NRDOC", Value::logical(true));
  return !v.isNil();
}

void facNumber(Runtime& rt, bool typed, bool ownNumbering) {
  const std::string code = fiscalReceipt(rt) ? "NRD_MB" : "NRD_MV";
  std::optional<scripts::GcmdScope> scope;
  if (ownNumbering) {
    if (!scripts::gcmdBegin(rt, code)) frame::zEnd(rt, 1, code + " -comanda generala inexistenta!");
    scope.emplace(rt);
  }
  const bool ranges = numberRangesUsed(rt);
  facBuf(rt).put("MODRS", Value::logical(false));
  facBuf(rt).put("X2KIND", str(""));
  facBuf(rt).put("X2RS", Value::logical(false));
  if (facJournal(rt) == kInternal) {
    scripts::gcmdRun(rt, "NRD_MVI");
    blankIfUsed(rt);
  } else if (!ranges) {
    scripts::gcmdRun(rt, "NRD_MVFR1");
    scripts::gcmdRun(rt, "NRD_MVFR2");
    seriesNumber(rt);
    blankIfUsed(rt);
  } else {
    rangeNumbers(rt, typed);
  }
  frame::entityTable(rt, cur(rt));
}

std::string facAddCheck(Runtime& rt) {
  if (!invoiceOrReturn(rt) || !numberRangesUsed(rt)) return "";
  const int64_t date = facBuf(rt).date("DATAFAC");
  frame::OpenTables tables(rt);
  if (!frame::areaOf(rt, "x2")) tables.tryUse("x2", "S");
  const bool bonf = fiscalReceipt(rt);
  std::string flags;
  if (bonf) {
    xdb::Area* xa = frame::areaOf(rt, "x2");
    const bool found = shell::x2Search1(rt, flags, "MV", date, series(rt));
    if (!found || !xa || xb::trimmed(frame::fieldText(*xa->table, "SX2C0")) != "FA") {
      frame::entityTable(rt, cur(rt));
      return "Bon fiscal, Tip plaja trebuie sa fie FA!";
    }
  }
  flags.clear();
  const bool inRange = shell::x2Search2(rt, flags, "MV", date, bonf ? "FA" : "", series(rt), facBuf(rt).str("NRRS"),
                                        facBuf(rt).trimmed("NRFAC"));
  frame::entityTable(rt, cur(rt));
  if (inRange) return "";
  const std::string message = shell::x2MesErrNrDoc(flags, date, series(rt));
  const Value strict = shell::xparamV(rt, "IESIRI", "VAL_NRDOC", Value::logical(true));
  if (strict.isLogical() && !strict.asBool()) {
    frame::showWarning(rt, message, 5);
    return "";
  }
  return message;
}

}  // namespace invoices
