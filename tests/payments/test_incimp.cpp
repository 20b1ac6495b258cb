// Receipts and payments as packages between two installations: the export
// of a general command over a journal's records read back, row by row, by
// an import into another data directory; the rows it refuses and what they
// leave; the journal argument; the paid document filling a row; an import
// killed along the way.
#include "fixture.h"
#include "payments/incimp.h"
#include "shell/pacexp.h"
#include "xbase/fsutil.h"
#include "support/crash_child.h"
#include "support/packages.h"

namespace paymentstest {

namespace {

// The columns of a package row, in the order the scripts below use.
const std::vector<std::string> kColumns = {"JRN_COD", "JRN_NR",      "JRNDATA",     "DOC_TIP",  "DOC_MODEL",
                                           "DOC_NR",  "DOC_DATA",    "TIPFACT",     "NRFAC",    "DOC_OBS1FAC",
                                           "DOC_OBS2FAC", "PART_TIP", "PART_COD",   "DOC_VAL",  "DOC_MONEDA",
                                           "DOC_VALV"};

// Every record but the balances becomes a row of PKG.
const char* kExport =
    "#PAC_INCEPUT\r\ninc->(DBSETORDER(0)); inc->(DBGOTOP()); PAC_WRITEFLD('PAC_SFR', inc->(EOF()))\r\n#SFIRSIT_\r\n"
    "#DOC_INCEPUT\r\nPAC_WRITEFLD('DOC_SFR', .F.); PAC_WRITEFLD('DOC_EXPORT', inc->TIPIP != 'S')\r\n#SFIRSIT_\r\n"
    "#DOC_RIND\r\nAADD(PKG, {inc->NRJUR, inc->NRFILA, inc->DATA, inc->TIPDOC, inc->MODEL, inc->NRDOC, inc->DATADOC, ;\r\n"
    "inc->TIPFACT, inc->NRFAC, inc->OBS1FAC, inc->OBS2FAC, inc->TIPPART, inc->PARTENER, inc->SUMA, inc->MONEDA, ;\r\n"
    "inc->SUMAVAL})\r\n#SFIRSIT_\r\n"
    "#DOC_URM\r\ninc->(DBSKIP()); PAC_WRITEFLD('DOC_SFR', .T.); PAC_WRITEFLD('PAC_SFR', inc->(EOF()))\r\n#SFIRSIT_\r\n";

// The rows of PKG read back.
const char* kImport =
    "#PAC_DECL\r\nI := 1\r\n#SFIRSIT_\r\n"
    "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_JURNALIZARE', JURN); PAC_WRITEFLD('PAC_SFR', LEN(PKG) < 1)\r\n#SFIRSIT_\r\n"
    "#PAC_RIND\r\nPUT_ROW(I)\r\n#SFIRSIT_\r\n"
    "#PAC_URM\r\nI := I + 1; PAC_WRITEFLD('PAC_SFR', I > LEN(PKG))\r\n#SFIRSIT_\r\n";

// One installation: both journals opened by a closed first sheet, an
// invoice in lei and one in euro, a goods receipt, the package commands.
class Installation : public testsupport::PackageInstallation<Payments> {
 public:
  Installation() {
    inc("MIC1", "260001", "20260201", "S", 1000);
    inc("MIB1", "260001", "20260201", "S", 5000, 1000);
    invoice("000011", 1190, 190);
    invoice("000012", 1020, 0, 200, "EUR");
    addRows("tran", {{{"NRJUR", "MR"}, {"NRTRAN", "260050"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"},
                      {"NRDOC", "F50"}, {"DATADOC", "20260204"}, {"CONT", "401"}, {"VAL", "500"}, {"STARE", "V  "}}});
    addRows("firm", {{{"COD", "0000007"}, {"DENUM", "Client SA"}, {"INITIALE", "Client SA"}}});
    addCommands({{"EINC_1", kExport},
                 {"IINC_1", kImport},
                 {"IINC_2", multi()}});
    testsupport::declarePackageRows(rt, kColumns);
    xdb::workAreas(rt).closeAll();
  }
  // The import whose declarations accept split numbers.
  static std::string multi() {
    std::string text = kImport;
    text.replace(text.find("I := 1"), 6, "I := 1\r\nPAC_INCMULT := .T.");
    return text;
  }
  // The records of the open sheets as the journal screen would have them.
  void records() {
    inc("MIC1", "260002", "20260205", "I", 100, 0,
        {{"TIPDOC", "CHI"}, {"NRDOC", "1"}, {"NRFAC", "000011"}, {"OBS1FAC", "F000011-05.02.2026"},
         {"TIPPART", "F"}, {"PARTENER", "0000007"}, {"CONTCR", "4111"}});
    inc("MIC1", "260002", "20260205", "P", 50, 0,
        {{"TIPDOC", "DPL"}, {"NRDOC", "2"}, {"NRFAC", "260050"}, {"TIPFACT", "F"}, {"OBS1FAC", "F50"},
         {"TIPPART", "F"}, {"PARTENER", "0000001"}, {"CONTCR", "401"}});
    inc("MIB1", "260002", "20260206", "I", 510, 100,
        {{"TIPDOC", "EXT"}, {"NRDOC", "OP7"}, {"NRFAC", "000012"}, {"OBS1FAC", "F000012"}, {"TIPPART", "F"},
         {"PARTENER", "0000007"}, {"CONTCR", "4111"}});
    xdb::workAreas(rt).closeAll();
  }
  void record(const std::string& journal, const std::string& type, const std::string& number) {
    inc(journal, "260002", "20260205", "I", 1, 0, {{"TIPDOC", type}, {"NRDOC", number}});
    xdb::workAreas(rt).closeAll();
  }
  // What travels of the records, a line each (the balances left out).
  std::vector<std::string> contents() {
    std::vector<std::string> out;
    for (const std::string& r :
         rows("INC.DBF", {"TIPIP", "NRJUR", "NRFILA", "DATA", "TIPDOC", "MODEL", "NRDOC", "DATADOC", "TIPFACT",
                          "NRFAC", "OBS1FAC", "TIPPART", "PARTENER", "CONTCR", "SUMA", "SUMAVAL", "MONEDA", "STARE"}))
      if (r[0] != 'S') out.push_back(r);
    return out;
  }
  std::string fieldOf(uint32_t n, const char* name) { return field("INC.DBF", n, name); }
  uint32_t records_() { return count("INC.DBF"); }
  // Removes the records after the first n.
  void keepFirst(uint32_t n) {
    ev("Z_USEALIAS('inc', NIL, 'E')");
    dbf::Table& t = *xdb::workAreas(rt).area(frame::slotOf(rt, "inc"))->table;
    for (t.goTop(); !t.eof(); t.skip(1))
      if (t.recno() > n) t.deleteRecord();
    ev("inc->(__DBPACK())");
    xdb::workAreas(rt).closeAll();
  }
};

class IncPackages : public testsupport::PackagePair<Installation> {
 protected:
  void SetUp() override {
    PackagePair::SetUp();
    from->records();
  }
  void travel(const std::string& journalArg = "NIL") { travelBy("INC_EXPORT('EINC_1', " + journalArg + ")"); }
};

TEST_F(IncPackages, WhatIsExportedIsImportedEqual) {
  travel();
  ASSERT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 3u);
  EXPECT_TRUE(to->eval("INC_IMPORT('IINC_1')").asBool()) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->contents(), from->contents());
  EXPECT_TRUE(to->shown().empty()) << testing::PrintToString(to->shown());
}

// With a journal, the export takes its records and the import passes the
// rows of other journals over without a word.
TEST_F(IncPackages, TheJournalArgumentPassesOtherJournalsOver) {
  travel("'MIB'");
  EXPECT_EQ(from->rt.getVar("PKG").arrayPtr()->items.size(), 1u);
  travel();
  to->rt.declarePublic("X_JUR", Value::string("MIB  "));
  EXPECT_TRUE(to->eval("INC_JIMPORT('IINC_1', 'MIB')").asBool()) << testing::PrintToString(to->shown());
  EXPECT_EQ(to->rt.getVar("X_JUR").asString(), "MIB  ");  // the screen's journal stays
  const auto got = to->contents();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].substr(0, 7), "I|MIB1|");
  EXPECT_TRUE(to->shown().empty()) << testing::PrintToString(to->shown());
}

