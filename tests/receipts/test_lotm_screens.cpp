// The lot form and the receipt's lines window on the virtual console: an
// import lot built up key by key, a lot added while another station saves
// the header, the window's lines and keys.
#include <sys/wait.h>
#include <unistd.h>

#include "lots_fixture.h"
#include "receipts/lotmfil.h"
#include "receipts/lotmrec.h"

namespace receiptstest {

namespace {

class LotScreens : public Lots {
 protected:
  void SetUp() override {
    Lots::SetUp();
    snapOnF12();
    receiptType("I", {});
    // 100.00 EUR = 495.00 lei: the rate 4.950000
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260050"}, {"GEST", "G1"}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", "20260210"}, {"MONEDA", "EUR"},
                                       {"VALDOL", "100"}, {"VAL", "495"}, {"NB_UPD", "0"}}});
    xdb::workAreas(rt).closeAll();
  }
  void onReceipt() {
    openReceipt("260050");
    ev("Z_USEALIAS({'um', 'grm', 'gest', 'cnts', 'dict', 'csch', 'icm'})");
    ev("DBSELECTAREA(FIL_TRAN)");
  }
  std::string lotField(const std::string& field) {
    auto v = lotValues("260050", field);
    return v.empty() ? "" : v[0];
  }
};

// The worked import: 10.0000 EUR at 4.950000, customs value 100 %, duty
// 10 %, mark-up 20 %, VAT 19 %.
TEST_F(LotScreens, AnImportLotBuildsItsPricesAsTyped) {
  onReceipt();
  run("LOTM_ADD()",
      "A1{Enter}10{Enter}10{Enter}{Enter}{Enter}{Enter}10{Enter}{Enter}{Enter}20{Enter}{F12}{Enter}{F12}{Enter}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("ADAUGARE LOT DE INTRARE/STOC"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Pret de livrare (=importator)"), std::string::npos) << snap(0);
  // the article's name and VAT rate follow the code; the sale price its delivery price
  EXPECT_NE(snap(0).find("- Ciment"), std::string::npos) << snap(0);
  // the value in the currency, 10 x 10.0000, with its currency after it
  EXPECT_NE(snap(0).find("100.00 EUR"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("T.V.A.:               19    %  =        12.41"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Pret de vinzare                         77.75"), std::string::npos) << snap(0);
  EXPECT_TRUE(errors.empty()) << errors.front();
  struct {
    const char* field;
    const char* value;
  } expected[] = {{"PACHDOL", "A1:10.0000"}, {"PACH", "A1:49.50"}, {"PINVAMA", "A1:49.50"}, {"PVAMA", "A1:4.95"},
                  {"PINR", "A1:54.45"},      {"PINI", "A1:54.45"}, {"PLIV", "A1:65.34"},    {"PVIN", "A1:77.75"},
                  {"STOCI", "A1:10.000"},    {"CONT", "A1:371"},   {"TIP", "A1:I"}};
  for (auto& e : expected) EXPECT_EQ(lotField(e.field), e.value) << e.field << "\n" << snap(0) << snap(1);
}

// Another station saves the receipt's header while the lot form is open: the
// lot is not written and the user is told.
TEST_F(LotScreens, ALotAddedAgainstAChangedHeaderWritesNothing) {
  onF11 = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      int rc = 1;
      try {
        xdb::workAreas(rt).closeAll();
        dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, false});
        t.goTop();
        if (t.lockRecord()) {
          t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
          t.putString(size_t(t.fieldIndex("NRDOC")), "F999");
          t.commit();
          t.unlockAll();
          rc = 0;
        }
      } catch (...) {}
      _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  };
  onReceipt();
  run("LOTM_ADD()", "A1{Enter}{F11}5{Enter}10{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{frame::kAddAbandoned});
  EXPECT_TRUE(lotValues("260050", "CODMAT").empty());
}

// The lines window lists the receipt's own lots and offers, for a receipt
// being entered, the keys of its lines.
TEST_F(LotScreens, TheLinesWindowShowsTheReceiptsLots) {
  receipt("260051", {{"A2", 1, 1}});
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260050"}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"STOCI", "10"},
                                     {"PACH", "49.5"}, {"PCONT", "54.45"}, {"PLIV", "65.34"}, {"TIP", "I"}},
                                    {{"NRTRAN", "260050"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"STOCI", "2"},
                                     {"PACH", "10"}, {"TIP", "I"}}});
  xdb::workAreas(rt).closeAll();
  onReceipt();
  rt.setVar("X_OPER", Value::string("E"));
  frame::Window w = receipts::lotmWFile(rt, 12);
  ASSERT_TRUE(w.valid());
  vt->type("{F12}{F10}{F12}{Esc}{Esc}");
  frame::popupWindow(rt, w);
  ASSERT_EQ(snaps.size(), 2u);
  const std::string glass = snap(0);
  EXPECT_NE(glass.find("  Cod articol  "), std::string::npos) << glass;
  EXPECT_NE(glass.find("65.34"), std::string::npos) << glass;
  EXPECT_NE(glass.find("A2"), std::string::npos) << glass;
  // the other receipt's lot is not a line of this one
  int lines = 0;
  for (const std::string& r : snaps[0]) lines += r.find("A2") != std::string::npos ? 1 : 0;
  EXPECT_EQ(lines, 1) << glass;
  for (const char* op : {"Vizualizare rind", "Modificare rind", "Adaugare rind", "Stergere rind"})
    EXPECT_NE(snap(1).find(op), std::string::npos) << op << "\n" << snap(1);
}

