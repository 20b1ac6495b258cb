// The engine driven the way installations drive it: every workload is xBase
// text compiled by the runtime (blocks handed to DBEVAL and AEVAL, FIELDPUT
// and DBSEEK inside blocks, index keys as expressions) on a generated stock
// table with three indexes. Prints one time per workload.
// Usage: bench_workload [records] [directory]; BENCH_WORKLOAD_RECORDS also sets
// the size (default 1,000,000; 300,000 compares with the figures of the notes).
// Each line shows the processor time (user and system), the wall time and the page
// faults: on a busy machine the first is the one to compare.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "xbase/allocator.h"
#include "xbase/error.h"
#include "xbase/runtime.h"
#include "xdb/workareas.h"

namespace {

using Clock = std::chrono::steady_clock;
using xb::Value;

rusage usage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u;
}

double cpuSeconds(const rusage& u) {
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

struct Mark {
  Clock::time_point wall = Clock::now();
  rusage use = usage();
};

struct Spent {
  double cpu, wall;
  long faults;  // pages the process touched for the first time: dear on virtual machines
};

Spent since(const Mark& m) {
  rusage now = usage();
  return {cpuSeconds(now) - cpuSeconds(m.use), std::chrono::duration<double>(Clock::now() - m.wall).count(),
          now.ru_minflt - m.use.ru_minflt};
}

void report(const std::string& what, Spent s) {
  std::printf("%-64s %8.3f s  (wall %.3f s, %ld page faults)\n", what.c_str(), s.cpu, s.wall, s.faults);
  std::fflush(stdout);
}

struct Bench {
  xb::Runtime rt;
  long records;
  Bench(long n, const std::string& dir) : records(n) {
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    rt.settings.defaultDir = dir;
  }
  Value run(const std::string& text) { return rt.eval(*rt.compile(text)); }
  Value block(const std::string& text) { return run(text); }
  // Evaluates a block once per i in 1..n, as a script loop calls a compiled statement.
  void loop(const Value& b, long n) {
    for (long i = 1; i <= n; ++i) rt.evalBlock(b, {Value::integer(double(i))});
  }
  void openStock(bool shared) {
    run("DBCLOSEALL()");
    run(std::string("DBUSEAREA(.F., NIL, \"stock\", \"STOCK\", ") + (shared ? ".T." : ".F.") + ")");
    run("DBSETINDEX(\"code\"), DBSETINDEX(\"daycode\"), DBSETINDEX(\"qty\")");
  }
};

}  // namespace

