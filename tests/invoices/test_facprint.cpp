// The print of an output document through its type's form, read back from
// the list file the screen destination shows.
#include "output/lists.h"
#include "output/output.h"
#include "services/common.h"
#include "xbase/fsutil.h"
#include "invoices/parts.h"
#include "test_facvalid.h"
#include "support/print_setup.h"

namespace invoicestest {

namespace {

std::string text(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  for (size_t pos = 0; pos <= text.size();) {
    const size_t end = text.find("\r\n", pos);
    out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return out;
}

// A group heading and end around each article's lines; the copy's number and
// the end flags are the context's.
const std::vector<std::string> kForm = {"#INCEPUT 1",      "FACTURA {nr    } EX.{e}", "#INCEPUTGRUPA 1",
                                        "ARTICOL {cod }",  "#RIND 1",                 " {rec  } {cant   }",
                                        "#SFIRSITGRUPA 1", "SF GRUPA:{g} {den     }", "#SFIRSITPAGINA",
                                        "  -> urmeaza",    "#INCEPUTPAGINA",          "FACTURA {nr    } (cont.)",
                                        "#SFIRSIT 1",      "TOTAL SF:{s} GR:{g}"};
const std::vector<std::string> kFields = {"NR;;XF_NRFAC",         "E;;XF_NREX;N1",
                                          "COD;;XF_CODM",         "DEN;;XF_DENUMM",
                                          "REC;;XF_NRREC",        "CANT;;XF_CANTIT;N9.3",
                                          "G;;IF(XF_SFGRUPA, 'D', 'N')", "S;;IF(XF_SF, 'D', 'N')"};

class InvoicePrint : public Validation {
 protected:
  std::string listed, listFile;  // the list the screen destination would show

  void SetUp() override {
    setenv("STATION", "POST07", 1);
    Validation::SetUp();
    ev(testsupport::printerAndPaper("A4", 160));
    xdb::workAreas(rt).closeAll();
    output::state(rt).viewStandIn = [this](const output::ViewedList& v) {
      listFile = v.file;
      listed = texttest::readFile(v.file);
    };
  }
  void TearDown() override {
    Validation::TearDown();
    unsetenv("STATION");
  }

  // The type "FCT" of journal "MVF", model "A", with its print form; page:
  // the 33 digits of "PgDescr:".
  void printType(const std::string& page) {
    testsupport::addRows(
        rt, "tdoc",
        {{{"NRJUR", "MVF"}, {"COD", "FCT"}, {"MODEL", "A"}, {"DENUM", "Factura"},
          {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "C"},
                                         {frame::subMemoName("MODEL"), text(kForm)},
                                         {frame::subMemoName("FORMULE"), text(kFields)},
                                         {frame::subMemoName("PgDescr:"), page}})}}});
    xdb::workAreas(rt).closeAll();
  }
  // FAC_MODEL on the document to the destination; the list shown.
  std::string print(const std::string& number, const std::string& destination = "E", const std::string& keys = "") {
    listed.clear();
    listFile.clear();
    openDocument(number, "FCT");
    vt->type(keys);
    EXPECT_TRUE(ev("FAC_MODEL('" + destination + "')").asBool());
    xdb::workAreas(rt).closeAll();
    return listed;
  }
};

