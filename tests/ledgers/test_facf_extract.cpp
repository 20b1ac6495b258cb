// The client sheets' extraction over the fixture's documents: the rows of
// each grouping and currency kind, the opening netted from what happened
// before the period, returns in their invoice's group, receipts by sheet or
// document date, revaluations, the closing totals and the groups dropped.
#include <fstream>

#include "facf_fixture.h"
#include "services/common.h"

namespace ledgerstest {

namespace {

using ledgers::Side;

class ClientSheets : public Sheets {
 protected:
  void SetUp() override {
    Sheets::SetUp();
    clientRoad();
    openSheets(Side::Clients);
  }
  std::vector<std::string> extracted(const ledgers::SheetCriteria& c, const std::string& fields) {
    // The error list, when something was written, is closed with Enter.
    vt->type("{Enter}");
    EXPECT_TRUE(ledgers::sheetExtract(rt, Side::Clients, c));
    return rows(Side::Clients, fields);
  }
  std::string errorList() {
    std::ifstream f(services::joinPath(services::tempDir(rt), "FISAC_" + services::stationId(rt) + ".TXT"));
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
};

}  // namespace

TEST_F(ClientSheets, EachGroupingGathersOpeningMovementsAndClosing) {
  struct Case {
    const char* what;
    ledgers::SheetCriteria criteria;
    const char* fields;
    std::vector<std::string> rows;
  } cases[] = {
      // Receipts read per invoice; Gama's invoice, settled before the period, leaves no sheet; the
      // currency invoice stays out; the return lands on its invoice's sheet.
      {"lei sheets by name",
       month("E    ", 'L'),
       "DENUMIRE,NR,TIPINR,TIPDOC,NRDOC,VALFAC,VALPLA,RS",
       {"Alfa SRL||B3+|SOLDP||500.00|0.00|RS", "Alfa SRL|260009|C1+|FAC|260009|119.00|0.00|RS",
        "Alfa SRL|260002|C1-|CHIT|000002|0.00|200.00|RS", "Alfa SRL|260009|C1-|CHIT|000009|0.00|119.00|RS",
        "Alfa SRL||D2|TSUME||619.00|319.00|RS", "Beta SA||B3+|SOLDP||0.00|0.00|RS",
        "Beta SA|260003|C1+|FAC|260003|300.00|0.00|RS", "Beta SA|260003|C1+|FAR|260003/000017|-50.00|0.00|RS",
        "Beta SA||D2|TSUME||250.00|0.00|RS"}},
      // All kinds: the receipts walked on their own by date, the currency invoice in lei with its
      // receipt and a revaluation row after it.
      {"all kinds by partner code",
       month("D    "),
       "PARTENER,NR,TIPINR,VALFAC,VALPLA",
       {"0000001||B3+|500.00|0.00", "0000001|260009|C1+|119.00|0.00", "0000001|260002|C1-|0.00|200.00",
        "0000001|260009|C1-|0.00|119.00", "0000001||D2|619.00|319.00", "0000002||B3+|0.00|0.00",
        "0000002|260003|C1+|300.00|0.00", "0000002|260004|C1+|495.00|0.00", "0000002|260003|C1+|-50.00|0.00",
        "0000002|260004|C1-|0.00|198.00", "0000002|260004|C1r|5.00|0.00", "0000002||D2|750.00|198.00"}},
      // Currency sheets: the rate implied on each row, the exchange difference of the receipt and
      // the revaluation as favourable, the closing rate of the balance left.
      {"currency sheets",
       month("EABF ", 'V'),
       "NR,TIPINR,MONEDA,DOLFAC,DOLPLA,VALFAC,VALPLA,CURS,DIFCURS,DIFFAV,DIFNEF",
       {"260004|B3+|EUR|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00",
        "260004|C1+|EUR|100.00|0.00|495.00|0.00|4.95|0.00|0.00|0.00",
        "260004|C1-|EUR|0.00|40.00|0.00|198.00|4.95|5.00|2.00|0.00",
        "260004|C1r|EUR|0.00|0.00|5.00|0.00|0.00|0.00|5.00|0.00",
        "260004|D2|EUR|100.00|40.00|500.00|198.00|5.03|0.00|7.00|0.00"}},
      // Per invoice by sheet date: the receipt entered in March stays out, an invoice collected in the
      // period keeps its sheet for the movement (R) with a zero balance.
      {"penalties by sheet date",
       month("  EF ", 'L'),
       "NR,TIPINR,DATA,VALFAC,VALPLA,RS",
       {"260002|B3+|20260131|500.00|0.00|RS", "260002|C1-|20260210|0.00|200.00|RS",
        "260002|D2|20260228|500.00|200.00|RS", "260009|B3+|20260131|0.00|0.00|R", "260009|C1+|20260203|119.00|0.00|R",
        "260009|C1-|20260215|0.00|119.00|R", "260009|D2|20260228|119.00|119.00|R", "260003|B3+|20260131|0.00|0.00|RS",
        "260003|C1+|20260205|300.00|0.00|RS", "260003|C1+|20260220|-50.00|0.00|RS",
        "260003|D2|20260228|250.00|0.00|RS"}},
      // By document date the March sheet's receipt for a February document counts, keyed on its day.
      {"penalties by document date",
       month("  EF ", 'L', 'D'),
       "NR,TIPINR,DATA,DATADOC,VALPLA",
       {"260002|B3+|20260131|20260131|0.00", "260002|C1-|20260210|20260210|200.00",
        "260002|C1-|20260303|20260225|50.00", "260002|D2|20260228|20260228|250.00",
        "260009|B3+|20260131|20260131|0.00", "260009|C1+|20260203|20260203|0.00",
        "260009|C1-|20260215|20260215|119.00", "260009|D2|20260228|20260228|119.00",
        "260003|B3+|20260131|20260131|0.00", "260003|C1+|20260205|20260205|0.00",
        "260003|C1+|20260220|20260220|0.00", "260003|D2|20260228|20260228|0.00"}},
  };
  for (const Case& c : cases) EXPECT_EQ(extracted(c.criteria, c.fields), c.rows) << c.what;
}

TEST_F(ClientSheets, RowsCarryTheirCriteriaAndKeysSortByDateThenKind) {
  ledgers::SheetCriteria c = month("D    ");
  c.account = "4111";
  ledgers::sheetExtract(rt, Side::Clients, c);
  const auto r = rows(Side::Clients, "CHEIE,GRUPARE,FILTRU");
  ASSERT_FALSE(r.empty());
  EXPECT_EQ(r.front(), "F-000000120260131B3+|D|2026020120260228                   4111");
  // The stored criteria read back as they were given.
  ev("DBGOTOP()");
  EXPECT_EQ(ev("FACF_SELECTIE()").asString(), "01/02/26-28/02/26 si Cont=4111");
  const auto back = ledgers::SheetCriteria::of(ev("FILTRU").asString(), ev("GRUPARE").asString());
  EXPECT_EQ(back.filtru(), c.filtru());
  EXPECT_TRUE(back.filtered());
  EXPECT_FALSE(month("D    ", ' ', 'D').filtered());
}

TEST_F(ClientSheets, VatOnCollectionIsFollowedPerInvoiceAndChecked) {
  vt->type("{Enter}");
  ledgers::sheetExtract(rt, Side::Clients, month("A  F "));
  std::vector<std::string> vat;
  for (const auto& row : rows(Side::Clients, "NR,TIPINR,VALTVA,INCTVA,RS"))
    if (row.rfind("260009|", 0) == 0) vat.push_back(row);
  EXPECT_EQ(vat, (std::vector<std::string>{"260009|B3+|0.00|0.00|R", "260009|C1+|19.00|0.00|R",
                                           "260009|C1-|0.00|19.00|R", "260009|D2|19.00|19.00|R"}));
  const std::string list = errorList();
  EXPECT_NE(list.find("LISTA DE ERORI:"), std::string::npos);
  EXPECT_NE(list.find("Factura: 260009 incasata integral, TVA neexigibil 19.00 != 0"), std::string::npos) << list;
  EXPECT_NE(list.find("Fila:CAS  /000007 factura inexistenta: 269999, incasarea nu se include"), std::string::npos)
      << list;
}

TEST_F(ClientSheets, GroupingsRepeatingACriterionAreRefused) {
  struct {
    const char* grouping;
    bool accepted;
  } cases[] = {{"ABCDF", true}, {"DE   ", false}, {"E  D ", false}, {"A A  ", false}, {"FBA  ", true}, {"     ", true}};
  for (auto& c : cases) EXPECT_EQ(ledgers::peMultiplu(c.grouping), c.accepted) << c.grouping;
  EXPECT_FALSE(ev("PE_MULTIPLU('DE')").asBool());
  double fav = 0, nef = 0;
  ledgers::difFavNef(-3.5, &fav, &nef);
  EXPECT_EQ(std::make_pair(fav, nef), std::make_pair(0.0, 3.5));
}

// Each typical extraction of the pull-down, by its letter and currency kind,
// gets its grouping; the currency sheets and balance group by currency too, as
// the criteria form requires of a currency extraction.
TEST_F(ClientSheets, TypicalExtractionsGetTheirGroupings) {
  struct {
    char letter, kind;
    const char* grouping;
    char mode;
  } cases[] = {{'F', 'L', "E    ", ' '}, {'B', 'L', "A E  ", ' '}, {'P', 'L', "  EF ", ' '}, {'D', 'L', "  EF ", 'D'},
               {'F', 'V', "EABF ", ' '}, {'B', 'V', "ABE  ", ' '}, {'T', ' ', "A  F ", ' '}, {'E', 'L', " D F ", ' '},
               {'R', 'V', " B F ", ' '}, {'O', ' ', " B F ", ' '}, {'I', ' ', "A  F ", ' '}};
  for (auto& c : cases) {
    std::string grouping;
    char mode = '?';
    ASSERT_TRUE(ledgers::typicalGrouping(c.letter, c.kind, &grouping, &mode)) << c.letter;
    EXPECT_EQ(grouping, c.grouping) << c.letter << c.kind;
    EXPECT_EQ(mode, c.mode) << c.letter << c.kind;
    EXPECT_TRUE(ledgers::peMultiplu(grouping)) << c.letter << c.kind;
    if (c.kind == 'V') {
      EXPECT_NE(grouping.find_first_of("FB"), std::string::npos) << c.letter;
    }
  }
  std::string grouping;
  char mode = ' ';
  EXPECT_FALSE(ledgers::typicalGrouping('X', 'L', &grouping, &mode));
}

TEST_F(ClientSheets, EscStopsTheRunAndLeavesTheTableEmpty) {
  ledgers::sheetExtract(rt, Side::Clients, month("E    ", 'L'));
  ASSERT_FALSE(rows(Side::Clients, "TIPINR").empty());
  // The warning waits for a key.
  vt->type("{Esc}{Enter}");
  EXPECT_FALSE(ledgers::sheetExtract(rt, Side::Clients, month("E    ", 'L')));
  EXPECT_TRUE(rows(Side::Clients, "TIPINR").empty());
}

}  // namespace ledgerstest
