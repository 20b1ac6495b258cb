// A listing of 100,000 rows with two group levels and totals to a list
// file: prints the time it took and the rows per second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../support/bench_support.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/schema.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xdb/workareas.h"

namespace {

constexpr int kRows = 100000;

// Creates a fresh temporary directory holding the catalogue tables and a ROWS table of kRows
// records, and returns its path without a trailing slash. The caller removes the directory.
std::string makeDataDirectory() {
  char tmpl[] = "/tmp/benchlstXXXXXX";
  std::string dir = mkdtemp(tmpl);
  frame::Schema s;
  frame::declareFrameTables(s);
  output::declareOutputTables(s);
  frame::createDataDirectory(s, dir);
  std::string path = dir + "/ROWS.DBF";
  dbf::Table::create(path, {dbf::charField("GRP", 3), dbf::charField("SUB", 3), dbf::charField("COD", 8),
                            dbf::charField("DEN", 30), dbf::numField("QTY", 10, 3), dbf::numField("VAL", 12, 2)});
  dbf::Table t(path, dbf::OpenOptions{false, false});
  for (int i = 0; i < kRows; ++i) {
    t.appendBlank();
    char buf[32];
    // Ten outer groups of 10,000 rows: row 10,500 gives 10500 / 10000 = 1, so G01. Rows are
    // written in ascending group order, so a group's rows stay together without an index.
    std::snprintf(buf, sizeof buf, "G%02d", i / 10000);
    t.putString(0, buf);
    // A subgroup is 500 rows long and there are 20 in a group: row 10,500 gives 21 % 20 = 1, so
    // S01, and the numbering starts again with the next G code.
    std::snprintf(buf, sizeof buf, "S%02d", i / 500 % 20);
    t.putString(1, buf);
    std::snprintf(buf, sizeof buf, "A%07d", i);
    t.putString(2, buf);
    t.putString(3, "Articol de test " + std::to_string(i % 97));
    t.putNumber(4, (i % 13) * 1.5);
    t.putNumber(5, (i % 29) * 10.25);
  }
  t.close();
  return dir;
}

void BM_Listing(benchmark::State& state) {
  std::string dir = makeDataDirectory();
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", xb::Value::string("M"));
  frame::loadCatalogue(rt, dir + "/");
  auto& w = xdb::workAreas(rt);
  // The column and group blocks below name the fields COD, DEN, GRP and SUB directly, so ROWS has
  // to be open in the selected area before a report evaluates them.
  w.selectArea(300);
  w.use(dir + "/ROWS.DBF", "R", true, true);
  rt.evalText(
      "cols := {Z_NEWPCOLUMN('Cod      ', {|| COD}), Z_NEWPCOLUMN('Denumire                       ', {|| DEN}),"
      " Z_NEWPCOLUMN('  Cantitate', {|| QTY}, '9999999.999'), Z_NEWPCOLUMN('      Valoare', {|| VAL},"
      " '99,999,999.99')}");
  rt.evalText(
      "g1 := Z_NEWGROUP({|f, k| 'Grupa ' + k}, {|x, k| 'Total grupa ' + k}, {|| GRP}, .F., {NIL, NIL, 0, 0}, 1)");
  rt.evalText("g2 := Z_NEWGROUP({|f, k| ' Subgrupa ' + k}, {|| ' Total'}, {|| SUB}, .F., {NIL, NIL, 0, 0}, 0)");
  double seconds = 0;
  for (auto _ : state) {
    // Rewinding and building a new print object come before the clock starts, so the time covers
    // just the begin, report and end calls.
    rt.evalText("DBGOTOP()");
    rt.evalText("o := Z_NEWPRINT('D', 'bench', 'Test', 'Firma', {'LISTA'}, NIL, cols, {g1, g2}, 72, 0, 1, 5, 5)");
    auto t0 = std::chrono::steady_clock::now();
    rt.evalText("Z_BEGPRINT(o), Z_REPORT(o), Z_ENDPRINT(o)");
    seconds = benchsupport::since(t0);
    state.SetIterationTime(seconds);
  }
  // kIsRate divides the rows of the three iterations by their summed manual time, while the line
  // printed below uses the last iteration alone.
  state.counters["rows_per_s"] =
      benchmark::Counter(double(kRows) * double(state.iterations()), benchmark::Counter::kIsRate);
  std::printf("listing of %d rows, two group levels with totals: %.3f s, %.0f rows/s\n", kRows, seconds,
              double(kRows) / seconds);
  // The work areas are closed before their files are removed.
  w.closeAll();
  std::system(("rm -rf " + dir).c_str());
}

BENCHMARK(BM_Listing)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
