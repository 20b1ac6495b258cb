// Documents: an invoice of 2,000 lines drawn from 500 lots computed,
// validated final and cancelled under the journal transaction, its type's
// validation formulas summing the totals of every line. Prints the times.
//   bench_invoice_validation [lines] [lots]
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
#include "frame/messages.h"
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "goods/goods.h"
#include "invoices/invoices.h"
#include "invoices/valid/facvalid.h"
#include "output/output.h"
#include "partners/partners.h"
#include "receipts/receipts.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;
using benchsupport::since;

// The line formulas of an invoice type: the accounting price, the cost
// moved into the lot and the document's totals.
std::string validationText() {
  // The statements after #RIND run for each invoice line, and their order matters: XF_VCIST is set
  // before XF_TOTCONT adds it. A quantity of 4 at 13.5 gives 54.00, which then enters the total.
  // The totals pile up from line to line, so a statement repeated here would count twice.
  return "#INCEPUT\r\n    # XF_CODLISTA := 'F'\r\n#RIND\r\n"
         "    # XF_PUCONT := XF_PUCONTL\r\n"
         "    # XF_VCIST := ROUND(XF_CANTIT * XF_PUCONTL, 2)\r\n"
         "    # XF_TOTLIV := XF_TOTLIV + XF_VLIV\r\n"
         "    # XF_TOTVINZ := XF_TOTVINZ + XF_VVINZ\r\n"
         "    # XF_TOTTVA := XF_TOTTVA + XF_VTVA\r\n"
         "    # XF_TOTFAC := XF_TOTFAC + XF_VLIV + XF_VTVA\r\n"
         "    # XF_TOTCONT := XF_TOTCONT + XF_VCIST\r\n"
         "    #DACA XF_TVA > 0\r\n"
         "        # XF_CONTI := IIF(LEN(TRIM(XF_CODM)) > 3, '707', '7071')\r\n";
}

// The alias has to be open in the current set of tables; the work area is used directly.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}
// Two overloads choose the field type from the argument. A plain 0 or another integer goes to the
// numeric one, because converting int to double ranks above building a string, while quoted text
// goes to this one.
void put(dbf::Table& t, const char* f, const std::string& v) { t.putString(size_t(t.fieldIndex(f)), v); }
void put(dbf::Table& t, const char* f, double v) { t.putNumber(size_t(t.fieldIndex(f)), v); }

}  // namespace

