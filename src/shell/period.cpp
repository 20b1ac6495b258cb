/*
 * Keeps the working period in the variables DATADOLMA, DATAAPPL, DATACURENTA and DATAARHIVA, as
 * day numbers where 0 means no date, and answers tests against it. A change of period goes through
 * opStat: getPerioada asks for month and day, setPeriod publishes them, and noticeLines tells what
 * the new month restricts. Only the permanent mode also writes the month to stat. The dialogs hand
 * over to a form when a console is installed and otherwise ask field by field until the input is
 * right or cancelled. registerPeriod exposes all this to xBase code.
 */
#include "shell/period.h"
#include "shell/tvai.h"
#include "shell/mainproc.h"

#include <cstdio>

#include "frame/catalogue.h"
#include "frame/filewin.h"
#include "frame/forms.h"
#include "frame/keys.h"
#include "frame/picklist.h"
#include "console/getfield.h"
#include "console/keys.h"
#include "frame/screen_glue.h"
#include "frame/window.h"
#include "frame/frame.h"
#include "frame/tables.h"
#include "shell/access.h"
#include "xbase/dates.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell/upcalls.h"
#include "shell/mainproc.h"
#include "frame/oplog.h"

namespace shell {

namespace {

// Anything but a date reads as 0, so callers need only a zero test for an unset variable.
int64_t dateVar(Runtime& rt, const char* name) {
  Value v = rt.getVarOr(name);
  return v.isDate() ? v.asDate() : 0;
}

// Also serves as the month's key: two dates lie in the same month exactly when their first days
// are equal, as validLuna and calcDataC test.
int64_t firstDay(int64_t d) {
  int y, m, dd;
  xb::ymdFromJulian(d, y, m, dd);
  return xb::julianFromYmd(y, m, 1);
}

int64_t lastDay(int64_t d) {
  int y, m, dd;
  xb::ymdFromJulian(d, y, m, dd);
  return xb::julianFromYmd(y, m, xb::daysInMonth(y, m));
}

// Cuts the YYYYMMDD text: 20240315 gives "2024.03", the seven-character form that calcDataC and
// the month field work with.
std::string yyyymm(int64_t d) {
  std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2);
}

std::string yyyymmdd(int64_t d) {
  std::string s = xb::dtos(d);
  return s.substr(0, 4) + "." + s.substr(4, 2) + "." + s.substr(6, 2);
}

// Reads the row the area stands on. A table that is not open and a missing field both give NIL, so
// callers test the type before using the value.
Value fieldOf(Runtime& rt, const char* alias, const char* field) {
  xdb::Area* a = frame::areaOf(rt, alias);
  if (!a) return Value();
  int f = a->table->fieldIndex(field);
  return f < 0 ? Value() : xdb::fieldValue(*a->table, size_t(f));
}

// Notice after a change of month: the archive date and the VAT-journal state.
std::vector<std::string> noticeLines(Runtime& rt, int64_t month) {
  std::vector<std::string> lines;
  int64_t archive = dateVar(rt, "DATAARHIVA");
  // For March 2024 an archive date of 29 February adds nothing, 15 or 31 March gives the "up to"
  // line, and 30 April closes the whole month.
  if (archive && archive >= month) {
    lines.push_back("");
    lines.push_back("Data arhiva este                        : " + yyyymmdd(archive));
    lines.push_back("");
    if (archive > lastDay(month))
      lines.push_back("Nu se pot anula/valida documente in luna: " + yyyymm(month));
    else
      lines.push_back("Nu se pot anula/valida documente pana la: " + yyyymmdd(archive) + " (inclusiv)");
  }
  xdb::Area* l = frame::areaOf(rt, "l_");
  xdb::Area* ts = frame::areaOf(rt, "tsta");
  if (l && ts) {
    dbf::Table& t = *l->table;
    int f1 = t.fieldIndex("SL_08"), f2 = t.fieldIndex("SL_081");
    Value tsData = fieldOf(rt, "tsta", "DATA"), jurData = fieldOf(rt, "tsta", "JURDATA");
    // Looks for the first period whose days SL_08 to SL_081 include the month's first day, and
    // stops there whether or not it yields a notice. Without both columns nothing is scanned.
    for (t.goTop(); f1 >= 0 && f2 >= 0 && !t.eof(); t.skip(1)) {
      int64_t from = xb::dateFromDtos(t.getDate(size_t(f1))), to = xb::dateFromDtos(t.getDate(size_t(f2)));
      if (month < from || month > to) continue;
      // The journal date matters only when tsta's DATA falls in this same period and a journal
      // date has been recorded.
      if (tsData.isDate() && tsData.asDate() >= from && tsData.asDate() <= to && jurData.isDate() && jurData.asDate()) {
        lines.push_back("");
        lines.push_back("Jurnalele TVA au fost extrase pana la   : " + yyyymmdd(jurData.asDate()));
        // The advice to extract again is left out once the archive covers the month to its last
        // day, since documents in it can no longer be changed.
        if (!archive || archive < lastDay(month)) {
          lines.push_back("Executati extragerea Jurnalelor TVA din nou, daca");
          lines.push_back("executati modificari dupa aceasta data");
        }
      }
      break;
    }
  }
  return lines;
}

}  // namespace

