// Table engine workloads on a generated table: prints each one's time and rate.
// Usage: bench_tables [records] [directory]; BENCH_TABLES_RECORDS also sets the size.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "dbf/fields.h"
#include "dbf/table.h"
#include "xdb/workareas.h"

using namespace dbf;

namespace {

using Clock = std::chrono::steady_clock;

// The elapsed time is read before any formatting, so printing is not part of the figure. A zero
// elapsed time prints a rate of 0 instead of dividing, and the flush shows each result as soon as
// its workload ends.
void report(const char* what, Clock::time_point start, double count, const char* unit) {
  double s = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%-44s %9.3f s  %12.0f %s/s\n", what, s, s > 0 ? count / s : 0.0, unit);
  std::fflush(stdout);
}

// Key functions address fields by position, in the order main passes them to Table::create: 0
// CODE, 1 DAY, 2 QTY, 3 NAME. Each one must build the same key as the expression text given to
// info(), both when an index is created and when it is opened again.
struct Keys {
  KeyFunction code = [](Table& t) { return std::string(t.raw(0)); };
  // A date is stored as eight digits, year first, so these keys sort by day and then by code. For
  // example 20230407 and C000000042 give 20230407C000000042, the 18 characters declared for
  // daycode.ntx.
  KeyFunction dayCode = [](Table& t) {
    std::string k(t.raw(1));
    k.append(t.raw(0));
    return k;
  };
  // Width 12 and 2 decimals repeat the definition of QTY and the sizes given to info() for
  // qty.ntx; the three must change together.
  KeyFunction qty = [](Table& t) { return numericKey(t.getNumber(2), 12, 2); };
};

// The size must equal the length of the key that the matching function returns; decimals matter
// only for the numeric key.
IndexInfo info(const char* expr, uint16_t size, uint16_t dec = 0) {
  IndexInfo i;
  i.keyExpr = expr;
  i.keySize = size;
  i.keyDecimals = dec;
  return i;
}

// The result fills the ten characters of CODE exactly: 42 becomes C000000042. Callers keep n below
// 1,000,000,000, since a tenth digit would no longer fit the field or its key.
std::string codeFor(uint64_t n) {
  char b[16];
  std::snprintf(b, sizeof b, "C%09llu", static_cast<unsigned long long>(n));
  return b;
}

// The same filter as an xBase expression compiled once and evaluated per
// record through a work area, as table windows and listings run it.
void compiledFilterScan(const std::string& dbfPath, long records) {
  xb::Runtime rt;
  xb::registerBuiltins(rt);
  xdb::registerDatabaseFunctions(rt);
  auto& w = xdb::workAreas(rt);
  w.use(dbfPath, "BENCH", true, true);
  xdb::Area& a = *w.current();
  // The block is compiled before the clock starts, so the figure holds only its evaluation on each
  // record.
  w.setFilter(a, xb::compileBlock(rt, "{|| QTY > 5000 .AND. !EMPTY(CODE)}"), "QTY > 5000 .AND. !EMPTY(CODE)");
  long n = 0;
  auto start = Clock::now();
  for (a.table->goTop(); !a.table->eof(); a.table->skip()) ++n;
  // The rate divides by all the records, not by n, because the filter also has to test the records
  // it rejects.
  report("filtered scan, compiled xBase expression", start, static_cast<double>(records), "records");
  std::printf("  (%ld records passed)\n", n);
  w.closeAll();
}

}  // namespace

