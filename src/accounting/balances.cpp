/*
 * Answers formula functions with figures from the linked accounting books. contOp opens the chart,
 * the trial balance and one archive and sets the period; until it is called with ">" the short
 * functions read those open tables. Balance functions position the chart and the trial balance on
 * an account and compute from its monthly columns, while the turnover functions add up archive
 * rows between two account prefixes. The open tables, the period and the last error are kept per
 * runtime in one BooksState, so the books must be opened and a period accepted before figures
 * other than 0 come back.
 */
#include "xbase/numfmt.h"
#include "accounting/balances.h"

#include <cmath>
#include <memory>

#include "frame/catalogue.h"
#include "frame/fields.h"
#include "frame/frame.h"
#include "frame/records.h"
#include "frame/tables.h"
#include "accounting/contlib.h"
#include "accounting/upcalls.h"
#include "services/text.h"
#include "shell/params.h"
#include "xbase/dates.h"
#include "xbase/make_value.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace accounting {

namespace {

using xb::Args;

// What the formula functions share between calls, since each of them arrives on its own from a
// formula.
struct BooksState {
  std::unique_ptr<frame::OpenTables> open;  // what "<" opened, until ">"
  bool refused = false;                     // "<" was refused: ">" does nothing
  std::string archive;                      // "ainr" or "acm", "" when none is open
  bool openOnly = false;                    // the chart is filtered to open accounts
  Period period;
  bool showErrors = false;
  int lastError = 0;
  std::string lastAccount;
};

BooksState& books(Runtime& rt) { return rt.state<BooksState>(); }

using xb::round2;

// A chart or trial balance may lack a column, so a missing one counts as 0, as does a table
// standing past its last row.
double fieldNumber(dbf::Table& t, const std::string& name) {
  int f = t.fieldIndex(name);
  return f < 0 || t.eof() ? 0.0 : t.getNumber(size_t(f));
}

// An error of a balance function: shown at once in message mode, then
// added to a visible ERR array or kept as the last error.
void bookError(Runtime& rt, int number, const std::string& account, const std::string& shownAs = "") {
  BooksState& b = books(rt);
  if (b.showErrors && !shownAs.empty()) frame::showError(rt, shownAs + account);
  // XB_ERROR gets the number in every case, whichever way the error is kept below.
  frame::setSlotVar(rt, "XB_ERROR", Value::integer(number));
  Value err = rt.getVarOr("ERR");
  // With an ERR array in sight the caller collects the errors itself as {number, account} pairs,
  // and the last error kept for CNT_ERRM stays as it was.
  if (err.isArray()) {
    Value e = Value::newArray(2);
    e.arrayPtr()->items = {Value::integer(number), Value::string(account)};
    err.arrayPtr()->items.push_back(e);
    return;
  }
  b.lastError = number;
  b.lastAccount = account;
}

// The numbers are those handed to bookError: 3, 4 and 5 come from positionAccount, and 17, 18 and
// 19 from RUL, RPR and RFN. A new number needs its text here, or it falls to the general one.
std::string errorText(int number, const std::string& account) {
  switch (number) {
    case 3:
      return account + " -cont inexistent";
    case 4:
      return account + " -cont fara functie";
    case 5:
      return account + " -cont inchis";
    case 17:
      return "RUL() -parametru eronat";
    case 18:
      return "RPR() -parametru eronat";
    case 19:
      return "RFN() -parametru eronat";
    default:
      return "Eroare indeterminabila";
  }
}

int monthOf(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return m;
}

int yearOf(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return y;
}

// Derives the other members from the two day numbers, where 0 means no date. With either date
// missing the period is not set, and the figure functions then answer 0.
Period periodOf(int64_t start, int64_t end) {
  Period p;
  p.start = start;
  p.end = end;
  p.set = start != 0 && end != 0;
  p.singleDay = p.set && start == end;
  p.firstMonth = start ? monthOf(start) : 0;
  p.lastMonth = end ? monthOf(end) : 0;
  return p;
}

// The current date of the accounting database, 0 when it cannot be read.
int64_t accountingDate(Runtime& rt) {
  // The table is held only for this call, so the date is read anew each time a period is checked.
  frame::OpenTables tables(rt);
  if (!tables.tryUse("xstat", "RS")) return 0;
  dbf::Table& t = *frame::tableOf(rt, "xstat");
  t.goTop();
  int f = t.fieldIndex("DATA");
  if (t.eof() || f < 0) return 0;
  std::string d = t.getDate(size_t(f));
  // The date comes as eight digits: "20240305" splits into 2024, 03 and 05. A blank or shorter
  // text gives 0, which coSetPeriod refuses.
  return d.size() == 8 ? xb::julianFromYmd(std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)), std::stoi(d.substr(6)))
                       : 0;
}

