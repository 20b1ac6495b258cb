// The program binary: a new data directory, a batch code that runs a
// general command, the exit code.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dbf/table.h"
#include "xbase/fsutil.h"

namespace {

int run(const std::string& dir, const std::string& args, std::string* out = nullptr) {
  std::string cmd = "cd " + dir + " && DOLMA_CONFIG= " + DOLMA_PATH + " " + args + " </dev/null >out.txt 2>&1";
  int rc = std::system(cmd.c_str());
  if (out) xb::readWholeFile(dir + "/out.txt", *out);
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// The general command WFILE of the data directory: it writes "facut" into written.txt.
void writeFileCommand(const std::string& dir) {
  dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
  t.appendBlank();
  t.putString(size_t(t.fieldIndex("COD")), "WFILE");
  t.putString(size_t(t.fieldIndex("NUME")), "Scrie un fisier");
  t.putLogical(size_t(t.fieldIndex("DESCH")), true);
  t.putMemo(size_t(t.fieldIndex("CMD")), "MEMOWRIT('" + dir + "/written.txt', 'facut', .F.)\r\n");
  t.close();
}

// A new data directory with the general command WFILE and its index made again;
// "" when it could not be made (out says why).
std::string dirWithFileCommand(std::string& out) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  if (run(dir, "", &out) != 0) return "";
  writeFileCommand(dir);
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  return run(dir, "--upgrade data", &out) == 0 ? dir : "";
}

}  // namespace

TEST(Program, CreatesADataDirectoryAndRunsABatchCommand) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  EXPECT_EQ(run(dir, "", &out), 0) << out;
  EXPECT_NE(out.find("Se creeaza directorul de date data"), std::string::npos);
  EXPECT_NE(out.find("sfirsit"), std::string::npos) << out;
  // A general command of the installation, run as a batch code.
  writeFileCommand(dir);
  // The index is rebuilt by the program's own update path later; here it is made again.
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  EXPECT_EQ(run(dir, "--upgrade data wfile", &out), 0) << out;
  std::string written;
  EXPECT_TRUE(xb::readWholeFile(dir + "/written.txt", written)) << out;
  EXPECT_EQ(written, "facut");
  // An invoice package without its general command is a failure said on the console.
  EXPECT_EQ(run(dir, "data IFAC_01", &out), 1) << out;
  EXPECT_NE(out.find("*** IFAC_01 - comanda generala inexistenta sau inchisa !"), std::string::npos) << out;
  // A package that cannot run is a failure: the stock-card export without its general command.
  EXPECT_EQ(run(dir, "data ELOTF01", &out), 1) << out;
  EXPECT_NE(out.find("*** ELOTF01 - comanda generala inexistenta sau inchisa !"), std::string::npos) << out;
  // A code that names nothing says so and fails.
  EXPECT_EQ(run(dir, "data FOOBAR", &out), 1) << out;
  EXPECT_NE(out.find("*** Codul de lansare FOOBAR nu este"), std::string::npos) << out;
  std::system(("rm -rf " + dir).c_str());
}

// The words a new user tries first answer without creating anything.
TEST(Program, HelpVersionAndUnknownOptionsCreateNothing) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  struct Case {
    const char* args;
    int code;
    const char* says;
  } cases[] = {{"--help", 0, "Utilizare: dolma"},
               {"-h", 0, "STATION=01"},
               {"--version", 0, "zDOLMA 1."},
               {"-x data", 2, "Optiune necunoscuta: -x"},
               {"data --verbose", 2, "Utilizare: dolma"},
               {"--help data", 0, "Utilizare: dolma"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string out;
    EXPECT_EQ(run(dir, c.args, &out), c.code) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(access((dir + "/data").c_str(), F_OK), 0) << "a data directory was created";
    EXPECT_NE(access((dir + "/--help").c_str(), F_OK), 0);
  }
  std::system(("rm -rf " + dir).c_str());
}

// A data directory that cannot be made is reported in Romanian, with the path as written.
TEST(Program, ADataDirectoryThatCannotBeMadeIsExplained) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/Fisier") << "x";
  std::string out;
  EXPECT_EQ(run(dir, "Fisier/Date", &out), 1) << out;
  EXPECT_NE(out.find("Directorul de date Fisier/Date nu poate fi pregatit: Fisier/Date/FILES.DBF: nu poate fi creat "
                     "(o parte a caii nu este un director)"),
            std::string::npos)
      << out;
  std::system(("rm -rf " + dir).c_str());
}