int64_t dataCurenta(Runtime& rt) {
  // A date set explicitly wins even when it lies outside the working month; the clamping below
  // applies only to today's date.
  if (int64_t d = dateVar(rt, "DATACURENTA")) return d;
  int64_t today = rt.clock().today();
  int64_t month = dateVar(rt, "DATADOLMA");
  if (!month) return today;
  // With today at 10 May 2024, a working month of June gives 1 June and one of March gives 31
  // March.
  if (today < firstDay(month)) return firstDay(month);
  if (today > lastDay(month)) return lastDay(month);
  return today;
}

bool validLuna(Runtime& rt, int64_t date) {
  int64_t month = dateVar(rt, "DATADOLMA");
  // Both zero tests are needed: an empty date and an unset month would otherwise compare as the
  // same month and pass.
  if (date && month && firstDay(date) == firstDay(month)) return true;
  // An empty date is no month at all: said so, not as a month to change.
  const std::string text = date ? "Data nu este in luna curenta, F6 - modificare luna curenta" : "Data vida !";
  // In a form the field keeps the error, shown without waiting for a key that would then be lost.
  if (con::readState(rt).active) return frame::refuseField(rt, text);
  frame::showError(rt, text);
  return false;
}

Value lPerArhiva(Runtime& rt, int64_t date) {
  Value arh;
  {
    // The inner block ends the table use before the comparison; the archive date is kept in arh,
    // declared outside it.
    frame::OpenTables tables(rt);
    if (!tables.tryUse("stat", "RS")) return Value();
    arh = fieldOf(rt, "stat", "ARHDATA");
  }
  if (!arh.isDate() || arh.asDate() == 0) return Value::logical(false);
  // The archive day itself counts as archived. An empty date is 0 and so also gives true once an
  // archive date is set.
  return Value::logical(date <= arh.asDate());
}

int64_t calcDataC(Runtime& rt, const std::string& month, int64_t date) {
  // No working month yet (a fresh state record): no day either.
  if (month.size() < 6) return 0;
  // Takes the month digits after a separator or directly after the year: "2024.03" and "202403"
  // both become 20240301.
  int64_t first = xb::dateFromDtos(month.substr(0, 4) + month.substr(month.size() >= 7 ? 5 : 4, 2) + "01");
  if (!first) return 0;
  // A date already in the month is kept as it is. Otherwise today is used and the two tests below
  // pull it to the nearer end of the month.
  int64_t d = (date && firstDay(date) == first) ? date : rt.clock().today();
  if (d < first) d = first;
  if (d > lastDay(first)) d = lastDay(first);
  return d;
}

