// The client sheets on the virtual console: a typical extraction from the
// window's pull-down through the criteria form, the view it opens in, the
// view of a row, the form's refusal, and the table emptied on leaving under a
// log entry; a second station cannot open the sheets while one holds them.
#include "facf_fixture.h"
#include "support/child_hold.h"

namespace ledgerstest {

namespace {

using ledgers::Side;

class SheetScreens : public Sheets {
 protected:
  void SetUp() override {
    Sheets::SetUp();
    snapOnF12();
    clientRoad();
  }
  static constexpr const char* kLeiSheets = "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Enter}";
};

}  // namespace

TEST_F(SheetScreens, ATypicalExtractionOpensItsViewAndLeavingWithDEmptiesTheTable) {
  run("OP_FACF()", std::string(kLeiSheets) +
                       "{Wait 1}{F12}{Ctrl-W}{Wait 1}{F12}{Right}{Enter}{Wait 1}{F12}{Esc}{Esc}{Wait 1}{F12}D{Enter}");
  ASSERT_EQ(snaps.size(), 4u) << testing::PrintToString(errors);
  // The form starts from the work month with the typical grouping.
  EXPECT_NE(snap(0).find("Perioada       : 01/02/2026 - 28/02/2026"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Nivelul 1.: E  E-pe denumire"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Tip moneda: L"), std::string::npos) << snap(0);
  // A lei extraction opens in the lei view; Gama's settled invoice left no sheet.
  EXPECT_NE(snap(1).find("Fise clienti [2. Clienti in lei]"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("F-0000002\xb3" "260003\xb3" "2026.02.20\xb3" "FAR  \xb3" "260003/000017"), std::string::npos)
      << snap(1);
  EXPECT_EQ(snap(1).find("0000003"), std::string::npos) << snap(1);
  EXPECT_NE(snap(2).find("VIZUALIZARE SOLD"), std::string::npos) << snap(2);
  EXPECT_NE(snap(2).find("Partener: F-0000001 Alfa SRL"), std::string::npos) << snap(2);
  EXPECT_NE(snap(2).find("SOLD    :          500.00"), std::string::npos) << snap(2);
  EXPECT_NE(snap(3).find("Golire fise clienti ? [D,N]:"), std::string::npos) << snap(3);
  ev("Z_USEALIAS('facf', NIL, 'EW')");
  EXPECT_TRUE(rows(Side::Clients, "TIPINR").empty());
  const auto entries = log();
  for (const char* text : {"Extragere fise clienti", "Golire fise clienti"})
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(),
                            [text](const std::string& l) { return l.find(text) != std::string::npos; }))
        << text << testing::PrintToString(entries);
}

// The view of a movement row shows its dates: the invoice's own, the receipt's sheet and document dates.
TEST_F(SheetScreens, TheViewOfAMovementShowsItsDates) {
  openSheets(Side::Clients);
  ASSERT_TRUE(ledgers::sheetExtract(rt, Side::Clients, month("E    ", 'L')));
  ev("DBSELECTAREA(FIL_FACF), DBSETORDER(1), DBGOTOP()");
  auto viewOf = [&](const char* kind, const char* number) {
    ev("DBGOTOP()");
    while (!ev("EOF()").asBool() && !(ev("TIPINR").asString() == kind && ev("NR").asString() == number))
      ev("DBSKIP()");
    snaps.clear();
    run("FACF_VIEW()", "{Wait 1}{F12}{Esc}");
    return snaps.empty() ? std::string() : snap(0);
  };
  const std::string invoice = viewOf("C1+", "260003");
  EXPECT_NE(invoice.find("FACTURA : Jur:MVF   Nr:260003  Data:05/02/2026"), std::string::npos) << invoice;
  const std::string receipt = viewOf("C1-", "260002");
  EXPECT_NE(receipt.find("Fila    : Jur:CAS   Nr:000002 Data:10/02/2026"), std::string::npos) << receipt;
  EXPECT_NE(receipt.find("Document: CHIT 000002 10/02/2026"), std::string::npos) << receipt;
}

TEST_F(SheetScreens, TheCriteriaFormRefusesAnExtractionWithoutGrouping) {
  // "Extragere noua" has no grouping yet; the form comes back after the refusal.
  run("OP_FACF()", "{Right}{Right}{Enter}{Down}{Enter}{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Nici un criteriu de grupare !"}));
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("CRITERII DE GRUPARE:"), std::string::npos) << snap(0);
}

