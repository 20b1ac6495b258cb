// The two imports of the bank's rates into csch, each with its form and
// its log, and the list of the months a revaluation import may ask for.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "console/getfield.h"
#include "console/keys.h"
#include "frame/catalogue.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/listwin.h"
#include "frame/messages.h"
#include "frame/native.h"
#include "frame/oplog.h"
#include "frame/picklist.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/calendar.h"
#include "output/memowin.h"
#include "partners/bnr.h"
#include "partners/csch.h"
#include "partners/dict.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace partners {

using xb::make::num;
using xb::make::str;
namespace key = con::key;

namespace {

// Any day of the month gives its first day, as a day number, so months can be compared and stepped
// like days.
int64_t monthStart(int64_t day) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(day, y, m, d);
  return xb::julianFromYmd(y, m, 1);
}
// Counts months from year 0, so the step may cross a year end in either direction. January 2024
// with n = -1 gives 2024 * 12 + 0 - 1 = 24287, which splits into 2023 and remainder 11, that is
// December 2023.
int64_t addMonths(int64_t first, int n) {
  int y = 0, m = 0, d = 0;
  xb::ymdFromJulian(first, y, m, d);
  int k = y * 12 + (m - 1) + n;
  return xb::julianFromYmd(k / 12, k % 12 + 1, 1);
}
// "aaaa.ll" as the month's first day, 0 when it is not one.
int64_t monthOf(const std::string& text) {
  // The text must be seven characters with the point in the fifth place. Converting the date back
  // and comparing it with the digits refuses a month such as "2024.13", which has no first day.
  const std::string t(xb::alltrim(text));
  if (t.size() != 7 || t[4] != '.') return 0;
  const std::string d = t.substr(0, 4) + t.substr(5, 2) + "01";
  const int64_t j = xb::dateFromDtos(d);
  return j > 0 && xb::dtos(j) == d ? j : 0;
}
// Six decimals in a field of nine keep the rates of the log in line: 4.9765 becomes " 4.976500".
std::string rateText(double r) {
  char b[32];
  std::snprintf(b, sizeof b, "%9.6f", r);
  return b;
}
std::string fmt5(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%5d", n);
  return b;
}

// A fixed text of a form, as row, column, text and NIL. It goes into the same items array as the
// input fields, so the order of the pushes is the order of the form.
Value sayItem(int row, int col, const std::string& text) {
  return frame::arrayOf({num(row), num(col), str(text), Value()});
}

con::GetPtr field(Runtime& rt, int row, int col, const std::string& var, const std::string& picture,
                  std::function<bool(Runtime&, const Value&)> valid, std::function<void(Runtime&)> f1) {
  // The get reads and writes the variable by its name, so a private of that name must be declared
  // before the form is built; importRun does so for the period and the currency list.
  con::GetPtr g = con::GetField::make(
      rt, row, col, frame::block(rt, "{|x| IIF(x == NIL, " + var + ", " + var + " := x)}"), var, picture);
  g->cargo = con::newGetCargo();
  // The hint line mentions F1 when the field has a help routine.
  g->setCargoAt(con::cargoItem::Info, rt.getVarOr(f1 ? "Z_MESF1ESC" : "Z_MESESC", str("")));
  if (f1)
    g->setCargoAt(con::cargoItem::F1Action, frame::nativeBlock(rt, [f1](Runtime& rt) {
                    f1(rt);
                    return Value();
                  }));
  // The check reads the variable again by name when it runs. The name and the check are captured
  // by value because the block outlives this call.
  if (valid)
    g->postBlock =
        frame::nativeBlock(rt, [valid, var](Runtime& rt) { return Value::logical(valid(rt, rt.getVarOr(var))); });
  return g;
}

void currencyHelp(Runtime& rt) {
  // The block turns the chosen term into its code and a comma, which is one whole slot of the list
  // being edited, so the next choice falls into the next slot.
  helpDict(rt, frame::arrayOf({num(6), Value(), num(frame::console(rt).maxrow() - 4),
                               frame::block(rt, "{|t| TRIM(t) + ','}"), str(kCurrencyRubric), str(""),
                               Value::logical(false)}));
}

// Each slot is three characters and a comma, four in all. The loops in compact, codesOf and
// validStrMonezi step by four and read three because of this layout.
const std::string kListPicture = "@! XXX,XXX,XXX,XXX,XXX,XXX,XXX,XXX,XXX,XXX,";

