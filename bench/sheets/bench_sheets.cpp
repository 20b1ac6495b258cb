// The client sheets' listings over an extraction of 20,000 rows (5,000
// invoices of 500 partners, grouped by partner and invoice: opening, invoice,
// receipt and closing rows), run by name as the window's " Listare" runs
// them, through the print dialog to a list file: the sheets (FACF_FISA) and
// the balance (FACF_BALANTA), against one plain walk over the table.
//   bench_sheets [rows]
#include <sys/resource.h>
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
#include "frame/frame.h"
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "ledgers/ledgers.h"
#include "output/viewer.h"
#include "partners/partners.h"
#include "payments/payments.h"
#include "receipts/receipts.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using benchsupport::since;
using xb::Value;

// Goes from alias to slot to work area. The alias must be in use at the time of the call, because
// the area's table is dereferenced directly.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}

// User plus system time of this process so far. Callers subtract two readings; a wall time well
// above the difference means that the run was waiting rather than computing.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

// Pads with zeros to at least width: code(1, 7) is "0000001". A longer number isn't cut to the
// width, but the buffer holds no more than 15 characters.
std::string code(int n, int width) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", width, n);
  return b;
}

// The two overloads choose text or number by the argument's C++ type, so a numeric field needs a
// numeric argument. Dates go through putDate instead.
void put(dbf::Table& t, const char* field, const std::string& v) { t.putString(size_t(t.fieldIndex(field)), v); }
void put(dbf::Table& t, const char* field, double v) { t.putNumber(size_t(t.fieldIndex(field)), v); }

}  // namespace

