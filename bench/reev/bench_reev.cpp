// The revaluation of open currency invoices at the end of a month: the
// client sheets extracted per invoice, then both methods over every invoice,
// each record with its invoice in a journal transaction of its own. Prints
// the time of each run and a document.
//   bench_reev [invoices]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/bench_support.h"
#include "app/setup.h"
#include "console/virtual_terminal.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/messages.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "ledgers/facf/facf.h"
#include "ledgers/ledgers.h"
#include "partners/partners.h"
#include "payments/payments.h"
#include "receipts/receipts.h"
#include "xbase/dates.h"

namespace {

using benchsupport::since;
using xb::Value;

// Finds the table through the alias's slot and its work area. The alias must already be in use, as
// the area's table is dereferenced directly, and the reference should not be kept past the closing
// of the table.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}

// Appends a record: text fields as given, numbers after a "#", dates after a "@".
void add(dbf::Table& t, std::initializer_list<std::pair<const char*, std::string>> fields) {
  // Fields left out of the list keep the blank value of the new record. Nothing is committed here;
  // the caller does that once after filling.
  t.appendBlank();
  for (auto& [f, v] : fields) {
    const size_t i = size_t(t.fieldIndex(f));
    // The first character picks the type: "#4.9" stores the number 4.9, "@20260227" the date
    // 20260227, and "EUR" or an empty string goes in as text. Text that itself begins with # or @
    // can't be passed this way.
    if (!v.empty() && v[0] == '#')
      t.putNumber(i, std::atof(v.c_str() + 1));
    else if (!v.empty() && v[0] == '@')
      t.putDate(i, v.substr(1));
    else
      t.putString(i, v);
  }
}

// Reads every record of the tables an extraction reads once: the floor of the figures.
double plainWalk(xb::Runtime& rt) {
  frame::OpenTables tables(rt);
  const auto t0 = std::chrono::steady_clock::now();
  double sum = 0;
  for (const char* a : {"fac", "inc"}) {
    tables.use(a, "S");
    dbf::Table& t = table(rt, a);
    // Order 0 is the physical record order, so no index is read and the walk stays the cheapest
    // full pass.
    t.setOrder(0);
    // One amount is read per record, VALINC from fac and SUMA from inc, so that the records are
    // really fetched.
    for (t.goTop(); !t.eof(); t.skip(1)) sum += t.getNumber(0 + size_t(t.fieldIndex(std::string(a) == "fac" ? "VALINC" : "SUMA")));
  }
  const double secs = since(t0);
  // The test uses the sum so that the reads can't be optimised away. The amounts written by main
  // are positive, so the seconds are what comes back.
  return sum > -1 ? secs : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int invoices = argc > 1 ? std::atoi(argv[1]) : 2000;
  char tmpl[] = "/tmp/benchreevXXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  app::declareAllTables(s);
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  app::registerAll(rt);
  auto device = std::make_unique<con::VirtualTerminal>(25, 80);
  con::VirtualTerminal* vt = device.get();
  frame::installConsole(rt, std::move(device));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  // Takes the place of the message display and answers true, so a message doesn't wait for a key.
  // Those at kError or above go to stderr.
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  {
    frame::OpenTables tables(rt);
    for (const char* a : {"fac", "inc", "firm", "csch"}) tables.use(a, "E");
    // Codes 0000001 to 0000050, the same range that i % 50 + 1 gives the invoices below, so every
    // invoice finds its client.
    for (int p = 0; p < 50; ++p) {
      char code[8];
      std::snprintf(code, sizeof code, "%07d", p + 1);
      add(table(rt, "firm"), {{"COD", code}, {"DENUM", "Client " + std::to_string(p + 1)}});
    }
    // The two rates explain the receipts' amounts below: 40 EUR at 4.9 is 196 and at 5 is 200.
    add(table(rt, "csch"), {{"MONEDA", "EUR"}, {"DATAC", "@20260227"}, {"CURS", "#4.9"}, {"CURSREV", "#5"}});
    add(table(rt, "inc"), {{"NRJUR", "MIR01"}, {"NRFILA", "260100"}, {"DATA", "@20260131"}, {"DATADOC", "@20260131"},
                           {"TIPIP", "S"}, {"TIPDOC", "SOLD"}, {"MONEDA", "EUR"}});
    // Numbers run from 260000. Odd invoices also get a receipt of 40 EUR, dated the day of the
    // invoice, against an invoice value of 100 to 106 EUR, so they remain partly open.
    for (int i = 0; i < invoices; ++i) {
      const std::string nr = std::to_string(260000 + i);
      char code[8];
      std::snprintf(code, sizeof code, "%07d", i % 50 + 1);
      // Days 1 to 27, padded to two digits: i = 8 gives 8 < 9, so "0" and "9", and i = 9 gives
      // "10". The dates stay inside the period from 20260201 to 20260228 asked for below.
      const std::string day = "@202602" + std::string(i % 27 < 9 ? "0" : "") + std::to_string(1 + i % 27);
      add(table(rt, "fac"), {{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", nr}, {"DATAFAC", day}, {"STARE", "V  "},
                             {"CODL", "F"}, {"TIPBENEF", "F"}, {"CODBENEF", code}, {"CONT", "4111"}, {"MONEDA", "EUR"},
                             {"DOLINC", "#" + std::to_string(100 + i % 7)}, {"VALINC", "#" + std::to_string(490 + i % 7)},
                             {"DSCAD", "@20260320"}});
      // Half of them part-collected in the month.
      if (i % 2)
        add(table(rt, "inc"), {{"NRJUR", "BAN"}, {"NRFILA", "000001"}, {"DATA", day}, {"DATADOC", day}, {"TIPIP", "I"},
                               {"TIPDOC", "EXT"}, {"NRFAC", nr}, {"TIPFACT", " "}, {"STARE", "V  "}, {"MONEDA", "EUR"},
                               {"SUMAVAL", "#40"}, {"SUMAFAC", "#196"}, {"SUMA", "#200"}});
    }
    // Written out before the block ends, because the plain walk and the extraction open these
    // tables anew.
    for (const char* a : {"fac", "inc", "firm", "csch"}) table(rt, a).commit();
  }
  ledgers::SheetCriteria c;
  c.from = xb::dateFromDtos("20260201");
  c.to = xb::dateFromDtos("20260228");
  c.grouping = "EABF ";
  c.currencyKind = 'V';
  // Taken before the runs because run prints its own time as a multiple of this one.
  const double walk = plainWalk(rt);
  std::printf("plain walk of fac and inc: %.0f ms\n", walk * 1e3);

  frame::OpenTables tables(rt);
  tables.use("facf", "EW");
  for (const char* a : {"fac", "inc", "firm", "tdoc", "tjur", "csch"}) tables.use(a, "S");
  // Captures the criteria and the runtime by reference. It has to run before the first method,
  // which works from the extracted sheets.
  auto extract = [&] {
    const auto t0 = std::chrono::steady_clock::now();
    ledgers::sheetExtract(rt, ledgers::Side::Clients, c);
    std::printf("extraction of %d invoices: %.0f ms\n", invoices, since(t0) * 1e3);
  };
  auto run = [&](const char* what, bool (*fn)(xb::Runtime&, ledgers::Side)) {
    // The answer is queued before the call, as the routine reads its keys from the virtual
    // terminal and nobody is there to type. The clock starts after that.
    vt->type("{Home}{Enter}");
    const auto t0 = std::chrono::steady_clock::now();
    const bool done = fn(rt, ledgers::Side::Clients);
    const double secs = since(t0);
    // A false result is shown as STOPPED, with the time it took until then. With 2,000 invoices,
    // 0.5 s comes to 250 us an invoice. A walk of zero seconds prints a ratio of 0 instead of
    // dividing by it.
    std::printf("%s over %d invoices: %s, %.0f ms, %.1f us an invoice (%.1f plain walks)\n", what, invoices,
                done ? "written" : "STOPPED", secs * 1e3, secs * 1e6 / invoices, walk > 0 ? secs / walk : 0);
  };
  extract();
  // The order of the runs matters: the first appends the records, the second finds them and
  // updates them after a new extraction, and method 2 overwrites what method 1 left. Swapping them
  // would make the labels untrue.
  run("method 1, records appended", ledgers::sheetReev1);
  extract();
  run("method 1 again, records updated", ledgers::sheetReev1);
  run("method 2, records overwritten", ledgers::sheetReev2);
  // The tables are closed before their directory is removed.
  tables.close();
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
