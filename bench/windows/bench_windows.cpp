// The table windows of the main menu on the virtual console, over a data directory of a few
// hundred records each: from the Enter on the menu command to the window whole on the screen
// (its last row drawn), for the units, goods and invoices windows. A terminal shows a frame
// in 16 ms: a window whole later than that is seen painted in two steps.
// Each figure is the time the program computed (wall time) plus the time it waited for keys
// that never came (virtual time of the console: an idle tick of a key poll costs no wall time
// here, but a user sees it). Prints figures; it never fails.
// Usage: bench_windows [records] [rounds]; BENCH_SHOW=1 prints each window as it stood whole.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/setup.h"
#include "app/standard.h"
#include "console/virtual_terminal.h"
#include "frame/catalogue.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "shell/mainproc.h"
#include "xbase/error.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;
using xb::Value;

// The console that notes when each measured Enter arrives and what every refresh after it
// showed. F11 in the script is not a key of the program: it marks the Enter that follows.
class Stopwatch : public con::VirtualTerminal {
 public:
  using VirtualTerminal::VirtualTerminal;
  struct Shot {
    Clock::time_point wall;
    double virt;
    std::string glass;
  };
  struct Opening {
    Clock::time_point wall;
    double virt;
    std::vector<Shot> shots;
    bool closed = false;
  };
  std::vector<Opening> openings;

  std::optional<con::Event> read_event(double timeout) override {
    for (;;) {
      std::optional<con::Event> e = VirtualTerminal::read_event(timeout);
      if (!e) return e;
      if (!openings.empty() && !openings.back().closed) openings.back().closed = true;
      if (e->key == con::key::F11) {
        armed_ = true;
        continue;
      }
      if (armed_ && e->key == con::key::Enter) {
        armed_ = false;
        openings.push_back({Clock::now(), time(), {}});
      }
      return e;
    }
  }
  void present(const con::Screen& screen, const con::CursorState& cursor) override {
    VirtualTerminal::present(screen, cursor);
    if (openings.empty() || openings.back().closed) return;
    std::string glass;
    for (int r = 0; r < size().first; ++r) glass += line(r) + attrs(r);
    openings.back().shots.push_back({Clock::now(), time(), std::move(glass)});
  }

 private:
  bool armed_ = false;
};

struct Window {
  const char* what;
  const char* path;   // keys from the main menu as it opens (on "Intrari") to the command
  const char* first;  // a text of the first row, to tell the window is the one meant
};

std::string code(const char* prefix, int n, int width) {
  char b[32];
  std::snprintf(b, sizeof b, "%s%0*d", prefix, width, n);
  return b;
}

void fill(const std::string& dir, int records) {
  xb::Runtime rt;
  app::registerAll(rt);
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  rt.declarePublic("N", Value::integer(records));
  rt.evalText("Z_USEALIAS('um', NIL, 'E')");
  rt.evalText("AEVAL(ARRAY(N), {|x, i| DBAPPEND(), um->COD := STRZERO(i, 3), um->DENUM := 'Unitate ' + LTRIM(STR(i))})");
  rt.evalText("Z_USEALIAS('nomm', NIL, 'E')");
  rt.evalText(
      "AEVAL(ARRAY(N), {|x, i| DBAPPEND(), nomm->COD := 'A' + STRZERO(i, 6), "
      "nomm->DENUM := 'Articol ' + LTRIM(STR(i)), nomm->UM := 'BUC', nomm->TVAPOZ := 'AS', nomm->TVA := 19, "
      "nomm->PVIN := i % 1000 / 10})");
  rt.evalText("Z_USEALIAS('firm', NIL, 'E')");
  rt.evalText("AEVAL(ARRAY(50), {|x, i| DBAPPEND(), firm->COD := STRZERO(i, 7), firm->DENUM := 'Client ' + LTRIM(STR(i))})");
  rt.evalText("Z_USEALIAS('fac', NIL, 'E')");
  rt.evalText(
      "AEVAL(ARRAY(N), {|x, i| DBAPPEND(), fac->NRJUR := 'MVF', fac->TIP := 'FAC', fac->MODEL := 'A', "
      "fac->TIPBENEF := 'F', fac->CODL := 'F', fac->NRFAC := STRZERO(100000 + i, 6), "
      "fac->CODBENEF := STRZERO(1 + i % 50, 7), fac->STARE := IIF(i % 3 == 0, '   ', 'V  '), "
      "fac->DATAFAC := DATE() - N + i, fac->VALINC := 100 + i % 97, fac->NB_UPD := 0})");
  xdb::workAreas(rt).closeAll();
}

