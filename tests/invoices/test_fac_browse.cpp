// The output-documents window on the virtual console: its views, the
// state filter the views of validated documents leave, and F2.
#include "fac_fixture.h"

namespace invoicestest {

class Browse : public Fac {
 protected:
  void SetUp() override {
    Fac::SetUp();
    snapOnF12();
    document({{"NRFAC", "000100"}, {"STARE", "V  "}, {"CODL", "F"}, {"VALINC", "119"}, {"VALICM", "19"},
              {"VALPLA", "19"}, {"DSCAD", "20260201"}});
    document({{"NRFAC", "000101"}, {"DATAFAC", "20260206"}, {"VALINC", "50"}, {"CODBENEF", "0000002"}});
  }
  // The views' pull-down and the view of that place.
  // The views pull-down opens on the view shown (from).
  static std::string view(int n, int from = 1) {
    std::string keys = "{Enter}";
    for (int i = from; i < n; ++i) keys += "{Down}";
    for (int i = n; i < from; ++i) keys += "{Up}";
    return keys + "{Enter}{Wait 1}";
  }
};

TEST_F(Browse, TheWindowOpensOnTheNewestAndShowsWhatIsLeftToCollect) {
  run("OP_FAC()", "{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  const std::string s = snap(0);
  EXPECT_NE(s.find("Facturi/iesiri [1. Facturi-lei]"), std::string::npos) << s;
  for (const char* heading : {"Jurn.", "Nr.fac", "   Data   ", " Client  ", " Total fact.", " De incasat ", "ZInt",
                              "Stare"})
    EXPECT_NE(s.find(heading), std::string::npos) << heading;
  // 119 less the 19 collected, due 9 days before the work date; the other is not validated.
  EXPECT_NE(s.find("000100\xb3" "2026.02.05\xb3" "F-0000001\xb3      119.00\xb3      100.00\xb3   9\xb3V  "),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("000101\xb3" "2026.02.06\xb3" "F-0000002\xb3       50.00\xb3        0.00\xb3    \xb3"),
            std::string::npos)
      << s;
}

// A view of validated documents sets the state column's filter, and the
// views shown after it keep it.
TEST_F(Browse, TheValidatedFilterOfAClientsViewStaysInTheViewsAfterIt) {
  run("OP_FAC()", "{Wait 1}" + view(5) + "{F12}" + view(7, 5) + "{F12}" + view(5, 7) + "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 3u) << glass();
  const std::string before = snap(0), clients = snap(1), after = snap(2);
  EXPECT_NE(before.find("[5. Facturi-tva]"), std::string::npos) << before;
  EXPECT_NE(before.find("000101"), std::string::npos) << before;
  EXPECT_NE(clients.find("[7. Facturi-clienti]"), std::string::npos) << clients;
  EXPECT_EQ(clients.find("000101"), std::string::npos) << clients;
  EXPECT_NE(after.find("[5. Facturi-tva]"), std::string::npos) << after;
  EXPECT_NE(after.find("000100"), std::string::npos) << after;
  EXPECT_EQ(after.find("000101"), std::string::npos) << after;
}

TEST_F(Browse, F2ListsTheUnpaidInvoicesOfTheRowsPartner) {
  run("OP_FAC()", "{Wait 1}{Down}{Up}{Up}{F2}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("Fact. neincasate: F-0000001"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("100,00"), std::string::npos) << snap(0);
}

// F10 of the window offers the installation's operations of the documents
// (general commands "OFAC_..."), not a menu of the window's own keys nor the
// operations of the lines ("OFACR...").
TEST_F(Browse, F10OffersTheInstallationsOperations) {
  rt.declarePublic("X_RAN", Value::logical(false));
  addRows("gcmd", {{{"COD", "OFAC_J"}, {"NUME", "Jurnal vinzari"}, {"DESCH", "T"}, {"CMD", "X_RAN := .T.\r\n"}},
                   {{"COD", "OFACR1"}, {"NUME", "Operatie rinduri"}, {"DESCH", "T"}, {"CMD", "X_RAN := .F.\r\n"}}});
  run("OP_FAC()", "{Wait 1}{F10}{Wait 1}{F12}{Enter}{Wait 1}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("Jurnal vinzari"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Operatie rinduri"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Facturi neincasate"), std::string::npos) << snap(0);
  EXPECT_TRUE(rt.getVar("X_RAN").asBool());
}

// The e-document commands of "Listare" read the row's document through its
// context, and the window goes on after them.
TEST_F(Browse, TheElectronicDocumentItemsRunOnTheRowsDocument) {
  rt.declarePublic("R", Value::string(""));
  addRows("gcmd", {{{"COD", "FAC_EF"}, {"NUME", "e-Factura"}, {"DESCH", "T"},
                    {"CMD", "R := R + XF_NRFAC + IF(XF_EXRISCET, '!', '.')\r\n"}}});
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Right}{Right}{Enter}{Down}{Down}{Enter}{Wait 1}{Enter}{Wait 1}{F12}"
                  "{Esc}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  EXPECT_EQ(rt.getVar("R").asString(), "000101.000101.");
  EXPECT_NE(snap(0).find("Facturi/iesiri ["), std::string::npos) << snap(0);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

// Deleted from the browse, a document leaves the browse as it was less its
// row; its header and free text are seen while the question is asked.
TEST_F(Browse, ADeletedDocumentLeavesTheBrowseWithoutItsRow) {
  ev("Z_USEALIAS('fac', NIL, 'E'), DBSELECTAREA(FIL_FAC), DBGOTO(2), FIELDPUT(FIELDPOS('TXTLIB'), 'Marfa livrata la sediu'),"
     " DBCOMMIT(), DBCLOSEAREA()");
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Right}{Enter}{Wait 1}{F12}D{Enter}{Wait 1}{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 2u) << glass();
  const std::string asked = snap(0), after = snap(1);
  EXPECT_NE(asked.find("Stergeti ?"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Client:"), std::string::npos) << asked;
  EXPECT_NE(asked.find("Marfa livrata la sediu"), std::string::npos) << asked;
  EXPECT_EQ(after.find("000101"), std::string::npos) << after;
  EXPECT_NE(after.find("000100"), std::string::npos) << after;
  EXPECT_EQ(after.find("Client:"), std::string::npos) << after;
  EXPECT_EQ(after.find("Marfa livrata"), std::string::npos) << after;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRFAC"}), std::vector<std::string>{"000100"});
}

// The special-regime view keeps the invoices and returns (an internal
// output is left out), holds the cursor on the special-regime number and
// gives the state its whole heading on an 80-column screen.
TEST_F(Browse, TheSpecialRegimeViewShowsInvoicesAndReturnsWithTheirState) {
  document({{"NRJUR", "MVI"}, {"TIP", "BC"}, {"NRFAC", "000102"}});
  ev("Z_USEALIAS('fac', NIL, 'E'), DBSELECTAREA(FIL_FAC), DBGOTO(1), FIELDPUT(FIELDPOS('NRRS'), 'AB 0000000042'),"
     " DBCOMMIT(), DBCLOSEAREA()");
  run("OP_FAC()", "{Wait 1}" + view(8) + "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u) << glass();
  const std::string s = snap(0);
  EXPECT_NE(s.find("[8. Facturi-regim spec.]"), std::string::npos) << s;
  EXPECT_NE(s.find("Regim spec"), std::string::npos) << s;
  EXPECT_NE(s.find("Stare"), std::string::npos) << s;
  EXPECT_EQ(s.find("\xb3St.\xb3"), std::string::npos) << s;
  EXPECT_NE(s.find("AB 0000000042"), std::string::npos) << s;
  EXPECT_NE(s.find("000101"), std::string::npos) << s;
  EXPECT_EQ(s.find("000102"), std::string::npos) << s;
}

}  // namespace invoicestest