int main(int argc, char** argv) {
  // The defaults place four lines on each lot, and the stock and tax rates written below fit that
  // proportion.
  const int lines = argc > 1 ? std::atoi(argv[1]) : 2000;
  const int lots = argc > 2 ? std::atoi(argv[2]) : 500;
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
  // The company's VAT periods, as an installation keeps them.
  s.declare({"l_",
             "L_",
             "",
             "Perioade",
             "",
             {dbf::charField("SL_00", 7), dbf::dateField("SL_08"), dbf::dateField("SL_081"),
              dbf::charField("SL_000", 1), dbf::charField("SL_000I", 3)},
             {}});
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  partners::registerPartners(rt);
  goods::registerGoods(rt);
  receipts::registerReceipts(rt);
  invoices::registerInvoices(rt);
  frame::installConsole(rt, std::make_unique<con::VirtualTerminal>(25, 80));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  // Nobody confirms the totals.
  rt.declarePublic("ApelBat", Value::logical(true));
  frame::loadCatalogue(rt, dir);
  frame::logState(rt, Value::logical(true));
  // Lets the actions run without an operator: messages get the answer true, and those at error
  // level or above are also written to stderr.
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  const int64_t day = xb::julianFromYmd(2026, 3, 10);
  // Earlier than the invoice date of 10 March, so the document falls after this date.
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 3, 1)));
  rt.declarePublic("X_OPER", Value::string("E"));
  {
    // Holds the tables open just for filling them; the set ends with the block, before the timed
    // actions open theirs.
    frame::OpenTables tables(rt);
    for (const char* a : {"tjur", "tdoc", "nomm", "tran", "lotm", "fac", "facr", "stat", "l_"}) tables.use(a, "E");
    dbf::Table& stat = table(rt, "stat");
    std::string params;
    frame::putSubMemo(rt, params, "S_PARAM", "[IESIRI]\r\nVALID_ANAF = 'NU'\r\n");
    // Written into the record the table already stands on, with no append.
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
    dbf::Table& periods = table(rt, "l_");
    periods.appendBlank();
    // The single period runs from 2013 to the end of 2030 and so contains the date of the invoice.
    // If that date is moved, it should stay within these limits.
    periods.putDate(size_t(periods.fieldIndex("SL_08")), "20130101");
    periods.putDate(size_t(periods.fieldIndex("SL_081")), "20301231");
    put(periods, "SL_000", "L");
    put(periods, "SL_000I", "N");
    periods.commit();
    dbf::Table& j = table(rt, "tjur");
    for (const char* code : {"MV", "MVF"}) {
      j.appendBlank();
      put(j, "NRJUR", code);
      put(j, "DENUM", "Facturi");
    }
    j.commit();
    std::string memo;
    frame::putSubMemo(rt, memo, "MACHETA", "T");
    // The validation text joins the layout in one memo string, each under its own name, and the
    // string is stored once in the document type.
    frame::putSubMemo(rt, memo, "VALIDARE", validationText());
    dbf::Table& t = table(rt, "tdoc");
    t.appendBlank();
    put(t, "NRJUR", "MVF");
    put(t, "COD", "FCT");
    put(t, "MODEL", "A");
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.commit();
    dbf::Table& n = table(rt, "nomm");
    for (int i = 0; i < lots; ++i) {
      n.appendBlank();
      put(n, "COD", "ART" + std::to_string(10000 + i));
      put(n, "DENUM", "Articol " + std::to_string(i));
      put(n, "TVA", i % 5 ? 19 : 0);
      put(n, "MASAB", 1.25);
    }
    n.commit();
    dbf::Table& r = table(rt, "tran");
    // The receipt from which the lots come. It is marked "V  " from the start, unlike the invoice,
    // because only the invoice is put through validation here.
    r.appendBlank();
    for (auto [f, v] : {std::pair{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                        {"MODEL", "A"}, {"STARE", "V  "}})
      put(r, f, v);
    r.putDate(size_t(r.fieldIndex("DATAINT")), xb::dtos(day));
    put(r, "NB_UPD", 0);
    r.commit();
    dbf::Table& l = table(rt, "lotm");
    for (int i = 0; i < lots; ++i) {
      l.appendBlank();
      put(l, "NRTRAN", "260001");
      put(l, "CODMAT", "ART" + std::to_string(10000 + i));
      put(l, "GEST", "G1");
      put(l, "TIP", "C");
      // Ample for the default run: lot 3 is drawn on by four lines of 4 pieces, 16 in all, and no
      // lot gives more. Far more lines over fewer lots could use up the 1000.
      put(l, "STOCI", 1000);
      // Accounting prices cycle through 10.5 to 22.5, so neighbouring lots have different costs.
      put(l, "PCONT", 10.5 + i % 13);
      put(l, "NB_UPD", 0);
    }
    l.commit();
    dbf::Table& h = table(rt, "fac");
    // The invoice under test is the only record of the table, which is why going to the top finds
    // it later. Its type FCT and model A match the document type that holds the formulas.
    h.appendBlank();
    for (auto [f, v] : {std::pair{"NRJUR", "MVF  "}, {"TIP", "FCT"}, {"NRFAC", "000001"}, {"MODEL", "A"},
                        {"TIPBENEF", "F"}, {"CODBENEF", "0000001"}, {"CODL", "F"}, {"STARE", "   "}})
      put(h, f, v);
    h.putDate(size_t(h.fieldIndex("DATAFAC")), xb::dtos(day));
    h.putLogical(size_t(h.fieldIndex("FACTVA")), true);
    put(h, "NB_UPD", 0);
    h.commit();
    dbf::Table& f = table(rt, "facr");
    for (int i = 0; i < lines; ++i) {
      f.appendBlank();
      put(f, "TIP", "FCT");
      put(f, "NRFAC", "000001");
      put(f, "CODMAT", "ART" + std::to_string(10000 + i % lots));
      put(f, "GEST", "G1");
      put(f, "NRTRAN", "260001");
      put(f, "CANT", 1 + i % 4);
      put(f, "PULIV", 20 + i % 7);
      put(f, "PUVIN", 20 + i % 7);
      put(f, "TVAN", i % 5 ? 19 : 0);
      put(f, "ICM", i % 5 ? 19 : 0);
      put(f, "NB_UPD", 0);
    }
    f.commit();
  }

  // Places the work area on the invoice and then times only the validation call, not the opening
  // of the tables. The call receives no document number, so the selected area and its current
  // record decide what is worked on.
  auto runAction = [&](const char* action, const char* what) {
    frame::OpenTables tables(rt);
    tables.use("fac");
    table(rt, "fac").goTop();
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "fac"));
    // Stays false unless the action reports success, and the printed line then ends in "(failed)".
    bool ok = false;
    auto t0 = std::chrono::steady_clock::now();
    invoices::facValidate(rt, action, Value::logical(true), &ok);
    // Read before printing, then divided by the number of lines: 0.4 s over 2,000 lines is 200 us
    // a line.
    const double secs = since(t0);
    std::printf("%s of an invoice of %d lines over %d lots: %.0f ms, %.1f us a line%s\n", what, lines, lots,
                secs * 1e3, secs * 1e6 / lines, ok ? "" : " (failed)");
  };
  // Each action starts from what the one before left in the tables. The cancellation undoes the
  // first final validation, and this lets the last one run on the same invoice again.
  runAction(invoices::kCompute, "computation");
  runAction(invoices::kFinal, "final validation");
  runAction(invoices::kCancel, "cancellation");
  runAction(invoices::kFinal, "final validation again");
  // Runs after the last action has closed its tables, as each set lives only inside the lambda.
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