struct Figure {
  double wall = -1, waited = -1;  // ms; -1: never whole
  bool shown = false;
};

// One run of the program: the window opened `rounds` times from the menu, each time left with
// Esc after a pause, then the program ended.
std::vector<Figure> run(const std::string& dir, const Window& w, int rounds) {
  xb::Runtime rt;
  app::registerAll(rt);
  auto device = std::make_unique<Stopwatch>(25, 80);
  Stopwatch* vt = device.get();
  vt->set_mouse(false);
  frame::installConsole(rt, std::move(device));
  std::string keys = std::string("{Wait 1}") + w.path + "{F11}{Enter}{Wait 1}{Esc}";
  // Back on the menu, the command is still the current one.
  for (int i = 1; i < rounds; ++i) keys += "{Wait 1}{F11}{Enter}{Wait 1}{Esc}";
  vt->type(keys + "{Wait 1}{Esc}{Wait 1}{Enter}");
  try {
    shell::runMain(rt, dir, "", false);
  } catch (const xb::ProgramExit&) {
  } catch (const std::exception& e) {
    std::printf("  the program ended: %s\n", e.what());
  }
  std::vector<Figure> out;
  for (const Stopwatch::Opening& o : vt->openings) {
    Figure f;
    if (o.shots.empty()) {
      out.push_back(f);
      continue;
    }
    // Whole: the first refresh that shows what the last one before the next key showed.
    const std::string& final = o.shots.back().glass;
    f.shown = final.find(w.first) != std::string::npos;
    // BENCH_SHOW=1 prints the window as it stood whole.
    if (std::getenv("BENCH_SHOW"))
      for (int r = 0; r < 25; ++r) std::printf("%s\n", final.substr(size_t(r) * 160, 80).c_str());
    for (const Stopwatch::Shot& s : o.shots)
      if (s.glass == final) {
        f.wall = std::chrono::duration<double>(s.wall - o.wall).count() * 1e3;
        f.waited = (s.virt - o.virt) * 1e3;
        break;
      }
    out.push_back(f);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  char tmpl[] = "/tmp/benchwinXXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);
  frame::Schema& schema = frame::programSchema();
  app::declareAllTables(schema);
  frame::createDataDirectory(schema, dir);
  app::installStandard(dir, app::standardConfigDir());
  fill(dir, records);
  std::printf("bench_windows: %d records a table in %s, each window opened %d times\n", records, dir.c_str(), rounds);
  std::printf("%-28s %14s %14s %14s\n", "window", "worst ms", "computing", "waiting keys");
  const Window windows[] = {
      {"units (Unitati de masura)", "{Left}{Down}{Down}", "Unitate 1"},
      {"goods (Nomenclator)", "{Left}", "A000001"},
      {"invoices (Facturi/Iesiri)", "{Right}{Right}", "100"},
  };
  for (const Window& w : windows) {
    std::vector<Figure> figures = run(dir, w, rounds);
    Figure worst;
    bool whole = (int)figures.size() == rounds;
    for (const Figure& f : figures) {
      whole = whole && f.wall >= 0 && f.shown;
      if (f.wall + f.waited > worst.wall + worst.waited) worst = f;
    }
    if (!whole) {
      std::printf("%-28s   not shown as expected (%zu of %d openings)\n", w.what, figures.size(), rounds);
      continue;
    }
    std::printf("%-28s %14.2f %14.2f %14.2f%s\n", w.what, worst.wall + worst.waited, worst.wall, worst.waited,
                worst.wall + worst.waited <= 16 ? "" : "   (over 16 ms)");
    std::fflush(stdout);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
