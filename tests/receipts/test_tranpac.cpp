// Receipts as packages between two installations: the export of a general
// command over the receipts, read back by an import into another data
// directory; the import's refusals, which leave the data as it was; and the
// journal argument of both.
#include <filesystem>

#include "lots_fixture.h"
#include "receipts/tranpac.h"
#include "shell/pacexp.h"
#include "support/crash_child.h"
#include "support/packages.h"

namespace receiptstest {

namespace {

// The columns of a package row, in the order the scripts below use.
const std::vector<std::string> kColumns = {"JRN_COD", "JRN_NR", "JRNDATA",   "DOC_TIP",  "DOC_MODEL", "DOC_NR",
                                           "DOC_DATA", "DOC_DSCAD", "PART_TIP", "PART_COD", "DOC_VAL",  "DOC_VALTVA",
                                           "GEST",     "CODMAT",  "CANT",      "PUACH",    "PULIV",     "PUVIN"};

// Every lot of the receipts table becomes a row of PKG.
const char* kExport =
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_SFR', tran->(EOF()))\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); "
    "PAC_WRITEFLD('DOC_EXPORT', lotm->(DBSEEK(tran->NRTRAN)))\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nAADD(PKG, {tran->NRJUR, tran->NRTRAN, tran->DATAINT, tran->TIPDCM, tran->MODEL, tran->NRDOC, "
    "tran->DATADOC, tran->FDSCAD, tran->TIPFURN, tran->FURNIZOR, tran->VAL, tran->TVA, lotm->GEST, lotm->CODMAT, "
    "lotm->STOCI, lotm->PACH, lotm->PLIV, lotm->PVIN})\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nlotm->(DBSKIP())\r\n"
    "PAC_WRITEFLD('DOC_SFR', lotm->(EOF()) .OR. lotm->NRTRAN != tran->NRTRAN .OR. !PAC_READFLD('DOC_EXPORT'))\r\n"
    "IIF(PAC_READFLD('DOC_SFR'), tran->(DBSKIP()), NIL); PAC_WRITEFLD('PAC_SFR', tran->(EOF()))\r\n#SFIRSIT_\r\n";

// The rows of PKG read back, a document being the rows of one number.
const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', JURN); PAC_WRITEFLD('PAC_SFR', LEN(PKG) < 1)\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PUT_ROW(I)\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nPUT_ROW(I)\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > LEN(PKG))\r\n"
    "PAC_WRITEFLD('DOC_SFR', IIF(I > LEN(PKG), .T., PKG[I][2] != PKG[I - 1][2]))\r\n#SFIRSIT_\r\n";

// One installation: the receipts fixture with two journals of receipts, a
// supplier and the package commands.
class Installation : public testsupport::PackageInstallation<Lots> {
 public:
  Installation() {
    addRows("tjur", {{{"NRJUR", "MR1"}, {"DENUM", "Receptii marfuri"}, {"APLIC", "M"}},
                     {{"NRJUR", "MB1"}, {"DENUM", "Receptii bonuri"}, {"APLIC", "M"}}});
    std::string descr;
    frame::putSubMemo(rt, descr, "MACHETA", "C");
    addRows("tdoc", {{{"NRJUR", "MR1"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Receptie"}, {"DESCR", descr}},
                     {{"NRJUR", "MB1"}, {"COD", "NIR"}, {"MODEL", "A"}, {"DENUM", "Receptie"}, {"DESCR", descr}}});
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
    command("ETRAN1", kExport);
    command("ITRAN1", kImport);
    command("ITRAN2", std::string(kImport) +
                          "#DOC_SFIRSIT\r\nTRAN_VALID('V  '); AADD(LOCKS, TRAN_LOCKED())\r\n#SFIRSIT_\r\n");
    rt.declarePublic("LOCKS", Value::newArray());
    rt.registerFunction("TRAN_LOCKED", [](xb::Runtime& rt, xb::Args&) {
      return Value::logical(xdb::workAreas(rt).area(frame::slotOf(rt, "tran"))->table->tableLocked());
    });
    testsupport::declarePackageRows(rt, kColumns);
    xdb::workAreas(rt).closeAll();
  }

  // A receipt of the journal with lots of (article, quantity, purchase price).
  void receiptOf(const std::string& journal, const std::string& number, const std::string& due,
                 const std::vector<std::tuple<std::string, double, double>>& lines) {
    addRows("tran", {{{"NRJUR", journal}, {"NRTRAN", number}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                      {"DATAINT", "20260210"}, {"DATADOC", "20260209"}, {"FDSCAD", due}, {"TIPFURN", "F"},
                      {"FURNIZOR", "0000001"}, {"NRDOC", "F" + number}, {"VAL", "1190"}, {"TVA", "190"}}});
    std::vector<testsupport::Row> rows;
    for (auto& [code, q, p] : lines)
      rows.push_back({{"NRTRAN", number}, {"CODMAT", code}, {"GEST", "G1"}, {"TIP", "C"},
                      {"STOCI", std::to_string(q)}, {"PACH", std::to_string(p)}, {"PLIV", std::to_string(p)},
                      {"PVIN", std::to_string(p * 1.19)}, {"CONT", "371"}});
    addRows("lotm", rows);
    xdb::workAreas(rt).closeAll();
  }
  // What travels of the receipts and of their lots, a line each.
  std::vector<std::string> contents() {
    std::vector<std::string> out;
    dbf::Table t(dir + "TRAN.DBF", dbf::OpenOptions{true, true});
    for (t.goTop(); !t.eof(); t.skip(1)) {
      if (t.deleted()) continue;
      std::string line;
      for (const char* f : {"NRJUR", "NRTRAN", "DATAINT", "TIPDCM", "MODEL", "NRDOC", "DATADOC", "FDSCAD", "TIPFURN",
                            "FURNIZOR", "VAL", "TVA"})
        line += std::string(xb::alltrim(t.getString(size_t(t.fieldIndex(f))))) + "|";
      out.push_back(line);
    }
    dbf::Table l(dir + "LOTM.DBF", dbf::OpenOptions{true, true});
    for (l.goTop(); !l.eof(); l.skip(1)) {
      if (l.deleted()) continue;
      std::string line = "  ";
      for (const char* f : {"NRTRAN", "CODMAT", "GEST", "TIP", "STOCI", "PACH", "PLIV", "PVIN", "CONT"})
        line += std::string(xb::alltrim(l.getString(size_t(l.fieldIndex(f))))) + "|";
      out.push_back(line);
    }
    return out;
  }
  void dropAllBut(const std::string& number) {
    ev("Z_USEALIAS({'tran', 'lotm'}, NIL, 'E')");
    for (const char* alias : {"tran", "lotm"}) {
      dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, alias))->table;
      for (t.goTop(); !t.eof(); t.skip(1))
        if (std::string(xb::rtrim(t.getString(size_t(t.fieldIndex("NRTRAN"))))) != number) t.deleteRecord();
    }
    ev("tran->(__DBPACK()), lotm->(__DBPACK())");
    xdb::workAreas(rt).closeAll();
  }
  std::string tranState(const std::string& number) { return tranField(number, "STARE"); }
};

class TranPackages : public testsupport::PackagePair<Installation> {
 protected:
  // Exports from the sender (with a journal argument or NIL) and hands the rows to the receiver.
  void travel(const std::string& journalArg = "NIL") { travelBy("TRAN_EXPORT('ETRAN1', " + journalArg + ")"); }
};

TEST_F(TranPackages, WhatIsExportedIsImportedEqual) {
  from->receiptOf("MR1", "260001", "20260310", {{"A1", 10, 100}, {"A2", 3, 20}});
  from->receiptOf("MR1", "260002", "20260301", {{"A1", 4, 90}});
  travel();
  EXPECT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 3u);
  EXPECT_TRUE(to->imports("TRAN_IMPORT('ITRAN1')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->contents(), from->contents());
  EXPECT_TRUE(to->shown().empty()) << testing::PrintToString(to->shown());
}

// A due date before the receipt's, or none, becomes the receipt date plus the
// supplier term (none here: the receipt date).
TEST_F(TranPackages, ADueDateBeforeTheReceiptTakesTheSupplierTerm) {
  from->receiptOf("MR1", "260003", "20260201", {{"A1", 1, 10}});
  from->receiptOf("MR1", "260004", "", {{"A1", 1, 10}});
  travel();
  ASSERT_TRUE(to->imports("TRAN_IMPORT('ITRAN1')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->eval("Z_USEALIAS('tran'), DBSEEK('260003'), DTOS(FDSCAD)").asString(), "20260210");
  EXPECT_EQ(to->eval("Z_USEALIAS('tran'), DBSEEK('260004'), DTOS(FDSCAD)").asString(), "20260210");
}

// A refused package is a failure, says why, and leaves the data as it was
// ("P"), or keeps the documents before the refused one ("D").
TEST_F(TranPackages, ARefusedPackageFailsAndLeavesTheDataWhole) {
  from->receiptOf("MR1", "260011", "20260310", {{"A1", 1, 10}});
  from->receiptOf("MR1", "260012", "20260310", {{"A1", 2, 10}});
  from->receiptOf("MR1", "260013", "20260310", {{"A1", 3, 10}, {"A2", 4, 10}});
  to->receiptOf("MR1", "260099", "20260310", {{"A2", 9, 5}});
  struct Case {
    const char* name;
    const char* journaling;
    const char* change;  // applied to the rows before the import
    const char* message;
    size_t kept;  // receipts of the package left
  } cases[] = {
      {"header changed within a document", "P", "PKG[4][11] := 1", "Antet diferit in cadrul documentului MR1 260013/2026.02.10 F260013/2026.02.09  !", 0},
      {"header changed, by document", "D", "PKG[4][11] := 1", "Antet diferit in cadrul documentului", 2},
      {"article missing", "P", "PKG[4][14] := 'ZZ'", "Articolul ZZ nu exista in nomenclator !", 0},
      {"journal missing", "D", "PKG[3][1] := 'MX9', PKG[4][1] := 'MX9'", "Tip jurnal inexistent: MX9 !", 2},
      {"journal not a leaf", "P", "PKG[1][1] := 'MR'", "MR nu este de ultimul nivel !", 0},
      {"type missing", "P", "PKG[1][4] := 'XYZ'", "Tip document INEXISTENT: MR1  XYZ  A", 0},
      {"supplier missing", "P", "PKG[2][10] := '0000777'", "Furnizor INEXISTENT: F-0000777", 0},
      {"number taken", "P", "PKG[2][2] := '260099'", "Receptie existenta: 260099 !", 0},
      {"no stock account", "P", "PKG[1][13] := 'G9'", "Cont de stoc INEXISTENT", 0},
      {"quantity too wide", "P", "PKG[4][15] := 123456789012", "Valoare prea mare pentru campul STOCI: 123456789012", 0},
      {"price too wide", "D", "PKG[3][16] := 1234567890123", "Valoare prea mare pentru campul PACH: 1234567890123", 2},
      // A lot's number that is no number is refused, never stored as 0.
      {"quantity nan", "P", "PKG[4][15] := 'nan'", "Valoare numerica eronata in pachet: CANT = nan !", 0},
      {"price a dash", "P", "PKG[4][16] := '-'", "Valoare numerica eronata in pachet: PUACH = - !", 0},
  };
  travel();
  const Value rows = to->rt.getVar("PKG");
  const auto before = to->contents();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    to->clearShown();
    to->rt.setVar("PKG", testsupport::copyOfRows(rows));  // a fresh copy of the rows for each case
    to->rt.setVar("JURN", Value::string(c.journaling));
    to->eval(c.change);
    EXPECT_FALSE(to->imports("TRAN_IMPORT('ITRAN1')"));
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    bool said = false;
    for (const std::string& e : to->shown()) said = said || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(to->shown());
    auto after = to->contents();
    size_t receipts = 0;
    for (const std::string& l : after) receipts += l.rfind("MR1|2600", 0) == 0 && l.find("260099") == std::string::npos;
    EXPECT_EQ(receipts, c.kept);
    if (c.kept == 0) {
      EXPECT_EQ(after, before);
    } else {
      to->dropAllBut("260099");  // what a "D" case kept goes before the next case
    }
  }
}

// Each number the program reads of a receipt or of its lots, given as a text that is no number,
// refuses the package before anything of it is written.
TEST_F(TranPackages, EveryNumberOfThePackageIsCheckedBeforeItIsWritten) {
  from->receiptOf("MR1", "260011", "20260310", {{"A1", 1, 10}, {"A2", 2, 10}});
  from->receiptOf("MR1", "260012", "20260310", {{"A1", 2, 10}});
  travel();
  testsupport::refusesEveryTextThatIsNoNumber(*to, kColumns, {"DOC_VAL", "DOC_VALTVA", "CANT", "PUACH", "PULIV", "PUVIN"},
                                              {"TRAN", "LOTM"}, "TRAN_IMPORT('ITRAN1')");
}

// A package whose command is missing fails on both sides, so that a batch
// run ends with an error level; the import's routine returns true all the same.
TEST_F(TranPackages, AMissingCommandFailsBothWays) {
  from->receiptOf("MR1", "260041", "20260310", {{"A1", 1, 10}});
  const auto before = from->contents();
  for (const char* call : {"TRAN_EXPORT('ETRAN9')", "TRAN_IMPORT('ITRAN9')", "TRAN_JIMPORT('ITRAN9', 'MR')"}) {
    SCOPED_TRACE(call);
    from->clearShown();
    shell::clearPackageFailure(from->rt);
    EXPECT_EQ(from->eval(call).asBool(), std::string(call).find("IMPORT") != std::string::npos);
    EXPECT_TRUE(shell::lastPackageFailed(from->rt));
    EXPECT_FALSE(from->shown().empty());
    EXPECT_EQ(from->contents(), before);
  }
}

// With a journal, the export takes the receipts whose journal begins with it,
// and the import passes the documents of other journals over.
TEST_F(TranPackages, TheJournalArgumentPassesOtherJournalsOver) {
  from->receiptOf("MR1", "260021", "20260310", {{"A1", 1, 10}});
  from->receiptOf("MB1", "260022", "20260310", {{"A2", 2, 10}});
  from->receiptOf("MR1", "260023", "20260310", {{"A1", 3, 10}, {"A2", 1, 10}});
  auto numbers = [](Installation& i) {
    std::vector<std::string> out;
    for (const std::string& l : i.contents())
      if (l.rfind("  ", 0) != 0) out.push_back(l.substr(0, 10));
    return out;
  };
  travel("'MB'");
  EXPECT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 1u);
  travel();
  ASSERT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 4u);
  EXPECT_TRUE(to->imports("TRAN_JIMPORT('ITRAN1', 'MR')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(numbers(*to), (std::vector<std::string>{"MR1|260021", "MR1|260023"}));
  EXPECT_EQ(to->contents().size(), 5u);  // two receipts, three lots
}

// A validation run from a section of a package without journal transaction
// is still inside the import: the import's locks stay held to its end.
TEST_F(TranPackages, AValidationFromASectionKeepsTheImportsLocks) {
  from->receiptOf("MR1", "260031", "20260310", {{"A1", 1, 10}});
  from->receiptOf("MR1", "260032", "20260310", {{"A2", 2, 10}});
  travel();
  to->rt.setVar("JURN", Value::string(""));
  EXPECT_TRUE(to->imports("TRAN_IMPORT('ITRAN2')")) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->eval("LEN(LOCKS)").asNumber(), 2);
  EXPECT_TRUE(to->eval("LOCKS[1] .AND. LOCKS[2]").asBool());
  for (const char* nr : {"260031", "260032"}) EXPECT_EQ(to->tranState(nr), "V  ") << nr;
}

// An import of one transaction killed at every write step: after the next
// start's recovery the package is whole or absent, and no record of the
// receipts or the lots is left live and blank.
TEST_F(TranPackages, AKilledImportIsWholeOrAbsent) {
  from->receiptOf("MR1", "260051", "20260310", {{"A1", 2, 10}, {"A2", 3, 10}});
  from->receiptOf("MR1", "260052", "20260310", {{"A1", 4, 10}});
  travel();
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(to->dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("LOTM", 0) == 0 || name.rfind("TRAN", 0) == 0) files[e.path().string()] = texttest::readFile(e.path().string());
  }
  const auto before = to->contents();
  auto runChild = [&](long killAt) {
    xdb::workAreas(to->rt).closeAll();
    for (const auto& [path, bytes] : files) texttest::writeFile(path, bytes);
    int status = 0;
    const long steps =
        testsupport::runKilledAt(to->rt, killAt, &status, [&] { return to->eval("TRAN_IMPORT('ITRAN1')").asBool(); });
    EXPECT_TRUE(testsupport::recoverJournal(to->rt));
    return steps;
  };
  const long total = runChild(0);
  ASSERT_GT(total, 10);
  const auto after = to->contents();
  ASSERT_EQ(after.size(), before.size() + 5);
  int befores = 0, afters = 0;
  for (long step = 1; step <= total; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    runChild(step);
    const auto now = to->contents();  // every live record of both tables
    EXPECT_TRUE(now == before || now == after) << testing::PrintToString(now);
    befores += now == before;
    afters += now == after;
  }
  EXPECT_GT(befores, 0);
}

}  // namespace

}  // namespace receiptstest