TEST(Program, ABatchCommandWritesASpreadsheetFile) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  ASSERT_EQ(run(dir, "", &out), 0) << out;
  {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "XLSPRT");
    t.putString(size_t(t.fieldIndex("NUME")), "Imprimante in foaie de calcul");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")),
              "Z_USEALIAS('prts')\r\nZ_DBF2XLSXML('" + dir + "/tipuri.xml', 'prts', {'CODE', 'NAME'})\r\n");
    t.close();
  }
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  EXPECT_EQ(run(dir, "--upgrade data xlsprt", &out), 0) << out;
  std::string xml;
  ASSERT_TRUE(xb::readWholeFile(dir + "/tipuri.xml", xml)) << out;
  EXPECT_NE(xml.find("<?mso-application progid=\"Excel.Sheet\"?>"), std::string::npos);
  EXPECT_NE(xml.find("<Data ss:Type=\"String\">CODE</Data>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<Data ss:Type=\"String\">TEXT</Data>"), std::string::npos) << xml;
  std::system(("rm -rf " + dir).c_str());
}

// The receipt package codes in batch mode: a package that runs ends with 0,
// one that cannot run with 1 and its message.
TEST(Program, ReceiptPackagesEndWithTheirExitLevel) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  ASSERT_EQ(run(dir, "", &out), 0) << out;
  {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "ETRAN1");
    t.putString(size_t(t.fieldIndex("NUME")), "Receptii");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")), "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_SFR', .T.)\r\n#SFIRSIT_\r\n");
    t.close();
  }
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  EXPECT_EQ(run(dir, "--upgrade data ETRAN1", &out), 0) << out;
  EXPECT_EQ(out.find("nu este inca disponibila"), std::string::npos) << out;
  for (const char* code : {"ETRAN9", "ITRAN9"}) {
    EXPECT_EQ(run(dir, std::string("data ") + code, &out), 1) << code << out;
    EXPECT_NE(out.find(std::string("*** ") + code + " - comanda generala inexistenta sau inchisa !"), std::string::npos)
        << out;
  }
  std::system(("rm -rf " + dir).c_str());
}

// The invoice and the receipt/payment packages in batch mode: 0 when the
// package ran to its end, 1 when it was abandoned or could not start.
TEST(Program, InvoiceAndPaymentPackagesEndWithTheirExitLevel) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  ASSERT_EQ(run(dir, "", &out), 0) << out;
  const std::string empty = "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_SFR', .T.)\r\n#SFIRSIT_\r\n";
  // One document or row of a journal the installation does not have.
  const std::string unknown = "#PAC_INCEPUT\r\nPAC_WRITEFLD('PAC_SFR', .F.)\r\n#SFIRSIT_\r\n"
                              "#DOC_INCEPUT\r\nPAC_WRITEFLD('JRN_COD', 'ZZZ')\r\n#SFIRSIT_\r\n"
                              "#PAC_RIND\r\nPAC_WRITEFLD('JRN_COD', 'ZZZ')\r\n#SFIRSIT_\r\n";
  {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    for (auto [code, text] : {std::pair{"EFAC_1", empty}, {"IFAC_1", empty}, {"EINC_1", empty}, {"IINC_1", empty},
                              {"IFAC_2", unknown}, {"IINC_2", unknown}}) {
      t.appendBlank();
      t.putString(size_t(t.fieldIndex("COD")), code);
      t.putString(size_t(t.fieldIndex("NUME")), "Pachet");
      t.putLogical(size_t(t.fieldIndex("DESCH")), true);
      t.putMemo(size_t(t.fieldIndex("CMD")), text);
    }
    t.close();
  }
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  EXPECT_EQ(run(dir, "--upgrade data EFAC_1", &out), 0) << out;
  for (const char* code : {"IFAC_1", "EINC_1", "IINC_1"}) EXPECT_EQ(run(dir, std::string("data ") + code, &out), 0) << code << out;
  for (const char* code : {"EFAC_9", "IFAC_9", "EINC_9", "IINC_9"}) {
    EXPECT_EQ(run(dir, std::string("data ") + code, &out), 1) << code << out;
    EXPECT_NE(out.find(std::string("*** ") + code + " - comanda generala inexistenta sau inchisa !"), std::string::npos)
        << out;
  }
  for (const char* code : {"IFAC_2", "IINC_2"}) {
    EXPECT_EQ(run(dir, std::string("data ") + code, &out), 1) << code << out;
    EXPECT_NE(out.find("*** Tip jurnal inexistent: ZZZ !"), std::string::npos) << code << out;
  }
  std::system(("rm -rf " + dir).c_str());
}

// A batch run on a data directory left with an unfinished transaction: nobody can answer the
// recovery's question, so the run does nothing over the half-written update, says why and
// ends with level 4, apart from a refused package's 1; the journal stays for the next
// interactive start.
TEST(Program, ABatchRunOverAnUnfinishedTransactionEndsWithoutRunning) {
  std::string out;
  const std::string dir = dirWithFileCommand(out);
  ASSERT_FALSE(dir.empty()) << out;
  const std::string journal = dir + "/data/JURNAL/JURDOLMA.JUR";
  ASSERT_TRUE(xb::writeWholeFile(journal, "ST01           M17/12/2623:59:01" + std::string(15, '#')));
  EXPECT_EQ(run(dir, "data wfile", &out), 4) << out;
  EXPECT_NE(out.find("*** Tranzactie JURDOLMA neterminata (statia ST01, 17/12/26 23:59): refaceti-o la o lansare "
                     "interactiva. Nu s-a executat nimic."),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("*** Pana la refacere fiecare lansare fara meniu se opreste la fel (cod de iesire 4)."),
            std::string::npos)
      << out;
  std::string written;
  EXPECT_FALSE(xb::readWholeFile(dir + "/written.txt", written));
  EXPECT_TRUE(xb::readWholeFile(journal, written));
  std::system(("rm -rf " + dir).c_str());
}

