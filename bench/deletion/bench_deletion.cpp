// Deletion of old documents: a database of settled receipts, each with one
// sold-out lot and its payment, and of collected invoices, each with its line
// on that lot and its collection, all deleted through the five stages, every
// document in its own journal transaction. Prints the time a document.
//   bench_deletion [receipts]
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
#include "frame/messages.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/tables.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "partners/partners.h"
#include "payments/payments.h"
#include "receipts/receipts.h"
#include "shell/docs/deldolma.h"
#include "xbase/dates.h"
#include "xbase/numfmt.h"

namespace {

using benchsupport::since;
using xb::Value;

// Goes from the alias to its slot, then to the work area and its table. The alias must already be
// open, since the area is dereferenced at once.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}

// Appends a record: text fields as given, numbers after a "#", dates after a "@".
void add(dbf::Table& t, std::initializer_list<std::pair<const char*, std::string>> fields) {
  // Fields not named in the list keep the blank value of the new record.
  t.appendBlank();
  for (auto& [f, v] : fields) {
    const size_t i = size_t(t.fieldIndex(f));
    // The first character picks the type: "#100" is stored as the number 100, "@20250109" as a
    // date, and anything else, the empty string included, as text. A text value can therefore not
    // begin with either mark.
    if (!v.empty() && v[0] == '#')
      t.putNumber(i, std::atof(v.c_str() + 1));
    else if (!v.empty() && v[0] == '@')
      t.putDate(i, v.substr(1));
    else
      t.putString(i, v);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int receipts = argc > 1 ? std::atoi(argv[1]) : 2000;
  char tmpl[] = "/tmp/benchdelXXXXXX";
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array. The
  // final slash lets file names be appended directly.
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  benchsupport::declarePlatformTables(s);
  partners::declarePartnerTables(s);
  goods::declareGoodsTables(s);
  receipts::declareReceiptTables(s);
  invoices::declareInvoiceTables(s);
  payments::declarePaymentTables(s);
  // The directory is created from the schema, so the tables of every module used below have to be
  // declared before this call.
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  partners::registerPartners(rt);
  goods::registerGoods(rt);
  receipts::registerReceipts(rt);
  invoices::registerInvoices(rt);
  payments::registerPayments(rt);
  // What is left to collect, where the invoices do not say it yet.
  if (!rt.hasFunction("FAC_REST"))
    rt.registerFunction("FAC_REST", [](xb::Runtime&, xb::Args& a) {
      // Rounds the difference of the two arguments to two decimals: 119 and 19 give 100.00. It is
      // registered only after the modules, so a function they bring themselves is kept.
      return Value::number(xb::roundHalfAway(a.num(0) - a.num(1), 2), 12, 2);
    });
  frame::installConsole(rt, std::make_unique<con::VirtualTerminal>(25, 80));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  // Answers each message with true, so no step waits for a key, and sends errors to stderr, apart
  // from the times on stdout.
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  {
    // The block ends this set of open tables before the stages run and before the second set opens
    // the same aliases.
    frame::OpenTables tables(rt);
    for (const char* a : {"tran", "lotm", "fac", "facr", "inc"}) tables.use(a, "E");
    for (int i = 0; i < receipts; ++i) {
      // The receipt and the invoice of one round share the number. Days cycle through 1 to 28
      // January 2025, with a zero added below 10: round 8 gives @20250109 and round 9 gives
      // @20250110.
      const std::string nr = std::to_string(100000 + i),
                        day = "@202501" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(1 + i % 28);
      add(table(rt, "tran"), {{"NRJUR", "MR"},
                              {"NRTRAN", nr},
                              {"GEST", "G1"},
                              {"DATAINT", day},
                              {"STARE", "V  "},
                              {"CODL", "F"},
                              {"VAL", "#100"},
                              {"PLA", "#100"}});
      // STOCI and IESIRI are both 5, so nothing remains of the lot and it does not hold its
      // receipt back.
      add(table(rt, "lotm"), {{"NRTRAN", nr}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "#5"}, {"IESIRI", "#5"}});
      // The payment of the receipt, for its full 100. As the invoice below has the same number,
      // TIPIP and TIPFACT are what separate this record from the collection.
      add(table(rt, "inc"), {{"NRJUR", "CAS"},
                             {"DATA", day},
                             {"TIPIP", "P"},
                             {"NRFAC", nr},
                             {"TIPFACT", "F"},
                             {"STARE", "V  "},
                             {"SUMAFAC", "#100"}});
      // VALINC and VALPLA are equal and the collection carries the same 119, which makes the
      // invoice a settled one.
      add(table(rt, "fac"), {{"NRJUR", "MVF"},
                             {"TIP", "FAC"},
                             {"NRFAC", nr},
                             {"DATAFAC", day},
                             {"STARE", "V  "},
                             {"CODL", "F"},
                             {"VALINC", "#119"},
                             {"VALPLA", "#119"}});
      // The line points to the lot by receipt number, article and store, and its quantity of 5
      // accounts for all that left the lot.
      add(table(rt, "facr"),
          {{"TIP", "FAC"}, {"NRFAC", nr}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"NRTRAN", nr}, {"CANT", "#5"}});
      add(table(rt, "inc"), {{"NRJUR", "CAS"},
                             {"DATA", day},
                             {"TIPIP", "I"},
                             {"NRFAC", nr},
                             {"TIPFACT", " "},
                             {"STARE", "V  "},
                             {"SUMAFAC", "#119"}});
    }
    for (const char* a : {"tran", "lotm", "fac", "facr", "inc"}) table(rt, a).commit();
  }