int main(int argc, char** argv) {
  long records = 1000000;
  if (const char* env = std::getenv("BENCH_WORKLOAD_RECORDS")) records = std::atol(env);
  if (argc > 1) records = std::atol(argv[1]);
  if (records < 1000) records = 1000;
  std::string dir =
      argc > 2 ? argv[2]
               : (std::filesystem::temp_directory_path() / ("bench_workload." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  // The tables are named without a directory: they go where the benchmark runs.
  std::filesystem::current_path(dir);
  // As the program starts; BENCH_PLAIN_ALLOCATOR=1 keeps the allocator's defaults, to compare.
  const bool plain = std::getenv("BENCH_PLAIN_ALLOCATOR") != nullptr;
  if (!plain) xb::tuneAllocator();
  std::printf("bench_workload: %ld records in %s (%s allocator)\n", records, dir.c_str(), plain ? "default" : "tuned");

  const long seeks = 100000, evaluations = 1000000, updates = 10000, sharedAppends = 30000, elements = 1000000;
  try {
    Bench b(records, dir + "/");
    // Codes are drawn once: the appends and the seeks use the same list.
    std::mt19937_64 rng(42);
    auto codeList = [&](long n) {
      Value list = Value::newArray(size_t(n));
      char code[16];
      for (auto& c : list.arrayPtr()->items) {
        std::snprintf(code, sizeof code, "C%09llu", static_cast<unsigned long long>(rng() % 1000000000ull));
        c = Value::string(code);
      }
      return list;
    };
    Value codes = codeList(records), more = codeList(sharedAppends);
    Value picks = Value::newArray(size_t(seeks));
    for (auto& p : picks.arrayPtr()->items) p = Value::integer(double(1 + rng() % uint64_t(records)));
    Value targets = Value::newArray(size_t(updates));
    for (auto& p : targets.arrayPtr()->items) p = Value::integer(double(1 + rng() % uint64_t(records)));
    b.rt.declarePublic("aCodes", codes);
    b.rt.declarePublic("aMore", more);
    b.rt.declarePublic("aPicks", picks);
    b.rt.declarePublic("aTargets", targets);
    b.rt.declarePublic("nSum", Value::integer(0));
    b.rt.declarePublic("dBase", b.run("STOD(\"20200101\")"));
    b.rt.declarePublic("aBig", b.run("ARRAY(" + std::to_string(elements) + ")"));

    b.run(
        "DBCREATE(\"stock\", {{\"CODE\",\"C\",10,0}, {\"DAY\",\"D\",8,0}, {\"QTY\",\"N\",12,2}, "
        "{\"NAME\",\"C\",30,0}})");
    b.run("DBUSEAREA(.F., NIL, \"stock\", \"STOCK\", .F.)");

    auto fill = [](const char* list) {
      return std::string("FIELDPUT(1, ") + list +
             "[i]), FIELDPUT(2, dBase + i % 2000), FIELDPUT(3, (i * 7919) % 1000000 / 100), "
             "FIELDPUT(4, \"ARTICOL DE TEST\")";
    };
    Value append = b.block("{|i| DBAPPEND(), " + fill("aCodes") + "}");
    Mark start;
    b.loop(append, records);
    b.run("DBCOMMIT()");
    report("append " + std::to_string(records) + " records, 4 FIELDPUTs each (exclusive)", since(start));

    start = Mark();
    b.run(
        "DBCREATEINDEX(\"code\", \"CODE\"), DBCREATEINDEX(\"daycode\", \"DTOS(DAY)+CODE\"), "
        "DBCREATEINDEX(\"qty\", \"STR(QTY,12,2)\")");
    report("build 3 indexes (CODE, DTOS(DAY)+CODE, STR(QTY,12,2))", since(start));

    b.openStock(false);
    b.run("DBSETORDER(1)");
    Value seek = b.block("{|i| DBSEEK(aCodes[aPicks[i]])}");
    start = Mark();
    b.loop(seek, seeks);
    report(std::to_string(seeks) + " random DBSEEKs", since(start));

    b.run("DBSETORDER(2)");
    start = Mark();
    b.run("DBEVAL({|| nSum += QTY})");
    report("DBEVAL over every record in DTOS(DAY)+CODE order", since(start));

    Value skip = b.block("{|| DBSKIP(), EOF()}");
    b.run("DBGOTOP()");
    start = Mark();
    while (!b.rt.evalBlock(skip).asBool()) {}
    report("DBSKIP through every record in DTOS(DAY)+CODE order", since(start));

    Value expr = b.block(
        "{|i| ROUND(i * 1.19, 2) > 100 .AND. DTOS(dBase + i % 365) >= \"20200601\" .AND. "
        "STR(i / 1000, 12, 3) <> \"\"}");
    start = Mark();
    b.loop(expr, evaluations);
    report(std::to_string(evaluations) + " evaluations of a block (ROUND, DTOS, STR, comparisons)", since(start));

    b.openStock(true);
    Value update = b.block("{|i| DBGOTO(aTargets[i]), IIF(RLOCK(), (FIELDPUT(3, FIELDGET(3) + 1), DBUNLOCK()), NIL)}");
    start = Mark();
    b.loop(update, updates);
    report(std::to_string(updates) + " record-locked updates of an indexed field (shared)", since(start));

    Value sharedAppend = b.block("{|i| DBAPPEND(), " + fill("aMore") + ", DBUNLOCK()}");
    start = Mark();
    b.loop(sharedAppend, sharedAppends);
    report(std::to_string(sharedAppends) + " appends to a shared table with 3 indexes", since(start));
    b.run("DBCLOSEALL()");

    start = Mark();
    b.run("AEVAL(aBig, {|x, i| i})");
    Spent empty = since(start);
    report("AEVAL over " + std::to_string(elements) + " elements with {|x,i| i}", empty);

    start = Mark();
    b.run("AEVAL(aBig, {|x, i| STR(i / 100, 12, 3)})");
    Spent withStr = since(start);
    std::printf("%-64s %8.0f ns  (wall %.0f ns)\n", "STR(i/100,12,3) per call",
                (withStr.cpu - empty.cpu) / double(elements) * 1e9,
                (withStr.wall - empty.wall) / double(elements) * 1e9);

    // A formula's block with parameters, called through EVAL from an AEVAL block
    // as templates and formulas call theirs.
    b.rt.declarePublic("nCount", Value::integer(0));
    b.rt.declarePublic("bCheck", b.block(
        "{|n, c, d| IIF(ROUND(n * 1.19, 2) > 100 .AND. c = \"AB\" .AND. DTOS(d) >= \"20200601\", nCount++, NIL), "
        "STR(n / 1000, 12, 3)}"));
    start = Mark();
    b.run("AEVAL(aBig, {|x, i| EVAL(bCheck, i, \"ABC\", dBase + i % 365)})");
    report(std::to_string(elements) + " EVALs of a 3-parameter block from an AEVAL block", since(start));

    // Appends by a block that AEVAL calls, on a table of its own opened exclusive, no index.
    const long blockAppends = 300000;
    b.run("DBCREATE(\"items\", {{\"CODE\",\"C\",10,0}, {\"NAME\",\"C\",30,0}, {\"PRICE\",\"N\",12,2}, "
          "{\"DAY\",\"D\",8,0}})");
    b.run("DBUSEAREA(.T., NIL, \"items\", \"ITEMS\", .F.)");
    start = Mark();
    b.run("AEVAL(ARRAY(" + std::to_string(blockAppends) +
          "), {|x, i| DBAPPEND(), ITEMS->CODE := STRZERO(i, 10), ITEMS->NAME := \"ARTICOL \" + STR(i, 8), "
          "ITEMS->PRICE := i / 7, ITEMS->DAY := STOD(\"20240101\") + i % 365}), DBCOMMIT()");
    report(std::to_string(blockAppends) + " appends by an AEVAL block, 4 fields (exclusive, no index)", since(start));
    b.run("DBCLOSEALL()");
  } catch (const xb::XbError& e) {
    std::printf("error: %s\n", e.what());
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
  }
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
