// The goods catalogue over a generated data directory: the articles
// appended and filled by a compiled xBase block, the indexes built, the
// catalogue window as the menu opens it on the virtual console with a
// name filter typed (a scan while the name column has no order, a seek
// range once Ins gives it one), and the price recalculation of every
// article from currency to lei and back, as the catalogue's menu runs it
// under the table lock.
// Usage: bench_goods [articles] [directory]; BENCH_GOODS_ARTICLES also sets the size.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/setup.h"
#include "console/virtual_terminal.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/screen_glue.h"
#include "frame/schema.h"
#include "goods/nomm/nomm.h"
#include "xbase/dates.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, Clock::time_point start, const std::string& note = "") {
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-56s %9.4f s %s\n", what, s, note.c_str());
  std::fflush(stdout);
}

// The catalogue window driven by typed keys: F11 marks the end of each
// step; a wait before it lets the step's scan run to its end, as it does
// when the user stops typing (virtual time, it costs nothing).
void browse(xb::Runtime& rt, con::VirtualTerminal& vt) {
  struct Step {
    const char* what;
    std::string keys;
  };
  std::string pages;
  for (int i = 0; i < 100; ++i) pages += "{PgDn}";
  const Step steps[] = {
      {"catalogue window opened, first page", ""},
      {"name filter 'SURUB' (name order: a seek, 1 in 7)", "{Ctrl-Right}SURUB"},
      {"100 x PgDn under it", pages},
      {"Ins: no order; 'INOX' (contains: a scan, 1 in 7)", "{Ctrl-Y}{Ins}INOX"},
      {"100 x PgDn under it", pages},
      {"'INOX X' (contains: a scan of all, none found)", "{Ctrl-Y}INOX X"},
  };
  // Each step's keys are typed when the one before has ended: a key that
  // arrives during a scan is read by it.
  std::vector<Clock::time_point> marks;
  std::vector<std::vector<std::string>> glass;
  auto next = [&vt, &steps, &marks] {
    if (marks.size() < std::size(steps))
      vt.type(steps[marks.size()].keys + "{Wait 1}{F11}");
    else
      vt.type("{Esc}{Esc}{Esc}");
  };
  rt.registerFunction("T_MARK", [&](xb::Runtime&, xb::Args&) {
    marks.push_back(Clock::now());
    glass.push_back(vt.lines());
    next();
    return xb::Value();
  });
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| T_MARK()}")));
  next();
  const auto start = Clock::now();
  rt.evalText("OP_NOMM('')");
  if (marks.size() != std::size(steps)) {
    std::printf("the catalogue window ended after %zu of %zu steps; the screen at the last:\n", marks.size(),
                std::size(steps));
    if (!glass.empty())
      for (const std::string& l : glass.back()) std::printf("%s\n", l.c_str());
    return;
  }
  Clock::time_point from = start;
  for (size_t i = 0; i < marks.size(); ++i) {
    const double sec = std::chrono::duration<double>(marks[i] - from).count();
    std::printf("%-56s %9.4f s\n", steps[i].what, sec);
    from = marks[i];
  }
}

}  // namespace

int main(int argc, char** argv) {
  long articles = 200000;
  if (const char* env = std::getenv("BENCH_GOODS_ARTICLES")) articles = std::atol(env);
  if (argc > 1) articles = std::atol(argv[1]);
  if (articles < 1000) articles = 1000;
  const std::string dir =
      argc > 2 ? argv[2]
               : (std::filesystem::temp_directory_path() / ("bench_goods." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::printf("bench_goods: %ld articles in %s\n", articles, dir.c_str());

  frame::Schema schema;
  app::declareAllTables(schema);
  frame::createDataDirectory(schema, dir + "/");
  xb::Runtime rt;
  app::registerAll(rt);
  frame::loadCatalogue(rt, dir + "/");
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  rt.declarePublic("Z_APPLNAME", xb::Value::string("zDOLMA"));
  rt.declarePublic("DATACURENTA", xb::Value::date(xb::dateFromDtos("20240115")));
  rt.declarePublic("N", xb::Value::integer(double(articles)));

  // The articles appended and filled by a compiled block, a seventh of them
  // named with "SURUB", a third priced in euro; the indexes built after.
  auto start = Clock::now();
  rt.evalText(
      "Z_USEALIAS('csch', NIL, 'E'), DBAPPEND(), csch->MONEDA := 'EUR', csch->DATAC := STOD('20240102'), "
      "csch->CURS := 4.97, DBCLOSEAREA()");
  rt.evalText("Z_USEALIAS('nomm', NIL, 'E')");
  rt.evalText(
      "AEVAL(ARRAY(N), {|x, i| DBAPPEND(), nomm->COD := 'A' + STRZERO(i, 9), "
      "nomm->DENUM := IIF(i % 7 == 0, 'Surub inox ', 'Articol de test ') + LTRIM(STR(i)), nomm->UM := 'BUC', "
      "nomm->TVAPOZ := 'AS', nomm->TVA := 19, nomm->PVIN := i % 1000 / 10, "
      "nomm->PVINV := IIF(i % 3 == 0, i % 500 / 10, 0), nomm->MONEDA := IIF(i % 3 == 0, 'EUR', '')})");
  report("append and fill the articles (compiled block)", start);
  start = Clock::now();
  rt.evalText("DBREINDEX(), DBCLOSEAREA()");
  report("build the five indexes", start);

  // The catalogue window as the menu opens it.
  {
    auto device = std::make_unique<con::VirtualTerminal>(25, 80);
    con::VirtualTerminal* vt = device.get();
    vt->set_mouse(false);
    frame::installConsole(rt, std::move(device));
    xdb::workAreas(rt).closeAll();
    browse(rt, *vt);
    xdb::workAreas(rt).closeAll();
  }

  // The recalculation as the menu runs it: under the table lock, every
  // article with a currency rewritten, its version stepped.
  xdb::workAreas(rt).closeAll();
  rt.evalText("Z_USEALIAS('csch'), Z_USEALIAS('nomm'), FLOCK()");
  start = Clock::now();
  goods::recalcCatalogue(rt, 'L', xb::dateFromDtos("20240115"), false);
  report("price recalculation currency -> lei, every article", start);
  start = Clock::now();
  goods::recalcCatalogue(rt, 'V', xb::dateFromDtos("20240115"), false);
  report("price recalculation lei -> currency, every article", start);
  rt.evalText("DBUNLOCK()");
  xdb::workAreas(rt).closeAll();
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