// Sum of the monthly columns of a side ("RDB" or "RCR") for months m1..m2 (0 is January too).
double turnover(dbf::Table& cbal, const char* side, int m1, int m2) {
  double sum = 0;
  char name[8];
  // Months are clamped to 1..12, and an upper month below the lower one leaves the loop unentered.
  // Side "RDB" with 0..2 adds RDB01 and RDB02; with 0..0, the months before January, the sum is 0.
  for (int m = std::max(1, m1); m <= std::min(12, m2); ++m) {
    std::snprintf(name, sizeof name, "%s%02d", side, m);
    sum += fieldNumber(cbal, name);
  }
  return round2(sum);
}

// The account positioned in the chart and its trial-balance row: the
// function letter, or 0 when the figures are 0 (an error may have been noted).
char positionAccount(Runtime& rt, const Value& accountV, const Value& unitV) {
  const BooksState& b = books(rt);
  dbf::Table* cont = frame::tableOf(rt, "cont");
  dbf::Table* cbal = frame::tableOf(rt, "cbal");
  if (!b.period.set || !cont || !cbal) return 0;
  std::string account = accountV.isString() ? accountV.asString() : "";
  std::string key;
  // The key must cover the whole index key. Without a unit the account is padded over the unit's
  // place too, 11 + 3 = 14 characters in a chart with units, which finds the row with the blank
  // unit.
  if (unitV.isString())
    key = accountKey(rt, account, unitV.asString());
  else
    key = frame::padded(account, chartHasUnits(rt) ? kAccountWidth + kUnitWidth : kAccountWidth);
  const std::string shown = xb::trimmed(account);
  if (cont->indexCount() >= 1) cont->setOrder(1);
  const int fo = cont->fieldIndex("DESCH");
  const bool found = cont->seek(key) && !cont->deleted();
  // A chart without the DESCH column has no closed accounts: each one found counts as open.
  const bool open = found && (fo < 0 || cont->getLogical(size_t(fo)));
  // The books opened for open accounts only treat a closed account as one that does not exist.
  if (!found || (b.openOnly && !open)) {
    bookError(rt, 3, shown, "Cont inexistent: ");
    return 0;
  }
  if (cbal->indexCount() >= 1) cbal->setOrder(1);
  const bool rowFound = cbal->seek(key) && !cbal->deleted();
  // A closed account is an error only when its trial-balance row holds some number other than 0. A
  // closed account without figures answers 0 quietly.
  if (!open) {
    bool moves = false;
    if (rowFound)
      for (size_t f = 0; f < cbal->fieldCount(); ++f)
        if (cbal->field(f).type == dbf::FieldType::Numeric && cbal->getNumber(f) != 0) moves = true;
    if (moves) bookError(rt, 5, shown, "Cont inchis: ");
    return 0;
  }
  // Accounts without one of the three function letters have no rule for their balance, so they are
  // refused before sideBalance could meet them.
  std::string fn = xb::trimmed(frame::Fields{*cont}.str("FUNCTIA"));
  if (fn != "A" && fn != "P" && fn != "B") {
    bookError(rt, 4, shown, "Cont fara functie: ");
    return 0;
  }
  // An account in good order but without a trial-balance row gives 0 with no error noted.
  // Otherwise cbal is left on the row, where the figure functions read it.
  return rowFound ? fn[0] : 0;
}

using Figure = double (*)(dbf::Table& cbal, char function, const Period& p);

// The opening balance of the year, to which the monthly turnovers are added for the later
// balances.
double opening(dbf::Table& t, char side) { return fieldNumber(t, side == 'D' ? "S0DB" : "S0CR"); }
const char* sideColumns(char side) { return side == 'D' ? "RDB" : "RCR"; }

// Turnover before the start month, of the period's months, and to the end month.
double before(dbf::Table& t, char side, const Period& p) { return turnover(t, sideColumns(side), 0, p.firstMonth - 1); }
// The columns hold whole months, so a single-day period has no turnover of its own. For March to
// April, before adds months 1 and 2, during adds 3 and 4, and toEnd adds 1 to 4.
double during(dbf::Table& t, char side, const Period& p) {
  return p.singleDay ? 0 : turnover(t, sideColumns(side), p.firstMonth, p.lastMonth);
}
// For a single day this equals the turnover before the start month, in step with during giving 0.
double toEnd(dbf::Table& t, char side, const Period& p) {
  return p.singleDay ? before(t, side, p) : turnover(t, sideColumns(side), 0, p.lastMonth);
}

