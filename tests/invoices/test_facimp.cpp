// Output documents as packages between two installations: the export of a
// general command over the documents and their lines read back by an import
// into another data directory; the import's refusals and what they leave;
// the numbering of a document the package does not number; the draw of the
// lines over the lots and their prices; an import killed along the way.
#include <cmath>
#include <set>

#include "fac_fixture.h"
#include "frame/errorsys.h"
#include "frame/submemo.h"
#include "invoices/facr/facrcrr.h"
#include "invoices/parts.h"
#include "shell/pacexp.h"
#include "support/crash_child.h"
#include "support/packages.h"
#include "xbase/numfmt.h"

namespace invoicestest {

namespace {

// The columns of a package row, in the order the scripts below use.
const std::vector<std::string> kColumns = {"JRN_COD",  "DOC_TIP",    "DOC_NR",      "DOC_NRRS", "DOC_MODEL",
                                           "DOC_DATA", "DOC_DSCAD",  "PART_TIP",    "PART_COD", "DOC_MONEDA",
                                           "DOC_CURSSCH", "DOC_VAL", "DOC_VALTVA",  "GEST",     "CODMAT",
                                           "DESCR",    "CANT",       "PULIV",       "PUVIN",    "PUVINV",
                                           "DOC_VALV"};

// Every line of the documents table becomes a row of PKG.
const char* kExport =
    "#PAC_INCEPUT\r\nfac->(DBGOTOP()); PAC_WRITEFLD('PAC_SFR', fac->(EOF()))\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); "
    "PAC_WRITEFLD('DOC_EXPORT', facr->(DBSEEK(fac->TIP + fac->NRFAC)))\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nAADD(PKG, {fac->NRJUR, fac->TIP, fac->NRFAC, fac->NRRS, fac->MODEL, fac->DATAFAC, fac->DSCAD, "
    "fac->TIPBENEF, fac->CODBENEF, fac->MONEDA, fac->CURS, fac->VALINC, fac->VALICM, ;\r\nfacr->GEST, facr->CODMAT, "
    "facr->DESCR, facr->CANT, facr->PULIV, facr->PUVIN, facr->PUDOL, 0})\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nfacr->(DBSKIP())\r\n"
    "PAC_WRITEFLD('DOC_SFR', facr->(EOF()) .OR. facr->TIP + facr->NRFAC != fac->TIP + fac->NRFAC .OR. "
    "!PAC_READFLD('DOC_EXPORT'))\r\n"
    "IIF(PAC_READFLD('DOC_SFR'), fac->(DBSKIP()), NIL); PAC_WRITEFLD('PAC_SFR', fac->(EOF()))\r\n#SFIRSIT_\r\n";

// The rows of PKG read back, a document being the rows of one number; the
// installation's numbering runs in the package's command.
const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', JURN); PAC_WRITEFLD('PAC_SFR', LEN(PKG) < 1)\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PUT_ROW(I)\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nPUT_ROW(I)\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > LEN(PKG))\r\n"
    "PAC_WRITEFLD('DOC_SFR', IIF(I > LEN(PKG), .T., PKG[I][3] != PKG[I - 1][3]))\r\n#SFIRSIT_\r\n"
    "#NRD_MVFR1\r\nFAC_NRFAC := '000500'\r\n#SFIRSIT_\r\n";

// One installation: the output documents' fixture, numbered by the
// package's command, with validated lots and the package commands.
class Installation : public testsupport::PackageInstallation<Fac> {
 public:
  using Fac::rows;
  using Fac::run;
  using Fac::snap;
  using Fac::snapOnF12;
  using Fac::snaps;
  using Fac::document;
  using Fac::addCommands;
  Installation() {
    parameters("VAL_NRDOC := NIL\r\n");
    addCommands({{"EFAC_1", kExport}, {"IFAC_1", kImport}, {"IFAC_2", std::string(kImport).substr(0, std::string(kImport).find("#NRD_MVFR1"))}});
    testsupport::declarePackageRows(rt, kColumns);
    xdb::workAreas(rt).closeAll();
  }

