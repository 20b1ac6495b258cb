// The line form and the lines window of an output document on the virtual
// console: a quantity split over the article's lots, a return of an earlier
// sale, a line added while another station saves the header, the window.
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include "fixture.h"
#include "invoices/parts.h"
#include "xbase/numfmt.h"

namespace invoicestest {

namespace {

class LineScreens : public Invoices {
 protected:
  void SetUp() override {
    Invoices::SetUp();
    snapOnF12();
    testsupport::addRows(rt, "gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
    for (const char* r : {"260001", "260002", "260003", "260004", "260005"})
      testsupport::addRows(rt, "tran", {{{"NRJUR", "MR"}, {"NRTRAN", r}, {"GEST", "G1"}, {"STARE", "V  "}}});
    rt.declarePublic("FAC_FL", Value::string("lvS"));
  }
  void lot(const std::string& receipt, const std::string& article, double stock, const std::string& storeType = "  ") {
    testsupport::addRows(rt, "lotm", {{{"NRTRAN", receipt}, {"CODMAT", article}, {"GEST", "G1"}, {"TIP", "C"},
                                       {"TIPGEST", storeType}, {"STOCI", std::to_string(stock)}, {"PINI", "80"},
                                       {"PLIV", "100"}, {"PVIN", "119"}, {"PCONT", "80"}}});
  }
  void invoice(const std::string& number, const std::string& date, const std::string& state) {
    testsupport::addRows(rt, "fac", {{{"NRJUR", "MVF"}, {"TIP", "FAC"}, {"NRFAC", number}, {"FACTVA", "T"},
                                      {"DATAFAC", date}, {"TIPBENEF", "F"}, {"CODBENEF", "0000001"},
                                      {"STARE", state}, {"NB_UPD", "0"}}});
  }
  // The invoice's tables as the header's screen has them, on the document.
  void onInvoice(const std::string& number) {
    xdb::workAreas(rt).closeAll();
    ev("Z_USEALIAS({'fac', 'facr', 'lotm', 'nomm', 'tran', 'gest', 'grm', 'dict', 'icm', 'cf'})");
    ev("DBSELECTAREA(FIL_FAC)");
    ASSERT_TRUE(ev("DBSEEK('FAC  " + number + "')").asBool()) << number;
  }
  // The lines of a document as "receipt:quantity" (and the prices asked), in the table's order.
  std::vector<std::string> lines(const std::string& number, const std::vector<const char*>& more = {}) {
    std::vector<std::string> out;
    dbf::Table t(dir + "FACR.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted() || t.getString(size_t(t.fieldIndex("NRFAC"))) != number) continue;
      std::string r = std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRTRAN"))))) + ":" +
                      std::string(xb::alltrim(xb::formatNumber(t.getNumber(size_t(t.fieldIndex("CANT"))), 12, 3)));
      for (const char* f : more) r += "/" + std::string(xb::alltrim(xb::formatNumber(t.getNumber(size_t(t.fieldIndex(f))), 12, 2)));
      out.push_back(r);
    }
    return out;
  }
  // A new line of the article: the lot list opens on the empty store and
  // its first lot is taken; the quantity typed, the prices accepted.
  static std::string addKeys(const std::string& article, const std::string& quantity) {
    return article + "{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Enter}{Enter}" + quantity + "{Enter}{Enter}{Enter}";
  }
};

// With "S" a quantity beyond the chosen lot's stock is spread over the
// article's lots of the same store type that are in stock, in the lots'
// order; what is left goes to the last one, with a warning.
TEST_F(LineScreens, AQuantityBeyondTheLotIsSplitOverTheArticlesLots) {
  lot("260001", "A1", 4);
  lot("260002", "A1", 0);         // no stock: skipped
  lot("260003", "A1", 10, "MA");  // another store type: skipped
  lot("260004", "A1", 3);
  lot("260005", "A1", 5);
  lot("260001", "A2", 4);
  lot("260002", "A2", 4);
  invoice("000001", "20260210", "   ");
  onInvoice("000001");
  run("FACR_ADD()", addKeys("A1", "10") + addKeys("A2", "10") + "{Esc}");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(lines("000001", {"PULIV", "PUVIN"}),
            (std::vector<std::string>{"260001:4.000/100.00/119.00", "260004:3.000/100.00/119.00",
                                      "260005:3.000/100.00/119.00", "260001:4.000/100.00/119.00",
                                      "260002:6.000/100.00/119.00"}));
  // The Esc that ends the adding warns too.
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(warnings.front(), "Ultimul lot are        4.000 si ar trebui        6.000");
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), warnings.front()), 1);
}

