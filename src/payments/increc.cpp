// The receipt or payment record and its buffer: reading, a new buffer,
// writing, the amounts still due on the paid document, the number checks.
#include <cctype>
#include <cstdio>
#include <functional>
#include <map>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "frame/entity.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "payments/inc.h"
#include "services/numbers.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xdb/workareas.h"

namespace payments {

namespace {

using frame::num;
using frame::str;

// Takes off the binary remainder of sums of doubles, so that a fully paid amount comes out as 0.
double r2(double x) { return xb::roundHalfAway(x, 2); }

// True for an ending of a slash and two digits: "15/02" is split, "15/2" is not. The text must
// come without trailing blanks, since its last three characters decide.
bool splitNumber(const std::string& s) {
  return s.size() >= 3 && s[s.size() - 3] == '/' && std::isdigit((unsigned char)s[s.size() - 2]) &&
         std::isdigit((unsigned char)s[s.size() - 1]);
}

}  // namespace

frame::Buffer incBuf(Runtime& rt) { return {rt, "INC"}; }

// On success the pointer of fac is left on the invoice, where incDueAmounts reads the amounts. An
// empty number is refused before any seek.
bool seekInvoice(Runtime& rt, const std::string& number) {
  dbf::Table* fac = frame::tableOf(rt, "fac");
  if (!fac || xb::alltrim(number).empty()) return false;
  if (fac->indexCount() >= 5) fac->setOrder(5);
  const bool found = fac->seek("MVF  " + frame::padded(number, 6)) && !fac->deleted();
  // Order 1 is set whether or not the invoice was found; the record pointer must stay where the
  // seek put it.
  fac->setOrder(1);
  return found;
}

// Leaves tran in order 1 and, when true, on the record found; the caller's earlier place in the
// table is not kept.
bool seekGoodsReceipt(Runtime& rt, const std::string& number) {
  dbf::Table* tran = frame::tableOf(rt, "tran");
  if (!tran || xb::alltrim(number).empty()) return false;
  tran->setOrder(1);
  return tran->seek(frame::padded(number, 6)) && !tran->deleted();
}

// What is still to be paid on the document in NRFAC: an invoice for a receipt, a goods receipt for
// a payment. When neither is found, zeros and a blank currency are written, so that no amounts of
// an earlier document stay in the buffer.
void incDueAmounts(Runtime& rt) {
  double val = 0, de = 0, vat = 0;
  std::string currency(3, ' ');
  const std::string number = incBuf(rt).str("NRFAC");
  if (incBuf(rt).str("TIPIP") == "I" && seekInvoice(rt, number)) {
    Fields f{*frame::tableOf(rt, "fac")};
    val = r2(f.num("DOLINC") - f.num("DOLPLA"));
    // The revaluation counts as part of the debt: 1000 in VALINC, 50 in VALREV and 400 in VALPLA
    // leave 650 due.
    de = r2(f.num("VALINC") + f.num("VALREV") - f.num("VALPLA"));
    if (hasFlag(f.str("OPTVA"), 'z')) vat = r2(f.num("VALICM") - f.num("TVAI"));
    currency = frame::padded(f.str("MONEDA"), 3);
  } else if (incBuf(rt).str("TIPIP") == "P" && seekGoodsReceipt(rt, number)) {
    Fields f{*frame::tableOf(rt, "tran")};
    // "V" and "C" each have their own value and paid fields and leave the currency side at zero.
    // Other parts, among them the "F" that incInit gives a payment, take the main amounts.
    const std::string part(incBuf(rt).trimmed("TIPFACT"));
    if (part == "V") {
      de = r2(f.num("VALVAMA") - f.num("PLAVAMA"));
    } else if (part == "C") {
      de = r2(f.num("VALCHEL") - f.num("PLACHEL"));
    } else {
      val = r2(f.num("VALDOL") - f.num("PLADOL"));
      de = r2(f.num("VAL") + f.num("VALREV") - f.num("PLA"));
      if (hasFlag(f.str("OPTVA"), 'z')) vat = r2(f.num("TVA") - f.num("TVANED") - f.num("TVAP"));
      currency = frame::padded(f.str("MONEDA"), 3);
    }
  }
  incBuf(rt).put("DEVAL", Value::number(val, 12, 2));
  incBuf(rt).put("DE", Value::number(de, 12, 2));
  incBuf(rt).put("FTVANEEX", Value::number(vat, 12, 2));
  incBuf(rt).put("DEMONEDA", str(currency));
  // The rate comes from the two rounded amounts still due, not from the rate table.
  incBuf(rt).put("DECURS", Value::number(partners::cschCalcul(val, de), 3, 6));
}

// Fills the fields that are worked out instead of stored: rate, type flags, account title and
// amounts due. The record must already be in the buffer, because they are all derived from its
// values.
void incAfterRead(Runtime& rt) {
  incBuf(rt).put("CURS", Value::number(partners::cschCalcul(incBuf(rt).num("SUMAVAL"), incBuf(rt).num("SUMA")), 3, 6));
  incBuf(rt).put(
      "FL",
      str(incBuf(rt).str("TIPIP") == "S" ? "" : typeFlags(rt, incBuf(rt).str("NRJUR"), incBuf(rt).str("TIPDOC"))));
  std::string title;
  // The title stays empty when cont is not open, the account is blank or the seek fails. KeepPlace
  // guards the position of cont for whoever else is using it.
  if (dbf::Table* cont = frame::tableOf(rt, "cont"); cont && !incBuf(rt).trimmed("CONTCR").empty()) {
    KeepPlace keep(*cont);
    if (cont->indexCount() >= 1) cont->setOrder(1);
    if (cont->seek(incBuf(rt).str("CONTCR")) && Fields{*cont}.has("DENUM")) title = Fields{*cont}.str("DENUM");
  }
  incBuf(rt).put("CONTIT", str(title));
  incDueAmounts(rt);
}

void incRead(Runtime& rt) { frame::entityRead(rt, incEntity(rt)); }

// Prepares a new buffer. Kind "S" gives a balance record; with another kind the type's flags, not
// the kind, decide between receipt and payment. The general entityInit comes first, so that the
// values put here replace its own.
void incInit(Runtime& rt, const std::string& kind, const std::string& type, uint32_t browseRec,
             const std::string& model) {
  const frame::Entity& e = incEntity(rt);
  frame::entityInit(rt, e, false);
  // The journal is brought to upper case and five characters, the width at which NRJUR is compared
  // below. An X_JUR that is not a text counts as blank.
  const std::string journal = frame::padded(xb::upper(std::string(xb::rtrim(
                                  rt.getVarOr("X_JUR").isString() ? rt.getVar("X_JUR").asString() : ""))),
                              5);
  const std::string currency = rt.getVarOr("X_MONEDA").isString() ? frame::padded(rt.getVar("X_MONEDA").asString(), 3)
                                                                  : std::string(3, ' ');
  incBuf(rt).put("NRJUR", str(journal));
  incBuf(rt).put("MONEDA", str(currency));
  if (kind == "S") {
    const int64_t today = shell::dataCurenta(rt);
    int y = 0, m = 0, d = 0;
    xb::ymdFromJulian(today, y, m, d);
    char yy[8];
    std::snprintf(yy, sizeof yy, "%02d", y % 100);
    // The sheet number starts as the two-digit year and four zeros: 2024 gives "240000", and 2005
    // gives "050000" thanks to the leading zero.
    incBuf(rt).put("NRFILA", str(std::string(yy) + "0000"));
    incBuf(rt).put("DATA", Value::date(today));
    incBuf(rt).put("DATADOC", Value::date(today));
    incBuf(rt).put("TIPIP", str("S"));
    incBuf(rt).put("TIPDOC", str("SOLD "));
    incBuf(rt).put("MODEL", str(" "));
    incBuf(rt).put("NRDOC", str(std::string(20, '-')));
    incBuf(rt).put("OBS1FAC", str(std::string(40, '-')));
    incBuf(rt).put("OBSPART", str(std::string(40, '-')));
    incBuf(rt).put("FL", str(""));
    incBuf(rt).put("TIPFACT", str(" "));
  } else {
    const NewSheet n = incNewSheet(rt, journal, browseRec);
    incBuf(rt).put("NRFILA", str(frame::padded(n.sheet, 6)));
    incBuf(rt).put("DATA", Value::date(n.date));
    incBuf(rt).put("TIPDOC", str(frame::padded(type, 5)));
    incBuf(rt).put("MODEL", str(frame::padded(model.empty() ? "A" : model, 1)));
    const std::string flags = typeFlags(rt, journal, type);
    incBuf(rt).put("FL", str(flags));
    // The flag "I" makes a receipt; a type without it becomes a payment.
    const bool receipt = hasFlag(flags, 'I');
    incBuf(rt).put("TIPIP", str(receipt ? "I" : "P"));
    incBuf(rt).put("TIPFACT", str(receipt ? " " : "F"));
    std::string number(20, ' ');
    // With the flag "+" the number is proposed from the last one used in the same journal and
    // type; without it NRDOC starts blank.
    if (hasFlag(flags, '+')) {
      dbf::Table& t = *frame::tableOf(rt, "inc");
      std::string last;
      {
        KeepPlace keep(t);
        t.setOrder(6);
        // 0x7F sorts after digits and plain letters, so the seek stops just past the last number
        // of this journal and type, and the step back lands on it.
        t.seek(journal + frame::padded(type, 5) + "\x7f", true);
        t.skip(-1);
        Fields f{t};
        // The step back may reach the start of the table or another journal or type; last then
        // stays empty and the numbering begins afresh.
        if (!t.bof() && !t.eof() && f.str("NRJUR") == journal && f.str("TIPDOC") == frame::padded(type, 5))
          last = std::string(xb::rtrim(f.str("NRDOC")));
      }
      // The first number of a journal and type is the year and "0001", so "240001" in 2024.
      if (last.empty()) {
        int y = 0, m = 0, d = 0;
        xb::ymdFromJulian(shell::dataCurenta(rt), y, m, d);
        char yy[8];
        std::snprintf(yy, sizeof yy, "%02d", y % 100);
        number = std::string(yy) + "0001";
      } else if (splitNumber(last)) {
        // The part suffix is cut off before counting on: after "240017/02" the next number is
        // worked out from "240017".
        number = services::nextDocNumber(last.substr(0, last.size() - 3));
      } else {
        number = services::nextDocNumber(last);
      }
      number = frame::padded(number, 20);
      // When vfInc answers true for this type and number, the proposal is given up and the field
      // is left blank.
      if (vfInc(rt, frame::padded(type, 5) + number, 2, nullptr)) number = std::string(20, ' ');
      incBuf(rt).put("DATADOC", Value::date(n.date));
    }
    incBuf(rt).put("NRDOC", str(number));
    incBuf(rt).put("OBS1FAC", str(std::string(40, ' ')));
    int rubric = 0;
    // The flag is tested first, so the rubric is looked up just for types that use one. A rubric
    // of length 25 gives OBS2FAC 25 blanks, and no rubric gives 40.
    const bool withRubric = hasFlag(flags, 'c') && incLobsFac(rt, receipt ? "I" : "P", &rubric);
    incBuf(rt).put("OBS2FAC", str(std::string(withRubric ? size_t(rubric) : 40, ' ')));
    incBuf(rt).put("OBSPART", str(std::string(40, ' ')));
  }
  // The rate of a currency record: the revaluation rate for "REEV ", else the operation rate.
  double rate = 0;
  // TIPDOC and DATA are read back from the buffer, so this has to follow both branches above. With
  // a blank currency or csch not open the rate stays 0.
  if (!xb::alltrim(currency).empty() && frame::tableOf(rt, "csch"))
    rate = incBuf(rt).str("TIPDOC") == "REEV " ? partners::vfCschRev(rt, currency, incBuf(rt).date("DATA"), nullptr)
                                               : partners::vfCschD(rt, currency, incBuf(rt).date("DATA"), nullptr);
  incBuf(rt).put("CURS", Value::number(rate, 3, 6));
  for (const char* v : {"DEVAL", "DE", "FTVANEEX", "SUMAR", "SUMAR0", "SUMARV", "SRV0"})
    incBuf(rt).put(v, Value::number(0, 12, 2));
  incBuf(rt).put("DECURS", Value::number(0, 3, 6));
  incBuf(rt).put("DEMONEDA", str("   "));
  incBuf(rt).put("CONTIT", str(""));
  frame::readSupplementary(rt, e);
}

void incWrite(Runtime& rt) { frame::entityWrite(rt, incEntity(rt)); }

// True when the number is free. The key is the type in five characters, then the number;
// excludeRec leaves out the record being edited. A whole number and its split parts exclude each
// other, and the parts of a split number are compared among themselves just in the final check.
bool incUnrDoc(Runtime& rt, bool final, const std::string& key, uint32_t excludeRec) {
  dbf::Table* tp = frame::tableOf(rt, "inc");
  if (!tp) frame::zEnd(rt, 1, "interna la executare programului");
  dbf::Table& t = *tp;
  KeepPlace keep(t);
  // The walk in others ends at the first record of another type or prefix, so it depends on order
  // 2 keeping equal beginnings together.
  t.setOrder(2);
  const std::string type = frame::padded(key.substr(0, std::min<size_t>(5, key.size())), 5);
  const std::string number(xb::rtrim(key.size() > 5 ? key.substr(5) : ""));
  Fields f{t};
  // Visits the live records whose number begins with the prefix and stops at the first one that
  // taken confirms. The prefix "15" also brings up "150", so taken has to compare the whole
  // number.
  auto others = [&](const std::string& prefix, const std::function<bool()>& taken) {
    for (t.seek(type + prefix, true); !t.eof() && f.str("TIPDOC") == type &&
                                      f.str("NRDOC").compare(0, prefix.size(), prefix) == 0;
         t.skip(1)) {
      if (t.deleted() || t.recno() == excludeRec) continue;
      if (taken()) return true;
    }
    return false;
  };
  // Looks at the journal of the record being visited, not at the one in the buffer.
  auto cash = [&] { return f.str("NRJUR").compare(0, 3, "MIC") == 0; };
  if (!splitNumber(number)) {
    // For "15", another "15" is a clash in any journal, while "15/01" clashes just in a journal
    // beginning with "MIC"; "150" passes.
    return !others(number, [&] {
      const std::string other(xb::rtrim(f.str("NRDOC")));
      return other == number || (cash() && other.size() == number.size() + 3 && splitNumber(other));
    });
  }
  const std::string base = number.substr(0, number.size() - 3);
  // For "15/02" the whole number "15" is a clash at any time. The other tests wait for the final
  // check and a "MIC" journal: there a second "15/02" clashes, and "15/01" clashes if it belongs
  // to a different document.
  return !others(base, [&] {
    const std::string other(xb::rtrim(f.str("NRDOC")));
    if (other == base) return true;
    if (!final || !cash()) return false;
    if (other == number) return true;
    // The prefix, equal length and split ending together mean another part of the same number.
    if (other.size() != number.size() || !splitNumber(other)) return false;
    // The parts of one split document share their sheet, kind, type and dates.
    return f.str("NRFILA") != frame::padded(incBuf(rt).str("NRFILA"), 6) || f.str("TIPIP") != incBuf(rt).str("TIPIP") ||
           f.date("DATA") != incBuf(rt).date("DATA") || f.date("DATADOC") != incBuf(rt).date("DATADOC");
  });
}

// The amount is rounded before the test, so 0.004 counts as nothing. The flag "-" admits negative
// amounts as well, but zero is refused either way.
bool dip(double amount, const std::string& flags) {
  const double a = r2(amount);
  return hasFlag(flags, '-') ? a != 0 : a > 0;
}

std::string incDenum(const std::string& kind, const std::string& i, const std::string& p, const std::string& s) {
  if (kind == "I") return i;
  if (kind == "P") return p;
  if (kind == "S") return s;
  return "";
}

namespace {
// Kept once per runtime, so that dict is not searched at each call of incLobsFac.
struct RubricCache {
  bool loaded = false;
  struct Entry {
    bool exists = false;
    int length = 40;
    bool upper = false;
  };
  std::map<std::string, Entry> byKind;
};
}  // namespace

// Has two uses. "I" or "P" answers from the cache, loading it at first need; another kind, such as
// "", rereads dict and returns false, which is the way to refresh the cache after the rubrics
// change. Both pointers may be null.
bool incLobsFac(Runtime& rt, const std::string& kind, int* length, bool* upper) {
  RubricCache& c = rt.state<RubricCache>();
  if (kind != "I" && kind != "P") {
    c.byKind.clear();
    frame::OpenTables tables(rt);
    if (!frame::tableOf(rt, "dict") && !tables.tryUse("dict", "S")) {
      // Marked as loaded even though dict could not be opened, so later calls do not try again and
      // get the defaults: no rubric, length 40.
      c.loaded = true;
      return false;
    }
    for (auto [k, rubric] : {std::pair{"I", "Tip incasare"}, {"P", "Tip plata   "}}) {
      RubricCache::Entry e;
      e.exists = partners::vfDict(rt, rubric, nullptr, nullptr);
      if (e.exists) {
        // The fields are taken from the record on which vfDict leaves dict, so nothing may move
        // the table in between.
        Fields f{*frame::tableOf(rt, "dict")};
        e.length = f.num("LUNG") > 0 ? int(f.num("LUNG")) : 40;
        // A dict without the UPPER field is accepted and counts as false.
        const int ui = f.t.fieldIndex("UPPER");
        e.upper = ui >= 0 && f.t.getLogical(size_t(ui));
      }
      c.byKind[k] = e;
    }
    c.loaded = true;
    return false;
  }
  if (!c.loaded) incLobsFac(rt, "");
  // A kind missing from the map gets a default entry here, so the answer is false with a length of
  // 40.
  const RubricCache::Entry& e = c.byKind[kind];
  if (length) *length = e.length;
  if (upper) *upper = e.upper;
  return e.exists;
}

}  // namespace payments
