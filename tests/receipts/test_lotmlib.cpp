// Imported lines made lots, the values scripts ask over lots, and the
// packaging texts of the receipt formulas.
#include "lots_fixture.h"
#include "receipts/lotmlib.h"
#include "receipts/xr.h"
#include "shell/pacexp.h"

namespace receiptstest {

namespace {

// The prices of an imported line: what is missing is filled in from what
// was given, and the base of the mark-up is the one the lot form gives.
TEST(ImportedPrices, FillIn) {
  struct Case {
    char type;
    double pach, pliv, pvin;
    receipts::ImportedPrices expected;
  } cases[] = {
      {'C', 0, 0, 119, {100, 100, 119, 100, 100}},      // a sale price alone
      {'C', 100, 0, 0, {100, 100, 119, 100, 100}},      // a purchase price alone
      {'C', 0, 100, 0, {100, 100, 119, 100, 100}},      // a delivery price alone
      {'C', 80, 100, 0, {80, 100, 119, 80, 80}},        // the sale price from the delivery price
      {'C', 80, 100, 125, {80, 100, 125, 80, 80}},      // all given: kept
      {'I', 50, 60, 71.4, {50, 60, 71.4, 50, 50}},      // an import's base is its registration price
      {'P', 80, 125, 0, {80, 125, 148.75, 80, 125}},    // a production's base is its delivery price
      {'S', 200, 0, 0, {200, 200, 238, 200, 200}},      // a service
      {'C', 0, 0, 0, {0, 0, 0, 0, 0}},                   // nothing given
  };
  for (const Case& c : cases) {
    receipts::ImportedPrices p = receipts::fillImportedPrices(c.type, c.pach, c.pliv, c.pvin, 19);
    SCOPED_TRACE(std::string(1, c.type) + " " + std::to_string(c.pach) + " " + std::to_string(c.pliv) + " " +
                 std::to_string(c.pvin));
    EXPECT_DOUBLE_EQ(p.pach, c.expected.pach);
    EXPECT_DOUBLE_EQ(p.pliv, c.expected.pliv);
    EXPECT_DOUBLE_EQ(p.pvin, c.expected.pvin);
    EXPECT_DOUBLE_EQ(p.pinr, c.expected.pinr);
    EXPECT_DOUBLE_EQ(p.pini, c.expected.pini);
  }
}

class LotLib : public Lots {};

// An imported line becomes a lot of the receipt inside the import's
// transaction, and goes with it when the import is rolled back.
TEST_F(LotLib, AnImportedLineBecomesALotOfTheTransaction) {
  receiptType("C", {});
  receipt("260060", {});
  xb::Runtime::PrivateFrame privates(rt);
  shell::declarePacRec(rt, {"GEST", "CANT", "PUACH", "PULIV", "PUVIN", "REZOLVAT"});
  shell::pacWriteFld(rt, "GEST", Value::string("G1"));
  shell::pacWriteFld(rt, "CANT", Value::number(4));
  shell::pacWriteFld(rt, "PUVIN", Value::number(119));
  openReceipt("260060");
  ev("DBSELECTAREA(FIL_NOMM), DBSEEK('A1')");
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  EXPECT_EQ(receipts::lotmCrrind(rt), "");
  EXPECT_TRUE(shell::pacReadFld(rt, "REZOLVAT").asBool());
  // a location without a stock account stops the line with its text
  shell::pacWriteFld(rt, "GEST", Value::string("G9"));
  EXPECT_EQ(receipts::lotmCrrind(rt), "Gest:G9   grupa:G      - Cont de stoc INEXISTENT ! (Functii conturi: MA, 371)");
  frame::endTransaction(rt);
  xdb::workAreas(rt).closeAll();
  for (auto [field, value] : std::vector<std::pair<const char*, const char*>>{
           {"PACH", "A1:100.00"}, {"PLIV", "A1:100.00"}, {"PVIN", "A1:119.00"}, {"PINR", "A1:100.00"},
           {"PINI", "A1:100.00"}, {"STOCI", "A1:4.000"}, {"CONT", "A1:371"}, {"GEST", "A1:G1"}, {"TIP", "A1:C"}})
    EXPECT_EQ(lotValues("260060", field), std::vector<std::string>{value}) << field;

  openReceipt("260060");
  ev("DBSELECTAREA(FIL_NOMM), DBSEEK('A2')");
  shell::pacWriteFld(rt, "GEST", Value::string("G1"));
  ASSERT_TRUE(frame::begTransaction(rt, "JURDOLMA").asBool());
  EXPECT_EQ(receipts::lotmCrrind(rt), "");
  ASSERT_TRUE(frame::rollbackTransaction(rt, "JURDOLMA").asBool());
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(lotValues("260060", "CODMAT").size(), 1u);
}

// Values over the lots of validated receipts by location + article.
TEST_F(LotLib, ValuesOverLotsOfValidatedReceipts) {
  testsupport::addRows(rt, "tran", {{{"NRTRAN", "260070"}, {"STARE", "V"}}, {{"NRTRAN", "260071"}, {"STARE", "V"}},
                                    {{"NRTRAN", "260072"}, {"STARE", " "}}});
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260070"}, {"GEST", "G1"}, {"CODMAT", "A1"}, {"PVIN", "10"}},
                                    {{"NRTRAN", "260071"}, {"GEST", "G1"}, {"CODMAT", "A1"}, {"PVIN", "30"}},
                                    {{"NRTRAN", "260072"}, {"GEST", "G1"}, {"CODMAT", "A1"}, {"PVIN", "99"}},
                                    {{"NRTRAN", "260071"}, {"GEST", "G2"}, {"CODMAT", "A1"}, {"PVIN", "50"}}});
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char* call;
    double value;
  } cases[] = {
      {"LOTM_PRET('G1  A1', , 'm', 'PVIN')", 10}, {"LOTM_PRET('G1  A1', , 'M', 'PVIN')", 30},
      {"LOTM_PRET('G1  A1', , 'S', 'PVIN')", 40}, {"LOTM_PRET('G1  A1', , 't', 'PVIN')", 10},
      {"LOTM_PRET('G1  A1', , '', 'PVIN')", 30},  {"LOTM_PRET('G1  A1', 'PVIN < 20', 'S', 'PVIN')", 10},
      {"LOTM_PRET('G', , 'S', 'PVIN')", 90},      {"LOTM_PRET('G3', , 'S', 'PVIN')", 0},
  };
  for (const Case& c : cases) {
    Value v = ev(c.call);
    ASSERT_TRUE(v.isNumber()) << c.call;
    EXPECT_DOUBLE_EQ(v.asNumber(), c.value) << c.call;
  }
  try {
    ev("LOTM_PRET(1, , 'S', 'PVIN')");
    ADD_FAILURE() << "a key that is no text goes on";
  } catch (xb::ProgramExit& e) {
    EXPECT_EQ(e.message, "cheia incorecta/netransmisa in lotmPvin()");
  }
}

