// The posting run over fixture documents: stand-ins of the documents'
// posting routines walk a small table of document lines through the type's
// posting formulas, and the entries written to cexp are checked: equal lines
// summed, quantity lines eliminated without a linked quantity chart,
// erroneous accounts counted, the period's month, the kinds a journal filter
// skips, and the old entries kept on an Esc in the dialog but lost on a run
// that is abandoned.
#include "typescreens/cexp.h"
#include "frame/tables.h"
#include "output/output.h"
#include "partners/dict.h"
#include "partners/partners.h"
#include "typescreens/common.h"
#include "screens_fixture.h"
#include "xbase/dates.h"
#include "support/print_setup.h"

namespace {

using xb::Value;

std::string lines(std::initializer_list<const char*> l) {
  std::string s;
  for (auto* x : l) s += std::string(x) + "\r\n";
  return s;
}

class PostingRun : public screenstest::TypeScreens {
 protected:
  std::vector<std::string> calls;  // the stand-ins called, with their argument
  bool facResult = true;
  bool escAfterDocuments = false;
  std::function<void()> afterDocuments;

  void declare(frame::Schema& s) override {
    TypeScreens::declare(s);
    using namespace dbf;
    // Lines of output documents, each with its document's header fields.
    s.declare({"fac",
               "FAC",
               "",
               "Facturi/Iesiri",
               "",
               {charField("NRJUR", 5), charField("TIP", 5), charField("NRFAC", 6), dateField("DATAFAC"),
                numField("VAL", 12, 2), numField("DISC", 12, 2), charField("CONT", 11), numField("CANT", 10, 3),
                numField("NB_UPD", 3)},
               {}});
    // The VAT rates, for the formulas that read them.
    s.declare(
        {"icm", "ICM", "", "Cote TVA", "", {charField("ICMPOZ", 6), numField("ICM", 3), numField("NB_UPD", 3)}, {}});
  }

  void SetUp() override {
    TypeScreens::SetUp();
    addRows("tjur", {{{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "MC"}},
                     {{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "MC"}}});
    std::string memo;
    // Per line: the sale and its discount on one key, the VAT, and the stock discharge in units.
    frame::putSubMemo(
        rt, memo, "CONTARE",
        lines({"// the sale, less its discount",
               "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'Factura';FAC->CONT;'707';FAC->VAL",
               "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'Factura';FAC->CONT;'707';-FAC->DISC",
               "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'TVA';FAC->CONT;'4427';FAC->VAL * 0.19",
               "FAC->NRJUR;FAC->TIP;FAC->NRFAC;FAC->DATAFAC;'Descarcare';'607';'371        BUC';", "    FAC->CANT"}));
    addRows("tdoc", {{{"NRJUR", "MV"}, {"COD", "F"}, {"MODEL", "A"}, {"DENUM", "Factura"}, {"DESCR", memo}}});
    addRows("fac", {{{"NRJUR", "MVF"},
                     {"TIP", "F"},
                     {"NRFAC", "000001"},
                     {"DATAFAC", "20260305"},
                     {"VAL", "100"},
                     {"CONT", "4111"},
                     {"CANT", "2"}},
                    // a second line of the same document: its amounts join the first's
                    {{"NRJUR", "MVF"},
                     {"TIP", "F"},
                     {"NRFAC", "000001"},
                     {"DATAFAC", "20260305"},
                     {"VAL", "40.5"},
                     {"CONT", "4111"},
                     {"CANT", "1"}},
                    // discounted whole, to an account the formulas could not find
                    {{"NRJUR", "MVF"},
                     {"TIP", "F"},
                     {"NRFAC", "000002"},
                     {"DATAFAC", "20260315"},
                     {"VAL", "100"},
                     {"DISC", "100"},
                     {"CONT", "???????????"}},
                    // after the middle of the month
                    {{"NRJUR", "MVF"},
                     {"TIP", "F"},
                     {"NRFAC", "000003"},
                     {"DATAFAC", "20260320"},
                     {"VAL", "10"},
                     {"CONT", "4111"}},
                    // outside the month
                    {{"NRJUR", "MVF"},
                     {"TIP", "F"},
                     {"NRFAC", "000004"},
                     {"DATAFAC", "20260401"},
                     {"VAL", "99"},
                     {"CONT", "4111"}}});
    rt.declarePublic("DATADOLMA", Value::date(xb::julianFromYmd(2026, 3, 15)));
    rt.declarePublic("CACHE", Value::newArray());
    rt.registerFunction("FAC_CONTARE", [this](xb::Runtime& rt, xb::Args& a) {
      calls.push_back("FAC " + a.str(0));
      dbf::Table* t = frame::tableOf(rt, "fac");
      if (!t) return Value::logical(false);
      const int area = frame::slotOf(rt, "fac");
      for (t->goTop(); !t->eof(); t->skip(1)) {
        xdb::workAreas(rt).selectArea(area);
        if (!ev("FAC_FILTER('D') .AND. FAC_FILTER('')").asBool()) continue;
        ev("CEXP_MONITOR('-', {NRJUR, TIP, NRFAC, DATAFAC})");
        ev("TDOC_CNTPROCESS(NRJUR + TIP + 'A', '#RIND', CACHE)");
      }
      if (afterDocuments) afterDocuments();
      if (escAfterDocuments) con().push_key(con::key::Esc);
      return Value::logical(facResult);
    });
    rt.registerFunction("TRAN_CONTARE", [this](xb::Runtime&, xb::Args& a) {
      calls.push_back("TRAN " + a.str(0));
      return Value::logical(true);
    });
  }