std::string monthError(Runtime& rt, const std::string& month, int64_t* first) {
  std::string digits;
  // Dots are dropped wherever they stand, so exactly six other characters must remain for the text
  // to be tried as a date.
  for (char c : month)
    if (c != '.') digits += c;
  int64_t d = digits.size() == 6 ? xb::dateFromDtos(digits + "01") : 0;
  if (xb::alltrim(digits).empty() || !d) return "Luna vida/incorecta !";
  int y, m, dd;
  xb::ymdFromJulian(d, y, m, dd);
  if (y < 1950 || y > 2049) return "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049";
  // Written only for an accepted month, so the caller's value survives a refusal.
  if (first) *first = d;
  return "";
}

void setPeriod(Runtime& rt, int64_t month, int64_t current, const Value& archive) {
  rt.setVar("DATADOLMA", Value::date(month));
  rt.setVar("DATAAPPL", Value::date(month));
  rt.setVar("DATACURENTA", Value::date(current));
  // A missing archive date is stored as an empty one, so that the previous value does not linger.
  // The information line is refreshed last, when all four variables agree.
  rt.setVar("DATAARHIVA", archive.isDate() ? archive : Value::date(0));
  showInfoLine(rt);
}

bool getPerioada(Runtime& rt, const std::string& title, int64_t& month, int64_t& current) {
  // The mode is read from the title: "permanenta" in it, in any case, drops the question for the
  // day. Rewording the titles in opStat therefore changes how the dialog behaves.
  bool permanent = xb::lower(title).find("permanenta") != std::string::npos;
  int64_t start = month ? month : dateVar(rt, "DATADOLMA");
  if (frame::consoleInstalled(rt)) {
    // The form works on a copy, so a cancelled form leaves the caller's month alone.
    int64_t m = start;
    if (!periodForm(rt, title, m, current, permanent)) return false;
    month = m;
    return true;
  }
  std::string text = start ? yyyymm(start) : std::string(7, ' ');
  int64_t first = 0;
  for (;;) {
    if (!frame::ui(rt).readField(title, "Luna [aaaa.ll]:", text, 7, false)) return false;
    std::string err = monthError(rt, text, &first);
    if (err.empty()) {
      // The company's VAT status must be known for the month, where the
      // installation keeps its VAT periods.
      if (!tvaiSocRefused(rt, first, &err)) break;
    }
    // Shows either monthError's text or the reason tvaiSocRefused put in err, then asks again.
    frame::showError(rt, err);
  }
  // The day offered is the current work date when it lies in the chosen month, else today clamped
  // to it.
  int64_t day = calcDataC(rt, yyyymm(first), dataCurenta(rt));
  if (!permanent) {
    char buf[8];
    int y, m, d;
    xb::ymdFromJulian(day, y, m, d);
    snprintf(buf, sizeof buf, "%02d", d);
    std::string dayText = buf;
    for (;;) {
      if (!frame::ui(rt).readField(title, "Ziua          :", dayText, 2, false)) return false;
      // Text without a leading number converts to 0 and fails the lower bound below, so it needs
      // no test of its own.
      int n = atoi(xb::trimmed(dayText).c_str());
      xb::ymdFromJulian(first, y, m, d);
      if (n >= 1 && n <= xb::daysInMonth(y, m)) {
        day = xb::julianFromYmd(y, m, n);
        break;
      }
      snprintf(buf, sizeof buf, "%2d", xb::daysInMonth(y, m));
      frame::showError(rt, std::string("Introduceti o zi intre 1 ... ") + buf + " !");
    }
  } else {
    // The permanent mode starts from the clock and not from DATACURENTA, so a temporary work date
    // is not carried over.
    day = calcDataC(rt, yyyymm(first), rt.clock().today());
  }
  month = first;
  current = day;
  return true;
}

