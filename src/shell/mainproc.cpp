/*
 * Runs the program from start to exit. runMain creates the private variables, opens the frame,
 * reads company and month, checks the events list and access, and offers to undo an interrupted
 * update; after that it runs either the batch code or the menu, and closeDown ends the run.
 * MainState, one per runtime, carries the batch code and the troubleshooting mark between these
 * steps and the script functions registered at the end. User files are known by their place in the
 * variable X_FISIERE, which the menu builder and the pruning rely on.
 */
#include "shell/mainproc.h"

#include <cstdio>
#include <cstdlib>
#include <set>

#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/lifecycle.h"
#include "frame/messages.h"
#include "frame/repaint.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "scripts/gcmd.h"
#include "shell/access.h"
#include "shell/company.h"
#include "shell/docs/docs.h"
#include "shell/pacexp.h"
#include "shell/mapw.h"
#include "shell/period.h"
#include "shell/shell.h"
#include "xbase/compiler.h"
#include "xbase/dates.h"
#include "xbase/display.h"
#include "xbase/make_value.h"
#include "xbase/memoline.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"
#include "shell/upcalls.h"
#include "shell/menuloop.h"
#include "services/dates.h"
#include "services/text.h"
#include "frame/journal.h"
#include "frame/records.h"
#include "frame/keys.h"
#include "frame/menus.h"
#include "frame/oplog.h"
#include "frame/options.h"
#include "console/getfield.h"