// Blank and repeated codes out, padded back to ten slots.
// The list of currencies a run takes, checked and with its pick list.
Value currencyListField(Runtime& rt) {
  return field(
             rt, 3, 13, "BNR_MON", kListPicture,
             [](Runtime& rt, const Value& v) {
               // A value that is not text is tested as an empty list, and that is refused because
               // at least one currency is needed.
               return validStrMonezi(rt, v.isString() ? v.asString() : "")
                          ? true
                          : frame::refuseField(rt, "Lista monede incorecta !");
             },
             currencyHelp)
      ->self();
}

// A run's dialog, 60 wide and rows high, in the middle of the screen; true when accepted.
bool runForm(Runtime& rt, const Value& items, int rows, const std::string& title) {
  con::Console& c = frame::console(rt);
  // The limits keep a form taller or wider than the screen from starting off it. With a last row
  // of 24 and 13 rows the top is (24 - 13) / 2 = 5 and the bottom 17; with 80 columns the form
  // covers 10 to 69.
  const int top = std::max(1, (c.maxrow() - rows) / 2), left = std::max(0, (c.maxcol() + 1 - 60) / 2);
  frame::Window w = frame::newGetWindow(rt, str(""), num(top), num(left), num(top + rows - 1), num(left + 59),
                                        str(title), str("*"), items, Value::newArray());
  // Any result other than a logical true counts as leaving the form without accepting.
  Value r = frame::popupWindow(rt, w);
  return r.isLogical() && r.asBool();
}