// A refused row is a failure, says why, and leaves the journal as it was
// ("P"), or keeps the rows before it ("D").
TEST_F(IncPackages, ARefusedRowFailsAndLeavesTheJournalsWhole) {
  to->record("MIC1", "CHI", "7");
  to->record("MIC1", "CHI", "15/02");
  struct Case {
    const char* name;
    const char* journaling;
    const char* change;
    const char* message;
    uint32_t kept;
    const char* command = "IINC_1";
  } cases[] = {
      {"no number, by package", "P", "PKG[3][6] := ''", "Nr.document absent !", 0},
      {"no number, by row", "D", "PKG[3][6] := ''", "Nr.document absent !", 2},
      {"a lei row in the euro journal", "D", "PKG[3][15] := ''", "Moneda jurnalului # moneda inregistrarii !", 2},
      {"a euro row for a lei invoice", "P", "PKG[1][15] := 'EUR'", "Moneda facturii # moneda jurnalului !", 0},
      {"invoice missing", "P", "PKG[1][9] := '000999'", "Factura inexistenta 000999 !", 0},
      {"goods receipt missing", "P", "PKG[2][9] := '999999'", "Receptie inexistenta: 999999 !", 0},
      {"part not known", "P", "PKG[2][8] := 'X'", "Tip factura diferita de \"F\",\"V\",\"C\" sau \" \" !", 0},
      {"journal missing", "P", "PKG[2][1] := 'MIX9'", "Tip jurnal inexistent: MIX9 !", 0},
      {"journal without records", "D", "PKG[3][1] := 'MIB'", "Jurnal vid: MIB", 2},
      {"type missing", "P", "PKG[1][4] := 'XYZ'", "Tip document INEXISTENT: MIC1 XYZ  A", 0},
      {"a cash receipt number taken", "P", "PKG[1][6] := '7'", "Document existent: CHI  7 !", 0},
      {"a split number taken", "P", "PKG[1][6] := '15/02'", "Document existent: CHI  15/02 !", 0, "IINC_2"},
  };
  travel();
  const Value rows = to->rt.getVar("PKG");
  const auto before = to->contents();
  const uint32_t base = to->records_();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    to->clearShown();
    to->rt.setVar("PKG", testsupport::copyOfRows(rows));
    to->rt.setVar("JURN", Value::string(c.journaling));
    to->eval(c.change);
    EXPECT_FALSE(to->eval(std::string("INC_IMPORT('") + c.command + "')").asBool());
    EXPECT_TRUE(shell::lastPackageFailed(to->rt));
    bool said = false;
    for (const std::string& e : to->shown()) said = said || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(said) << testing::PrintToString(to->shown());
    EXPECT_EQ(to->records_(), base + c.kept);
    if (c.kept == 0) {
      EXPECT_EQ(to->contents(), before);
    }
    to->keepFirst(base);
  }
}