// Side chooses which balance is returned, while fn chooses the rule by which both totals are
// netted. Both totals are needed for either side.
template <char Side>
double balanceBefore(dbf::Table& t, char fn, const Period& p) {
  return sideBalance(Side, fn, opening(t, 'D') + before(t, 'D', p), opening(t, 'C') + before(t, 'C', p));
}
template <char Side>
double balanceFinal(dbf::Table& t, char fn, const Period& p) {
  return sideBalance(Side, fn, opening(t, 'D') + toEnd(t, 'D', p), opening(t, 'C') + toEnd(t, 'C', p));
}

// A function name as formulas write it and the figure it stands for; registerBalances makes one
// runtime function of each.
struct BalanceFunction {
  const char* name;
  Figure figure;
};

// The entries that pass 'B' instead of fn net the account as two-sided whatever its own function
// is, so at most one of the two sides is above 0. The others follow the function found in the
// chart.
const BalanceFunction kBalanceFunctions[] = {
    {"SID", [](dbf::Table& t, char, const Period&) { return opening(t, 'D'); }},
    {"SIC", [](dbf::Table& t, char, const Period&) { return opening(t, 'C'); }},
    {"SIA", [](dbf::Table& t, char, const Period&) { return sideBalance('D', 'B', opening(t, 'D'), opening(t, 'C')); }},
    {"SIP", [](dbf::Table& t, char, const Period&) { return sideBalance('C', 'B', opening(t, 'D'), opening(t, 'C')); }},
    {"RPD", [](dbf::Table& t, char, const Period& p) { return before(t, 'D', p); }},
    {"RPC", [](dbf::Table& t, char, const Period& p) { return before(t, 'C', p); }},
    {"SPD", [](dbf::Table& t, char fn, const Period& p) { return balanceBefore<'D'>(t, fn, p); }},
    {"SPC", [](dbf::Table& t, char fn, const Period& p) { return balanceBefore<'C'>(t, fn, p); }},
    {"SPA", [](dbf::Table& t, char, const Period& p) { return balanceBefore<'D'>(t, 'B', p); }},
    {"SPP", [](dbf::Table& t, char, const Period& p) { return balanceBefore<'C'>(t, 'B', p); }},
    {"RDB", [](dbf::Table& t, char, const Period& p) { return during(t, 'D', p); }},
    {"RCR", [](dbf::Table& t, char, const Period& p) { return during(t, 'C', p); }},
    {"RFD", [](dbf::Table& t, char, const Period& p) { return toEnd(t, 'D', p); }},
    {"RFC", [](dbf::Table& t, char, const Period& p) { return toEnd(t, 'C', p); }},
    {"SFD", [](dbf::Table& t, char fn, const Period& p) { return balanceFinal<'D'>(t, fn, p); }},
    {"SFC", [](dbf::Table& t, char fn, const Period& p) { return balanceFinal<'C'>(t, fn, p); }},
    {"SFA", [](dbf::Table& t, char, const Period& p) { return balanceFinal<'D'>(t, 'B', p); }},
    {"SFP", [](dbf::Table& t, char, const Period& p) { return balanceFinal<'C'>(t, 'B', p); }},
};

Value amount(double v) { return Value::number(round2(v), 15, 2); }

std::string prefixOf(const Value& v) { return xb::trimmed(v); }

// Ends the program rather than return a sum, since rows reached through a damaged index could be
// missing or wrong.
[[noreturn]] void brokenArchive(Runtime& rt, const std::string& archive) {
  frame::zEnd(rt, 1,
              std::string("Indecsii fisierului ") +
                  (archive == "ainr" ? "Arhiva inregistrari contabile" : "Arhiva carte mare") + " distrusi !");
}

}  // namespace

// With debit 100 and credit 30, functions A and B give 70 on side D and 0 on side C. Function P
// gives 0 on side D and 30 - 100 = -70 on side C: one-sided accounts keep a negative balance,
// two-sided ones turn it into 0. With another letter the side's own total comes back without
// netting.
double sideBalance(char side, char function, double debit, double credit) {
  const double diff = round2(side == 'D' ? debit - credit : credit - debit);
  switch (function) {
    case 'A':
      return side == 'D' ? diff : 0;
    case 'P':
      return side == 'C' ? diff : 0;
    case 'B':
      return diff > 0 ? diff : 0;
    default:
      return side == 'D' ? debit : credit;
  }
}