  // A validated receipt with lots of (article, inputs, outputs) in store G1.
  void stock(const std::string& receipt, const std::vector<std::tuple<std::string, double, double>>& lots,
             const std::string& state = "V  ") {
    addRows("tran", {{{"NRJUR", "MR"}, {"NRTRAN", receipt}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                      {"DATAINT", "20260202"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"STARE", state}}});
    std::vector<Row> rows;
    for (auto& [code, in, out] : lots)
      rows.push_back({{"NRTRAN", receipt}, {"CODMAT", code}, {"GEST", "G1"}, {"TIP", "C"},
                      {"STOCI", std::to_string(in)}, {"IESIRI", std::to_string(out)}, {"PCONT", "80"},
                      {"PINI", "80"}, {"PLIV", "100"}, {"PVIN", "119"}, {"NB_UPD", "0"}});
    addRows("lotm", rows);
    xdb::workAreas(rt).closeAll();
  }
  // A document with lines of (article, receipt, quantity, delivery price).
  void invoice(const std::string& number, const std::string& partner,
               const std::vector<std::tuple<std::string, std::string, double, double>>& lines) {
    document({{"NRFAC", number}, {"NRRS", "AB " + number}, {"CODBENEF", partner}, {"DSCAD", "20260220"},
              {"FACTVA", "T"}, {"VALINC", "1190"}, {"VALICM", "190"}});
    std::vector<Row> rows;
    for (auto& [code, receipt, q, p] : lines)
      rows.push_back({{"TIP", "FAC"}, {"NRFAC", number}, {"CODMAT", code}, {"GEST", "G1"}, {"NRTRAN", receipt},
                      {"DESCR", "Marfa " + code}, {"CANT", std::to_string(q)}, {"PULIV", std::to_string(p)},
                      {"PUVIN", std::to_string(p * 1.19)}, {"NB_UPD", "0"}});
    addRows("facr", rows);
    xdb::workAreas(rt).closeAll();
  }
  // What travels of the documents and of their lines, a line each.
  std::vector<std::string> contents() {
    std::vector<std::string> out =
        rows("FAC.DBF", {"NRJUR", "TIP", "NRFAC", "NRRS", "MODEL", "DATAFAC", "DSCAD", "TIPBENEF", "CODBENEF",
                         "MONEDA", "VALINC", "VALICM"});
    for (const std::string& l :
         rows("FACR.DBF", {"TIP", "NRFAC", "CODMAT", "GEST", "NRTRAN", "DESCR", "CANT", "PULIV", "PUVIN"}))
      out.push_back("  " + l);
    return out;
  }
  // The lines as receipt:quantity, in the order written.
  std::vector<std::string> draws() {
    std::vector<std::string> out;
    dbf::Table t(dir + "FACR.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (!t.deleted())
        out.push_back(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("CODMAT"))))) + "/" +
                      std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRTRAN"))))) + ":" +
                      std::to_string(int(std::lround(t.getNumber(size_t(t.fieldIndex("CANT")))))));
    return out;
  }
  void dropAllBut(const std::set<std::string>& keep) {
    ev("Z_USEALIAS({'fac', 'facr'}, NIL, 'E')");
    for (const char* alias : {"fac", "facr"}) {
      dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
      for (t.goTop(); !t.eof(); t.skip(1))
        if (!keep.count(std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRFAC"))))))) t.deleteRecord();
    }
    ev("fac->(__DBPACK()), facr->(__DBPACK())");
    xdb::workAreas(rt).closeAll();
  }
  // A package of rows of (document, article, quantity, delivery, sale) for client 0000001.
  void package(const std::vector<std::tuple<std::string, std::string, double, double, double>>& lines) {
    Value rows = Value::newArray();
    for (auto& [number, code, q, liv, vin] : lines)
      rows.arrayPtr()->items.push_back(frame::arrayOf(
          {Value::string("MVF"), Value::string("FAC"), Value::string(number), Value::string(""), Value::string("A"),
           Value::date(xb::dateFromDtos("20260210")), Value(), Value::string("F"), Value::string("0000001"),
           Value::string(""), Value::number(0, 12, 6), Value::number(0, 12, 2), Value::number(0, 12, 2),
           Value::string(""), Value::string(code), Value::string(""), Value::number(q, 12, 3),
           Value::number(liv, 12, 2), Value::number(vin, 12, 2), Value::number(0, 12, 2), Value::number(0, 12, 2)}));
    rt.setVar("PKG", rows);
  }
  void article(const std::string& code, const std::string& name) {
    addRows("nomm", {{{"COD", code}, {"DENUM", name}, {"UM", "KG"}, {"TVA", "19"}}});
    xdb::workAreas(rt).closeAll();
  }
};

class FacPackages : public testsupport::PackagePair<Installation> {
 protected:
  void SetUp() override {
    PackagePair::SetUp();
    for (Installation* i : {from.get(), to.get()}) i->stock("260001", {{"A1", 10, 0}, {"A2", 5, 0}});
  }
  // Exports from the sender and hands the rows to the receiver.
  void travel() { travelBy("FAC_EXPORT('EFAC_1')"); }
};

TEST_F(FacPackages, WhatIsExportedIsImportedEqual) {
  from->invoice("000101", "0000001", {{"A1", "260001", 3, 100}, {"A2", "260001", 2, 50}});
  from->invoice("000102", "0000002", {{"A1", "260001", 4, 90}});
  travel();
  EXPECT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 3u);
  EXPECT_TRUE(to->imports("FAC_IMPORT('IFAC_1')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->contents(), from->contents());
  EXPECT_TRUE(to->shown().empty()) << testing::PrintToString(to->shown());
}

// A document the package does not number takes the number of the
// installation's numbering, run in the package's command; none there stops
// the import.
TEST_F(FacPackages, ADocumentWithoutNumberIsNumberedAsTheFormDoes) {
  to->package({{"", "A1", 1, 100, 119}});
  ASSERT_TRUE(to->imports("FAC_IMPORT('IFAC_1')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->draws(), (std::vector<std::string>{"A1/260001:1"}));
  EXPECT_EQ(to->rows("FAC.DBF", {"NRFAC", "DSCAD"}), (std::vector<std::string>{"000500|20260225"}));
  to->package({{"", "A1", 1, 100, 119}});
  EXPECT_FALSE(to->imports("FAC_IMPORT('IFAC_2')"));
  EXPECT_EQ(to->shown(), (std::vector<std::string>{"Numar doc.iesire vid (ultimul numar nu s-a putut incrementa) !"}));
}

// A refused package is a failure, says why, and leaves the data as it was
// ("P"), or keeps the documents before the refused one ("D").
TEST_F(FacPackages, ARefusedPackageFailsAndLeavesTheDataWhole) {
  from->invoice("000111", "0000001", {{"A1", "260001", 1, 100}});
  from->invoice("000112", "0000001", {{"A1", "260001", 2, 100}});
  from->invoice("000113", "0000001", {{"A1", "260001", 3, 100}, {"A2", "260001", 1, 50}});
  to->invoice("000199", "0000002", {{"A2", "260001", 1, 50}});
  struct Case {
    const char* name;
    const char* journaling;
    const char* change;  // applied to the rows before the import
    const char* message;
    size_t kept;  // documents of the package left
  } cases[] = {
      {"header changed within a document", "P", "PKG[4][9] := '0000002'",
       "Antet diferit in cadrul documentului 000113/2026.02.05 !", 0},
      {"header changed, by document", "D", "PKG[4][10] := 'EUR'", "Antet diferit in cadrul documentului", 2},
      {"article missing", "P", "PKG[4][15] := 'ZZ'", "Articolul ZZ nu exista in nomenclator !", 0},
      {"article missing, by document", "D", "PKG[3][15] := 'ZZ'", "Articolul ZZ nu exista in nomenclator !", 2},
      {"journal missing", "P", "PKG[3][1] := 'MX9', PKG[4][1] := 'MX9'", "Tip jurnal inexistent: MX9 !", 0},
      {"type missing", "P", "PKG[1][2] := 'XYZ'", "Tip document INEXISTENT: MVF  XYZ  A", 0},
      {"client missing", "P", "PKG[2][9] := '0000777'", "Client INEXISTENT: F-0000777", 0},
      {"number taken", "P", "PKG[3][3] := '000199', PKG[4][3] := '000199'", "Document EXISTENT: FAC 000199", 0},
      {"special number taken", "D", "PKG[3][4] := 'AB 000199', PKG[4][4] := 'AB 000199'",
       "Numar regim special existent: AB 000199", 2},
  };
  travel();
  const Value rows = to->rt.getVar("PKG");
  const auto before = to->contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    to->clearShown();
    to->rt.setVar("PKG", testsupport::copyOfRows(rows));
    to->rt.setVar("JURN", Value::string(c.journaling));
    to->eval(c.change);
    EXPECT_FALSE(to->imports("FAC_IMPORT('IFAC_1')"));
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    bool said = false;
    for (const std::string& e : to->shown()) said = said || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(to->shown());
    const auto documents = to->rows("FAC.DBF", {"NRFAC"});
    EXPECT_EQ(documents.size(), c.kept + 1);
    if (c.kept == 0) {
      EXPECT_EQ(to->contents(), before);
    } else {
      EXPECT_EQ(documents, (std::vector<std::string>{"000199", "000111", "000112"}));
      to->dropAllBut({"000199"});
    }
  }
}

// A package whose command is missing, or whose tables cannot be opened, is a
// failure said on the screen, not a quiet end.
// Values a package cannot hold: a quantity that is no finite number, absent or not a number,
// a price or a rate too wide for its field. Each is refused with its reason, the package's
// transaction rolled back and no journal left behind.
TEST_F(FacPackages, ValuesThatDoNotFitAreRefusedWhole) {
  from->invoice("000111", "0000001", {{"A1", "260001", 1, 100}});
  from->invoice("000112", "0000001", {{"A1", "260001", 2, 100}});
  travel();
  // The program's error handler, which ends the program on any error it does not know.
  frame::installErrorHandler(to->rt);
  const Value rows = to->rt.getVar("PKG");
  const auto before = to->contents();
  struct Case {
    const char* name;
    const char* change;
    double quantity;  // put into the second row when not 0
    const char* message;
  } cases[] = {
      {"infinite quantity", "", INFINITY, "Valoare numerica eronata in pachet: CANT = "},
      {"negative infinite quantity", "", -INFINITY, "Valoare numerica eronata in pachet: CANT = "},
      {"quantity not a number", "", NAN, "Valoare numerica eronata in pachet: CANT = "},
      {"quantity absent", "PKG[2][17] := NIL", 0, "Cantitate absenta (campul CANT) in pachet !"},
      {"quantity a dash", "PKG[2][17] := '-'", 0, "Valoare numerica eronata in pachet: CANT = - !"},
      {"quantity blank", "PKG[2][17] := ''", 0, "Valoare numerica eronata in pachet: CANT =  !"},
      {"price too wide", "PKG[2][18] := 123456789012", 0, "Valoare prea mare pentru campul PULIV: 123456789012"},
      // A number written as text is read only when it is a plain decimal number.
      {"price nan", "PKG[2][18] := 'nan'", 0, "Valoare numerica eronata in pachet: PULIV = nan !"},
      {"price with exponent", "PKG[2][19] := '1e308'", 0, "Valoare numerica eronata in pachet: PUVIN = 1e308 !"},
      {"rate in hex", "PKG[1][11] := '0x10'", 0, "Valoare numerica eronata in pachet: DOC_CURSSCH = 0x10 !"},
      {"amount infinite", "PKG[1][12] := 'inf'", 0, "Valoare numerica eronata in pachet: DOC_VAL = inf !"},
      {"quantity with exponent", "PKG[2][17] := '1e308'", 0, "Valoare numerica eronata in pachet: CANT = 1e308 !"},
      {"rate too wide", "PKG[1][10] := 'EUR', PKG[1][11] := 512.3456", 0, "Valoare prea mare pentru campul CURS: 512.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    to->clearShown();
    to->rt.setVar("PKG", testsupport::copyOfRows(rows));
    if (*c.change) to->eval(c.change);
    if (c.quantity != 0) to->rt.getVar("PKG").arrayPtr()->items[1].arrayPtr()->items[16] = Value::number(c.quantity);
    EXPECT_FALSE(to->imports("FAC_IMPORT('IFAC_1')"));
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    bool said = false;
    for (const std::string& e : to->shown()) said = said || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(to->shown());
    EXPECT_EQ(to->contents(), before);
    EXPECT_FALSE(frame::existTransaction(to->rt, "JURDOLMA").asBool());
  }
}

// Each number the program reads of a document or of its lines, given as a text that is no
// number, refuses the package before anything of it is written.
TEST_F(FacPackages, EveryNumberOfThePackageIsCheckedBeforeItIsWritten) {
  from->invoice("000111", "0000001", {{"A1", "260001", 1, 100}, {"A2", "260001", 2, 50}});
  from->invoice("000112", "0000001", {{"A1", "260001", 2, 100}});
  travel();
  testsupport::refusesEveryTextThatIsNoNumber(
      *to, kColumns, {"DOC_CURSSCH", "DOC_VAL", "DOC_VALTVA", "DOC_VALV", "CANT", "PULIV", "PUVIN", "PUVINV"},
      {"FAC", "LOTM"}, "FAC_IMPORT('IFAC_1')");
}

// The import's routine returns true all the same; the failure gives a batch run its level.
TEST_F(FacPackages, AMissingCommandFailsBothWays) {
  for (const char* call : {"FAC_EXPORT('EFAC_9')", "FAC_IMPORT('IFAC_9')"}) {
    SCOPED_TRACE(call);
    from->clearShown();
    shell::clearPackageFailure(from->rt);
    EXPECT_EQ(from->eval(call).asBool(), std::string(call).find("IMPORT") != std::string::npos);
    EXPECT_TRUE(shell::lastPackageFailed(from->rt));
    EXPECT_EQ(from->shown(), (std::vector<std::string>{std::string(call).substr(12, 6) +
                                                      " - comanda generala inexistenta sau inchisa !"}));
  }
}

// The caller's documents table after an import: on the last document
// written, or where it stood when a refusal rolled the package back.
TEST_F(FacPackages, TheCallersTableStandsOnTheLastDocumentWritten) {
  to->invoice("000199", "0000002", {{"A2", "260001", 1, 50}});
  to->invoice("000198", "0000002", {{"A2", "260001", 1, 50}});
  struct Case {
    const char* what;
    const char* change;
    bool imported;
    int recno;
  } cases[] = {
      {"imported", "", true, 4},
      {"refused", "PKG[2][15] := 'ZZ'", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    to->package({{"000301", "A1", 1, 100, 119}, {"000302", "A1", 2, 100, 119}});
    if (*c.change) to->eval(c.change);
    to->eval("Z_USEALIAS('fac', NIL, 'S'), DBGOTO(1)");
    EXPECT_EQ(to->imports("FAC_IMPORT('IFAC_1')"), c.imported) << testing::PrintToString(to->shown());
    EXPECT_EQ(to->eval("fac->(RECNO())").asNumber(), c.recno);
    EXPECT_FALSE(to->eval("fac->(DELETED())").asBool());
    xdb::workAreas(to->rt).closeAll();
    to->dropAllBut({"000199", "000198"});
  }
}

// An import run from the add menu of the documents' window (a package
// command "DFAC_...") leaves the window on the last document it wrote: the
// row's partner is the last document's, not that of the row shown before.
TEST(FacPackageWindow, TheWindowStandsOnTheLastDocumentImported) {
  Installation to;
  to.snapOnF12();
  to.stock("260001", {{"A1", 10, 0}});
  to.document({{"NRFAC", "000100"}, {"DATAFAC", "20260204"}});
  to.document({{"NRFAC", "000101"}, {"DATAFAC", "20260206"}});
  to.addCommands({{"DFAC_1", kImport}});
  {
    dbf::Table t(to.dir + "GCMD.DBF", dbf::OpenOptions{false, false});
    for (t.goTop(); !t.eof(); t.skip(1))
      if (std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("COD"))))) == "DFAC_1")
        t.putString(size_t(t.fieldIndex("NUME")), "Pachet facturi");
  }
  to.package({{"000301", "A1", 1, 100, 119}, {"000302", "A1", 2, 100, 119}});
  to.eval("PKG[1][6] := PKG[2][6] := STOD('20260203'), PKG[2][9] := '0000002'");
  to.run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}{Down}{Enter}{Wait 1}{Esc}{F2}{Wait 1}{F12}{Esc}{Esc}");
  ASSERT_EQ(to.snaps.size(), 1u);
  EXPECT_NE(to.snap(0).find("Fact. neincasate: F-0000002"), std::string::npos) << to.snap(0);
  EXPECT_EQ(to.rows("FAC.DBF", {"NRFAC", "CODBENEF"}),
            (std::vector<std::string>{"000100|0000001", "000101|0000001", "000301|0000001", "000302|0000002"}));
}