// Keeps the first appearance of each code in the order typed and fills the rest with blank slots.
// "EUR,   ,USD,EUR," becomes "EUR,USD," followed by eight empty slots. Codes past the tenth are
// dropped.
std::string compact(const std::string& list) {
  std::vector<std::string> codes;
  for (size_t at = 0; at < list.size(); at += 4) {
    const std::string c(xb::alltrim(list.substr(at, 3)));
    if (!c.empty() && std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
  }
  std::string out;
  for (size_t i = 0; i < 10; ++i) out += (i < codes.size() ? frame::padded(codes[i], 3) : "   ") + ",";
  return out;
}
// Splits a list into codes without removing repeats, so importRun passes it the result of compact;
// otherwise a currency typed twice would be imported twice.
std::vector<std::string> codesOf(const std::string& list) {
  std::vector<std::string> codes;
  for (size_t at = 0; at < list.size(); at += 4) {
    const std::string c(xb::alltrim(list.substr(at, 3)));
    if (!c.empty()) codes.push_back(c);
  }
  return codes;
}

xdb::Area* ratesArea(Runtime& rt) { return frame::areaOf(rt, "csch"); }

// The first ten currencies of the rows up to 60 days older than the last one.
std::string proposedCurrencies(dbf::Table& t) {
  // Walks back from the last row of order 2 and stops at the first row too old, which relies on
  // that order ascending by date. Both the table's order and its position are changed here;
  // importRun returns to the record, and AsideFilter puts the order back.
  std::vector<std::string> codes;
  t.setOrder(2);
  t.goBottom();
  const size_t fd = size_t(t.fieldIndex("DATAC")), fm = size_t(t.fieldIndex("MONEDA"));
  // On an empty table there is no last date; the loop below then does not run and the proposal is
  // ten blank slots.
  const int64_t last = t.eof() ? 0 : xb::dateFromDtos(t.getString(fd));
  for (; !t.eof() && !t.bof() && codes.size() < 10; t.skip(-1)) {
    // A row exactly 60 days older than the last one still counts; at 61 days the walk ends.
    if (last - xb::dateFromDtos(t.getString(fd)) > 60) break;
    const std::string c(xb::rtrim(t.getString(fm)));
    if (!c.empty() && std::find(codes.begin(), codes.end(), c) == codes.end()) codes.push_back(c);
  }
  std::string list;
  for (auto& c : codes) list += c + ",";
  return compact(list);
}

// The run's log: a text file of the temporary directory shown at the end.
struct RunLog {
  // Errors and warnings are counted as they are written, and closeLog prints the totals. The marks
  // "*** " and "*   " are as wide as the four blanks the imports put before plain lines, so the
  // texts stay aligned.
  std::string path;
  std::ofstream out;
  int errors = 0, warnings = 0;
  void line(const std::string& s) { out << s << "\r\n"; }
  void error(const std::string& s) {
    ++errors;
    line("*** " + s);
  }
  void warning(const std::string& s) {
    ++warnings;
    line("*   " + s);
  }
};

// Starts a new log and writes its head: title, date and time, station, database, then the caller's
// lines. On failure the message has been shown and the run must end before it touches the table.
bool openLog(Runtime& rt, RunLog& log, const std::string& name, const std::string& title,
             const std::vector<std::string>& head) {
  // The station's identifier in the name keeps two stations sharing a temporary directory from
  // overwriting each other's log. A station's earlier log of the same import is replaced.
  log.path = services::joinPath(services::tempDir(rt), name + services::stationId(rt) + ".TXT");
  // Binary mode leaves the line ends exactly as RunLog writes them.
  log.out.open(log.path, std::ios::binary | std::ios::trunc);
  if (!log.out) {
    frame::showError(rt, "Nu pot deschide " + log.path);
    return false;
  }
  const int64_t today = rt.clock().today();
  const int s = int(rt.clock().seconds());
  char hms[16];
  // The seconds of the day are split into a clock time: 3661 gives 01:01:01.
  std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", (s / 3600) % 24, (s / 60) % 60, s % 60);
  // The database is named by the last part of the path of the csch slot. Trailing separators are
  // removed first, or that last part would be empty: "/data/firm1/" gives "FIRM1".
  std::string base = frame::slot(rt, frame::slotOf(rt, "csch")).path;
  while (!base.empty() && (base.back() == '/' || base.back() == '\\')) base.pop_back();
  const size_t cut = base.find_last_of("/\\");
  log.line(title);
  log.line(std::string(90, '-'));
  log.line("        Data:" + dmy(today) + " " + hms);
  log.line("      Statia:" + services::stationId(rt));
  log.line("Baza de date:" + xb::upper(cut == std::string::npos ? base : base.substr(cut + 1)));
  log.line("");
  for (auto& h : head) log.line(h);
  log.line(std::string(90, '-'));
  return true;
}

// The totals line is written only when there is something to count.
void closeLog(Runtime& rt, RunLog& log, const std::string& title) {
  log.line(std::string(90, '-'));
  if (log.errors || log.warnings)
    log.line("Numar erori:" + fmt5(log.errors) + ", numar atentionari:" + fmt5(log.warnings));
  // Closing flushes the stream; the viewer opens the file by its path and could otherwise miss the
  // last lines.
  log.out.close();
  output::viewFile(rt, log.path, str(title), 100, 999, "P");
}

// The row (currency, day) of csch, its record number or 0.
uint32_t findRow(dbf::Table& t, const std::string& currency, int64_t day) {
  // Leaves the table in order 1 and on the last row it looked at, so callers go to the returned
  // record themselves.
  t.setOrder(1);
  const std::string key = cschKey(currency, day);
  // Several rows may share the key when some are deleted, so the walk goes on through equal keys
  // until a row that is not deleted turns up. The result 0 means none, which lets callers test it
  // directly.
  if (t.seek(key, false))
    for (; !t.eof() && t.currentKey() == key; t.skip(1))
      if (!t.deleted()) return t.recno();
  return 0;
}

double number(dbf::Table& t, const char* f) { return t.getNumber(size_t(t.fieldIndex(f))); }

// Rewrites the rates of a row under the table lock, with its own log entry.
bool rewrite(Runtime& rt, dbf::Table& t, uint32_t rec, const std::optional<double>& rate,
             const std::optional<double>& rev, const std::string& note) {
  // An empty rate or rev leaves that field as it is, while a given 0 is written. The operation
  // import passes no rev and so keeps CURSREV; the revaluation import passes 0 to clear it.
  t.goTo(rec);
  Runtime::PrivateFrame privates(rt);
  // X_OPER belongs to the private frame opened above and ends with this call, so the operation
  // code does not leak into the caller's own log entries.
  rt.declarePrivate("X_OPER", str("E"));
  // The log entry is opened before the first field changes and closed after the commit. When it
  // cannot be opened, the row is left untouched and the caller reports the failure.
  if (!frame::zLog(rt, "<", Value(), str(note))) return false;
  if (rate) t.putNumber(size_t(t.fieldIndex("CURS")), *rate);
  if (rev) t.putNumber(size_t(t.fieldIndex("CURSREV")), *rev);
  t.putNumber(size_t(t.fieldIndex("NB_UPD")), frame::nextNbUpd(number(t, "NB_UPD")));
  t.commit();
  frame::zLog(rt, ">");
  return true;
}

// Adds one row with both rates, under its own log entry. The false result covers a failed append
// as well as a refused log entry.
bool addRow(Runtime& rt, dbf::Table& t, const std::string& currency, int64_t day, double rate, double rev,
            const std::string& note) {
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("A"));
  // The blank row comes before the log entry, the reverse of a plain rewrite, because the entry
  // needs a current record to belong to.
  if (!t.appendBlank()) return false;
  if (!frame::zLog(rt, "<", Value(), str(note))) {
    // The blank row already exists at this point; without the deletion a refused log entry would
    // leave an empty row in csch.
    t.deleteRecord();
    return false;
  }
  std::string ord;
  // Fetches the ORD text of the currency's term. The result is not tested, since the form has
  // accepted only codes found by the same lookup; with no term the field would be blank.
  currencyTerm(rt, currency, &ord);
  t.putString(size_t(t.fieldIndex("MONEDA")), frame::padded(currency, 3));
  t.putDate(size_t(t.fieldIndex("DATAC")), xb::dtos(day));
  t.putNumber(size_t(t.fieldIndex("CURS")), rate);
  t.putNumber(size_t(t.fieldIndex("CURSREV")), rev);
  t.putString(size_t(t.fieldIndex("ORD")), frame::padded(ord, 3));
  t.putNumber(size_t(t.fieldIndex("NB_UPD")), 0);
  t.commit();
  frame::zLog(rt, ">");
  return true;
}