// The lot's row follows the lot chosen. A receipt refused on the lot's field
// clears the lot; the right one typed again reads it back, so that its
// stock still splits the quantity.
TEST_F(LineScreens, TheLotTypedAgainAfterARefusalIsReadAgain) {
  // With the VAT type's row the rate is shown twice.
  rt.setVar("FAC_FL", Value::string("lvtS"));
  lot("260001", "A1", 4);
  lot("260004", "A1", 3);
  lot("260005", "A1", 5);
  invoice("000001", "20260210", "   ");
  onInvoice("000001");
  run("FACR_ADD()", "A1{Enter}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Enter}{F12}99999{Enter}260001{F12}10{Enter}{Enter}{Enter}{Esc}");
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.front(), "Receptie INEXISTENTA !");
  ASSERT_EQ(snaps.size(), 2u);
  // The lot's row shows the rate the line takes as soon as the lot is chosen.
  EXPECT_NE(snap(0).find("PRid:        80.00  PL:      100.00  TVA: 19%"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("Stoc:        4.000"), std::string::npos) << snap(1);
  EXPECT_EQ(lines("000001"), (std::vector<std::string>{"260001:4.000", "260004:3.000", "260005:3.000"}));
}

// A return line takes one of the customer's earlier sales of the article:
// its lot and prices, the quantity negated, on the new document.
TEST_F(LineScreens, AReturnLineCopiesAnEarlierSaleWithTheQuantityNegated) {
  lot("260001", "A1", 10);
  invoice("000001", "20260115", "V  ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PUINI", "80"}, {"PULIV", "95"},
                                     {"PUVIN", "113.05"}, {"TVAN", "19"}, {"ICM", "19"}}});
  invoice("000002", "20260210", "   ");
  onInvoice("000002");
  run("FACR_ADD('R')", "A1{Enter}{Wait 1}{F12}{Enter}{Enter}{F12}{Enter}{Esc}");
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Loturi de iesire pentru: 0000001/A1"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("ADAUGARE LOT DE IESIRE - RETUR"), std::string::npos) << snap(1);
  EXPECT_EQ(lines("000002", {"PULIV", "PUVIN"}), std::vector<std::string>{"260001:-2.000/95.00/113.05"});
  // The earlier sale is left as it was.
  EXPECT_EQ(lines("000001"), std::vector<std::string>{"260001:2.000"});
}