// A batch run that the start stops (here the user's password, which nobody is
// there to type) runs nothing and must not end as a run that did: level 1 and
// a line that says so.
TEST(Program, ABatchRunStoppedAtTheStartFails) {
  std::string out;
  const std::string dir = dirWithFileCommand(out);
  ASSERT_FALSE(dir.empty()) << out;
  {
    dbf::Table t(dir + "/data/APLIC.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.putString(size_t(t.fieldIndex("PW1")), "\x9A\x8B");
  }
  EXPECT_EQ(run(dir, "data wfile", &out), 1) << out;
  EXPECT_NE(out.find("*** Codul de lansare WFILE nu s-a executat: pornirea programului s-a oprit."),
            std::string::npos)
      << out;
  std::string written;
  EXPECT_FALSE(xb::readWholeFile(dir + "/written.txt", written));
  std::system(("rm -rf " + dir).c_str());
}

// The "IMPEXP" general command drives a batch run: it runs first and again after each
// code, and the run goes on while it names a code, the same one again included; a run of
// it that names none ends the run.
TEST(Program, TheImportExportDriverRunsUntilItNamesNoCode) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  ASSERT_EQ(run(dir, "", &out), 0) << out;
  const std::string count = dir + "/count.txt";
  struct Case {
    const char* next;  // what the driver names after counting its run
    int runs;
  } cases[] = {{"M_IMPEXPC(IIF(VAL(MEMOREAD('" "@C" "')) < 3, 'IMPEXP', ''))", 3}, {".T.", 2}};
  bool first = true;
  for (auto& c : cases) {
    std::string next = c.next;
    if (auto at = next.find("@C"); at != std::string::npos) next.replace(at, 2, count);
    {
      dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
      if (first) t.appendBlank(); else t.goTop();
      t.putString(size_t(t.fieldIndex("COD")), "IMPEXP");
      t.putString(size_t(t.fieldIndex("NUME")), "Import/export");
      t.putLogical(size_t(t.fieldIndex("DESCH")), true);
      t.putMemo(size_t(t.fieldIndex("CMD")), "MEMOWRIT('" + count + "', STR(VAL(MEMOREAD('" + count +
                                                 "')) + 1, 1), .F.)\r\n" + next + "\r\n");
      t.close();
    }
    std::remove(count.c_str());
    std::remove((dir + "/data/GCMD1.NTX").c_str());
    EXPECT_EQ(run(dir, "--upgrade data IMPEXP", &out), 0) << out;
    std::string runs;
    EXPECT_TRUE(xb::readWholeFile(count, runs)) << out;
    EXPECT_EQ(runs, std::to_string(c.runs)) << c.next << "\n" << out;
    first = false;
  }
  std::system(("rm -rf " + dir).c_str());
}

// The operation log keys an exchange rate by its currency and its day as read.
TEST(Program, AnExchangeRateIsLoggedByCurrencyAndDay) {
  char tmpl[] = "/tmp/appXXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string out;
  ASSERT_EQ(run(dir, "", &out), 0) << out;
  const std::string key = dir + "/key.txt";
  {
    dbf::Table t(dir + "/data/GCMD.DBF", dbf::OpenOptions{false, false});
    t.appendBlank();
    t.putString(size_t(t.fieldIndex("COD")), "CHEIE");
    t.putString(size_t(t.fieldIndex("NUME")), "Cheia cursului");
    t.putLogical(size_t(t.fieldIndex("DESCH")), true);
    t.putMemo(size_t(t.fieldIndex("CMD")), "Z_USEALIAS('csch')\r\nDBAPPEND()\r\nFIELD->MONEDA := 'EUR'\r\n"
                                           "FIELD->DATAC := STOD('20240515')\r\nMEMOWRIT('" +
                                               key + "', EVAL(Z_LOGKEY[FIL_CSCH]), .F.)\r\n");
    t.close();
  }
  std::remove((dir + "/data/GCMD1.NTX").c_str());
  EXPECT_EQ(run(dir, "--upgrade data cheie", &out), 0) << out;
  std::string written;
  EXPECT_TRUE(xb::readWholeFile(key, written)) << out;
  EXPECT_EQ(written, "EUR20240515") << out;
  std::system(("rm -rf " + dir).c_str());
}