int main(int argc, char** argv) {
  const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
  // An invoice takes four rows, so a remainder is dropped: 10 rows asked for give 2 invoices and 8
  // rows. The default 20,000 rows make 5,000 invoices, ten for a partner.
  const int invoices = rows / 4, partners = 500;
  char tmpl[] = "/tmp/benchsheetsXXXXXX";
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
  rt.evalText("Z_LOADCOLORS('" + dir + "', 'CULORI')");
  frame::logState(rt, Value::logical(true));
  // Answers messages with true instead of showing them, so that no run stops at one. Errors still
  // reach stderr.
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  size_t listed = 0;
  // Takes the finished list in place of the viewer and notes its size by seeking to the end. If
  // the file can't be opened, listed keeps the 0 that run set.
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) {
    FILE* f = std::fopen(v.file.c_str(), "rb");
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    listed = size_t(std::ftell(f));
    std::fclose(f);
  };
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 2, 1)));
  rt.declarePublic("DATACURENTA", Value::date(xb::julianFromYmd(2026, 3, 10)));
  auto t0 = std::chrono::steady_clock::now();
  {
    frame::OpenTables tables(rt);
    for (const char* a : {"facf", "stat", "apl", "prts", "paps"}) tables.use(a, "E");
    dbf::Table& apl = table(rt, "apl");
    apl.appendBlank();
    put(apl, "CODE", "M");
    apl.commit();
    dbf::Table& stat = table(rt, "stat");
    std::string params;
    // The parameter section is first put into a string under S_PARAM, and that string is then
    // stored as the DESCR memo. No record is appended to stat, so the memo goes into the one it
    // stands on.
    frame::putSubMemo(rt, params, "S_PARAM", "[FISE_CLIENTI]\r\nLATIME_A4 := \"DA\"\r\n");
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
    dbf::Table& p = table(rt, "prts");
    p.appendBlank();
    put(p, "CODE", "EPSON");
    put(p, "NAME", "Epson");
    put(p, "USED", "U1");
    p.commit();
    dbf::Table& pa = table(rt, "paps");
    pa.appendBlank();
    put(pa, "CODE", "LAT");
    put(pa, "USED", "U1");
    put(pa, "LEN", 72);
    put(pa, "WIDTH", 250);
    pa.commit();
    // Grouped by partner and invoice: opening, invoice, receipt, closing.
    dbf::Table& f = table(rt, "facf");
    // The two dates of the period, 16 characters, then 42 spaces: 58 characters, the same in every
    // row.
    const std::string filtru = std::string("2026020120260228") + std::string(42, ' ');
    for (int i = 0; i < invoices; ++i) {
      // Partners repeat after 500 invoices while the number goes on: i = 0 and i = 500 both belong
      // to 0000001, with numbers 100000 and 100500.
      const std::string partner = code(1 + i % partners, 7), nr = code(100000 + i, 6);
      const std::string key = "F-" + partner + nr + " ";
      // Every third invoice has an old balance of 200, and every fourth stays unpaid. For i = 12
      // that is old 200, lei 112, paid 0; for i = 5 it is 0, 105 and 105.
      const double old = i % 3 ? 0 : 200, lei = 100 + i % 97, paid = i % 4 ? lei : 0;
      // The four rows of one invoice. Their dates rise from 31 January through 1 to 20 and 21 to
      // 27 February to the 28th, and the closing row sums the others: for i = 12, 200 + 112 = 312
      // against 0 paid.
      struct R {
        const char* kind;
        const char* tipdoc;
        int64_t date;
        double valfac, valpla;
      } rs[] = {{"B3+", "SOLDP", xb::julianFromYmd(2026, 1, 31), old, 0},
                {"C1+", "FAC", xb::julianFromYmd(2026, 2, 1 + i % 20), lei, 0},
                {"C1-", "CHIT", xb::julianFromYmd(2026, 2, 21 + i % 7), 0, paid},
                {"D2 ", "TSUME", xb::julianFromYmd(2026, 2, 28), old + lei, paid}};
      for (const R& r : rs) {
        f.appendBlank();
        // Partner, invoice number, date and kind, in that order, so sorting by the key keeps an
        // invoice's rows together and puts them in date order. Fixed widths are needed for this;
        // the key is 27 characters long.
        put(f, "CHEIE", key + xb::dtos(r.date) + r.kind);
        put(f, "GRUPARE", std::string("D   F"));
        put(f, "FILTRU", filtru);
        put(f, "TIPINR", r.kind);
        put(f, "TIPPART", "F");
        put(f, "PARTENER", partner);
        put(f, "DENUMIRE", "Client " + std::to_string(1 + i % partners));
        put(f, "CONT", "4111");
        put(f, "JUR", "MVF");
        put(f, "NR", nr);
        put(f, "TIPDOC", r.tipdoc);
        put(f, "NRDOC", nr);
        f.putDate(size_t(f.fieldIndex("DATA")), xb::dtos(r.date));
        f.putDate(size_t(f.fieldIndex("DATADOC")), xb::dtos(r.date));
        f.putDate(size_t(f.fieldIndex("DATASCAD")), xb::dtos(xb::julianFromYmd(2026, 2, 10)));
        put(f, "VALFAC", r.valfac);
        put(f, "VALPLA", r.valpla);
        // The kind is wrapped in a string because comparing two char pointers would compare
        // addresses. Receipt rows get a journal and a file number even where the amount paid is 0.
        if (std::string(r.kind) == "C1-") {
          put(f, "JURIP", "CAS");
          put(f, "NRFILA", code(i, 6));
        }
        put(f, "RS", "RS");
        put(f, "NB_UPD", 0.0);
      }
    }
    f.commit();
  }
  // Prints invoices * 4, the rows really written, which can be fewer than asked for.
  std::printf("bench_sheets: %d sheet rows (%d invoices of %d partners) written in %.2f s\n", invoices * 4, invoices,
              partners, since(t0));

  frame::OpenTables tables(rt);
  tables.use("facf", "EW");
  // The expressions evaluated below, such as DBGOTOP() and EOF(), act on the selected work area,
  // so facf has to be the current one.
  xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facf"));
  rt.declarePublic("X_FLGECRAN", Value::number(1, 0, 0));
  // One plain walk: every row read in key order through the work area.
  {
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    // Moving and testing for the end go through evalText, so this baseline includes evaluating two
    // expressions per row. The amount is read straight from f, the table of the same work area,
    // and so follows the skips.
    rt.evalText("DBSETORDER(1), DBGOTOP()");
    double sum = 0;
    dbf::Table& f = table(rt, "facf");
    const size_t valfac = size_t(f.fieldIndex("VALFAC"));
    while (!rt.evalText("EOF()").asBool()) {
      sum += f.getNumber(valfac);
      rt.evalText("DBSKIP(1)");
    }
    std::printf("%-52s %8.1f ms (cpu %.1f ms)\n", "one plain walk over the table", since(start) * 1e3,
                (cpuSeconds() - cpu) * 1e3);
    (void)sum;
  }
  // Rewinds the table, clears the list size and queues the keys for the print dialog, all before
  // the clocks start, so that the runs begin alike.
  auto run = [&](const char* what, const std::string& routine) {
    rt.evalText("DBSETORDER(1), DBGOTOP()");
    listed = 0;
    vt->type("{End}{Down}{Down}{Enter}{Ctrl-W}");
    const double cpu = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    rt.evalText(routine);
    std::printf("%-52s %8.1f ms (cpu %.1f ms), list of %zu bytes%s\n", what, since(start) * 1e3,
                (cpuSeconds() - cpu) * 1e3, listed, vt->pending() ? " (keys left)" : "");
    // Shows a result as soon as it is ready, also when the output goes to a pipe or a file.
    std::fflush(stdout);
  };
  // The four runs read the same extraction, so their times can be compared with each other and
  // with the plain walk.
  run("FACF_FISA(): the sheets with running balances", "FACF_FISA()");
  run("FACF_FISA('T'): the same with the VAT columns", "FACF_FISA('T')");
  run("FACF_BALANTA(): one line per invoice", "FACF_BALANTA()");
  run("FACF_BALANTA('T'): the same with the VAT columns", "FACF_BALANTA('T')");
  // Closed first, since the next line deletes the files.
  tables.close();
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
