// Document-type templates: a validation template of 30 statements run over
// the 1,000 lines of a document (the type loaded once through the caller's
// cache), and a posting run over 10,000 documents of three posting lines
// each, with equal lines summed into the entries. Prints the times.
//   bench_templates [documents]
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
#include "frame/oplog.h"
#include "frame/schema.h"
#include "frame/screen_glue.h"
#include "frame/submemo.h"
#include "frame/tables.h"
#include "output/output.h"
#include "scripts/scripts.h"
#include "typescreens/cexp.h"
#include "typescreens/common.h"
#include "typescreens/screens.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;

// Sets both the number of FACR records written and the divisor of the per-line and per-statement
// figures.
constexpr int kLines = 1000;

using benchsupport::since;

// Thirty statements over the current line: sums, roundings, conditions and text.
std::string validationText() {
  // The #INCEPUT section zeroes the totals at the start of a document; the #RIND section runs for
  // each line and adds to them.
  std::string s = "#INCEPUT\r\n    # XV_TOT := 0; XV_TVA := 0; XV_CNT := 0\r\n#RIND\r\n";
  // Six rounds of five statements make the thirty that the printed figure divides by. With CANT 2
  // and PRET 11.25, XV_VAL is 22.50 and the six rounds add 135.00 to XV_TOT.
  for (int i = 0; i < 6; ++i) {
    s += "    # XV_VAL := ROUND(FACR->CANT * FACR->PRET, 2)\r\n";
    s += "    # XV_TOT := XV_TOT + XV_VAL\r\n";
    s += "    #DACA FACR->COTA > 0\r\n";
    s += "        # XV_TVA := XV_TVA + ROUND(XV_VAL * FACR->COTA / 100, 2)\r\n";
    s += "    # XV_CNT := XV_CNT + IF(LEN(TRIM(FACR->COD)) > 3, 1, 0)\r\n";
  }
  return s;
}

// Each text line is one posting line of eight parts separated by semicolons, the last being the
// amount. A document with VAL 100 and COST 60 gives the amounts 100, 19 and 60. The report counts
// three lines a document, so it must follow any change here.
std::string postingText() {
  return "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'Factura';'4111';'707';FAC->VAL\r\n"
         "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'TVA';'4111';'4427';ROUND(FAC->VAL * 0.19, 2)\r\n"
         "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'Descarcare';'607';'371';FAC->COST\r\n";
}

// Opens the table directly by path, not through the catalogue, so no index is maintained; FAC and
// FACR are declared without any. The table is closed before returning, which lets the workloads
// open it afterwards.
void fill(const std::string& path, int n, const std::function<void(dbf::Table&, int)>& row) {
  dbf::Table t(path, dbf::OpenOptions{false, false});
  for (int i = 0; i < n; ++i) {
    t.appendBlank();
    row(t, i);
  }
  t.close();
}

}  // namespace

