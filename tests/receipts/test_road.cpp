// A receipt entered from the receipts window on the virtual console: the
// header, two lots, the validation, and its lines seen priced.
#include "lots_fixture.h"

namespace receiptstest {

class Road : public Lots {
 protected:
  void SetUp() override {
    Lots::SetUp();
    snapOnF12();
    // Validation prices each lot: registered at its purchase price, delivered with 20 %.
    receiptType("C", {"#INCEPUT", "    # XR_CODLISTA := 'F'", "#RIND", "    # XR_PUCONT := XR_PUINR",
                      "    # XR_PULIVCAT := ROUND(XR_PUINR * 1.2, 2)"});
    addRows("firm", {{{"COD", "0000001"}, {"DENUM", "Furnizor SRL"}}});
    addRows("gest", {{{"COD", "G1"}, {"DENUM", "Depozit"}}});
    // The journal belongs to this application.
    dbf::Table t(dir + "TJUR.DBF", dbf::OpenOptions{false, false});
    t.goTop();
    t.putString(size_t(t.fieldIndex("APLIC")), "M");
    // Its type is open for new receipts.
    dbf::Table types(dir + "TDOC.DBF", dbf::OpenOptions{false, false});
    types.goTop();
    types.putLogical(size_t(types.fieldIndex("DESCH")), true);
  }
};

TEST_F(Road, AReceiptWithTwoLotsIsEnteredValidatedAndSeenPriced) {
  // The journal; "Adaugare" and the document type.
  std::string keys = "{Enter}{Wait 1}{Right}{Right}{Right}{Enter}{Wait 1}{Enter}";
  // The header: number, model, date, location, supplier, document, its date, total and VAT.
  keys += "{Enter}{Enter}{Enter}G1{Enter}{Enter}0000001F123{Enter}{Enter}238{Enter}38{Enter}";
  // The first lot's form, opened by itself.
  keys += "{Wait 1}A1{Enter}5{Enter}10{Enter}{Ctrl-W}{Wait 1}";
  // The second from the lines window.
  keys += "A2{Enter}3{Enter}20{Enter}{Ctrl-W}{Wait 1}";
  // The next lot's form left, then the lines: the validation offered.
  keys += "{Esc}{Wait 1}{Esc}{Wait 1}{Enter}{Wait 1}";
  // The receipt viewed: its lines.
  keys += "{Left}{Left}{Enter}{Wait 1}{F12}{Esc}{Wait 1}{Esc}";
  // Leaving the lines: the final validation offered.

  run("OP_TRAN()", keys);
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  ASSERT_EQ(snaps.size(), 1u);
  const std::string view = snap(0);
  EXPECT_NE(view.find("VIZUALIZARE RECEPTIE"), std::string::npos) << view;
  EXPECT_NE(view.find("A1             \xb3       5.000\xb3       10.00\xb3       10.00\xb3       12.00"),
            std::string::npos)
      << view;
  EXPECT_NE(view.find("A2             \xb3       3.000\xb3       20.00\xb3       20.00\xb3       24.00"),
            std::string::npos)
      << view;
  EXPECT_EQ(tranField("260001", "STARE"), "V  ");
}

}  // namespace receiptstest
