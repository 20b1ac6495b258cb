// The ledgers over a year of 40,000 lots in 4,000 receipts, 25,000 documents
// of 250,000 lines, 30,000 receipts of invoices and 6,000 payments of
// receipts: the stock-card extraction of December (its openings built from
// the whole year, its criterion a compiled xBase expression), December's
// weighted average, the customer and the supplier sheets in lei (the lei
// documents alone, and every document), the sales and purchases journals of
// the second quarter through the print dialog to a list file, and the
// stock-lots browse on the virtual console under a filter typed on the
// article name (its first screen, then paged to the end);
// beside each, one plain DBEVAL walk over the tables it reads, in the same
// run. Prints the times and their ratios.
//   bench_ledgers [scale]   (scale 0.1 builds a tenth of the year)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "../support/bench_support.h"
#include "console/keys.h"
#include "console/virtual_terminal.h"
#include "fixture_year.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "ledgers/facf/facf.h"
#include "ledgers/lotf1/lotf1.h"
#include "output/output.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using benchsupport::since;
using xb::Value;

// One DBEVAL over each table, as a script would walk it.
double walk(xb::Runtime& rt, const std::vector<const char*>& aliases) {
  double seconds = 0;
  for (const char* a : aliases) {
    rt.evalText(std::string("Z_USEALIAS('") + a + "')");
    const auto t = benchsupport::Clock::now();
    rt.evalText(std::string("DBSELECTAREA(FIL_") + a + "), DBEVAL({|| NIL})");
    seconds += since(t);
  }
  return seconds;
}

void put(dbf::Table& t, const char* field, const std::string& v) { t.putString(size_t(t.fieldIndex(field)), v); }

long count(xb::Runtime& rt, const char* alias) {
  rt.evalText(std::string("Z_USEALIAS('") + alias + "')");
  return long(rt.evalText(std::string("DBSELECTAREA(FIL_") + alias + "), LASTREC()").asNumber());
}