int main(int argc, char** argv) {
  const int documents = argc > 1 ? std::atoi(argv[1]) : 10000;
  // mkdtemp replaces the X characters in this array, so it has to be writable. The slash added
  // after it lets file names be appended directly.
  char tmpl[] = "/tmp/benchtplXXXXXX";
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  benchsupport::declarePlatformTables(s);
  using namespace dbf;
  // The order of these fields is a contract with the fill of FAC.DBF below, which writes them by
  // position 0 to 5.
  s.declare({"fac",
             "FAC",
             "",
             "Facturi/Iesiri",
             "",
             {charField("NRJUR", 5), charField("TIP", 5), charField("NRFAC", 6), dateField("DATAFAC"),
              numField("VAL", 12, 2), numField("COST", 12, 2), numField("NB_UPD", 3)},
             {}});
  s.declare({"facr",
             "FACR",
             "",
             "Linii facturi",
             "",
             {charField("COD", 15), numField("CANT", 12, 3), numField("PRET", 12, 2), numField("COTA", 5, 2),
              numField("NB_UPD", 3)},
             {}});
  // Creates the tables from the schema, so every declaration has to come before it, and the
  // catalogue can be loaded only after it.
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  typescreens::registerTypeScreens(rt);
  frame::installConsole(rt, std::make_unique<con::VirtualTerminal>(25, 80));
  // With this clock a pause returns at once, so waits inside the program do not inflate the times.
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  frame::logState(rt, Value::logical(true));
  // Messages are printed, never waited on.
  frame::state(rt).messageStandIn = [](int, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  {
    std::string memo;
    // Both templates go into one memo under their own names, and that memo is stored in the DESCR
    // field of the document type.
    frame::putSubMemo(rt, memo, "VALIDARE", validationText());
    frame::putSubMemo(rt, memo, "CONTARE", postingText());
    // Through the catalogue's open, so that the indexes follow.
    frame::OpenTables tables(rt);
    tables.use("tjur", "E");
    tables.use("tdoc", "E");
    dbf::Table* j = frame::tableOf(rt, "tjur");
    j->appendBlank();
    // Fields are found by name here because the layout of these tables comes from the platform's
    // declarations, not from this program.
    j->putString(size_t(j->fieldIndex("NRJUR")), "MV");
    j->putString(size_t(j->fieldIndex("DENUM")), "Iesiri");
    j->putString(size_t(j->fieldIndex("APLIC")), "MC");
    j->commit();
    dbf::Table* t = frame::tableOf(rt, "tdoc");
    t->appendBlank();
    // Journal MV, code F and model A identify the type. The documents carry NRJUR MVF and TIP F,
    // each padded to five characters, which is why the calls below pass 'MVF  F    A'.
    t->putString(size_t(t->fieldIndex("NRJUR")), "MV");
    t->putString(size_t(t->fieldIndex("COD")), "F");
    t->putString(size_t(t->fieldIndex("MODEL")), "A");
    t->putMemo(size_t(t->fieldIndex("DESCR")), memo);
    t->commit();
  }
  fill(dir + "FACR.DBF", kLines, [](dbf::Table& t, int i) {
    t.putString(0, "ART" + std::to_string(i % 50));
    t.putNumber(1, 1 + i % 7);
    t.putNumber(2, 10.25 + i % 13);
    // Every fifth line has rate 0, so the #DACA condition is exercised both ways.
    t.putNumber(3, i % 5 ? 19 : 0);
  });
  const int64_t march = xb::julianFromYmd(2026, 3, 1);
  fill(dir + "FAC.DBF", documents, [march](dbf::Table& t, int i) {
    t.putString(0, "MVF");
    t.putString(1, "F");
    char nr[16];
    std::snprintf(nr, sizeof nr, "%06d", i + 1);
    t.putString(2, nr);
    // The dates cycle through 1 to 31 March 2026, the exact range of the posting criteria below,
    // so no document falls outside it.
    t.putString(3, xb::dtos(march + i % 31));
    t.putNumber(4, 100 + i % 50);
    t.putNumber(5, 60 + i % 40);
  });

  // The validation template over the lines of one document.
  {
    frame::OpenTables tables(rt);
    tables.use("tjur");
    tables.use("tdoc");
    tables.use("facr");
    // The cache is public because the evaluated text refers to it by name. It is created once,
    // outside the runs, and so serves all twenty.
    rt.declarePublic("CACHE", Value::newArray());
    // The totals have to outlive a single evalText call, since each line is a separate evaluation
    // that adds to them.
    for (const char* v : {"XV_TOT", "XV_TVA", "XV_CNT", "XV_VAL"}) rt.declarePublic(v, Value::integer(0));
    const int runs = 20;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r) {
      // Starting each run with #INCEPUT resets the totals, so the total printed at the end is that
      // of one document, not of twenty.
      rt.evalText("TDOC_VALPROCESS('MVF  F    A', '#INCEPUT', CACHE)");
      dbf::Table* lines = frame::tableOf(rt, "facr");
      xdb::workAreas(rt).selectArea(frame::slotOf(rt, "facr"));
      for (lines->goTop(); !lines->eof(); lines->skip(1)) rt.evalText("TDOC_VALPROCESS('MVF  F    A', '#RIND', CACHE)");
    }
    const double secs = since(t0) / runs;
    std::printf(
        "validation, 30 statements a line, %d lines: %.1f ms a document, %.2f us a line, %.0f ns a statement"
        " (total %s)\n",
        kLines, secs * 1e3, secs * 1e6 / kLines, secs * 1e9 / (kLines * 30.0),
        rt.evalText("STR(XV_TOT, 14, 2)").asString().c_str());
  }

  // The posting run: a stand-in for the output documents' routine walks them through the type's formulas.
  rt.registerFunction("FAC_CONTARE", [](xb::Runtime& rt, xb::Args&) {
    dbf::Table* t = frame::tableOf(rt, "fac");
    const int area = frame::slotOf(rt, "fac");
    // A fresh cache for each posting run: the type's loading is counted once in the figure and
    // then shared by all the documents.
    Value cache = Value::newArray();
    rt.declarePublic("XB_CACHE", cache);
    for (t->goTop(); !t->eof(); t->skip(1)) {
      // NRJUR and TIP carry no alias in the text below, so they are read from the selected area;
      // selecting it again for each document keeps them on FAC.
      xdb::workAreas(rt).selectArea(area);
      rt.evalText("TDOC_CNTPROCESS(NRJUR + TIP + 'A', '#RIND', XB_CACHE)");
    }
    return Value::logical(true);
  });
  {
    frame::OpenTables tables(rt);
    tables.use("cexp", "E");
    xdb::workAreas(rt).selectArea(0);
    typescreens::PostingCriteria c{march, march + 30, "MV", "", "", false};
    auto t0 = std::chrono::steady_clock::now();
    typescreens::PostingOutcome o = typescreens::runPosting(rt, c);
    const double secs = since(t0);
    std::printf("posting run, %d documents, %d posting lines: %.2f s, %.1f us a document; %d entries%s\n", documents,
                documents * 3, secs, secs * 1e6 / documents, o.entries, o.done ? "" : " (abandoned)");
  }
  // The tables are closed before their directory is deleted.
  xdb::workAreas(rt).closeAll();
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
