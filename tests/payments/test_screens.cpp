// The receipts and payments screens on the virtual console: the record's
// form, the close from its sheet form, and an edit over a sheet another
// user closes meanwhile.
#include <sys/wait.h>
#include <unistd.h>

#include "accounting/accounting.h"
#include "console/getfield.h"
#include "accounting/contlib.h"
#include "fixture.h"
#include "../support/collect_messages.h"
#include "frame/tables.h"

namespace paymentstest {

namespace {

class IncScreens : public Payments {
 protected:
  void SetUp() override {
    Payments::SetUp();
    inc("MIC1", "260000", "20260201", "S", 100);
    inc("MIC1", "260001", "20260205", "I", 25, 0,
        {{"NRDOC", "17"}, {"OBSPART", "Client SRL"}, {"EXDESC", "Import extras 0042"}});
    rt.declarePublic("X_JURDENUM", Value::string("Casa lei"));
  }
};

TEST_F(IncScreens, TheFormOfAReceipt) {
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(2);
  run("INC_VIEW()", "{F11}{Esc}");
  EXPECT_NE(g.find("VIZUALIZARE INCASARE / Casa lei"), std::string::npos) << g;
  EXPECT_NE(g.find("JURNAL: MIC1"), std::string::npos) << g;
  EXPECT_NE(g.find("Nr.fila: 260001"), std::string::npos) << g;
  EXPECT_NE(g.find("PLATITOR:"), std::string::npos) << g;
  EXPECT_NE(g.find("25.00"), std::string::npos) << g;
  EXPECT_NE(g.find("EXDESC: Import extras 0042"), std::string::npos) << g;
}

// F2 on the paid-document field lists the invoices; the one chosen is
// typed into the field and settled. Elsewhere F2 does nothing.
TEST_F(IncScreens, F2ListsTheInvoicesOnThePaidDocumentField) {
  invoice("260010", 119, 19);
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  onRecord(2);
  // F2 on the sheet; sheet, date and model passed, F2 on the paid document,
  // the invoice chosen; the form seen and left.
  run("INC_EDIT()", "{F2}{Enter}{Enter}{Enter}{F2}{Wait 1}{F11}{Enter}{Wait 1}{F11}{Esc}");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("Facturi"), std::string::npos) << seen[0];
  EXPECT_NE(seen[0].find("260010"), std::string::npos) << seen[0];
  // The invoice was typed and settled: its remark came with it.
  EXPECT_NE(seen[1].find("F260010-"), std::string::npos) << seen[1];
}

// The invoice typed on the paid-document field shows what is still due on it
// and, on an open sheet, offers it as the amount collected: in lei, and in
// the currency of a currency journal.
TEST_F(IncScreens, ThePaidInvoiceShowsWhatIsDue) {
  addRows("firm", {{{"COD", "0000007"}, {"DENUM", "Client SRL"}}});
  invoice("260010", 119, 19, 0, "", {{"VALPLA", "19"}});
  invoice("260011", 1003, 0, 200, "EUR");
  inc("MIB1", "260000", "20260201", "S", 0, 0);
  inc("MIB1", "260001", "20260205", "I", 510, 100, {{"TIPDOC", "EXT"}, {"NRDOC", "X1"}});
  struct Case {
    uint32_t record;
    const char *keys, *due, *collected;
  } cases[] = {
      // sheet, date and model passed (the cash receipt's number is kept), then the invoice
      {2, "{Enter}{Enter}{Enter}{Ctrl-Y}260010{Enter}",
       "DE INCASAT:           0.00x 0.000000 =      100.00", "INCASAT:              0.00x 0.000000 =      100.00"},
      // the bank receipt's number and date passed too
      {4, "{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}260011{Enter}",
       "DE INCASAT:         200.00x 5.015000 =     1003.00", "INCASAT:            200.00x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::string g;
    onF11 = [&] { g = glass(); };
    onRecord(c.record);
    run("INC_EDIT()", std::string(c.keys) + "{Wait 1}{F11}{Esc}");
    xdb::workAreas(rt).closeAll();
    EXPECT_NE(g.find(c.due), std::string::npos) << g;
    EXPECT_NE(g.find(c.collected), std::string::npos) << g;
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  }
}

// An edit passing over the paid-document field without changing it keeps
// what the record holds: a partial amount collected is not made the whole
// amount due, and the partner, remark and account of a record that pays no
// document are not blanked.
TEST_F(IncScreens, AnUnchangedPaidDocumentKeepsTheRecordsAmountAndPartner) {
  addRows("firm", {{{"COD", "0000007"}, {"DENUM", "Client SRL"}}});
  invoice("260010", 60);
  inc("MIC1", "260001", "20260205", "I", 10, 0,
      {{"NRDOC", "18"}, {"NRFAC", "260010"}, {"TIPPART", "F"}, {"PARTENER", "0000007"}, {"CONTCR", "4111"}});
  inc("MIC1", "260001", "20260205", "P", 4, 0,
      {{"NRDOC", "P1"}, {"OBS1FAC", "avans"}, {"TIPPART", "F"}, {"PARTENER", "0000007"}, {"CONTCR", "401"}});
  struct Case {
    uint32_t record;
    const char* keys;
    std::vector<std::pair<const char*, const char*>> kept;
  } cases[] = {
      // sheet, date and model passed (the cash receipt's number is shown only), then the invoice
      {3, "{Enter}{Enter}{Enter}{Enter}{Wait 1}{Ctrl-W}{Esc}", {{"SUMA", "10.00"}, {"NRFAC", "260010"}}},
      // sheet, date, model, number, its date, the part, then the empty document
      {4, "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Ctrl-W}{Esc}",
       {{"OBS1FAC", "avans"}, {"TIPPART", "F"}, {"PARTENER", "0000007"}, {"CONTCR", "401"}, {"SUMA", "4.00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    onRecord(c.record);
    run("INC_EDIT()", c.keys);
    xdb::workAreas(rt).closeAll();
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    for (auto [name, value] : c.kept) EXPECT_EQ(field("INC.DBF", c.record, name), value) << name;
  }
}

// The partner type is a term of the dictionary's partner types, or blank.
TEST_F(IncScreens, ThePartnerTypeIsATermOfItsRubric) {
  struct Case {
    const char* type;
    bool accepted;
  } cases[] = {{"F", true}, {"P", true}, {" ", true}, {"X", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    errors.clear();
    onRecord(2);
    // sheet, date, model, the paid document and the remarks passed; the type typed
    run("INC_EDIT()", std::string("{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}") + c.type + "{Enter}{Esc}");
    xdb::workAreas(rt).closeAll();
    const bool refused = std::find(errors.begin(), errors.end(), "Tip partener INEXISTENT !") != errors.end();
    EXPECT_EQ(refused, !c.accepted) << testing::PrintToString(errors);
  }
}

// Where the type asks for it the second remark is a kind of receipt from the dictionary: the kind
// chosen from its list replaces all the field held, a shorter one too.
TEST_F(IncScreens, TheSecondRemarkTakesTheKindChosenFromItsList) {
  cashType("MIC1", "CHC", "Ic");
  testsupport::addRows(rt, "dict", {{{"RUB", "Tip incasare"}, {"TERM", "CARD"}, {"LUNG", "6"}, {"DEN", "Card"}},
                                    {{"RUB", "Tip incasare"}, {"TERM", "CEC"}, {"LUNG", "6"}, {"DEN", "Cec"}}});
  inc("MIC1", "260001", "20260206", "I", 30, 0, {{"TIPDOC", "CHC"}, {"NRDOC", "18"}, {"OBS2FAC", "CARD"}});
  xdb::workAreas(rt).closeAll();
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(3);
  // sheet, date, model, the paid document and the first remark passed; the list opens on CARD
  run("INC_EDIT()", "{Enter}{Enter}{Enter}{Enter}{Enter}{F1}{Wait 300}{Down}{Enter}{F11}{Ctrl-W}");
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors) << g;
  EXPECT_EQ(field("INC.DBF", 3, "OBS2FAC"), "CEC") << g;
}

// F1 on the journal field (editable on a sheet outside the sequence) lists
// the cash and bank journals that hold records, not their families.
TEST_F(IncScreens, TheJournalFieldListsTheJournalsOfTheLastLevel) {
  cashType("MIC1", "ICEC", "I");
  inc("MIC1", "~00001", "20260205", "I", 5, 0, {{"TIPDOC", "ICEC"}, {"NRDOC", "E1"}});
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(3);
  run("INC_EDIT()", "{Ctrl-Y}{F1}{Wait 1}{F11}{Esc}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_NE(g.find("Tipuri de jurnale"), std::string::npos) << g;
  for (const char* journal : {"MIC1 ", "MIB1 "}) EXPECT_NE(g.find(journal), std::string::npos) << journal << "\n" << g;
  for (const char* family : {"Incasari si plati", "Casa  ", "Banca  "})
    EXPECT_EQ(g.find(family), std::string::npos) << family << "\n" << g;
}

// The journal screen of a journal: its bar and its records, the last one current.
TEST_F(IncScreens, TheJournalScreenOfAJournal) {
  std::string g;
  onF11 = [&] {
    g = glass();
  };
  // The cursor starts on the cash journal; the window is seen once it has filled.
  run("OP_INC()", "{Enter}{Wait 1}{F11}{Esc}");
  EXPECT_NE(g.find("Incasari si plati / Casa lei [1. Documente (in lei)]"), std::string::npos) << g;
  for (const char* command : {"Fereastra", "Vizualiz", "Modificare", "Adaugare", "Inchidere", "Stergere", "Listare"})
    EXPECT_NE(g.find(command), std::string::npos) << command;
  for (const char* cell : {"2026.02.05", "25.00", "SOLD", "100.00"}) EXPECT_NE(g.find(cell), std::string::npos) << cell;
}

// The journal screens of an installation linked to its accounts.
class IncLinked : public IncScreens {
 protected:
  void declare(frame::Schema& s) override {
    IncScreens::declare(s);
    s.declare({"cont", "CONT", "", "Plan de conturi", "", {dbf::charField("CONT", 11), dbf::numField("NB_UPD", 3)},
               {{"CONT1", "CONT"}}});
  }
  void SetUp() override {
    IncScreens::SetUp();
    accounting::registerAccounting(rt);
  }
};

// A currency journal opens on its amounts in currency; the journal screen
// has made the accounting link ready for the postings its forms call.
TEST_F(IncLinked, ACurrencyJournalOpensOnItsCurrencyView) {
  ASSERT_GT(frame::slotOf(rt, "cont"), 0);
  inc("MIB1", "260000", "20260201", "S", 510, 100);
  std::string g, journals;
  bool linkReady = false;
  onF11 = [&] {
    if (journals.empty()) {
      journals = glass();
      return;
    }
    g = glass();
    try {
      accounting::requireLink(rt, "t", false);
      linkReady = true;
    } catch (xb::ProgramExit&) {
    }
  };
  run("OP_INC()", "{Wait 1}{Up}{Wait 1}{F11}{Enter}{Wait 1}{F11}{Esc}");
  EXPECT_NE(g.find("Incasari si plati / Banca euro [2. Documente (in valuta)]"), std::string::npos) << journals << g;
  EXPECT_TRUE(linkReady);
}

// The close proposes the sheet of the record the browse stands on.
// F5 over a currency row of the journal's window (the program's global
// key): the rates of the row's currency only, on the rate of its date.
TEST_F(IncLinked, F5OverACurrencyRowListsThatCurrencysRates) {
  inc("MIB1", "260000", "20260201", "S", 510, 100);
  inc("MIB1", "260001", "20260220", "I", 51, 10);
  testsupport::addRows(rt, "csch", {{{"MONEDA", "USD"}, {"DATAC", "20260210"}, {"CURS", "4.3"}, {"CURSREV", "4.3"}}});
  frame::setKey(frame::globalKeys(rt), frame::newKey(con::key::F5, "", frame::block(rt, "{|| OP_CSCH('H', 'r')}")));
  std::string g;
  std::string rate;
  onF11 = [&] {
    g = glass();
    dbf::Table& t = *frame::tableOf(rt, "csch");
    rate = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("MONEDA"))))) + " " +
           t.getString(size_t(t.fieldIndex("DATAC")));
  };
  run("OP_INC()", "{Wait 1}{Up}{Wait 1}{Enter}{Wait 1}{F5}{Wait 1}{F11}{Esc}{Esc}");
  EXPECT_EQ(rate, "EUR 20260215");
  EXPECT_NE(g.find("5.100000"), std::string::npos) << g;
  EXPECT_EQ(g.find("4.300000"), std::string::npos) << g;
}

TEST_F(IncScreens, TheCloseFromItsSheetForm) {
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(2);
  run("INC_INCH()", "{F11}{Enter}");
  EXPECT_NE(g.find("Inchidere FILA"), std::string::npos) << g;
  EXPECT_NE(g.find("Fila: 260001"), std::string::npos) << g;
  EXPECT_EQ(g.find("Fila::"), std::string::npos) << g;
  // The form lies over columns 24 to 55.
  const size_t line = g.rfind('\n', g.find("Inchidere FILA")) + 1;
  EXPECT_EQ(g.find_first_not_of(' ', line) - line, 24u) << g;
  xdb::workAreas(rt).closeAll();
  ASSERT_EQ(count("INC.DBF"), 3u);
  EXPECT_EQ(field("INC.DBF", 3, "TIPIP"), "S");
  EXPECT_EQ(field("INC.DBF", 3, "SUMA"), "125.00");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// A rate typed over the table's (5.10 over 5.00) stays while the cursor
// passes over the unchanged date; a new date takes the table's rate.
TEST_F(IncScreens, ARateTypedOverTheTablesStaysUntilTheDateChanges) {
  inc("MIB1", "260000", "20260201", "S", 500, 100);
  inc("MIB1", "260001", "20260205", "I", 51, 10);
  testsupport::addRows(rt, "csch", {{{"MONEDA", "EUR"}, {"DATAC", "20260201"}, {"CURS", "5"}}});
  struct Case {
    const char *what, *date;
    double rate;
  } cases[] = {{"the date passed", "", 5.1}, {"a new date", "{Ctrl-Y}12022026", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    double rate = -1;
    onF11 = [&] { rate = ev("INC_CURS").asNumber(); };
    onRecord(4);
    // The sheet, then the date; the form left.
    run("INC_EDIT()", std::string("{Enter}") + c.date + "{Enter}{Wait 1}{F11}{Esc}{Wait 1}");
    xdb::workAreas(rt).closeAll();
    EXPECT_DOUBLE_EQ(rate, c.rate);
  }
}

// The close proposes the sheet of the current record, the opening balance's
// too: closed already, it is refused as such.
TEST_F(IncScreens, TheCloseProposesTheCurrentRecordsSheet) {
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(1);
  run("INC_INCH()", "{F11}{Enter}");
  EXPECT_NE(g.find("Fila: 260000"), std::string::npos) << g;
  EXPECT_EQ(errors, std::vector<std::string>{"Fila este deja inchisa !"});
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(count("INC.DBF"), 2u);
}

// The deletion's refusals, in their order, and a deletion answered "D".
TEST_F(IncScreens, DeletionRefusalsAndADeletion) {
  inc("MIC1", "260001", "20260205", "S", 125);
  inc("MIC1", "260002", "20260206", "I", 5, 0, {{"STARE", "V"}});
  inc("MIC1", "260002", "20260206", "P", 1);
  inc("MIC1", "260002", "20260206", "S", 129);
  inc("MIC1", "260003", "20260207", "I", 2, 0, {{"STARE", "V"}});
  inc("MIC1", "260003", "20260207", "I", 3);
  struct Case {
    uint32_t record;
    const char* refusal;
  } cases[] = {{3, "Fila urmatoare este inchisa, STERGERE INTERZISA !"},
               {2, "Fila este inchisa, STERGERE INTERZISA !"},
               {5, "Fila este inchisa, STERGERE INTERZISA !"},
               {7, "Incasare validata, STERGERE INTERZISA !"}};
  for (const Case& c : cases) {
    errors.clear();
    onRecord(c.record);
    run("INC_DELETE()", "");
    EXPECT_EQ(errors, std::vector<std::string>{c.refusal}) << c.record;
    xdb::workAreas(rt).closeAll();
  }
  EXPECT_EQ(count("INC.DBF"), 8u);
  // The last sheet's balance goes (the sheet opens again), then its unvalidated record.
  for (uint32_t n : {6u, 8u}) {
    errors.clear();
    onRecord(n);
    run("INC_DELETE()", "D{Enter}");
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    xdb::workAreas(rt).closeAll();
  }
  EXPECT_EQ(count("INC.DBF"), 6u);
}

// Deleted from the journal's window, a record leaves the window without its row.
TEST_F(IncScreens, ADeletedRecordLeavesTheJournalsWindow) {
  inc("MIC1", "260001", "20260205", "I", 7, 0, {{"NRDOC", "Z7"}});
  std::string g;
  onF11 = [&] { g = glass(); };
  run("OP_INC()", "{Enter}{Wait 1}{Right}{Right}{Right}{Right}{Right}{Enter}{Wait 1}D{Enter}{Wait 1}{F11}{Esc}");
  EXPECT_NE(g.find("Incasari si plati / Casa lei"), std::string::npos) << g;
  EXPECT_EQ(g.find("Z7"), std::string::npos) << g;
  EXPECT_NE(g.find("17"), std::string::npos) << g;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(count("INC.DBF"), 2u);
}

// Cancelled from the edit's offer, a record's row shows it no longer validated.
TEST_F(IncScreens, ACancelledRecordsRowShowsItsState) {
  inc("MIC1", "260001", "20260205", "I", 7, 0, {{"NRDOC", "Z7"}, {"STARE", "V"}, {"CONTCR", "5311"}});
  std::string g;
  onF11 = [&] { g = glass(); };
  run("OP_INC()", "{Enter}{Wait 1}{Right}{Right}{Enter}{Wait 1}{Ctrl-W}{Wait 1}{Enter}{Wait 1}{F11}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(field("INC.DBF", 3, "STARE"), "");
  const size_t at = g.find("Z7");
  ASSERT_NE(at, std::string::npos) << g;
  const std::string row = g.substr(at, g.find('\n', at) - at);
  EXPECT_EQ(row.find('V'), std::string::npos) << row;
}

// The sheets of a journal, one row each; the one chosen is typed.
TEST_F(IncScreens, TheSheetsPickList) {
  inc("MIC1", "260001", "20260206", "P", 5);
  inc("MIC1", "260002", "20260207", "I", 1);
  inc("MIB1", "260000", "20260201", "S", 1, 1);
  std::string g;
  onF11 = [&] { g = glass(); };
  run("HLP_INC(NIL, NIL, NIL, 'MIC1', .F.)", "{F11}{Down}{Down}{Enter}");
  EXPECT_EQ(partnerstest::typedAhead(rt), "^260002");
  EXPECT_NE(g.find("260000"), std::string::npos) << g;
  EXPECT_NE(g.find("2026.02.05"), std::string::npos) << g;
  EXPECT_EQ(g.find("2026.02.06"), std::string::npos) << g;  // the sheet's second record is not a row
}

// Another user closes the sheet, or changes the record, while the form is
// open: the edit writes nothing and says so, with this screen's comma.
TEST_F(IncScreens, AnEditOverASheetClosedMeanwhileWritesNothing) {
  enum class Other { Nothing, ClosesTheSheet, ChangesTheRecord };
  for (Other other : {Other::Nothing, Other::ClosesTheSheet, Other::ChangesTheRecord}) {
    SCOPED_TRACE(int(other));
    errors.clear();
    onF11 = [this, other] {
      if (other == Other::Nothing) return;
      const pid_t child = fork();
      if (child == 0) {
        int rc = 1;
        try {
          xdb::workAreas(rt).closeAll();
          openTables();
          if (other == Other::ClosesTheSheet) {
            rc = payments::closeSheet(rt, "MIC1", "260001").empty() ? 0 : 2;
          } else {
            ev("DBSELECTAREA(FIL_INC), DBGOTO(2), RLOCK(), FIELDPUT(FIELDPOS('NB_UPD'), 7), DBCOMMIT(), DBUNLOCK()");
            rc = 0;
          }
          xdb::workAreas(rt).closeAll();
        } catch (...) {
        }
        _exit(rc);
      }
      int status = 0;
      waitpid(child, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    };
    onRecord(2);
    // sheet, date, model and paid document passed; the remark typed; the other user; accepted
    run("INC_EDIT()", "{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}Schimbat{F11}{Ctrl-W}");
    xdb::workAreas(rt).closeAll();
    if (other != Other::Nothing) {
      EXPECT_EQ(errors, std::vector<std::string>{"Modificari de alt utilizator, MODIFICARE ABANDONATA !"});
      EXPECT_EQ(field("INC.DBF", 2, "OBS1FAC"), "");
      if (other == Other::ClosesTheSheet) {
        EXPECT_EQ(field("INC.DBF", 3, "TIPIP"), "S");
        // the sheet opened again for the next round
        ev("Z_USEALIAS('inc'), DBSELECTAREA(FIL_INC), DBGOTO(3), RLOCK(), DBDELETE(), DBCOMMIT(), DBUNLOCK()");
        xdb::workAreas(rt).closeAll();
      }
    } else {
      EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
      EXPECT_EQ(field("INC.DBF", 2, "OBS1FAC"), "Schimbat");
      EXPECT_EQ(field("INC.DBF", 2, "NB_UPD"), "1.00");
      // put back for the next round
      ev("Z_USEALIAS('inc'), DBSELECTAREA(FIL_INC), DBGOTO(2), RLOCK(), FIELDPUT(FIELDPOS('OBS1FAC'), ''), "
         "DBCOMMIT(), DBUNLOCK()");
      xdb::workAreas(rt).closeAll();
    }
  }
}


// The window of a family lists its journals' receipts and payments, not
// their balances; a journal's window opens on its last document, before the
// records outside the sheets, and shows the document date with dots.
TEST_F(IncScreens, TheFamilyWindowListsTheMovements) {
  inc("MIC1", "260001", "20260206", "P", 7, 0, {{"NRDOC", "P1"}});
  inc("MIC1", "~00001", "20260206", "I", 3, 0, {{"NRDOC", "E1"}});
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  // The level filter turned to the families, the cursor then on a family.
  run("OP_INC()", "{Wait 1}{Ctrl-Right}{Ctrl-Right}{F1}{Enter}{Wait 300}{Down}{Down}{Enter}{Wait 1}{F11}{Esc}");
  ASSERT_EQ(seen.size(), 1u);
  const std::string& g = seen[0];
  EXPECT_NE(g.find("Incasari si plati [1. Documente (in lei)]"), std::string::npos) << g;
  for (const char* cell : {"25.00", "7.00", "P1"}) EXPECT_NE(g.find(cell), std::string::npos) << cell << "\n" << g;
  EXPECT_EQ(g.find("100.00"), std::string::npos) << g;  // the opening balance is hidden
  // The journal's own window: on its last document, the document date with dots.
  uint32_t current = 0;
  seen.clear();
  onF11 = [&] {
    seen.push_back(glass());
    current = incTable().recno();
  };
  run("OP_INC()", "{Enter}{Wait 1}{F11}{Esc}");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(current, 3u);
  EXPECT_NE(seen[0].find("26.02.05"), std::string::npos) << seen[0];
}


// The family's listing pull-down: its balances, the selective lists and the
// spreadsheet export, all as wide as "Solduri jurnale   ".
TEST_F(IncScreens, TheFamilysListingPullDown) {
  std::string g;
  onF11 = [&] { g = glass(); };
  run("OP_INC()", "{Wait 1}{Ctrl-Right}{Ctrl-Right}{F1}{Enter}{Wait 300}{Down}{Down}{Enter}{Wait 1}{Right}{Enter}"
                  "{Wait 1}{F11}{Esc}{Esc}");
  for (const char* text : {"Solduri jurnale   ", "-in lei           ", "-liste utilizator ", "Export in Excel   "}) {
    const size_t at = g.find(text);
    ASSERT_NE(at, std::string::npos) << text << "\n" << g;
    EXPECT_NE(g[at + std::string(text).size() + 1], ' ') << text << "\n" << g;  // one blank, then the border
  }
}

// Stepping through the window in a view shows each record in the form of
// its kind: from the receipt back to the opening balance and forward again.
TEST_F(IncScreens, TheViewStepsIntoTheFormOfEachRecord) {
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  run("OP_INC()", "{Enter}{Wait 1}{Right}{Enter}{Wait 1}{F11}{PgUp}{Wait 1}{F11}{PgDn}{Wait 1}{F11}{Esc}{Esc}");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[0].find("VIZUALIZARE INCASARE"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("VIZUALIZARE SOLD"), std::string::npos) << seen[1];
  EXPECT_EQ(seen[1].find("PLATITOR:"), std::string::npos) << seen[1];
  EXPECT_NE(seen[2].find("VIZUALIZARE INCASARE"), std::string::npos) << seen[2];
  EXPECT_NE(seen[2].find("PLATITOR:"), std::string::npos) << seen[2];
}

// F1 on a column of the journal's window lists its values with their names:
// the kinds, and the states.
TEST_F(IncScreens, TheKindAndStateColumnsListTheirValuesOnF1) {
  struct Case {
    int columns;  // to the right of the sheet column the window opens on
    std::vector<const char*> texts;
  } cases[] = {{2, {"Tip incasare/plata", "/ - Incasare sau plata", "I - Incasare", "P - Plata", "S - Sold"}},
               {8, {"Stare", "V - validat", "  - nevalidat", "F - generat din factura/receptie"}}};
  for (const Case& c : cases) {
    std::string g, keys;
    onF11 = [&] { g = glass(); };
    for (int i = 0; i < c.columns; ++i) keys += "{Ctrl-Right}";
    run("OP_INC()", "{Enter}{Wait 1}" + keys + "{F1}{Wait 1}{F11}{Esc}{Esc}");
    for (const char* text : c.texts) EXPECT_NE(g.find(text), std::string::npos) << text << "\n" << g;
  }
}

// F10 in a record's view offers the user operations of the receipts; the view stays.
TEST_F(IncScreens, F10InTheViewRunsTheUserOperations) {
  std::string g;
  std::vector<std::string> warnings;
  testsupport::collectMessages(rt, errors, &warnings);
  onF11 = [&] { g = glass(); };
  onRecord(2);
  run("INC_VIEW()", "{F10}{Wait 1}{F11}{Esc}");
  EXPECT_NE(g.find("VIZUALIZARE INCASARE"), std::string::npos) << g;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Nu exista operatii definite pentru ", 0), 0u) << warnings[0];
}

// The add: the model chosen with the type is the record's; a cash receipt
// number a split document already holds sends the user back to the number.
class IncAdd : public IncScreens {
 protected:
  void SetUp() override {
    IncScreens::SetUp();
    std::string descr = frame::buildSubMemo({{frame::subMemoName("MACHETA"), "I"}});
    testsupport::addRows(rt, "tdoc", {{{"NRJUR", "MIC1"}, {"COD", "CHI"}, {"MODEL", "B"}, {"DENUM", "CHI B"},
                                       {"DESCH", "T"}, {"DESCR", descr}}});
    rt.declarePublic("X_JUR", Value::string("MIC1 "));
    rt.declarePublic("X_MONEDA", Value::string("   "));
  }
};

TEST_F(IncAdd, TheModelChosenIsTheRecords) {
  std::vector<std::string> seen;
  onF11 = [&] { seen.push_back(glass()); };
  onRecord(2);
  // The second row of the list: type "CHI", model "B".
  run("INC_ADD()", "{Wait 1}{Down}{Enter}{Wait 1}{F11}{Esc}");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("DOCUMENT: CHI   B"), std::string::npos) << seen[0];
}


TEST_F(IncAdd, ATakenNumberSendsBackToTheNumber) {
  inc("MIC1", "260001", "20260205", "I", 5, 0, {{"NRDOC", "20/01"}});
  std::string active;
  onF11 = [&] {
    if (con::GetPtr g = con::readState(rt).active) active = g->name;
  };
  onRecord(2);
  // The first type; sheet, date and model passed; the number and its date typed; accepted.
  run("INC_ADD()", "{Wait 1}{Enter}{Wait 1}{Enter}{Enter}{Enter}20/01{Enter}05022026{Enter}{Ctrl-W}{Wait 1}{F11}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(xb::upper(active), "INC_NRDOC");
  EXPECT_EQ(errors, std::vector<std::string>{"Numar document existent !"});
  EXPECT_EQ(count("INC.DBF"), 3u);
}


// The document date must be typed on add: an empty one keeps the form on it
// and nothing is written; typed, the record is saved with it.
TEST_F(IncAdd, AnEmptyDocumentDateIsRefused) {
  std::string active;
  onF11 = [&] {
    if (con::GetPtr g = con::readState(rt).active) active = g->name;
  };
  onRecord(2);
  run("INC_ADD()", "{Wait 1}{Enter}{Wait 1}{Enter}{Enter}{Enter}21{Enter}{Enter}{Ctrl-W}{Wait 1}{F11}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(xb::upper(active), "INC_DATADOC");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "Data eronata !  ESC - abandon");
  EXPECT_EQ(count("INC.DBF"), 2u);
}

// A record moved to another journal leaves the browse on the journal it came from.
TEST_F(IncScreens, AJournalChangedKeepsTheOldJournal) {
  addRows("tjur", {{{"NRJUR", "MIC2"}, {"DENUM", "Casa 2"}, {"APLIC", "M"}}});
  cashType("MIC", "ICEC", "I");
  inc("MIC1", "~00001", "20260205", "I", 5, 0, {{"TIPDOC", "ICEC"}, {"NRDOC", "E1"}});
  inc("MIC2", "260000", "20260201", "S", 10);
  onRecord(3);
  run("INC_EDIT()", "{Ctrl-Y}MIC2{Enter}{Ctrl-W}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(incTable().recno() == 0 ? std::string() : payments::Fields{incTable()}.str("NRJUR"), "MIC1 ");
  xdb::workAreas(rt).closeAll();
  EXPECT_EQ(field("INC.DBF", 3, "NRJUR"), "MIC2");
}


// Leaving a payment's paid-document number empty blanks its part on the
// form, before any save; a number typed keeps it.
TEST_F(IncScreens, APaymentLeftWithoutItsDocumentShowsNoPart) {
  inc("MIC1", "260001", "20260205", "P", 4, 0, {{"NRDOC", "P1"}, {"TIPFACT", "F"}});
  std::string g;
  onF11 = [&] { g = glass(); };
  onRecord(3);
  // Sheet, date, model, number, its date and the part passed; then the paid document.
  run("INC_EDIT()", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{F11}{Esc}");
  xdb::workAreas(rt).closeAll();
  EXPECT_NE(g.find("Nr.rec.:           Explicatii:"), std::string::npos) << g;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// The part letter goes with a paid document: a payment saved without one
// has none; a VAT-on-collection type shows the part only; once a document is
// paid, its partner, remarks and account are not typed.
TEST_F(IncScreens, ThePaymentsPartAndTheSettledFields) {
  inc("MIC1", "260001", "20260205", "P", 4, 0, {{"NRDOC", "P1"}, {"TIPFACT", "F"}});
  onRecord(3);
  run("INC_EDIT()", "{Ctrl-W}");
  xdb::workAreas(rt).closeAll();
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(field("INC.DBF", 3, "TIPFACT"), "");
  cashType("MIC1", "DPT", "T");
  inc("MIC1", "260001", "20260205", "P", 4, 0, {{"NRDOC", "P2"}, {"TIPDOC", "DPT"}});
  for (uint32_t rec : {3u, 4u}) {
    SCOPED_TRACE(rec);
    onRecord(rec);
    frame::EntityBuffer buffer(rt, payments::incEntity(rt), 'E');
    frame::entityRead(rt, payments::incEntity(rt));
    const frame::Entity e = payments::incFormEntity(rt, 'E');
    for (const frame::EntityField& f : e.fields) {
      if (f.name == "TIPFACT") {
        EXPECT_EQ(f.statuses[1], rec == 4 ? '4' : '3');
      }
      if (f.name == "OBS1FAC" || f.name == "PARTENER" || f.name == "CONTCR") {
        ASSERT_TRUE(bool(f.when)) << f.name;
        payments::incBuf(rt).put("NRFAC", Value::string("      "));
        EXPECT_TRUE(f.when(rt)) << f.name;
        payments::incBuf(rt).put("NRFAC", Value::string("260050"));
        payments::incBuf(rt).put("CONTCR", Value::string("4111       "));
        EXPECT_FALSE(f.when(rt)) << f.name;
      }
    }
    xdb::workAreas(rt).closeAll();
  }
}


}  // namespace

}  // namespace paymentstest
