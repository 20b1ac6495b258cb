// Numbers of new output documents on the virtual console: from a number
// range shared by invoices and returns, or from the installation's
// numbering command and the series of the special regime.
#include "fac_fixture.h"

namespace invoicestest {

class Numbering : public Fac {
 protected:
  // Adds a document of the type typed in the type list: the keys of its
  // number fields, then the date and the model accepted, the partner; then
  // leaves the validation menu and the window.
  void add(const std::string& type, const std::string& numbers, const std::string& partner = "0000001{Enter}") {
    run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}" + type + "{Enter}" + numbers + "{Enter}{Enter}" + partner +
                        "{Wait 1}{Esc}{Esc}");
  }
  void validated(uint32_t recno) {
    otherProcess("FAC.DBF", recno, [](dbf::Table& t) { t.putString(size_t(t.fieldIndex("STARE")), "V  "); });
  }
};

TEST_F(Numbering, InvoicesAndReturnsShareTheRangesNumbers) {
  range("20260101", "F ", "AB", "0001", "000100");
  // The first invoice of the type is given its series; the next takes it from the one before.
  add("FAC", "AB{Enter}{Enter}");
  add("FAC", "{Enter}{Enter}");
  validated(1);
  // A return of the first invoice, in the same series: its partner comes from the invoice.
  add("RET", "000100{Enter}AB{Enter}{Enter}", "");
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRJUR", "TIP", "NRFAC", "NRRS"}),
            (std::vector<std::string>{"MVF|FAC|000100|AB 0001", "MVF|FAC|000101|AB 0002", "MVR|RET|000102|AB 0003"}));
}

}  // namespace invoicestest
