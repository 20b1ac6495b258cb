// The receipts' posting through the posting run: the entries each section
// writes, their sub-operation and cost centre, and what the run's log says.
#include "print_fixture.h"
#include "typescreens/cexp.h"

namespace receiptstest {

namespace {

// One line a section, its explanation naming the sub-operation and what
// the line is about, both cost centres the run's.
const std::vector<std::string> kPosting = {
    "#INCEPUT",
    "    XR_JRN;XR_TIPREC;XR_NRREC;XR_DATAREC;X_SUBOP+' '+TRIM(XR_NRCMD)+' '+TRIM(CEXP_NRCMD);'401';'401';XR_TOT;'';'';"
    "CEXP_CENTRU;CEXP_CENTRU",
    "#RIND",
    "    XR_JRN;XR_TIPREC;XR_NRREC;XR_DATAREC;X_SUBOP+' '+XR_CODM;'371';'401';XR_VCMP;'';'';CEXP_CENTRU;"
    "CEXP_CENTRU",
    "#SFIRSIT",
    "    XR_JRN;XR_TIPREC;XR_NRREC;XR_DATAREC;X_SUBOP+' '+XR_GEST;'4426';'401';XR_TOTTVA;'';'';CEXP_CENTRU;"
    "CEXP_CENTRU"};

class ReceiptPosting : public PrintingLots {
 protected:
  void SetUp() override {
    PrintingLots::SetUp();
    frame::logState(rt, Value::logical(true));
    documentType({}, {}, "062096056078002004012012006006001", kPosting);
  }
  // A receipt of February with lots {article, quantity, price, cost centre}.
  void postedReceipt(const std::string& number, const std::string& state, const std::string& centre,
                     const std::vector<std::tuple<std::string, double, double, std::string>>& lots,
                     const std::string& date = "20260210") {
    receipt(number, {}, date);
    setTran(number, "FIELDPUT(FIELDPOS('STARE'), '" + state + "'), FIELDPUT(FIELDPOS('CENTDOC'), '" + centre +
                        "'), FIELDPUT(FIELDPOS('NRCMD'), 'CMD" + number.substr(4) + "')");
    std::vector<testsupport::Row> rows;
    for (auto& [code, q, p, c] : lots)
      rows.push_back({{"NRTRAN", number}, {"CODMAT", code}, {"GEST", "G1"}, {"STOCI", std::to_string(q)},
                      {"PACH", std::to_string(p)}, {"CENTLOT", c}, {"NB_UPD", "0"}});
    testsupport::addRows(rt, "lotm", rows);
    xdb::workAreas(rt).closeAll();
  }
  typescreens::PostingOutcome post() {
    frame::OpenTables tables(rt);
    EXPECT_TRUE(tables.use("cexp", "E"));
    xdb::workAreas(rt).selectArea(0);
    return typescreens::runPosting(
        rt, {xb::julianFromYmd(2026, 2, 1), xb::julianFromYmd(2026, 2, 28), "", "", "", false});
  }
  // The entries: document, explanation, value and the debit and credit centres.
  std::vector<std::string> entries() {
    std::vector<std::string> out;
    dbf::Table t(dir + "CEXP.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      std::string r;
      for (const char* f : {"NRDOC", "REF", "VAL", "CENTDB", "CENTCR"})
        r += (r.empty() ? "" : "|") + std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(f)))));
      out.push_back(r);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace

// The sections of a validated receipt, each line with its sub-operation;
// the order number of the receipt; the centre of a lot, else the
// receipt's; the unvalidated receipt and the one of March are not posted.
TEST_F(ReceiptPosting, ValidatedReceiptsPostTheirSectionsWithSubOperationAndCentre) {
  postedReceipt("260001", "V  ", "C1", {{"A1", 10, 5, "C2"}, {"A2", 4, 2.5, ""}});
  postedReceipt("260002", "V  ", "", {{"A1", 1, 7, ""}, {"A2", 2, 3, "C3"}});
  postedReceipt("260003", "   ", "C1", {{"A1", 1, 1, ""}});
  postedReceipt("260004", "V  ", "C1", {{"A1", 1, 1, ""}}, "20260301");
  const typescreens::PostingOutcome o = post();
  ASSERT_TRUE(o.done) << texttest::readFile(o.logFile);
  struct Entry {
    const char *number, *explanation, *value, *centre;
  } expected[] = {
      {"260001", "MR-I CMD01 CMD01", "1190.000", "C1"}, {"260001", "MR-R A1", "50.000", "C2"},
      {"260001", "MR-R A2", "10.000", "C1"},            {"260001", "MR-S G1", "190.000", "C1"},
      {"260002", "MR-I CMD02 CMD02", "1190.000", ""},   {"260002", "MR-R A1", "7.000", ""},
      {"260002", "MR-R A2", "6.000", "C3"},             {"260002", "MR-S G1", "190.000", ""},
  };
  std::vector<std::string> want;
  for (const Entry& e : expected)
    want.push_back(std::string(e.number) + "|" + e.explanation + "|" + e.value + "|" + e.centre + "|" + e.centre);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(entries(), want);
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("\r\n\r\nContare intrari\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*   Receptie/intrare:MR/260003 nu este validata\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*   Documente de intrare nevalidate/anulate:  1\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("260004"), std::string::npos) << log;
}

// A lot whose article is gone posts no line and is named in the log; a
// receipt whose type has no posting formulas posts nothing and says nothing.
TEST_F(ReceiptPosting, AMissingArticleIsNamedAndATypeWithoutFormulasIsSilent) {
  postedReceipt("260005", "V  ", "C1", {{"ZZ", 1, 9, ""}, {"A1", 2, 5, ""}});
  std::vector<frame::SubMemoEntry> none = {{frame::subMemoName("MACHETA"), "C"}};
  testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MR"}, {"COD", "NIR2"}, {"MODEL", "A"}, {"DENUM", "Fara contare"},
                                     {"DESCR", frame::buildSubMemo(none)}}});
  postedReceipt("260006", "V  ", "C1", {{"A1", 1, 1, ""}});
  setTran("260006", "FIELDPUT(FIELDPOS('TIPDCM'), 'NIR2 ')");
  const typescreens::PostingOutcome o = post();
  ASSERT_TRUE(o.done);
  std::vector<std::string> want = {"260005|MR-I CMD05 CMD05|1190.000|C1|C1", "260005|MR-R A1|10.000|C1|C1",
                                   "260005|MR-S G1|190.000|C1|C1"};
  EXPECT_EQ(entries(), want);
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("*** Articolul: ZZ NU EXISTA in Nomenclator !\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("260006"), std::string::npos) << log;
  EXPECT_EQ(log.find("nevalidate"), std::string::npos) << log;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Esc pressed during the run abandons it: the log says so and no entry is left.
TEST_F(ReceiptPosting, EscAbandonsTheRunAndLeavesNoEntries) {
  postedReceipt("260007", "V  ", "C1", {{"A1", 1, 1, ""}});
  con().push_key(con::key::Esc);
  const typescreens::PostingOutcome o = post();
  EXPECT_FALSE(o.done);
  EXPECT_TRUE(entries().empty());
  const std::string log = texttest::readFile(o.logFile);
  EXPECT_NE(log.find("ESC apasat => Abandon\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("*** Receptii: contare abandonata"), std::string::npos) << log;
}

}  // namespace receiptstest
