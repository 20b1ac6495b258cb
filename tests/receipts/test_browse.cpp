// The receipts window on the virtual console: a journal's browse in its
// views, the family's bar without changes, and the pick lists.
#include "fixture.h"

namespace receiptstest {

class Browse : public Receipts {
 protected:
  void SetUp() override {
    Receipts::SetUp();
    snapOnF12();
    journalWithType("C");
    addRows("tran", {{{"NRJUR", "MR1"}, {"NRTRAN", "260001"}, {"TIPDCM", "NIR"}, {"DATAINT", "20260203"},
                      {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"VAL", "100"}, {"STARE", "V"}, {"CODL", "F"},
                      {"PLA", "40"}},
                     {{"NRJUR", "MR1"}, {"NRTRAN", "260002"}, {"TIPDCM", "NIR"}, {"DATAINT", "20260204"},
                      {"TIPFURN", "F"}, {"FURNIZOR", "0000002"}, {"VAL", "50"}, {"FURVAMA", "0000001"},
                      {"VALVAMA", "30"}, {"STARE", "V"}, {"CODL", "F"}}});
  }
};

TEST_F(Browse, AJournalOpensOnItsLastReceiptAndChangesViews) {
  // The journal chosen, a snapshot once the window has filled; the views'
  // pull-down, the customs view, a snapshot; leave.
  run("OP_TRAN()", "{Enter}{Wait 1}{F12}{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string first = snap(0), customs = snap(1);
  EXPECT_NE(first.find("Receptii si intrari / Receptii marfuri [1. Receptii]"), std::string::npos) << first;
  for (const char* command : {"Fereastra", "Vizualizare", "Modificare", "Adaugare", "Stergere", "Listare"})
    EXPECT_NE(first.find(command), std::string::npos) << command;
  EXPECT_NE(first.find("260002"), std::string::npos) << first;
  // What is still to pay: 100 - 40 of the first.
  EXPECT_NE(first.find("60.00"), std::string::npos) << first;
  EXPECT_NE(customs.find("[9. Vama]"), std::string::npos) << customs;
  EXPECT_NE(customs.find("F.vama"), std::string::npos) << customs;
}

// The views' pull-down opens on the view shown: from the customs view one Up
// is the view before it.
TEST_F(Browse, TheViewsPullDownOpensOnTheViewShown) {
  const std::string toCustoms = "{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Wait 1}";
  run("OP_TRAN()", "{Enter}{Wait 1}" + toCustoms + "{Enter}{Up}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("[8. Furnizori - centre]"), std::string::npos) << snap(0);
}

// Coming back to "Fereastra" from another command of the bar, its pull-down
// still opens on the view shown, not on the first view.
TEST_F(Browse, TheViewsPullDownOpensOnTheViewShownWhenTheBarComesBackToIt) {
  const std::string toCustoms = "{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Wait 1}";
  run("OP_TRAN()", "{Enter}{Wait 1}" + toCustoms + "{Right}{Right}{Left}{Left}{Enter}{Up}{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("[8. Furnizori - centre]"), std::string::npos) << snap(0);
}

// F2 lists the unpaid documents of the receipt's supplier, and in the
// customs view those of its customs firm.
TEST_F(Browse, F2ShowsThePartnersUnpaidDocumentsByTheView) {
  addRows("firm", {{{"COD", "0000002"}, {"INITIALE", "Furnizor SRL"}, {"TIP", "S"}}});
  const std::string views = "{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Wait 1}";
  run("OP_TRAN()", "{Enter}{Wait 1}{F2}{F12}{Esc}" + views + "{F2}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string supplier = snap(0), customs = snap(1);
  // the firm's type after its code
  EXPECT_NE(supplier.find("Fact. neplatite: F-0000002/ Tip: S"), std::string::npos) << supplier;
  EXPECT_NE(supplier.find("TOTAL NEPLATIT:"), std::string::npos) << supplier;
  EXPECT_NE(supplier.find("50,00"), std::string::npos) << supplier;
  // Each row under its heading: the document type under "Tip", the number under "Nr.rec".
  EXPECT_NE(supplier.find("  Tip  Nr.rec "), std::string::npos) << supplier;
  EXPECT_NE(supplier.find(" NIR   260002 "), std::string::npos) << supplier;
  // The customs firm owes 30 on 260002 and, as supplier, 60 on 260001.
  EXPECT_NE(customs.find("Fact. neplatite: F-0000001"), std::string::npos) << customs;
  EXPECT_NE(customs.find("90,00"), std::string::npos) << customs;
}

TEST_F(Browse, AFamilysBarOffersNoChange) {
  frame::documentBrowseState(rt).journal = "MR   ";
  std::vector<std::string> texts;
  for (const frame::EntityCommand& c : receipts::tranDocument(rt).commands(rt, false)) texts.push_back(c.text);
  EXPECT_EQ(texts, (std::vector<std::string>{" Fereastra ", " Vizualizare ", " Listare ", "", " Esc-revenire "}));
}

TEST_F(Browse, TheToPayListShowsWhatIsLeftAndTypesTheNumberChosen) {
  // The supplier's part in lei: only the first receipt still owes.
  run("HLP_TRAN(2, 0, 20, .T., 'F', '', 'F-0000001')", "{Wait 1}{F12}{Enter}");
  ASSERT_EQ(snaps.size(), 1u);
  const std::string list = snap(0);
  EXPECT_NE(list.find("260001"), std::string::npos) << list;
  EXPECT_EQ(list.find("260002"), std::string::npos) << list;
  EXPECT_NE(list.find("60.00"), std::string::npos) << list;
  // Enter follows, as asked, while typing does not confirm by itself.
  EXPECT_EQ(partnerstest::typedAhead(rt), "^260001|");
}

}  // namespace receiptstest

namespace receiptstest {

// With the lots open a pick list offers the view of the highlighted receipt
// in its F10 menu of operations, and that view shows the receipt.
TEST_F(Browse, APickListsOperationsMenuViewsTheReceipt) {
  ev("Z_USEALIAS('lotm')");
  run("HLP_TRAN(2, 0, 20, .T., '', '', '')", "{Wait 1}{F10}{F12}{Enter}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Vizualizare receptie"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("VIZUALIZARE RECEPTIE"), std::string::npos) << snap(1);
  EXPECT_EQ(partnerstest::typedAhead(rt), "");
}

}  // namespace receiptstest

namespace receiptstest {

// Without a partner the supplier-part list opens on the nearest receipt
// back from the newest that its filters keep (the newest is paid).
TEST_F(Browse, WithoutAPartnerThePartListStepsBackToTheLastReceiptItKeeps) {
  addRows("tran", {{{"NRJUR", "MR1"}, {"NRTRAN", "260003"}, {"TIPDCM", "NIR"}, {"DATAINT", "20260210"},
                    {"TIPFURN", "F"}, {"FURNIZOR", "0000002"}, {"VAL", "70"}, {"PLA", "70"}, {"STARE", "V"},
                    {"CODL", "F"}},
                   {{"NRJUR", "MR1"}, {"NRTRAN", "260004"}, {"TIPDCM", "NIR"}, {"DATAINT", "20260101"},
                    {"TIPFURN", "F"}, {"FURNIZOR", "0000002"}, {"VAL", "80"}, {"STARE", "V"}, {"CODL", "F"}}});
  run("HLP_TRAN(2, 0, 20, .T., 'F', '', '')", "{Wait 1}{Enter}");
  EXPECT_EQ(partnerstest::typedAhead(rt), "^260002|");
}

}  // namespace receiptstest

namespace receiptstest {

namespace {

// The headings of the orders view (7) over the receipts table.
std::vector<std::string> orderHeadings(xb::Runtime& rt) {
  rt.evalText("Z_USEALIAS('tran')");
  std::vector<std::string> out;
  for (const frame::EntityColumn& c : receipts::tranDocument(rt).views[6].columns(rt, true))
    out.push_back(std::string(xb::rtrim(c.heading)));
  xdb::workAreas(rt).closeAll();
  return out;
}

// A table whose order number is wider than 12.
class WideOrders : public Receipts {
 protected:
  void declare(frame::Schema& s) override {
    Receipts::declare(s);
    frame::TableDecl t = *s.find("tran");
    for (dbf::FieldDesc& f : t.fields)
      if (f.name == "NRCMD") f.length = 20;
    s.declare(t);
  }
};

}  // namespace

// The supplier document is shown beside the order number only while that
// is no wider than 12.
TEST_F(Browse, TheOrdersViewShowsTheSupplierDocumentBesideANarrowOrderNumber) {
  EXPECT_EQ(orderHeadings(rt), (std::vector<std::string>{"Jurn.", "Nr.rec", "T.doc", "Nr.comanda", "Furnizor", "F",
                                                         "Document furnizor", "Valoare", "St."}));
}
TEST_F(WideOrders, TheOrdersViewLeavesTheSupplierDocumentOutBesideAWideOrderNumber) {
  EXPECT_EQ(orderHeadings(rt), (std::vector<std::string>{"Jurn.", "Nr.rec", "T.doc", "Nr.comanda", "Furnizor", "F",
                                                         "Valoare", "St."}));
}

}  // namespace receiptstest