// The result is true on every path, including refusal and cancel, so a caller cannot learn from it
// whether the month changed.
bool opStat(Runtime& rt, bool temporary) {
  RunsOnce once(rt, "OP_STAT", false);
  if (!once.entered()) return true;
  auto& w = xdb::workAreas(rt);
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", Value::string("E"));
  frame::OpenTables tables(rt);
  if (!tables.tryUse("stat", "S")) return true;
  w.selectArea(frame::slotOf(rt, "stat"));
  if (!accessTest(rt, Value::string("E"), Value())) return true;
  // The VAT periods and the VAT-journal state are read when the installation has them.
  tables.tryUse("l_", "RS");
  // Both opens may fail without harm: noticeLines and tvaiSocRefused check for themselves whether
  // the tables are there.
  tables.tryUse("tsta", "RS");
  // Writes one log entry, "<" to open the operation or ">" to close it, and releases the log lock
  // each time, so the lock is not held while the dialog waits for the user.
  auto log = [&](const char* what) {
    if (!frame::logLock(rt, what[0] == '>' ? "R" : "")) return false;
    if (what[0] == '>')
      frame::zLog(rt, ">");
    else
      frame::zLog(rt, "<", Value(), Value::string("Luna curenta permanenta"));
    frame::logUnlock(rt);
    return true;
  };
  int64_t month = 0, current = 0;
  bool changed = false;
  if (temporary) {
    // The temporary mode changes only the runtime variables; stat is read for the archive date and
    // never written.
    month = dateVar(rt, "DATADOLMA");
    if (getPerioada(rt, "Luna si ziua curenta - temporara", month, current)) {
      setPeriod(rt, month, current, fieldOf(rt, "stat", "ARHDATA"));
      changed = true;
    }
  } else {
    // Once the opening entry is written there is no early return: refused access, a cancelled
    // dialog and a failed lock all run on to the closing entry.
    if (!log("<")) return true;
    w.selectArea(frame::slotOf(rt, "stat"));
    if (accessTest(rt, Value::string("E"), Value())) {
      Value data = fieldOf(rt, "stat", "DATA");
      month = data.isDate() ? data.asDate() : 0;
      if (getPerioada(rt, "Luna curenta - permanenta", month, current)) {
        w.selectArea(frame::slotOf(rt, "stat"));
        // The file lock is taken only after the dialog, so other users are not blocked while
        // someone types.
        if (!frame::filLock(rt, Value())) {
          frame::showWarning(rt, "Modificare Luna curenta - permanenta nereusita !", 0);
        } else {
          xdb::Area* st = frame::areaOf(rt, "stat");
          int f = st->table->fieldIndex("DATA");
          // The month is committed to stat before the variables change, and the lock is given back
          // after both.
          st->table->putDate(size_t(f), xb::dtos(month));
          st->table->commit();
          setPeriod(rt, month, current, fieldOf(rt, "stat", "ARHDATA"));
          st->table->unlockAll();
          changed = true;
        }
      }
    }
    log(">");
  }
  if (changed) {
    // Runs while the tables are still open, because the lines come from l_ and tsta.
    std::vector<std::string> lines = noticeLines(rt, month);
    if (!lines.empty()) frame::ui(rt).choose("Atentie!", lines, {" Continuare "}, 1);
  }
  return true;
}