// The operations menu of a window with lines views the current line's article in the catalogue.
TEST_F(LotScreens, TheLinesMenuViewsTheArticleOfTheLine) {
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260050"}, {"CODMAT", "A2"}, {"GEST", "G1"}, {"STOCI", "2"},
                                     {"PACH", "10"}, {"TIP", "I"}}});
  xdb::workAreas(rt).closeAll();
  onReceipt();
  rt.setVar("X_OPER", Value::string("V"));
  frame::Window w = receipts::lotmWFile(rt, 12);
  ASSERT_TRUE(w.valid());
  vt->type("{F10}{F12}{End}{Enter}{Wait 1}{F12}{Esc}{Esc}");
  frame::popupWindow(rt, w);
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Vizualizare articol"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("VIZUALIZARE"), std::string::npos) << snap(1);
  EXPECT_NE(snap(1).find("Var"), std::string::npos) << snap(1);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}


// A receipt without a location: its lot asks for its own under the article,
// with the location's checks and its stock account; none is saved without both.
TEST_F(LotScreens, ALotOfAReceiptWithoutALocationIsAskedForItsOwn) {
  testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}, {{"COD", "G3"}, {"DENUM", "Fara cont"}}});
  const std::string prices = "5{Enter}10{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  struct {
    const char *number, *typed;  // into the location field
    const char* refusal;
    const char* saved;  // the lot's location and account, "" none
  } cases[] = {
      {"260061", "G1{Enter}", "", "G1/371"},
      {"260062", "ZZ{Enter}", "Gestiune INEXISTENTA !", ""},
      {"260063", "{Enter}", "Gestiune INEXISTENTA !", ""},
      {"260064", "G3{Enter}", "Gest:G3   grupa:G      - Cont de stoc INEXISTENT ! (Functii conturi: MA, 371)", ""},
  };
  for (auto& c : cases)
    testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", c.number}, {"GEST", ""}, {"TIPDCM", "NIR"},
                                       {"MODEL", "A"}, {"DATAINT", "20260210"}, {"MONEDA", "EUR"},
                                       {"VALDOL", "100"}, {"VAL", "495"}, {"NB_UPD", "0"}}});
  for (auto& c : cases) {
    SCOPED_TRACE(c.typed);
    errors.clear();
    snaps.clear();
    xdb::workAreas(rt).closeAll();
    openReceipt(c.number);
    ev("Z_USEALIAS({'um', 'grm', 'gest', 'cnts', 'dict', 'csch', 'icm'})");
    ev("DBSELECTAREA(FIL_TRAN)");
    const bool saved = *c.saved != 0;
    run("LOTM_ADD()", std::string("A1{Enter}") + c.typed + "{F12}" + (saved ? prices : "") + "{Esc}");
    ASSERT_FALSE(snaps.empty());
    EXPECT_NE(snap(0).find("Gestiunea: "), std::string::npos) << snap(0);
    // a new lot has no outputs to show
    EXPECT_EQ(snap(0).find("Iesit:"), std::string::npos) << snap(0);
    ASSERT_FALSE(*c.refusal && errors.empty());
    EXPECT_EQ(errors.empty() ? "" : errors[0], c.refusal) << snap(0);
    const auto location = lotValues(c.number, "GEST"), account = lotValues(c.number, "CONT");
    EXPECT_EQ(location.empty() ? "" : location[0].substr(3) + "/" + account[0].substr(3), c.saved);
  }
}