const Period& period(Runtime& rt) { return books(rt).period; }

// Checks run from the arguments alone to those that need the accounting database. The period is
// replaced only after the last of them, so a refusal leaves the former one in force.
bool coSetPeriod(Runtime& rt, const Value& startV, const Value& endV) {
  const Value& s = startV.deref();
  const Value& e = endV.deref();
  auto refuse = [&](const std::string& text) {
    frame::showError(rt, text);
    return false;
  };
  if (!s.isDate() || !e.isDate()) return refuse("co_SetPeriod() parametrul nu este de tip data calendaristica !");
  const int64_t start = s.asDate(), end = e.asDate();
  // The monthly columns carry no year, so a period across two years could not be read from them.
  if (yearOf(start) != yearOf(end)) return refuse("Eroare an data inceput != an data sfirsit !");
  if (start > end) return refuse("Eroare: Data inceput > Data sfarsit !");
  const int64_t current = accountingDate(rt);
  if (!current || yearOf(current) != yearOf(start))
    return refuse("Eroare: Anul curent din BD zPLOK != anul din perioada curenta !");
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(current, y, m, d);
  // The period may reach the end of the accounting database's current month: with a current date
  // of 10 March 2024, an end of 31 March is accepted and 1 April is refused.
  if (end > xb::julianFromYmd(y, m, xb::daysInMonth(y, m)))
    return refuse("Eroare: Data inceput, Data sfarsit in afara perioadei zPLOK !");
  books(rt).period = periodOf(start, end);
  return true;
}

// Turns two month numbers into whole months and leaves the rest of the checks to coSetPeriod.
// Months 2 and 3 in 2024 become 1 February to 31 March.
bool coLSetPeriod(Runtime& rt, const Value& firstV, const Value& lastV) {
  const Value& f = firstV.deref();
  const Value& l = lastV.deref();
  if (!f.isNumber() || !l.isNumber()) {
    frame::showError(rt, "co_LSetPeriod() -tip parametru eronat !");
    return false;
  }
  const int m1 = int(f.asInt()), m2 = int(l.asInt());
  if (m1 < 1 || m1 > 12 || m2 < 1 || m2 > 12) {
    frame::showError(rt, "co_LSetPeriod() -valoare eronata nLuna1 sau nLuna2  !");
    return false;
  }
  if (m1 > m2) {
    frame::showError(rt, "co_LSetPeriod() -nLuna1 > nLuna2");
    return false;
  }
  const Period& p = books(rt).period;
  // The years come from the period in force, or from today when there is none, so the period can
  // be moved by months within its year.
  const int y1 = p.start ? yearOf(p.start) : yearOf(rt.clock().today());
  const int y2 = p.end ? yearOf(p.end) : y1;
  return coSetPeriod(rt, Value::date(xb::julianFromYmd(y1, m1, 1)),
                     Value::date(xb::julianFromYmd(y2, m2, xb::daysInMonth(y2, m2))));
}

