// Documents: a goods receipt of 2,000 lots validated, calculated and
// cancelled under the journal transaction, its type's validation template
// running 30 statements a lot over the receipt variables. Prints the times.
//   bench_documents [lots]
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
#include "output/output.h"
#include "partners/partners.h"
#include "receipts/receipts.h"
#include "receipts/tranvalid.h"
#include "scripts/scripts.h"
#include "services/services.h"
#include "shell/shell.h"
#include "xbase/dates.h"
#include "xdb/workareas.h"

namespace {

using xb::Value;
using benchsupport::since;

// Thirty statements a lot over the receipt variables: values, sums,
// conditions, an account chosen by text.
std::string validationText() {
  // Builds one opening statement and, under #RIND, six copies of a group of five, which gives the
  // 30 statements a lot named in the printed lines. Change the number of copies or the group and
  // that text must change too.
  std::string s = "#INCEPUT\r\n    # XR_CODLISTA := 'F'\r\n#RIND\r\n";
  for (int i = 0; i < 6; ++i) {
    s += "    # XR_VCONT := ROUND(XR_CANTIT * XR_PUINR, 2)\r\n";
    // The total gains the same value six times for each lot, so it serves as work to be timed and
    // not as a true sum of the receipt.
    s += "    # XR_TOTCONT := XR_TOTCONT + XR_VCONT\r\n";
    s += "    #DACA XR_TVAN > 0\r\n";
    // Indented deeper because it depends on the #DACA condition above. The factor cancels out, so
    // the price comes back unchanged apart from rounding: 10.5 * 119 / 119 is 10.5.
    s += "        # XR_PUCONT := ROUND(XR_PUINR * (100 + XR_TVAN) / (100 + XR_TVAN), 2)\r\n";
    // A text longer than three characters, such as ART10000, selects '371'.
    s += "    # XR_CONTM := IIF(LEN(TRIM(XR_CODM)) > 3, '371', '3711')\r\n";
  }
  return s;
}

// Works only for an alias opened beforehand through OpenTables; the area found is used without a
// further test.
dbf::Table& table(xb::Runtime& rt, const char* alias) {
  return *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
}

}  // namespace