  int64_t day(int y, int m, int d) { return xb::julianFromYmd(y, m, d); }

  // A run over the criteria with cexp open as its screen opens it.
  typescreens::PostingOutcome post(typescreens::PostingCriteria c) {
    frame::OpenTables tables(rt);
    EXPECT_TRUE(tables.use("cexp", "E"));
    xdb::workAreas(rt).selectArea(0);
    return typescreens::runPosting(rt, c);
  }

  std::vector<std::string> entries() {
    return rows("CEXP.DBF", {"AN", "LUNA", "NRJUR", "CODDCM", "NRDOC", "DATADOC", "REF", "CONTDB", "CONTCR", "VAL"});
  }
  std::string log(const typescreens::PostingOutcome& o) { return texttest::readFile(o.logFile); }
};

TEST_F(PostingRun, EqualLinesAreSummedIntoEntries) {
  auto o = post({day(2026, 3, 1), day(2026, 3, 31), "", "", "", false});
  ASSERT_TRUE(o.done);
  // 707 of the first document: 100 + 40.50; its VAT 19 + 7.695 rounded at each line;
  // the second document's sale and discount cancel and are written all the same.
  EXPECT_EQ(entries(), (std::vector<std::string>{
                           "26|03|MVF|F|000001|20260305|Factura|4111|707|140.500",
                           "26|03|MVF|F|000001|20260305|TVA|4111|4427|26.700",
                           "26|03|MVF|F|000002|20260315|Factura|???????????|707|0.000",
                           "26|03|MVF|F|000002|20260315|TVA|???????????|4427|19.000",
                           "26|03|MVF|F|000003|20260320|Factura|4111|707|10.000",
                           "26|03|MVF|F|000003|20260320|TVA|4111|4427|1.900",
                       }));
  EXPECT_EQ(o.entries, 6);
  EXPECT_EQ(o.erroneous, 2);
  // the discharge in units, with no linked chart that records quantities
  EXPECT_EQ(o.eliminated, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"TRAN 2026.03.01", "FAC 2026.03.01"}));
  const std::string text = log(o);
  EXPECT_NE(text.find("Contare automata perioada: 01/03/2026 - 31/03/2026\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*** Inregistrari contabile eronate:  2\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("*   Inregistrari cantitative eliminate:  1\r\n"), std::string::npos) << text;
  // the receipts and payments, whose posting routine is not there, post nothing and say so
  EXPECT_NE(text.find("*   Incasari/plati: "), std::string::npos) << text;
  EXPECT_EQ(text.find("Receptii: "), std::string::npos) << text;
}

TEST_F(PostingRun, CriteriaChooseTheDocumentsAndTheMonth) {
  struct Case {
    int fromDay, toDay;
    const char *journal, *type, *number;
    const char* documents;  // the numbers posted
    bool month;             // the entries carry year and month
    const char* called;
  } cases[] = {
      {1, 15, "", "", "", "000001,000002", false, "TRAN,FAC"},
      {1, 31, "MV", "", "", "000001,000002,000003", true, "FAC"},
      {1, 31, "MVF", "", "", "000001,000002,000003", false, "FAC"},
      {1, 31, "MV", "F", "000002", "000002", false, "FAC"},
      {1, 31, "MR", "", "", "", true, "TRAN"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.journal) + "/" + c.type + "/" + c.number + " to " + std::to_string(c.toDay));
    calls.clear();
    auto o = post({day(2026, 3, c.fromDay), day(2026, 3, c.toDay), c.journal, c.type, c.number, false});
    ASSERT_TRUE(o.done);
    std::string numbers, called, months;
    for (auto& e : rows("CEXP.DBF", {"NRDOC"}))
      if (numbers.find(e) == std::string::npos) numbers += (numbers.empty() ? "" : ",") + e;
    for (auto& k : calls) called += (called.empty() ? "" : ",") + k.substr(0, k.find(' '));
    for (auto& m : rows("CEXP.DBF", {"AN", "LUNA"})) months += m == "26|03" ? "" : "x";
    EXPECT_EQ(numbers, c.documents);
    EXPECT_EQ(called, c.called);
    EXPECT_EQ(months.empty(), c.month) << months;
  }
}

