// The journal balances at a date: the families named in the parameters,
// the error lines of what they name wrongly, and each journal's last
// balance revalued at the day's rate.
#include "fixture.h"
#include "xbase/numfmt.h"

namespace paymentstest {

namespace {

class Balances : public Payments {
 protected:
  void setParams(const std::string& text) {
    ev("Z_USEALIAS('stat')");
    dbf::Table& t = *frame::tableOf(rt, "stat");
    ASSERT_TRUE(t.lockTable());
    if (t.lastRec() == 0) t.appendBlank();
    t.goTop();
    const size_t f = size_t(t.fieldIndex("DESCR"));
    std::string memo = t.getMemo(f);
    frame::putSubMemo(rt, memo, "S_PARAM", text);
    t.putMemo(f, memo);
    t.commit();
    t.unlockAll();
    xdb::workAreas(rt).closeAll();
  }
};

TEST_F(Balances, JournalBalancesAndTheParametersErrors) {
  testsupport::addRows(rt, "dict", {{{"RUB", "Moneda      "}, {"TERM", "EUR"}, {"LUNG", "3"}}});
  testsupport::addRows(rt, "tjur", {{{"NRJUR", "MIC2"}, {"DENUM", "Casa 2"}, {"APLIC", "M"}},
                                    {{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}}});
  setParams("[INCASARI/PLATI]\r\n"
            "SOLDURI_JURNALE = {\"MIC\", \"MIB\", \"MIC\", \"MIX\", \"MV\", \"MIC1\", 7}\r\n"
            "SOLDURI_MONEDE = {\"EUR\", \"XYZ\", 5}\r\n");
  inc("MIC1", "260000", "20260201", "S", 100);
  inc("MIC1", "260001", "20260205", "I", 50);
  inc("MIC1", "260001", "20260205", "S", 150);
  inc("MIC1", "260002", "20260206", "I", 9, 0, {{"STARE", "V"}});
  inc("MIC1", "260002", "20260212", "S", 159);  // after the report date
  inc("MIB1", "260000", "20260201", "S", 480, 100);
  std::vector<payments::SoldRow> rows;
  std::vector<std::string> currencies, errors;
  ASSERT_TRUE(payments::jurSold(rt, xb::julianFromYmd(2026, 2, 10), rows, currencies, errors));
  EXPECT_EQ(errors, (std::vector<std::string>{"    MIC  -multiplu transmis !", "*** MIX  -tip jurnal nedefinit !",
                                               "*** MV-nu este descendentul lui MI !", "*** Tip jurnal incorect in Parametri !",
                                               "    MIC1 -este descendentul lui MIC", "*** Moneda nedefinita in dictionar: XYZ",
                                               "*** Moneda incorecta in Parametri !"}));
  EXPECT_EQ(currencies, std::vector<std::string>{"EUR"});
  std::vector<std::string> shown;
  for (const payments::SoldRow& r : rows)
    shown.push_back(std::string(1, r.kind) + " " + r.code + " " + r.sheet + " " + r.currency + " " +
                    xb::formatNumber(r.val, 8, 2) + xb::formatNumber(r.lei, 8, 2) + xb::formatNumber(r.rate, 5, 2) +
                    xb::formatNumber(r.revalued, 8, 2) + xb::formatNumber(r.difference, 7, 2) + r.after);
  EXPECT_EQ(shown, (std::vector<std::string>{
                       // the root and the families: the lei balances and their revalued values summed
                       "R MI       0.00  630.00 0.00  650.00   0.00",
                       "F MIC       0.00  150.00 0.00  150.00   0.00",
                       "F MIB       0.00  480.00 0.00  500.00   0.00",
                       // 100 EUR at the rate of the 10th, 5.00
                       "J MIB1 260000 EUR   100.00  480.00 5.00  500.00  20.00",
                       // the balance before the date; a validated movement after it
                       "J MIC1 260001      0.00  150.00 0.00  150.00   0.00   Da",
                   }));
  EXPECT_EQ(payments::xParinte(rows, "MIB1", 'D'), "MIB-Banca");
  EXPECT_DOUBLE_EQ(payments::yesMon(rows[3], "EUR"), 100);
  EXPECT_DOUBLE_EQ(payments::noMon(rows[3], currencies), 0);
}

}  // namespace

}  // namespace paymentstest
