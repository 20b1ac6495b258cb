// The output-documents window over 100,000 documents of 1,000 partners on
// the virtual console: opening it on the newest, a partner's filter on the
// client column (its index order), paging under it, and a filter on the
// amount left to collect (a scan). Prints the times.
//   bench_fac_browse [documents]
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "../support/bench_support.h"
#include "console/virtual_terminal.h"
#include "dbf/table.h"
#include "frame/catalogue.h"
#include "frame/frame.h"
#include "frame/keys.h"
#include "console/keys.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "partners/partners.h"
#include "receipts/receipts.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;
using benchsupport::since;

// Returns the table behind an alias that is already open.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}

// Processor time of the whole process, in seconds. The runs below subtract a reading taken at
// their start.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Pads to seven digits, so 123 becomes 0000123, the form in which the filter strings below name a
// partner.
std::string code(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%07d", n);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const int documents = argc > 1 ? std::atoi(argv[1]) : 100000;
  // With the default of 100,000 documents each partner has exactly 100, the figure quoted in the
  // label of the paging run.
  const int partners = 1000;
  char tmpl[] = "/tmp/benchfacXXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  frame::declareFrameTables(s);
  output::declareOutputTables(s);
  shell::declareShellTables(s);
  scripts::declareScriptTables(s);
  scripts::declareTemplateTables(s);
  partners::declarePartnerTables(s);
  goods::declareGoodsTables(s);
  receipts::declareReceiptTables(s);
  invoices::declareInvoiceTables(s);
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  partners::registerPartners(rt);
  goods::registerGoods(rt);
  receipts::registerReceipts(rt);
  invoices::registerInvoices(rt);
  auto device = std::make_unique<con::VirtualTerminal>(25, 80);
  // Kept because the console takes over the device on the next line, while the runs still have to
  // type keys and look at the screen.
  con::VirtualTerminal* vt = device.get();
  frame::installConsole(rt, std::move(device));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  rt.evalText("Z_LOADCOLORS('" + dir + "', 'CULORI')");
  frame::logState(rt, Value::logical(true));
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 3, 1)));
  rt.declarePublic("DATACURENTA", Value::date(xb::julianFromYmd(2026, 3, 10)));
  auto t0 = std::chrono::steady_clock::now();
  {
    frame::OpenTables tables(rt);
    for (const char* a : {"tjur", "firm", "fac", "stat", "apl"}) tables.use(a, "E");
    // The application's record: access without passwords.
    dbf::Table& apl = table(rt, "apl");
    apl.appendBlank();
    apl.putString(size_t(apl.fieldIndex("CODE")), "M");
    apl.commit();
    dbf::Table& stat = table(rt, "stat");
    std::string params;
    frame::putSubMemo(rt, params, "S_PARAM", "[CALENDAR]\r\nZILE_SARB := {}\r\nZILE_NELUC := {}\r\n");
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
    dbf::Table& j = table(rt, "tjur");
    for (auto [c, n] : {std::pair{"MV", "Iesiri"}, {"MVF", "Facturi"}}) {
      j.appendBlank();
      j.putString(size_t(j.fieldIndex("NRJUR")), c);
      j.putString(size_t(j.fieldIndex("DENUM")), n);
      j.putString(size_t(j.fieldIndex("APLIC")), "M");
    }
    j.commit();
    dbf::Table& f = table(rt, "firm");
    for (int i = 1; i <= partners; ++i) {
      f.appendBlank();
      f.putString(size_t(f.fieldIndex("COD")), code(i));
      f.putString(size_t(f.fieldIndex("DENUM")), "Client " + std::to_string(i));
    }
    f.commit();
    dbf::Table& d = table(rt, "fac");
    for (int i = 0; i < documents; ++i) {
      d.appendBlank();
      for (auto [fl, v] : {std::pair{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"MODEL", "A"}, {"TIPBENEF", "F"}, {"CODL", "F"}})
        d.putString(size_t(d.fieldIndex(fl)), v);
      // Dropping the first of the seven digits leaves a six-digit number: document 0 is 100000 and
      // document 99,999 is 199999.
      d.putString(size_t(d.fieldIndex("NRFAC")), code(100000 + i).substr(1));
      // Partners take turns, so the documents of one partner lie 1,000 records apart. Partner
      // 0000123 has records 122, 1122, 2122 and so on, counted from 0.
      d.putString(size_t(d.fieldIndex("CODBENEF")), code(1 + i % partners));
      // One document in three, starting with the first, keeps a blank state.
      d.putString(size_t(d.fieldIndex("STARE")), i % 3 ? "V  " : "   ");
      // The integer division puts 200 documents on each day, with dates rising along with the
      // numbers. The default count fills 500 days, from 1 January 2025 to 15 May 2026.
      d.putDate(size_t(d.fieldIndex("DATAFAC")), xb::dtos(xb::julianFromYmd(2025, 1, 1) + i / 200));
      d.putNumber(size_t(d.fieldIndex("VALINC")), 100 + i % 97);
      // Equal to VALINC except in every fourth document, where it is 0. That leaves 25,000 of
      // 100,000 documents with a difference for the '#0' scan to find.
      d.putNumber(size_t(d.fieldIndex("VALPLA")), i % 4 ? 100 + i % 97 : 0);
      d.putNumber(size_t(d.fieldIndex("NB_UPD")), 0);
    }
    d.commit();
  }
  // Covers writing the records and closing their tables, since the block above has ended, but not
  // creating the directory or registering the modules.
  std::printf("bench_fac_browse: %d documents of %d partners written in %.2f s\n", documents, partners, since(t0));

  // Each run opens the window, types the keys, and leaves it and the screen.
  auto run = [&](const char* what, const std::string& keys) {
    // The keys must be queued first, because OP_FAC returns only once the window is left. F12 goes
    // in before Esc so that the screen is printed while the window is still up; this printing then
    // counts in the measured time.
    vt->type("{Wait 1}" + keys + (getenv("BENCH_SHOW") ? "{F12}" : "") + "{Esc}");
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    rt.evalText("OP_FAC()");
    // Keys still pending mean that the window closed before reading them all, so the time does not
    // stand for the step in the label.
    std::printf("%-58s %8.1f ms (cpu %.1f ms)%s\n", what, since(start) * 1e3, (cpuSeconds() - cpu) * 1e3,
                vt->pending() ? " (keys left)" : "");
    std::fflush(stdout);
  };
  // BENCH_SHOW prints the screen as each run leaves it.
  if (getenv("BENCH_SHOW")) {
    // The lambda copies the pointer, not the device, and so prints the screen as it is at the
    // moment of the call, all 25 rows of 80 columns.
    rt.registerFunction("B_SHOW", [vt](xb::Runtime&, xb::Args&) {
      for (int r = 0; r < 25; ++r) std::printf("%s\n", vt->text(r, 0, 80).c_str());
      return Value();
    });
    // Bound among the global keys, before the first run, so that F12 works inside the window that
    // OP_FAC opens.
    frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F12, "", frame::block(rt, "{|| B_SHOW()}")));
  }
  std::string pages;
  for (int i = 0; i < 20; ++i) pages += "{PgDn}";
  // Each run opens a new window, so no filter carries over and each key string starts from the
  // first column. The later times include the opening, and this run shows how much that is.
  run("open on the newest document, first page", "");
  // One step right reaches the client column, where the text typed is the partner type, a dash and
  // the padded code.
  run("partner filter F-0000123 on the client column (order 3)", "{Ctrl-Right}F-0000123");
  run("the same filter, then 20 x PgDn through its 100 documents", "{Ctrl-Right}F-0000123" + pages);
  run("partner filter F-0000999, then End", "{Ctrl-Right}F-0000999{End}");
  // Three steps right lead to the amount. Without an order to seek in, rows are tested one after
  // another until the page is full.
  run("filter on the amount left to collect #0 (a scan)", "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}#0");
  // End makes the filter look for its last match, so the difference from the run above is the cost
  // of going through the rest of the table.
  run("the same scan, then End (through every document)", "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}#0{End}");
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