TEST_F(PostingRun, AnAbandonedRunLeavesNoEntries) {
  struct Case {
    const char* what;
    const char* held;  // a file another opener holds: locked whole, or open exclusively
    bool exclusive;
    const char* logged;
  } cases[] = {
      {"routine failing", "", false, "*** Iesiri: contare abandonata"},
      {"Esc during the totals", "", false, "ESC apasat => Abandon"},
      // tried for ten seconds, then Retry/Abandon answered Abandon
      {"operation log locked", "ZLOG.DBF", false, "*** Lista evenimente nu poate fi blocata !"},
      {"types open elsewhere", "TDOC.DBF", true, "*** Fisierul tdoc nu poate fi deschis !"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    addRows("cexp", {{{"NRJUR", "MV"}, {"CONTDB", "411"}, {"CONTCR", "707"}, {"VAL", "5"}}});
    facResult = std::string(c.what) != "routine failing";
    escAfterDocuments = std::string(c.what) == "Esc during the totals";
    std::unique_ptr<dbf::Table> other;
    if (*c.held) {
      other = std::make_unique<dbf::Table>(dir + c.held, dbf::OpenOptions{!c.exclusive, false});
      if (!c.exclusive) {
        ASSERT_TRUE(other->lockTable());
      }
      vt->type("{Wait 12}{Esc}");
    }
    auto o = post({day(2026, 3, 1), day(2026, 3, 31), "", "", "", true});
    other.reset();
    EXPECT_EQ(vt->pending(), 0u);
    EXPECT_FALSE(o.done);
    EXPECT_TRUE(entries().empty());
    EXPECT_NE(log(o).find(c.logged), std::string::npos) << log(o);
  }
}

// The formulas find the tables they may read open, the VAT rates among them.
TEST_F(PostingRun, TheFormulasFindTheirTablesOpen) {
  std::string open;
  afterDocuments = [&] {
    open = ev("IF(SELECT('icm') > 0, 'icm ', '') + IF(SELECT('tdoc') > 0, 'tdoc', '')").asString();
  };
  ASSERT_TRUE(post({day(2026, 3, 1), day(2026, 3, 31), "MV", "", "", false}).done);
  EXPECT_EQ(open, "icm tdoc");
}

// The lock question offers "D" while the period is the database's own month and not archived.
TEST_F(PostingRun, TheLockIsOfferedForTheDatabasesOpenMonth) {
  struct Case {
    const char *month, *archive;  // of the state record
    char offered;
  } cases[] = {
      {"20260301", "", 'D'},
      {"20260301", "20260228", 'D'},
      {"20260301", "20260331", 'N'},
      {"20260201", "", 'N'},  // the work month is another
  };
  snapOnF12();
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.month) + " " + c.archive);
    {
      dbf::Table t(dir + "STARE.DBF", dbf::OpenOptions{false, false});
      if (t.lastRec() == 0) t.appendBlank();
      t.goTop();
      t.putDate(size_t(t.fieldIndex("DATA")), c.month);
      t.putDate(size_t(t.fieldIndex("ARHDATA")), *c.archive ? c.archive : "        ");
      t.commit();
    }
    snaps.clear();
    run("CEXP_DOLMA()", "{Wait 1}{F12}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    std::string answer;
    for (auto& l : snaps[0])
      if (size_t at = l.find("[D/N] :"); at != std::string::npos) answer = l.substr(at + 7, 1);
    EXPECT_EQ(answer, std::string(1, c.offered)) << snapText(0);
  }
}