// The browse's filter and order are set aside for the run and come back.
struct AsideFilter {
  // The filter and the order are copied in the member initialisers, which run before the
  // constructor's body clears the filter. The current record is not part of this, so importRun
  // keeps it separately.
  Runtime& rt;
  xdb::Area& a;
  Value block;
  std::string text;
  size_t order;
  AsideFilter(Runtime& r, xdb::Area& area)
      : rt(r), a(area), block(area.filterBlock), text(area.filterText), order(area.table->order()) {
    xdb::workAreas(rt).clearFilter(a);
  }
  ~AsideFilter() {
    // A browse that had no filter gets none back; the order is restored in both cases. Being a
    // destructor, this runs on each way out of importRun.
    if (!block.isNil()) xdb::workAreas(rt).setFilter(a, block, text);
    a.table->setOrder(order);
  }
};

// Takes the table lock first and the log's lock second. The csch area stays selected afterwards,
// and importRun goes back to the caller's area.
bool lockRun(Runtime& rt, xdb::Area& a, RunLog& log) {
  auto& areas = xdb::workAreas(rt);
  // filLock is given no area, so the one to be locked has to be the current one.
  areas.selectArea(a.number);
  if (frame::filLock(rt, num(0))) {
    if (frame::logLock(rt)) return true;
    // When the log cannot be locked, the table lock just taken is given up, so a failed start
    // leaves nothing held.
    a.table->unlockAll();
  }
  log.line("*** Erorare blocare fisiere");
  return false;
}

// The question before an import; true for "D".
bool confirmed(Runtime& rt) {
  // The proposed answer is "N", so accepting the question unchanged does not start the import.
  std::string answer = "N";
  return frame::askQuestion(rt, "Preluati ? [D/N] : ", "DN", answer) && xb::upper(answer) == "D";
}

// What an import asks and does for each currency; the run around it, from
// the access test to the log shown at the end, is the same for both.
struct FeedImport {
  // The texts and functions in which the two imports differ. importRun calls them in a fixed
  // order: periodItems, period, outside, periodText, limits, then currency for each code.
  std::string title, logName;
  // importRun declares these as privates before the first form, under the names that periodItems
  // and period use. They live outside its loop, so a refused form comes back with what was typed.
  std::vector<std::pair<const char*, Value>> periodVars;           // the period's two variables, first values
  std::function<void(Runtime&, std::vector<Value>&)> periodItems;  // the form's first row
  std::vector<std::string> notes;                                  // the lines under the currencies
  int rows = 0;                                                    // the form's height
  // Both ends are day numbers, for months too, where each stands for the first day of its month.
  // That lets one comparison of order and one of years serve both imports.
  std::function<std::pair<int64_t, int64_t>(Runtime&)> period;     // as typed, in days
  std::string orderError, yearError;
  // The period against the feed's first and last bank day: an error text, or "".
  std::function<std::string(int64_t from, int64_t to, int64_t first, int64_t last)> outside;
  std::function<std::string(int64_t day)> periodText;
  std::function<std::vector<std::string>(int64_t first, int64_t last)> limits;  // the log head's last lines
  // Imports one currency for the whole period. It runs with the table and the log locked and
  // reports its own errors in the log, so a failing day or month does not stop the others.
  std::function<void(Runtime&, dbf::Table&, RunLog&, const std::string& currency, int64_t from, int64_t to)> currency;
};

