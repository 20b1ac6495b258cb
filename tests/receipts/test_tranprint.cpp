// The print of a receipt through its document type's form, read back from
// the list file the screen destination shows.
#include <fstream>

#include "print_fixture.h"

namespace receiptstest {

namespace {

// The print dialog sent to the screen: the destination field, its list, the
// screen, and the dialog accepted.
constexpr const char* kToScreen = "{End}{Down}{Down}{Enter}{Ctrl-W}";

class ReceiptPrint : public PrintingLots {
 protected:
  std::string print(const std::string& number, const std::string& keys = kToScreen) {
    listed.clear();
    openReceipt(number);
    vt->type(keys);
    EXPECT_TRUE(ev("TRAN_MODEL()").asBool());
    xdb::workAreas(rt).closeAll();
    return listed;
  }
  static std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (size_t pos = 0; pos <= text.size();) {
      const size_t end = text.find("\r\n", pos);
      out.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
      if (end == std::string::npos) break;
      pos = end + 2;
    }
    return out;
  }
};

// Two lines a page at most for the lots: the page-end and page-start
// sections part them; the copy's number and the end flag are the context's.
const std::vector<std::string> kForm = {"#INCEPUT 2",     "RECEPTIA {nr    } EX.{e}", "FURNIZOR {furn    }",
                                        "#RIND 1",        "{cod} {den     } {cant   }", "#SFIRSITPAGINA",
                                        "  -> urmeaza",   "#INCEPUTPAGINA",            "RECEPTIA {nr    } (cont.)",
                                        "#SFIRSIT 1",     "TOTAL {tot      } SF:{s}"};
const std::vector<std::string> kFields = {"NR;;XR_NRREC",      "E;;XR_NREX;N1",        "FURN;;XR_CODFURN",
                                          "COD;;XR_CODM",      "DEN;;XR_DENUMM",       "CANT;;XR_CANTIT;N9.3",
                                          "TOT;;XR_TOT;N11.2", "S;;IF(XR_SF, 'D', 'N')"};

}  // namespace

// Pages of 8 lines with margins of one above and below a text of 6 lines,
// two copies. Each copy starts a page with "#INCEPUT"; lots in location and
// article order; the lot whose article is gone prints "???".
TEST_F(ReceiptPrint, EveryCopyPrintsTheWholeReceiptWithItsPageSections) {
  documentType(kForm, kFields, "008080006040001001000000000000002");
  receipt("260001", {{"A2", 4, 25.5}, {"A1", 10, 50}, {"A2", 2, 2}, {"A1", 1, 1}});
  testsupport::addRows(rt, "lotm", {{{"NRTRAN", "260001"}, {"CODMAT", "ZZ"}, {"GEST", "G1"}, {"STOCI", "3"},
                                     {"NB_UPD", "0"}}});
  xdb::workAreas(rt).closeAll();
  const std::string out = print("260001");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  auto firstPage = [](const char* copy) {
    return std::vector<std::string>{"",
                                    std::string("RECEPTIA 260001   EX.") + copy,
                                    "FURNIZOR 0000001",
                                    "A1    Ciment        10.000",
                                    "A1    Ciment         1.000",
                                    "A2    Var            4.000",
                                    "  -> urmeaza",
                                    ""};
  };
  const std::vector<std::string> secondPage = {"", "RECEPTIA 260001   (cont.)", "A2    Var            2.000",
                                               "ZZ    ???            3.000", "TOTAL     1190.00 SF:D"};
  std::vector<std::string> golden = firstPage("1");
  golden.insert(golden.end(), secondPage.begin(), secondPage.end());
  golden.insert(golden.end(), {"", "", ""});  // the rest of that page
  for (auto& l : firstPage("2")) golden.push_back(l);
  golden.insert(golden.end(), secondPage.begin(), secondPage.end());
  EXPECT_EQ(linesOf(out), golden) << out;
}