bool getAnLuna(Runtime& rt, const std::string& title, std::string& year, std::string& month, int64_t* date) {
  // The start value is the caller's date, else the working month, else blanks. It overwrites year
  // and month at once, so on cancel they need not hold what was passed in.
  int64_t start = date && *date ? *date : dateVar(rt, "DATADOLMA");
  std::string s = start ? xb::dtos(start) : std::string(8, ' ');
  year = s.substr(0, 4);
  month = s.substr(4, 2);
  if (frame::consoleInstalled(rt)) {
    if (!yearMonthForm(rt, title, year, month)) return false;
    if (date) *date = xb::dateFromDtos(year + month + "01");
    return true;
  }
  for (;;) {
    if (!frame::ui(rt).readField(title, "Anul:", year, 4, false)) return false;
    // Comparing text works because the year has four characters. The space test catches entries
    // such as "200 ", which sorts between the two limits.
    if (year >= "1950" && year <= "2049" && year.find(' ') == std::string::npos) break;
    frame::showError(rt, "Eroare interval ! Trebuie sa fie >= 1950 si <= 2049");
  }
  for (;;) {
    if (!frame::ui(rt).readField(title, "Luna:", month, 2, false)) return false;
    // Here too the space test is needed: "1 " sorts between "01" and "12".
    if (month.size() == 2 && month.find(' ') == std::string::npos && month >= "01" && month <= "12") break;
    frame::showError(rt, "Luna incorecta !");
  }
  if (date) *date = xb::dateFromDtos(year + month + "01");
  return true;
}

bool getData(Runtime& rt, const std::string& title, const std::string& label, int64_t& date) {
  if (frame::consoleInstalled(rt)) return dateForm(rt, title, label, date);
  // Taken before the loop, so an empty answer is accepted only when the caller's date was empty to
  // begin with.
  bool cameEmpty = date == 0;
  std::string text = xb::dtoc(date, rt.settings);
  for (;;) {
    if (!frame::ui(rt).readField(title, label, text, int(text.size()), false)) return false;
    int64_t d = xb::ctod(text, rt.settings);
    // An unfilled field holds nothing but blanks and separators; one with digits that make no date
    // is refused.
    if (d || (cameEmpty && xb::alltrim(text).find_first_not_of("/.- ") == std::string::npos)) {
      date = d;
      return true;
    }
    frame::showError(rt, "Data incorecta !");
  }
}

bool hlpL(Runtime& rt, const std::string& month) {
  if (frame::slotOf(rt, "l_") <= 0) return true;
  frame::PickList p;
  p.alias = "l_";
  p.columns = {{"Perioada", "SL_00", "XXXX.XX", frame::kPrefixMatch, Value::integer(1)},
               {"TVA", "SL_000", "X", frame::kPrefixMatch},
               {"TVAI", "SL_000I", "XXX", "{|v, f| UPPER(ALLTRIM(f)) $ UPPER(v)}"}};
  // Opened on the period that holds the month, else on the first row.
  // A quarter holds its three months: the period's days are compared when it has them.
  p.position = [&](dbf::Table& t) {
    // The lambda refers to month by reference, so it must not be used after hlpL returns.
    const int f00 = t.fieldIndex("SL_00"), f08 = t.fieldIndex("SL_08"), f081 = t.fieldIndex("SL_081");
    std::string digits;
    for (char c : month.substr(0, 7))
      if (c != '.') digits += c;
    const std::string day = digits.size() == 6 ? digits + "01" : "";
    auto holds = [&] {
      // Dates as YYYYMMDD text sort in calendar order: "2024.05" becomes 20240501, which lies in a
      // quarter from 20240401 to 20240630. Without usable bounds the row is matched on the first
      // seven characters of SL_00.
      if (f08 >= 0 && f081 >= 0 && !day.empty() && !t.getDate(size_t(f08)).empty())
        return t.getDate(size_t(f08)) <= day && day <= t.getDate(size_t(f081));
      return f00 >= 0 && t.getString(size_t(f00)).compare(0, 7, month.substr(0, 7)) == 0;
    };
    for (t.goTop(); !t.eof(); t.skip(1))
      if (holds()) return;
    t.goTop();
  };
  // The period's first month is typed, then Up so that the field is validated again.
  p.text = [](dbf::Table& t) {
    int f08 = t.fieldIndex("SL_08");
    return f08 >= 0 ? yyyymm(xb::dateFromDtos(t.getDate(size_t(f08))))
                    : t.getString(size_t(t.fieldIndex("SL_00"))).substr(0, 7);
  };
  p.after = {con::key::Up};
  frame::pickFrom(rt, p);
  return true;
}

