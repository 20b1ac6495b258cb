// A journaled update: a transaction that takes the before-images of 1, 10
// or 100 records of an indexed table and changes them, with and without its
// operation-log entry. Figures are per transaction.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/journal.h"
#include "frame/oplog.h"
#include "frame/tables.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;

// Fields are found by name, so the column order of FILES.DBF does not matter here. The index
// arguments stay empty for a table catalogued without an index.
void catalogueRow(dbf::Table& t, const char* alias, const char* name, const char* path, const char* user,
                  const char* indf = "", const char* indk = "") {
  t.appendBlank();
  t.putString(size_t(t.fieldIndex("ALIAS")), alias);
  t.putString(size_t(t.fieldIndex("NAME")), name);
  t.putString(size_t(t.fieldIndex("PATH")), path);
  t.putString(size_t(t.fieldIndex("USER")), user);
  t.putString(size_t(t.fieldIndex("INDF1")), indf);
  t.putString(size_t(t.fieldIndex("INDK1")), indk);
}

// A complete data directory in a temporary place, with the runtime opened on it. Each call of the
// benchmark function builds its own and removes it at the end, so no run sees records changed by
// another.
struct Installation {
  std::string dir;
  xb::Runtime rt;

  Installation() {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/benchjurXXXXXX";
    dir = mkdtemp(tmpl);
    ::mkdir((dir + "/JRN").c_str(), 0777);
    dbf::Table::create(dir + "/FILES.DBF",
                       {dbf::charField("ALIAS", 10), dbf::charField("NAME", 12), dbf::charField("PATH", 60),
                        dbf::charField("USER", 30), dbf::charField("OPEN", 10), dbf::charField("INDF1", 12),
                        dbf::charField("INDK1", 60)});
    {
      // The block closes the table before loadCatalogue reads it further down.
      dbf::Table t(dir + "/FILES.DBF", dbf::OpenOptions{false, false});
      catalogueRow(t, "jrn", "", "JRN", "Jurnal");
      catalogueRow(t, "zlog", "ZLOG", "", "Lista evenimente");
      catalogueRow(t, "lotm", "LOTM", "", "Loturi", "LOTLOT", "LOT");
    }
    dbf::Table::create(
        dir + "/ZLOG.DBF",
        {dbf::charField("SA00", 10), dbf::charField("SA01", 1), dbf::dateField("SA03"), dbf::charField("SA04", 8),
         dbf::charField("SB01", 2), dbf::charField("SC01", 8), dbf::charField("SC011", 30), dbf::charField("SC02", 30),
         dbf::numField("SC04", 3), dbf::charField("SD01", 1), dbf::charField("SD02", 1), dbf::charField("SD03", 60)});
    dbf::Table::create(dir + "/LOTM.DBF",
                       {dbf::charField("LOT", 8), dbf::charField("COD", 10), dbf::numField("INTRARI", 14, 3),
                        dbf::numField("IESIRI", 14, 3), dbf::dateField("DATA"), dbf::logicalField("ACTIV"),
                        dbf::charField("DEN", 40), dbf::numField("NB_UPD", 3)});
    xb::registerBuiltins(rt);
    xdb::registerDatabaseFunctions(rt);
    frame::registerFrame(rt);
    rt.declarePublic("Z_APPLCODE", Value::string("M"));
    rt.declarePublic("X_OPER", Value::string("E"));
    rt.setVar("D", Value::string(dir + "/"));
    // Opened by path under a passing alias, since the catalogue is not loaded yet. It is closed
    // again below, and useAlias then reopens it through the catalogue.
    rt.evalText("DBUSEAREA(.T., , D + 'LOTM', 'TMP', .F.)");
    rt.evalText("DBCREATEINDEX(D + 'LOTLOT', 'LOT', {|| LOT})");
    for (int i = 1; i <= 1000; ++i)
      rt.evalText("DBAPPEND(), LOT := STRZERO(" + std::to_string(i) + ", 8), COD := 'C' + STR(" +
                  std::to_string(i % 97) +
                  "), INTRARI := 100, IESIRI := 0, DATA := DATE(), ACTIV := .T., DEN := 'Lot de test', NB_UPD := 0");
    rt.evalText("DBCLOSEAREA()");
    frame::loadCatalogue(rt, dir + "/");
    frame::logState(rt, Value::logical(true));
    if (!frame::useAlias(rt, Value::string("lotm"), Value(), "", Value())) std::abort();
  }
  // The areas are closed while the runtime still exists and before their files are deleted.
  ~Installation() {
    xdb::workAreas(rt).closeAll();
    std::system(("rm -rf " + dir).c_str());
  }
};

// One iteration is one whole transaction; building the installation stays outside the timed loop.
void BM_Transaction(benchmark::State& st) {
  const int records = int(st.range(0));
  const bool logged = st.range(1) != 0;
  Installation inst;
  xb::Runtime& rt = inst.rt;
  auto& w = xdb::workAreas(rt);
  int area = w.areaOfAlias("LOTM");
  // The reference holds for the whole run because nothing in the loop closes the area.
  dbf::Table& t = *w.area(area)->table;
  size_t out = size_t(t.fieldIndex("IESIRI"));
  double qty = 0;
  for (auto _ : st) {
    w.selectArea(area);
    if (logged) {
      // The log lock spans both entries, from the opening "<" to the closing ">".
      if (!frame::logLock(rt)) std::abort();
      frame::zLog(rt, "<", Value(), Value::string("Validare finala"));
    }
    if (!frame::begTransaction(rt, "JURDOLMA").asBool()) std::abort();
    // Steps once per iteration, so every transaction writes a value different from the one stored.
    qty += 1;
    for (int r = 1; r <= records; ++r) {
      // Spreads the records over the table without repeats: 1 gives record 8, 2 gives 15, 100
      // gives 701.
      t.goTo(uint32_t(r * 7 % 1000 + 1));
      t.lockRecord();
      // Has to come before putNumber, or the image would already hold the new quantity.
      frame::writeTransaction(rt, "lotm", t.recno(), "E");
      t.putNumber(out, qty);
    }
    frame::endTransaction(rt);
    if (logged) {
      frame::zLog(rt, ">");
      frame::logUnlock(rt);
    }
    // Record locks are kept until the transaction has ended.
    t.unlockAll();
  }
  st.counters["records/s"] = benchmark::Counter(double(records) * double(st.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Six runs: each record count without and with the log entry.
BENCHMARK(BM_Transaction)
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->ArgNames({"records", "log"})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
