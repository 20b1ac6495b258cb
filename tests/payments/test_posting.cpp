// The posting pass of receipts and payments inside the posting run: the
// validated records through their type's formulas, the others reported.
#include "fixture.h"
#include "typescreens/cexp.h"

namespace paymentstest {

namespace {

class Posting : public Payments {
 protected:
  void SetUp() override {
    Payments::SetUp();
    // The CONTARE formula ends in XI_CONTJRN, XI_CONTCRSP and XI_SUMA. For receipt 17 they give
    // 5311, 4111 and 25, the three values posted() reads back from CONTDB, CONTCR and VAL.
    std::string memo = frame::buildSubMemo(
        {{frame::subMemoName("MACHETA"), "I"},
         {frame::subMemoName("CONTARE"),
          "#INCEPUT\r\n    XI_JRN;XI_TIPDOC;LEFT(XI_NRDOC,6);XI_DATAFILA;'Incasare';XI_CONTJRN;XI_CONTCRSP;XI_SUMA\r\n"}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MIC1"}, {"COD", "CHP"}, {"MODEL", "A"}, {"DENUM", "Chitanta"},
                                       {"DESCR", memo}}});
    inc("MIC1", "260000", "20260201", "S", 100);
    // Number 17 carries STARE "V" and 18 does not, so one is posted and one reported. Sheet 260001
    // gets no "S" record, which is what makes the run report it as not closed.
    inc("MIC1", "260001", "20260205", "I", 25, 0,
        {{"TIPDOC", "CHP"}, {"NRDOC", "17"}, {"STARE", "V"}, {"CONTCR", "4111"}});
    inc("MIC1", "260001", "20260206", "I", 30, 0, {{"TIPDOC", "CHP"}, {"NRDOC", "18"}});
  }
  // The inner block ends the life of the OpenTables object before closeAll() runs and before
  // posted() opens CEXP.DBF on its own. The journal criterion "MI" is a prefix that takes in MIC1.
  typescreens::PostingOutcome post() {
    typescreens::PostingCriteria c;
    c.start = xb::julianFromYmd(2026, 2, 1);
    c.end = xb::julianFromYmd(2026, 2, 28);
    c.journal = "MI";
    typescreens::PostingOutcome o;
    {
      frame::OpenTables tables(rt);
      EXPECT_TRUE(tables.use("cexp", "E"));
      xdb::workAreas(rt).selectArea(0);
      o = typescreens::runPosting(rt, c);
    }
    xdb::workAreas(rt).closeAll();
    return o;
  }
  // Each posting becomes debit>credit:amount, with the amount cut to a whole number, so test
  // amounts must be whole. Deleted records are passed over: a posting withdrawn by deletion does
  // not count.
  std::vector<std::string> posted() {
    std::vector<std::string> out;
    dbf::Table t(dir + "CEXP.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted())
        out.push_back(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CONTDB"))))) + ">" +
                      std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CONTCR"))))) + ":" +
                      std::to_string(int(t.getNumber(size_t(t.fieldIndex("VAL"))))));
    return out;
  }
};

TEST_F(Posting, ValidatedRecordsArePostedTheOthersReported) {
  const typescreens::PostingOutcome o = post();
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("*   Incasarea/plata :MIC1 /260001/18 nu este validata"), std::string::npos) << log;
  EXPECT_NE(log.find("*   Fila            :MIC1 /260001 nu este inchisa"), std::string::npos) << log;
  EXPECT_NE(log.find("*   Inregistrari incasare/plata nevalidate:   1"), std::string::npos) << log;
  EXPECT_NE(log.find("*   File neinchise                        :   1"), std::string::npos) << log;
  EXPECT_EQ(posted(), std::vector<std::string>{"5311>4111:25"}) << log;
}

// Esc during the pass stops it: the log says so and nothing stays posted.
TEST_F(Posting, EscAbandonsThePass) {
  // The key is already waiting when the pass starts, so the pass has to stop before it reaches
  // record 18; that is why its "nu este validata" must be missing from the log.
  frame::console(rt).push_key(con::key::Esc);
  const typescreens::PostingOutcome o = post();
  EXPECT_FALSE(o.done);
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("*   ESC apasat => Abandon\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("nu este validata"), std::string::npos) << log;
  EXPECT_TRUE(posted().empty()) << log;
}

}  // namespace

}  // namespace paymentstest