void report(const char* what, double run, double base, long rows) {
  std::printf("%-44s %8.3f s   walk %7.3f s   ratio %5.2f   (%ld rows)\n", what, run, base, base > 0 ? run / base : 0,
              rows);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
  const benchledgers::YearSize size = benchledgers::YearSize{}.scaled(scale > 0 ? scale : 1.0);
  char tmpl[] = "/tmp/benchledgersXXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  benchledgers::declareYearTables(s);
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchledgers::registerYearRoutines(rt);
  auto device = std::make_unique<con::VirtualTerminal>(25, 80);
  con::VirtualTerminal* vt = device.get();
  frame::installConsole(rt, std::move(device));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  rt.declarePublic("ApelBat", Value::logical(true));
  frame::loadCatalogue(rt, dir);
  rt.evalText("Z_LOADCOLORS('" + dir + "', 'CULORI')");
  frame::logState(rt, Value::logical(true));
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 12, 1)));
  size_t listed = 0;
  // The list the screen destination would show: its size (BENCH_SHOW: its first lines).
  output::state(rt).viewStandIn = [&listed](const output::ViewedList& v) {
    if (FILE* f = std::fopen(v.file.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      listed = size_t(std::ftell(f));
      std::fseek(f, 0, SEEK_SET);
      char line[512];
      for (int i = 0; getenv("BENCH_SHOW") && i < 16 && std::fgets(line, sizeof line, f); ++i) std::fputs(line, stdout);
      std::fclose(f);
    }
  };
  {
    // The weighted average follows the goods accounts; the journals are of a quarter.
    frame::OpenTables tables(rt);
    for (const char* a : {"stat", "apl"}) tables.use(a, "E");
    dbf::Table& stat = *frame::tableOf(rt, "stat");
    std::string params;
    frame::putSubMemo(rt, params, "S_PARAM",
                      "[FISE_MAGAZIE]\r\nCRIT_CMPL := \"LEFT(CONT,3)=='371'\"\r\n"
                      "[JURNAL_VINZARI]\r\nPERIOADA := \"T\"\r\nLATIME_A4 := \"DA\"\r\n"
                      "[JURNAL_CUMPARARI]\r\nPERIOADA := \"T\"\r\n");
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
    // Access without passwords.
    dbf::Table& apl = *frame::tableOf(rt, "apl");
    apl.appendBlank();
    put(apl, "CODE", "M");
    apl.commit();
  }
  auto t = benchsupport::Clock::now();
  benchledgers::buildYear(rt, dir, size);
  std::printf("year built in %.1f s: %ld lots, %ld receipts, %ld documents, %ld lines, %ld receipts and payments\n",
              since(t), count(rt, "lotm"), count(rt, "tran"), count(rt, "fac"), count(rt, "facr"), count(rt, "inc"));
  xdb::workAreas(rt).closeAll();

  // The stock cards of December.
  frame::OpenTables cards(rt);
  cards.use("lotf", "EW");
  for (const char* a : {"lotm", "nomm", "tran", "gest", "grm", "tdoc"}) cards.tryUse(a, "S");
  ledgers::CardCriteria c;
  c.from = xb::julianFromYmd(2026, 12, 1);
  c.to = xb::julianFromYmd(2026, 12, 31);
  c.flags = ledgers::CardFlags::of("DDD ");
  double base = walk(rt, {"lotm", "tran", "fac", "facr"});
  t = benchsupport::Clock::now();
  const bool extracted = ledgers::lotf1Extract(rt, c);
  const double extraction = since(t);
  report(extracted ? "stock cards of December (openings: the year)" : "stock cards: STOPPED", extraction, base,
         count(rt, "lotm") + count(rt, "facr"));
  const long cardRows = count(rt, "lotf");

  base = walk(rt, {"lotf", "fac", "facr"});
  t = benchsupport::Clock::now();
  const bool averaged = ledgers::lotfCmpl(rt, false);
  report(averaged ? "weighted average of December" : "weighted average: REFUSED", since(t), base, cardRows);
  cards.close();
  xdb::workAreas(rt).closeAll();

  // The customer sheets in lei over the year, by client and invoice, then the supplier sheets
  // by supplier and receipt part: the lei documents only (a criterion: receipts and payments are
  // read per document), then every document in lei.
  auto partnerSheets = [&](ledgers::Side side, const char* sheet, const char* documents, const char* who) {
    frame::OpenTables tables(rt);
    tables.use(sheet, "EW");
    for (const char* a : {documents, "inc", "firm", "clie"}) tables.tryUse(a, "S");
    for (const char kind : {'L', ' '}) {
      ledgers::SheetCriteria sc;
      sc.from = xb::julianFromYmd(2026, 1, 1);
      sc.to = xb::julianFromYmd(2026, 12, 31);
      sc.currencyKind = kind;
      sc.grouping = "DF   ";
      base = walk(rt, {documents, "inc", "firm"});
      t = benchsupport::Clock::now();
      const bool sheeted = ledgers::sheetExtract(rt, side, sc);
      const double took = since(t);
      const std::string what = std::string(who) + (!sheeted      ? " sheets: STOPPED"
                                                   : kind == 'L' ? " sheets, lei documents"
                                                                 : " sheets, all documents in lei");
      report(what.c_str(), took, base, count(rt, documents) + count(rt, "inc"));
      std::printf("%44s %ld sheet rows\n", "", count(rt, sheet));
    }
    tables.close();
    xdb::workAreas(rt).closeAll();
  };
  partnerSheets(ledgers::Side::Clients, "facf", "fac", "customer");
  partnerSheets(ledgers::Side::Suppliers, "furf", "tran", "supplier");

  // The journals of the second quarter, as the menu runs them, through the
  // print dialog (its screen destination: a list file, its viewer stood in).
  rt.declarePublic("DATACURENTA", Value::date(xb::julianFromYmd(2026, 5, 15)));
  auto journal = [&](const char* what, const char* routine, const std::vector<const char*>& read) {
    base = walk(rt, read);
    xdb::workAreas(rt).closeAll();
    listed = 0;
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    t = benchsupport::Clock::now();
    rt.evalText(routine);
    const double took = since(t);
    long rows = 0;
    for (const char* a : read) rows += count(rt, a);
    report(what, took, base, rows);
    std::printf("%44s list of %zu bytes%s\n", "", listed, vt->pending() ? " (keys left)" : "");
    xdb::workAreas(rt).closeAll();
  };
  journal("sales journal, second quarter", "FAC_PRJUR('1')", {"fac", "facr", "firm"});
  journal("purchases journal, second quarter", "TRAN_PRJUR('1')", {"tran", "lotm", "nomm", "firm"});

  // The stock-lots browse as the menu opens it: its first screen, the names
  // view, a filter typed on the article name a key at a time, then PgDn
  // until the screen stops changing. F11 marks each moment.
  {
    std::vector<benchsupport::Clock::time_point> marks;
    std::vector<std::string> screens;
    auto screen = [vt] {
      std::string s;
      for (int r = 0; r < 23; ++r) s += vt->text(r, 0, 80) + "\n";
      return s;
    };
    const size_t filtered = 3;  // the marks before the paging
    rt.registerFunction("B_MARK", [&](xb::Runtime&, xb::Args&) {
      const auto now = benchsupport::Clock::now();
      const std::string shown = screen();
      // A PgDn that changed nothing: the end.
      if (marks.size() >= filtered && shown == screens.back()) {
        vt->type("{Esc}");
        return Value();
      }
      marks.push_back(now);
      screens.push_back(shown);
      if (marks.size() >= filtered) vt->type("{PgDn}{Wait 1}{F11}");
      return Value();
    });
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F11, "", frame::block(rt, "{|| B_MARK()}")));
    const std::string filter = "ARTICOL 12";
    std::string keys = "{Wait 1}{F11}{Enter}{Down}{Enter}{Wait 1}{F11}";
    for (char c : filter) keys += std::string(1, c) + "{Wait 0.3}";
    keys += "{Wait 1}{F11}";
    base = walk(rt, {"lotm", "tran", "nomm"});
    xdb::workAreas(rt).closeAll();
    vt->type(keys);
    t = benchsupport::Clock::now();
    rt.evalText("OP_LOTM(NIL, 'S')");
    const double all = since(t);
    if (marks.size() < filtered) {
      std::printf("stock-lots browse: only %zu of its marks (keys left: %zu)\n%s", marks.size(), vt->pending(),
                  screen().c_str());
    } else {
      auto between = [&](size_t a, size_t b) { return std::chrono::duration<double>(marks[b] - marks[a]).count(); };
      const long lots = count(rt, "lotm");
      report("stock lots, first screen", std::chrono::duration<double>(marks[0] - t).count(), base, lots);
      report("stock lots, the names view", between(0, 1), base, lots);
      report(("name filter '" + filter + "' typed: first screen").c_str(), between(1, 2), base, lots);
      report("the same, paged to the end", between(2, marks.size() - 1), base, lots);
      std::printf("%44s %zu x PgDn, %.3f s from the menu to the end\n", "", marks.size() - filtered, all);
      // BENCH_SHOW prints the filter's first and last screens.
      if (getenv("BENCH_SHOW")) std::printf("%s%s", screens[filtered - 1].c_str(), screens.back().c_str());
    }
    xdb::workAreas(rt).closeAll();
  }
  std::filesystem::remove_all(dir);
  return 0;
}
