// The deletion of documents before a date: what goes and what stays of one
// database, the coherence errors it reports, a table held by another
// process, and the screen with its questions.
#include "deldoc_fixture.h"
#include "../support/child_hold.h"

namespace paymentstest {

namespace {

struct Expect {
  const char* record;
  const char* withoutOptions;
  const char* withOptions;  // the expenses and retail lots taken
};

// The whole database after one run, with and without the two options.
const Expect kOutcome[] = {
    // Sold out and settled: lot and line in stage 2, receipt in 3, invoice in 4, with their payments.
    {"TRAN.DBF:000001", "gone", "gone"},
    {"LOTM.DBF:000001/A1", "gone", "gone"},
    {"FACR.DBF:100001/000001", "gone", "gone"},
    {"FAC.DBF:100001", "gone", "gone"},
    {"INC.DBF:P1", "gone", "gone"},
    {"INC.DBF:I1", "gone", "gone"},
    {"FACR.DBF:100011/000001", "gone", "gone"},
    {"FAC.DBF:100011", "kept VX", "kept VX"},
    {"FACR.DBF:100011/000002", "kept", "kept"},
    {"INC.DBF:I11", "kept", "kept"},
    // Stock left: the lot stays with its lines; the sold-out one goes, marking the receipt.
    {"TRAN.DBF:000002", "kept VX", "kept VX"},
    {"LOTM.DBF:000002/A1", "kept", "kept"},
    {"LOTM.DBF:000002/A2", "gone", "gone"},
    {"INC.DBF:P2", "kept", "kept"},
    {"FAC.DBF:100002", "kept V", "kept V"},
    {"FACR.DBF:100002/000002", "kept", "kept"},
    {"INC.DBF:I2", "kept", "kept"},
    {"INC.DBF:I2N", "gone", "gone"},
    // Expenses lot with stock: only under its option, and the receipt then follows in stage 3.
    {"TRAN.DBF:000003", "kept V", "gone"},
    {"LOTM.DBF:000003/A1", "kept", "gone"},
    {"INC.DBF:P3", "kept", "gone"},
    // Retail lot whose output is after the limit: kept under its option as well.
    {"TRAN.DBF:000004", "kept V", "kept V"},
    {"LOTM.DBF:000004/A1", "kept", "kept"},
    {"FAC.DBF:100003", "kept V", "kept V"},
    {"FACR.DBF:100003/000004", "kept", "kept"},
    {"INC.DBF:P4", "kept", "kept"},
    // Dated on the limit.
    {"TRAN.DBF:000005", "kept V", "kept V"},
    {"INC.DBF:P5", "kept", "kept"},
    {"FAC.DBF:100009", "kept V", "kept V"},
    {"INC.DBF:I9", "kept", "kept"},
    // Customs payments that fail the check keep the supplier's payment too.
    {"TRAN.DBF:000006", "kept V", "kept V"},
    {"INC.DBF:P6", "kept", "kept"},
    {"INC.DBF:P6V", "kept", "kept"},
    // Not validated and without outputs: freed in stage 2, deleted in stage 3.
    {"TRAN.DBF:000007", "gone", "gone"},
    {"LOTM.DBF:000007/A2", "gone", "gone"},
    // Incoherent lots stay, and so do their receipts and lines.
    {"TRAN.DBF:000008", "kept V", "kept V"},
    {"LOTM.DBF:000008/A2", "kept", "kept"},
    {"FACR.DBF:999999/000008", "kept", "kept"},
    {"TRAN.DBF:000009", "kept V", "kept V"},
    {"LOTM.DBF:000009/A2", "kept", "kept"},
    {"FAC.DBF:100005", "kept V", "kept V"},
    {"FACR.DBF:100005/000009", "kept", "kept"},
    // Collected after the limit: the invoice stays with its collection.
    {"FAC.DBF:100004", "kept V", "kept V"},
    {"INC.DBF:I4", "kept", "kept"},
    // A return after the limit keeps its invoice.
    {"FAC.DBF:100006", "kept V", "kept V"},
    {"FAC.DBF:200001", "kept V", "kept V"},
    {"INC.DBF:I6", "kept", "kept"},
    // A return before the limit goes with its invoice.
    {"FAC.DBF:100007", "gone", "gone"},
    {"FAC.DBF:200002", "gone", "gone"},
    {"INC.DBF:I7", "gone", "gone"},
    // A return with lines left is never deleted, and keeps its invoice.
    {"FAC.DBF:100010", "kept V", "kept V"},
    {"FAC.DBF:200003", "kept V", "kept V"},
    {"FACR.DBF:200003/000002", "kept", "kept"},
    {"INC.DBF:I10", "kept", "kept"},
    // Not validated: its line goes in stage 1 (marked), the document in stage 4.
    {"FAC.DBF:100008", "gone", "gone"},
    {"FACR.DBF:100008/000002", "gone", "gone"},
    // Loose cash records before the limit go; the one after stays.
    {"INC.DBF:S1", "gone", "gone"},
    {"INC.DBF:L1", "gone", "gone"},
    {"INC.DBF:L2", "kept", "kept"},
};

class Deletion : public Deletions {
 protected:
  void runScenario(bool options) {
    scenario();
    const std::vector<int> counters = runStages(options, options);
    const auto found = outcome();
    for (const Expect& e : kOutcome) {
      auto it = found.find(e.record);
      ASSERT_NE(it, found.end()) << e.record;
      EXPECT_EQ(it->second, options ? e.withOptions : e.withoutOptions) << e.record;
    }
    // Receipts, lots, output documents, output lines, cash records.
    EXPECT_EQ(counters, (options ? std::vector<int>{3, 4, 4, 3, 7} : std::vector<int>{2, 3, 4, 3, 6}));
    EXPECT_EQ(errors, (std::vector<std::string>{
                          "Eroare coerenta: lot de iesire fara factura",
                          "Eroare coerenta lot de stoc-iesiri:       2.000 #        0.000",
                          "Eroare coerenta lot de stoc-iesiri:       5.000 #        3.000",
                          "Eroare coerenta receptie-plati:        20.00 #        15.00",
                      }));
    errors.clear();
    // A second run finds nothing more to delete.
    EXPECT_EQ(runStages(options, options), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(outcome(), found);
  }
};

TEST_F(Deletion, EachDocumentGoesOnlyWithEverythingItTakesAlong) { runScenario(false); }
TEST_F(Deletion, TheOptionsTakeTheExpensesAndRetailLotsTheirOutputsAllow) { runScenario(true); }

// The checks called by name, as a script calls them: their answer, the flag
// by reference, and what they delete when they allow it.
TEST_F(Deletion, TheChecksCalledByNameAnswerAndDeleteAsTheStagesDo) {
  scenario();
  {
    xb::Runtime::PrivateFrame privates(rt);
    rt.declarePrivate("D", Value::date(xb::julianFromYmd(2026, 2, 1)));
    ev("Z_USEALIAS({'tran', 'lotm', 'fac', 'facr', 'inc'}, NIL, 'E')");
    struct Case {
      const char* call;
      bool ok;
    } cases[] = {
        // The lines of the sold-out lot, both invoices' validated and old.
        {"FACR_VERST('A1' + SPACE(13) + 'G1  000001', 10, @lOk)", true},
        // Collected after the limit.
        {"INC_VERST('100004 ', 0, '', 30, @lOk)", false},
        // Paid as the receipt says.
        {"INC_VERST('000003F', 0, '', 50, @lOk)", true},
    };
    for (const Case& c : cases) {
      ev("lOk := .T.");
      EXPECT_EQ(ev(c.call).asBool(), c.ok) << c.call;
      EXPECT_EQ(ev("lOk").asBool(), c.ok) << c.call;
    }
    EXPECT_EQ(ev("SETX('V  ') + SETX('VX ') + SETX('VPP')").asString(), "VX VX VPP");
    EXPECT_TRUE(ev("ISX('PX ') .AND. !ISX('V  ')").asBool());
  }
  const auto found = outcome();
  for (auto [record, state] : {std::pair{"FACR.DBF:100001/000001", "gone"},
                               {"FACR.DBF:100011/000001", "gone"},
                               {"FAC.DBF:100001", "kept VX"},
                               {"FAC.DBF:100011", "kept VX"},
                               {"INC.DBF:I4", "kept"},
                               {"INC.DBF:P3", "gone"},
                               {"TRAN.DBF:000003", "kept V"}})
    EXPECT_EQ(found.at(record), state) << record;
}

class DeletionScreen : public Deletions {
 protected:
  void SetUp() override {
    Deletions::SetUp();
    scenario();
    rt.settings.setCentury(false);  // as the program runs
    onF11 = [this] { shot = glass(); };
  }
  std::string shot;