// Each amount of a row given as a text that is no number refuses the package before anything
// of it is written.
TEST_F(IncPackages, EveryNumberOfThePackageIsCheckedBeforeItIsWritten) {
  travel();
  testsupport::refusesEveryTextThatIsNoNumber(*to, kColumns, {"DOC_VAL", "DOC_VALV"}, {"INC"}, "INC_IMPORT('IINC_1')");
}

// A row naming a closed sheet is written there as it stands: the import
// makes no check of the sheet's state.
TEST_F(IncPackages, ARowOfAClosedSheetIsImported) {
  travel();
  to->eval("PKG[3][2] := '260001'");
  const uint32_t base = to->records_();
  EXPECT_TRUE(to->eval("INC_IMPORT('IINC_1')").asBool()) << testing::PrintToString(to->shown());
  EXPECT_FALSE(shell::lastPackageFailed(to->rt));
  EXPECT_EQ(to->records_(), base + 3);
  const auto got = to->contents();
  EXPECT_NE(std::find_if(got.begin(), got.end(), [](const std::string& r) { return r.rfind("I|MIB1|260001|", 0) == 0; }),
            got.end())
      << testing::PrintToString(got);
  EXPECT_TRUE(to->shown().empty()) << testing::PrintToString(to->shown());
}

// The journal's index with two keys out of order (a damaged page): the lookup of a journal that
// misses is the damaged file's end, the package rolled back, never "Jurnal vid".
TEST_F(IncPackages, KeysOutOfOrderInTheJournalIndexAreADamagedFile) {
  travel();
  xdb::workAreas(to->rt).closeAll();
  const std::string ntx = to->dir + "INC1.NTX";
  std::string b;
  ASSERT_TRUE(xb::readWholeFile(ntx, b));
  auto le = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
    return v;
  };
  const uint32_t root = le(4, 4), keySize = le(14, 2);
  ASSERT_EQ(le(root, 2), 2u);  // a root leaf with the two journals' opening records
  const size_t k0 = root + le(root + 2, 2) + 8, k1 = root + le(root + 4, 2) + 8;
  const std::string first = b.substr(k0, keySize);
  b.replace(k0, keySize, b.substr(k1, keySize));
  b.replace(k1, keySize, first);
  b[2] = char(b[2] + 1);  // a new version: the pages are read again
  ASSERT_TRUE(xb::writeWholeFile(ntx, b));
  to->eval("PKG[1][1] := 'MIB'");
  std::string ended;
  try {
    to->eval("INC_IMPORT('IINC_1')");
  } catch (xb::ProgramExit& x) {
    ended = x.message;
  }
  EXPECT_EQ(ended, "Fisierul " + ntx + " este deteriorat") << testing::PrintToString(to->shown());
  for (const std::string& e : to->shown()) EXPECT_EQ(e.find("Jurnal vid"), std::string::npos) << e;
  EXPECT_FALSE(frame::existTransaction(to->rt, "JURDOLMA").asBool());
}