// The supplier's document as a new installation's form prints it: its kind
// letter apart from its number, as the receipt's form shows them.
TEST_F(ReceiptPrint, TheStandardFormPrintsTheSuppliersDocumentKindApart) {
  std::ifstream in(DOLMA_STANDARD "/tdoc/nir.formule", std::ios::binary);
  std::string docf;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("DOCF;", 0) == 0) docf = line;
  ASSERT_FALSE(docf.empty());
  documentType({"#INCEPUT 1", "DOC:{docf              }", "#RIND 1", "{cod}", "#SFIRSIT 1", "."},
               {docf, "COD;;XR_CODM"}, "008080006040001001000000000000001");
  receipt("260001", {{"A1", 1, 1}});
  setTran("260001", "tran->NRDOC := 'FBM 1234'");
  const std::string out = print("260001");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(out.find("DOC:F-BM 1234"), std::string::npos) << out;
}

// A new installation's receipt form prints each line's value and the total
// in words, as the invoice's does, and the company's bank and account.
TEST_F(ReceiptPrint, TheStandardFormPrintsLineValuesTheTotalInWordsAndTheBank) {
  auto lines = [](const char* file) {
    std::ifstream in(std::string(DOLMA_STANDARD "/tdoc/") + file, std::ios::binary);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  };
  rt.replaceFunction("X_SOCDATA", [](xb::Runtime&, xb::Args& a) {
    const std::string f = a.str(0);
    return xb::Value::string(f == "BANCA" ? "Banca Test" : f == "CONT" ? "RO49AAAA1B31007593840000" : "");
  });
  documentType(lines("nir.model"), lines("nir.formule"), "066080062078002002001001001001001");
  receipt("260001", {{"A1", 2, 10.5}});
  const std::string out = print("260001");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_NE(out.find("Banca: Banca Test"), std::string::npos) << out;
  EXPECT_NE(out.find("Cont: RO49AAAA1B31007593840000"), std::string::npos) << out;
  // 2 x 10.50 in the value column; the supplier's total of 1190.00 in words.
  EXPECT_NE(out.find("10.50       21.00"), std::string::npos) << out;
  const size_t words = out.find("Adica: ");
  ASSERT_NE(words, std::string::npos) << out;
  EXPECT_NE(out.substr(words, out.find("\r\n", words) - words).find("lei"), std::string::npos) << out;
}

// Nothing is printed and the message says why: an incomplete receipt, a
// type that is not there; reached from the browse by Alt L as well, whose
// Enter for the dialog does not take the message away.
TEST_F(ReceiptPrint, IncompleteReceiptsAndMissingTypesAreRefused) {
  documentType(kForm, kFields, "008080006040001001000000000000001");
  receipt("260002", {{"A1", 1, 10}});
  receipt("260003", {{"A1", 1, 10}});
  setTran("260002", "FIELDPUT(FIELDPOS('STARE'), 'X  ')");
  setTran("260003", "FIELDPUT(FIELDPOS('TIPDCM'), 'NIR2 ')");
  struct Case {
    const char* number;
    const char* message;
  } cases[] = {{"260002", "Receptie incompleta. Nu poate fi listata !"},
               {"260003", "Tip document: MR   NIR2 A INEXISTENT !"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    errors.clear();
    EXPECT_EQ(print(c.number, ""), "");
    EXPECT_EQ(errors, std::vector<std::string>{c.message});
    EXPECT_EQ(con().nextkey(), 0);
  }
  // The browse on its last receipt, 260003: Alt L; the key left for the browse is Esc.
  errors.clear();
  listed.clear();
  run("OP_TRAN()", "{Enter}{Wait 1}{Alt-L}{Esc}");
  EXPECT_EQ(errors, std::vector<std::string>{"Tip document: MR   NIR2 A INEXISTENT !"});
  EXPECT_EQ(listed, "");
}

// Alt L in the browse prints the receipt under the cursor on the printer:
// the Enter it types ahead accepts the dialog at once, no key of the user's.
TEST_F(ReceiptPrint, AltLInTheBrowsePrintsOnThePrinter) {
  documentType(kForm, kFields, "008080006040001001000000000000001");
  receipt("260004", {{"A1", 2, 10}});
  setenv("TEST_LPT1", (dir + "lpt1.out").c_str(), 1);
  run("OP_TRAN()", "{Enter}{Wait 1}{Alt-L}{Wait 1}{Esc}");
  unsetenv("TEST_LPT1");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  const std::string file = texttest::readFile(dir + "lpt1.out");
  EXPECT_NE(file.find("RECEPTIA 260004   EX.1"), std::string::npos) << file;
  EXPECT_NE(file.find("A1    Ciment         2.000"), std::string::npos) << file;
}

}  // namespace receiptstest