int main(int argc, char** argv) {
  long records = 1000000;
  // The command line wins over the environment, which wins over the default. Text that is not a
  // number reads as 0 and ends up at the minimum of 1000.
  if (const char* env = std::getenv("BENCH_TABLES_RECORDS")) records = std::atol(env);
  if (argc > 1) records = std::atol(argv[1]);
  if (records < 1000) records = 1000;
  std::string dir =
      argc > 2 ? argv[2]
               : (std::filesystem::temp_directory_path() / ("bench_tables." + std::to_string(getpid()))).string();
  std::filesystem::create_directories(dir);
  std::string dbfPath = dir + "/stock.dbf";
  std::printf("bench_tables: %ld records in %s\n", records, dir.c_str());

  Keys keys;
  // A fixed seed gives the same codes on each run of the same size, so that figures can be
  // compared.
  std::mt19937_64 rng(42);
  // The codes stay in memory so that the seek workload can ask for keys known to be in the table.
  std::vector<uint64_t> codes(static_cast<size_t>(records));
  for (auto& c : codes) c = rng() % 1000000000ull;

  Table::create(dbfPath, {charField("code", 10), dateField("day"), numField("qty", 12, 2), charField("name", 30)});
  try {
    Table t(dbfPath, {false, false});
    // The indexes are created while the table is empty, so each append below has to maintain all
    // three.
    t.createIndex(dir + "/code.ntx", info("CODE", 10), keys.code);
    t.createIndex(dir + "/daycode.ntx", info("DTOS(DAY)+CODE", 18), keys.dayCode);
    t.createIndex(dir + "/qty.ntx", info("QTY", 12, 2), keys.qty);

    auto start = Clock::now();
    char day[9];
    for (long i = 0; i < records; ++i) {
      t.appendBlank();
      t.putString(0, codeFor(codes[static_cast<size_t>(i)]));
      // Days stop at 28, which makes each generated date valid in any month; the years run from
      // 2020 to 2025.
      std::snprintf(day, sizeof day, "%04d%02d%02d", 2020 + static_cast<int>(rng() % 6),
                    1 + static_cast<int>(rng() % 12), 1 + static_cast<int>(rng() % 28));
      t.putDate(1, day);
      // Values run from 0.00 to 9999.99, so about half of the records pass the QTY > 5000 filters.
      t.putNumber(2, static_cast<double>(rng() % 1000000) / 100.0);
      t.putString(3, "ARTICOL DE TEST");
    }
    t.commit();
    report("append, 3 indexes open (exclusive)", start, static_cast<double>(records), "records");

    // The same three files are created again below, this time from a full table, so they are
    // closed first.
    t.closeIndexes();
    for (auto [file, expr, size, dec, key] : {std::tuple{"/code.ntx", "CODE", 10, 0, keys.code},
                                              std::tuple{"/daycode.ntx", "DTOS(DAY)+CODE", 18, 0, keys.dayCode},
                                              std::tuple{"/qty.ntx", "QTY", 12, 2, keys.qty}}) {
      start = Clock::now();
      t.createIndex(dir + file, info(expr, static_cast<uint16_t>(size), static_cast<uint16_t>(dec)), key);
      std::string what = std::string("index creation ") + expr;
      report(what.c_str(), start, static_cast<double>(records), "keys");
    }
    t.close();

    Table s(dbfPath, {true, false});
    // The order of opening gives the numbers used below: 1 is CODE, 2 is DTOS(DAY)+CODE, 3 is QTY.
    s.openIndex(dir + "/code.ntx", keys.code);
    s.openIndex(dir + "/daycode.ntx", keys.dayCode);
    s.openIndex(dir + "/qty.ntx", keys.qty);

    const long seeks = 100000;
    s.setOrder(1);
    long hits = 0;
    start = Clock::now();
    for (long i = 0; i < seeks; ++i) hits += s.seek(codeFor(codes[rng() % codes.size()]));
    report("random seeks (shared)", start, seeks, "seeks");
    if (hits != seeks) std::printf("  (only %ld of %ld found)\n", hits, seeks);

    s.setOrder(2);
    long n = 0;
    start = Clock::now();
    for (s.goTop(); !s.eof(); s.skip()) ++n;
    report("full skip through DTOS(DAY)+CODE (shared)", start, static_cast<double>(n), "records");

    s.setOrder(0);
    // The filter reads whichever record the table stands on. It is cleared before the later
    // workloads, which need to reach every record.
    s.setFilter([&s] { return s.getNumber(2) > 5000.0; });
    n = 0;
    start = Clock::now();
    for (s.goTop(); !s.eof(); s.skip()) ++n;
    report("filtered scan QTY > 5000 (shared)", start, static_cast<double>(records), "records");
    std::printf("  (%ld records passed)\n", n);
    s.clearFilter();
    compiledFilterScan(dbfPath, records);

    const long updates = 10000;
    start = Clock::now();
    for (long i = 0; i < updates; ++i) {
      // Record numbers start at 1, so the remainder is shifted by one to cover 1 to records.
      s.goTo(1 + static_cast<uint32_t>(rng() % static_cast<uint64_t>(records)));
      if (!s.lockRecord()) continue;
      s.putNumber(2, static_cast<double>(rng() % 1000000) / 100.0);
      s.unlockAll();
    }
    // The commit comes before the report, so its cost is counted in the updates.
    s.commit();
    report("updates under record locks (qty key moves)", start, updates, "updates");
    IndexCheck c = s.checkIndex(3);
    std::printf("  (qty index check: %s)\n", c.ok ? "ok" : c.problem.c_str());

    // The multi-user path: append lock, count reread and index locks on every record.
    const long sharedAppends = std::min(records / 10, 100000L);
    start = Clock::now();
    for (long i = 0; i < sharedAppends; ++i) {
      if (!s.appendBlank()) continue;
      s.putString(0, codeFor(rng() % 1000000000ull));
      s.putDate(1, "20260101");
      s.putNumber(2, static_cast<double>(rng() % 1000000) / 100.0);
      s.unlockAll();
    }
    report("append, 3 indexes open (shared)", start, static_cast<double>(sharedAppends), "records");
  } catch (const Error& e) {
    std::printf("error: %s\n", e.what());
  }
  // Only the generated temporary directory is removed; one named on the command line keeps its
  // files.
  if (argc <= 2) std::filesystem::remove_all(dir);
  return 0;
}