// The paid document fills what the row leaves empty: a payment without
// part is the goods receipt's supplier's; a split number under PAC_INCMULT
// is refused only by the same number.
TEST_F(IncPackages, ThePaidDocumentFillsTheRow) {
  to->record("MIC1", "CHI", "15/01");
  travel();
  to->eval("PKG[2][8] := ' ', PKG[2][12] := '', PKG[2][13] := '', PKG[2][10] := '', PKG[1][6] := '15/02'");
  ASSERT_TRUE(to->eval("INC_IMPORT('IINC_2')").asBool()) << testing::PrintToString(to->shown());
  const uint32_t payment = to->records_();
  ASSERT_EQ(to->fieldOf(payment - 1, "NRDOC"), "2");
  EXPECT_EQ(to->fieldOf(payment - 1, "TIPFACT"), "F");
  EXPECT_EQ(to->fieldOf(payment - 1, "PARTENER"), "0000001");
  EXPECT_EQ(to->fieldOf(payment - 1, "OBS1FAC").substr(0, 4), "F50-");
  EXPECT_EQ(to->fieldOf(payment - 1, "CONTCR"), "401");
  EXPECT_EQ(to->fieldOf(payment - 2, "NRDOC"), "15/02");
  EXPECT_EQ(to->fieldOf(payment - 2, "OBSPART"), "Client SA");
  EXPECT_EQ(to->fieldOf(payment - 2, "STARE"), "");
}

// An import killed at any write step under "P" leaves, after the next
// start's recovery, the journals as they were.
TEST_F(IncPackages, AnImportKilledAnywhereLeavesTheJournalsAsBefore) {
  travel();
  const auto before = to->contents();
  const uint32_t base = to->records_();
  int status = 0;
  const long steps = testsupport::runKilledAt(to->rt, 0, &status, [&] { return payments::incImport(to->rt, "IINC_1"); });
  ASSERT_EQ(status, 0);
  ASSERT_GT(steps, 3);
  const auto whole = to->contents();
  ASSERT_EQ(whole.size(), before.size() + 3);
  to->keepFirst(base);
  for (long at = 1; at <= steps; ++at) {
    SCOPED_TRACE("killed at step " + std::to_string(at));
    testsupport::runKilledAt(to->rt, at, &status, [&] { return payments::incImport(to->rt, "IINC_1"); });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(testsupport::recoverJournal(to->rt));
    const auto after = to->contents();
    if (after != whole) {
      EXPECT_EQ(after, before);
    }
    to->keepFirst(base);
  }
}

}  // namespace

}  // namespace paymentstest