// The draw over lots of (inputs, outputs): the lines of each package line,
// as lot:quantity, earlier lines' draws remembered.
TEST(LotDrawing, EachLineDrawsWhatIsLeftOfTheLots) {
  struct Case {
    const char* what;
    std::vector<invoices::LotStock> lots;
    std::vector<double> lines;
    std::vector<std::string> expected;  // "line:lot:quantity"
  } cases[] = {
      {"the last lot with stock takes the rest beyond it", {{4, 0}, {3, 0}}, {10}, {"0:0:4", "0:1:6"}},
      {"every lot with stock gives before the last is over-drawn", {{4, 0}, {5, 0}, {3, 0}}, {10},
       {"0:0:4", "0:1:5", "0:2:1"}},
      {"two lines of 2 share a lot while it lasts",
       {{4, 0}, {3, 0}},
       {2, 2, 2},
       {"0:0:2", "1:0:2", "2:1:2"}},
      {"a line over two lots, then another, draws neither twice",
       {{4, 0}, {3, 0}, {5, 0}},
       {9, 4},
       {"0:0:4", "0:1:3", "0:2:2", "1:2:4"}},
      {"a return goes to the over-drawn lot first", {{5, 2}, {3, 5}, {4, 0}}, {-1}, {"0:1:-1"}},
      {"a return beyond the over-draws goes on to a lot with stock", {{5, 7}, {3, 4}, {4, 0}}, {-4},
       {"0:0:-2", "0:1:-1", "0:2:-1"}},
      {"without stock, a lot with no input is over-drawn", {{2, 2}, {0, 0}, {3, 3}}, {2}, {"0:1:2"}},
      {"without stock or empty lots, the over-drawn one", {{2, 2}, {3, 4}, {1, 1}}, {1}, {"0:1:1"}},
      {"all exhausted: the last one", {{2, 2}, {3, 3}}, {1}, {"0:1:1"}},
      {"stock, then a lot with no input takes the rest", {{2, 0}, {0, 0}}, {5}, {"0:0:2", "0:1:3"}},
      {"a quantity 0 draws nothing", {{2, 0}}, {0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<invoices::LotStock> lots = c.lots;
    std::vector<std::string> got;
    for (size_t line = 0; line < c.lines.size(); ++line)
      for (const invoices::LotDraw& d : invoices::drawFromLots(c.lines[line], lots)) {
        got.push_back(std::to_string(line) + ":" + std::to_string(d.lot) + ":" + std::to_string(int(std::lround(d.quantity))));
        lots[d.lot].out += d.quantity;
      }
    EXPECT_EQ(got, c.expected);
  }
}

// Through the import: the lines of one package see what the earlier ones
// drew from every lot of the article, another article's line between them.
TEST_F(FacPackages, TheImportRemembersWhatEveryLotGave) {
  to->stock("260002", {{"A1", 3, 0}});
  to->stock("260003", {{"A1", 5, 0}});
  to->article("A3", "Nisip");
  to->stock("260004", {{"A3", 4, 0}}, "   ");
  to->package({{"000301", "A1", 12, 100, 119},
              {"000301", "A2", 1, 100, 119},
              {"000301", "A1", 4, 100, 119},
              {"000302", "A1", -2, 100, 119}});
  ASSERT_TRUE(to->imports("FAC_IMPORT('IFAC_1')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->draws(), (std::vector<std::string>{"A1/260001:10", "A1/260002:2", "A2/260001:1", "A1/260002:1",
                                                  "A1/260003:3", "A1/260003:-2"}));
  // An article whose only lots wait for validation has nothing to draw from.
  to->package({{"000303", "A3", 1, 100, 119}});
  EXPECT_FALSE(to->imports("FAC_IMPORT('IFAC_1')"));
  EXPECT_EQ(to->shown(), (std::vector<std::string>{"A3-Nisip s-a vindut, si nu exista in loturi"}));
}

// The condition the type's initialisation puts on the lots holds while its
// own document is imported: the next document's start and the package's
// end, reached or after a refusal, see the lots as they were.
TEST_F(FacPackages, TheTypesLotConditionEndsWithItsDocument) {
  {
    dbf::Table t(to->dir + "TDOC.DBF", dbf::OpenOptions{false, false});
    const size_t descr = size_t(t.fieldIndex("DESCR"));
    for (t.goTop(); !t.eof(); t.skip(1))
      if (std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("COD"))))) == "FAC") {
        std::string memo = t.getMemo(descr);
        frame::putSubMemo(to->rt, memo, "INITIALIZARE", "# XF_FILTLOT := \"TRIM(GEST) == 'G1'\"\r\n");
        t.putMemo(descr, memo);
      }
  }
  std::string script = kImport;
  for (const char* section : {"#DOC_INCEPUT\r\n", "#DOC_RIND\r\n"})
    script.replace(script.find(section), std::string(section).size(),
                   std::string(section) + "AADD(SEEN, lotm->(DBFILTER()))\r\n");
  to->addCommands({{"IFAC_3", script + "#PAC_SFIRSIT1\r\nAADD(SEEN, lotm->(DBFILTER()))\r\n#SFIRSIT_\r\n"}});
  struct Case {
    const char* what;
    const char* change;
    bool imported;
  } cases[] = {
      {"imported", "", true},
      {"refused in the second document", "PKG[2][15] := 'ZZ'", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    to->package({{"000301", "A1", 1, 100, 119}, {"000302", "A1", 2, 100, 119}});
    if (*c.change) to->eval(c.change);
    to->rt.declarePublic("SEEN", Value::newArray());
    EXPECT_EQ(to->imports("FAC_IMPORT('IFAC_3')"), c.imported) << testing::PrintToString(to->shown());
    EXPECT_EQ(to->draws().size(), c.imported ? 2u : 0u);
    std::vector<std::string> seen;
    for (const Value& v : to->rt.getVar("SEEN").arrayPtr()->items) seen.push_back(v.asString());
    const std::string on = "TRIM(GEST) == 'G1'";
    EXPECT_EQ(seen, (std::vector<std::string>{"", on, "", on, ""}));
    to->dropAllBut({});
  }
}