// Expiry date and notes: editable with the template's "o", or when the lot
// is changed from the lots browse.
TEST_F(LotScreens, NotesAreEditableFromTheLotsBrowseWithoutTheFlag) {
  receipt("260070", {{"A1", 1, 10}});
  ev("Z_USEALIAS('tran')");
  ev("DBSELECTAREA(FIL_TRAN)");
  ev("DBSEEK('260070')");
  ev("RLOCK()");
  ev("FIELDPUT(FIELDPOS('STARE'), 'V  ')");
  ev("DBCOMMIT()");
  ev("DBUNLOCK()");
  xdb::workAreas(rt).closeAll();
  for (bool fromBrowse : {false, true}) {
    xdb::workAreas(rt).closeAll();
    openReceipt("260070");
    ev("Z_USEALIAS({'um', 'grm', 'gest', 'cnts', 'dict', 'csch', 'icm'})");
    ev("DBSELECTAREA(FIL_LOTM)");
    ASSERT_TRUE(ev("DBSEEK('260070')").asBool());
    snaps.clear();
    run(std::string("LOTM_EDIT(") + (fromBrowse ? ".T." : ".F.") + ")",
        fromBrowse ? "{Enter}{Enter}{Enter}{Enter}{F12}NOTA{Enter}" : "{Enter}{Enter}{F12}{Enter}");
    EXPECT_EQ(lotValues("260070", "OBS"), std::vector<std::string>{fromBrowse ? "A1:NOTA" : "A1:"})
        << fromBrowse << "\n" << snap(0);
  }
}

}  // namespace

}  // namespace receiptstest

namespace receiptstest {
namespace {

// A domestic lot viewed (or opened for a change) shows the prices it holds:
// drawing the form recomputes none of them.
TEST_F(LotScreens, AViewedLotShowsThePricesItHolds) {
  receipt("260061", {{"A1", 10, 50}});
  ev("Z_USEALIAS('lotm'), DBSELECTAREA(FIL_LOTM), DBGOTOP(), RLOCK(), FIELDPUT(FIELDPOS('PLIV'), 60), "
     "FIELDPUT(FIELDPOS('PVIN'), 71.4), DBCOMMIT(), DBUNLOCK()");
  xdb::workAreas(rt).closeAll();
  openReceipt("260061");
  ev("Z_USEALIAS({'um', 'grm', 'gest', 'cnts', 'dict', 'csch', 'icm'})");
  ev("DBSELECTAREA(FIL_LOTM), DBGOTOP()");
  run("LOTM_VIEW()", "{F12}{Enter}");
  ASSERT_EQ(snaps.size(), 1u);
  for (const char* line : {"Pret cumparare                          50.00          500.00",
                           "Pret de inregistrare                    50.00", "Pret de livrare                         60.00",
                           "T.V.A.:               19    %  =        11.40", "Pret de vinzare                         71.40"})
    EXPECT_NE(snap(0).find(line), std::string::npos) << line << "\n" << snap(0);
}

}  // namespace
}  // namespace receiptstest

namespace receiptstest {
namespace {

class LotCentre : public Lots {
 protected:
  void SetUp() override {
    Lots::SetUp();
    snapOnF12();
    receiptType("C2", {});
    testsupport::addRows(rt, "dict", {{{"RUB", "Centru"}, {"TERM", "L01"}, {"LUNG", "3"}, {"DEN", "Linia unu"}},
                                      {{"RUB", "Centru"}, {"TERM", "L02"}, {"LUNG", "3"}, {"DEN", "Linia doi"}},
                                      {{"RUB", "Centru"}, {"TERM", "L03"}, {"LUNG", "3"}, {"DEN", "Linia trei"}}});
    xdb::workAreas(rt).closeAll();
    receipt("260080", {{"A1", 2, 10}, {"A2", 3, 20}});
  }
};

// The lot's cost centre (flag "2") is a term of the lots' centre rubric, named after "--> ":
// an unknown one is refused, F1 lists the rubric, opened on the centre last chosen when the
// field is empty, and the term chosen replaces what the field held.
TEST_F(LotCentre, TheLotsCostCentreIsATermOfItsRubricAndItsListRemembersTheLastChosen) {
  auto editLot = [&](int skip, const std::string& keys) {
    xdb::workAreas(rt).closeAll();
    openReceipt("260080");
    ev("Z_USEALIAS({'um', 'grm', 'gest', 'cnts', 'dict', 'csch', 'icm'})");
    ev("DBSELECTAREA(FIL_LOTM)");
    ASSERT_TRUE(ev("DBSEEK('260080')").asBool());
    ev("DBSKIP(" + std::to_string(skip) + ")");
    run("LOTM_EDIT(.T.)", keys);
  };
  const std::string toCentre = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  // An unknown centre is refused; the list then opens on the rubric's first term.
  editLot(0, toCentre + "ZZ{Enter}{F1}{Wait 300}{Down}{Enter}");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], "Termen INEXISTENT !");
  // An empty field's list opens on the centre chosen last.
  errors.clear();
  editLot(1, toCentre + "{F1}{Wait 300}{Down}{Enter}");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(lotValues("260080", "CENTLOT"), (std::vector<std::string>{"A1:L02", "A2:L03"}));
  snaps.clear();
  editLot(0, "{F12}{Esc}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Centru lot:  L02         --> Linia doi"), std::string::npos) << snap(0);
}

}  // namespace
}  // namespace receiptstest
