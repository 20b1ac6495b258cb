// The receipt context the template formulas read from the user files and
// the places of the supplier: the e-transport record of the receipt, the
// fiscal-risk articles and the supplier's county and country.
#include "lots_fixture.h"
#include "receipts/xr.h"

namespace receiptstest {

class XrContext : public Lots {
 protected:
  void declare(frame::Schema& s) override {
    Lots::declare(s);
    using namespace dbf;
    // The user files of the e-transport records and of the fiscal-risk customs codes.
    declareTransportFile(s);
    s.declare({"u3",
               "U3",
               "",
               "Coduri NC",
               "",
               {charField("SU3A1", 12), charField("SU3A12", 1), numField("NB_UPD", 3)},
               {{"U31", "SU3A1"}}});
  }
  std::string text(const char* var) {
    const Value v = rt.getVarOr(var);
    return v.isString() ? v.asString() : v.isLogical() ? (v.asBool() ? ".T." : ".F.") : "NIL";
  }
};

TEST_F(XrContext, TheReceiptsTransportRecordAndItsSuppliersPlaces) {
  receiptType("C", {});
  addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}, {"LOCALITATE", "Cluj-Napoca"}}});
  addRows("loc", {{{"DENUM", "Cluj-Napoca"}, {"TARA", "ROU"}, {"JUD", "CJ"}}});
  addRows("tari", {{{"COD", "ROU"}, {"DENUM", "Romania"}}});
  addRows("f5", {{{"SF5A1", "NIR  260001"}, {"SF5C21", "UIT0000000000001"}, {"SF5B22", "T1"}, {"SF5B23", "OK"}}});
  receipt("260001", {{"A1", 1, 10}});
  receipt("260002", {{"A1", 1, 10}});
  xb::Runtime::PrivateFrame privates(rt);
  receipts::declareXr(rt);
  struct Case {
    const char *number, *uit, *phase, *state;
  } cases[] = {{"260001", "UIT0000000000001", "T1", "OK"}, {"260002", "                ", "  ", "  "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    openReceipt(c.number);
    receipts::tranInceput(rt);
    EXPECT_EQ(text("XR_UIT"), c.uit);
    EXPECT_EQ(text("XR_ETFAZA"), c.phase);
    EXPECT_EQ(text("XR_ETSTARE"), c.state);
    EXPECT_EQ(text("XR_CODJUDF"), "CJ");
    EXPECT_EQ(text("XR_CODTARAF"), "ROU");
    EXPECT_EQ(text("XR_TARAF"), frame::padded("Romania", 30));
  }
}

// A line's article: fiscal risk by its customs code while "U3" is open, its
// bar code after the description when deposit-return packaging is on, and
// the numeric code of its unit.
TEST_F(XrContext, TheArticleOfALineTellsItsRiskAndItsDepositPackaging) {
  addRows("nomm", {{{"COD", "A3"}, {"DENUM", "Bere"}, {"DESCR", "Bere blonda"}, {"BARCOD", "5940000000001"},
                    {"NRSGR", "1"}, {"NC", "22030001"}, {"UM", "L"}}});
  addRows("um", {{{"COD", "L"}, {"CODN", "LTR"}, {"DENUM", "Litru"}}});
  addRows("u3", {{{"SU3A1", "22030001"}, {"SU3A12", "D"}}});
  xb::Runtime::PrivateFrame privates(rt);
  receipts::declareXr(rt);
  struct Case {
    bool u3Open;
    Value sgr;
    const char *risk, *descr;
  } cases[] = {{true, Value::logical(true), ".T.", "Bere blonda SGR:5940000000001"},
               {false, Value::string("N"), ".F.", "Bere blonda"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.risk);
    xdb::workAreas(rt).closeAll();
    rt.declarePrivate("SGR_DANU", c.sgr);
    ev(c.u3Open ? "Z_USEALIAS({'lotm', 'nomm', 'u3'})" : "Z_USEALIAS({'lotm', 'nomm'})");
    ev("DBSELECTAREA(FIL_NOMM)");
    ASSERT_TRUE(ev("DBSEEK('A3')").asBool());
    receipts::tranRind(rt, true);
    EXPECT_EQ(text("XR_RISCET"), c.risk);
    EXPECT_EQ(text("XR_DESCRM"), c.descr);
    EXPECT_EQ(text("XR_UMN"), "LTR");
  }
}

}  // namespace receiptstest