bool contOp(Runtime& rt, const std::string& mode, const Value& openOnlyV, const Value& entriesV) {
  BooksState& b = books(rt);
  const Value& openOnly = openOnlyV.deref();
  const Value& entries = entriesV.deref();
  if (mode == ">") {
    // The closing call that pairs with a refused opening must not close books opened before it, so
    // it only clears the mark.
    if (b.refused) {
      b.refused = false;
      return true;
    }
    b.open.reset();
    b.archive.clear();
    b.openOnly = false;
    rt.callUpward(up::T_PERIOD, {Value::string(">")});
    return true;
  }
  if (frame::globalAccessMode(rt) == "R") {
    b.refused = true;
    frame::showError(rt, "Baza de date in regim de consultare. Operatii contabile nepermise!");
    return false;
  }
  b.refused = false;
  if (frame::slotOf(rt, "xcom") <= 0) {
    frame::showError(rt, "Baza de date zPLOK nu este conectata!");
    return false;
  }
  if (!openOnly.isNil() && !openOnly.isLogical()) frame::zEnd(rt, 1, "parametru cont_desch, functia Contop() !");
  if (!entries.isNil() && !entries.isLogical()) frame::zEnd(rt, 1, "parametru ext_rul_inr, functia Contop() !");
  bool onlyOpen = openOnly.isLogical() && openOnly.asBool();
  bool useEntries = entries.isLogical() && entries.asBool();
  // An argument left out is taken from the ZPLOK section of S_PARAM, with "NU" as the default; an
  // argument that was given keeps its value even when the other one is read from there.
  if (openOnly.isNil() || entries.isNil()) {
    Value pairs = Value::newArray();
    for (const char* k : {"CONT_DESCH", "EXT_RUL_INR"}) {
      Value p = Value::newArray(2);
      p.arrayPtr()->items = {Value::string(k), Value::string("NU")};
      pairs.arrayPtr()->items.push_back(p);
    }
    shell::xparamSct(rt, "S_PARAM", "ZPLOK", pairs);
    auto yes = [&](const char* key) {
      Value v;
      if (!shell::xparamGv(pairs, key, &v)) frame::zEnd(rt, 1, std::string(key) + " - parametru nedefinit !");
      return v.isString() && xb::upper(xb::alltrim(v.asString())) == "DA";
    };
    if (openOnly.isNil()) onlyOpen = yes("CONT_DESCH");
    if (entries.isNil()) useEntries = yes("EXT_RUL_INR");
  }
  const std::string archive = useEntries ? "ainr" : "acm";
  if (!contVer(rt, "O")) return false;
  rt.callUpward(up::T_PERIOD, {Value::string("<")});
  // The former tables are let go before the new ones are opened. The new set stays in a local
  // until all three tables are in, so a failure on the way leaves b.open empty.
  b.open.reset();
  auto open = std::make_unique<frame::OpenTables>(rt);
  for (const char* alias : {"cont", "cbal"})
    if (!open->tryUse(alias, "RS")) return false;
  if (!open->tryUse(archive, "RS")) return false;
  if (onlyOpen) {
    xdb::Area* a = frame::areaOf(rt, "cont");
    Value filter = rt.evalText("{|| DESCH}");
    xdb::workAreas(rt).setFilter(*a, filter, "DESCH");
  }
  b.open = std::move(open);
  b.archive = archive;
  b.openOnly = onlyOpen;
  // A variable that is missing or not a date becomes day number 0, so that coSetPeriod receives a
  // date value in either case.
  auto day = [&](const char* name) {
    Value v = rt.getVarOr(name);
    return v.isDate() ? v : Value::date(0);
  };
  // The answer is whether the period was accepted; the tables stay open until ">" either way.
  return coSetPeriod(rt, day("DATA_INC"), day("DATA_SF"));
}

double turnoverBetween(Runtime& rt, const Value& debitV, const Value& creditV, int errorNumber, const Period& p) {
  const Value& d = debitV.deref();
  const Value& c = creditV.deref();
  // One account is enough. With neither given as text the call is an error, numbered for the
  // function that made it.
  if (!d.isString() && !c.isString()) {
    bookError(rt, errorNumber, "");
    return 0;
  }
  const BooksState& b = books(rt);
  dbf::Table* t = b.archive.empty() ? nullptr : frame::tableOf(rt, b.archive);
  if (!p.set || p.singleDay || !t) return 0;
  const std::string debit = prefixOf(d), credit = prefixOf(c);
  const bool entries = b.archive == "ainr";
  const int fd = t->fieldIndex("CONTDB"), fc = t->fieldIndex("CONTCR"), fl = t->fieldIndex("LUNA"),
            fv = t->fieldIndex("VAL");
  if (fd < 0 || fc < 0 || fl < 0 || fv < 0) return 0;
  // Read in the order of the account given, from its first row.
  const bool byDebit = !debit.empty() || credit.empty();
  // The lead account is the one whose index is walked; the other is compared row by row. An empty
  // prefix matches every account, so debit "401" with no credit adds up the whole debit turnover
  // of 401 and the accounts below it.
  const std::string lead = byDebit ? debit : credit;
  const std::string other = byDebit ? credit : debit;
  const int leadField = byDebit ? fd : fc, otherField = byDebit ? fc : fd;
  // The orders by debit and by credit account are 2 and 3 in "ainr" but 1 and 2 in "acm".
  const size_t order = entries ? (byDebit ? 2 : 3) : (byDebit ? 1 : 2);
  const uint32_t rec = t->recno();
  const size_t oldOrder = t->order();
  if (order <= t->indexCount()) t->setOrder(order);
  double sum = 0;
  bool any = true;
  if (lead.empty()) {
    t->goTop();
  } else {
    any = t->seek(lead);
    // A found row that is deleted or does not begin with the sought prefix means that index and
    // table disagree. The order is put back before the program is ended.
    if (any && (t->deleted() || t->getString(size_t(leadField)).compare(0, lead.size(), lead) != 0)) {
      t->setOrder(oldOrder);
      brokenArchive(rt, b.archive);
    }
  }
  for (; any && !t->eof(); t->skip(1)) {
    if (t->deleted()) continue;
    // Rows come sorted by the lead account, so the first one outside the prefix ends the walk,
    // while a mismatch of the other account below only skips the row.
    if (t->getString(size_t(leadField)).compare(0, lead.size(), lead) != 0) break;
    if (t->getString(size_t(otherField)).compare(0, other.size(), other) != 0) continue;
    const int month = std::atoi(t->getString(size_t(fl)).c_str());
    if (month >= p.firstMonth && month <= p.lastMonth) sum += t->getNumber(size_t(fv));
  }
  // The caller's order and record are restored, since the archive stays open between calls.
  t->setOrder(oldOrder);
  t->goTo(rec);
  return round2(sum);
}

