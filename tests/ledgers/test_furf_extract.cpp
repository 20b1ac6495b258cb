// The supplier sheets' extraction: each part of a goods receipt on its own
// supplier's sheet, the parts a lei extraction or a part filter keeps, and
// payments of a part that is not payable left out with their error line.
#include <fstream>

#include "facf_fixture.h"
#include "services/common.h"

namespace ledgerstest {

namespace {

using ledgers::Side;

class SupplierSheets : public Sheets {
 protected:
  void SetUp() override {
    Sheets::SetUp();
    supplierRoad();
    openSheets(Side::Suppliers);
  }
  std::vector<std::string> extracted(const ledgers::SheetCriteria& c) {
    vt->type("{Enter}");
    EXPECT_TRUE(ledgers::sheetExtract(rt, Side::Suppliers, c));
    return rows(Side::Suppliers, "PARTENER,NR,TIPFACT,TIPINR,NRDOC,CONT,VALFAC,VALPLA,RS");
  }
};

ledgers::SheetCriteria part(ledgers::SheetCriteria c, char p) {
  c.part = p;
  return c;
}

}  // namespace

TEST_F(SupplierSheets, EachPartOfAGoodsReceiptLandsOnItsSuppliersSheet) {
  struct Case {
    const char* what;
    ledgers::SheetCriteria criteria;
    std::vector<std::string> rows;
  } cases[] = {
      // The payments walked on their own: the expenses paid on a receipt without an expenses
      // supplier stays out.
      {"all parts by partner",
       month("D    "),
       {"0000001|||B3+|||0.00|0.00|RS", "0000001|260101|F|C1+|F100|401|1000.00|0.00|RS",
        "0000001|260102|F|C1+|F101|401|1000.00|0.00|RS", "0000001|260101|F|C1-|000011|401|0.00|400.00|RS",
        "0000001|||D2|||2000.00|400.00|RS", "0000002|||B3+|||0.00|0.00|RS",
        "0000002|260101|V|C1+|V200|446|100.00|0.00|RS", "0000002|260102|V|C1+|V201|446|80.00|0.00|RS",
        "0000002|||D2|||180.00|0.00|RS", "0000003|||B3+|||0.00|0.00|R", "0000003|260101|C|C1+|C300|401|50.00|0.00|R",
        "0000003|260101|C|C1-|000012|401|0.00|50.00|R", "0000003|||D2|||50.00|50.00|R"}},
      // In lei the currency receipt keeps its customs part and drops its supplier invoice; the
      // payments are read per part.
      {"lei by partner",
       month("D    ", 'L'),
       {"0000001|||B3+|||0.00|0.00|RS", "0000001|260101|F|C1+|F100|401|1000.00|0.00|RS",
        "0000001|260101|F|C1-|000011|401|0.00|400.00|RS", "0000001|||D2|||1000.00|400.00|RS",
        "0000002|||B3+|||0.00|0.00|RS", "0000002|260101|V|C1+|V200|446|100.00|0.00|RS",
        "0000002|260102|V|C1+|V201|446|80.00|0.00|RS", "0000002|||D2|||180.00|0.00|RS",
        "0000003|||B3+|||0.00|0.00|R", "0000003|260101|C|C1+|C300|401|50.00|0.00|R",
        "0000003|260101|C|C1-|000012|401|0.00|50.00|R", "0000003|||D2|||50.00|50.00|R"}},
      // The part filter, by receipt: the opening and closing rows carry the receipt and its part.
      {"customs by receipt",
       part(month("F    "), 'V'),
       {"0000002|260101|V|B3+|V200|446|0.00|0.00|RS", "0000002|260101|V|C1+|V200|446|100.00|0.00|RS",
        "0000002|260101|V|D2|V200|446|100.00|0.00|RS", "0000002|260102|V|B3+|V201|446|0.00|0.00|RS",
        "0000002|260102|V|C1+|V201|446|80.00|0.00|RS", "0000002|260102|V|D2|V201|446|80.00|0.00|RS"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extracted(c.criteria), c.rows) << c.what;
}

TEST_F(SupplierSheets, APaymentOfAPartWithoutSupplierIsReported) {
  extracted(month("D    "));
  std::ifstream f(services::joinPath(services::tempDir(rt), "FISAF_" + services::stationId(rt) + ".TXT"));
  const std::string list(std::istreambuf_iterator<char>(f), {});
  EXPECT_NE(list.find("Fila:CAS  /000013 receptia nu se plateste: 260102, plata nu se include"), std::string::npos)
      << list;
  ev("DBGOTOP()");
  EXPECT_EQ(ev("FURF_SELECTIE()").asString(), "01/02/26-28/02/26");
  ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTOP()");
  EXPECT_EQ(ev("VAR_CHEIE('D F', 'V')").asString(), "F-0000002260101V");
}

}  // namespace ledgerstest

namespace ledgerstest {

// A goods receipt whose list code holds "T" keeps its supplier invoice out of
// the opening balance; its customs and expenses parts still open their sheets.
TEST_F(SupplierSheets, AListCodeTKeepsOnlyTheSupplierInvoiceOutOfTheOpening) {
  testsupport::addRows(rt, "tran",
                       {{{"NRJUR", "MR"},     {"NRTRAN", "260090"},  {"TIPDCM", "NIR"},   {"DATAINT", "20260115"},
                         {"STARE", "V"},      {"CODL", "T"},         {"TIPFURN", "F"},    {"FURNIZOR", "0000001"},
                         {"NRDOC", "F090"},   {"CONT", "401"},       {"VAL", "300"},      {"FURVAMA", "0000002"},
                         {"NRVAMA", "V090"},  {"CONTVAMA", "446"},   {"VALVAMA", "30"},   {"FURCHEL", "0000003"},
                         {"NRCHEL", "C090"},  {"CONTCHEL", "401"},   {"VALCHEL", "20"}}});
  openSheets(Side::Suppliers);
  const std::vector<std::string> got = extracted(part(month("F    "), ' '));
  auto opening = [&](const std::string& p) {
    for (const std::string& r : got)
      if (r.rfind(p, 0) == 0) return r;
    return std::string("<none>");
  };
  EXPECT_EQ(opening("0000001|260090|F|B3+"), "<none>") << testing::PrintToString(got);
  EXPECT_EQ(opening("0000002|260090|V|B3+"), "0000002|260090|V|B3+|V090|446|30.00|0.00|S");
  EXPECT_EQ(opening("0000003|260090|C|B3+"), "0000003|260090|C|B3+|C090|401|20.00|0.00|S");
}

// The extraction's steps answer by name; outside a run under way they add nothing.
TEST_F(SupplierSheets, TheExtractionsStepsAnswerOutsideARun) {
  ev("Z_USEALIAS('tran'), DBSELECTAREA(FIL_TRAN), DBGOTOP()");
  for (const char* step : {"TRAN_VARIABILE('F')", "ADD_TRANSOLD()", "ADD_TRANRUL()", "ADD_INCRUL()"})
    EXPECT_FALSE(ev(step).asBool()) << step;
  EXPECT_EQ(ev("INC_ADAUG()").asInt(), 0);
  EXPECT_EQ(ev("FURF_VARIABILE()").asString(), "");
}

}  // namespace ledgerstest