// Every way out returns true, including no access, a cancelled form and a failed lock, so the
// result does not tell whether anything was imported; the log does.
bool importRun(Runtime& rt, const FeedImport& f) {
  if (!shell::accessTest(rt, str("A"), Value())) return true;
  xdb::Area* a = ratesArea(rt);
  if (!a) return true;
  auto& areas = xdb::workAreas(rt);
  const int caller = areas.currentArea();
  // Has to come before the currencies are proposed and the rows are searched, or the browse's
  // filter would hide rows from both.
  AsideFilter aside(rt, *a);
  dbf::Table& t = *a->table;
  // The proposal below moves the table, so the record is remembered first, and again serves as the
  // place to return to after the import.
  const uint32_t rec = t.recno();
  Runtime::PrivateFrame privates(rt);
  for (auto& [name, value] : f.periodVars) rt.declarePrivate(name, value);
  rt.declarePrivate("BNR_MON", str(proposedCurrencies(t)));
  t.goTo(rec);
  int64_t first = 0, last = 0;
  // The form comes back after a refused period or a failed download. The loop is left by
  // cancelling the form, by answering no, or by a period that passed the tests and was confirmed.
  for (;;) {
    Value items = Value::newArray();
    auto& it = items.arrayPtr()->items;
    f.periodItems(rt, it);
    it.push_back(sayItem(3, 2, "  Monede:"));
    it.push_back(currencyListField(rt));
    for (size_t i = 0; i < f.notes.size(); ++i) it.push_back(sayItem(5 + int(i), 2, f.notes[i]));
    if (!runForm(rt, items, f.rows, f.title)) {
      areas.selectArea(caller);
      return true;
    }
    const auto [from, to] = f.period(rt);
    if (from > to) {
      frame::showError(rt, f.orderError);
      continue;
    }
    // The feed's table is initialised for a single year, and zGetBnrCurs and zGetBnrReev refuse
    // dates of another one.
    if (yearOf(from) != yearOf(to)) {
      frame::showError(rt, f.yearError);
      continue;
    }
    frame::ui(rt).showBottom("Asteptati, se acceseaza site-ul BNR...");
    std::string m;
    // The download comes before the question because the period's limits depend on the last
    // publication, which is known only from the feed.
    if (!zInitBnrCurs(rt, yearOf(from), &first, &last, &m)) {
      frame::showError(rt, m);
      continue;
    }
    if (m = f.outside(from, to, first, last); !m.empty()) {
      frame::showError(rt, m);
      continue;
    }
    if (!confirmed(rt)) {
      areas.selectArea(caller);
      return true;
    }
    break;
  }
  // The period is read again because the pair inside the loop ended with it; the variables still
  // hold the accepted values.
  const auto [from, to] = f.period(rt);
  // The form's test allows blank slots and repeats, so they are removed here, before the list is
  // shown in the log and worked through.
  const std::string list = compact(rt.getVarOr("BNR_MON").asString());
  std::vector<std::string> head{"    Perioada:" + f.periodText(from) + "-" + f.periodText(to), "      Monede:" + list,
                                ""};
  for (auto& l : f.limits(first, last)) head.push_back(l);
  RunLog log;
  if (!openLog(rt, log, f.logName, f.title, head)) {
    areas.selectArea(caller);
    return true;
  }
  // The log is already open, so a failed lock is written there and the user still sees it at the
  // end.
  if (lockRun(rt, *a, log)) {
    for (const std::string& cur : codesOf(list)) f.currency(rt, t, log, cur, from, to);
    // The locks are given back in the reverse of the order in which lockRun took them.
    frame::logUnlock(rt);
    t.unlockAll();
  }
  // The import has moved the table from row to row; this puts the browse back on its record before
  // the filter and the order return.
  t.goTo(rec);
  closeLog(rt, log, f.title);
  areas.selectArea(caller);
  return true;
}

}  // namespace

