// The ledgers over a year of 40,000 lots, 25,000 documents of 250,000 lines
// and 30,000 receipts and payments: the stock-card extraction of December
// (its openings built from the whole year, its criterion a compiled xBase
// expression), December's weighted average, and the customer sheets in lei
// (the lei documents alone, and every document);
// beside each, one plain DBEVAL walk over the tables it reads, in the same
// run. Prints the times and their ratios.
//   bench_ledgers [scale]   (scale 0.1 builds a tenth of the year)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/bench_support.h"
#include "console/virtual_terminal.h"
#include "fixture_year.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "ledgers/facf/facf.h"
#include "ledgers/lotf1/lotf1.h"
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
  frame::installConsole(rt, std::make_unique<con::VirtualTerminal>(25, 80));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  rt.declarePublic("ApelBat", Value::logical(true));
  frame::loadCatalogue(rt, dir);
  frame::logState(rt, Value::logical(true));
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 12, 1)));
  {
    // The weighted average follows the goods accounts.
    frame::OpenTables tables(rt);
    tables.use("stat", "E");
    dbf::Table& stat = *frame::tableOf(rt, "stat");
    std::string params;
    frame::putSubMemo(rt, params, "S_PARAM", "[FISE_MAGAZIE]\r\nCRIT_CMPL := \"LEFT(CONT,3)=='371'\"\r\n");
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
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

  // The customer sheets in lei over the year, by client and invoice.
  frame::OpenTables sheets(rt);
  sheets.use("facf", "EW");
  for (const char* a : {"fac", "inc", "firm", "clie"}) sheets.tryUse(a, "S");
  // The lei documents only (a criterion: receipts are read per invoice), then every document in lei.
  for (const char kind : {'L', ' '}) {
    ledgers::SheetCriteria sc;
    sc.from = xb::julianFromYmd(2026, 1, 1);
    sc.to = xb::julianFromYmd(2026, 12, 31);
    sc.currencyKind = kind;
    sc.grouping = "DF   ";
    base = walk(rt, {"fac", "inc", "firm"});
    t = benchsupport::Clock::now();
    const bool sheeted = ledgers::sheetExtract(rt, ledgers::Side::Clients, sc);
    report(!sheeted               ? "customer sheets: STOPPED"
           : kind == 'L'          ? "customer sheets, lei documents"
                                  : "customer sheets, all documents in lei",
           since(t), base, count(rt, "fac") + count(rt, "inc"));
  }
  sheets.close();
  return 0;
}
