// The lot pick lists on the virtual console: the lots of an article that
// an output line may take, marked by their availability, and the stocks of
// an article and its equivalents.
#include "lots_fixture.h"
#include "receipts/lotmpick.h"

namespace receiptstest {

namespace {

class LotPicks : public Lots {
 protected:
  void SetUp() override {
    Lots::SetUp();
    snapOnF12();
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260001"}, {"GEST", "G1"}, {"STARE", "V  "}},
                                      {{"NRJUR", "MR"}, {"NRTRAN", "260002"}, {"GEST", "G1"}, {"STARE", "   "}},
                                      {{"NRJUR", "MR"}, {"NRTRAN", "260003"}, {"GEST", "G1"}, {"STARE", "V  "}}});
    xdb::workAreas(rt).closeAll();
  }
  void lot(const std::string& receipt, const std::string& article, const std::string& store, double in, double out,
           const std::string& storeType = "  ", double pliv = 10) {
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", receipt}, {"CODMAT", article}, {"GEST", store}, {"TIP", "C"},
                                       {"TIPGEST", storeType}, {"STOCI", std::to_string(in)},
                                       {"IESIRI", std::to_string(out)}, {"PLIV", std::to_string(pliv)},
                                       {"PVIN", std::to_string(pliv * 1.19)}}});
    xdb::workAreas(rt).closeAll();
  }
  std::string typed() {
    std::string t;
    for (int k; (k = int(ev("INKEY()").asNumber())) != 0;)
      if (k >= ' ' && k < 127) t += char(k);
    return t;
  }
  static int rowsWith(const std::vector<std::string>& snap, const std::string& text) {
    int n = 0;
    for (const std::string& r : snap) n += r.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
};

// Only lots of validated receipts, of a store type not "C", available for sale
// are listed: those in stock and production lots entered at 0.
TEST_F(LotPicks, TheLotListShowsTheAvailableLotsOfValidatedReceipts) {
  lot("260001", "A1", "G1", 5, 2);          // in stock: listed
  lot("260002", "A1", "G1", 10, 0);         // receipt not validated
  lot("260003", "A1", "G1", 5, 5);          // sold out
  lot("260003", "A1", "G2", 0, 3);          // production lot: entered 0, stock negative
  lot("260001", "A1", "G3", 8, 0, "CS");    // a store type beginning with "C"
  lot("260001", "A2", "G1", 7, 0);          // another article
  rt.declarePublic("cG", Value::string(""));
  rt.declarePublic("cR", Value::string(""));
  vt->type("{Wait 1}{F12}{Down}{Enter}");
  ASSERT_TRUE(ev("HLP_LOTMF(NIL, NIL, NIL, 'A1', @cG, @cR, 'l')").asBool()) << glass();
  ASSERT_EQ(snaps.size(), 1u);
  const std::vector<std::string>& s = snaps[0];
  const std::string shown = snap(0);
  EXPECT_EQ(rowsWith(s, "260001"), 1) << shown;
  EXPECT_EQ(rowsWith(s, "260003"), 1) << shown;
  EXPECT_EQ(rowsWith(s, "260002"), 0) << shown;
  EXPECT_EQ(rowsWith(s, "G3"), 0) << shown;
  EXPECT_EQ(rowsWith(s, "A2 "), 0) << shown;
  EXPECT_NE(shown.find("Pret livrare"), std::string::npos) << shown;
  // The second row is the production lot of G2, and the article code is typed back.
  EXPECT_EQ(ev("cG").asString(), "G2  ");
  EXPECT_EQ(ev("cR").asString(), "260003");
  EXPECT_EQ(typed(), "A1");
}

// A full article code lists that article alone with the lots' expiry
// dates, and the location chosen is typed back.
TEST_F(LotPicks, AFullCodeListsThatArticleAndTypesTheLocation) {
  const std::string code = "CIMENT-PORTL-42";
  lot("260001", code, "G1", 5, 0);
  lot("260001", code.substr(0, 14), "G2", 5, 0);  // a code it begins with
  vt->type("{Wait 1}{F12}{Enter}");
  ASSERT_TRUE(ev("HLP_LOTMF(NIL, NIL, NIL, '" + code + "', NIL, NIL, 'l')").asBool()) << glass();
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(rowsWith(snaps[0], "G2"), 0) << snap(0);
  EXPECT_NE(snap(0).find("Data exp"), std::string::npos) << snap(0);
  EXPECT_EQ(typed(), "G1");
}

// An installation's availability expression replaces the default one.
TEST_F(LotPicks, TheAvailabilityMarkFollowsTheInstallationsExpression) {
  lot("260001", "A1", "G1", 5, 2);
  lot("260003", "A1", "G1", 9, 0, "  ", 99);
  rt.declarePublic("XF_FILTLOT2", Value::string("lotm->PLIV>50"));
  vt->type("{Wait 1}{F12}{Esc}");
  EXPECT_FALSE(ev("HLP_LOTMF(NIL, NIL, NIL, 'A1', NIL, NIL, 'v')").asBool());
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_EQ(rowsWith(snaps[0], "260001"), 0) << snap(0);
  EXPECT_EQ(rowsWith(snaps[0], "260003"), 1) << snap(0);
  EXPECT_NE(snap(0).find("Pret vanzare"), std::string::npos) << snap(0);
  // Not an expression: the default comes back.
  rt.setVar("XF_FILTLOT2", Value::number(1));
  EXPECT_EQ(receipts::availabilityExpression(rt), receipts::kDefaultAvailability);
}

// The equivalents: every article of the equivalence code with its stocks,
// by location and article, the largest stock first; lots without stock or
// of an unvalidated receipt are left out.
TEST_F(LotPicks, TheEquivalentsListTheStocksOfTheGroupLargestFirst) {
  testsupport::addRows(rt, "nomm", {{{"COD", "B1"}, {"DENUM", "Bec"}, {"UM", "BUC"}, {"COD_ECH", "E1"}},
                                    {{"COD", "B2"}, {"DENUM", "Bec LED"}, {"UM", "BUC"}, {"COD_ECH", "E1"}}});
  xdb::workAreas(rt).closeAll();
  lot("260001", "B1", "G1", 2, 0);
  lot("260003", "B1", "G1", 9, 0);
  lot("260001", "B2", "G1", 5, 0);
  lot("260002", "B2", "G1", 50, 0);  // not validated
  lot("260003", "B2", "G2", 4, 4);   // no stock
  lot("260001", "A1", "G1", 7, 0);   // not an equivalent
  receipts::LotChoice c;
  vt->type("{F12}{Enter}");
  ASSERT_TRUE(receipts::hlpLotme(rt, Value(), Value(), Value(), "B1", "G1  B1", true, true, &c)) << glass();
  ASSERT_EQ(snaps.size(), 1u);
  std::vector<std::string> order;
  for (const std::string& r : snaps[0]) {
    for (const char* stock : {"9.000", "5.000", "2.000", "50.000", "4.000", "7.000"})
      if (r.find(stock) != std::string::npos && r.find("G") != std::string::npos) order.push_back(stock);
  }
  // Within a location, by article, the largest stock first.
  EXPECT_EQ(order, (std::vector<std::string>{"9.000", "2.000", "5.000"})) << snap(0);
  EXPECT_NE(snap(0).find("Articole echivalente cu B1"), std::string::npos) << snap(0);
  // Opened on the calling line's location and article: its largest lot.
  EXPECT_EQ(c.receipt, "260003");
  EXPECT_EQ(typed(), "B1");
}

}  // namespace

}  // namespace receiptstest