  // Has to stand before the private variables declared below, which belong to this frame.
  xb::Runtime::PrivateFrame privates(rt);
  // The limit date lies after the last generated day, 28 January, so all the documents count as
  // old.
  rt.declarePrivate("D", Value::date(xb::julianFromYmd(2025, 2, 1)));
  rt.declarePrivate("DD_OPTC", Value::string("N"));
  rt.declarePrivate("DD_OPTMA", Value::string("N"));
  Value counters = Value::newArray();
  // The five zeros must be in place before the first stage. The stages count through STERSE, and
  // the totals are read back from the same array at the end.
  for (int i = 0; i < 5; ++i) counters.arrayPtr()->items.push_back(Value::number(0));
  rt.declarePrivate("STERSE", counters);
  frame::OpenTables tables(rt);
  for (const char* a : {"tran", "lotm", "fac", "facr", "inc"}) tables.use(a, "E");
  // The empty first entry lets the stage number, 1 to 5, serve directly as the index.
  const char* what[] = {"",
                        "output lines of unvalidated documents",
                        "lots and their lines",
                        "receipts and payments",
                        "invoices and collections",
                        "loose cash records"};
  for (int stage = 1; stage <= 5; ++stage) {
    auto t0 = std::chrono::steady_clock::now();
    shell::docs::etapa(rt, stage, false);
    // The time is taken before anything is printed. It is then divided by the number of receipts,
    // which is also the number of invoices: 0.5 s over 2,000 gives 250 us.
    const double secs = since(t0);
    std::printf("stage %d (%s) over %d receipts and %d invoices: %.0f ms, %.1f us a receipt\n", stage, what[stage],
                receipts, receipts, secs * 1e3, secs * 1e6 / receipts);
  }
  const auto& n = counters.arrayPtr()->items;
  std::printf("deleted: %.0f receipts, %.0f lots, %.0f output documents, %.0f lines, %.0f cash records\n",
              n[0].asNumber(), n[1].asNumber(), n[2].asNumber(), n[3].asNumber(), n[4].asNumber());
  // Closed by hand because the destructor would run only when main returns, after the directory
  // has been deleted.
  tables.close();
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