// Another station saves the header while the line form is open: the line
// is not written and the user is told.
TEST_F(LineScreens, ALineAddedAgainstAChangedHeaderWritesNothing) {
  lot("260001", "A1", 10);
  invoice("000001", "20260210", "   ");
  onF11 = [&] {
    pid_t pid = fork();
    if (pid == 0) {
      int rc = 1;
      try {
        xdb::workAreas(rt).closeAll();
        dbf::Table t(dir + "FAC.DBF", dbf::OpenOptions{true, false});
        t.goTop();
        if (t.lockRecord()) {
          t.putNumber(size_t(t.fieldIndex("NB_UPD")), 1);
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
  onInvoice("000001");
  run("FACR_ADD()", "A1{Enter}{F11}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Enter}{Enter}5{Enter}{Enter}{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{"Modificari de alt Utilizator. ADAUGARE NEPERMISA !"});
  EXPECT_TRUE(lines("000001").empty());
}

// F10 of the lines window puts the installation's operations of the lines
// ("OFACR...") before its own, and not those of the documents ("OFAC_...").
TEST_F(LineScreens, TheLinesWindowsMenuOffersTheInstallationsLineOperations) {
  invoice("000001", "20260210", "   ");
  testsupport::addRows(rt, "gcmd", {{{"COD", "OFACR1"}, {"NUME", "Operatie rinduri"}, {"DESCH", "T"}, {"CMD", "\r\n"}},
                                    {{"COD", "OFAC_J"}, {"NUME", "Jurnal vinzari"}, {"DESCH", "T"}, {"CMD", "\r\n"}}});
  onInvoice("000001");
  rt.setVar("X_OPER", Value::string("E"));
  frame::Window w = invoices::facrWFile(rt, 12);
  ASSERT_TRUE(w.valid());
  vt->type("{Wait 1}{F10}{F12}{Esc}{Esc}");
  frame::popupWindow(rt, w);
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Operatie rinduri"), std::string::npos) << snap(0);
  EXPECT_NE(snap(0).find("Adaugare lot"), std::string::npos) << snap(0);
  EXPECT_EQ(snap(0).find("Jurnal vinzari"), std::string::npos) << snap(0);
}

// The window lists the document's own lines with their values, and offers
// an unvalidated invoice's keys.
TEST_F(LineScreens, TheLinesWindowShowsTheDocumentsLinesAndItsKeys) {
  invoice("000001", "20260210", "   ");
  invoice("000002", "20260210", "   ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PUINI", "80"}, {"PULIV", "100"},
                                     {"PUVIN", "119"}},
                                    {{"TIP", "FAC"}, {"NRFAC", "000002"}, {"CODMAT", "A2"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "1"}, {"PULIV", "7"}},
                                    {{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "B1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260002"}, {"CANT", "5"}, {"PULIV", "3"}}});
  onInvoice("000001");
  rt.setVar("X_OPER", Value::string("E"));
  frame::Window w = invoices::facrWFile(rt, 12);
  ASSERT_TRUE(w.valid());
  // The menu, then the first line viewed and PgDn to the next.
  vt->type("{Wait 1}{F12}{F10}{F12}{Esc}{Alt-V}{F12}{PgDn}{F12}{Esc}{Esc}");
  frame::popupWindow(rt, w);
  ASSERT_EQ(snaps.size(), 4u);
  EXPECT_NE(snap(2).find("VIZUALIZARE LOT DE IESIRE"), std::string::npos) << snap(2);
  EXPECT_NE(snap(2).find("ARTICOL: A1"), std::string::npos) << snap(2);
  EXPECT_NE(snap(3).find("ARTICOL: B1"), std::string::npos) << snap(3);
  const std::string glass = snap(0);
  // 2 x 100.00 = 200.00, a mark-up of 25 % over the initial price
  int shown = 0;
  for (const std::string& r : snaps[0])
    if (r.find("A1") != std::string::npos) {
      ++shown;
      for (const char* cell : {"G1", "260001", "2.000", "100.00", "200.00", " 25 "})
        EXPECT_NE(r.find(cell), std::string::npos) << cell << "\n" << glass;
    }
  EXPECT_EQ(shown, 1) << glass;
  EXPECT_EQ(glass.find("A2"), std::string::npos) << glass;
  for (const char* op : {"Vizualizare lot", "Modificare lot", "Adaugare lot", "Adaugare lot retur", "Modificare TVA",
                         "Stergere lot", "Vizualizare articol", "Lot de stoc", "Document intrare"})
    EXPECT_NE(snap(1).find(op), std::string::npos) << op << "\n" << snap(1);
}

// A return document copies a line of the invoice it returns: its lot and
// prices, the quantity negated.
TEST_F(LineScreens, AReturnDocumentCopiesALineOfTheReturnedInvoice) {
  lot("260001", "A1", 10);
  invoice("000001", "20260115", "V  ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "3"}, {"PULIV", "95"}, {"PUVIN", "113.05"}}});
  testsupport::addRows(rt, "fac", {{{"NRJUR", "MVR"}, {"TIP", "FAC"}, {"NRFAC", "000002"}, {"NRSEC", "000001"},
                                    {"FACTVA", "T"}, {"DATAFAC", "20260210"}, {"TIPBENEF", "F"},
                                    {"CODBENEF", "0000001"}, {"NB_UPD", "0"}}});
  onInvoice("000002");
  run("FACR_ADD()", "{Wait 1}{F12}{Enter}{F12}{Enter}{Enter}{Enter}{Enter}{Wait 1}{Esc}");
  ASSERT_EQ(snaps.size(), 2u);
  EXPECT_NE(snap(0).find("Factura: FAC  000001"), std::string::npos) << snap(0);
  EXPECT_NE(snap(1).find("CANTITATE:       -3.000"), std::string::npos) << snap(1);
  EXPECT_EQ(lines("000002", {"PULIV", "PUVIN"}), std::vector<std::string>{"260001:-3.000/95.00/113.05"});
}

// An edited line runs the rule of the row typed into: 119.00 with VAT at
// 19 % is delivered at 100.00; the line's version goes up.
TEST_F(LineScreens, AnEditedSalePriceRecomputesTheDeliveryPrice) {
  lot("260001", "A1", 10);
  invoice("000001", "20260210", "   ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PUINI", "80"}, {"PULIV", "90"},
                                     {"PUVIN", "107.10"}, {"TVAN", "19"}, {"ICM", "19"}, {"NB_UPD", "4"}}});
  onInvoice("000001");
  ev("DBSELECTAREA(FIL_FACR)");
  ev("DBGOTOP()");
  run("OP_FACR('E')", "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}119{Enter}");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(lines("000001", {"PULIV", "PUVIN", "NB_UPD"}), std::vector<std::string>{"260001:2.000/100.00/119.00/5.00"});
}