namespace shell {

namespace {

const char* const kProduct = "zDOLMA";
const char* const kMaker = "Gestiune comerciala";
const char* const kYears = "2026";

// createMemvars declares a private variable "FIL_" plus the name for every entry, starting as NIL:
// "stat" gives FIL_stat.
const char* const kTableSlots[] = {
    "stat", "nomm", "grm",  "um",   "vama", "icm",  "acc",  "csch", "cmps", "cmpf", "tfl",   "cf",   "funi", "tran",
    "lotm", "lotf", "furn", "furf", "fac",  "facr", "clie", "facf", "ppr",  "inc",  "bank",  "cont", "cc",   "c",
    "cnts", "cexp", "firm", "gest", "sect", "per",  "loc",  "jud",  "tari", "dict", "tjur",  "tdoc", "frm",  "bdpr",
    "gcmd", "n_",   "p1",   "p2",   "l_",   "tsta", "to",   "to1",  "to2",  "to3",  "to4",   "to5",  "to6",  "to7",
    "to8",  "to9",  "tot",  "ac",   "ext1", "ext2", "ext3", "ext4", "ext5", "ext6", "ext7",  "ext8", "ext9", "imex",
    "efct", "efcp", "efcr", "efp",  "etci", "etce", "etp",  "anaf", "n4",   "n4x",  "e3p",   "e7d",  "e7p",  "e5p",
    "c3",   "c3x",  "f3",   "f3x",  "c5",   "c5x",  "f5",   "f5x",  "f6",   "f6x",  "f7",    "f7x",  "n5",   "n5x",
    "n6",   "n6x",  "n9",   "n9x",  "x1",   "x1x",  "x2",   "x2x",  "x3",   "x3x",  "j_",    "j_a",  "j_x",  "u1",
    "u2",   "u3",   "u4",   "u5",   "q1",   "u1x",  "u2x",  "u3x",  "u4x",  "u5x",  "xstat", "xapl", "xcom", "aart",
    "acm",  "ainr", "cart", "cbal", "cinr", "cm",   "cnr1", "crt1", "tbal", "tfis", "log"};

// After the twenty of the engine, the VAT periods L_: their own screen, read by the current month.
const char* const kUserFileSlots[] = {"Q1", "C3", "F3", "C5", "F5", "F6", "F7", "N4", "N5", "N6", "N9",
                                      "X1", "X2", "X3", "J_", "U1", "U2", "U3", "U4", "U5", "L_"};

struct MainState {
  int infoPalette = -1;  // the palette of the status line, taken at its first paint
  frame::Window background;
  // Empty in an interactive run. Stored in upper case; a script can replace it through M_IMPEXPC
  // while batchRun is looping.
  std::string batchCode;
  std::string mark;  // "$" in troubleshooting mode
  bool startedInMode = false;  // the start's second argument was "$"
  bool menuShown = false;
  bool codeSet = false;  // M_IMPEXPC was given a code (or an empty one)
  std::set<std::string> running;  // see RunsOnce
};

MainState& mstate(Runtime& rt) { return rt.state<MainState>(); }

// The accounting product's tables mapped at start, some under names of ours.
Value accountingTables() {
  Value list = Value::newArray();
  // An entry is either a pair of the table and its name here, as stat under xstat because our own
  // tables already have a stat, or a bare name kept unchanged.
  for (auto [alias, as] : {std::pair{"stat", "xstat"}, {"apl", "xapl"}, {"comp", "xcom"}})
    list.arrayPtr()->items.push_back(frame::arrayOf({Value::string(alias), Value::string(as)}));
  for (const char* a : {"aart", "acm", "ainr", "cart", "cbal", "cinr", "cm", "cnr1", "cont", "crt1", "tbal", "tfis"})
    list.arrayPtr()->items.push_back(Value::string(a));
  return list;
}

std::string timeText(Runtime& rt) { return xb::timeOfDay(rt.clock().seconds()); }

void say(Runtime& rt, const std::string& line) { frame::consoleLine(rt, line); }

void createMemvars(Runtime& rt) {
  auto priv = [&](const char* n, Value v) { rt.declarePrivate(n, std::move(v)); };
  // Built as script text and evaluated, so none of the four texts may contain an apostrophe.
  priv("Z_APPLIDNT",
       rt.evalText(std::string("{'") + kMaker + "', '" + kProduct + "', '" + kProgramVersion + "', '" + kYears + "'}"));
  priv("Z_APPLCODE", Value::string("M"));
  priv("X_OPER", Value::string("<"));
  for (const char* v : {"DATADOLMA", "DATAARHIVA", "DATAAPPL", "DATA_INC", "DATA_SF", "DATACURENTA"})
    priv(v, Value::date(0));
  priv("PGETWEB", Value::newArray(2));
  priv("SGR_DANU", Value::logical(true));
  for (const char* a : kTableSlots) priv((std::string("FIL_") + a).c_str(), Value());
  for (const char* v : {"ZCIF_COD", "ZCIF_CIF", "ZCIF_DATA", "VERMFP_STARE", "VERMFP_SETARI", "T_PART394"})
    priv(v, Value());
  priv("NUMEPERIOADA", Value::string(""));
  priv("NRFER", Value::string("  "));
  Value slots = Value::newArray();
  // The position of a code in this list is its number: addUserFile and PULLDWNFISGEN pass index +
  // 1 to the pull-down routine, so "Q1" is 1 and "L_" is 21. Inserting a code in the middle
  // renumbers the ones after it.
  for (const char* code : kUserFileSlots) {
    Value s = Value::newArray(std::string(code) == "Q1" ? 6 : 5);
    auto& it = s.arrayPtr()->items;
    it[0] = Value::string(code);
    it[1] = Value::string("");
    it[2] = Value::string("");
    it[4] = Value::integer(0);
    slots.arrayPtr()->items.push_back(s);
  }
  priv("X_FISIERE", slots);
  priv("X_INDEX", Value::integer(0));
  priv("X_FIL", Value::integer(0));
  for (int i = 1; i <= 9; ++i) priv(("X_" + std::to_string(i)).c_str(), Value());
  priv("Z_CAMPSUPL", Value::logical(true));
  rt.settings.insert = false;
  rt.settings.confirm = true;
  rt.settings.exclusive = false;
}

}  // namespace

// Evaluates a section of the open general command statement by statement. A line ending in ';'
// continues on the next, a blank line ends what was collected, and lines starting with // are
// skipped without ending it: "x := 1 + ;", "// note", "2" becomes one statement, x := 1 + 2.
void runDeclarations(Runtime& rt, const std::string& section) {
  std::string text = scripts::gcmdGetSection(rt, section);
  std::string stmt;
  auto flush = [&] {
    std::string s(xb::alltrim(stmt));
    stmt.clear();
    // The type "UE" marks a syntax error: such a statement is passed over silently and the rest of
    // the section still runs.
    if (s.empty() || xb::typeOfText(rt, s) == "UE") return;
    rt.evalText(s);
  };
  for (size_t pos = 0; pos < text.size();) {
    std::string line;
    pos = xb::memoLineAt(text, pos, 254, 4, true, &line);
    std::string t(xb::alltrim(line));
    if (t.empty()) {
      flush();
      continue;
    }
    if (t.rfind("//", 0) == 0) continue;
    if (t.back() == ';') {
      stmt += t.substr(0, t.size() - 1);
      continue;
    }
    stmt += t;
    flush();
  }
  flush();
}

namespace {

void runStartCommand(Runtime& rt, const std::string& code) {
  if (!scripts::gcmdBegin(rt, code)) return;
  scripts::GcmdScope open(rt);
  // Declarations come first, so that what they set up is in place when the initialisation section
  // runs.
  runDeclarations(rt, "DECLARATII");
  scripts::gcmdRun(rt, "INITIALIZARI");
}

void installGlobalKeys(Runtime& rt) {
  // The codes are the INKEY values of the function keys: -3 is F4, -13 Shift F4, -23 Ctrl F4.
  struct K {
    int code;
    const char* help;
    const char* routine;
    const char* args;
  } keys[] = {
      {-3, "F4         - Insumare coloana selectata", "Z_SUMCOL", ""},
      {-13, "Shift F4   - Afisare continut coloana", "Z_CONTCOL", ""},
      {-23, "Ctrl  F4   - Vizualizare campuri", "X_VIEWCOL", ""},
      {-4, "F5         - Cursuri de schimb", "OP_CSCH", "'H', 'r'"},
      {-24, "Ctrl  F5   - Editare Comenzi/Utilitare", "X_DEZVOPT", ""},
      {-5, "F6         - Modificare temporara luna curenta", "OP_STAT", ".T."},
      {-6, "F7         - Informatii", "X_GETINFO", ""},
      {-7, "F8         - Imprimare", "Z_PRINT", ""},
      {-8, "F9         - Calculator", "Z_CALCULATOR", ""},
      {-18, "Shift F9   - Calendar  ", "Z_CALENDAR", ""},
      {-20, "Ctrl F1    - Notite", "XNOTITE", ""},
  };
  for (auto& k : keys) {
    std::string args = std::string(k.routine) == "X_DEZVOPT" ? "" : k.args;
    // The arguments travel as text inside double quotes, so strings within them must be
    // single-quoted. F6 becomes {|p, l, v| X_RUNOPT('OP_STAT', ".T.")}, and X_RUNOPT makes the
    // call when the key is pressed.
    Value block = xb::compileBlock(rt, std::string("{|p, l, v| X_RUNOPT('") + k.routine + "', \"" + args + "\")}");
    frame::setKey(frame::globalKeys(rt), frame::newKey(k.code, k.help, block));
  }
}

// Writes one half of an operation's pair in the events list: "<" with its text when open is true,
// ">" otherwise. False means the lock was not obtained and nothing was written.
bool logStep(Runtime& rt, const std::string& text, bool open) {
  if (open) {
    if (!frame::logLock(rt)) return false;
    frame::zLog(rt, "<", Value(), text.empty() ? Value() : Value::string(text));
    frame::logUnlock(rt);
    return true;
  }
  if (!frame::logLock(rt, "R")) return false;
  frame::zLog(rt, ">");
  frame::logUnlock(rt);
  return true;
}

// The question over an interrupted update takes the whole screen between the
// bar's row and the bottom line, in the warning palette.
int wholeScreenQuestion(Runtime& rt, const std::string& title, const std::vector<std::string>& lines,
                        const std::vector<std::string>& buttons) {
  if (!frame::consoleInstalled(rt)) return frame::ui(rt).choose(title, lines, buttons, 1);
  con::Console& c = frame::console(rt);
  frame::Window w = frame::newOptions(rt, Value::string("o"), Value::integer(1), Value::integer(0), Value::string(title),
                                      Value::string("WARNING"),
                                      frame::arrayOf({frame::stringList(lines), frame::stringList(buttons)}),
                                      frame::arrayOf({Value::integer(1)}));
  // The two edges are overwritten after the window is built and before it is shown; that stretches
  // it to the last column and to the row above the bottom line.
  w.set(frame::winItem::Bottom, Value::integer(c.maxrow() - 1));
  w.set(frame::winItem::Right, Value::integer(c.maxcol()));
  Value r = frame::popupWindow(rt, w);
  // 0 stands for a window left without an answer; an accepted one gives a button number kept
  // between 1 and the button count.
  return r.isLogical() && r.asBool() ? std::clamp(w.current(), 1, (int)buttons.size()) : 0;
}

// Crash recovery: an unfinished transaction (JURDOLMA, or the user files'
// "JUR_" + application code) is rolled back only on " DA ". A batch run with
// nobody to answer must not work over the half-written update: false, and
// the run ends; the next interactive start asks.
// The exit level of a batch run refused so: an operator's scheduler tells it from a package
// that failed (1) and from a reported error (3).
constexpr int kExitUnfinishedTransaction = 4;

// True lets the start go on: nothing was unfinished, the rollback succeeded, or the user declined
// it. False comes back from a batch run without an interactive user.
bool offerRollback(Runtime& rt, const std::string& journal) {
  Value info = Value::newArray();
  Value r = frame::existTransaction(rt, journal, &info);
  if (!(r.isLogical() && r.asBool())) return true;
  auto item = [&](size_t i) {
    return info.isArray() && info.arrayPtr()->items.size() > i ? xb::displayText(info.arrayPtr()->items[i], rt.settings)
                                                               : std::string();
  };
  if (!mstate(rt).batchCode.empty() && !frame::ui(rt).interactive()) {
    say(rt, "*** Tranzactie " + journal + " neterminata (statia " + xb::trimmed(item(0)) + ", " +
                item(2) + " " + item(3) + "): refaceti-o la o lansare interactiva. Nu s-a executat nimic.");
    say(rt, "*** Pana la refacere fiecare lansare fara meniu se opreste la fel (cod de iesire " +
                std::to_string(kExitUnfinishedTransaction) + ").");
    return false;
  }
  std::vector<std::string> lines = {
      "",
      "               Incident in ultima operatie de actualizare !",
      std::string(18, ' ') + "la statia:" + xb::trimmed(item(0)) + " data:" + item(2) + " ora:" + item(3),
      "",
      "          Datele documentului aflat in lucru pot fi refacute",
      "          din jurnalul tranzactiei intrerupte.",
      "",
      "                                 Refaceti ?"};
  for (;;) {
    // Any answer but the first button, leaving the window included, keeps the data as it is and
    // goes on.
    if (wholeScreenQuestion(rt, "Atentie !", lines, {" DA ", " NU "}) != 1) return true;
    rt.setVar("X_OPER", Value::string("O"));
    bool done = false;
    auto& w = xdb::workAreas(rt);
    w.selectArea(w.freeArea(frame::kFirstFreeArea));
    if (frame::logLock(rt)) {
      frame::zLog(rt, "<", Value(), Value::string("Refacere BD dupa incident la operatia de actualiz."));
      frame::logUnlock(rt);
      Value rb = frame::rollbackTransaction(rt, journal);
      // Failure of the lock or of the rollback leaves done false, so the loop asks again with the
      // shorter text set below.
      if (rb.isLogical() && rb.asBool()) {
        logStep(rt, "", false);
        done = true;
        // The company records read at start may be those the rollback undid.
        xCiteste(rt, nullptr, nullptr, false);
        showInfoLine(rt);
      }
    }
    rt.setVar("X_OPER", Value::string("<"));
    if (done) return true;
    lines = {"", "Tranzactia " + journal + " nu au fost restaurata !", "Reluati ?"};
  }
}

void stationCheck(Runtime& rt) {
  const std::string warning = stationWarning(rt);
  if (warning.empty()) return;
  frame::ui(rt).choose("Atentie !",
                       {"", warning, "Pentru fiecare statie de lucru incarcati variabila de context",
                        "STATION cu codul statiei. ", "", "Consultati instructiunile de configurare a sistemului de operare",
                        "din documentatia programelor (lansatorul zKIRO)."},
                       {" Continuare "}, 1);
}

// Pruned slots have a blank code and so do not match; before pruneUserFiles has run, every code in
// the list counts as present.
bool userFilePresent(Runtime& rt, const std::string& code) {
  Value slots = rt.getVarOr("X_FISIERE");
  if (!slots.isArray()) return false;
  for (auto& s : slots.arrayPtr()->items) {
    auto& it = s.arrayPtr()->items;
    if (!it.empty() && it[0].isString() && xb::upperEquals(xb::alltrim(it[0].asString()), code)) return true;
  }
  return false;
}

// 0xC4 is the horizontal line of the OEM code pages; a negative length gives an empty text.
std::string lineText(int n) { return std::string(size_t(std::max(0, n)), char(0xC4)); }

// The longest title among the named user files, but at least minimum: with 20 and titles of 14 and
// 26 characters the result is 26. Separators drawn to this width then span those titles.
int calcWidth(Runtime& rt, std::initializer_list<const char*> codes, int minimum) {
  int w = minimum;
  Value slots = rt.getVarOr("X_FISIERE");
  for (const char* c : codes)
    if (slots.isArray())
      for (auto& s : slots.arrayPtr()->items) {
        auto& it = s.arrayPtr()->items;
        if (it[0].isString() && xb::upperEquals(xb::alltrim(it[0].asString()), c) && it[1].isString())
          w = std::max(w, int(it[1].asString().size()));
      }
  return w;
}

// Appends the user file's menu item, or nothing when its slot was blanked. The argument is the
// slot's 1-based position in two columns: F3, third in the list, gets " 3" and X2 gets "13".
void addUserFile(Runtime& rt, std::vector<MenuItem>& items, const char* code) {
  Value slots = rt.getVarOr("X_FISIERE");
  if (!slots.isArray()) return;
  auto& all = slots.arrayPtr()->items;
  for (size_t i = 0; i < all.size(); ++i) {
    auto& it = all[i].arrayPtr()->items;
    if (it[0].isString() && xb::upperEquals(xb::alltrim(it[0].asString()), code)) {
      char n[24];
      snprintf(n, sizeof n, "%2zu", i + 1);
      items.push_back({it[1].isString() ? it[1].asString() : code, "PULLDWNOP", n});
    }
  }
}

void separator(std::vector<MenuItem>& items, int width) { items.push_back({lineText(width), "", ""}); }

bool chooseExit(Runtime& rt) { return frame::ui(rt).choose("", {" Sfirsit program ? "}, {" Da ", " Nu "}, 1) == 1; }

// False when the code names nothing that can run, or a package of the run
// was abandoned: the run ends with level 1.
bool batchRun(Runtime& rt) {
  // A code can be an import or export package, the IMPEXP driver, or the name of a general
  // command. The last kind is run once and ends here; the other two go through the logged loop
  // below.
  MainState& ms = mstate(rt);
  std::string code = ms.batchCode;
  std::string logText;
  if (batchRoutine(code, &logText).empty() && code.rfind("IMPEXP", 0) != 0) {
    // Asked first, so that an unknown code waits for nobody at a screen.
    if (!scripts::gcmdBegin(rt, code)) {
      say(rt, "*** Codul de lansare " + code +
                  " nu este un cod de import/export si nici o comanda generala deschisa: nu s-a executat nimic.");
      return false;
    }
    // The begin above only tested that the command opens; it is closed again before gcmdExec does
    // the real run.
    scripts::gcmdEnd(rt);
    scripts::gcmdExec(rt, code);
    return true;
  }
  bool impexp = scripts::gcmdListed(rt, "IMPEXP");
  bool failed = false;
  if (impexp) scripts::gcmdExec(rt, "IMPEXP");
  while (!ms.batchCode.empty()) {
    // Read again in every pass, because the driver may have put another code in place.
    code = ms.batchCode;
    std::string routine = batchRoutine(code, &logText);
    rt.setVar("X_OPER", Value::string("O"));
    if (!frame::logLock(rt)) break;
    frame::zLog(rt, "<", Value(), Value::string(logText));
    frame::logUnlock(rt);
    // Cleared before each package so that lastPackageFailed speaks of this one; failed then keeps
    // a failure through later successes.
    clearPackageFailure(rt);
    if (!routine.empty()) runMenuRoutine(rt, routine, "'" + code + "'");
    failed = failed || lastPackageFailed(rt);
    logStep(rt, "", false);
    resetBetweenOperations(rt);
    // Without an IMPEXP command nothing names a next code, so one pass is the whole run.
    if (!impexp) break;
    // The driver names the next code, the same one again included; a run of
    // it that names none ends the loop instead of repeating the code for ever.
    ms.codeSet = false;
    scripts::gcmdExec(rt, "IMPEXP");
    // A driver that passes "" also sets codeSet; then the empty batchCode ends the loop at its
    // condition.
    if (!ms.codeSet) break;
  }
  return !failed;
}

// Ends the process through zEnd and does not return, so callers need no return after it. complete
// is true after a normal run: then the general commands under "9_" run and the closing event is
// written. Starts that fail early pass false and skip both.
[[noreturn]] void closeDown(Runtime& rt, bool complete, int level = 0) {
  if (complete) {
    for (auto& e : scripts::gcmdList(rt, "9_")) scripts::gcmdExec(rt, e.code);
    if (frame::logLock(rt)) {
      rt.setVar("X_OPER", Value::string(">"));
      frame::zLog(rt, "<");
      frame::logClose(rt);
    }
  }
  xdb::workAreas(rt).closeAll();
  frame::zEnd(rt, level);
}

}  // namespace

void resetBetweenOperations(Runtime& rt) {
  auto& w = xdb::workAreas(rt);
  // Locks are released before the areas close, then area 1 is selected and the screen format
  // dropped, so that the next operation starts from the same state whatever the last one left
  // open.
  for (auto& [n, a] : w.areas()) a->table->unlockAll();
  w.closeAll();
  w.selectArea(1);
  con::readState(rt).format = Value();
}

void setMenuShown(Runtime& rt, bool shown) { mstate(rt).menuShown = shown; }

std::string batchCode(Runtime& rt) { return mstate(rt).batchCode; }
bool troubleshooting(Runtime& rt) { return mstate(rt).mark == "$"; }

// Returns the complaint about the station code, or "" when there is none. In exclusive mode a
// missing identifier passes, but one that differs from STATION is reported in either mode:
// STATION=ABC12 with identifier "12" is a mismatch.
std::string stationWarning(Runtime& rt) {
  std::string id = frame::statId();
  const char* env = std::getenv("STATION");
  const std::string station = env ? xb::trimmed(env) : "";
  if (!rt.settings.exclusive && id.empty()) return "Identificatorul statiei de lucru nu este definit !";
  // The identifier is the variable's last two characters: a longer code is not one.
  if (!id.empty() && xb::trimmed(id) != station)
    return "Identificatorul statiei de lucru nu este definit corespunzator !";
  return "";
}

RunsOnce::RunsOnce(Runtime& rt, std::string name, bool beep) : rt_(rt), name_(std::move(name)) {
  // insert reports false when the name is already in the set. A refused guard must not erase it on
  // destruction, or the outer one would lose its mark while still running; entered_ records which
  // of the two this is.
  entered_ = mstate(rt_).running.insert(name_).second;
  if (!entered_ && beep) frame::beepKey(rt_);
}

RunsOnce::~RunsOnce() {
  if (entered_) mstate(rt_).running.erase(name_);
}

// Blanks the slots of user files that are not installed, has the names of the rest loaded and
// settles which definition tables may be written. False comes back only when SAL_GETNAMEXFIS
// answers .F., and runMain then ends the run.
bool pruneUserFiles(Runtime& rt) {
  Value slots = rt.getVarOr("X_FISIERE");
  if (!slots.isArray()) return true;
  // User files depend on these five tables; with one missing, every slot is blanked.
  bool definitions = true;
  for (const char* t : {"tfl", "cmps", "cmpf", "cf", "funi"})
    if (frame::slotOf(rt, t) <= 0) definitions = false;
  Value probed = Value::newArray();
  for (auto& s : slots.arrayPtr()->items) {
    auto& it = s.arrayPtr()->items;
    std::string code = xb::trimmed(it[0]);
    if (code.empty()) continue;
    if (!definitions || frame::slotOf(rt, xb::lower(code)) <= 0) {
      // Blanked in place instead of erased, since the numbers of the later slots are their
      // positions.
      it[0] = Value::string("  ");
      if (code == "X3") rt.setVar("FIL_X3", Value());
    } else {
      probed.arrayPtr()->items.push_back(Value::integer(frame::slotOf(rt, xb::lower(code))));
    }
  }
  if (!definitions) return true;
  Value loaded = rt.callUpward(up::SAL_GETNAMEXFIS, {rt.evalText("{|| .T.}")});
  if (loaded.isLogical() && !loaded.asBool()) return false;
  if (frame::globalAccessMode(rt) == "R") return true;
  for (const char* t : {"apl", "tfl", "cmps", "cmpf", "cf", "funi"})
    if (int n = frame::slotOf(rt, t); n > 0) probed.arrayPtr()->items.push_back(Value::integer(n));
  // Probed shared, as the events list is: another station's use is no refusal.
  const bool excl = rt.settings.exclusive;
  rt.settings.exclusive = false;
  frame::getAccessMode(rt, probed);
  rt.settings.exclusive = excl;
  auto mode = [&](const char* t) { return frame::slot(rt, frame::slotOf(rt, t)).accessMode; };
  auto readOnly = [&](std::initializer_list<const char*> tables) {
    for (const char* t : tables) frame::setAccessMode(rt, frame::slotOf(rt, t), "R");
  };
  // User-file definitions are changed only in troubleshooting mode.
  if (mode("cmpf") == "R" || mode("cmps") == "R" || mode("tfl") == "R" || !troubleshooting(rt))
    readOnly({"cmpf", "cmps", "tfl"});
  // The two tables go together: when either is read-only, both are made so.
  if (mode("funi") == "R" || mode("cf") == "R") readOnly({"funi", "cf"});
  return true;
}

void reportError(Runtime& rt, const std::string& text) {
  if (!batchCode(rt).empty())
    frame::consoleLine(rt, "*** " + text);
  else
    frame::showError(rt, text);
}

// Maps a batch code to its routine by the first five characters: "ITRAN05" gives TRAN_IMPORT and
// the log text "Import: ITRAN05". Codes starting with IMPEXP give "" but fill logText; an unknown
// code gives "" and leaves logText alone, so a caller that must tell them apart tests the IMPEXP
// prefix as well.
std::string batchRoutine(const std::string& code, std::string* logText) {
  struct P {
    const char* prefix;
    bool import;
    const char* routine;
  } table[] = {{"INOMM", true, "NOMM_IMPORT"},  {"ENOMM", false, "NOMM_EXPORT"}, {"ITRAN", true, "TRAN_IMPORT"},
               {"ETRAN", false, "TRAN_EXPORT"}, {"IFAC_", true, "FAC_IMPORT"},   {"EFAC_", false, "FAC_EXPORT"},
               {"IINC_", true, "INC_IMPORT"},   {"EINC_", false, "INC_EXPORT"},  {"EFURF", false, "FURF_EXPORT"},
               {"EFACF", false, "FACF_EXPORT"}, {"ELOTF", false, "LOTF_EXPORT"}};
  if (code.rfind("IMPEXP", 0) == 0) {
    if (logText) *logText = code;
    return "";
  }
  for (auto& p : table)
    if (code.compare(0, 5, p.prefix) == 0) {
      if (logText) *logText = std::string(p.import ? "Import: " : "Export: ") + code;
      return p.routine;
    }
  return "";
}

// False only when the routine itself answers .F.; an empty name, a routine that is not registered
// and other results give true.
bool runMenuRoutine(Runtime& rt, const std::string& routine, const std::string& args) {
  if (routine.empty()) return true;
  if (!rt.findFunction(routine)) {
    // A batch run has nobody to read a window: the line goes to the console.
    if (!mstate(rt).batchCode.empty()) {
      frame::consoleLine(rt, "*** Operatia " + routine + " nu este inca disponibila in program.");
      return true;
    }
    frame::ui(rt).showMessage(
        "Informatie", {"", " Aceasta operatie nu este inca disponibila in program. ", " (" + routine + ") ", ""});
    return true;
  }
  // The call is composed as text: OP_STAT with ".T." is evaluated as OP_STAT(.T.), so args must be
  // valid script source.
  Value r = rt.evalText(routine + "(" + args + ")");
  return !(r.isLogical() && !r.asBool());
}

// Builds the menu bar from the current user-file slots, so pruning must come before it for
// uninstalled files to stay out.
std::vector<MenuCommand> mainMenu(Runtime& rt) {
  std::vector<MenuCommand> m;
  auto present = [&](const char* c) { return userFilePresent(rt, c); };
  {
    MenuCommand c{"Cataloage", {}, "", ""};
    c.items = {{"Nomenclator articole", "OP_NOMM", ""}, {"Grupe de articole   ", "OP_GRM", ""},
               {"Unitati de masura   ", "OP_UM", ""},   {"Taxe vamale         ", "OP_VAMA", ""},
               {"Cote TVA            ", "OP_ICM", ""},  {"Accize              ", "OP_ACC", ""},
               {"Cursuri de schimb   ", "OP_CSCH", ""}, {"Constante si functii", "OP_CF", ""}};
    addUserFile(rt, c.items, "X2");
    if (present("N5") || present("N9") || present("J_")) {
      // X2 counts in the width too, as it stands in the same drop-down above the line.
      separator(c.items, calcWidth(rt, {"N5", "N9", "J_", "X2"}, 20));
      for (const char* u : {"N9", "N5", "J_"}) addUserFile(rt, c.items, u);
    }
    m.push_back(c);
  }
  {
    int w = calcWidth(rt, {"F3"}, 18);
    MenuCommand c{"Intrari", {}, "", ""};
    c.items = {{"Receptii/Intrari  ", "OP_TRAN", ""}};
    addUserFile(rt, c.items, "F6");
    c.items.push_back({"Loturi de intrare ", "OP_LOTM", "NIL, \"I\""});
    addUserFile(rt, c.items, "F5");
    separator(c.items, w);
    c.items.push_back({"Fise furnizori    ", "OP_FURF", ""});
    separator(c.items, w);
    c.items.push_back({"Furnizori/articole", "OP_FURN", ""});
    addUserFile(rt, c.items, "F7");
    if (present("F3")) {
      separator(c.items, w);
      addUserFile(rt, c.items, "F3");
    }
    m.push_back(c);
  }
  {
    MenuCommand c{"Stocuri", {}, "", ""};
    // The key of lotf decides which routine the stock card item runs: one starting with CHEIE
    // selects OP_LOTF1. GET_LOTFV makes the same test for scripts.
    bool average =
        frame::slotOf(rt, "lotf") > 0 && frame::slot(rt, frame::slotOf(rt, "lotf")).key.rfind("CHEIE", 0) == 0;
    c.items = {{"Loturi de stoc ", "OP_LOTM", "NIL, \"S\""}};
    separator(c.items, 15);
    c.items.push_back({"Fise de magazie", average ? "OP_LOTF1" : "OP_LOTF0", ""});
    m.push_back(c);
  }
  {
    int w = calcWidth(rt, {"C3", "C5"}, 16);
    MenuCommand c{"Iesiri", {}, "", ""};
    c.items = {{"Facturi/Iesiri  ", "OP_FAC", ""}, {"Loturi de iesire", "OP_FACR", ""}};
    addUserFile(rt, c.items, "C5");
    separator(c.items, w);
    c.items.push_back({"Fise clienti    ", "OP_FACF", ""});
    separator(c.items, w);
    c.items.push_back({"Clienti/articole", "OP_CLIE", ""});
    if (present("C3")) {
      separator(c.items, w);
      addUserFile(rt, c.items, "C3");
    }
    m.push_back(c);
  }
  m.push_back({"Incasari/Plati", {}, "OP_INC", ""});
  {
    MenuCommand c{"Contab.", {}, "", ""};
    c.items = {{"Contare", "OP_CEXP", ""}, {"Functii de conturi", "OP_CNTS", ""}, {"Luna curenta         ", "OP_STAT", ".F."}};
    addUserFile(rt, c.items, "L_");
    m.push_back(c);
  }
  m.push_back({"Parti",
               {{"Firme     ", "OP_FIRM", ""},
                {"Persoane  ", "OP_PER", ""},
                {"Gestiuni  ", "OP_GEST", ""},
                {"Sectii    ", "OP_SECT", ""},
                {lineText(10), "", ""},
                {"Localitati", "OP_LOC", ""},
                {"Judete    ", "OP_JUD", ""},
                {"Tari      ", "OP_TARI", ""}},
               "",
               ""});
  {
    // With none of the four files, the second separator is dropped and Parametri follows Dictionar
    // directly.
    bool any = present("X1") || present("X3") || present("N4") || present("N6");
    int w = any ? calcWidth(rt, {"X1", "X3", "N4", "N6"}, 9) : 9;
    MenuCommand c{"Tipuri", {}, "", ""};
    c.items = {{"Jurnale  ", "OP_TJUR", ""}, {"Documente", "OP_TDOC", ""}};
    separator(c.items, w);
    c.items.push_back({"Dictionar", "OP_DICT", ""});
    if (any) {
      for (const char* u : {"X1", "X3", "N4", "N6"}) addUserFile(rt, c.items, u);
      separator(c.items, w);
    }
    c.items.push_back({"Parametri", "X_PARAMETRI", ""});
    m.push_back(c);
  }
  m.push_back({"Terminare", {}, "X_TERMINARE", ""});
  return m;
}

namespace {

// A rate is logged by its currency and day as read ("EUR20240515"), not by
// its index key, whose date is stored descending.
void cschLogKey(Runtime& rt) {
  const int n = frame::slotOf(rt, "csch");
  if (n <= 0) return;
  Value entry = frame::slotEntry(rt, n);
  entry.arrayPtr()->items[6] = frame::block(rt, "{|| MONEDA + Z_DTOC(DATAC, 'aaaallzz')}");
  frame::putSlotEntry(rt, n, entry);
}

}  // namespace

void runMain(Runtime& rt, const std::string& dataDir, const std::string& modeIn, bool askCompany) {
  // Holds the variables of createMemvars for the whole run, so it must be opened before them.
  Runtime::PrivateFrame privates(rt);
  // The bottom of the call stack an end or an error log reports.
  Runtime::CallGuard routine(rt, "MAIN");
  createMemvars(rt);
  MainState& ms = mstate(rt);
  say(rt, std::string(kProduct) + " " + kProgramVersion + " inceput : " + timeText(rt));
  frame::BeginOptions o;
  o.basePath = Value::string(dataDir);
  o.firstScreen = xb::compileBlock(rt, "{|| X_FIRSTSCREEN()}");
  frame::zBegin(rt, o);
  // The background screen behind every window of the run.
  {
    Value fill = Value::newArray(1);
    fill.arrayPtr()->items[0] = Value::string(std::string(1, char(176)));
    ms.background =
        frame::newScreen(rt, Value::string(""), Value::integer(1), Value::integer(frame::console(rt).maxrow() - 1),
                         Value(), Value::string("BACKGROUND"), fill);
    frame::createWindow(rt, ms.background);
  }
  rt.settings.setCentury(false);
  Value month, archive;
  if (!xCiteste(rt, &month, &archive)) closeDown(rt, false);
  rt.setVar("DATADOLMA", month);
  rt.setVar("DATAARHIVA", archive);
  int64_t m = month.isDate() ? month.asDate() : 0;
  rt.setVar("DATAAPPL", month);
  // Without a month the two dates stay empty. A month dated 15 February 2024 gives 1 February for
  // DATA_INC and 29 February for DATA_SF.
  if (m) {
    int y, mm, d;
    xb::ymdFromJulian(m, y, mm, d);
    rt.setVar("DATA_INC", Value::date(xb::julianFromYmd(y, mm, 1)));
    rt.setVar("DATA_SF", Value::date(xb::julianFromYmd(y, mm, xb::daysInMonth(y, mm))));
  }
  rt.setVar("DATACURENTA", Value::date(dataCurenta(rt)));
  std::string mode(xb::alltrim(modeIn));
  // "$" is the troubleshooting mark, any other text a batch code: "itran05" becomes ITRAN05, and
  // "" leaves both empty.
  if (!mode.empty() && mode != "$")
    ms.batchCode = xb::upper(mode);
  else
    ms.mark = mode;
  ms.startedInMode = mode == "$";
  installGlobalKeys(rt);
  int zlog = frame::slotOf(rt, "zlog");
  if (zlog <= 0) frame::zEnd(rt, 1, "Jurnal operatii nedefinit !");
  rt.declarePublic("XB_BON", Value());
  rt.setVar("SGR_DANU", Value::logical(true));
  {
    // Probed shared, so that another station using the list does not look like a refusal; the
    // setting is given back afterwards.
    bool excl = rt.settings.exclusive;
    rt.settings.exclusive = false;
    Value slots = Value::newArray();
    slots.arrayPtr()->items.push_back(Value::integer(zlog));
    frame::getAccessMode(rt, slots);
    rt.settings.exclusive = excl;
    // A list that cannot be written is accepted only when the whole run is read-only.
    if (frame::globalAccessMode(rt) != "R" && frame::slot(rt, zlog).accessMode == "R") {
      rt.setVar("FIL_ZLOG", Value());
      frame::showError(rt, "Fisierul Lista evenimente NU este accesibil in regim de scriere !");
      closeDown(rt, false);
    }
  }
  // The opening event of the run; closeDown writes the closing one when the run ends complete.
  if (!logStep(rt, "", true)) closeDown(rt, false);
  cschLogKey(rt);
  frame::mouseRestart(rt);
  rt.setVar("Z_CAMPSUPL", Value::logical(true));
  showInfoLine(rt);
  // The information line follows the terminal's width.
  frame::onRelayout(rt, [&rt] { showInfoLine(rt); });
  if (!accessTest(rt, Value(), Value())) closeDown(rt, false);
  // General commands listed under "1_" run once the user is admitted, ahead of the rollback
  // question; INIT runs later, when the month is set and the accounting tables are mapped.
  for (auto& e : scripts::gcmdList(rt, "1_")) runStartCommand(rt, e.code);
  stationCheck(rt);
  const Value appl = rt.getVarOr("Z_APPLCODE");
  // The || stops at the first refusal, so the user-files journal is looked at only after JURDOLMA
  // was settled.
  if (!offerRollback(rt, "JURDOLMA") ||
      !offerRollback(rt, "JUR_" + std::string(appl.isString() ? xb::alltrim(appl.asString()) : "")))
    closeDown(rt, false, kExitUnfinishedTransaction);
  // A date of 0 means the month was never set: opStat gets the chance to set it, and the run ends
  // if it is still 0 afterwards.
  if (!rt.getVar("DATADOLMA").isDate() || rt.getVar("DATADOLMA").asDate() == 0) {
    opStat(rt, false);
    if (rt.getVar("DATADOLMA").asDate() == 0) {
      frame::showError(rt, "Relansati programul si initializati baza de date !");
      closeDown(rt, false);
    }
  }
  if (frame::slotOf(rt, "c") > 0) {
    if (!xMapw(rt, "C", "zPLOK", accountingTables(), Value::logical(true), true))
      frame::zEnd(rt, 1, "Conexiune nereusita la BD zPLOK !");
  }
  runStartCommand(rt, "INIT");
  // closeDown does not return, so everything after this block belongs to the interactive run.
  if (!ms.batchCode.empty()) {
    bool ran = batchRun(rt);
    closeDown(rt, true, ran ? 0 : 1);
  }
  // Interactive: the dictionary must open.
  {
    frame::OpenTables tables(rt);
    if (!tables.tryUse("dict", "RS")) closeDown(rt, false);
    rt.callUpward(up::INC_LOBSFAC);
  }
  if (ms.mark == "$") rt.settings.exclusive = true;
  Value work = rt.getVar("DATADOLMA");
  rt.setVar("NUMEPERIOADA", Value::string(services::formatDate(work.isDate() ? work.asDate() : 0, "l..l aaaa")));
  // Comes after the mark is known, because the definition tables stay read-only outside
  // troubleshooting mode, and before the menu, which leaves out the files whose slots were
  // blanked.
  if (!pruneUserFiles(rt)) closeDown(rt, false);
  // Left with Esc, the form comes back at the next start until the company is named.
  if (askCompany && socData(rt).isString() && xb::trimmed(socData(rt).asString()) == kNewCompanyName && companyForm(rt)) showInfoLine(rt);
  menuLoop(rt);
  closeDown(rt, true);
}

void showInfoLine(Runtime& rt) {
  MainState& ms = mstate(rt);
  if (!frame::consoleInstalled(rt)) return;
  con::Console& c = frame::console(rt);
  // Taken once and reused, so that a repaint from inside a window with another palette keeps the
  // line's own colours; the caller's palette and index are given back at the end.
  if (ms.infoPalette < 0) ms.infoPalette = frame::currentPalette(rt);
  int oldPalette = frame::setPalette(rt, ms.infoPalette);
  int oldIndex = frame::setColourIndex(rt, 3);
  int width = c.maxcol() + 1;
  Value month = rt.getVarOr("DATADOLMA");
  int64_t day = month.isDate() ? month.asDate() : 0;
  std::string company = xb::trimmed(socData(rt));
  std::string line;
  // Up to 40 columns the line holds the version, the company and a short month such as 2024.05;
  // wider screens add the product name and spell the month out.
  if (width <= 40) {
    line = services::padBetween(verDb(rt, false), company + "/" + services::formatDate(day, "aaaa.ll"), size_t(width));
  } else {
    std::string name = day <= 0 ? "Neinitializat !" : services::formatDate(day, "l..l aaaa");
    line = " " + services::padBetween(std::string(kProduct) + " " + verDb(rt, false), company + " / " + name,
                                      size_t(std::max(0, width - 1)));
  }
  // Exactly one screen row: blanks overwrite what a longer line left, and an overlong text is cut.
  line.resize(size_t(width), ' ');
  c.say(0, 0, line, c.colour());
  frame::setColourIndex(rt, oldIndex);
  frame::setPalette(rt, oldPalette);
}

void registerMainProcedure(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("X_RUNOPT", [](Runtime& rt, Args& a) {
    const std::string routine = a.str(0);
    if (routine == "X_DEZVOPT") {
      // The tools get the mode and switch it for the run.
      MainState& ms = mstate(rt);
      // developerTools can change the mark through the pointer; anything but a string coming back
      // means the mode is off.
      Value mark = ms.mark.empty() ? Value() : Value::string(ms.mark);
      developerTools(rt, ms.menuShown, false, ms.mark == "$" ? "$" : "", &mark, ms.startedInMode);
      ms.mark = mark.isString() ? mark.asString() : "";
      return Value::logical(true);
    }
    // The rates window of F5 is not opened over itself.
    if (routine == "OP_CSCH") {
      // The guard lives until the function returns, so F5 pressed inside the rates window finds
      // the name taken and opens nothing more.
      RunsOnce once(rt, "F5");
      if (!once.entered()) return Value::logical(true);
      return Value::logical(runMenuRoutine(rt, routine, a.str(1)));
    }
    return Value::logical(runMenuRoutine(rt, routine, a.str(1)));
  });
  rt.registerFunction("X_TERMINARE", [](Runtime&, Args&) { return Value::logical(false); });
  rt.registerFunction("X_PARAMETRI", [](Runtime& rt, Args&) {
    runMenuRoutine(rt, "OP_XPARAM", "'E', 'S_PARAM', 'Parametri'");
    // With an empty key getCentru only drops its captions, which are read again on demand; getBonf
    // reads its value again at once.
    docs::getCentru(rt, "", true);
    docs::getBonf(rt, true);
    // The revaluation methods kept by the cash journals are read again from the new parameters.
    for (const char* r : {up::XR_REEVTIP, up::XF_REEVTIP}) rt.callUpward(r, {Value::logical(true)});
    return Value::logical(true);
  });
  rt.registerFunction("X_ESC", [](Runtime& rt, Args&) { return chooseExit(rt) ? Value::logical(false) : Value(); });
  rt.registerFunction("X_END", [](Runtime& rt, Args&) {
    std::string product = kProduct, version = kProgramVersion;
    say(rt, product + " " + version + " sfirsit : " + timeText(rt));
    say(rt, "");
    return Value();
  });
  rt.registerFunction("X_FIRSTSCREEN", [](Runtime& rt, Args&) { return frame::startScreen(rt); });
  // Answers a condition letter: "R" holds outside exclusive mode, "$" in troubleshooting mode, and
  // other texts hold without a test.
  rt.registerFunction("X_OPTLOC", [](Runtime& rt, Args& a) {
    std::string l = a.str(0);
    if (l == "R") return Value::logical(!rt.settings.exclusive);
    if (l == "$") return Value::logical(mstate(rt).mark == "$");
    return Value::logical(true);
  });
  rt.registerFunction("X_DEPANARE", [](Runtime& rt, Args&) { return Value::logical(mstate(rt).mark == "$"); });
  rt.registerFunction("M_IMPEXPC", [](Runtime& rt, Args& a) {
    // A string sets the code, the empty string included, and marks it as set for batchRun; other
    // arguments only read it.
    if (a[0].isString()) {
      mstate(rt).batchCode = xb::upper(xb::trimmed(a[0].asString()));
      mstate(rt).codeSet = true;
    }
    return Value::string(mstate(rt).batchCode);
  });
  rt.registerFunction("M_ISIMPCMD", [](Runtime& rt, Args&) {
    const std::string& c = mstate(rt).batchCode;
    return Value::logical(c.rfind("IMPEXP", 0) == 0 || !batchRoutine(c).empty());
  });
  rt.registerFunction("GET_LOTFV", [](Runtime& rt, Args&) {
    int n = frame::slotOf(rt, "lotf");
    return Value::integer(n > 0 && frame::slot(rt, n).key.rfind("CHEIE", 0) == 0 ? 1 : 0);
  });
  rt.registerFunction("XLINE", [](Runtime&, Args& a) { return Value::string(lineText(int(a.integer(0, 0)))); });
  rt.registerFunction("CALC_WIDTH", [](Runtime& rt, Args& a) {
    int w = int(a.integer(1, 0));
    // A minimum of 0 is passed down, since w already holds the caller's minimum and keeps the
    // largest width over the codes.
    if (a[0].isArray())
      for (auto& c : a[0].arrayPtr()->items)
        if (c.isString()) w = std::max(w, calcWidth(rt, {c.asString().c_str()}, 0));
    return Value::integer(w);
  });
  for (const char* name : {"X_REVIVO", "X_FSIMPL", "VF_CLAS"})
    rt.registerFunction(name, [](Runtime&, Args&) { return Value::logical(false); });
  rt.registerFunction("T_PERIOD", [](Runtime&, Args&) { return Value::logical(true); });
  for (const char* name : {"HLP_CLAS", "OP_CART"}) rt.registerFunction(name, [](Runtime&, Args&) { return Value(); });
  for (const char* name : {"HLP_COR", "VF_COR", "IL"}) {
    // The lambda outlives the loop, so it owns a copy of the name; a call that reaches it ends the
    // program with level 1.
    std::string n = name;
    rt.registerFunction(name, [n](Runtime& rt, Args&) -> Value { frame::zEnd(rt, 1, n + " implementat local !"); });
  }
  rt.registerFunction("X_INFGEN", [](Runtime& rt, Args&) {
    showInfoLine(rt);
    return Value();
  });
  rt.registerFunction("PULLDWNFISGEN", [](Runtime& rt, Args& a) {
    Value items = a[0].isArray() ? a[0] : Value::newArray();
    std::string codes = a.str(1);
    Value slots = rt.getVarOr("X_FISIERE");
    if (!slots.isArray()) return items;
    auto& all = slots.arrayPtr()->items;
    for (size_t i = 0; i < all.size(); ++i) {
      auto& it = all[i].arrayPtr()->items;
      std::string code = xb::trimmed(it[0]);
      // codes is one text searched for each slot's code: "N5 N9" picks those two files. Items come
      // in slot order, not in the order of the text.
      if (code.empty() || codes.find(code) == std::string::npos) continue;
      char n[24];
      snprintf(n, sizeof n, "%2zu", i + 1);
      Value action = rt.callUpward(up::BLDCB, {Value::string(std::string("PullDwnOp (") + n + ")")});
      Value cmd = frame::newPullCommand(it[1], action, Value(), Value());
      items.arrayPtr()->items.push_back(cmd);
    }
    return items;
  });
  rt.registerFunction("XNOTITE", [](Runtime& rt, Args&) {
    // Pressed again while the notes are open, it only beeps.
    RunsOnce once(rt, "XNOTITE");
    if (!once.entered()) return Value::logical(true);
    if (frame::slotOf(rt, "j_") > 0) {
      // The notes are the user file J_: its browse, on its slot, the caller's
      // selection given back; while J_ is open (the notes shown) it only beeps.
      if (frame::areaOf(rt, "j_")) {
        frame::beepKey(rt);
        return Value::logical(true);
      }
      // X_INDEX is kept while the notes switch to J_ for their browse and is given back
      // afterwards, so the screen underneath goes on with its own user file.
      const Value previous = rt.getVarOr("X_INDEX", Value::integer(0));
      rt.callUpward(up::X_SETFIS, {rt.callUpward(up::SAL_FINDEX, {Value::string("J_")})});
      runMenuRoutine(rt, "OP_SAL", "");
      rt.callUpward(up::X_SETFIS, {previous});
      return Value::logical(true);
    }
    int apl = frame::slotOf(rt, "apl");
    // Without J_ the notes are a text file named ZDOLMA.NOT beside the applications table, opened
    // for editing only when the run and that table both allow writing.
    std::string file = (apl > 0 ? frame::slot(rt, apl).path : std::string()) + xb::upper(kProduct) + ".NOT";
    bool writable =
        frame::globalAccessMode(rt) != "R" && apl > 0 && frame::slot(rt, apl).accessMode.find('W') != std::string::npos;
    runMenuRoutine(rt, writable ? "Z_EDITFILE" : "Z_VIEWFILE", "'" + file + "', NIL, 80, 60, 'P'");
    return Value::logical(true);
  });
  rt.registerFunction("X_GETINFO", [](Runtime& rt, Args&) {
    // F7 pressed again while the window is open returns at once instead of opening a second one.
    RunsOnce once(rt, "X_GETINFO");
    if (!once.entered()) return Value::logical(true);
    std::string bullet = std::string(1, char(254)) + " ";
    const char* station = std::getenv("STATION");
    frame::ui(rt).showMessage(
        "INFORMATII",
        {"", "Gestiunea si contabilitatea activitatii comerciale, financiare, a stocurilor",
         std::string(20, ' ') + kProduct + " " + kProgramVersion, "",
         "Proprietar program     : " + companyData(rt).owner, "Proprietar baza de date: " + socData(rt).asString(), "",
         "Versiune program       : " + std::string(kProgramVersion) + " " + frame::buildText(),
         "Versiune baza de date  : " + verDb(rt, false), "",
         "Regim:   " + bullet + (frame::globalAccessMode(rt) == "R" ? "Consultare" : "Consultare si actualizare"),
         "Mediu:   " + bullet + " Numarul statiei   : " + (station ? station : ""),
         std::string(9, ' ') + bullet + " Spatiu disc liber : " + frame::freeDiskText() + " Mo",
         std::string(9, ' ') + bullet + " Memorie libera    : " + frame::freeMemoryText() + " Ko", ""});
    return Value::logical(true);
  });
}

}  // namespace shell
