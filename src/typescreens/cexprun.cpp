/*
 * Turns documents of a chosen period into accounting entries: a dialog collects the criteria, a
 * run posts the matching documents, and the totals end up in the table cexp. The criteria, log,
 * hook texts and progress row live in one RunState per runtime, because the document routines are
 * called by name and come back through registered functions instead of receiving them as
 * arguments. Those routines fill a temporary work table, whose equal lines are then summed into
 * cexp. A run that stops early leaves cexp empty, and the log tells why.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

#include "frame/catalogue.h"
#include "frame/entity.h"
#include "frame/forms.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/records.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "output/calendar.h"
#include "output/memowin.h"
#include "accounting/contlib.h"
#include "scripts/gcmd.h"
#include "scripts/prg_exec.h"
#include "typescreens/cexp.h"
#include "typescreens/common.h"
#include "typescreens/screens.h"
#include "typescreens/upcalls.h"
#include "scripts/templates/formula.h"
#include "services/common.h"
#include "shell/access.h"
#include "shell/params.h"
#include "shell/period.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace typescreens {

using xb::make::num;
using xb::make::str;

namespace {

// The run under way: its criteria, its log and its hook texts.
struct RunState {
  bool running = false;
  // The run's own copy, with journal, type and number trimmed. documentFilter reads it, so it has
  // to be filled before a document routine is called.
  PostingCriteria c;
  // Empty until startRunLog names it, and runLog drops its lines until then. The name stays after
  // the run, so later lines would still be appended to that file.
  std::string logFile;
  size_t headerSize = 0;
  // Pairs of a six-character code and its command text. One code may occur several times, and its
  // texts then run in this order.
  std::vector<std::pair<std::string, std::string>> hooks;
  // The dialog stays on the screen while the run reports on its rows.
  frame::Window dialog;
  std::string shown[3];  // what the progress row shows: journal, document, date
  // True while the fixed labels stand on the progress row. Clearing it makes the next "-" call
  // redraw the row from scratch.
  bool labelled = false;
};

RunState& state(Runtime& rt) { return rt.state<RunState>(); }
void monitor(Runtime& rt, const std::string& mode, const Value& data);
void monitorTotals(Runtime& rt) { monitor(rt, "T", Value()); }

// "dd/mm/yyyy" for the log, "yyyy.mm.dd" for the document routines.
std::string dayText(int64_t d, bool dayFirst) {
  int y, m, dd;
  xb::ymdFromJulian(d, y, m, dd);
  // Ten characters and the terminator fit. 5 March 2024 gives "05/03/2024" or "2024.03.05".
  char b[16];
  if (dayFirst)
    std::snprintf(b, sizeof b, "%02d/%02d/%04d", dd, m, y);
  else
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", y, m, dd);
  return b;
}

// True when the two days are the first and last of the same month. 1 to 29 February 2024 passes; 1
// January to 31 March fails because the months differ, and 2 to 31 January because of the first
// day.
bool wholeMonth(int64_t start, int64_t end) {
  int y, m, d, y2, m2, d2;
  xb::ymdFromJulian(start, y, m, d);
  xb::ymdFromJulian(end, y2, m2, d2);
  return d == 1 && y == y2 && m == m2 && d2 == xb::daysInMonth(y, m);
}

// Reads a hook's trimmed code the way the general commands store it.
std::string hookCode(const std::string& code) { return frame::padded(code, 6); }

// Replaces the list of an earlier run. The outer loop fixes the order by code, the inner one keeps
// the order of the command list within a code.
void loadHooks(Runtime& rt) {
  RunState& s = state(rt);
  s.hooks.clear();
  // The literals carry their trailing blank because they are compared with codes padded to six
  // characters.
  for (const char* code : {"CEXP0 ", "CEXP1 ", "CEXP1R", "CEXP1V", "CEXP1I", "CEXP2 ", "CEXP3 "}) {
    for (const scripts::GcmdEntry& g : scripts::gcmdList(rt, "CEXP"))
      if (hookCode(g.code) == code) s.hooks.push_back({code, scripts::gcmdGetCmd(rt, str(g.code))});
  }
}

// The work table: the structure of cexp, in the temporary directory, indexed on every key field.
constexpr const char* kWorkKey = "NRJUR+DTOS(DATADOC)+REF+CODDCM+NRDOC+CONTDB+CONTCR+UMCR+UMDB+CENTCR+CENTDB+NRCMD";

// Owns the temporary files: the destructor closes the area and then deletes table, index and memo
// file. Removing a file that was not created merely fails, so the guard can be set up before the
// files exist.
struct WorkTable {
  Runtime& rt;
  std::string base;
  // Stays 0 while there is no area to close; runPosting sets it back to 0 when the table could not
  // be opened.
  int area = 0;
  ~WorkTable() {
    // The close comes first because Windows normally refuses to delete a file that is still open.
    if (area) xdb::workAreas(rt).close(area);
    for (const char* ext : {".DBF", ".NTX", ".DBT"}) std::remove((base + ext).c_str());
  }
};

std::string field(dbf::Table& t, const char* name) { return text(t, name); }

// The key fields of a work-table line, in index order.
std::string lineKey(dbf::Table& t) {
  // The \x01 after each field keeps neighbours apart: without it "AB" followed by "C" would equal
  // "A" followed by "BC". The fields must stay the same as in kWorkKey, since writeTotals finds
  // equal lines only where the index has put them side by side.
  std::string k;
  for (const char* f :
       {"NRJUR", "DATADOC", "REF", "CODDCM", "NRDOC", "CONTDB", "CONTCR", "UMCR", "UMDB", "CENTCR", "CENTDB", "NRCMD"})
    k += field(t, f) + '\x01';
  return k;
}

// Looks once, without waiting: the totals go on while no key is pressed.
bool escPressed(Runtime& rt) { return frame::console(rt).inkey() == con::key::Esc; }

// One kind of documents: its routine, called upward with the period's start.
struct Kind {
  // Compared with the journal asked for, and handed to the routine as X_SUBOP.
  const char* prefix;
  const char* routine;
  // Opened shared before the routine is called, and locked as well when the criteria ask for it.
  std::vector<std::string> tables;
  const char* name;
};

}  // namespace

// Opens and closes the file for each line, so what has been said is in the file before the run
// goes on. Binary mode keeps the line end at exactly the two bytes written here.
void runLog(Runtime& rt, const std::string& line) {
  RunState& s = state(rt);
  if (s.logFile.empty()) return;
  std::ofstream f(s.logFile, std::ios::binary | std::ios::app);
  f << line << "\r\n";
}

// Pads the given code before comparing, so "CEXP1" finds the texts stored under "CEXP1 ". Blank
// texts are skipped, and an unknown code does nothing.
void runHook(Runtime& rt, const std::string& code) {
  for (auto& [c, text] : state(rt).hooks)
    if (c == hookCode(code) && !xb::alltrim(text).empty()) scripts::prgExec(rt, text, {c, "", 0});
}

// Tests the current record of the alias against the criteria of the run. Mode "D" looks at the
// date alone, and any other mode at journal, type and number, so a caller wanting both tests has
// to ask twice. A table that is not open or stands at its end fails either way.
bool documentFilter(Runtime& rt, const char* alias, const std::string& mode) {
  dbf::Table* t = frame::tableOf(rt, alias);
  if (!t || t->eof()) return false;
  const PostingCriteria& c = state(rt).c;
  const std::string a = xb::lower(alias);
  if (xb::upper(mode) == "D") {
    const char* dateField = a == "tran" ? "DATAINT" : a == "fac" ? "DATAFAC" : "DATA";
    const int f = t->fieldIndex(dateField);
    if (f < 0) return false;
    const Value d = xdb::fieldValue(*t, size_t(f));
    // Both ends of the period belong to it, and a value that is not a date fails.
    return d.isDate() && d.asDate() >= c.start && d.asDate() <= c.end;
  }
  const char* typeField = a == "tran" ? "TIPDCM" : a == "fac" ? "TIP" : "TIPDOC";
  const char* numberField = a == "tran" ? "NRTRAN" : a == "fac" ? "NRFAC" : "NRDOC";
  // An empty filter lets everything through; otherwise the field must begin with it. Journal "M"
  // accepts "MR" and "MV", while a filter longer than the field's text fails.
  auto begins = [&](const char* f, const std::string& filter) {
    return filter.empty() || text(*t, f).compare(0, filter.size(), filter) == 0;
  };
  return begins("NRJUR", c.journal) && begins(typeField, c.type) && begins(numberField, c.number);
}

namespace {

// The run's variables, read by the formulas and the document routines.
void declareRunVariables(Runtime& rt) {
  // These privates belong to the frame runPosting has opened, so this must be called after that
  // frame exists; they go when the run returns.
  Value centDb = shell::xparamV(rt, "CENTRE", "CENTRU_DB", frame::arrayOf({Value::newArray(), Value::newArray()}));
  Value centCr = shell::xparamV(rt, "CENTRE", "CENTRU_CR", frame::arrayOf({Value::newArray(), Value::newArray()}));
  rt.declarePrivate("CEXP_CENTDB", centDb);
  rt.declarePrivate("CEXP_CENTCR", centCr);
  rt.declarePrivate("CEXP_CENTUM", Value::logical(shell::xparamGdaNu(rt, "CENTRE", "CENTRU_UM", str("NU"))));
  rt.declarePrivate("CEXP_CENTRU", str(""));
  rt.declarePrivate("CEXP_NRCMD", str(""));
  rt.declarePrivate("X_SUBOP", str(""));
  rt.declarePrivate("CEXP_CONTNRCMD", Value::logical(shell::xparamGdaNu(rt, "CONTARE", "NUMAR_COMANDA", str("NU"))));
}

// The run's log begun with its criteria; its name. X_FVIDLEN: the size of that head, which a
// log with nothing more to say has.
std::string startRunLog(Runtime& rt, RunState& s, const std::string& station) {
  const PostingCriteria& c = s.c;
  s.logFile = services::joinPath(services::tempDir(rt), "CEXP_" + station + ".TXT");
  {
    // One name per station, truncated here, so the log of the station's previous run is
    // overwritten.
    std::ofstream f(s.logFile, std::ios::binary | std::ios::trunc);
    f << "\r\n"
      << "Contare automata perioada: " << dayText(c.start, true) << " - " << dayText(c.end, true) << "\r\n";
    if (!c.journal.empty()) f << "Jurnal: " << c.journal << "\r\n";
    if (!c.type.empty()) f << "Tip document: " << c.type << "\r\n";
    if (!c.number.empty()) f << "Nr.document: " << c.number << "\r\n";
    f << "Blocare actualizare in timpul contarii: " << (c.lock ? "D" : "N") << "\r\n\r\n";
  }
  // Measured only after the block above has closed the stream, when the buffered text is in the
  // file. The size differs between runs because empty criteria write no line, so it can't be a
  // constant.
  s.headerSize = size_t(std::ifstream(s.logFile, std::ios::binary | std::ios::ate).tellg());
  rt.declarePrivate("X_FVIDLEN", num(double(s.headerSize)));
  return s.logFile;
}

// Each kind of document the criteria reach posts its lines into the work table, through the
// routine of its subsystem (a layer above); false when one abandoned.
bool postDocuments(Runtime& rt, const PostingCriteria& c) {
  auto& areas = xdb::workAreas(rt);
  const std::string filter = c.journal;
  const Kind kinds[] = {{"MR", up::TRAN_CONTARE, {"tran", "lotm"}, "Receptii"},
                        {"MV", up::FAC_CONTARE, {"fac", "facr", "tran", "lotm"}, "Iesiri"},
                        {"MI", up::INC_CONTARE, {"inc", "fac", "tran"}, "Incasari/plati"}};
  // The routine receives just the start of the period; the end is checked through documentFilter
  // in mode "D".
  const std::string from = dayText(c.start, false);
  for (const Kind& k : kinds) {
    // An empty filter or "M" reaches the three kinds. "MR", or a longer journal such as "MR1",
    // reaches just the kind whose prefix it begins with. A journal like "A" reaches none, and the
    // function still returns true.
    if (!(filter.empty() || filter == "M" || filter.rfind(k.prefix, 0) == 0)) continue;
    if (!rt.hasFunction(k.routine)) {
      // A kind whose posting is not built yet posts nothing and says so.
      runLog(rt, std::string("*   ") + k.name + ": contarea documentelor nu este disponibila");
      continue;
    }
    frame::OpenTables docs(rt);
    // Tables without a slot in this installation are passed over; one that has a slot but won't
    // open or lock makes the kind count as abandoned.
    bool opened = true;
    for (const std::string& a : k.tables)
      if (frame::slotOf(rt, a) > 0 && !docs.tryUse(a, "S")) opened = false;
    if (opened && c.lock)
      for (const std::string& a : k.tables)
        if (frame::slotOf(rt, a) > 0) {
          areas.selectArea(frame::slotOf(rt, a));
          if (!frame::filLock(rt, Value())) opened = false;
        }
    rt.setVar("X_SUBOP", str(k.prefix));
    // With a table missing, the routine is not called and false takes its place. Only a logical
    // true counts as success, so a routine that returns nothing also abandons the run.
    Value ok = opened ? rt.callUpward(k.routine, {str(from)}) : Value::logical(false);
    if (!(ok.isLogical() && ok.asBool())) {
      runLog(rt, std::string("*** ") + k.name + ": contare abandonata");
      return false;
    }
  }
  return true;
}

// The work table's equal lines summed into one entry each of cexp, counted in out; false
// when Esc ended it.
bool writeTotals(Runtime& rt, dbf::Table& w, dbf::Table& cexp, bool month, PostingOutcome& out) {
  const PostingCriteria& c = state(rt).c;
  int y, m, d;
  xb::ymdFromJulian(c.start, y, m, d);
  char an[8], luna[8];
  std::snprintf(an, sizeof an, "%02d", y % 100);
  std::snprintf(luna, sizeof luna, "%02d", m);
  const bool units = linkChart(rt) && accounting::withUnits(rt);
  // The index brings equal keys next to each other, which the grouping below depends on. In plain
  // record order one key could produce several entries.
  w.setOrder(1);
  w.goTop();
  const int valField = w.fieldIndex("VAL");
  while (!w.eof()) {
    // Looked at once per group, so a group is not cut in half. Entries already appended are
    // cleared by the Abandon guard in runPosting, because done is still false.
    if (escPressed(rt)) {
      runLog(rt, "ESC apasat => Abandon");
      return false;
    }
    const std::string key = lineKey(w);
    const uint32_t first = w.recno();
    // Both unit fields are part of the key, so the first line answers for the whole group. A unit
    // on either side makes it a quantity, kept to three decimals instead of two.
    const bool withUnit = !xb::alltrim(field(w, "UMDB")).empty() || !xb::alltrim(field(w, "UMCR")).empty();
    double sum = 0;
    // Rounds after every addition so that binary fractions can't pile up over a long group: 0.1
    // and 0.2 give 0.3, not 0.30000000000000004. The loop stops on the first line of the next
    // group.
    for (; !w.eof() && lineKey(w) == key; w.skip(1))
      sum = xb::roundHalfAway(sum + w.getNumber(size_t(valField)), withUnit ? 3 : 2);
    // Record numbers start at 1, so 0 is free to mean that no group follows. It must be noted
    // before the move back to the group's first line.
    const uint32_t next = w.eof() ? 0 : w.recno();
    // Fields outside the key are taken from the first line of the group; those of the other lines
    // are not carried over.
    w.goTo(first);
    const std::string debit(xb::alltrim(field(w, "CONTDB"))), credit(xb::alltrim(field(w, "CONTCR")));
    // A group with neither account is dropped without being counted.
    if (debit.empty() && credit.empty()) {
    } else if (withUnit && !units) {
      // Quantity entries are left out when units are not in use, and just their number reaches the
      // log.
      ++out.eliminated;
    } else {
      cexp.appendBlank();
      for (size_t f = 0; f < w.fieldCount(); ++f) {
        const std::string& name = w.field(f).name;
        const int to = cexp.fieldIndex(name);
        // The last four names are set below from the sum and the period, so the work table's
        // values must not be copied over.
        if (to < 0 || name == "VAL" || name == "NB_UPD" || name == "AN" || name == "LUNA") continue;
        xdb::putFieldValue(rt, cexp, size_t(to), xdb::fieldValue(w, f));
      }
      cexp.putNumber(size_t(cexp.fieldIndex("VAL")), sum);
      // Year and month are filled only for a run over a full month, as two digits each: March 2024
      // gives "24" and "03". Other runs leave two blanks.
      cexp.putString(size_t(cexp.fieldIndex("AN")), month ? an : "  ");
      cexp.putString(size_t(cexp.fieldIndex("LUNA")), month ? luna : "  ");
      cexp.putNumber(size_t(cexp.fieldIndex("NB_UPD")), 0);
      ++out.entries;
      if (debit.empty() || credit.empty() || debit.find("???") != std::string::npos ||
          credit.find("???") != std::string::npos)
        ++out.erroneous;
    }
    // The move back to the first line has left the end of the table, so after the last group it is
    // reached again by stepping past the bottom. Without that the outer loop would total the same
    // group forever.
    if (next)
      w.goTo(next);
    else
      w.goBottom(), w.skip(1);
  }
  cexp.commit();
  char count[8];
  if (out.erroneous) {
    std::snprintf(count, sizeof count, "%3d", out.erroneous);
    runLog(rt, std::string("*** Inregistrari contabile eronate:") + count);
  }
  if (out.eliminated) {
    std::snprintf(count, sizeof count, "%3d", out.eliminated);
    runLog(rt, std::string("*   Inregistrari cantitative eliminate:") + count);
  }
  return true;
}

}  // namespace

// Carries a run from criteria to totals. An early return needs no clean-up of its own, because the
// local guards do it in reverse order: work files first, then the event log and the tables, then
// the emptying of cexp, then the privates, and last the running flag. A new guard must be placed
// with that order in mind.
PostingOutcome runPosting(Runtime& rt, const PostingCriteria& criteria) {
  PostingOutcome out;
  RunState& s = state(rt);
  s.running = true;
  s.c = criteria;
  // Trailing blanks would count in the prefix tests of documentFilter and in the length test
  // below, so they are cut here.
  s.c.journal = xb::trimmed(criteria.journal);
  s.c.type = xb::trimmed(criteria.type);
  s.c.number = xb::trimmed(criteria.number);
  struct Done {
    RunState& s;
    Runtime& rt;
    ~Done() {
      s.running = false;
      rt.setExtension(std::shared_ptr<scripts::tpl::PostingHooks>());
    }
  } done{s, rt};
  const PostingCriteria& c = s.c;
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("O"));
  auto& areas = xdb::workAreas(rt);
  dbf::Table* cexp = frame::tableOf(rt, "cexp");
  // Leaves before the Abandon guard exists, as there is no table to empty.
  if (!cexp) return out;
  // Whatever ends the run before its totals are written leaves no entries:
  // none of an older run may pass for this one's.
  struct Abandon {
    Runtime& rt;
    dbf::Table& cexp;
    const PostingOutcome& out;
    ~Abandon() {
      if (out.done) return;
      // An exception leaving a destructor would terminate the program, so a failed clean-up is
      // swallowed.
      try {
        xdb::workAreas(rt).selectArea(frame::slotOf(rt, "cexp"));
        cexp.zap();
      } catch (std::exception&) {}
    }
  } abandon{rt, *cexp, out};
  // A journal of up to two characters still counts as a full month's run: 1 to 31 January with
  // "MR" qualifies, with "MR1" it does not. A type or number rules it out too.
  const bool month = wholeMonth(c.start, c.end) && c.journal.size() <= 2 && c.type.empty() && c.number.empty();
  declareRunVariables(rt);
  loadHooks(rt);
  // Gives the formulas their own copy of the hook texts. The Done guard takes it away again, so it
  // does not outlast the run.
  auto hooks = std::make_shared<scripts::tpl::PostingHooks>();
  hooks->texts = s.hooks;
  rt.setExtension(hooks);

  const std::string station = services::stationId(rt);
  // Set early so that the caller can show the log of a run that fails further down.
  out.logFile = startRunLog(rt, s, station);

  // The tables the formulas read, those the installation has.
  frame::OpenTables tables(rt);
  for (const char* a : {"tdoc", "tjur", "firm", "gest", "nomm", "grm", "csch", "cnts", "cf", "funi", "icm"})
    if (frame::slotOf(rt, a) > 0 && !tables.tryUse(a, "S", Value())) {
      runLog(rt, std::string("*** Fisierul ") + a + " nu poate fi deschis !");
      return out;
    }
  // The types are looked up through this application's journals only.
  restrictJournals(rt, applCode(rt));

  bool logOpen = frame::logLock(rt);
  if (!logOpen) {
    runLog(rt, "*** Lista evenimente nu poate fi blocata !");
    return out;
  }
  frame::zLog(rt, "<", Value(), str("Contare automata"));
  // Created only once the lock is held, so it never releases a lock this run did not get.
  struct LogClose {
    Runtime& rt;
    ~LogClose() { frame::logUnlock(rt); }
  } logClose{rt};

  areas.selectArea(frame::slotOf(rt, "cexp"));
  cexp->zap();
  // Built before the file is created, so a table left half made by a failed create is deleted as
  // well.
  WorkTable work{rt, services::joinPath(services::tempDir(rt), "EXPMAN" + station)};
  try {
    dbf::Table::create(work.base + ".DBF", cexp->structure());
  } catch (std::exception&) {
    runLog(rt, "*** Copiere fisier manevra nereusita !");
    frame::showError(rt, "Copiere fisier manevra nereusita !");
    return out;
  }
  work.area = frame::newSelect(rt);
  if (!areas.use(work.base + ".DBF", "CEXP1", false, false)) {
    work.area = 0;
    runLog(rt, "*** Copiere fisier manevra nereusita !");
    return out;
  }
  // The index is made while the table is still empty and stays open, so that the lines appended
  // later are entered in it.
  areas.createIndex(*areas.area(work.area), work.base + ".NTX", kWorkKey, false);
  runHook(rt, "CEXP0 ");

  if (!postDocuments(rt, c)) return out;

  // Totals: equal lines summed into one entry each.
  monitorTotals(rt);
  runHook(rt, "CEXP2 ");
  areas.selectArea(work.area);
  if (!writeTotals(rt, *areas.area(work.area)->table, *cexp, month, out)) return out;
  areas.selectArea(frame::slotOf(rt, "cexp"));
  // Not every installation need have a second index on cexp, so the order is changed only when
  // there is one.
  if (cexp->indexCount() >= 2) cexp->setOrder(2);
  cexp->goTop();
  runHook(rt, "CEXP3 ");
  frame::zLog(rt, ">");
  // From here on the Abandon guard lets the entries stand. It comes after the last hook, so an
  // exception thrown there still empties cexp.
  out.done = true;
  return out;
}

namespace {

// The dialog; false on Esc. Accepted, it stays on the screen (dialog) for
// the run's progress, to be ended by the caller.
bool askCriteria(Runtime& rt, PostingCriteria& c, frame::Window& dialog) {
  frame::Entity e;
  e.alias = "cexp";
  e.prefix = "CEXPD";
  e.formWidth = 58;
  e.formHeight = 12;
  e.titleOf = [](Runtime&) { return std::string("CONTARE AUTOMATA"); };
  // Builds a field bound to a private variable instead of a table column, hence the empty name.
  auto var = [](const char* name, int row, int col, const char* label, int labelCol, const char* pic) {
    frame::EntityField f{"", row, col, label, labelCol, pic, "3333"};
    f.var = name;
    return f;
  };
  e.fields.push_back({"", 1, 0, "CRITERII DE SELECTARE:", 2});
  auto date = [&](const char* name, int col, const char* label) {
    frame::EntityField f = var(name, 3, col, label, 2, "@D");
    f.f1 = [](Runtime& rt) { output::zCalendar(rt, Value(), Value(), Value()); };
    f.dependents = {"CEXP_LUNA"};
    return f;
  };
  e.fields.push_back(date("CEXP_DI", 12, "Perioada:"));
  e.fields.push_back({"", 3, 0, "-", 23});
  e.fields.push_back(date("CEXP_DS", 25, ""));
  // A period of one whole month is named beside it.
  frame::EntityField month{"", 3, 37};
  month.id = "CEXP_LUNA";
  // The name is padded to 19 characters so that it wipes out a longer one, and is blank when the
  // period is not one full month or the start is empty.
  month.shown = [](Runtime& rt) {
    const Value di = rt.getVarOr("CEXP_DI"), ds = rt.getVarOr("CEXP_DS");
    std::string name;
    if (di.isDate() && ds.isDate() && di.asDate() && wholeMonth(di.asDate(), ds.asDate())) {
      int y, m, d;
      xb::ymdFromJulian(di.asDate(), y, m, d);
      name = "--> " + monthTitle(y, m);
    }
    return str(frame::padded(name, 19));
  };
  e.fields.push_back(month);
  frame::EntityField j = var("CEXP_JUR", 4, 16, "Jurnal:", 2, "@!");
  j.f1 = [](Runtime& rt) { hlpTjur(rt, Value(), Value(), Value(), Value::logical(true), Value()); };
  e.fields.push_back(j);
  // The types documents of the journal's branch may have.
  frame::EntityField type = var("CEXP_TIP", 5, 16, "Tip document:", 2, "@!");
  type.f1 = [](Runtime& rt) {
    const std::string journal = trimmedVar(rt, "CEXP_JUR");
    hlpTdoc(rt, Value(), Value(), Value(), Value::logical(false), journal, journal, false, false);
  };
  e.fields.push_back(type);
  e.fields.push_back(var("CEXP_NR", 6, 16, "Nr.document:", 2, "@!"));
  frame::EntityField lock = var("CEXP_BLOC", 7, 50, "Blocare actualizare in timpul contarii ? [D/N] :", 2, "!");
  lock.valid = [](Runtime& rt, const Value& v) {
    const std::string a = v.isString() ? xb::upper(v.asString()) : "";
    return a == "D" || a == "N" || frame::refuseField(rt, "Introduceti: D - Da, N - Nu !");
  };
  e.fields.push_back(lock);
  // The criteria narrow step by step: a type needs a journal and a number needs a type, so a
  // number alone is refused with the journal message. A period of a single day is accepted.
  e.accept = [](Runtime& rt) {
    Value di = rt.getVarOr("CEXP_DI"), ds = rt.getVarOr("CEXP_DS");
    if (di.isDate() && ds.isDate() && di.asDate() > ds.asDate())
      return frame::showError(rt, "Data inceput perioada > data sfirsit perioada !"), false;
    const bool jur = !trimmedVar(rt, "CEXP_JUR").empty(), tip = !trimmedVar(rt, "CEXP_TIP").empty(),
               nr = !trimmedVar(rt, "CEXP_NR").empty();
    if ((tip || nr) && !jur) return frame::showError(rt, "Jurnal necompletat !"), false;
    if (nr && !tip) return frame::showError(rt, "Tip document necompletat !"), false;
    return true;
  };
  Runtime::PrivateFrame privates(rt);
  rt.declarePrivate("X_OPER", str("E"));
  rt.declarePrivate("CEXP_DI", Value::date(c.start));
  rt.declarePrivate("CEXP_DS", Value::date(c.end));
  rt.declarePrivate("CEXP_JUR", str(std::string(5, ' ')));
  rt.declarePrivate("CEXP_TIP", str(std::string(5, ' ')));
  rt.declarePrivate("CEXP_NR", str(std::string(6, ' ')));
  rt.declarePrivate("CEXP_BLOC", str(c.lock ? "D" : "N"));
  frame::Window w = frame::entityForm(rt, e, 'E');
  w.set(frame::winItem::Title, str("CONTARE AUTOMATA"));
  frame::begWindow(rt, w);
  Value r;
  // The window is taken down before the exception travels on, since the caller's guard does not
  // exist yet.
  try {
    r = frame::runWindow(rt);
  } catch (...) {
    frame::endWindow(rt, w);
    throw;
  }
  if (!(r.isLogical() && r.asBool())) {
    frame::endWindow(rt, w);
    return false;
  }
  dialog = w;
  // Read back before the private frame ends with this function. After Esc the caller's criteria
  // remain as they were.
  c.start = rt.getVarOr("CEXP_DI").asDate();
  c.end = rt.getVarOr("CEXP_DS").asDate();
  c.journal = trimmedVar(rt, "CEXP_JUR");
  c.type = trimmedVar(rt, "CEXP_TIP");
  c.number = trimmedVar(rt, "CEXP_NR");
  c.lock = xb::upper(trimmedVar(rt, "CEXP_BLOC")) == "D";
  return true;
}

// The month of the state record's date; 0 when it cannot be read.
int64_t stateMonth(Runtime& rt) {
  frame::OpenTables tables(rt);
  if (!tables.tryUse("stat", "RS")) return 0;
  dbf::Table* t = frame::tableOf(rt, "stat");
  if (!t) return 0;
  t->goTop();
  const int f = t->fieldIndex("DATA");
  // A missing DATA field or a table without records gives an empty value, which becomes 0 below.
  const Value v = f >= 0 && !t->eof() ? xdb::fieldValue(*t, size_t(f)) : Value();
  return v.isDate() ? v.asDate() : 0;
}

}  // namespace

bool cexpDolma(Runtime& rt) {
  PostingCriteria c;
  Value month = rt.getVarOr("DATADOLMA");
  // Without a usable DATADOLMA the dialog starts from January 2000. A date of 15 February 2024
  // proposes 1 to 29 February.
  const int64_t day = month.isDate() && month.asDate() ? month.asDate() : xb::julianFromYmd(2000, 1, 1);
  int y, m, d;
  xb::ymdFromJulian(day, y, m, d);
  c.start = xb::julianFromYmd(y, m, 1);
  c.end = xb::julianFromYmd(y, m, xb::daysInMonth(y, m));
  // Locked by default while the period is the database's own month and open.
  const int64_t dbMonth = stateMonth(rt);
  // Year and month stay 0 when there is no state date; they then match no real month and the lock
  // is not proposed.
  int sy = 0, sm = 0, sd;
  if (dbMonth) xb::ymdFromJulian(dbMonth, sy, sm, sd);
  const Value archived = shell::lPerArhiva(rt, c.end);
  // Only a logical false means the month is open; an answer of another type leaves the lock at
  // "N".
  c.lock = sy == y && sm == m && archived.isLogical() && !archived.asBool();
  frame::Window dialog;
  if (!askCriteria(rt, c, dialog)) return false;
  // The dialog is closed on every way out.
  struct Close {
    Runtime& rt;
    frame::Window w;
    ~Close() {
      // Forgets the window before it is ended, so a later monitor call writes to the bottom row
      // and not into a closed dialog.
      state(rt).dialog = frame::Window();
      frame::endWindow(rt, w);
    }
  } close{rt, dialog};
  state(rt).dialog = dialog;
  if (!shell::accessTest(rt, str("O"), Value())) return false;
  // Called by name outside its screen, the run opens the entries itself.
  frame::OpenTables own(rt);
  if (!frame::tableOf(rt, "cexp") && !own.use("cexp", "E")) return false;
  frame::ui(rt).showBottom("Asteptati !  ESC - abandon");
  PostingOutcome o = runPosting(rt, c);
  frame::ui(rt).restoreBottom();
  // The log is shown when it holds more than its header.
  std::string log;
  {
    // Read in binary so that its length counts the same bytes as headerSize, line ends included.
    std::ifstream f(o.logFile, std::ios::binary);
    log.assign(std::istreambuf_iterator<char>(f), {});
  }
  if (log.size() > state(rt).headerSize) {
    // Errors go to the installation's viewer "RUND"; without one the log is shown here.
    if (log.find("***") != std::string::npos && output::rundActive(rt))
      output::runRund(rt, o.logFile);
    else
      output::viewFile(rt, o.logFile, str("Contare automata"), 254, 999, "");
  }
  // Keys pressed during the run would otherwise act on the screen that comes next.
  frame::console(rt).clear_typeahead();
  return o.done;
}

namespace {

// Shows progress according to the mode: "-" brings a document as an array of journal, two parts
// joined by a slash, and date; "<" also draws the rule above the row; "T" announces the totals.
// Other modes just blank the row.
void monitor(Runtime& rt, const std::string& mode, const Value& data) {
  RunState& st = state(rt);
  std::string part[3];
  if (mode == "-" && data.isArray()) {
    const auto& it = frame::itemsOf(data);
    auto s = [&](size_t i) { return i < it.size() && it[i].isString() ? it[i].asString() : std::string(); };
    part[0] = s(0);
    part[1] = s(1) + "/" + s(2);
    part[2] = it.size() > 3 && it[3].isDate() ? xb::dtoc(it[3].asDate(), rt.settings) : "";
  }
  const frame::Window& w = st.dialog;
  // No dialog is recorded, or it has not been drawn yet.
  if (!w.valid() || w.state() == frame::kWinNew) {
    // Called outside the dialog: the bottom row.
    if (mode == "-")
      frame::ui(rt).showBottom("Jurnal:" + part[0] + "  Doc:" + part[1] + "  Data:" + part[2]);
    else if (mode == ">")
      frame::ui(rt).restoreBottom();
    return;
  }
  frame::Activation active(rt, w);
  const int top = w.originRow(), left = w.originCol();
  const int width = std::max(0, w.right() - left);
  // Cuts the text at the window's right edge; the column test comes first so that the remaining
  // width can't go below zero.
  auto say = [&](int row, int col, const std::string& text) {
    if (col < width)
      frame::sayAt(rt, top + row, left + col, text.substr(0, size_t(width - col)), frame::paletteItem::Normal);
  };
  if (mode != "-") {
    if (mode == "<") say(8, 1, std::string(51, char(0xC4)));
    say(9, 0, std::string(size_t(width), ' '));
    if (mode == "T") say(9, 1, "Totalizare");
    st.labelled = false;
    return;
  }
  if (!st.labelled) {
    say(9, 0, std::string(size_t(width), ' '));
    say(9, 1, "Jurnal:");
    say(9, 14, "Doc:");
    say(9, 39, "Data:");
    // The row has just been blanked, so the remembered parts are emptied too; otherwise an
    // unchanged journal would be taken as still visible and not be written.
    for (auto& x : st.shown) x.clear();
    st.labelled = true;
  }
  // Only what changed is written again.
  const int at[3] = {8, 18, 44}, room[3] = {5, 20, 10};
  for (int i = 0; i < 3; ++i)
    if (part[i] != st.shown[i]) {
      st.shown[i] = part[i];
      // Padded to its room so that "MV/12" wipes out the tail of an earlier "MV/1234".
      say(9, at[i], frame::padded(part[i], size_t(room[i])));
    }
}

}  // namespace

void cexpMonitor(Runtime& rt, const std::string& mode, const Value& data) { monitor(rt, mode, data); }

// Makes the run callable by name. It has to be done before a document routine or script uses these
// names.
void registerPostingRun(Runtime& rt) {
  auto reg = [&](const char* name, xb::NativeFn fn) { rt.registerFunction(name, std::move(fn)); };
  reg("CEXP_DOLMA", [](Runtime& rt, xb::Args&) { return Value::logical(cexpDolma(rt)); });
  reg("RUN_ACEXP", [](Runtime& rt, xb::Args& a) {
    runHook(rt, a.str(0));
    return Value();
  });
  // The three filters differ only in the alias, which each function keeps as its own copy; the
  // mode comes from the caller's first argument.
  for (auto [name, alias] : {std::pair{"TRAN_FILTER", "tran"}, {"FAC_FILTER", "fac"}, {"INC_FILTER", "inc"}})
    reg(name,
        [alias = alias](Runtime& rt, xb::Args& a) { return Value::logical(documentFilter(rt, alias, a.str(0))); });
  reg("CEXP_MONITOR", [](Runtime& rt, xb::Args& a) {
    cexpMonitor(rt, a.str(0), a[1]);
    return Value();
  });
}

}  // namespace typescreens