bool hlpCschPer(Runtime& rt, const Value& top, const Value& left, const Value& bottom, const Value& enterMode) {
  const int64_t work = monthStart(shell::dataCurenta(rt));
  Value rows = Value::newArray();
  // With work month 2024.03 the first row is 2024.02 and the twenty-fourth is 2022.03. The work
  // month itself is not offered.
  for (int i = 1; i <= 24; ++i) rows.arrayPtr()->items.push_back(str(ym(addMonths(work, -i))));
  Runtime::PrivateFrame privates(rt);
  // The column's block finds the rows by this name, so the private must exist for as long as the
  // window is open.
  rt.declarePrivate("ZW_BNRPER", rows);
  Value cols = frame::arrayOf(
      {frame::newLColumn(rt, str("   Perioada   "), frame::block(rt, "{|n| '   ' + ZW_BNRPER[n] + '    '}"), Value())});
  con::Console& c = frame::console(rt);
  // A position that is not a number takes its default. The list ends 14 rows below its top, or two
  // rows above the last screen row if that comes first: top 5 on a screen whose last row is 24
  // gives bottom 19.
  const int t = top.isNumber() ? int(top.asNumber()) : 5;
  const int l = left.isNumber() ? int(left.asNumber()) : 30;
  const int b = bottom.isNumber() ? int(bottom.asNumber()) : std::min(c.maxrow() - 2, t + 14);
  frame::Window w = frame::newListWindow(rt, str(""), num(t), num(l), num(b), Value(), str("HELP"), cols,
                                         frame::arrayOf({num(1), num(1), num(24)}));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Enter, "Enter      - Revenire cu selectie", frame::block(rt, "{|| .T.}")));
  frame::setKey(w.exitKeys(),
                frame::newKey(key::Esc, "Esc        - Revenire fara selectie", frame::block(rt, "{|| .F.}")));
  Value r = frame::popupWindow(rt, w);
  if (!(r.isLogical() && r.asBool())) return true;
  // The selection counts from 1 and the vector from 0. The range test guards the indexing below.
  const int i = int(frame::element(w.selection(), frame::listSel::Current).asInt());
  if (i < 1 || i > 24) return true;
  std::vector<int> after;
  // With confirmation on, a filled field still waits for Enter, so the key is added after the
  // text. Anything but an explicit false in enterMode, NIL included, allows it.
  if (!(enterMode.isLogical() && !enterMode.asBool()) && rt.settings.confirm) after.push_back(key::Enter);
  // The month is typed into the waiting field as keystrokes, so it passes through the field's
  // picture and check like text from the keyboard.
  frame::typeAhead(rt, frame::itemsOf(rows)[size_t(i - 1)].asString(), after);
  return true;
}

bool cschBnrOpe(Runtime& rt) {
  FeedImport f;
  f.title = "Preluare cursuri pentru operatii de la BNR";
  f.logName = "BNROPE";
  const int64_t today = shell::dataCurenta(rt);
  f.periodVars = {{"BNR_D1", Value::date(today)}, {"BNR_D2", Value::date(today)}};
  f.periodItems = [](Runtime& rt, std::vector<Value>& it) {
    // An empty date is still a date value, so the day number is tested as well.
    auto dateValid = [](Runtime& rt, const Value& v) {
      return v.isDate() && v.asDate() > 0 ? true : frame::refuseField(rt, "Data incorecta !");
    };
    auto calendar = [](const char* var) {
      return [var](Runtime& rt) { output::zHCalendar(rt, Value(), Value(), rt.getVarOr(var), ""); };
    };
    it.push_back(sayItem(1, 2, "Perioada:"));
    it.push_back(field(rt, 1, 13, "BNR_D1", "@D", dateValid, calendar("BNR_D1"))->self());
    it.push_back(sayItem(1, 23, "-"));
    it.push_back(field(rt, 1, 24, "BNR_D2", "@D", dateValid, calendar("BNR_D2"))->self());
  };
  f.notes = {"Pentru operatii cursurile vor fi cele publicate in", "ultima zi bancara anterioara operatiei.",
             "Cursurile vor fi inscrise pentru ziua urmatoare datei", "publicarii."};
  f.rows = 13;
  f.period = [](Runtime& rt) { return std::pair{rt.getVarOr("BNR_D1").asDate(), rt.getVarOr("BNR_D2").asDate()}; };
  f.orderError = "Data inceput > Data sfarsit!";
  f.yearError = "Date din ani diferiti !";
  // One day past the last publication is allowed, because a day's operation rate comes from an
  // earlier day's publication. With a last publication on 08.03.2024 the last day accepted is
  // 09.03.2024.
  f.outside = [](int64_t d1, int64_t d2, int64_t first, int64_t last) -> std::string {
    if (d1 < first) return dmy(d1) + " < prima zi admisa:" + dmy(first);
    if (d2 > last + 1)
      return dmy(d2) + " > ultima zi admisa:" + dmy(last + 1) + " ultima zi bancara (" + dmy(last) + ")";
    return "";
  };
  f.periodText = dmy;
  f.limits = [](int64_t first, int64_t last) {
    return std::vector<std::string>{" Prima zi admisa:" + dmy(first),
                                    "Ultima zi admisa:" + dmy(last + 1) + " ultima zi bancara (" + dmy(last) + ")"};
  };
  f.currency = [title = f.title](Runtime& rt, dbf::Table& t, RunLog& log, const std::string& cur, int64_t d1,
                                 int64_t d2) {
    // The rate before the first day, against which the first new rate is compared. A day without a
    // row gets one only when its rate differs: after 4.97, the rates 4.97, 4.98, 4.98 add a row
    // for the second day alone.
    double previous = vfCschD(rt, cur, d1, nullptr);
    for (int64_t day = d1; day <= d2; ++day) {
      std::string m;
      const double rate = zGetBnrCurs(rt, day, cur, nullptr, &m);
      const std::string at = cur + "/" + dmy(day);
      // Failure is told by the message. The day is skipped and previous stays, so the next good
      // day is compared with the last rate known to be right.
      if (!m.empty()) {
        log.error(at + ":" + m);
        continue;
      }
      bool written = true;
      if (const uint32_t row = findRow(t, cur, day)) {
        t.goTo(row);
        const double old = number(t, "CURS");
        // Rates have six decimals, so half a unit of the last one separates a real change from
        // rounding: 4.976500 and 4.976501 differ, while smaller differences are ignored.
        if (std::fabs(old - rate) > 5e-7) {
          log.warning(at + ":Modificare curs de operatie    din " + rateText(old) + " in " + rateText(rate));
          // Only CURS is changed; a revaluation rate already on the row stays.
          written = rewrite(rt, t, row, rate, std::nullopt, title);
          if (!written) log.error(at + ":Modificare nereusita");
        }
      } else if (std::fabs(rate - previous) > 5e-7) {
        log.line("    " + at + ":Adaugare curs de operatie " + rateText(rate));
        written = addRow(rt, t, cur, day, rate, 0, title);
        if (!written) log.error(at + ":Adaugare nereusita");
      }
      // Only a day without error moves the rate the next day is compared with.
      if (written) previous = rate;
    }
  };
  return importRun(rt, f);
}

