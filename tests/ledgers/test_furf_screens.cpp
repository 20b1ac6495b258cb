// The supplier sheets' window on the virtual console: the typical lei
// extraction opens the lei view with the suppliers' columns, and the criteria
// of the rows held are shown again without extracting.
#include "facf_fixture.h"

namespace ledgerstest {

namespace {

class SupplierScreens : public Sheets {
 protected:
  void SetUp() override {
    Sheets::SetUp();
    snapOnF12();
    supplierRoad();
  }
};

}  // namespace

TEST_F(SupplierScreens, TheLeiSheetsAndTheirCriteriaShownAgain) {
  // "- fise in lei" is the fifth item.
  run("OP_FURF()",
      "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{F12}"
      "{Right}{Right}{Enter}{Enter}{Wait 1}{F12}{Enter}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise furnizori [2. Furnizori in lei]"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Nr.rec"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("    Plati   "), std::string::npos) << snap(0);
  // The currency receipt's supplier invoice is left out of the lei sheets, its customs part kept.
  EXPECT_EQ(snap(0).find("F101"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("V201"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Tip furnizor   :"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Tastati orice pentru continuare"), std::string::npos) << snap(1);
  ev("Z_USEALIAS('furf', NIL, 'EW')");
  EXPECT_FALSE(rows(ledgers::Side::Suppliers, "TIPINR").empty());
}

// The sheets open on all their rows, whatever view an extraction of the client
// sheets left: a currency view would hide the suppliers' lei rows.
TEST_F(SupplierScreens, TheSheetsOpenOnAllTheirRowsAfterTheClientsCurrencyView) {
  clientRoad();
  // "- fise in valuta", ninth of the client extractions.
  run("OP_FACF()", "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}{F12}"
                   "{Esc}N{Enter}");
  openSheets(ledgers::Side::Suppliers);
  ASSERT_TRUE(ledgers::sheetExtract(rt, ledgers::Side::Suppliers, month("E    ", 'L')));
  xdb::workAreas(rt).closeAll();
  run("OP_FURF()", "{Wait 1}{F12}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise clienti [3. Clienti in valuta]"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Fise furnizori [1. Furnizori in lei si valuta]"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("V201"), std::string::npos) << snap(1);
}

}  // namespace ledgerstest