// With "S" deleting a line deletes the lines the split wrote with it: the
// following lines of the same article; the others stay.
TEST_F(LineScreens, DeletingASplitLineDeletesItsSiblings) {
  invoice("000001", "20260210", "   ");
  std::vector<Row> rows;
  for (auto [article, receipt] : {std::pair{"A1", "260001"}, {"A1", "260004"}, {"A1", "260005"}, {"A2", "260001"}})
    rows.push_back({{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", article}, {"GEST", "G1"}, {"NRTRAN", receipt},
                    {"CANT", "1"}});
  testsupport::addRows(rt, "facr", rows);
  onInvoice("000001");
  ev("DBSELECTAREA(FIL_FACR)");
  ev("DBSETORDER(4)");
  ASSERT_TRUE(ev("DBSEEK('FAC  000001A1')").asBool());
  run("OP_FACR('D')", "D{Enter}");
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_EQ(lines("000001"), std::vector<std::string>{"260001:1.000"});
  // Delete all takes the rest.
  run("OP_FACR('d')", "{Left}{Enter}");
  EXPECT_TRUE(lines("000001").empty());
}

// The VAT type changes only through its list, and only for templates with "t".
TEST_F(LineScreens, TheVatTypeIsChangedOnlyThroughItsList) {
  lot("260001", "A1", 10);
  invoice("000001", "20260210", "   ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PULIV", "100"}, {"PUVIN", "119"},
                                     {"TVAN", "19"}, {"ICM", "19"}, {"TVAPOZ", "19 "}}});
  onInvoice("000001");
  ev("DBSELECTAREA(FIL_FACR)");
  ev("DBGOTOP()");
  // Without "t" an option window says why.
  run("OP_FACR('t')", "{F12}{Enter}");
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("pentru care este activata linia de TVA (\"t\" in Parametri)"), std::string::npos) << snap(0);
  // With "t" only the type is open, and a typed one is refused.
  rt.setVar("FAC_FL", Value::string("ltv"));
  run("OP_FACR('t')", "9{Enter}{Esc}");
  EXPECT_EQ(errors, std::vector<std::string>{"TipTVA este modificabil doar prin fereastra de ajutor !"});
  EXPECT_EQ(lines("000001", {"PUVIN"}), std::vector<std::string>{"260001:2.000/119.00"});
}

// The installation's hooks: "FACRO1" checks the first remark, "FACRD "
// fills an extra description line under flag "o".
TEST_F(LineScreens, TheInstallationsHooksCheckRemarksAndDescribeTheLine) {
  lot("260001", "A1", 10);
  invoice("000001", "20260210", "   ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PULIV", "100"}, {"PUVIN", "119"},
                                     {"ICM", "19"}}});
  addCommands({{"FACRO1", "#VALID\r\nXX_MESERR := IIF(ALLTRIM(FACR_OBS1) == 'X', 'Observatie interzisa', '')\r\n#SFIRSIT_"},
               {"FACRD ", "FACR_DESC2 := 'Din receptia ' + FACR_NRTRAN\r\n"}});
  rt.setVar("FAC_FL", Value::string("lvo"));
  onInvoice("000001");
  ev("DBSELECTAREA(FIL_FACR)");
  ev("DBGOTOP()");
  run("OP_FACR('E')", "{F12}{Enter}X{Enter}Y{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{"Observatie interzisa"});
  ASSERT_EQ(snaps.size(), 1u);
  EXPECT_NE(snap(0).find("Din receptia 260001"), std::string::npos) << snap(0);
  dbf::Table t(dir + "FACR.DBF", dbf::OpenOptions{true, true});
  t.goTop();
  EXPECT_EQ(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("OBS1"))))), "Y");
  // A line edited outside the lines window keeps no command it read: the
  // next edit reads the remark's check again.
  errors.clear();
  ev("Z_USEALIAS('gcmd', NIL, 'E'), DBSELECTAREA(FIL_GCMD), __DBLOCATE({|| TRIM(COD) == 'FACRO1'}), "
     "FIELDPUT(FIELDPOS('CMD'), '#VALID' + CHR(13) + CHR(10) + \"XX_MESERR := IIF(ALLTRIM(FACR_OBS1) == 'Y', 'Alt text', '')\""
     " + CHR(13) + CHR(10) + '#SFIRSIT_'), DBCOMMIT(), DBCLOSEAREA()");
  onInvoice("000001");
  ev("DBSELECTAREA(FIL_FACR)");
  ev("DBGOTOP()");
  run("OP_FACR('E')", "{Enter}Y{Enter}Z{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(errors, std::vector<std::string>{"Alt text"});
}