bool tvaiSocRefused(Runtime& rt, int64_t month, std::string* message) {
  std::string m;
  // An empty status means it could not be read, which is a refusal only where l_ is open. message
  // may be null and is written only on refusal.
  if (!getTvaiSoc(rt, month, &m).empty() || frame::slotOf(rt, "l_") <= 0) return false;
  if (message) *message = m;
  return true;
}

std::string stareTva(Runtime& rt, const Value& month) {
  std::string s;
  int y = 0, m, d;
  if (month.isDate()) xb::ymdFromJulian(month.asDate(), y, m, d);
  // No date is treated as a blank status, not an unreadable one; y then stays 0 and no label is
  // shown.
  const std::string st = month.isDate() && month.asDate() > 0 ? getTvaiSoc(rt, month.asDate(), nullptr) : " ";
  // "" is a status that could not be read: no text at all.
  if (!xb::alltrim(st).empty())
    s = "- TVAI Societate:" + xb::trimmed(st);
  else if (!st.empty() && y >= 2013)
    s = "- TVAI Societate:";
  // Pads or cuts to a fixed width. The label takes 17 characters, which leaves one for the status.
  s.resize(18, ' ');
  return s;
}

void registerPeriod(Runtime& rt) {
  registerPeriodForms(rt);
  rt.registerFunction("HLP_L_", [](Runtime& rt, xb::Args& a) { return Value::logical(hlpL(rt, a.str(0))); });
  using xb::Args;
  rt.registerFunction("DATACURENTA", [](Runtime& rt, Args&) { return Value::date(dataCurenta(rt)); });
  rt.registerFunction("VALIDLUNA", [](Runtime& rt, Args& a) {
    return Value::logical(validLuna(rt, a[0].isDate() ? a[0].asDate() : 0));
  });
  rt.registerFunction("LPERARHIVA",
                      [](Runtime& rt, Args& a) { return lPerArhiva(rt, a[0].isDate() ? a[0].asDate() : 0); });
  rt.registerFunction("CALCDATAC", [](Runtime& rt, Args& a) {
    return Value::date(calcDataC(rt, a.str(0), a[1].isDate() ? a[1].asDate() : 0));
  });
  rt.registerFunction("GETPERIOADA", [](Runtime& rt, Args& a) {
    // Arguments that are not dates come in as 0, which getPerioada takes as no starting month. The
    // results go back only on acceptance, so the caller's variables survive a cancel.
    int64_t m = a[1].isDate() ? a[1].asDate() : 0, c = a[2].isDate() ? a[2].asDate() : 0;
    bool ok = getPerioada(rt, a.str(0), m, c);
    if (ok) {
      a.set(1, Value::date(m));
      a.set(2, Value::date(c));
    }
    return Value::logical(ok);
  });
  rt.registerFunction("GETANLUNA", [](Runtime& rt, Args& a) {
    std::string y = a.str(1), m = a.str(2);
    int64_t d = a[3].isDate() ? a[3].asDate() : 0;
    bool ok = getAnLuna(rt, a.str(0), y, m, &d);
    if (ok) {
      a.set(1, Value::string(y));
      a.set(2, Value::string(m));
      // The date argument is optional and is written back only when passed by reference.
      if (a.isRef(3)) a.set(3, Value::date(d));
    }
    return Value::logical(ok);
  });
  rt.registerFunction("GETDATA", [](Runtime& rt, Args& a) {
    int64_t d = a[2].isDate() ? a[2].asDate() : 0;
    bool ok = getData(rt, a.str(0), a.str(1), d);
    if (ok) a.set(2, Value::date(d));
    return Value::logical(ok);
  });
  rt.registerFunction("OP_STAT", [](Runtime& rt, Args& a) { return Value::logical(opStat(rt, a.logical(0))); });
  rt.registerFunction("STARETVA", [](Runtime& rt, Args& a) { return Value::string(stareTva(rt, a[0])); });
}

}  // namespace shell