bool cschBnrRev(Runtime& rt) {
  FeedImport f;
  f.title = "Preluare cursuri pentru reevaluare de la BNR";
  f.logName = "BNRREV";
  // Both ends start as the month before the work month.
  const std::string before = ym(addMonths(monthStart(shell::dataCurenta(rt)), -1));
  f.periodVars = {{"BNR_L1", str(before)}, {"BNR_L2", str(before)}};
  f.periodItems = [](Runtime& rt, std::vector<Value>& it) {
    auto monthValid = [](Runtime& rt, const Value& v) {
      // monthOf gives 0 for text that is not a month, so the two calls in period can rely on
      // values that passed here.
      return monthOf(v.isString() ? v.asString() : "") > 0 ? true : frame::refuseField(rt, "Perioada incorecta !");
    };
    auto months = [](Runtime& rt) { hlpCschPer(rt, Value(), Value(), Value(), Value::logical(true)); };
    it.push_back(sayItem(1, 2, "Perioada:"));
    it.push_back(field(rt, 1, 13, "BNR_L1", "9999.99", monthValid, months)->self());
    it.push_back(sayItem(1, 21, "-"));
    it.push_back(field(rt, 1, 23, "BNR_L2", "9999.99", monthValid, months)->self());
    it.push_back(sayItem(1, 31, "(format aaaa.ll)"));
  };
  f.notes = {"Pentru reevaluare cursurile vor fi cele publicate in", "ultima zi bancara din luna.",
             "Cursurile vor fi inscrise pentru data publicarii."};
  f.rows = 12;
  f.period = [](Runtime& rt) {
    return std::pair{monthOf(rt.getVarOr("BNR_L1").asString()), monthOf(rt.getVarOr("BNR_L2").asString())};
  };
  f.orderError = "Perioada inceput > Perioada sfarsit!";
  f.yearError = "Perioade din ani diferiti !";
  // The month of the last publication may still get newer rates, so the month before it is the
  // last one allowed: a last publication on 15.03.2024 admits months up to 2024.02.
  f.outside = [](int64_t m1, int64_t m2, int64_t first, int64_t last) -> std::string {
    if (m1 < monthStart(first)) return ym(m1) + " < prima luna admisa:" + ym(first);
    if (m2 > addMonths(monthStart(last), -1))
      return ym(m2) + " > ultima luna admisa:" + ym(addMonths(monthStart(last), -1)) + " ultima zi bancara (" +
             dmy(last) + ")";
    return "";
  };
  f.periodText = ym;
  f.limits = [](int64_t first, int64_t last) {
    return std::vector<std::string>{
        " Prima luna admisa:" + ym(first),
        "Ultima luna admisa:" + ym(addMonths(monthStart(last), -1)) + " ultima zi bancara (" + dmy(last) + ")"};
  };
  f.currency = [title = f.title](Runtime& rt, dbf::Table& t, RunLog& log, const std::string& cur, int64_t m1,
                                 int64_t m2) {
    // Steps by calendar month, since the first days of months are unevenly spaced.
    for (int64_t month = m1; month <= m2; month = addMonths(month, 1)) {
      const std::string mtext = ym(month);
      std::string m;
      int64_t lastDay = 0;
      const double rev = zGetBnrReev(rt, mtext, cur, &lastDay, &m);
      double rate = 0;
      // The row of the last banking day carries two rates from two publications: CURSREV from that
      // day itself, and CURS from the nearest earlier one, since zGetBnrCurs starts looking a day
      // back. The call is skipped after an error because it would clear the message.
      if (m.empty()) rate = zGetBnrCurs(rt, lastDay, cur, nullptr, &m);
      if (!m.empty()) {
        log.error(cur + "/" + mtext + "   :" + m);
        continue;
      }
      // The month's other rows carry no revaluation rate and their day's operation rate.
      std::vector<uint32_t> others;
      t.setOrder(1);
      // The soft seek lands on the month's last day or on the next key after it. The walk goes
      // forward and ends at the first day before the month, which relies on order 1 running from
      // later to earlier days within a currency.
      t.seek(cschKey(cur, addMonths(month, 1) - 1), true);
      for (; !t.eof() && std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("MONEDA"))))) == cur; t.skip(1)) {
        const int64_t d = xb::dateFromDtos(t.getString(size_t(t.fieldIndex("DATAC"))));
        if (d < month) break;
        // The row of the last banking day is left out; it is compared with the new revaluation
        // rate further down. Record numbers are gathered first because the rewriting moves the
        // table and would upset this walk.
        if (d != lastDay) others.push_back(t.recno());
      }
      for (uint32_t row : others) {
        t.goTo(row);
        const int64_t d = xb::dateFromDtos(t.getString(size_t(t.fieldIndex("DATAC"))));
        const std::string at = cur + "/" + dmy(d);
        std::string e;
        const double own = zGetBnrCurs(rt, d, cur, nullptr, &e);
        // Without its own operation rate a row is left wholly unchanged, its revaluation rate
        // included, and the remaining rows go on.
        if (!e.empty()) {
          log.error(cur + "/" + dmy(d) + "   :" + e);
          continue;
        }
        const double oldRev = number(t, "CURSREV"), oldRate = number(t, "CURS");
        const bool revOff = std::fabs(oldRev) > 5e-7, rateOff = std::fabs(oldRate - own) > 5e-7;
        if (!revOff && !rateOff) continue;
        if (revOff) log.warning(at + ":Modificare curs de reevaluare din " + rateText(oldRev) + " in " + rateText(0));
        if (rateOff)
          log.warning(at + ":Modificare curs de operatie   din " + rateText(oldRate) + " in " + rateText(own));
        // Both fields are written even when one alone was off; the other receives the value it
        // already holds within the tolerance. The suffix tells these clearing changes apart in the
        // operation log.
        if (!rewrite(rt, t, row, own, 0.0, title + "-mod.0")) log.error(at + ":Modificare nereusita");
      }
      const std::string at = cur + "/" + dmy(lastDay);
      if (const uint32_t row = findRow(t, cur, lastDay)) {
        t.goTo(row);
        const double oldRev = number(t, "CURSREV"), oldRate = number(t, "CURS");
        const bool revOff = std::fabs(oldRev - rev) > 5e-7, rateOff = std::fabs(oldRate - rate) > 5e-7;
        if (revOff || rateOff) {
          // A new revaluation rate is the purpose of this import and is logged as a plain line,
          // while a changed operation rate counts as a warning.
          if (revOff)
            log.line("    " + at + ":Modificare curs de reevaluare din " + rateText(oldRev) + " in " + rateText(rev));
          if (rateOff)
            log.warning(at + ":Modificare curs de operatie   din " + rateText(oldRate) + " in " + rateText(rate));
          if (!rewrite(rt, t, row, rate, rev, title)) log.error(at + ":Modificare nereusita");
        }
      } else {
        log.line("    " + at + ":Adaugare   curs de reevaluare " + rateText(rev) + ", curs de operatie " +
                 rateText(rate));
        // Unlike the operation import, a missing row is added whatever the previous rate was,
        // since the month's revaluation rate needs a row to stand on.
        if (!addRow(rt, t, cur, lastDay, rate, rev, title)) log.error(at + ":Adaugare nereusita");
      }
    }
  };
  return importRun(rt, f);
}

}  // namespace partners