// Pages of 9 lines, one margin line above and below a text of 7, three
// copies. Lines in article order; A1's two lots, whose keys differ only
// after "//", are one group; each copy starts a page with "#INCEPUT".
TEST_F(InvoicePrint, EveryCopyPrintsItsArticleGroupsWithTheirPageSections) {
  printType("009080007040001001000000000000003");
  lots("260001", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  lots("260002", {{"A1", 10, 0, 1}});
  document("MVF", "000101", {{"260002", "A1", 3, 10}, {"260001", "A2", 4, 10}, {"260001", "A1", 2, 10}});
  const std::string out = print("000101");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(listFile, xb::nativePath(output::listsDirectory(rt) + "ECRAN" + services::stationId(rt) + ".LST"));
  auto copy = [](const char* n) {
    return std::vector<std::string>{"",
                                    std::string("FACTURA 000101   EX.") + n,
                                    "ARTICOL A1",
                                    " 260001      2.000",
                                    " 260002      3.000",
                                    "SF GRUPA:D   Ciment",
                                    "ARTICOL A2",
                                    "  -> urmeaza",
                                    "",
                                    "",
                                    "FACTURA 000101   (cont.)",
                                    " 260001      4.000",
                                    "SF GRUPA:D   Var",
                                    "TOTAL SF:D   GR:N"};
  };
  std::vector<std::string> golden;
  for (const char* n : {"1", "2", "3"}) {
    if (!golden.empty()) golden.insert(golden.end(), {"", "", "", ""});  // the rest of the page
    for (auto& l : copy(n)) golden.push_back(l);
  }
  EXPECT_EQ(linesOf(out), golden) << out;
}

// A return line (a negative quantity) prints its amounts as the classic runtime
// shows them: the sign next to the digits, through a width, a picture or the
// parentheses of an accounting form.
TEST_F(InvoicePrint, AReturnLinePrintsItsNegativeAmounts) {
  const std::vector<std::string> form = {"#INCEPUT 1",  "FACTURA {nr    }", "#RIND 1", "{cod }|{cant   }|{val      }|",
                                         "{valp      }|{vale     }|{neg     }|", "#SFIRSIT 1", "SFIRSIT"};
  const std::vector<std::string> fields = {
      "NR;;XF_NRFAC",
      "COD;;XF_CODM",
      "CANT;;XF_CANTIT;N9.3",
      "VAL;;XF_CANTIT * XF_PULIV;;999,999.99",
      "VALP;;XF_CANTIT * XF_PULIV;;@( 999,999.99",
      "VALE;;XF_CANTIT * XF_PULIV;;@E 99,999.99",
      "NEG;;STR(-XF_CANTIT)"};
  testsupport::addRows(
      rt, "tdoc",
      {{{"NRJUR", "MVF"}, {"COD", "FCT"}, {"MODEL", "A"}, {"DENUM", "Factura"},
        {"DESCR", frame::buildSubMemo({{frame::subMemoName("MACHETA"), "C"},
                                       {frame::subMemoName("MODEL"), text(form)},
                                       {frame::subMemoName("FORMULE"), text(fields)},
                                       {frame::subMemoName("PgDescr:"), "009080007040001001000000000000001"}})}}});
  xdb::workAreas(rt).closeAll();
  lots("260001", {{"A1", 10, 0, 1}, {"A2", 10, 0, 1}});
  document("MVF", "000102", {{"260001", "A1", 3, 45.5}, {"260001", "A2", -2, 67.12}});
  const std::vector<std::string> out = linesOf(print("000102"));
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  const std::vector<std::string> want = {"A1    |    3.000|    136.50 |", "    136.50  |   136,50  |        -3|",
                                         "A2    |   -2.000|   -134.24 |", "(   134.24) |  -134,24  |         2|"};
  for (const std::string& w : want)
    EXPECT_NE(std::find(out.begin(), out.end(), w), out.end()) << w << "\n" << testing::PrintToString(out);
}

// Nothing is printed and the message says why: an incomplete document, a
// type that is not there, a type without a print form (no empty list).
TEST_F(InvoicePrint, IncompleteDocumentsAndMissingTypesAreRefused) {
  printType("009080007040001001000000000000001");
  testsupport::addRows(rt, "tdoc",
                       {{{"NRJUR", "MVF"}, {"COD", "FCT"}, {"MODEL", "C"}, {"DENUM", "Factura fara formular"},
                         {"DESCR", frame::buildSubMemo({{frame::subMemoName("FORMULE"), text(kFields)},
                                                        {frame::subMemoName("PgDescr:"),
                                                         "009080007040001001000000000000001"}})}}});
  xdb::workAreas(rt).closeAll();
  lots("260003", {{"A1", 10, 0, 1}});
  document("MVF", "000102", {{"260003", "A1", 1, 10}}, {{"STARE", "X"}});
  document("MVF", "000103", {{"260003", "A1", 1, 10}}, {{"MODEL", "B"}});
  document("MVF", "000104", {{"260003", "A1", 1, 10}}, {{"MODEL", "C"}});
  struct Case {
    const char* number;
    const char* message;
  } cases[] = {{"000102", "Factura/doc.iesire incomplet. Nu poate fi listat !"},
               {"000103", "Tip document: MVF  FCT  B INEXISTENT !"},
               {"000104", "Tip document MVF FCT C fara formular de listare (Tipuri/Documente, Formular) !"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    EXPECT_EQ(print(c.number), "");
    EXPECT_EQ(listFile, "");
    EXPECT_EQ(errors, std::vector<std::string>{c.message});
    EXPECT_EQ(con().nextkey(), 0);
  }
}

// The installation's print script runs the jobs: here two, the second after
// the text of a copy was asked for by name; without a print FAC_PRINTD does nothing.
TEST_F(InvoicePrint, ThePrintScriptRunsThePrintJobs) {
  printType("009080007040001001000000000000001");
  lots("260004", {{"A1", 10, 0, 1}});
  document("MVF", "000104", {{"260004", "A1", 5, 10}});
  rt.declarePublic("R", Value::string(""));
  rt.declarePublic("OK", Value::logical(false));
  testsupport::addRows(rt, "gcmd", {{{"COD", "DOC_PR"}, {"NUME", "Listare documente"}, {"DESCH", "T"},
                                     {"CMD", "R := FAC_2STR(@OK)\r\nFAC_PRINTD()\r\nR := R + '|' + PRT_DEST\r\n"}}});
  xdb::workAreas(rt).closeAll();
  const std::string out = print("000104");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(out.find(" 260004      5.000"), std::string::npos) << out;
  EXPECT_TRUE(ev("OK").asBool());
  // The text as the form renders it, fields at their widths; asked for outside the copies it is the first.
  EXPECT_EQ(ev("R").asString(), text({"FACTURA 000104   EX.1  ", "ARTICOL A1    ", " 260004      5.000",
                                      "SF GRUPA:D   Ciment    ", "TOTAL SF:D   GR:N  ", ""}) +
                                    "|E");
  EXPECT_FALSE(ev("FAC_PRINTD()").asBool());
}

// Alt L of the window asks for the printer: the dialog is accepted on it.
TEST_F(InvoicePrint, ThePrinterDestinationPrintsOnThePrinter) {
  printType("009080007040001001000000000000001");
  lots("260005", {{"A2", 10, 0, 1}});
  document("MVF", "000105", {{"260005", "A2", 6, 10}});
  setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
  EXPECT_EQ(print("000105", "P"), "");
  unsetenv("TEST_LPT1");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  const std::string file = texttest::readFile(dir + "lpt1.out");
  EXPECT_NE(file.find("FACTURA 000105   EX.1"), std::string::npos) << file;
  EXPECT_NE(file.find(" 260005      6.000"), std::string::npos) << file;
}

// From the menu nothing is asked: the dialog opens the destinations' list
// for the user, who picks the disc; the list file holds the document.
TEST_F(InvoicePrint, FromTheMenuTheUserPicksTheDestination) {
  printType("009080007040001001000000000000001");
  lots("260007", {{"A1", 10, 0, 1}});
  document("MVF", "000107", {{"260007", "A1", 4, 10}});
  EXPECT_EQ(print("000107", "", "{Down}{Down}{Down}{Enter}{Enter}"), "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  const std::string file = texttest::readFile(output::listsDirectory(rt) + "F000107.LST");
  EXPECT_NE(file.find("FACTURA 000107   EX.1"), std::string::npos) << file;
  EXPECT_NE(file.find(" 260007      4.000"), std::string::npos) << file;
}

// The e-document commands run on the document as context, the e-transport
// totals the header's; a command the installation lacks is not run.
TEST_F(InvoicePrint, TheElectronicDocumentCommandsRunOnTheDocument) {
  lots("260006", {{"A1", 10, 0, 1}});
  document("MVF", "000106", {{"260006", "A1", 2, 10}}, {{"ETMASA", "7.5"}});
  rt.declarePublic("R", Value::string(""));
  testsupport::addRows(rt, "gcmd", {{{"COD", "FAC_ET"}, {"NUME", "e-Transport"}, {"DESCH", "T"},
                                     {"CMD", "R := XF_NRFAC + '|' + STR(XF_ETMASA, 5, 1) + '|' + TRIM(XF_DENUMM)\r\n"}}});
  xdb::workAreas(rt).closeAll();
  openDocument("000106", "FCT");
  EXPECT_FALSE(invoices::facUserCommand(rt, "FAC_EF"));
  EXPECT_EQ(ev("R").asString(), "");
  EXPECT_TRUE(invoices::facUserCommand(rt, "FAC_ET"));
  EXPECT_EQ(ev("R").asString(), "000106|  7.5|Ciment");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
}

}  // namespace

}  // namespace invoicestest

namespace invoicestest {

// The text of a copy asked for by name is built as a print's, and the
// context is no print's afterwards.
TEST_F(InvoicePrint, TheTextOfACopyByNameLeavesNoPrintRunning) {
  printType("009080007040001001000000000000003");
  lots("260001", {{"A1", 10, 0, 1}});
  document("MVF", "000101", {{"260001", "A1", 2, 10}});
  openDocument("000101", "FCT");
  EXPECT_NE(ev("FAC_2STR()").asString().find("FACTURA 000101"), std::string::npos);
  EXPECT_FALSE(invoices::facPrinting(rt));
  xdb::workAreas(rt).closeAll();
}

}  // namespace invoicestest