// The description command is read once and kept until the window that read
// it closes (">"): a change to it counts from the next window.
TEST_F(LineScreens, TheDescriptionCommandIsReadOncePerWindow) {
  addCommands({{"FACRD ", "FACR_DESC2 := 'unu'\r\n"}});
  xb::Runtime::PrivateFrame privates(rt);
  for (const char* v : {"FACR_DESC2", "FACR_DESC3", "FACR_DESC4"}) rt.declarePrivate(v, Value::string(""));
  ev("RUN_FACRD('<')");
  EXPECT_EQ(ev("FACR_DESC2").asString(), "unu");
  ev("Z_USEALIAS('gcmd', NIL, 'E'), DBSELECTAREA(FIL_GCMD), __DBLOCATE({|| TRIM(COD) == 'FACRD'}), "
     "FIELDPUT(FIELDPOS('CMD'), \"FACR_DESC2 := 'doi'\" + CHR(13) + CHR(10)), DBCOMMIT(), DBCLOSEAREA()");
  ev("RUN_FACRD('<')");
  EXPECT_EQ(ev("FACR_DESC2").asString(), "unu");
  ev("RUN_FACRD('>')");
  ev("RUN_FACRD('<')");
  EXPECT_EQ(ev("FACR_DESC2").asString(), "doi");
}

// A remark shaped as one code of its rubric takes only a term of it, not a
// blank; by name (GET_OBS) as in the form.
TEST_F(LineScreens, AOneCodeRemarkTakesATermOfItsRubric) {
  testsupport::addRows(rt, "dict", {{{"RUB", "OBS1"}, {"TERM", "LIV"}, {"LUNG", "3"}, {"UPPER", "T"}, {"DEN", "Livrat"}}});
  ev("Z_USEALIAS({'facr', 'dict'})");
  struct Case {
    const char* value;
    bool accepted;
  } cases[] = {{"LIV", true}, {"XYZ", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ev(std::string("GET_OBS(1, '") + c.value + "')").asBool(), c.accepted);
  }
  xdb::workAreas(rt).closeAll();
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

// A line operation sees the journals of this application only; the
// journals' own filter is back afterwards.
TEST_F(LineScreens, ALineOperationSeesTheJournalsOfThisApplication) {
  lot("260001", "A1", 10);
  invoice("000001", "20260210", "   ");
  testsupport::addRows(rt, "facr", {{{"TIP", "FAC"}, {"NRFAC", "000001"}, {"CODMAT", "A1"}, {"GEST", "G1"},
                                     {"NRTRAN", "260001"}, {"CANT", "2"}, {"PULIV", "100"}, {"PUVIN", "119"},
                                     {"ICM", "19"}}});
  addCommands({{"FACRD ", "FACR_DESC2 := 'J:' + tjur->(DBFILTER())\r\n"}});
  rt.setVar("FAC_FL", Value::string("lvo"));
  onInvoice("000001");
  ev("Z_USEALIAS('tjur'), DBSELECTAREA(FIL_FACR), DBGOTOP()");
  run("OP_FACR('V')", "{Wait 1}{F12}{Esc}");
  ASSERT_GE(snaps.size(), 1u) << glass();
  EXPECT_NE(snap(0).find("J:'M' $ APLIC .AND. !DELETED()"), std::string::npos) << snap(0);
  EXPECT_EQ(ev("tjur->(DBFILTER())").asString(), "");
}

}  // namespace invoicestest
