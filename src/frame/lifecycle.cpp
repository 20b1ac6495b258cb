/*
 * Starts the application's frame and gives the terminal back as it was found. zBegin drives it:
 * public variables, console, saved screen and error handler first, then the catalogue of files,
 * its mandatory entries and the application's own record. A reload skips the first group and reads
 * the catalogue again. What zBegin keeps in LifecycleState is read later by startScreen,
 * restoreStartScreen and baseDirectory, so these have something to give only after it has run.
 */
#include "frame/lifecycle.h"

#include "frame/records.h"

#include <algorithm>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdlib>

#include "frame/catalogue.h"
#include "frame/errorsys.h"
#include "frame/files.h"
#include "frame/frame.h"
#include "frame/paths.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "frame/window.h"
#include "xbase/compiler.h"
#include "xbase/numfmt.h"
#include "xbase/text.h"
#include "xdb/workareas.h"

namespace frame {

namespace {

// The screen values are NIL until a full start fills them and sets saved. The base directory and
// the colour names are set again on a reload.
struct LifecycleState {
  // The screen found at start, given back at the end.
  bool saved = false;
  Value row, maxRow, maxCol, screen, colour, cursor;
  std::string baseDir;
  std::string colourTable;  // name of the application's colour table
  std::string colourDir;    // directory of the applications table
};

LifecycleState& lstate(Runtime& rt) { return rt.state<LifecycleState>(); }

// Screen routines come from the console layer through the registry, so that
// the frame starts the same way on the terminal, the test console or none.

void publicVar(Runtime& rt, const char* name, Value v) { rt.declarePublic(name, std::move(v)); }

// Runs once, on a full start. Z_APPLIDNT has to be set before it, because Z_DOCUTIL is taken from
// its title.
void createPublics(Runtime& rt) {
  publicVar(rt, "Z_OSPATHS", str(kOsPathSeps));
  publicVar(rt, "Z_APPLNAME", str(""));
  publicVar(rt, "Z_DOCUTIL", str(xb::lower(applIdnt(rt, appl::Title))));
  publicVar(rt, "Z_DOCOPEL", str(""));
  publicVar(rt, "Z_SAYGETOBJ", Value());
  publicVar(rt, "Z_MESESC", str("Shift F1-ajutor, Esc-abandon"));
  publicVar(rt, "Z_MESANYKEY", str("Tastati orice pentru continuare"));
  publicVar(rt, "Z_MESF1ESC", str("Shift F1-ajutor, F1-lista de valori, Esc-abandon"));
  publicVar(rt, "Z_MESLOGIC", str("Shift F1-ajutor, D-da, N-nu, Esc-abandon"));
  publicVar(rt, "Z_MESCALENDAR", str("Shift F1-ajutor, F1-calendar, Esc-abandon"));
  publicVar(rt, "Z_MESWAIT", str("Asteptati !"));
  publicVar(rt, "Z_LINKER", str(buildText()));
  // The same number as kJurCrRecNb in frame/journal.h; change both together.
  publicVar(rt, "Z_JURCRRECNB", num(1000000));
  publicVar(rt, "Z_LBUTTONDOWN", Value::logical(false));
  initCatalogue(rt);
}

// An unset variable and a blank one both give "".
std::string trimmedEnv(const char* name) {
  const char* v = std::getenv(name);
  return v ? xb::trimmed(v) : "";
}

void consoleSetUp(Runtime& rt, const std::string& base) {
  std::string termCp = xb::upper(trimmedEnv("Z_TERMCP"));
  if (!termCp.empty()) applyCodePages(rt);
  setFileCase(rt, 2, true);
  // The title is set only when Z_APPLIDNT is long enough to have one. Without a base directory the
  // current one is shown.
  if (itemsOf(rt.getVarOr("Z_APPLIDNT")).size() >= appl::Title) {
    std::string where = base.empty() ? std::string() : cutSl(base);
    if (where.empty()) {
      char cwd[4096] = {0};
      if (::getcwd(cwd, sizeof cwd)) where = cwd;
    }
    console(rt).set_title(applIdnt(rt, appl::Title) + " - " + where);
  }
  // Z_CLOSEMENU=OFF removes a window's close menu: a terminal has none.
}

// The soft limit, which is the one in force for the process. An unlimited setting gives 0, like a
// failed call.
long openFileLimit() {
  struct rlimit r {};
  return ::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur != RLIM_INFINITY ? long(r.rlim_cur) : 0;
}

void informationScreen(Runtime& rt) {
  con::Console& c = console(rt);
  setColour(rt, "w/n");
  c.scroll();
  c.setpos(0, 0);
  static const char* credits[] = {"zDOLMA", "Gestiunea activitatii comerciale si a stocurilor",
                                  "",       "Program pentru firme mici si mijlocii",
                                  "",       "Toate drepturile rezervate",
                                  ""};
  for (int i = 0; i < 7; ++i) {
    std::string line = credits[i];
    // Centred on 80 columns: "zDOLMA" has 6 characters and starts at (80 - 6) / 2 = 37.
    int col = std::max(0, (80 - int(line.size())) / 2);
    c.setpos(7 + i, col);
    c.dispout(line);
  }
  // The box takes rows 18 to 23, so the four lines below fill its inside, rows 19 to 22. A fifth
  // line needs a taller box.
  c.dispbox(18, 15, 23, 64, 1);
  std::string lines[] = {
      "Numarul statiei   : " + trimmedEnv("STATION"),
      // The runtime's setting of file handles: here the system's limit of open files.
      "Fisiere permise   : " + std::to_string(openFileLimit()),
      "Spatiu disc liber : " + freeDiskText() + " Mo",
      "Memorie libera    : " + freeMemoryText() + " Ko",
  };
  for (int i = 0; i < 4; ++i) {
    c.setpos(19 + i, 25);
    c.dispout(lines[i]);
  }
}

// Makes an absolute path of a slot's directory and name.
void absoluteSlot(Runtime& rt, int n, bool cutSeparator) {
  // Slot numbers start at 1 and the arrays at 0, hence n - 1. Writing through arrayPtr changes the
  // public arrays themselves, so no setVar follows.
  Slot s = slot(rt, n);
  std::string path = absPath(rt, s.path), name = absPath(rt, s.name);
  if (cutSeparator) {
    path = cutSl(path);
    name = cutSl(name);
  }
  Value paths = rt.getVar("Z_FILEPATHES"), names = rt.getVar("Z_FILENAMES");
  paths.arrayPtr()->items[size_t(n - 1)] = str(path);
  names.arrayPtr()->items[size_t(n - 1)] = str(name);
}

}  // namespace

std::string buildText() { return "Linux (dolma 1.00)"; }

// Capped because a larger number would not fit the seven places: 12345678 is shown as 9999999.
std::string sevenDigits(double value) { return xb::formatNumber(std::min(value, 9999999.0), 7, 0); }

std::string freeDiskText() {
  struct statvfs vf {};
  // Counts the blocks open to ordinary users, in millions of bytes: 2500000 blocks of 4096 bytes
  // give 10240. A failed call shows 0.
  return sevenDigits(::statvfs(".", &vf) == 0 ? double(vf.f_bavail) * double(vf.f_frsize) / 1e6 : 0);
}

std::string freeMemoryText() {
  // Zeroed first, so a failed call gives 0. freeram counts units of mem_unit bytes, hence the
  // product before the division into Ko.
  struct sysinfo si {};
  ::sysinfo(&si);
  return sevenDigits(double(si.freeram) * si.mem_unit / 1024.0);
}

std::string baseDirectory(Runtime& rt) { return lstate(rt).baseDir; }

// Must come after zBegin has saved the cursor and the colour, since it changes the cursor shape.
void applyFixedSettings(Runtime& rt) {
  xb::Settings& s = rt.settings;
  s.deleted = true;
  s.exact = false;
  s.cursor = 0;
  s.escape = false;
  s.bell = false;
  s.softseek = false;
  s.dateFormat = "dd/mm/yyyy";
  // Two-digit years are read from 1950 on: 50 is 1950 and 49 is 2049.
  s.epoch = 1950;
  s.scoreboard = false;
  setCursorShape(rt, 0);
}

Value startScreen(Runtime& rt) { return lstate(rt).screen; }

// Does nothing before a full start. The saved screen size is used, not the current one, because
// the saved text was cut to it.
void restoreStartScreen(Runtime& rt) {
  LifecycleState& ls = lstate(rt);
  if (!ls.saved) return;
  con::Console& c = console(rt);
  c.restscreen(0, 0, int(ls.maxRow.asInt()), int(ls.maxCol.asInt()), ls.screen.asString());
  c.setpos(int(ls.row.asInt()), 0);
  setCursorShape(rt, int(ls.cursor.asInt()));
  setColour(rt, ls.colour.asString());
}

void zBegin(Runtime& rt, const BeginOptions& o) {
  LifecycleState& ls = lstate(rt);
  // A missing or blank path gives "".
  ls.baseDir = o.basePath.isString() && !xb::alltrim(o.basePath.asString()).empty()
                   ? addSl(osPath(rt, xb::trimmed(o.basePath.asString())))
                   : "";
  // A reload keeps the public variables, the saved screen and the error handler; saving the screen
  // again would replace the one found at start with the application's own.
  if (!o.reload) {
    createPublics(rt);
    consoleSetUp(rt, ls.baseDir);
    {
      // Taken before the first screen, the information screen and the fixed settings, which all
      // may change what is saved here.
      con::Console& c = console(rt);
      ls.row = num(c.row());
      ls.maxRow = num(c.maxrow());
      ls.maxCol = num(c.maxcol());
      ls.screen = str(c.savescreen(0, 0, c.maxrow(), c.maxcol()));
      ls.colour = str(c.setcolor());
      ls.cursor = num(c.setcursor());
      ls.saved = true;
    }
    state(rt).previousErrorBlock = installErrorHandler(rt);
    state(rt).handlerInstalled = true;
    if (o.firstScreen.isBlock()) rt.evalBlock(o.firstScreen);
    if (o.showInfo) informationScreen(rt);
    applyFixedSettings(rt);
  } else {
    clearCatalogue(rt);
  }
  loadCatalogue(rt, ls.baseDir);
  struct Mandatory {
    const char* alias;
    const char* message;
  } mandatory[] = {{"comp", "Fisierul Societate absent !"},
                   {"apl", "Fisierul Aplicatii absent !"},
                   {"lst", "Catalogul de liste absent !"}};
  // A slot number of 0 or less means the alias is not in the catalogue. The code below uses these
  // slots untested, so it relies on zEnd not coming back.
  for (auto& m : mandatory)
    if (slotOf(rt, m.alias) <= 0) zEnd(rt, 1, m.message);
  int tmp = slotOf(rt, "tmp");
  // The slot number is tested before the slot is read.
  if (tmp <= 0 || !isDir(slot(rt, tmp).path)) zEnd(rt, 1, "Catalogul de fisiere temporare absent !");
  // Absolute paths no longer depend on the current directory. The print directories also lose
  // their closing separator, while the temporary one keeps it.
  absoluteSlot(rt, tmp, false);
  for (int prn : printDirectorySlots(rt)) absoluteSlot(rt, prn, true);
  // This application's record gives its name and its colour table.
  auto& w = xdb::workAreas(rt);
  int apl = slotOf(rt, "apl");
  bool found = false;
  {
    OpenTables tables(rt);
    if (!tables.tryUse("apl", "RS")) zEnd(rt, 1, "Acces nereusit la APLICATII");
    // The catalogue's slot number is also the number of the work area.
    dbf::Table& t = *w.area(apl)->table;
    std::string code =
        rt.getVarOr("Z_APPLCODE").isString() ? xb::trimmed(rt.getVar("Z_APPLCODE").asString()) : "";
    // A negative index means the table lacks the field. Without CODE the loop does not run and the
    // start ends as not permitted; without NAME or COLOR the value is just "".
    int fc = t.fieldIndex("CODE"), fn = t.fieldIndex("NAME"), fcol = t.fieldIndex("COLOR");
    // No index, so the records are read in file order and the first match that is not deleted is
    // taken.
    t.setOrder(0);
    for (t.goTop(); fc >= 0 && !t.eof(); t.skip(1)) {
      if (t.deleted() || xb::trimmed(t.getString(size_t(fc))) != code) continue;
      found = true;
      rt.setVar("Z_APPLNAME", str(fn >= 0 ? t.getString(size_t(fn)) : ""));
      ls.colourTable = fcol >= 0 ? xb::trimmed(t.getString(size_t(fcol))) : "";
      ls.colourDir = slot(rt, apl).path;
      break;
    }
  }
  if (!found) zEnd(rt, 1, "Aplicatie nepermisa !");
  // A reload reads the colour table's name again but does not load the colours.
  if (!o.reload) loadColors(rt, ls.colourDir, ls.colourTable);
  // Set last, when the catalogue, the directories and the application's record have all passed.
  state(rt).started = true;
}

void registerLifecycle(Runtime& rt) {
  using xb::Args;
  rt.registerFunction("Z_BEGIN", [](Runtime& rt, Args& a) {
    BeginOptions o;
    o.basePath = a[0];
    o.firstScreen = a[1];
    o.showInfo = a.logical(2, true);
    o.reload = a.logical(3, false);
    zBegin(rt, o);
    return Value();
  });
  rt.registerFunction("Z_ZKELSTARTED", [](Runtime& rt, Args& a) {
    // A true argument can set the flag; false just asks, so the flag cannot be cleared here.
    if (a[0].isLogical() && a[0].asBool()) state(rt).started = true;
    return Value::logical(state(rt).started);
  });
  rt.registerFunction("Z_SCREENBUF", [](Runtime& rt, Args&) { return startScreen(rt); });
  rt.registerFunction("Z_RESTORESTARTSCREEN", [](Runtime& rt, Args&) {
    restoreStartScreen(rt);
    return Value();
  });
  rt.registerFunction("Z_BUILD", [](Runtime&, Args&) { return str(buildText()); });
  rt.registerFunction("Z_IDLE", [](Runtime&, Args&) { return Value::logical(false); });
  // False for "?" and true for any other argument.
  rt.registerFunction("Z_WATCHKEY",
                      [](Runtime&, Args& a) { return Value::logical(!(a[0].isString() && a[0].asString() == "?")); });
  // Window-system calls that a terminal has no use for succeed doing nothing.
  for (const char* name : {"DELCLOSEMENU", "SHOWWINDOW", "SETCONSOLEFONT"})
    rt.registerFunction(name, [](Runtime&, Args&) { return Value::logical(true); });
  rt.registerFunction("FINDWINDOW", [](Runtime&, Args&) { return num(0); });
  rt.registerFunction("GETCONSOLEFONT",
                      [](Runtime& rt, Args&) { return rt.evalText("{0, {8, 16}, 0, 400, 'terminal'}"); });
}

// i counts from 1. A missing or non-string item gives "", so callers need no test of their own.
std::string applIdnt(Runtime& rt, size_t i) {
  const Value& v = element(rt.getVarOr("Z_APPLIDNT"), i);
  return v.isString() ? v.asString() : std::string();
}

}  // namespace frame
