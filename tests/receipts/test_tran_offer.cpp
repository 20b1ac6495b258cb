// The validation offered after a receipt is edited: a supplier total left
// at 0 over lots that hold values is asked about before a final validation.
#include "fixture.h"

namespace receiptstest {

class Offer : public Receipts {
 protected:
  void SetUp() override {
    Receipts::SetUp();
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
    journalWithType("C");
  }
  void receipt(const std::string& number, const std::string& total) {
    addRows("tran", {{{"NRJUR", "MR1"}, {"NRTRAN", number}, {"GEST", "G1"}, {"TIPDCM", "NIR"}, {"MODEL", "A"},
                      {"DATAINT", "20260205"}, {"TIPFURN", "F"}, {"FURNIZOR", "0000001"}, {"VAL", total}}});
    addRows("lotm", {{{"NRTRAN", number}, {"CODMAT", "A1"}, {"GEST", "G1"}, {"TIP", "C"}, {"STOCI", "2"},
                      {"PINI", "10"}, {"NB_UPD", "0"}}});
  }
};

TEST_F(Offer, ASupplierTotalOfZeroOverValuedLotsIsAskedAbout) {
  struct Case {
    const char *number, *total;
    bool asked;
    const char* keys;
  } cases[] = {{"260001", "0", true, "{Esc}{Wait 1}{Enter}{Wait 1}{F11}N{Wait 1}{Esc}"},
               {"260002", "23.80", false, "{Esc}{Wait 1}{Enter}{Wait 1}"}};
  for (const Case& c : cases) receipt(c.number, c.total);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    std::string g;
    onF11 = [&] { g = glass(); };
    ev("Z_USEALIAS('lotm')");
    onReceipt(c.number);
    // The lines window left, "Validare finala" chosen; "N" to the question.
    run("TRAN_EDIT()", c.keys);
    EXPECT_EQ(g.find("Total document furnizor 0 si loturi cu valori ! Validati ? [D/N] :") != std::string::npos,
              c.asked)
        << g;
    xdb::workAreas(rt).closeAll();
  }
  // "N" left the receipt as it was.
  EXPECT_EQ(rows("TRAN.DBF", {"NRTRAN", "STARE"})[0], "260001|");
}

}  // namespace receiptstest