// The prices of an imported line from what the package gives.
TEST(ImportedPrices, TheMissingPricesFollowFromTheGivenOnes) {
  struct Case {
    const char* what;
    invoices::GivenPrices given;
    double liv, vin, dol;
  } cases[] = {
      {"none given: the lot's accounting price", {0, 0, 0, "", 0, 80}, 80, 80, 0},
      {"delivery only: with its VAT", {100, 0, 0, "", 0, 80}, 100, 119, 0},
      {"sale only: without its VAT", {0, 119, 0, "", 0, 80}, 100, 119, 0},
      {"both as given", {100, 120, 0, "", 0, 80}, 100, 120, 0},
      {"a currency price gives the sale price", {100, 0, 20, "EUR", 5, 80}, 100, 100, 20},
      {"a sale price gives the currency price", {0, 119, 0, "EUR", 5, 80}, 100, 119, 23.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    invoices::LinePrices p;
    p.icm = 19;
    p.cant = 2;
    invoices::importedPrices(p, invoices::lineFlags("T"), c.given);
    EXPECT_DOUBLE_EQ(p.puliv, c.liv);
    EXPECT_DOUBLE_EQ(p.puvin, c.vin);
    EXPECT_DOUBLE_EQ(p.pudol, c.dol);
    EXPECT_DOUBLE_EQ(p.vliv, c.liv * 2);
  }
}

// An import killed at any write step under "P" leaves, after the next
// start's recovery, the documents and lines as they were.
TEST_F(FacPackages, AnImportKilledAnywhereLeavesTheTablesAsBefore) {
  from->invoice("000121", "0000001", {{"A1", "260001", 1, 100}, {"A2", "260001", 1, 50}});
  from->invoice("000122", "0000001", {{"A1", "260001", 2, 100}});
  from->invoice("000123", "0000002", {{"A2", "260001", 1, 50}});
  travel();
  const auto before = to->contents();
  int status = 0;
  const long steps = testsupport::runKilledAt(to->rt, 0, &status, [&] { return invoices::facImport(to->rt, "IFAC_1"); });
  ASSERT_EQ(status, 0);
  ASSERT_GT(steps, 4);
  const auto whole = to->contents();
  ASSERT_EQ(whole.size(), before.size() + 7);
  to->dropAllBut({});
  ASSERT_EQ(to->contents(), before);
  for (long at = 1; at <= steps; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    testsupport::runKilledAt(to->rt, at, &status, [&] { return invoices::facImport(to->rt, "IFAC_1"); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(testsupport::recoverJournal(to->rt));
    // Killed once the package's transaction ended, the package is whole.
    const auto after = to->contents();
    if (after == whole) {
      to->dropAllBut({});
      continue;
    }
    EXPECT_EQ(after, before);
  }
}

}  // namespace

}  // namespace invoicestest
