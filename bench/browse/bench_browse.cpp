// A table window over a generated table on the virtual console: opening it,
// an indexed filter (a seek range), a non-indexed one (a scan), and paging
// down 100 times under each, with the time of every step.
// Usage: bench_browse [records] [directory]; BENCH_BROWSE_RECORDS also sets the size.
// Each line shows the wall time and the processor time (user and system): on a busy
// machine the second is the one to compare.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "console/virtual_terminal.h"
#include "dbf/fields.h"
#include "dbf/table.h"
#include "frame/filewin.h"
#include "frame/frame.h"
#include "frame/screen_glue.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;

// Adds the user and system time the whole process has used so far, so only the difference between
// two calls says anything about a step. Microseconds are scaled to seconds: 2 s and 500000 us give
// 2.5.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Constructing a Mark reads both clocks through the member initializers, so assigning a fresh
// Mark() to a variable restarts the timing of a step.
struct Mark {
  Clock::time_point wall = Clock::now();
  double cpu = cpuSeconds();
};

// The caller builds the note before this body runs, so reading the screen for "top ..." still
// falls inside the measured step. Both clocks are read before the line is printed.
void report(const char* what, const Mark& start, const std::string& note = "") {
  double s = std::chrono::duration<double>(Clock::now() - start.wall).count();
  std::printf("%-52s %9.4f s  (cpu %.4f s) %s\n", what, s, cpuSeconds() - start.cpu, note.c_str());
  // Shows the line as soon as its step ends, even when the output goes to a pipe and would be held
  // in a buffer.
  std::fflush(stdout);
}

// "C" and nine padded digits make exactly 10 characters, the width of the code field: 1234 becomes
// C000001234. Numbers must stay below 1000000000 to keep that width.
std::string codeFor(uint64_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "C%09llu", static_cast<unsigned long long>(n));
  return b;
}

void generate(const std::string& dir, long records) {
  using namespace dbf;
  const std::string path = dir + "/stock.dbf";
  Table::create(path, {charField("code", 10), charField("name", 30), numField("qty", 12, 2)});
  Table t(path, {false, false});
  // The fixed seed gives the same table on each run of the same size, which keeps the times of two
  // runs comparable.
  std::mt19937_64 rng(42);
  for (long i = 0; i < records; ++i) {
    t.appendBlank();
    t.putString(0, codeFor(rng() % 1000000000ull));
    // Rows 0, 7, 14 and so on hold INOX, which makes 142,858 matches in a million records for the
    // later scan on the name.
    t.putString(1, i % 7 == 0 ? "SURUB INOX" : "ARTICOL DE TEST");
    // Quantities run from 0.00 to 9999.99. Only remainders 0 to 99 fall below 1, so the filter
    // '<1' keeps about 100 rows in a million.
    t.putNumber(2, static_cast<double>(rng() % 1000000) / 100.0);
  }
  t.commit();
  IndexInfo info;
  info.keyExpr = "CODE";
  info.keySize = 10;
  // The key is read from field 0, which must agree with the expression CODE and the key size of 10
  // set above. Building the index after the appends spares them its upkeep.
  t.createIndex(dir + "/code.ntx", info, [](Table& tb) { return std::string(tb.raw(0)); });
  t.close();
}

}  // namespace

int main(int argc, char** argv) {
  long records = 1000000;
  if (const char* env = std::getenv("BENCH_BROWSE_RECORDS")) records = std::atol(env);
  if (argc > 1) records = std::atol(argv[1]);
  // The argument wins over the environment variable. Text that is not a number reads as 0 and is
  // raised to 1000 here.
  if (records < 1000) records = 1000;
  std::string dir =
      argc > 2 ? argv[2]
               : (std::filesystem::temp_directory_path() / ("bench_browse." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::printf("bench_browse: %ld records in %s\n", records, dir.c_str());

  Mark start;
  generate(dir, records);
  report("generate table and code index", start);

  xb::Runtime rt;
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  frame::registerFrame(rt);
  auto device = std::make_unique<con::VirtualTerminal>(25, 80);
  // The raw pointer is taken before the console receives ownership of the device; it is used later
  // to type keys and read the screen.
  con::VirtualTerminal* vt = device.get();
  frame::installConsole(rt, std::move(device));
  rt.setVar("D", xb::Value::string(dir + "/"));
  rt.evalText("DBUSEAREA(.T., , D + 'stock.dbf', 'STOCK', .T., .T.)");
  rt.evalText("DBSETINDEX(D + 'code.ntx')");

  start = Mark();
  // The order of the columns matters to the key strings below: code, name, then quantity, one
  // Ctrl-Right apart.
  frame::Window w(
      rt.evalText("Z_NEWFILEWINDOW('', 1, , 22, , 'Stoc', , {"
                  "Z_NEWFCOLUMN('Cod       ', {|| CODE}, '', '', {|v,f| Z_FEQNE(v,f)}, '', 1),"
                  "Z_NEWFCOLUMN('Denumire                      ', {|| NAME}, '', '', {|v,f| Z_FNAME(v,f)}),"
                  "Z_NEWFCOLUMN('   Cantitate', {|| QTY}, '999999999.99', '', {|v,f| Z_FNUM(v,f)})}, {})"));
  frame::createWindow(rt, w);
  frame::activateWindow(rt, w);
  frame::fwStabilize(rt, w, false);
  report("open the window, first page", start);

  // The keys are queued before the window loop starts, and the closing Esc makes that loop return.
  // The same window object serves each run, so the filter and the current column carry over to the
  // next one.
  auto run = [&](const std::string& keys) {
    vt->type(keys + "{Esc}");
    frame::runFileWindow(rt, w);
  };
  auto shownTop = [&] { return vt->text(w.originRow() + 2, w.originCol(), 10); };
  std::string pages;
  for (int i = 0; i < 100; ++i) pages += "{PgDn}";

  start = Mark();
  run("C0001");
  report("indexed filter 'C0001' (seek range)", start, "top " + shownTop());
  start = Mark();
  run(pages);
  report("100 x PgDn under the indexed filter", start, "top " + shownTop());

  start = Mark();
  // Ctrl-Y drops the code filter first, then two steps right lead from the code column to the
  // quantity.
  run("{Ctrl-Y}{Ctrl-Right}{Ctrl-Right}<1");
  report("non-indexed filter QTY '<1' (scan)", start, "top " + shownTop());
  start = Mark();
  run(pages);
  report("100 x PgDn under the non-indexed filter", start, "top " + shownTop());

  start = Mark();
  // One step left is enough because the previous runs left the window on the quantity column.
  run("{Ctrl-Y}{Ctrl-Left}INOX");
  report("non-indexed filter NAME 'INOX' (scan, 1 in 7)", start, "top " + shownTop());
  start = Mark();
  run(pages);
  report("100 x PgDn under it", start, "top " + shownTop());

  start = Mark();
  run("{Ctrl-Y}{End}");
  report("no filter, End (last record)", start, "top " + shownTop());

  xdb::workAreas(rt).closeAll();
  // Only the directory made up here is removed; one named on the command line stays, with its
  // table and index.
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