// The dialog names a whole month's period, offers the calendar on its dates
// and the types of the journal's branch.
TEST_F(PostingRun, TheDialogHelpsWithTheCriteria) {
  snapOnF12();
  run("CEXP_DOLMA()",
      "{Wait 1}{F12}{F1}{Wait 1}{F12}{Esc}16032026{F12}{Enter}MV{Enter}{F1}{Wait 1}{F12}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 5u);
  auto screen = [&](size_t i) { return snapText(i); };
  EXPECT_NE(screen(0).find("01/03/2026 - 31/03/2026  --> Martie 2026"), std::string::npos) << screen(0);
  EXPECT_NE(screen(1).find("martie 2026"), std::string::npos) << screen(1);
  EXPECT_EQ(screen(2).find("-->"), std::string::npos) << screen(2);
  EXPECT_NE(screen(3).find("Factura"), std::string::npos) << screen(3);
  EXPECT_NE(screen(4).find("Tip document: F"), std::string::npos) << screen(4);
}

TEST_F(PostingRun, HooksRunAtTheirPoints) {
  std::vector<std::string> seen;
  rt.registerFunction("HOOK", [&seen](xb::Runtime& rt, xb::Args& a) {
    seen.push_back(a.str(0) + ":" + std::to_string(xdb::workAreas(rt).current()->table->lastRec()));
    return Value::logical(true);
  });
  addRows(
      "gcmd",
      {{{"COD", "CEXP0"}, {"NUME", "inceput"}, {"DESCH", "T"}, {"CMD", "HOOK('0')\r\n"}},
       {{"COD", "CEXP1V"}, {"NUME", "linie"}, {"DESCH", "T"}, {"CMD", "FIELDPUT(FIELDPOS('REF'), 'Prin hook')\r\n"}},
       {{"COD", "CEXP2"}, {"NUME", "totaluri"}, {"DESCH", "T"}, {"CMD", "HOOK('2')\r\n"}},
       {{"COD", "CEXP3"}, {"NUME", "sfirsit"}, {"DESCH", "T"}, {"CMD", "HOOK('3' + ALIAS())\r\n"}}});
  auto o = post({day(2026, 3, 1), day(2026, 3, 15), "MV", "", "", false});
  ASSERT_TRUE(o.done);
  // the line hook rewrote every explanation, so each document's lines form one entry per account pair
  EXPECT_EQ(rows("CEXP.DBF", {"NRDOC", "REF", "CONTCR", "VAL"}),
            (std::vector<std::string>{"000001|Prin hook|4427|26.700", "000001|Prin hook|707|140.500",
                                      "000002|Prin hook|4427|19.000", "000002|Prin hook|707|0.000"}));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].substr(0, 1), "0");
  EXPECT_EQ(seen[1], "2:9");  // the work table holds the nine lines before the totals
  EXPECT_EQ(seen[2].substr(0, 5), "3CEXP");
}

TEST_F(PostingRun, TheDialogKeepsTheEntriesOnEsc) {
  addRows("cexp",
          {{{"AN", "26"}, {"LUNA", "02"}, {"NRJUR", "MV"}, {"CONTDB", "411"}, {"CONTCR", "707"}, {"VAL", "5"}}});
  run("CEXP_DOLMA()", "{Esc}");
  EXPECT_EQ(entries(), std::vector<std::string>{"26|02|MV|||||411|707|5.000"});
  // Accepted as offered: the work month, every journal; the log with its errors is shown.
  snapOnF12();
  run("CEXP_DOLMA()", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{F12}{Esc}");
  EXPECT_EQ(entries().size(), 6u);
  ASSERT_EQ(snaps.size(), 1u);
  std::string shown;
  for (auto& l : snaps[0]) shown += l + "\n";
  EXPECT_NE(shown.find("*** Inregistrari contabile eronate:  2"), std::string::npos) << shown;
}

TEST_F(PostingRun, TheEntriesScreenRunsThePostingAndShowsItsViews) {
  snapOnF12();
  // "Contare automata" from the bar, accepted as offered, its log closed; then the quantity view
  run("OP_CEXP()",
      "{Right}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Esc}{Wait 1}{F12}"
      "{Enter}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}");
  EXPECT_EQ(entries().size(), 6u);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snaps[0][2].find("Inregistrari valorice  luna: Martie 2026"), std::string::npos) << snaps[0][2];
  EXPECT_NE(snaps[0][9].find("140.50"), std::string::npos) << snaps[0][9];
  EXPECT_NE(snaps[1][2].find("Inregistrari cantitativ-valorice"), std::string::npos) << snaps[1][2];
  EXPECT_NE(snaps[1][7].find("UmD"), std::string::npos) << snaps[1][7];
}