  int gone() {
    int n = 0;
    for (auto& [record, state] : outcome()) n += state == "gone";
    return n;
  }
  // The run's entries in the operation log: their letter, state and text.
  std::vector<std::string> logEntries() {
    std::vector<std::string> out;
    dbf::Table t(dir + "ZLOG.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      auto f = [&](const char* n) { return std::string(xb::rtrim(t.getString(size_t(t.fieldIndex(n))))); };
      if (f("SD03") == "Stergeri documente") out.push_back(f("SD01") + f("SD02") + " " + f("SD03"));
    }
    return out;
  }
};

// The screen as a user goes through it: the limit, the options, the progress
// table in their place, each stage's question, the counters at the end.
TEST_F(DeletionScreen, EveryStageAnsweredYesDeletesWhatTheRulesLetGo) {
  run("DELDOLMAM()", "010226NN{Enter}D{Enter}D{Enter}D{Enter}D{Enter}D{Enter}{F11}{Enter}");
  const auto found = outcome();
  for (const Expect& e : kOutcome) EXPECT_EQ(found.at(e.record), e.withoutOptions) << e.record;
  EXPECT_EQ(errors.size(), 4u);
  // The last stage's rule over the progress table with what went.
  EXPECT_NE(shot.find("ETAPA 5. - Incasari/plati"), std::string::npos) << shot;
  EXPECT_TRUE(xb::alltrim(row(5)).empty()) << "the window stays after the run";
  for (const char* text : {"Receptie/intrare   :                                      2",
                           "Lot de intrare/stoc:                                      3",
                           "Factura/doc.iesire :                                      4",
                           "Lot de iesire      :                                      3",
                           "Incasare/plata     :                                      6"})
    EXPECT_NE(shot.find(text), std::string::npos) << text << "\n" << shot;
  EXPECT_EQ(logEntries(), std::vector<std::string>{"O> Stergeri documente"});
}

// What a run that is left, answered no, or refused its tables or its log entry deletes and logs.
TEST_F(DeletionScreen, NothingGoesWithoutTheTablesTheLogOrAYes) {
  struct Case {
    const char* what;
    const char* keys;
    const char* held;  // a table another process has open ("FAC") or locked ("ZLOG")
    int gone;
    size_t entries;
    const char* error;
  } cases[] = {
      {"Esc on the form", "{Esc}", "", 0, 0, ""},
      {"every stage answered no", "010226NN{Enter}{Enter}{Enter}N{Enter}{Enter}{Enter}{Enter}", "", 0, 1, ""},
      {"a table held by another process, abandoned", "010226NN{Enter}{Wait 30}{Esc}", "FAC", 0, 0, ""},
      {"the log locked by another process, abandoned", "010226NN{Enter}{Wait 30}{Esc}", "ZLOG", 0, 0,
       "Lista evenimente nu poate fi blocata. Nu s-a salvat nimic !"},
      {"only the cash stage", "010226NN{Enter}{Enter}{Enter}{Enter}{Enter}D{Enter}{Enter}", "", 3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string held = c.held;
    const pid_t holder = held.empty() ? 0 : testsupport::holdInChild([this, held] {
      auto* t = new dbf::Table(dir + held + ".DBF", dbf::OpenOptions{true, false});
      if (held == "ZLOG") t->lockTable();
    });
    const int goneBefore = gone();
    const size_t entriesBefore = logEntries().size();
    run("DELDOLMAM()", c.keys);
    testsupport::releaseChild(holder);
    EXPECT_EQ(gone() - goneBefore, c.gone);
    EXPECT_EQ(logEntries().size() - entriesBefore, c.entries);
    EXPECT_EQ(errors, *c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    errors.clear();
  }
}

}  // namespace

}  // namespace paymentstest