// The packaging of a line in the formulas' texts.
TEST_F(LotLib, PackagingTexts) {
  struct Case {
    double factor, quantity;
    const char *unitText, *quantityText;
  } cases[] = {
      {0, 7, "KG                 ", ""},
      {12, 30, "BAX =     12.000 KG", "2 BAX + 6"},
      {12, 24, "BAX =     12.000 KG", "2 BAX"},
      {12, 5, "BAX =     12.000 KG", ""},
      {2.5, 6, "BAX =      2.500 KG", "2.400 BAX"},
  };
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260080"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"UMAMB", "BAX"}}});
  xdb::workAreas(rt).closeAll();
  ev("Z_USEALIAS('lotm'), DBSELECTAREA(FIL_LOTM), DBGOTOP()");
  xb::Runtime::PrivateFrame privates(rt);
  receipts::declareXr(rt);
  EXPECT_EQ(receipts::xrUmAmb(rt), "");
  for (const Case& c : cases) {
    ev("RLOCK(), FIELDPUT(FIELDPOS('FCTCV'), " + std::to_string(c.factor) + "), DBCOMMIT()");
    rt.setVar("XR_UM", Value::string("KG"));
    rt.setVar("XR_CANTIT", Value::number(c.quantity));
    EXPECT_EQ(receipts::xrUmAmb(rt), c.unitText) << c.factor;
    EXPECT_EQ(receipts::xrCantAmb(rt), c.quantityText) << c.factor << " " << c.quantity;
  }
}

}  // namespace

}  // namespace receiptstest