TEST_F(SheetScreens, ASecondStationCannotOpenTheSheetsWhileOneHoldsThem) {
  const std::string table = dir + "FACF.DBF";
  pid_t holder = testsupport::holdInChild([table] { new dbf::Table(table, dbf::OpenOptions{false, false}); });
  ASSERT_GT(holder, 0);
  // In batch mode the refusal is collected instead of asked.
  rt.setVar("APELBAT", Value::logical(true));
  EXPECT_TRUE(ev("OP_FACF()").asBool());
  rt.setVar("APELBAT", Value::logical(false));
  testsupport::releaseChild(holder);
  const Value msgs = rt.getVar("Z_BATMESSAGES");
  ASSERT_TRUE(msgs.isArray());
  EXPECT_EQ(frame::itemsOf(msgs).back().asString(), "*** Incerc sa deschid EXCLUSIV fisierul Fise clienti");
}

}  // namespace ledgerstest

namespace ledgerstest {

// A refused criteria form goes back to the field the check names: a level
// that repeats a criterion is typed again in place.
TEST_F(SheetScreens, ARefusedCriteriaFormGoesBackToTheFieldConcerned) {
  run("OP_FACF()",
      "{Right}{Right}{Enter}{Down}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}ED{Ctrl-W}{Wait 1}"
      "A{Ctrl-W}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  EXPECT_EQ(errors, (std::vector<std::string>{"Criteriu de grupare multiplu !"}));
  ev("Z_USEALIAS('facf', NIL, 'EW'), DBSELECTAREA(FIL_FACF), DBGOTOP()");
  EXPECT_EQ(ev("GRUPARE").asString(), "EA   ");
}

// A grouping level typed shows its criterion's name beside it at once.
TEST_F(SheetScreens, AGroupingLevelTypedShowsItsName) {
  run("OP_FACF()",
      "{Right}{Right}{Enter}{Down}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}A{Wait 1}{F12}"
      "{Esc}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Nivelul 1.: A  A-pe conturi"), std::string::npos) << snap(0);
}

// A currency extraction down to invoices offers, in its currency view, the
// listings of VAT on collection; the columns' F1 open their lists.
TEST_F(SheetScreens, TheCurrencyViewOfInvoicesListsTheVatOnCollection) {
  run("OP_FACF()",
      "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}"
      "{Right}{Right}{Right}{Right}{Enter}{Wait 1}{F12}{Esc}{F1}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise clienti [3. Clienti in valuta]"), std::string::npos) << snap(0);
  for (const char* item : {"Fise TVA la incasare", "Balanta TVA la incasare"})
    EXPECT_NE(snap(0).find(item), std::string::npos) << item << "\n" << snap(0);
  // F1 on the partner column: the firms' list.
  EXPECT_NE(snap(1).find("Firme"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Cod fiscal"), std::string::npos) << snap(1);
}

}  // namespace ledgerstest

namespace ledgerstest {

// The VAT view of an extraction down to invoices (after its error list):
// F1 on the VAT operation column lists the rubric of the collection's operations.
TEST_F(SheetScreens, TheVatViewListsTheOperationsOfCollection) {
  testsupport::addRows(rt, "dict", {{{"RUB", "Oper.TVA  /I"}, {"TERM", "Iz"}, {"DEN", "Livrari TVA la incasare"}}});
  run("OP_FACF()",
      "{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Ctrl-W}{Wait 1}"
      "{Esc}{Wait 1}{Enter}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{Ctrl-Right}{F1}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Fise clienti [4. Clienti - date TVA]"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Livrari TVA la incasare"), std::string::npos) << snap(1);
}

}  // namespace ledgerstest

namespace ledgerstest {

// F1 on the form's invoice journal lists only the application's journals under "MVF";
// F1 on the window's invoice column lists the invoices.
TEST_F(SheetScreens, TheJournalListKeepsTheInvoiceJournalsAndTheNumberColumnListsTheInvoices) {
  testsupport::addRows(rt, "tjur", {{{"NRJUR", "MVF"}, {"DENUM", "Facturi"}, {"APLIC", "M"}},
                                    {{"NRJUR", "MVF1"}, {"DENUM", "Facturi export"}, {"APLIC", "M"}},
                                    {{"NRJUR", "MV"}, {"DENUM", "Iesiri"}, {"APLIC", "M"}},
                                    {{"NRJUR", "MR"}, {"DENUM", "Receptii"}, {"APLIC", "M"}},
                                    // another application's journal
                                    {{"NRJUR", "MVF2"}, {"DENUM", "Facturi servicii"}, {"APLIC", "C"}}});
  xdb::workAreas(rt).closeAll();
  run("OP_FACF()", std::string(kLeiSheets) +
                       "{Wait 1}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{F1}{Wait 1}{F12}{Esc}{Wait 1}{Ctrl-W}{Wait 1}"
                       "{Ctrl-Right}{F1}{Wait 1}{F12}{Esc}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 2u) << testing::PrintToString(errors);
  EXPECT_NE(snap(0).find("Tipuri de jurnale"), std::string::npos) << snap(0);
  for (const char* shown : {"MVF  \xb3" "Facturi ", "MVF1 \xb3" "Facturi export"})
    EXPECT_NE(snap(0).find(shown), std::string::npos) << shown << "\n" << snap(0);
  for (const char* hidden : {"Iesiri", "Receptii", "Facturi servicii"}) EXPECT_EQ(snap(0).find(hidden), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Facturi"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Regim spec"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("\xb3" "260009" "\xb3"), std::string::npos) << snap(1);
}

}  // namespace ledgerstest

namespace ledgerstest {

// A choice of the "#0" list is typed into the column's filter alone: no
// command of the bar runs after it.
TEST_F(SheetScreens, TheBalanceMarkChosenFromItsListOnlyFilters) {
  run("OP_FACF()", std::string(kLeiSheets) +
                       "{Wait 1}{Ctrl-W}{Wait 1}{Ctrl-Left}{F1}{Wait 1}{Down}{Enter}{Wait 1}{F12}{Esc}N{Enter}");
  ASSERT_EQ(snaps.size(), 1u) << testing::PrintToString(errors);
  for (const char* opened : {"1. Clienti in lei si valuta", "VIZUALIZARE", "Extragere noua"})
    EXPECT_EQ(snap(0).find(opened), std::string::npos) << opened << "\n" << snap(0);
  // The filter holds the choice.
  const size_t last = snap(0).rfind("\xb3S ");
  EXPECT_NE(last, std::string::npos) << snap(0);
}

}  // namespace ledgerstest

namespace ledgerstest {

// F1 on the firm kind of the criteria form: the kind chosen in the list with
// Enter is typed into the field, in place of the one it had, and the
// extraction keeps the firms of that kind only.
TEST_F(SheetScreens, TheFirmKindIsChosenFromItsPickList) {
  testsupport::addRows(rt, "dict", {{{"RUB", "Tip firma"}, {"TERM", "SA"}, {"LUNG", "10"}, {"DEN", "Societate pe actiuni"}},
                                    {{"RUB", "Tip firma"}, {"TERM", "SRL"}, {"LUNG", "10"}, {"DEN", "Societate cu raspundere limitata"}}});
  xdb::workAreas(rt).closeAll();
  struct Case {
    const char *keys, *kind, *partner;
  } cases[] = {
      // A typical extraction, the kind blank: the list opens on the rubric's first.
      {"{Right}{Right}{Enter}{Down}{Down}{Down}{Down}{Enter}{Wait 1}{Enter}{Enter}F{Enter}{F1}{Wait 1}{Down}{Enter}",
       "SRL", "0000001"},
      // The previous one repeated: the list opens on the kind it had, and
      // the shorter kind leaves nothing of the longer one behind it.
      {"{Right}{Right}{Enter}{Down}{Down}{Enter}{Wait 1}{Enter}{Enter}{Enter}{Enter}{F1}{Wait 1}{Up}{Enter}", "SA",
       "0000002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    errors.clear();
    run("OP_FACF()", std::string(c.keys) + "{Ctrl-W}{Wait 1}{Esc}N{Enter}");
    EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
    ev("Z_USEALIAS('facf', NIL, 'EW')");
    const auto sheets = rows(Side::Clients, "PARTENER");
    ASSERT_FALSE(sheets.empty());
    for (const std::string& p : sheets) EXPECT_EQ(p, c.partner);
    ev("DBGOTOP()");
    const std::string chosen = ev("FACF_SELECTIE()").asString();
    EXPECT_NE(chosen.find(std::string(" si TipFirma=") + c.kind + " si "), std::string::npos) << chosen;
    xdb::workAreas(rt).closeAll();
  }
}

}  // namespace ledgerstest
