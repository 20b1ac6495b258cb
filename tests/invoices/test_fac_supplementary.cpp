// The installation's own fields of the invoice header (after NB_UPD): typed
// in the header form when the type's template asks for them ("p"), saved
// with the header, and kept as stored by a form that does not show them.
#include "fac_fixture.h"

namespace invoicestest {
namespace {

class HeaderExtras : public Fac {
 protected:
  void declare(frame::Schema& s) override {
    Fac::declare(s);
    frame::TableDecl t = *s.find("fac");
    t.fields.push_back(dbf::charField("PROIECT", 8));
    t.fields.push_back(dbf::numField("LOT", 4));
    s.declare(t);
  }
  void SetUp() override {
    Fac::SetUp();
    ev("Z_USEALIAS('tdoc', NIL, 'E'), __DBZAP(), DBCLOSEAREA()");
    outputType("MVF", "FAC", "Tp");
    outputType("MVF", "FAN", "T");
    outputType("MVR", "RET", "T");
    outputType("MVI", "BC", "");
    range("20260101", "F ", "AB", "0001", "000200");
    snapOnF12();
  }
};

TEST_F(HeaderExtras, AreTypedInTheFormAndSavedWithTheHeader) {
  // The series, number, date, model and partner; then the two fields.
  run("OP_FAC()", "{Wait 1}{Right}{Right}{Right}{Enter}FAC{Enter}AB{Enter}{Enter}{Enter}{Enter}0000001{Enter}"
                  "{Wait 1}{F12}prj-7{Enter}42{Enter}{Wait 1}{Esc}{Wait 1}{Esc}{Wait 1}{Esc}{Esc}");
  ASSERT_GE(snaps.size(), 1u) << glass();
  const std::string form = snap(0);
  EXPECT_NE(form.find("Proiect   :"), std::string::npos) << form;
  EXPECT_NE(form.find("Lot       :"), std::string::npos) << form;
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"TIP", "NRFAC", "CODBENEF", "PROIECT", "LOT"}),
            (std::vector<std::string>{"FAC|000200|0000001|prj-7|42"}));
}

// A type without "p" neither shows the fields nor loses what they hold.
TEST_F(HeaderExtras, AFormWithoutThemKeepsTheirValues) {
  document({{"TIP", "FAN"}, {"NRFAC", "000100"}, {"STARE", "V  "}, {"PROIECT", "P1"}, {"LOT", "7"}});
  document({{"TIP", "FAC"}, {"NRFAC", "000101"}, {"STARE", "V  "}, {"PROIECT", "P2"}, {"LOT", "8"}});
  struct Case {
    const char *key, *keys;
    bool shown;
  } cases[] = {{"FAN  000100", "{Wait 1}{F12}{Enter}{Wait 1}{Esc}", false},
               {"FAC  000101", "{Wait 1}{F12}{Enter}{Enter}{Enter}{Wait 1}{Esc}", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    xdb::workAreas(rt).closeAll();
    at("fac", c.key);
    snaps.clear();
    // A validated document: the model, then the fields when shown, keeping
    // their values; the validation menu left.
    run("FAC_EDIT()", c.keys);
    ASSERT_GE(snaps.size(), 1u) << glass();
    EXPECT_EQ(snap(0).find("Proiect   :") != std::string::npos, c.shown) << snap(0);
    if (c.shown) {
      EXPECT_NE(snap(0).find("P2"), std::string::npos) << snap(0);
    }
  }
  EXPECT_TRUE(errors.empty()) << testing::PrintToString(errors);
  EXPECT_EQ(stored({"NRFAC", "PROIECT", "LOT", "NB_UPD"}),
            (std::vector<std::string>{"000100|P1|7|1", "000101|P2|8|1"}));
}

}  // namespace
}  // namespace invoicestest