int main(int argc, char** argv) {
  const int lots = argc > 1 ? std::atoi(argv[1]) : 2000;
  char tmpl[] = "/tmp/benchdocXXXXXX";
  // The working directory is new for each run, so the tables start empty of earlier results. The
  // slash at the end is needed where names are joined to it.
  const std::string dir = std::string(mkdtemp(tmpl)) + "/";
  setenv("STATION", "01", 1);

  frame::Schema s;
  benchsupport::declarePlatformTables(s);
  partners::declarePartnerTables(s);
  goods::declareGoodsTables(s);
  receipts::declareReceiptTables(s);
  frame::createDataDirectory(s, dir);
  xb::Runtime rt;
  benchsupport::registerPlatform(rt);
  partners::registerPartners(rt);
  goods::registerGoods(rt);
  receipts::registerReceipts(rt);
  frame::installConsole(rt, std::make_unique<con::VirtualTerminal>(25, 80));
  rt.setClock(std::make_shared<benchsupport::QuietClock>());
  rt.declarePublic("Z_APPLCODE", Value::string("M"));
  frame::loadCatalogue(rt, dir);
  frame::logState(rt, Value::logical(true));
  // Nobody sits at the virtual console, so messages are answered with true here. Errors still
  // reach stderr, which helps to explain a line marked "(failed)".
  frame::state(rt).messageStandIn = [](int level, const std::string& text) {
    if (level >= frame::kError) std::fprintf(stderr, "%s\n", text.c_str());
    return true;
  };
  const int64_t day = xb::julianFromYmd(2026, 3, 10);
  rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 3, 1)));
  rt.declarePublic("X_OPER", Value::string("E"));
  {
    // These tables are used only to write the data. The block ends before the first action, which
    // opens its own set.
    frame::OpenTables tables(rt);
    for (const char* a : {"tjur", "tdoc", "cnts", "nomm", "tran", "lotm", "stat"}) tables.use(a, "E");
    dbf::Table& stat = table(rt, "stat");
    std::string params;
    frame::putSubMemo(rt, params, "S_PARAM", "[INTRARI]\r\nVALID_ANAF = 'NU'\r\n");
    // No record is appended to this table, unlike the others: the settings go into the record it
    // already stands on.
    stat.putMemo(size_t(stat.fieldIndex("DESCR")), params);
    stat.commit();
    dbf::Table& j = table(rt, "tjur");
    j.appendBlank();
    j.putString(size_t(j.fieldIndex("NRJUR")), "MR");
    j.putString(size_t(j.fieldIndex("DENUM")), "Receptii");
    j.commit();
    std::string memo;
    frame::putSubMemo(rt, memo, "MACHETA", "C");
    // Adds a second named section to the same memo text; both sections are then stored together in
    // the DESCR field of the document type.
    frame::putSubMemo(rt, memo, "VALIDARE", validationText());
    dbf::Table& t = table(rt, "tdoc");
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("NRJUR")), "MR");
    t.putString(size_t(t.fieldIndex("COD")), "NIR");
    t.putString(size_t(t.fieldIndex("MODEL")), "A");
    t.putMemo(size_t(t.fieldIndex("DESCR")), memo);
    t.commit();
    dbf::Table& c = table(rt, "cnts");
    c.appendBlank();
    c.putString(size_t(c.fieldIndex("GEST")), "G1");
    c.putString(size_t(c.fieldIndex("CONT")), "371");
    c.commit();
    dbf::Table& n = table(rt, "nomm");
    for (int i = 0; i < lots; ++i) {
      n.appendBlank();
      // The lots below rebuild the same code from the same counter, ART10000 for the first, and
      // that is how each lot finds its article. Both loops must keep the same formula.
      n.putString(size_t(n.fieldIndex("COD")), "ART" + std::to_string(10000 + i));
      n.putString(size_t(n.fieldIndex("DENUM")), "Articol " + std::to_string(i));
      // Articles 0, 5, 10 and so on get rate 0 and the others 19, so 400 of 2,000 have no tax.
      n.putNumber(size_t(n.fieldIndex("TVA")), i % 5 ? 19 : 0);
      n.putNumber(size_t(n.fieldIndex("MASAB")), 1.25);
    }
    n.commit();
    dbf::Table& r = table(rt, "tran");
    // The only receipt in the table. Its number, 260001, is repeated in each lot, and its state is
    // left blank so that it can still be validated.
    r.appendBlank();
    for (auto [f, v] : {std::pair{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                        {"MODEL", "A"}, {"STARE", "   "}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}})
      r.putString(size_t(r.fieldIndex(f)), v);
    r.putDate(size_t(r.fieldIndex("DATAINT")), xb::dtos(day));
    r.putDate(size_t(r.fieldIndex("DATADOC")), xb::dtos(day));
    r.putNumber(size_t(r.fieldIndex("NB_UPD")), 0);
    r.commit();
    dbf::Table& l = table(rt, "lotm");
    for (int i = 0; i < lots; ++i) {
      l.appendBlank();
      l.putString(size_t(l.fieldIndex("NRTRAN")), "260001");
      l.putString(size_t(l.fieldIndex("CODMAT")), "ART" + std::to_string(10000 + i));
      l.putString(size_t(l.fieldIndex("GEST")), "G1");
      l.putString(size_t(l.fieldIndex("TIP")), "C");
      // Quantities cycle through 1 to 9 and prices through 10.5 to 22.5. Lot 20 has 3 pieces at
      // 17.5, a value of 52.5.
      l.putNumber(size_t(l.fieldIndex("STOCI")), 1 + i % 9);
      l.putNumber(size_t(l.fieldIndex("PACH")), 10.5 + i % 13);
      l.putNumber(size_t(l.fieldIndex("PINR")), 10.5 + i % 13);
      l.putNumber(size_t(l.fieldIndex("NB_UPD")), 0);
    }
    l.commit();
  }

  // Opens the tables afresh for one action and times the action alone. No document number is
  // passed on, so the receipt must be the current record of the selected area; moving to the top
  // is enough because there is only one.
  auto runAction = [&](const char* action, const char* what) {
    frame::OpenTables tables(rt);
    tables.use("tran");
    table(rt, "tran").goTop();
    xdb::workAreas(rt).selectArea(frame::slotOf(rt, "tran"));
    // Starts as false, so the printed line says "(failed)" unless the action reports success.
    bool ok = false;
    auto t0 = std::chrono::steady_clock::now();
    receipts::tranValid(rt, action, &ok);
    const double secs = since(t0);
    std::printf("%s of a receipt of %d lots, 30 statements a lot: %.0f ms, %.1f us a lot%s\n", what, lots,
                secs * 1e3, secs * 1e6 / lots, ok ? "" : " (failed)");
  };
  // The order counts, as each action works on the state the previous one left: the cancellation
  // needs a validated receipt, and the last validation needs a cancelled one.
  runAction(receipts::kCalculate, "calculation");
  runAction(receipts::kValidate, "final validation");
  runAction(receipts::kCancel, "cancellation");
  runAction(receipts::kValidate, "final validation again");
  std::system(("rm -rf " + dir).c_str());
  return 0;
}