void registerBalances(Runtime& rt) {
  rt.registerFunction("CONTOP", [](Runtime& rt, Args& a) {
    return Value::logical(contOp(rt, xb::trimmed(a.str(0)), a[1], a[2]));
  });
  rt.registerFunction("CO_SETPERIOD", [](Runtime& rt, Args& a) { return Value::logical(coSetPeriod(rt, a[0], a[1])); });
  rt.registerFunction("CO_LSETPERIOD",
                      [](Runtime& rt, Args& a) { return Value::logical(coLSetPeriod(rt, a[0], a[1])); });
  // Hands back the former setting, so that a caller can restore it afterwards.
  rt.registerFunction("CNT_ERRMST", [](Runtime& rt, Args& a) {
    if (!a[0].isLogical()) frame::zEnd(rt, 1, "cnt_errmst() - argument eronat !");
    BooksState& b = books(rt);
    const bool previous = b.showErrors;
    b.showErrors = a[0].asBool();
    return Value::logical(previous);
  });
  // Reading the error clears it: a second call gives an empty text until another error is kept.
  rt.registerFunction("CNT_ERRM", [](Runtime& rt, Args&) {
    BooksState& b = books(rt);
    std::string text = b.lastError ? errorText(b.lastError, b.lastAccount) : "";
    b.lastError = 0;
    b.lastAccount.clear();
    return Value::string(text);
  });
  for (const BalanceFunction& f : kBalanceFunctions) {
    Figure figure = f.figure;
    rt.registerFunction(f.name, [figure](Runtime& rt, Args& a) {
      // positionAccount must run first, as it leaves cbal on the row that the figure reads.
      const char fn = positionAccount(rt, a[0], a[1]);
      if (!fn) return amount(0);
      return amount(figure(*frame::tableOf(rt, "cbal"), fn, books(rt).period));
    });
  }
  rt.registerFunction(
      "RUL", [](Runtime& rt, Args& a) { return amount(turnoverBetween(rt, a[0], a[1], 17, books(rt).period)); });
  rt.registerFunction("RPR", [](Runtime& rt, Args& a) {
    const Period& p = books(rt).period;
    // Nothing precedes January, so the answer is 0 without reading the archive. Missing accounts
    // are still reported here, because turnoverBetween, which would do it, is not reached.
    if (!p.set || p.firstMonth <= 1) {
      if (!a[0].isString() && !a[1].isString()) bookError(rt, 18, "");
      return amount(0);
    }
    int y = yearOf(p.start);
    // From 1 January to the day before the start month: a period starting in March 2024 gives 1
    // January to 29 February, months 1 and 2.
    Period before = periodOf(xb::julianFromYmd(y, 1, 1), xb::julianFromYmd(y, p.firstMonth, 1) - 1);
    return amount(turnoverBetween(rt, a[0], a[1], 18, before));
  });
  rt.registerFunction("RFN", [](Runtime& rt, Args& a) {
    const Period& p = books(rt).period;
    // From 1 January to the period's end, so an end in April covers months 1 to 4. An unset period
    // is passed on as it is, and turnoverBetween answers 0 for it.
    Period toEnd = p.set ? periodOf(xb::julianFromYmd(yearOf(p.end), 1, 1), p.end) : p;
    return amount(turnoverBetween(rt, a[0], a[1], 19, toEnd));
  });
}

}  // namespace accounting