// After a run the screen's journals are again those of the accounting
// application: the run looks its types up through this application's own.
TEST_F(PostingRun, AfterARunTheJournalsAreTheAccountingApplicationsAgain) {
  rt.declarePublic("SEEN", Value::string(""));
  frame::setKey(frame::globalKeys(rt),
                frame::newKey(con::key::F11, "", frame::block(rt, "{|| SEEN += tjur->(DBFILTER()) + '|'}")));
  run("OP_CEXP()",
      "{Wait 1}{F11}{Right}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Esc}{Wait 1}{F11}{Esc}");
  EXPECT_EQ(entries().size(), 6u);
  EXPECT_EQ(rt.getVar("SEEN").asString(), "'C' $ APLIC|'C' $ APLIC|");
}

TEST_F(PostingRun, TheDialogShowsTheDocumentBeingPosted) {
  snapOnF12();
  afterDocuments = [this] { ev("SNAP()"); };
  run("CEXP_DOLMA()", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string shown;
  for (auto& l : snaps[0]) shown += l + "\n";
  // the last document of the month on the row under the criteria, the dialog still there
  EXPECT_NE(shown.find("Jurnal:MVF   Doc:F    /000003"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Data:20/03/"), std::string::npos) << shown;
  EXPECT_NE(shown.find("CONTARE AUTOMATA"), std::string::npos) << shown;
}

// Entries of two kinds for the screen's listing, views and keys.
class EntriesScreen : public PostingRun {
 protected:
  void SetUp() override {
    PostingRun::SetUp();
    addRows("cexp", {{{"AN", "26"},
                      {"LUNA", "03"},
                      {"NRJUR", "MVF"},
                      {"CODDCM", "F"},
                      {"NRDOC", "000001"},
                      {"DATADOC", "20260305"},
                      {"REF", "Vinzare"},
                      {"CONTDB", "4111"},
                      {"CONTCR", "707"},
                      {"VAL", "100.5"}},
                     {{"AN", "26"},
                      {"LUNA", "03"},
                      {"NRJUR", "MVF"},
                      {"CODDCM", "F"},
                      {"NRDOC", "000002"},
                      {"DATADOC", "20260306"},
                      {"REF", "Descarcare"},
                      {"CONTDB", "607"},
                      {"CONTCR", "371"},
                      {"UMCR", "BUC"},
                      {"VAL", "2.5"}},
                     {{"AN", "26"},
                      {"LUNA", "03"},
                      {"NRJUR", "MVF"},
                      {"CODDCM", "F"},
                      {"NRDOC", "000003"},
                      {"DATADOC", "20260307"},
                      {"REF", "Avans"},
                      {"CONTDB", "4111"},
                      {"CONTCR", "419"},
                      {"VAL", "20"}}});
    snapOnF12();
  }
  // The rows the browse shows: the document numbers in screen order.
  std::string documents(const std::vector<std::string>& snap) {
    std::string out;
    for (auto& l : snap)
      for (const char* n : {"000001", "000002", "000003"})
        if (l.find(n) != std::string::npos) out += std::string(n).substr(5);
    return out;
  }
};

TEST_F(EntriesScreen, TheListingOfAViewTotalsValuesAndQuantitiesApart) {
  // A printer and a paper for the print dialog to offer.
  ev(testsupport::printerAndPaper("A4", 160));
  std::string listed;
  output::state(rt).viewStandIn = [&](const output::ViewedList& v) { listed = texttest::readFile(v.file); };
  struct Case {
    const char* view;  // keys choosing it under "Fereastra"
    std::vector<const char*> shown, absent;
  } cases[] = {
      // the value entries only, no unit columns
      {"",
       {"Inregistrari valorice", "   1. MVF   F     000001 05/03/2026 Vinzare", " TOTAL:    2", "120.50"},
       {"UmC", "Cantitate", "Descarcare"}},
      // numbered rows; a quantity only under "Cantitate", the values under "Valoare"
      {"{Enter}{Down}{Down}{Enter}",
       {"Inregistrari cantitativ-valorice", "UmC         Valoare        Cantitate",
        "   2. MVF   F     000002 06/03/2026 Descarcare", "371         BUC                             2.500",
        " TOTAL:    3", "120.50             2.500"},
       {}},
      // the next view, of the order numbers, is no quantity view
      {"{Enter}{Down}{Enter}", {"Inregistrari cu numar comanda", " TOTAL:    3"}, {"Cantitate", "UmC"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.view);
    listed.clear();
    // "Listare selectiva", "Listare inregistrari", to the screen (third destination).
    run("OP_CEXP()", std::string(c.view) +
                         "{Wait 1}{Right}{Right}{Right}{Right}{Enter}{Enter}"
                         "{End}{Down}{Down}{Enter}{Enter}{Wait 500}{Esc}{Esc}");
    for (const char* text : c.shown) EXPECT_NE(listed.find(text), std::string::npos) << text << "\n" << listed;
    for (const char* text : c.absent) EXPECT_EQ(listed.find(text), std::string::npos) << text << "\n" << listed;
  }
}

TEST_F(EntriesScreen, InsOrdersByTheExplanationWhileItsFilterIsEmpty) {
  // On the explanation column (sixth of the first view, after the hidden one): Ins orders by it, Ins again gives the order up.
  const std::string toExplanation = "{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}";
  run("OP_CEXP()", "{Wait 300}{F12}" + toExplanation + "{Ins}{Home}{Wait 300}{F12}{Ins}{Home}{Wait 300}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(documents(snaps[0]), "13");  // value entries, by journal and date
  EXPECT_EQ(documents(snaps[1]), "31");  // Avans before Vinzare
  EXPECT_EQ(documents(snaps[2]), "13");
}

TEST_F(EntriesScreen, ExportInExcelRunsTheInstallationsExports) {
  addRows("gcmd", {{{"COD", "XCEXP"}, {"NUME", "Inregistrari in Excel"}, {"DESCH", "T"}, {"CMD", "R := 'X'\r\n"}}});
  rt.declarePublic("R", Value::string(""));
  run("OP_CEXP()", "{Right}{Right}{Right}{Right}{Enter}{Down}{Enter}{Enter}{Esc}{Esc}");
  EXPECT_EQ(ev("R").asString(), "X") << testing::PrintToString(warnings) << testing::PrintToString(errors);
}

// A linked chart that records quantities: the manual form's units count.
class ManualEntry : public EntriesScreen {
 protected:
  void declare(frame::Schema& s) override {
    EntriesScreen::declare(s);
    using namespace dbf;
    partners::declarePartnerTables(s);
    s.declare({"cont",
               "CONT",
               "",
               "Plan de conturi",
               "",
               {charField("CONT", 11), charField("UM", 3), charField("TITLU", 50), numField("NB_UPD", 3)},
               {{"CONT1", "CONT+UM"}}});
  }
  void SetUp() override {
    EntriesScreen::SetUp();
    partners::registerDictionary(rt);
    addRows("cont", {{{"CONT", "4111"}, {"TITLU", "Clienti"}},
                     {{"CONT", "707"}, {"TITLU", "Venituri"}},
                     {{"CONT", "704"}, {"TITLU", "Lucrari"}}});
    // The cost centres of the entries: the rubric named by the parameters' default.
    addRows("dict", {{{"RUB", "Centru"}, {"LUNG", "4"}, {"UPPER", "T"}, {"DEN", "Centre de cost"}},
                     {{"RUB", "Centru"}, {"TERM", "C01"}, {"LUNG", "4"}, {"UPPER", "T"}, {"DEN", "Atelier"}}});
    // first in the screen's order; a journal unknown here only warns
    addRows("cexp", {{{"AN", "26"},
                      {"LUNA", "03"},
                      {"NRJUR", "A"},
                      {"CODDCM", "F"},
                      {"NRDOC", "000009"},
                      {"DATADOC", "20260301"},
                      {"REF", "Manual"},
                      {"CONTDB", "4111"},
                      {"CONTCR", "707"},
                      {"TITCR", "Venituri din vinzari"},
                      {"VAL", "2.125"}}});
  }
  // The form's row that holds a text, from the one snap taken.
  std::string formRow(const char* text) {
    if (snaps.size() != 1) return "";
    for (auto& l : snaps[0])
      if (l.find(text) != std::string::npos) return l;
    return "";
  }
};

// Beside each account its title: the one the entry stores in brackets, else
// the chart's after a dash; another account takes the chart's and drops the
// stored one. The cost centres are terms of their rubric, the whole term.
TEST_F(ManualEntry, TitlesBesideTheAccountsAndCentresOfTheirRubric) {
  // "Contare manuala", "Modificare"; journal to explanation, the debit account.
  const std::string toDebit = "{Wait 1}{Right}{Right}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  run("OP_CEXP()", toDebit + "{Enter}{F12}{Esc}{Esc}{Esc}");
  EXPECT_NE(formRow("DB:").find("-Clienti"), std::string::npos) << formRow("DB:");
  EXPECT_NE(formRow("CR:").find("[Venituri din vinzari]"), std::string::npos) << formRow("CR:");

  struct Case {
    const char* centre;  // typed into the debit centre
    const char* refusal;
    const char* stored;  // CENTDB after the save
  } cases[] = {
      {"C0", "Termen inexistent !", ""},  // only the beginning of a term
      {"X9", "Termen inexistent !", ""},
      {"C01", nullptr, "C01"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.centre);
    errors.clear();
    snaps.clear();
    // A refused centre is cleared to blank, which passes; then the credit
    // account becomes 704, whose chart title replaces the stored one.
    const std::string refused = c.refusal ? "{Ctrl-Y}{Enter}" : "";
    run("OP_CEXP()", toDebit + "{Enter}" + c.centre + "{Enter}" + refused + "704{Enter}{Enter}{F12}{Enter}{Enter}" +
                         "{Enter}{Enter}{Esc}{Esc}");
    if (c.refusal)
      EXPECT_NE(std::find(errors.begin(), errors.end(), c.refusal), errors.end()) << testing::PrintToString(errors);
    else
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    EXPECT_NE(formRow("CR:").find("-Lucrari"), std::string::npos) << formRow("CR:");
    EXPECT_EQ(rows("CEXP.DBF", {"NRDOC", "CENTDB", "CONTCR", "TITCR"})[3], std::string("000009|") + c.stored + "|704|");
  }
}

// An account the chart does not have yet is taken as typed.
TEST_F(ManualEntry, AnAccountTheChartLacksIsTaken) {
  // "Contare manuala", "Modificare"; journal to explanation, then the debit account typed over.
  run("OP_CEXP()",
      "{Wait 1}{Right}{Right}{Right}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}4999{Enter}"
      "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Esc}{Esc}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(rows("CEXP.DBF", {"NRDOC", "CONTDB", "TITDB", "CONTCR"})[3], "000009|4999||707");
}

TEST_F(ManualEntry, AUnitMakesTheValueAQuantity) {
  struct Case {
    const char* view;   // chosen under "Fereastra" (kept for the next run)
    const char* unit;   // typed into the debit unit
    const char* value;  // the value field while the form runs
    const char* stored;
  } cases[] = {
      {"{Enter}{Down}{Down}{Enter}", "BU{Enter}", "Cantitate:           2.125", "BU|2.125"},
      // without units again: a value of two decimals
      {"", "{Ctrl-Y}{Enter}", "Valoare:              2.13", "|2.130"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.value);
    snaps.clear();
    // The quantity view, "Contare manuala", "Modificare"; the unit after the debit account.
    run("OP_CEXP()", std::string(c.view) + "{Wait 1}{Right}{Right}{Right}{Enter}{Enter}" +
                         "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}" + c.unit +
                         "{Enter}{Enter}{Enter}{Enter}{Enter}{F12}{Enter}{Enter}{Esc}{Esc}");
    ASSERT_EQ(snaps.size(), 1u);
    std::string form;
    for (auto& l : snaps[0])
      if (l.find("Nr.cmd:") != std::string::npos) form = l;
    EXPECT_NE(form.find(c.value), std::string::npos) << form;
    EXPECT_EQ(rows("CEXP.DBF", {"NRDOC", "UMDB", "VAL"})[3], std::string("000009|") + c.stored);
  }
}

// An entry added by hand belongs to the entries' month, named in the form's title.
TEST_F(ManualEntry, AnAddedEntryTakesTheEntriesMonth) {
  // "Contare manuala", "Adaugare"; the journal and type are unknown here and
  // only warn; the number fills its field and moves on.
  run("OP_CEXP()",
      "{Wait 1}{Right}{Right}{Right}{Enter}{Down}{Enter}{F12}MZ{Enter}F{Enter}000010{Enter}Adaugat{Enter}"
      "4111{Enter}{Enter}{Enter}707{Enter}{Enter}{Enter}{Enter}5{Enter}{Enter}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(formRow("ADAUGARE INREGISTRARE CONTABILA / LUNA: Martie 2026"), "") << glass();
  const auto stored = rows("CEXP.DBF", {"AN", "LUNA", "NRJUR", "NRDOC", "CONTDB", "CONTCR", "VAL"});
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[4], "26|03|MZ|000010|4111|707|5.000");
}

// The journal of an entry is one the accounting application keeps and took from its catalogue.
TEST_F(ManualEntry, TheJournalIsOneOfTheAccountingApplication) {
  // MV and MVF of the fixture belong to both applications and were never imported.
  addRows("tjur", {{{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}},
                   {{"NRJUR", "MK"}, {"DENUM", "Importat"}, {"APLIC", "C"}, {"ICATFIS", "CATALOG"}}});
  struct Case {
    const char* journal;
    const char* warning;
    const char* error;
  } cases[] = {
      {"MR", "Jurnal contabil INEXISTENT !", nullptr},
      {"MV", nullptr, "Jurnalul nu poate fi importat in zPLOK !"},
      {"MK", nullptr, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.journal);
    warnings.clear();
    errors.clear();
    // "Contare manuala", "Adaugare": the journal, then the form, the pull-down and the browse left.
    run("OP_CEXP()",
        std::string("{Wait 1}{Right}{Right}{Right}{Enter}{Down}{Enter}") + c.journal + "{Enter}{Esc}{Esc}{Esc}");
    auto has = [](const std::vector<std::string>& v, const char* t) {
      return std::find(v.begin(), v.end(), t) != v.end();
    };
    EXPECT_EQ(has(warnings, "Jurnal contabil INEXISTENT !"), c.warning != nullptr) << testing::PrintToString(warnings);
    EXPECT_EQ(c.error ? has(errors, c.error) : errors.empty(), true) << testing::PrintToString(errors);
  }
  // The journals offered are those of the accounting application.
  snaps.clear();
  run("OP_CEXP()", "{Wait 1}{Right}{Right}{Right}{Enter}{Down}{Enter}{F1}{Wait 300}{F12}{Esc}{Esc}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  std::string list;
  for (auto& l : snaps[0]) list += l + "\n";
  EXPECT_NE(list.find("Importat"), std::string::npos) << list;
  EXPECT_NE(list.find("Iesiri"), std::string::npos) << list;
  EXPECT_EQ(list.find("Receptii"), std::string::npos) << list;
}

// While the screen runs, the partners and places beside the types, journals and dictionary are
// open for the formulas, the entries' table only for this station.
TEST_F(ManualEntry, TheScreenOpensThePartnersAndPlacesBesideTheJournals) {
  rt.declarePublic("OPENED", Value::string(""));
  frame::setKey(frame::globalKeys(rt),
                frame::newKey(con::key::F11, "",
                              frame::block(rt,
                                           "{|| AEVAL({'firm', 'per', 'gest', 'sect', 'loc', 'jud', 'tari', 'tdoc',"
                                           " 'tjur', 'dict', 'cont'}, {|a| OPENED += IIF(SELECT(a) > 0, a + ' ',"
                                           " '')})}")));
  run("OP_CEXP()", "{Wait 300}{F11}{Esc}");
  EXPECT_EQ(ev("OPENED").asString(), "firm per gest sect loc jud tari tdoc tjur dict cont ");
  EXPECT_EQ(ev("SELECT('firm')").asInt(), 0) << "closed with the screen";
}

}  // namespace
